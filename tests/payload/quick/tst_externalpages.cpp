// The external-sensor pages over the real back end and the simulated vehicle
// on TCP (the safety pages' bench: parameters, PARAM_SETs, themes).
#include "SafetyBenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_externalpages, SafetyBenchSetup)
