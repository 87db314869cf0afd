#include "LogAnalysisAxis.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

LogAnalysisAxis::LogAnalysisAxis(QCPAxisRect *axisRect, AxisType type) : QCPAxis(axisRect, type)
{
}

LogAnalysisAxis::~LogAnalysisAxis() = default;

void LogAnalysisAxis::wheelEvent(QWheelEvent *event)
{
    if (selectedParts() != QCPAxis::spAxis) {
        event->ignore();
        return;
    }
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const double key = pixelToCoord(event->position().y());
    scaleRange(delta < 0 ? zoomOutFactor : zoomInFactor, key);
    parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

QString LogTimeTicker::label(double seconds, bool withDay)
{
    const double day = std::floor(seconds / secondsPerDay);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds)) * 1000, QTimeZone::utc());
    const QString clock = at.toString(QStringLiteral("hh:mm:ss"));
    if (!withDay)
        return clock;
    return QStringLiteral("day %1 %2").arg(qint64(day) + 1).arg(clock);
}

void LogTimeTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                             QVector<double> &ticks, QVector<double> *subTicks,
                             QVector<QString> *tickLabels)
{
    withDay = std::floor(range.lower / secondsPerDay) != std::floor(range.upper / secondsPerDay);
    QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
}

QString LogTimeTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    return label(tick, withDay);
}
