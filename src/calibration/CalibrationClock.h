#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// The time the station's compass calibration runs on: the wall clock in
// production; in tests a virtual clock that advances in lock-step with the
// samples a simulated vehicle sends, so that a calibration of a minute runs in
// a fraction of a second and always takes the same course.
//
// Called only from the calibration worker's thread.
class CalibrationClock
{
public:
    virtual ~CalibrationClock() = default;

    // Milliseconds on a steady clock; only differences count.
    virtual qint64 nowMs() = 0;
    // Sleeps the given microseconds, and returns early once the cancel flag
    // is set (the wall clock within 5 ms), so that a worker being torn down
    // is never kept waiting.
    virtual void sleepUs(qint64 us, const std::atomic_bool &cancel) = 0;

    // The production clock, shared.
    static std::shared_ptr<CalibrationClock> wallClock();
};
