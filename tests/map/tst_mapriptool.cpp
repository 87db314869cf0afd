// The map-rip tool: one area downloaded level by level from the loopback tile
// server into a tile database, its output lines, counters and exit codes.

#include "MapTestSupport.h"
#include "MercatorProjection.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Run
{
    int exitCode = -1;
    QStringList lines;
};

Run runTool(const QStringList &args)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(MAP_RIP_EXE), args);
    Run r;
    if (!proc.waitForFinished(120000))
        return r;
    r.exitCode = proc.exitCode();
    r.lines = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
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
