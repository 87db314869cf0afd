// Every chooser of the station's QML, found by reading the source, on its own
// page against the simulated vehicle on TCP: its shown choice ends with the link.
#include "SafetyBenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_chooserwalk, SafetyBenchSetup)
