#pragma once

// Hands a Qt Quick Test process's bench to its test documents: the bench is
// prepared once the application exists (the state main leaves the station
// in) and named in the engine of every test document.

#include <QObject>
#include <QString>
#include <QtQuickTest>

class QQmlEngine;

class QuickBenchSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);

protected:
    explicit QuickBenchSetup(const QString &contextName);
    virtual void prepareBench() = 0;
    virtual QObject *bench() = 0;
    // Before the bench is named in a new test document's engine.
    virtual void engineStarted() {}

private:
    QString m_contextName;
};

// The setup of a bench with prepare():
// QUICK_TEST_MAIN_WITH_SETUP(tst_name, BenchSetupOf<Bench>).
template <class Bench>
class BenchSetupOf : public QuickBenchSetup
{
public:
    explicit BenchSetupOf(const QString &contextName = QStringLiteral("bench"))
        : QuickBenchSetup(contextName)
    {
    }

protected:
    void prepareBench() override { m_bench.prepare(); }
    QObject *bench() override { return &m_bench; }

    Bench m_bench;
};
