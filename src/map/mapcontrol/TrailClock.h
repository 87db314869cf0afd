#pragma once

#include <QtGlobal>

namespace mapcontrol {

// The time the trail rule ByTimeElapsed reads: a steady clock in production,
// a clock the test moves by hand in the suites, so that "more than five
// seconds since the last point" is tested without waiting five seconds.
class TrailClock
{
public:
    virtual ~TrailClock() = default;
    // Milliseconds on a steady clock; only differences count.
    virtual qint64 nowMs() const = 0;

    // The production clock, shared by every item; never deleted.
    static const TrailClock *steady();
};

} // namespace mapcontrol
