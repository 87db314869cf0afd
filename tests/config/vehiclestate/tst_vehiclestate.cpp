/*
 * Runs the tst_vehiclestate Qt Quick tests, using ConfigBenchSetup as their setup object.
 */
#include "BenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_vehiclestate, ConfigBenchSetup)
