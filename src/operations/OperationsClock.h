#pragma once

#include <QDateTime>

#include <functional>

// The local wall time that the flight operations stamp and compare: the
// notification store's arrival times and its one-day clean-up, the flight
// figures' elapsed times. Production reads the system clock; a test sets a
// source of its own so that "a day later" or "the same second" is a value it
// chooses rather than a wait.
//
// GUI thread only. Every caller asks now() afresh; nothing caches the time.
namespace OperationsClock {

// The current local date-time from the installed source.
QDateTime now();

using Source = std::function<QDateTime()>;
// Installs a source; an empty one restores the system clock.
void setSource(Source source);

} // namespace OperationsClock
