/*
 * Supplies the production trail clock: a QElapsedTimer started at construction, read as elapsed
 * milliseconds, and kept in one function-local static.
 */
#include "TrailClock.h"

#include <QElapsedTimer>

namespace mapcontrol {

namespace {

class SteadyClock : public TrailClock
{
public:
    SteadyClock() { timer.start(); }
    qint64 nowMs() const override { return timer.elapsed(); }

private:
    QElapsedTimer timer;
};

} // namespace

const TrailClock *TrailClock::steady()
{
    static const SteadyClock clock;
    return &clock;
}

} // namespace mapcontrol
