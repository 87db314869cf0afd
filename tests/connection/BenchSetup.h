#pragma once

#include "QuickBenchSetup.h"
#include "ConnectionBench.h"

using BenchSetup = BenchSetupOf<ConnectionBench>;
