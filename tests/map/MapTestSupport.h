#pragma once

#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

#include "DiskCache.h"
#include "MapEndpoints.h"
#include "OPMaps.h"
#include "SimTileServer.h"

// Endpoints of the loopback tile server: plain HTTP (the station's default is
// https), every server of it for both layers, server 0 as main host and
// geocoder.
inline core::MapEndpoints loopbackEndpoints(const SimTileServer &server)
{
    core::MapEndpoints e;
    e.scheme = QStringLiteral("http");
    e.streetHosts = server.hosts();
    e.satelliteHosts = server.hosts();
    e.mainHost = server.hosts().value(0);
    e.geocoderHost = server.hosts().value(0);
    return e;
}

// A fresh engine (and disk cache) on the loopback server. The fetch limit is
// long enough that a loaded machine never turns a slow answer into a
// time-out (suites about time-outs set their own); the pause between attempts
// and the write queue's idle end are short.
inline core::OPMaps *freshEngine(const SimTileServer &server, int timeoutMs = 20000)
{
    core::OPMaps *engine = core::OPMaps::CreateInstance(loopbackEndpoints(server));
    engine->timeoutMs = timeoutMs;
    engine->retryPauseMs = 20;
    engine->cacheQueue.setTimings({50, 0});
    return engine;
}

inline int tileRequests(const SimTileServer &server)
{
    return server.requestCount("/vt/") + server.requestCount("/kh/");
}

// A map tool run as a process (offscreen): its exit code (-1 when it did not
// end within two minutes or crashed) and its output lines.
struct ToolRun
{
    int exitCode = -1;
    QStringList lines;
    QStringList errLines;
};

inline void startTool(QProcess &proc, const QString &program, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.start(program, args);
}

inline ToolRun finishTool(QProcess &proc)
{
    ToolRun r;
    // One that has ended already (waited for by the caller) is read as it is.
    if (proc.state() != QProcess::NotRunning && !proc.waitForFinished(120000)) {
        proc.kill();
        proc.waitForFinished();
        return r;
    }
    r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    r.lines = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.errLines = QString::fromUtf8(proc.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// A tool that is told to stop must end within its stated 2 s whatever the
// tile host does; waited for a little longer, so that a loaded machine does
// not fail it, yet shorter than any request's own time limit (5 s).
constexpr int kStopWaitMs = 4000;

// The host shapes a stopped run meets: answers held back until released,
// never answered, or answered just within the time limit.
inline void stallHost(SimTileServer &server, const QString &shape)
{
    if (shape == QLatin1String("held"))
        server.hold();
    else if (shape == QLatin1String("silent"))
        server.setFault(SimTileServer::Fault::Silent);
    else if (shape == QLatin1String("slow"))
        server.setDelay(4900);
}

inline void unstallHost(SimTileServer &server)
{
    server.release();
    server.clearFaults();
    server.setDelay(0);
}

inline void stopShapes()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("host");
    const QList<QPair<int, QString>> signalNames {{SIGTERM, QStringLiteral("SIGTERM")},
                                                  {SIGINT, QStringLiteral("SIGINT")}};
    for (const auto &signal : signalNames) {
        for (const char *host : {"held", "silent", "slow"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 host").arg(signal.second, QLatin1String(host))))
                << signal.first << QString::fromLatin1(host);
    }
}

// Signals the tool once a request is under way and waits kStopWaitMs for its
// end: the milliseconds it took (printed, for the record), or -1.
inline qint64 stopTool(QProcess &proc, const SimTileServer &server, int signal)
{
    if (!QTest::qWaitFor([&server] { return server.inFlight() > 0; }, 60000))
        return -1;
    QElapsedTimer took;
    took.start();
    ::kill(pid_t(proc.processId()), signal);
    if (!proc.waitForFinished(kStopWaitMs))
        return -1;
    qInfo("ended %lld ms after the signal", took.elapsed());
    return took.elapsed();
}
