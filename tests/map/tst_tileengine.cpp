// The tile engine against the loopback tile server and a real tile database
// in a temporary folder: memory, then database, then network; the access
// modes; the counters of a time-out, an error and an empty body; repeats
// served from memory; decoding tile bytes.

#include <QtTest>

#include "MapTestSupport.h"

#include <QPixmap>

using core::AccessMode;
using core::MapType;
using core::Point;
using core::TileKey;

namespace {
const Point kTile(5, 9);
constexpr int kZoom = 4;
const QByteArray kMemoryBytes = "from memory";
const QByteArray kDatabaseBytes = "from the database";
} // namespace

class TestTileEngine : public QObject
{
    Q_OBJECT

private:
    SimTileServer m_server;
    QTemporaryDir m_dir;
    core::OPMaps *m_engine = nullptr;
    int m_run = 0;

    core::TileDatabase &database() { return core::DiskCache::Instance()->tileDatabase; }
    int storedRows()
    {
        int rows = 0;
        for (int type : {1, 4})
            for (int x = 0; x < 16; ++x)
                rows += database().LoadImage(type, Point(x, kTile.Y), kZoom).isEmpty() ? 0 : 1;
        return rows;
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearFaults();
        m_engine = freshEngine(m_server);
        m_engine->versionProbeEnabled = false;
        core::DiskCache::Instance()->SetLocation(m_dir.path() + QStringLiteral("/run%1/").arg(++m_run));
        m_server.clearReceived();
    }
    void cleanup() { core::OPMaps::DestroyInstance(); }

    void sources_data()
    {
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<bool>("inDatabase");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("memoryEnabled");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("memory first") << true << true << int(AccessMode::ServerAndCache) << true << "memory" << 1;
        QTest::newRow("database second") << false << true << int(AccessMode::ServerAndCache) << true << "database" << 1;
        QTest::newRow("network last, then queued for the database")
            << false << false << int(AccessMode::ServerAndCache) << true << "network" << 1;
        QTest::newRow("memory switched off") << true << true << int(AccessMode::ServerAndCache) << false << "database" << 1;
        QTest::newRow("cache only, in neither: nothing sent") << false << false << int(AccessMode::CacheOnly) << true << "none" << 0;
        QTest::newRow("cache only, in the database") << false << true << int(AccessMode::CacheOnly) << true << "database" << 1;
        QTest::newRow("server only never reads the database")
            << false << true << int(AccessMode::ServerOnly) << true << "network" << 1;
        QTest::newRow("server only never writes the database")
            << false << false << int(AccessMode::ServerOnly) << true << "network" << 0;
    }
    void sources()
    {
        QFETCH(bool, inMemory);
        QFETCH(bool, inDatabase);
        QFETCH(int, mode);
        QFETCH(bool, memoryEnabled);
        QFETCH(QString, source);
        QFETCH(int, rowsAfter);
        const TileKey key(MapType::GoogleMap, kTile, kZoom);
        if (inMemory)
            m_engine->StoreTile(key, kMemoryBytes);
        if (inDatabase)
            QVERIFY(database().StoreImage(kDatabaseBytes, MapType::GoogleMap, kTile, kZoom));
        m_engine->accessMode = AccessMode::Types(mode);
        m_engine->memoryCacheEnabled = memoryEnabled;

        const QByteArray got = m_engine->GetImageFrom(MapType::GoogleMap, kTile, kZoom);
        const core::FetchDiagnostics d = m_engine->ReadDiagnostics();
        QCOMPARE(d.tilesFromMem, source == "memory" ? 1 : 0);
        QCOMPARE(d.tilesFromDB, source == "database" ? 1 : 0);
        QCOMPARE(d.tilesFromNet, source == "network" ? 1 : 0);
        QCOMPARE(d.networkErrors + d.emptyTiles + d.timeOuts, 0);
        QCOMPARE(m_server.requestCount(), source == "network" ? 1 : 0);
        if (source == "memory")
            QCOMPARE(got, kMemoryBytes);
        else if (source == "database")
            QCOMPARE(got, kDatabaseBytes);
        else if (source == "network")
            QVERIFY(SimTileServer::decodeTile(got).valid);
        else
            QVERIFY(got.isEmpty());
        // What was obtained lands in memory when memory is on; the write
        // queue has written (or skipped) the network tile once it is idle.
        if (memoryEnabled)
            QCOMPARE(m_engine->FindTile(key), got);
        else
            QCOMPARE(m_engine->FindTile(key), kMemoryBytes);
        QTRY_VERIFY(!m_engine->cacheQueue.isRunning());
        QCOMPARE(storedRows(), rowsAfter);
    }

