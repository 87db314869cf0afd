// Tiles per second (items_per_second) of the tile engine and the loader core,
// with debug output off:
//   BM_FromMemory        every tile a memory-cache hit, 1 and 5 threads
//   BM_FromDatabase/N    every tile read from a tile database of N tiles, memory off
//   BM_SerialFromServer  one GetImageFrom after the other from the loopback server
//   BM_ViewThroughCore   a 5 x 5 view loaded through the core from the loopback server
//   BM_JudgeTile/F/D     one tile judged: F 0 PNG, 1 JPEG (a noisy picture, as
//                        photographs are); D 0 decoded whole (every tile from
//                        the network), 1 its frame only (every tile from the store)

#include "Core.h"
#include "DiskCache.h"
#include "OPMaps.h"
#include "SimTileServer.h"
#include "TileDatabase.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QDateTime>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using core::MapType;
using core::Point;

namespace {

constexpr int kMemoryTiles = 1024;
constexpr int kZoom = 12;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

SimTileServer &server()
{
    static SimTileServer *s = [] {
        auto *created = new SimTileServer(4);
        created->start();
        return created;
    }();
    return *s;
}

core::OPMaps *loopbackEngine()
{
    core::MapEndpoints e;
    e.scheme = QStringLiteral("http");
    e.streetHosts = server().hosts();
    e.satelliteHosts = server().hosts();
    core::OPMaps *engine = core::OPMaps::CreateInstance(e);
    engine->versionProbeEnabled = false;
    return engine;
}

// A tile database with count tiles of (x, 0) at kZoom, written in one go.
void fillDatabase(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QString file = folder + core::TileDatabase::FileName();
    core::TileDatabase::CreateDatabaseFile(file);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_fill"));
        db.setDatabaseName(file);
        db.open();
        db.transaction();
        QSqlQuery tiles(db), data(db);
        tiles.prepare(QStringLiteral("INSERT INTO Tiles(X, Y, Zoom, Type, Date) VALUES(?, 0, ?, ?, ?)"));
        data.prepare(QStringLiteral("INSERT INTO TilesData(id, Tile) VALUES(last_insert_rowid(), ?)"));
        const QByteArray png = SimTileServer::tilePng(MapType::GoogleSatellite, 1, 2, kZoom);
        for (int x = 0; x < count; ++x) {
            tiles.bindValue(0, x);
            tiles.bindValue(1, kZoom);
            tiles.bindValue(2, int(MapType::GoogleSatellite));
            tiles.bindValue(3, QDateTime::currentDateTime().toString(Qt::TextDate));
            tiles.exec();
            data.bindValue(0, png);
            data.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
}

void BM_FromMemory(benchmark::State &state)
{
    // One engine for all threads of a run, filled before any of them fetches.
    static core::OPMaps *engine = nullptr;
    if (state.thread_index() == 0) {
        engine = core::OPMaps::CreateInstance(core::MapEndpoints());
        const QByteArray png = SimTileServer::tilePng(MapType::GoogleMap, 1, 2, kZoom);
        for (int i = 0; i < kMemoryTiles; ++i)
            engine->StoreTile(core::TileKey(MapType::GoogleMap, Point(i, 7), kZoom), png);
    }
    int i = state.thread_index() * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->GetImageFrom(MapType::GoogleMap, Point(i % kMemoryTiles, 7), kZoom));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FromDatabase(benchmark::State &state)
{
    const int stored = int(state.range(0));
    const QString folder = scratch().path() + QStringLiteral("/db%1/").arg(stored);
    if (!QFileInfo::exists(folder + core::TileDatabase::FileName()))
        fillDatabase(folder, stored);
    core::OPMaps *engine = core::OPMaps::CreateInstance(core::MapEndpoints());
    engine->memoryCacheEnabled = false;
    core::DiskCache::Instance()->SetLocation(folder);
    int i = 0;
    for (auto _ : state) {
        // Spread over the table: early and late rows alike.
        const QByteArray tile = engine->GetImageFrom(MapType::GoogleSatellite, Point((i * 7919) % stored, 0), kZoom);
        if (tile.isEmpty())
            state.SkipWithError("tile not found in the database");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fromDB"] = engine->ReadDiagnostics().tilesFromDB;
}

void BM_SerialFromServer(benchmark::State &state)
{
    core::OPMaps *engine = loopbackEngine();
    engine->accessMode = core::AccessMode::ServerOnly;
    engine->memoryCacheEnabled = false;
    // 64 tiles over and over, their pictures made by the server before the
    // timing starts: what is timed is the fetch, not the PNG encoder.
    for (int x = 0; x < 64; ++x)
        engine->GetImageFrom(MapType::GoogleMap, Point(x, 3), kZoom);
    int i = 0;
    for (auto _ : state) {
        if (engine->GetImageFrom(MapType::GoogleMap, Point(i % 64, 3), kZoom).isEmpty())
            state.SkipWithError("no tile from the server");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ViewThroughCore(benchmark::State &state)
{
    core::OPMaps *engine = loopbackEngine();
    engine->accessMode = core::AccessMode::ServerOnly;
    engine->memoryCacheEnabled = false; // every view comes from the server
    auto loadView = [] {
        internals::Core core;
        core.ResizeView(1000, 600); // 5 x 5 tiles
        core.SetCurrentPosition(internals::PointLatLng(47.4979, 19.0402));
        core.ApplyZoom(kZoom);
        core.ChangeMapType(MapType::GoogleMap);
        core.StartLoading();
        core.WaitForLoads();
        return core.Grid().Count();
    };
    loadView(); // the server makes the 25 pictures before the timing starts
    int loaded = 0;
    for (auto _ : state)
        loaded += loadView();
    if (loaded != 25 * int(state.iterations()))
        state.SkipWithError("a view was not loaded whole");
    state.SetItemsProcessed(25 * state.iterations());
}

void BM_JudgeTile(benchmark::State &state)
{
    QImage image(core::OPMaps::kTileSize.Width, core::OPMaps::kTileSize.Height, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x + int(noise.bounded(40)), y + int(noise.bounded(40)), int(noise.bounded(90))));
    QByteArray tile;
    QBuffer buffer(&tile);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, state.range(0) == 0 ? "PNG" : "JPEG", 80);
    const bool frameOnly = state.range(1) == 1;
    for (auto _ : state) {
        const QString problem = frameOnly ? core::StoredTileProblem(tile, core::OPMaps::kTileSize)
                                          : core::TilePictureProblem(tile, core::OPMaps::kTileSize);
        if (!problem.isEmpty())
            state.SkipWithError("a whole tile was refused");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = tile.size();
}

} // namespace

BENCHMARK(BM_JudgeTile)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromMemory)->Threads(1)->Threads(5)->UseRealTime();
BENCHMARK(BM_FromDatabase)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialFromServer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ViewThroughCore)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    core::OPMaps::DestroyInstance();
    return 0;
}
