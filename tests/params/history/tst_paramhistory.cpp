#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "HistoryBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class HistorySetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("historyBench"), &m_bench);
    }

private:
    HistoryBench m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_paramhistory, HistorySetup)
#include "tst_paramhistory.moc"
