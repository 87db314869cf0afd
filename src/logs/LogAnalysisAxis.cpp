#include "LogAnalysisAxis.h"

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
