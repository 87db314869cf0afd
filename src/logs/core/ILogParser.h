#pragma once

#include "LogDataStatus.h"

class QIODevice;

class ILogParser
{
public:
    virtual ~ILogParser() = default;
    // Reads the whole device into the store and returns what was found.
    virtual LogDataStatus parse(QIODevice &device) = 0;
    // Asks a running parse, from any thread, to end early: it returns at the
    // next packet, with the store as filled so far (units and time order left
    // unresolved).
    virtual void stopParsing() = 0;
};
