#pragma once

#include <QLoggingCategory>

namespace core {

// The map kit's traces go to the toolkit's default debug output, but through
// the category check first: with debug output off (the logging rules) a trace
// on a hot path costs one flag test instead of formatting a message nobody sees.
inline const QLoggingCategory &mapTrace()
{
    return *QLoggingCategory::defaultCategory();
}

} // namespace core

#define MAP_TRACE qCDebug(core::mapTrace)
