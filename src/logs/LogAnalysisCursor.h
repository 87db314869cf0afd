#pragma once

#include <qcustomplot.h>

// A vertical line on the log plot that the operator drags along the time
// axis: the table cursor (kind 0) or one of the two range cursors (1 and 2).
// A press on the line grabs it, so dragging it moves the line instead of
// panning the plot; a click without moving selects it. A range cursor never
// passes its partner while it moves.
class LogAnalysisCursor : public QCPItemStraightLine
{
    Q_OBJECT
public:
    enum Kind { TableCursor = 0, RangeStart = 1, RangeEnd = 2 };

    LogAnalysisCursor(QCustomPlot *plot, double x, int kind);
    ~LogAnalysisCursor() override;

    virtual void setPartnerCursor(LogAnalysisCursor *other);
    virtual double cursorPos() const;
    // Moves the table cursor; range cursors move only by the mouse.
    virtual void setCursorPos(double x);

    int kind() const { return cursorKind; }

    // How far a moving range cursor stays from its partner.
    static constexpr double partnerGap = 1e-6;

signals:
    void newCursorPos(double x);
    void rangeCursorMoving();
    void cursorRangeChange();

protected:
    void mousePressEvent(QMouseEvent *event, const QVariant &details) override;
    void mouseMoveEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPointF &startPos) override;
    void mouseDoubleClickEvent(QMouseEvent *event, const QVariant &details) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    double keyAt(const QMouseEvent *event) const;
    void placeLine(double x);

    double position = 0.0;
    int cursorKind = TableCursor;
    // Between a press on the line and its release; dragged once it moved.
    bool grabbed = false;
    bool dragged = false;
    LogAnalysisCursor *partnerCursor = nullptr;
};
