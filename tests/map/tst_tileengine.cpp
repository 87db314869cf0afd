// The tile engine against the loopback tile server and a real tile database
// in a temporary folder: memory, then database, then network; the access
// modes; the counters of a time-out, an error and an empty body; repeats
// served from memory; decoding tile bytes.

#include <QtTest>

#include "HttpFetch.h"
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
// A whole tile, not the one the server gives for kTile: the store is judged
// by the picture it holds.
const QByteArray kDatabaseBytes = SimTileServer::tilePng(SimTileServer::kStreetLayer, 1, 2, 3);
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
        // Answered, yet not to its end: a time-out that says the host answered.
        QTest::newRow("head without its body: time-out") << int(SimTileServer::Fault::HeadOnly) << 1 << 0 << 0;
        QTest::newRow("500: network error") << int(SimTileServer::Fault::Error500) << 0 << 1 << 0;
        QTest::newRow("200 without a body: empty tile") << int(SimTileServer::Fault::EmptyBody) << 0 << 0 << 1;
        // Neither kept in memory nor queued for the store: not a tile.
        QTest::newRow("200 with a web page: no tile") << int(SimTileServer::Fault::HtmlPage) << 0 << 0 << 1;
        QTest::newRow("200 with a picture cut short: no tile") << int(SimTileServer::Fault::CutPicture) << 0 << 0 << 1;
        // Pictures a plain decode takes for whole tiles.
        QTest::newRow("200 with a JPEG cut short: no tile") << int(SimTileServer::Fault::CutJpeg) << 0 << 0 << 1;
        QTest::newRow("200 with a PNG cut at its end: no tile") << int(SimTileServer::Fault::CutPngEnd) << 0 << 0 << 1;
        QTest::newRow("200 with a 1x1 PNG: no tile") << int(SimTileServer::Fault::TinyPng) << 0 << 0 << 1;
        QTest::newRow("200 with a 512x512 picture: no tile") << int(SimTileServer::Fault::OtherSize) << 0 << 0 << 1;
        // Cut off at the size bound, long before the time limit.
        QTest::newRow("200 with a body that never ends: too large")
            << int(SimTileServer::Fault::EndlessBody) << 0 << 1 << 0;
    }
    void failuresAreCounted()
    {
        QFETCH(int, fault);
        QFETCH(int, timeOuts);
        QFETCH(int, networkErrors);
        QFETCH(int, emptyTiles);
        if (fault == int(SimTileServer::Fault::Silent) || fault == int(SimTileServer::Fault::HeadOnly))
            m_engine->timeoutMs = 300;
        m_server.setFault(SimTileServer::Fault(fault));
        // A tile the service answered that is no tile is said in the log too.
        if (emptyTiles > 0 && fault != int(SimTileServer::Fault::EmptyBody))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Map tiles: a tile was refused: the "
                                                                                 "service answered with ")));
        if (fault == int(SimTileServer::Fault::EndlessBody))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Map tiles: a tile was refused: the "
                                                                                 "answer was too large for a tile")));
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
        const QMap<int, QString> words {
            {int(SimTileServer::Fault::CutJpeg), QStringLiteral("that are no picture: a JPEG cut short (no end marker)")},
            {int(SimTileServer::Fault::CutPngEnd), QStringLiteral("that are no picture: a PNG cut short (no end chunk)")},
            {int(SimTileServer::Fault::TinyPng), QStringLiteral("a picture of 1x1 pixels, not a tile of 256x256")},
            {int(SimTileServer::Fault::OtherSize), QStringLiteral("a picture of 512x512 pixels, not a tile of 256x256")},
            {int(SimTileServer::Fault::EndlessBody), QStringLiteral("too large for a tile")},
            {int(SimTileServer::Fault::Silent), QStringLiteral("no answer within 300 ms")},
            {int(SimTileServer::Fault::HeadOnly), QStringLiteral("the answer did not end within 300 ms")}};
        if (words.contains(fault))
            QVERIFY2(d.lastFailure.contains(words.value(fault)), qPrintable(d.lastFailure));
    }

    // A body that never ends is read up to the bound and no further: what
    // the call took from the reply passes the bound by at most the reply's
    // buffer, whatever the host sends.
    void endlessBodyIsReadToTheBound_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::newRow("100 KiB") << qint64(100 * 1024);
        QTest::newRow("the tile bound") << core::OPMaps::kMaxTileBytes;
    }
    void endlessBodyIsReadToTheBound()
    {
        QFETCH(qint64, maxBytes);
        m_server.setFault(SimTileServer::Fault::EndlessBody);
        const QString url = m_engine->MakeImageUrl(MapType::GoogleSatellite, kTile, kZoom, m_engine->languageCode);
        const core::HttpResult r = core::HttpGet(url, {}, 20000, maxBytes);
        QCOMPARE(int(r.outcome), int(core::HttpResult::TooLarge));
        QVERIFY(r.answered);
        QVERIFY(r.body.isEmpty());
        qInfo("read %lld bytes for a bound of %lld; the host had sent %lld", r.bytesRead, maxBytes,
              m_server.endlessBytesSent());
        QVERIFY2(r.bytesRead > maxBytes && r.bytesRead <= maxBytes + core::kReplyBufferBytes,
                 qPrintable(QString::number(r.bytesRead)));
        // The host is not read on: it ends up with its connection closed.
        QTRY_COMPARE(m_server.inFlight(), 0);
    }

    // A tile kept cut short (by a run before tiles were judged) is not
    // served from the store: it is fetched again, and the whole one is what
    // the store gives from then on.
    void cutTileInTheStoreIsFetchedAgain()
    {
        const QByteArray whole = SimTileServer::tileJpeg(SimTileServer::kSatelliteLayer, kTile.X, kTile.Y, kZoom);
        QVERIFY(database().StoreImage(whole.left(whole.size() / 2), MapType::GoogleSatellite, kTile, kZoom));
        const QByteArray got = m_engine->GetImageFrom(MapType::GoogleSatellite, kTile, kZoom);
        QVERIFY(SimTileServer::decodeTile(got).valid);
        const core::FetchDiagnostics d = m_engine->ReadDiagnostics();
        QCOMPARE(d.tilesFromDB, 0);
        QCOMPARE(d.tilesFromNet, 1);
        QTRY_VERIFY(!m_engine->cacheQueue.isRunning());
        QCOMPARE(database().LoadImage(MapType::GoogleSatellite, kTile, kZoom), got);
    }

    // Whole tiles pass, in either format and with bytes after their end;
    // every kind of picture that is no whole tile is refused, most of them
    // (not the damaged inside) from the frame alone.
    void judgesPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("frameTells");
        QTest::addColumn<QString>("words"); // a part of the problem's words; empty: any
        const QByteArray png = SimTileServer::tilePng(SimTileServer::kSatelliteLayer, 3, 4, 5);
        const QByteArray jpeg = SimTileServer::tileJpeg(SimTileServer::kSatelliteLayer, 3, 4, 5);
        QByteArray damagedJpeg = jpeg;
        // Inside the scan, well before the end marker.
        const int scan = damagedJpeg.lastIndexOf("\xFF\xDA");
        for (int i = scan + 40; i < scan + 60; ++i)
            damagedJpeg[i] = '\xFF';
        // The header chunk's check sum (after the signature, the chunk's
        // length, type and 13 bytes) off by one: whole to its end, damaged.
        QByteArray badCrcPng = png;
        badCrcPng[32] = char(badCrcPng.at(32) ^ 1);
        QTest::newRow("PNG") << png << true << true << QString();
        QTest::newRow("JPEG") << jpeg << true << true << QString();
        QTest::newRow("PNG and zeros after it") << png + QByteArray(100, '\0') << true << true << QString();
        QTest::newRow("JPEG and zeros after it") << jpeg + QByteArray(100, '\0') << true << true << QString();
        QTest::newRow("PNG without its end chunk's check sum") << png.left(png.size() - 4) << false << true << QString();
        QTest::newRow("JPEG without its end marker") << jpeg.left(jpeg.size() - 2) << false << true << QString();
        QTest::newRow("half a JPEG") << jpeg.left(jpeg.size() / 2) << false << true << QString();
        QTest::newRow("a web page") << QByteArray("<html><body>sign in</body></html>") << false << true
                                << QStringLiteral("a web page or a picture cut short");
        QTest::newRow("JPEG damaged inside") << damagedJpeg << false << false << QString();
        // Damage is not a web page nor a picture cut short.
        QTest::newRow("PNG with a bad check sum") << badCrcPng << false << false << QStringLiteral("a PNG damaged inside");
    }
    void judgesPictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QFETCH(bool, frameTells);
        QFETCH(QString, words);
        const QString problem = core::TilePictureProblem(bytes, core::OPMaps::kTileSize);
        QVERIFY2(problem.isEmpty() == whole, qPrintable(problem));
        QVERIFY2(problem.contains(words), qPrintable(problem));
        if (!whole)
            qInfo("%s", qPrintable(problem));
        QCOMPARE(core::StoredTileProblem(bytes, core::OPMaps::kTileSize).isEmpty(), whole || !frameTells);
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
