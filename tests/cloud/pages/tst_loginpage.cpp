#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "LoginBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class LoginSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }

private:
    LoginBench m_bench;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_loginpage, LoginSetup)

#include "tst_loginpage.moc"
