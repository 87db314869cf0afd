/*
 * Runs the tst_resourcewalk QML cases with a SafetyBench prepared by BenchSetupOf.
 */
#include "SafetyBenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_resourcewalk, SafetyBenchSetup)