    void failuresAreCounted_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("timeOuts");
        QTest::addColumn<int>("networkErrors");
        QTest::addColumn<int>("emptyTiles");
        QTest::newRow("silent: time-out") << int(SimTileServer::Fault::Silent) << 1 << 0 << 0;
        QTest::newRow("500: network error") << int(SimTileServer::Fault::Error500) << 0 << 1 << 0;
        QTest::newRow("200 without a body: empty tile") << int(SimTileServer::Fault::EmptyBody) << 0 << 0 << 1;
        // Neither kept in memory nor queued for the store: not a tile.
        QTest::newRow("200 with a web page: no tile") << int(SimTileServer::Fault::HtmlPage) << 0 << 0 << 1;
        QTest::newRow("200 with a picture cut short: no tile") << int(SimTileServer::Fault::CutPicture) << 0 << 0 << 1;
    }
    void failuresAreCounted()
    {
        QFETCH(int, fault);
        QFETCH(int, timeOuts);
        QFETCH(int, networkErrors);
        QFETCH(int, emptyTiles);
        if (fault == int(SimTileServer::Fault::Silent))
            m_engine->timeoutMs = 300;
        m_server.setFault(SimTileServer::Fault(fault));
        QVERIFY(m_engine->GetImageFrom(MapType::GoogleSatellite, kTile, kZoom).isEmpty());
        const core::FetchDiagnostics d = m_engine->ReadDiagnostics();
        QCOMPARE(d.timeOuts, timeOuts);
        QCOMPARE(d.networkErrors, networkErrors);
        QCOMPARE(d.emptyTiles, emptyTiles);
        QCOMPARE(d.tilesFromNet, 0);
        QCOMPARE(m_server.requestCount("/kh/"), 1);
        QVERIFY(m_engine->FindTile(TileKey(MapType::GoogleSatellite, kTile, kZoom)).isEmpty());
        QCOMPARE(m_engine->cacheQueue.PendingCount(), 0);
        QVERIFY(!m_engine->cacheQueue.isRunning());
    }

    void repeatComesFromMemory()
    {
        m_engine->accessMode = AccessMode::ServerOnly;
        const QByteArray first = m_engine->GetImageFrom(MapType::GoogleSatellite, kTile, kZoom);
        QVERIFY(!first.isEmpty());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_engine->GetImageFrom(MapType::GoogleSatellite, kTile, kZoom), first);
        const core::FetchDiagnostics d = m_engine->ReadDiagnostics();
        QCOMPARE(d.tilesFromNet, 1);
        QCOMPARE(d.tilesFromMem, 3);
        QCOMPARE(m_server.requestCount("/kh/"), 1);
    }

    void decodesTileBytes()
    {
        m_engine->accessMode = AccessMode::ServerOnly;
        const QPixmap pixmap = core::TileImageToPixmap(m_engine->GetImageFrom(MapType::GoogleMap, kTile, kZoom));
        QCOMPARE(pixmap.size(), QSize(256, 256));
        QVERIFY(core::TileImageToPixmap(QByteArray("not an image")).isNull());
        QPixmap into;
        QVERIFY(!core::TileImageToPixmap(QByteArray("x"), into));
    }
};

QTEST_MAIN(TestTileEngine)
#include "tst_tileengine.moc"
