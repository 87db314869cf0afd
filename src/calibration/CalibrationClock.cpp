#include "CalibrationClock.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

class WallClock final : public CalibrationClock
{
    static constexpr qint64 kSliceUs = 5000;

public:
    WallClock() { m_timer.start(); }

    qint64 nowMs() override { return m_timer.elapsed(); }

    void sleepUs(qint64 us, const std::atomic_bool &cancel) override
    {
        // In short slices, so that a cancel (the page going away) is seen
        // within one of them, not after the calibration's longest waits.
        QElapsedTimer slept;
        slept.start();
        for (;;) {
            if (cancel)
                return;
            const qint64 left = us - slept.nsecsElapsed() / 1000;
            if (left <= 0)
                return;
            QThread::usleep(static_cast<unsigned long>(qMin(left, kSliceUs)));
        }
    }

private:
    QElapsedTimer m_timer; // QElapsedTimer reads are thread-safe
};

} // namespace

std::shared_ptr<CalibrationClock> CalibrationClock::wallClock()
{
    static const std::shared_ptr<CalibrationClock> clock = std::make_shared<WallClock>();
    return clock;
}
