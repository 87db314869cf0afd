#pragma once

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "ConnectionBench.h"

// Prepares the process as main leaves it and hands the bench to the tests.
class BenchSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { m_bench.prepare(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), &m_bench);
    }

private:
    ConnectionBench m_bench;
};
