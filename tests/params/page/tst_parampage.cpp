#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "ParamPageBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class ParamPageSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("paramBench"), &m_bench);
    }

private:
    ParamPageBench m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_parampage, ParamPageSetup)
#include "tst_parampage.moc"
