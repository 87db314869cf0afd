/*
 * Prepares the subclass's bench once the application exists, then names it in each new test
 * engine's root context after engineStarted().
 */
#include "QuickBenchSetup.h"

#include <QQmlContext>
#include <QQmlEngine>

QuickBenchSetup::QuickBenchSetup(const QString &contextName)
    : m_contextName(contextName)
{
}

void QuickBenchSetup::applicationAvailable()
{
    prepareBench();
}

void QuickBenchSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    engineStarted();
    engine->rootContext()->setContextProperty(m_contextName, bench());
}
