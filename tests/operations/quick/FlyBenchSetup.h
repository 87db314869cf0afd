#pragma once

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "FlyBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class FlyBenchSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }

private:
    FlyBench m_bench;
};
