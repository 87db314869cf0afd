// One logAction on a drone's action log that already holds 10,000 entries
// (read, parse, append, write back whole; goal under 50 ms), and one update
// pass of the 181 tracked rows over a 1,500-parameter table, store included
// (goal under 50 ms). Both write real files in the bench's working folder.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DroneParamMonitor.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "QtBenchMain.h"

namespace {
// Set as the link's drone id and used for the log path, so logAction writes to the file the
// benchmark prepares.
const QString kDrone = QStringLiteral("BENCH01");

// Builds an indented JSON action log with entries numbered 0 to entries-1 under CONFIG_ACTION,
// plus one USER_INFO record for kDrone.
QByteArray longLog(int entries)
{
    QJsonArray actions;
    for (int i = 0; i < entries; ++i)
        actions.append(QJsonObject{{"timestamp", "2025-03-01T09:05:07Z"},
                                   {"user", "oem@maker.example"},
                                   {"firmwareVersion", "4.5.1"},
                                   {"buildNo", "1.0.20260730.01"},
                                   {"action", QStringLiteral("Battery low action Auto Return %1").arg(i)}});
    const QJsonObject root{{"CONFIG_ACTION", actions},
                           {"USER_INFO", QJsonArray{QJsonObject{{"droneId", kDrone}, {"UserType", "OEM"}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void BM_LogActionOnLongLog(benchmark::State &state)
{
    MySerialPort::getInstance()->setDroneIdProperty(kDrone);
    // The folder must exist before the file is written below.
    QDir().mkpath(GCSLogs::logFolder());
    const QByteArray base = longLog(10000);
    const QString path = GCSLogs::actionLogPath(kDrone);
    // The untimed rewrite restores the 10,000-entry file before each call, so the log does not
    // grow across iterations.
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(base) != base.size()) {
            state.SkipWithError("cannot write the log");
            break;
        }
        file.close();
        state.ResumeTiming();
        GCSLogs::instance()->logAction(QStringLiteral("Return altitude updated"));
    }
    // Size of the log before the append.
    state.counters["logBytes"] = base.size();
}
BENCHMARK(BM_LogActionOnLongLog)->Unit(benchmark::kMillisecond);

void BM_UpdatePassOverFullTable(benchmark::State &state)
{
    MySerialPort *link = MySerialPort::getInstance();
    link->setDroneIdProperty(kDrone);
    DroneParamMonitor *monitor = DroneParamMonitor::instance();
    // Loads the tracked list that defaultParamArray returns.
    monitor->readStaticParamJson();
    // Every tracked parameter, then others up to 1,500.
    QStringList names;
    // Duplicate ids are skipped, so the tracked ids occupy the head of names once each.
    for (const QJsonValue &v : monitor->defaultParamArray()) {
        const QString id = v.toObject().value("paramId").toString();
        if (!names.contains(id))
            names << id;
    }
    // Pads with names of its own to exactly 1,500.
    for (int i = 0; names.size() < 1500; ++i)
        names << QStringLiteral("BENCH_P%1").arg(i);
    for (int i = 0; i < names.size(); ++i)
        link->updateParamValue(names.at(i), float(i));
    // The figures hold only for the planned sizes: 1,500 parameters and 181 tracked rows.
    if (link->paramTableSize() != 1500 || monitor->rowCount() != 181) {
        state.SkipWithError("tables not as planned");
        return;
    }
    float shift = 0;
    for (auto _ : state) {
        // Every tracked value changes between two passes.
        state.PauseTiming();
        shift += 1;
        // Tracked ids come first in names, so updating the first 200 names changes every tracked
        // value as long as there are at most 200 distinct tracked ids; shift makes each pass's
        // values new.
        for (int i = 0; i < 200; ++i)
            link->updateParamValue(names.at(i), float(i) + shift);
        state.ResumeTiming();
        monitor->updateParamIntoList();
    }
    state.counters["rows"] = monitor->rowCount();
    state.counters["params"] = link->paramTableSize();
}
BENCHMARK(BM_UpdatePassOverFullTable)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return runStationBenchmarks(argc, argv);
}
