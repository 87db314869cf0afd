#include "LogAnalysisCursor.h"

#include <algorithm>

LogAnalysisCursor::LogAnalysisCursor(QCustomPlot *plot, double x, int kind)
    : QCPItemStraightLine(plot), position(x), cursorKind(kind)
{
    placeLine(x);
    setSelectable(true);
    // Within the plot's frame: the time labels below it stay readable.
    setClipToAxisRect(true);
}

LogAnalysisCursor::~LogAnalysisCursor() = default;

void LogAnalysisCursor::setPartnerCursor(LogAnalysisCursor *other)
{
    partnerCursor = other;
}

double LogAnalysisCursor::cursorPos() const
{
    return position;
}

void LogAnalysisCursor::setCursorPos(double x)
{
    if (cursorKind != TableCursor)
        return;
    position = x;
    placeLine(x);
    parentPlot()->replot(QCustomPlot::rpRefreshHint);
}

void LogAnalysisCursor::placeLine(double x)
{
    point1->setCoords(x, 1);
    point2->setCoords(x, 0);
}

double LogAnalysisCursor::keyAt(const QMouseEvent *event) const
{
    return point1->keyAxis()->pixelToCoord(event->pos().x());
}

void LogAnalysisCursor::mousePressEvent(QMouseEvent *event, const QVariant &details)
{
    Q_UNUSED(details)
    // The plot hands the press to the line only where the line is hit: the
    // line takes it, selected or not, so the plot does not pan.
    grabbed = event->button() == Qt::LeftButton;
    dragged = false;
    if (grabbed)
        event->accept();
    else
        event->ignore();
}

void LogAnalysisCursor::mouseMoveEvent(QMouseEvent *event, const QPointF &startPos)
{
    Q_UNUSED(startPos)
    if (!grabbed)
        return;
    dragged = true;
    setSelected(true);
    const double key = keyAt(event);
    if (cursorKind == TableCursor) {
        position = key;
    } else if (partnerCursor) {
        position = cursorKind == RangeStart
                       ? std::min(key, partnerCursor->cursorPos() - partnerGap)
                       : std::max(key, partnerCursor->cursorPos() + partnerGap);
        emit rangeCursorMoving();
    }
    placeLine(position);
    parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void LogAnalysisCursor::mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos)
{
    Q_UNUSED(startPos)
    const bool wasDragged = dragged;
    grabbed = false;
    dragged = false;
    // A click only selects the line (the plot's selection did so already).
    if (!wasDragged)
        return;
    const double key = keyAt(event);
    position = key;
    // The line goes where the position is, so that the statistics always
    // belong to the range the operator sees between the two lines.
    placeLine(position);
    if (cursorKind == TableCursor)
        emit newCursorPos(key);
    else
        emit cursorRangeChange();
    setSelected(false);
    parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void LogAnalysisCursor::mouseDoubleClickEvent(QMouseEvent *event, const QVariant &details)
{
    Q_UNUSED(event)
    Q_UNUSED(details)
}

void LogAnalysisCursor::wheelEvent(QWheelEvent *event)
{
    if (selected())
        event->accept();
    else
        event->ignore();
}
