/*
 * now() calls the source held in a function-local static, or reads the system clock while that
 * source is empty.
 */
#include "OperationsClock.h"

namespace {

OperationsClock::Source &installed()
{
    static OperationsClock::Source source;
    return source;
}

} // namespace

namespace OperationsClock {

QDateTime now()
{
    const Source &source = installed();
    return source ? source() : QDateTime::currentDateTime();
}

void setSource(Source source)
{
    installed() = std::move(source);
}

} // namespace OperationsClock
