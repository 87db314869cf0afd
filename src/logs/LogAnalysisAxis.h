#pragma once

#include <qcustomplot.h>

#include <functional>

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

// Clock-time ticks of the time axis. While the range shown crosses midnight
// the labels carry the day as well (the first day of the axis is day 1),
// so that ticks of different days never read alike.
class LogTimeTicker : public QCPAxisTickerDateTime
{
public:
    static constexpr double secondsPerDay = 86400.0;

    // The label of a tick at `seconds` on the axis; `withDay` as decided for
    // the range shown, `decimals` (0 to 3) the digits of a second it carries.
    static QString label(double seconds, bool withDay, int decimals = 0);

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override;

    // The axis's length in pixels (read at each generation) and its label
    // font: ticks are thinned until their labels stand apart by two digits'
    // width, whatever the plot's width.
    void setRoom(std::function<double()> pixels, const QFont &font);

protected:
    // Records the step chosen: ticks less than a second apart carry the
    // tenths (or hundredths, thousandths) that tell them apart.
    double getTickStep(const QCPRange &range) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;

private:
    bool withDay = false;
    int decimals = 0;
    std::function<double()> room;
    QFont labelFont;
};
