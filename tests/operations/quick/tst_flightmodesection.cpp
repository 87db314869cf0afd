/*
 * The flight-mode section's QML tests, run with the fly bench's setup.
 */
#include "FlyBenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_flightmodesection, FlyBenchSetup)
