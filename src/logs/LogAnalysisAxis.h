#pragma once

#include <qcustomplot.h>

// The value axis of one plotted field. While its line is selected the wheel
// zooms this axis alone; otherwise the wheel goes on to the axis rect, which
// zooms the time axis.
class LogAnalysisAxis : public QCPAxis
{
public:
    LogAnalysisAxis(QCPAxisRect *axisRect, AxisType type);
    ~LogAnalysisAxis() override;

    // Range factor of one wheel event towards the user (zoom out) and away (zoom in).
    static constexpr double zoomOutFactor = 1.1;
    static constexpr double zoomInFactor = 0.9;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
