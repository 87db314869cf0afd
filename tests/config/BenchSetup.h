#pragma once

#include "QuickBenchSetup.h"
#include "ConfigBench.h"

// Each test document has an engine of its own, and the singletons it owned
// go with it: the next document starts from the state main leaves.
class ConfigBenchSetup : public BenchSetupOf<ConfigBench>
{
protected:
    void engineStarted() override { m_bench.engineStarted(); }
};
