/*
 * Runs the login page's Qt Quick tests under a setup built around LoginBench.
 */
#include <QtQuickTest>

#include "LoginBench.h"
#include "QuickBenchSetup.h"

using LoginSetup = BenchSetupOf<LoginBench>;

QUICK_TEST_MAIN_WITH_SETUP(tst_loginpage, LoginSetup)

