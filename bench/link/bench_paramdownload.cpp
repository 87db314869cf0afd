// Whole parameter download of the 1,484-parameter copter file from the
// simulated vehicle at 5,760 bytes/s (a 57,600-baud radio), against the wire
// time of its PARAM_VALUE frames; with no loss, with 5 % of them lost, and
// with a 9 s radio fade (both ways) from the middle of the list's wire time,
// whose cost is set against the fade plus the wire time of what it lost.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "MavlinkAdapter.h"
#include "BenchLink.h"
#include "MySerialPort.h"
#include "QtBenchMain.h"
#include "SimVehicle.h"

namespace {
constexpr int kRadioBytesPerSecond = 5760;
constexpr int kParamValueFrameBytes = 37; // MAVLink 2, 25-byte payload
constexpr int kSlowUnitMs = 100000;       // heartbeats and link checks out of the way

QString copterFile()
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param");
}

SimVehicle *connectedVehicle()
{
    static SimVehicle *sim = nullptr;
    if (sim)
        return sim;
    sim = new SimVehicle();
    sim->setParameters({{QStringLiteral("X"), 1, MAV_PARAM_TYPE_REAL32}});
    sim->listenTcp();
    benchsupport::openLinkToVehicle(sim, kSlowUnitMs);
    return sim;
}

// Every parameter of the vehicle in the station's tables with its exact value.
bool tablesMatch(const QList<SimVehicle::Param> &set)
{
    const MySerialPort *link = MySerialPort::getInstance();
    if (link->paramTableSize() != set.size())
        return false;
    for (int i = 0; i < set.size(); ++i) {
        if (link->paramIndexOf(set.at(i).name) != i
            || link->paramValueText(i).toFloat() != set.at(i).value)
            return false;
    }
    return true;
}

// The vehicle holding the copter file, over the radio's bandwidth; the wire
// time of its list. False (the run skipped) without the file.
bool holdCopterFile(SimVehicle *sim, benchmark::State &state, double *wireSeconds)
{
    if (!sim->loadParamFile(copterFile())) {
        state.SkipWithError("copter parameter file not found");
        return false;
    }
    *wireSeconds = double(sim->parameters().size()) * kParamValueFrameBytes / kRadioBytesPerSecond;
    return true;
}

// One whole download over the radio losing `loss` of the values, from the
// request (after `start`) to the station's tables matching the vehicle's,
// within `boundMs`; its seconds are the iteration's time. False (the run
// skipped) when it did not complete.
bool timedDownload(benchmark::State &state, SimVehicle *sim, double loss, int boundMs,
                   const std::function<void()> &start, double *seconds)
{
    sim->setBandwidth(kRadioBytesPerSecond);
    sim->setRandomLoss(MAVLINK_MSG_ID_PARAM_VALUE, loss, 11);
    QEventLoop loop;
    bool done = false;
    QObject::connect(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    start();
    MavlinkAdapter::getInstance()->refreshParameters();
    loop.exec();
    *seconds = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(*seconds);
    if (!done || !tablesMatch(sim->parameters())) {
        state.SkipWithError("download incomplete or values differ");
        return false;
    }
    return true;
}

// Late answers to re-requests drained before the next run.
void settle()
{
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
}

void BM_ParamDownloadRadio(benchmark::State &state)
{
    const double loss = state.range(0) / 100.0;
    SimVehicle *sim = connectedVehicle();
    double wireSeconds = 0;
    if (!holdCopterFile(sim, state, &wireSeconds))
        return;
    for (auto _ : state) {
        const int lostBefore = sim->framesLost();
        double seconds = 0;
        if (!timedDownload(state, sim, loss, int(wireSeconds * 3000), [] {}, &seconds))
            return;
        state.counters["params"] = sim->parameters().size();
        state.counters["lost_frames"] = sim->framesLost() - lostBefore;
        state.counters["wire_s"] = wireSeconds;
        state.counters["download_s"] = seconds;
        state.counters["ratio"] = seconds / wireSeconds;
        settle();
    }
}
BENCHMARK(BM_ParamDownloadRadio)->Arg(0)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ParamDownloadFade(benchmark::State &state)
{
    const int fadeMs = int(state.range(0));
    SimVehicle *sim = connectedVehicle();
    double wireSeconds = 0;
    if (!holdCopterFile(sim, state, &wireSeconds))
        return;
    for (auto _ : state) {
        const int lostBefore = sim->fadeBytesLost();
        double seconds = 0;
        if (!timedDownload(state, sim, 0, int(wireSeconds * 6000) + 3 * fadeMs,
                           [&] { sim->fadeAfter(int(wireSeconds * 500), fadeMs); }, &seconds))
            return;
        // What the fade took of the list, in whole values and their wire time.
        const double lostValues = double(sim->fadeBytesLost() - lostBefore) / kParamValueFrameBytes;
        const double lostWire = lostValues * kParamValueFrameBytes / kRadioBytesPerSecond;
        const double bound = wireSeconds + fadeMs / 1000.0 + lostWire;
        state.counters["params"] = sim->parameters().size();
        state.counters["fade_s"] = fadeMs / 1000.0;
        state.counters["lost_values"] = lostValues;
        state.counters["wire_s"] = wireSeconds;
        state.counters["download_s"] = seconds;
        state.counters["bound_s"] = bound;
        state.counters["over_wire_s"] = seconds - wireSeconds;
        state.counters["within_bound"] = seconds <= bound ? 1 : 0;
        settle();
    }
}
BENCHMARK(BM_ParamDownloadFade)->Arg(9000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runStationBenchmarks(argc, argv);
}
