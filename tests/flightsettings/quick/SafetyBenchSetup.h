#pragma once

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "SafetyBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class SafetyBenchSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }

private:
    SafetyBench m_bench;
};
