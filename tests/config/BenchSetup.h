#pragma once

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "ConfigBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class ConfigBenchSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    // Each test document has an engine of its own, and the singletons it
    // owned go with it: the next document starts from the state main leaves.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_bench.engineStarted();
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }

private:
    ConfigBench m_bench;
};
