/*
 * Runs the range walk's Qt Quick tests under RangeWalkSetup.
 */
#include "RangeWalkSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_paramranges, RangeWalkSetup)
