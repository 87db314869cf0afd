/*
 * Runs the parameter pages' Qt Quick tests with a ParamPageBench handed to QML as paramBench.
 */
#include <QtQuickTest>

#include "ParamPageBench.h"
#include "QuickBenchSetup.h"

class ParamPageSetup : public BenchSetupOf<ParamPageBench>
{
public:
    ParamPageSetup() : BenchSetupOf(QStringLiteral("paramBench")) {}
};

QUICK_TEST_MAIN_WITH_SETUP(tst_parampage, ParamPageSetup)
