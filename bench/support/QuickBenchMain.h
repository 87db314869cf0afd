#pragma once

// The main of a benchmark over the station's pages: offscreen unless a
// platform is named, debug lines off, the station's QML state as main leaves
// it (a working folder of its own, types, hooks, light theme).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "StationQmlSetup.h"

inline int runQuickBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qml.*=false");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    prepareStationQml(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
