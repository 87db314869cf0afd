#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "PayloadBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class PayloadBenchSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }

private:
    PayloadBench m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_flyviewpayload, PayloadBenchSetup)

#include "tst_flyviewpayload.moc"
