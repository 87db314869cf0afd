#pragma once

#include <QString>

namespace core {

// What the fetch engine's calls came to. runningThreads is never changed by
// the engine: the loader core's copy carries its number of running loads there.
struct FetchDiagnostics
{
    int networkErrors = 0; // replies that ended with an error, and fetches with no URL
    int emptyTiles = 0;    // replies without error and without bytes
    int timeOuts = 0;      // requests given up at the time-out
    int runningThreads = 0;
    int tilesFromMem = 0;
    int tilesFromNet = 0;
    int tilesFromDB = 0;
    QString lastFailure;   // what the latest failed fetch met (a network error's text, ...)
    // The latest failed fetch had an answer (an error status, a body that is
    // no tile, too large or packed): the server is there, its tiles are not.
    bool lastFailureAnswered = false;
};

} // namespace core
