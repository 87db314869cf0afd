#include "CalibrationClock.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

class WallClock final : public CalibrationClock
{
public:
    WallClock() { m_timer.start(); }

    qint64 nowMs() override { return m_timer.elapsed(); }

    void sleepUs(qint64 us, const std::atomic_bool &) override
    {
        // The longest sleep of the calibration is 250 ms, short enough for the
        // cancel flag to be seen in time without waking in between.
        if (us > 0)
            QThread::usleep(static_cast<unsigned long>(us));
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
