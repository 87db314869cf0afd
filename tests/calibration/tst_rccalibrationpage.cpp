// The radio page suite over the real back end and the simulated vehicle on
// TCP, with the run's link mask: one QML file per process, as the station's
// singletons live as long as one QML engine.
#include "FlyBenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_rccalibrationpage, FlyBenchSetup)
