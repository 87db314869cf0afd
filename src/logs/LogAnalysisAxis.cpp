/*
 * Handles the wheel and the tick labels of the log plot's axes. A field's value axis zooms around
 * the pointer only while it is selected. The time ticker writes each tick as a UTC clock time,
 * with the decimals the tick step needs and a day number when the range spans midnight, and it
 * thins the ticks until the labels fit. generate sets the day flag before the base class calls
 * getTickStep, which sets the decimals, and getTickLabel, which reads both flags.
 */
#include "LogAnalysisAxis.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

LogAnalysisAxis::LogAnalysisAxis(QCPAxisRect *axisRect, AxisType type) : QCPAxis(axisRect, type)
{
}

LogAnalysisAxis::~LogAnalysisAxis() = default;

// Only a wheel over a selected axis line is taken; ignoring every other wheel lets the plot zoom
// the time axis instead. The zoom centres on the value at the pointer's height, so that value
// stays where it is.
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

QString LogTimeTicker::label(double seconds, bool withDay, int decimals)
{
    decimals = std::max(0, std::min(3, decimals));
    // Whole seconds are cut, not rounded: a tick at 59.6 s is still in its minute.
    const qint64 ms = decimals > 0 ? qint64(std::llround(seconds * 1000.0)) : qint64(std::floor(seconds)) * 1000;
    // Example: 90061.25 s with two decimals gives 90061250 ms, day 1 (counted from 0), and the
    // label day 2 01:01:01.25.
    const double day = std::floor(double(ms) / (secondsPerDay * 1000.0));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    QString clock = at.toString(QStringLiteral("hh:mm:ss"));
    if (decimals > 0)
        clock += QLatin1Char('.') + at.toString(QStringLiteral("zzz")).left(decimals);
    if (!withDay)
        return clock;
    return QStringLiteral("day %1 %2").arg(qint64(day) + 1).arg(clock);
}

void LogTimeTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                             QVector<double> &ticks, QVector<double> *subTicks,
                             QVector<QString> *tickLabels)
{
    // The margin before a log that starts at its boot (time 0) is no other
    // day: a log of minutes reads in clock time alone.
    withDay = std::floor(std::max(0.0, range.lower) / secondsPerDay) != std::floor(range.upper / secondsPerDay);
    const int wanted = tickCount();
    const double pixels = room ? room() : 0.0;
    const QFontMetrics metrics(labelFont);
    const double gap = metrics.horizontalAdvance(QStringLiteral("00"));
    // Each pass asks for one tick fewer until neighbouring labels stand apart by the width of two
    // digits. For example, 800 px over 600 s with ticks 60 s apart puts them 80 px apart, enough
    // for 50 px labels and a 14 px gap.
    for (int count = wanted;; --count) {
        setTickCount(count);
        QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
        // With no known width, a single tick, no labels or an empty range, the first result
        // stands.
        if (pixels <= 0 || count <= 1 || !tickLabels || ticks.size() < 2 || range.size() <= 0)
            break;
        int widest = 0;
        for (const QString &text : qAsConst(*tickLabels))
            widest = std::max(widest, metrics.horizontalAdvance(text));
        if ((ticks.at(1) - ticks.at(0)) * pixels / range.size() >= widest + gap)
            break;
    }
    // The wanted count is put back so that the next generation, after a zoom or resize, starts
    // from it again.
    setTickCount(wanted);
}

void LogTimeTicker::setRoom(std::function<double()> pixels, const QFont &font)
{
    room = std::move(pixels);
    labelFont = font;
}

double LogTimeTicker::getTickStep(const QCPRange &range)
{
    const double step = QCPAxisTickerDateTime::getTickStep(range);
    // As many digits as the step needs to be written exactly (0.25 s: two).
    decimals = 0;
    double scaled = step;
    // The tolerance grows with the step, so rounding noise in a large step is not taken for a
    // fraction.
    while (decimals < 3 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
        scaled *= 10.0;
        ++decimals;
    }
    return step;
}

QString LogTimeTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    return label(tick, withDay, decimals);
}
