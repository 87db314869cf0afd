#pragma once

#include "QuickBenchSetup.h"
#include "SafetyBench.h"

using SafetyBenchSetup = BenchSetupOf<SafetyBench>;
