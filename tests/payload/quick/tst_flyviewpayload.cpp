/*
 * Runs the fly view's Quick tests over the payload bench setup.
 */
#include <QtQuickTest>

#include "PayloadBench.h"
#include "QuickBenchSetup.h"

using PayloadBenchSetup = BenchSetupOf<PayloadBench>;

QUICK_TEST_MAIN_WITH_SETUP(tst_flyviewpayload, PayloadBenchSetup)

