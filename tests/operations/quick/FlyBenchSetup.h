#pragma once

#include "QuickBenchSetup.h"
#include "FlyBench.h"

using FlyBenchSetup = BenchSetupOf<FlyBench>;
