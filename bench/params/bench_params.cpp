// The parameter editor on the 1,484-parameter copter file with the shipped
// copter metadata: import and compare with the station's table (goal under
// 20 ms), the first listing (goal under 300 ms), and the upload to the
// simulated vehicle at 5,760 bytes/s each way against the wire time of every
// PARAM_SET and its echo (goal within 10 %).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <QTimer>

#include "AdvanceSetting.h"
#include "BenchLink.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamFile.h"
#include "SimVehicle.h"
#include "VehicleTypeManager.h"
#include "QtBenchMain.h"

namespace {
constexpr int kRadioBytesPerSecond = 5760;
constexpr int kSlowUnitMs = 1000000; // heartbeats and link checks out of the way
constexpr int kMavlink2Overhead = 12; // header 10, checksum 2, no signature

QString copterFile()
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param");
}

// The station's tables hold the copter file's values; the copter metadata is
// the current type's.
bool prepare(benchmark::State &state)
{
    static bool ready = false;
    if (ready)
        return true;
    if (!QResource::registerResource(QStringLiteral(SKYHOLD_PARAM_META_RCC))) {
        state.SkipWithError("metadata resource file missing");
        return false;
    }
    QFile f(copterFile());
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("copter parameter file not found");
        return false;
    }
    ReadDatabase db;
    for (const ParamFileRow &row : ParamFile::parse(f.readAll()).rows)
        db.updateValueInDatabase(row.name, row.value);
    VehicleTypeManager::instance()->setVehicleTypeFromUI(0);
    AdvanceSetting::instance()->dataList();
    ready = true;
    return true;
}

void BM_ImportAndCompare(benchmark::State &state)
{
    if (!prepare(state))
        return;
    const ParamMetaData &meta = AdvanceSetting::instance()->metaData();
    int rows = 0;
    int differing = 0;
    for (auto _ : state) {
        QFile f(copterFile());
        f.open(QIODevice::ReadOnly);
        ParamFileContent content = ParamFile::parse(f.readAll());
        QList<ParamFileRow> sendable;
        sendable.reserve(content.rows.size());
        for (ParamFileRow &row : content.rows)
            if (!meta.record(row.name).readOnly)
                sendable.append(std::move(row));
        ReadDatabase db;
        differing = AdvanceSetting::differingRows(sendable, db.readAllParametersFromDatabase()).size();
        rows = sendable.size();
        benchmark::DoNotOptimize(differing);
    }
    state.counters["rows"] = rows;
    state.counters["differing"] = differing;
}
BENCHMARK(BM_ImportAndCompare)->Unit(benchmark::kMillisecond);

void BM_FirstListing(benchmark::State &state)
{
    if (!prepare(state))
        return;
    AdvanceSetting *editor = AdvanceSetting::instance();
    int rows = 0;
    for (auto _ : state) {
        // Forgets the metadata: the listing reads the section again.
        editor->setMetaDataPath(ParamMetaData::resourcePath());
        rows = editor->dataList().size();
    }
    state.counters["rows"] = rows;
    state.counters["metadata"] = editor->metaData().size();
}
BENCHMARK(BM_FirstListing)->Unit(benchmark::kMillisecond);

void BM_UploadRadio(benchmark::State &state)
{
    if (!prepare(state))
        return;
    auto *sim = new SimVehicle();
    sim->setParameters({{QStringLiteral("X"), 1, MAV_PARAM_TYPE_REAL32}});
    sim->listenTcp();
    benchsupport::openLinkToVehicle(sim, kSlowUnitMs);
    MySerialPort *link = MySerialPort::getInstance();
    sim->loadParamFile(copterFile());
    // A new link forgets the vehicle type; the copter's read-only rows stay out.
    VehicleTypeManager::instance()->setVehicleTypeFromUI(0);
    // Bytes on the wire of every PARAM_SET and of the echo it gets.
    qint64 wireBytes = 0;
    sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [&](const mavlink_message_t &msg) {
        mavlink_param_set_t s;
        mavlink_msg_param_set_decode(&msg, &s);
        mavlink_param_value_t echo {};
        std::memcpy(echo.param_id, s.param_id, sizeof(echo.param_id));
        echo.param_value = s.param_value;
        echo.param_type = MAV_PARAM_TYPE_REAL32;
        echo.param_count = uint16_t(sim->parameters().size());
        wireBytes += msg.len + kMavlink2Overhead + SIM_FRAME(*sim, PARAM_VALUE, echo).size();
        return false;
    });
    AdvanceSetting *editor = AdvanceSetting::instance();
    editor->setTimings(AdvanceSetting::Timings());
    for (auto _ : state) {
        sim->setBandwidth(kRadioBytesPerSecond);
        sim->setReceiveBandwidth(kRadioBytesPerSecond);
        wireBytes = 0;
        QEventLoop loop;
        QObject::connect(editor, &AdvanceSetting::paramStatusChanged, &loop, [&] {
            if (editor->paramStatus() != AdvanceSetting::Uploading)
                loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        editor->uploadParamToDevice(copterFile());
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (editor->paramStatus() != AdvanceSetting::Finished || !editor->notConfirmedParams().isEmpty()) {
            state.SkipWithError("upload unfinished or rows not confirmed");
            return;
        }
        const double wireSeconds = double(wireBytes) / kRadioBytesPerSecond;
        state.counters["rows"] = editor->uploadTotal();
        state.counters["wire_s"] = wireSeconds;
        state.counters["upload_s"] = seconds;
        state.counters["ratio"] = seconds / wireSeconds;
    }
    link->closeSerialPort(0);
}
BENCHMARK(BM_UploadRadio)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runStationBenchmarks(argc, argv);
}
