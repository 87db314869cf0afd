// Every chooser and value text the station's QML binds to a parameter, found
// by reading the source, on its page against the simulated vehicle on TCP as
// each kind (copter, rover, plane, sub, PX4): each means what the kind's
// documentation says of its value.
#include "SafetyBenchSetup.h"

QUICK_TEST_MAIN_WITH_SETUP(tst_kindmeanings, SafetyBenchSetup)
