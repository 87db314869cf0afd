// The map-rip tool: one area downloaded level by level from the loopback tile
// server into a tile database, its output lines, counters and exit codes; an
// unusable tile file in the cache folder; SIGTERM and SIGINT while fetching.

#include "LimitedProcess.h"
#include "MapTestSupport.h"
#include "MercatorProjection.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>


namespace {

using Run = ToolRun;

void startTool(QProcess &proc, const QStringList &args)
{
    startTool(proc, QStringLiteral(MAP_RIP_EXE), args);
}

Run runTool(const QStringList &args)
{
    QProcess proc;
    startTool(proc, args);
    return finishTool(proc);
}

const QStringList kCorners {QStringLiteral("46.951"), QStringLiteral("7.440"), QStringLiteral("46.945"),
                            QStringLiteral("7.452")};

// The tile images a tile database holds; -1 when it cannot be read.
int tileRows(const QString &file)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM TilesData")) && q.next())
            rows = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}

} // namespace

class TestMapRipTool : public QObject
{
    Q_OBJECT

    SimTileServer m_server {1};
    QString m_host;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_host = m_server.hosts().first();
    }

    void levels_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("lastLevel");
        QTest::newRow("one level") << QStringList() << 15;
        QTest::newRow("automatic to 16") << QStringList {QStringLiteral("--auto-to"), QStringLiteral("16")} << 16;
    }

    void levels()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, lastLevel);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        m_server.clearReceived();
        const QStringList corners {QStringLiteral("46.951"), QStringLiteral("7.440"), QStringLiteral("46.945"),
                                   QStringLiteral("7.452")};
        const Run r = runTool(QStringList {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"),
                                           m_host, QStringLiteral("--cache"), dir.path(), QStringLiteral("--type"),
                                           QStringLiteral("GoogleMap"), QStringLiteral("--zoom"),
                                           QStringLiteral("15")}
                              + extra + corners);
        QCOMPARE(r.exitCode, 0);
        projections::MercatorProjection p;
        const internals::RectLatLng area(46.951, 7.440, 0.012, 0.006);
        QStringList expected;
        for (int z = 15; z <= lastLevel; ++z) {
            for (const core::Point &t : p.TilesInArea(area, z, 0))
                expected << QStringLiteral("%1 %2 %3").arg(t.X).arg(t.Y).arg(z);
        }
        QCOMPARE(r.lines.mid(0, expected.size()), expected);
        QCOMPARE(r.lines.size(), expected.size() + 7);
        QCOMPARE(r.lines.at(expected.size() + 5), QStringLiteral("tilesFromNet %1").arg(expected.size()));
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/Data.qmdb")));
        QCOMPARE(tileRequests(m_server), expected.size());
    }

    // A Data.qmdb in the cache folder that is no tile database: it used to
    // be run over (exit 0, no tile kept). It is kept aside, said on standard
    // error, and the tiles go into a new one.
    void unusableCacheFileKeptAside_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("text file") << "text";
        QTest::newRow("folder") << "folder";
        // Half-made files: one of the two tables a tile is written into.
        QTest::newRow("tiles without their data") << "CREATE TABLE Tiles (id INTEGER NOT NULL PRIMARY KEY, X INTEGER)";
        QTest::newRow("data without its tiles") << "CREATE TABLE TilesData (id INTEGER NOT NULL PRIMARY KEY, Tile BLOB)";
    }

    void unusableCacheFileKeptAside()
    {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Data.qmdb"));
        if (shape == QLatin1String("text")) {
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("tiles go elsewhere\n");
        } else if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(file));
        } else {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(shape));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("make"));
        }
        const Run r = runTool(QStringList {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"),
                                           m_host, QStringLiteral("--cache"), dir.path(), QStringLiteral("--type"),
                                           QStringLiteral("GoogleMap"), QStringLiteral("--zoom"),
                                           QStringLiteral("15")}
                              + kCorners);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.errLines.filter(QStringLiteral("kept it as")).size() == 1, qPrintable(r.errLines.join('\n')));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Data.qmdb.unreadable-*")},
                                            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                     .size(),
                 1);
        const int tiles = r.lines.size() - 7;
        QVERIFY(tiles > 0);
        QCOMPARE(tileRows(file), tiles);
    }

    // A disk that fills during the download: the tiles the database could
    // not take are counted and said in the last line, exit 1; the count is
    // true against what the file holds.
    void fullDiskSaysWhatWasNotStored()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        m_server.setTilePadding(6000);
        // Room for the new file's schema and a few tiles, then no more.
        LimitedProcess proc(40960);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proc.setProcessEnvironment(env);
        proc.start(QStringLiteral(MAP_RIP_EXE),
                   QStringList {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"), m_host,
                                QStringLiteral("--cache"), dir.path(), QStringLiteral("--type"),
                                QStringLiteral("GoogleMap"), QStringLiteral("--zoom"), QStringLiteral("15"),
                                QStringLiteral("--auto-to"), QStringLiteral("16")}
                       + kCorners);
        const Run r = finishTool(proc);
        m_server.setTilePadding(0);
        QCOMPARE(r.exitCode, 1);
        const int tiles = r.lines.size() - 7;
        QVERIFY(tiles > 4);
        const int rows = tileRows(dir.filePath(QStringLiteral("Data.qmdb")));
        QVERIFY2(rows > 0 && rows < tiles, qPrintable(QString::number(rows)));
        QVERIFY(!r.errLines.isEmpty());
        QCOMPARE(r.errLines.last(), QStringLiteral("map-rip: %1 of %2 tiles fetched could not be stored in %3")
                                        .arg(tiles - rows)
                                        .arg(tiles)
                                        .arg(dir.filePath(QStringLiteral("Data.qmdb"))));
    }

    // A host answering 200 with a web page, a picture cut short or of
    // another size, or a body that never ends: no tile is counted or kept;
    // each is said, fetched again, and the run gives up. A later run against
    // a good host fetches every tile, none from the store.
    void junkIsNoTile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("words");
        QTest::newRow("a web page") << int(SimTileServer::Fault::HtmlPage) << "that are no picture";
        QTest::newRow("pictures cut short") << int(SimTileServer::Fault::CutPicture) << "that are no picture";
        QTest::newRow("JPEG pictures cut short")
            << int(SimTileServer::Fault::CutJpeg) << "that are no picture: a JPEG cut short (no end marker)";
        QTest::newRow("PNG pictures cut at their end")
            << int(SimTileServer::Fault::CutPngEnd) << "that are no picture: a PNG cut short (no end chunk)";
        QTest::newRow("1x1 pictures") << int(SimTileServer::Fault::TinyPng)
                                      << "a picture of 1x1 pixels, not a tile of 256x256";
        QTest::newRow("512x512 pictures") << int(SimTileServer::Fault::OtherSize)
                                          << "a picture of 512x512 pixels, not a tile of 256x256";
        QTest::newRow("bodies that never end") << int(SimTileServer::Fault::EndlessBody) << "too large for a tile";
    }

    void junkIsNoTile()
    {
        QFETCH(int, fault);
        QFETCH(QString, words);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList args = QStringList {QStringLiteral("--scheme"), QStringLiteral("http"),
                                              QStringLiteral("--host"), m_host, QStringLiteral("--cache"), dir.path(),
                                              QStringLiteral("--type"), QStringLiteral("GoogleMap"),
                                              QStringLiteral("--zoom"), QStringLiteral("15")}
            + kCorners;
        m_server.setFault(SimTileServer::Fault(fault));
        Run r = runTool(QStringList {QStringLiteral("--give-up-after"), QStringLiteral("1")} + args);
        m_server.clearFaults();
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(!r.errLines.filter(words).isEmpty(), qPrintable(r.errLines.join('\n')));
        QVERIFY(r.lines.contains(QStringLiteral("tilesFromNet 0")));
        QCOMPARE(tileRows(dir.filePath(QStringLiteral("Data.qmdb"))), 0);

        m_server.clearReceived();
        r = runTool(args);
        QCOMPARE(r.exitCode, 0);
        const int tiles = r.lines.size() - 7;
        QVERIFY(tiles > 0);
        QCOMPARE(r.lines.at(tiles + 5), QStringLiteral("tilesFromNet %1").arg(tiles));
        QCOMPARE(r.lines.at(tiles + 6), QStringLiteral("tilesFromDB 0"));
        QCOMPARE(tileRequests(m_server), tiles);
    }

    // No room at all for the tile database: the run fails, and no empty or
    // half-made file is left where a store would be looked for.
    void noRoomLeavesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LimitedProcess proc(0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proc.setProcessEnvironment(env);
        proc.start(QStringLiteral(MAP_RIP_EXE),
                   QStringList {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"), m_host,
                                QStringLiteral("--cache"), dir.path(), QStringLiteral("--type"),
                                QStringLiteral("GoogleMap"), QStringLiteral("--zoom"), QStringLiteral("15")}
                       + kCorners);
        const Run r = finishTool(proc);
        QCOMPARE(r.exitCode, 1);
        // The last line names the file and why it could not be made.
        QVERIFY2(!r.errLines.isEmpty()
                     && r.errLines.last().startsWith(QStringLiteral("map-rip: --cache: %1 is not used: it ")
                                                         .arg(dir.filePath(QStringLiteral("Data.qmdb")))),
                 qPrintable(r.errLines.join('\n')));
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    // SIGTERM or SIGINT while a tile is on its way: the request is dropped
    // and the run ends at once, exit 1, and the last line says why.
    void endsOnSignal_data() { stopShapes(); }

    void endsOnSignal()
    {
        QFETCH(int, signal);
        QFETCH(QString, host);
        m_server.clearReceived();
        stallHost(m_server, host);
        QProcess proc;
        startTool(proc, QStringList {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"),
                                     m_host, QStringLiteral("--type"), QStringLiteral("GoogleMap"),
                                     QStringLiteral("--zoom"), QStringLiteral("15")}
                            + kCorners);
        const qint64 took = stopTool(proc, m_server, signal);
        const Run r = finishTool(proc);
        unstallHost(m_server);
        QVERIFY2(took >= 0, "it did not end soon after the signal");
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.errLines.isEmpty());
        QCOMPARE(r.errLines.last(), QStringLiteral("map-rip: stopped by a signal; 0 of 1 levels downloaded"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no type") << QStringList {QStringLiteral("--zoom"), QStringLiteral("3"), QStringLiteral("1"),
                                                 QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
        QTest::newRow("three numbers") << QStringList {QStringLiteral("--type"), QStringLiteral("GoogleMap"),
                                                       QStringLiteral("--zoom"), QStringLiteral("3"),
                                                       QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        QTest::newRow("zoom 22") << QStringList {QStringLiteral("--type"), QStringLiteral("GoogleMap"),
                                                 QStringLiteral("--zoom"), QStringLiteral("22"), QStringLiteral("1"),
                                                 QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QCOMPARE(runTool(args).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestMapRipTool)
#include "tst_mapriptool.moc"
