#pragma once

// The main of a benchmark over the station's classes: an application object,
// a working folder of its own (the station writes its files relative to it),
// the subsystem hooks installed as the program installs them.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "Wiring.h"

inline int runStationBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    installSubsystemHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
