/*
 * Runs the parameter-history QML tests with a HistoryBench exposed to them as historyBench.
 */
#include <QtQuickTest>

#include "HistoryBench.h"
#include "QuickBenchSetup.h"

class HistorySetup : public BenchSetupOf<HistoryBench>
{
public:
    HistorySetup() : BenchSetupOf(QStringLiteral("historyBench")) {}
};

QUICK_TEST_MAIN_WITH_SETUP(tst_paramhistory, HistorySetup)
