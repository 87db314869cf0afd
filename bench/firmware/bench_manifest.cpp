// The ArduPilot firmware catalogue at the size of the real manifest (32,211
// entries, gzip, synthetic mix): the worker's decode, check and parse with its
// peak memory, and what is left to the GUI thread (the hand-over of the kept
// entries and the rebuild of the choice lists), whose goal is one frame.

#include "FirmUpHlpr.h"
#include "FirmwareCatalogue.h"
#include "FirmwareServers.h"
#include "PeakMemory.h"
#include "SettingsHandler.h"
#include "SyntheticManifest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

constexpr int kRealEntries = 32211;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &manifestGz()
{
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("manifest-32211.json.gz"));
        SyntheticManifest::Options options;
        options.entries = kRealEntries;
        SyntheticManifest::write(p, SyntheticManifest::generate(options));
        return p;
    }();
    return path;
}

const FirmwareCatalogue::ParseResult &parsedOnce()
{
    static const FirmwareCatalogue::ParseResult result =
        FirmwareCatalogue::parseManifestFile(manifestGz(), scratch().filePath(QStringLiteral("once.json")));
    return result;
}

// The worker's whole job: gzip to the decoded file, JSON check, entry filter.
void BM_WorkerParse(benchmark::State &state)
{
    const QString gz = manifestGz();
    const QString json = scratch().filePath(QStringLiteral("thumpingData.json"));
    int kept = 0, total = 0;
    for (auto _ : state) {
        const FirmwareCatalogue::ParseResult r = FirmwareCatalogue::parseManifestFile(gz, json);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            return;
        }
        kept = r.entries.size();
        total = r.total;
    }
    const qint64 peak = benchsupport::peakBytesOf([&] {
        FirmwareCatalogue::parseManifestFile(gz, json);
    });
    state.counters["entries"] = total;
    state.counters["kept"] = kept;
    state.counters["gz_MB"] = double(QFileInfo(gz).size()) / 1e6;
    state.counters["json_MB"] = double(QFileInfo(json).size()) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
}

// The same job as the controller starts it: on a pool thread, the result
// handed back through a future.
void BM_WorkerParseThroughPool(benchmark::State &state)
{
    const QString gz = manifestGz();
    const QString json = scratch().filePath(QStringLiteral("pool.json"));
    for (auto _ : state) {
        QFuture<FirmwareCatalogue::ParseResult> f =
            QtConcurrent::run([gz, json] { return FirmwareCatalogue::parseManifestFile(gz, json); });
        f.waitForFinished();
        benchmark::DoNotOptimize(f.result().entries.size());
    }
}

// GUI thread, hand-over: the result taken out of the future and the kept
// entries put in place of the old ones.
void BM_GuiHandOver(benchmark::State &state)
{
    const FirmwareCatalogue::ParseResult &parsed = parsedOnce();
    QVector<ManifestFirmwareEntry> held;
    for (auto _ : state) {
        state.PauseTiming();
        QFutureInterface<FirmwareCatalogue::ParseResult> promise;
        promise.reportStarted();
        FirmwareCatalogue::ParseResult copy = parsed;
        copy.entries.detach(); // a fresh vector, as the worker hands it over
        promise.reportFinished(&copy);
        QFuture<FirmwareCatalogue::ParseResult> future = promise.future();
        state.ResumeTiming();

        FirmwareCatalogue::ParseResult result = future.result();
        held = std::move(result.entries);
        benchmark::DoNotOptimize(held.size());
    }
    state.counters["kept"] = held.size();
}

// GUI thread, rebuild: the controller's own slot over the kept entries, for
// a board in its bootloader (board 9 as "CubeBlack-BL").
void BM_GuiListRebuild(benchmark::State &state)
{
    FirmUpHlpr *up = FirmUpHlpr::instance();
    SerialPortDescription port;
    port.portName = QStringLiteral("ttyACM0");
    port.description = QStringLiteral("CubeBlack-BL");
    up->setBoardFound(false, GCSerialPortInfo(port), GCSerialPortInfo::PixhawkBoard, QStringLiteral("CubeBlack"));
    up->setFoundBoardInfo(5, 9, 2 * 1024 * 1024);
    // The kept entries of the real-size manifest, loaded as the controller
    // loads them.
    up->loadManifest(QString(), manifestGz());
    while (up->isParsing() || up->manifestEntries().size() != parsedOnce().entries.size())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (auto _ : state)
        up->createSuportedeFirmwareList();
    state.counters["entries"] = up->manifestEntries().size();
    state.counters["listed"] = up->apmFirmwareNames().size();
}

// The rebuild's core alone, without the controller around it.
void BM_ChoiceListsOnly(benchmark::State &state)
{
    const auto &entries = parsedOnce().entries;
    FirmwareCatalogue::ChoiceQuery q;
    q.boardId = 9;
    q.portDescription = QStringLiteral("CubeBlack-BL");
    int listed = 0;
    for (auto _ : state) {
        const FirmwareCatalogue::ChoiceLists lists =
            FirmwareCatalogue::buildChoiceLists(entries, q, QStringLiteral("Choose board type"));
        listed = lists.names.size();
    }
    state.counters["listed"] = listed;
}

} // namespace

BENCHMARK(BM_WorkerParse)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WorkerParseThroughPool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GuiHandOver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiListRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoiceListsOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QDir::setCurrent(scratch().path());
    // The controller fetches its catalogue when it is made: a closed port here.
    for (auto server : {FirmwareServers::ArduPilot, FirmwareServers::Px4, FirmwareServers::BoardMaker}) {
        const FirmwareServers::Keys k = FirmwareServers::keys(server);
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(k.scheme), QStringLiteral("http"));
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(k.host), QStringLiteral("127.0.0.1"));
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(k.port), 1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete FirmUpHlpr::instance();
    return 0;
}
