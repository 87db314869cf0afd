#pragma once

// The range walk's setup: the safety pages' bench (the station as main
// leaves it, the simulated vehicle on TCP) as "bench", and, as "rangeScan",
// every bound number field of the source tree (FieldScan) with the ranges the
// station's parameter metadata gives the vehicle type the walk connects as,
// read here on their own from the document rather than through the station's
// classes.

#include "QuickBenchSetup.h"
#include "SafetyBench.h"

class RangeWalkSetup : public BenchSetupOf<SafetyBench>
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine);
};
