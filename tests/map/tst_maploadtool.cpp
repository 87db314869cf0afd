// The map-load tool against the loopback tile server: its exit code and last
// line when every tile, some tiles or no tile arrives (refusing, silent, slow
// and half-answering servers), and when SIGTERM or SIGINT ends it.

#include "HttpFetch.h"
#include "MapTestSupport.h"

#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace {

using Run = ToolRun;

void startTool(QProcess &proc, const QStringList &args)
{
    startTool(proc, QStringLiteral(MAP_LOAD_EXE), args);
}

} // namespace

class TestMapLoadTool : public QObject
{
    Q_OBJECT

    SimTileServer m_server {1};

    QStringList args(const QString &size = QStringLiteral("600x500")) const
    {
        return {QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"), m_server.hosts().first(),
                QStringLiteral("--type"),   QStringLiteral("GoogleMap"), QStringLiteral("--zoom"), QStringLiteral("9"),
                QStringLiteral("--size"),   size, QStringLiteral("54.68"), QStringLiteral("25.28")};
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.clearFaults();
        m_server.setDelay(0);
        m_server.clearReceived();
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("words");
        const QString noneFetched =
            QStringLiteral("map-load: %1 of %1 tiles could not be fetched (last: the service answered with");
        QTest::newRow("every tile served") << "whole" << 0 << "" << "";
        QTest::newRow("slow server") << "slow" << 0 << "" << "";
        QTest::newRow("errors for every tile") << "500" << 1 << "map-load: %1 of %1 tiles could not be fetched" << "";
        QTest::newRow("one column refused") << "half" << 1 << "map-load: %2 of %1 tiles could not be fetched" << "";
        // Answered 200, yet no tile: counted as failed, not as fetched.
        QTest::newRow("a web page for every tile") << "html" << 1 << noneFetched << "that are no picture";
        QTest::newRow("pictures cut short") << "cut" << 1 << noneFetched << "that are no picture";
        // Pictures a plain decode takes for whole tiles.
        QTest::newRow("JPEG pictures cut short")
            << "cutjpeg" << 1 << noneFetched << "that are no picture: a JPEG cut short (no end marker)";
        QTest::newRow("PNG pictures cut at their end")
            << "cutpngend" << 1 << noneFetched << "that are no picture: a PNG cut short (no end chunk)";
        QTest::newRow("1x1 pictures") << "tiny" << 1 << noneFetched << "a picture of 1x1 pixels, not a tile of 256x256";
        QTest::newRow("512x512 pictures")
            << "othersize" << 1 << noneFetched << "a picture of 512x512 pixels, not a tile of 256x256";
        // Cut off at the size bound, not waited out to the time limit.
        QTest::newRow("bodies that never end")
            << "endless" << 1
            << "map-load: %1 of %1 tiles could not be fetched (last: the answer was too large for a tile" << "";
    }

    void outcomes()
    {
        QFETCH(QString, server);
        QFETCH(int, exitCode);
        QFETCH(QString, lastLine);
        QFETCH(QString, words);
        Run whole;
        {
            QProcess proc;
            startTool(proc, args());
            whole = finishTool(proc);
        }
        QCOMPARE(whole.exitCode, 0);
        const QStringList tiles = whole.lines.mid(0, whole.lines.size() - 7);
        QVERIFY(tiles.size() > 4);
        const QString firstColumn = tiles.first().section(QLatin1Char(' '), 0, 0);
        const int inFirstColumn = tiles.filter(QRegularExpression(QStringLiteral("^%1 ").arg(firstColumn))).size();

        if (server == QLatin1String("slow"))
            m_server.setDelay(300);
        else if (server == QLatin1String("500"))
            m_server.setFault(SimTileServer::Fault::Error500);
        else if (server == QLatin1String("html"))
            m_server.setFault(SimTileServer::Fault::HtmlPage);
        else if (server == QLatin1String("cut"))
            m_server.setFault(SimTileServer::Fault::CutPicture);
        else if (server == QLatin1String("cutjpeg"))
            m_server.setFault(SimTileServer::Fault::CutJpeg);
        else if (server == QLatin1String("cutpngend"))
            m_server.setFault(SimTileServer::Fault::CutPngEnd);
        else if (server == QLatin1String("tiny"))
            m_server.setFault(SimTileServer::Fault::TinyPng);
        else if (server == QLatin1String("othersize"))
            m_server.setFault(SimTileServer::Fault::OtherSize);
        else if (server == QLatin1String("endless"))
            m_server.setFault(SimTileServer::Fault::EndlessBody);
        else if (server == QLatin1String("half"))
            m_server.setFault(SimTileServer::Fault::Error500, "&x=" + firstColumn.toLatin1() + "&");
        QProcess proc;
        startTool(proc, args());
        const Run r = finishTool(proc);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.lines.size(), whole.lines.size());
        if (exitCode == 0) {
            QCOMPARE(r.lines.mid(0, tiles.size()), tiles);
            QVERIFY2(r.errLines.isEmpty(), qPrintable(r.errLines.join('\n')));
        } else {
            QVERIFY(!r.errLines.isEmpty());
            const QString expected = lastLine.arg(tiles.size()).arg(inFirstColumn);
            QVERIFY2(r.errLines.last().startsWith(expected), qPrintable(r.errLines.last()));
            if (!words.isEmpty())
                QVERIFY2(r.errLines.last().contains(words), qPrintable(r.errLines.last()));
            if (server != QLatin1String("500") && server != QLatin1String("half"))
                QVERIFY(r.lines.contains(QStringLiteral("tilesFromNet 0")));
            // Each endless body was read up to the tile bound and no further.
            if (server == QLatin1String("endless")) {
                static const QRegularExpression cutOff(QStringLiteral("cut off after (\\d+) bytes"));
                const QRegularExpressionMatch m = cutOff.match(r.errLines.last());
                QVERIFY2(m.hasMatch(), qPrintable(r.errLines.last()));
                qInfo("%s", qPrintable(r.errLines.last()));
                QVERIFY(m.captured(1).toLongLong() <= core::OPMaps::kMaxTileBytes + core::kReplyBufferBytes);
            }
        }
    }

    // A server that takes requests and never answers: every fetch meets its
    // time limit and the run ends in failure instead of waiting for ever.
    void silentServerEnds()
    {
        m_server.setFault(SimTileServer::Fault::Silent);
        QProcess proc;
        // A small view: each of its tiles waits out two attempts of 5 s.
        startTool(proc, args(QStringLiteral("64x64")));
        const Run r = finishTool(proc);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.errLines.isEmpty());
        QVERIFY2(r.errLines.last().contains(QStringLiteral("tiles could not be fetched")),
                 qPrintable(r.errLines.last()));
    }

    // SIGTERM or SIGINT while a request is under way: the request is
    // dropped and the run ends at once, exit 1, the last line saying why.
    void endsOnSignal_data() { stopShapes(); }

    void endsOnSignal()
    {
        QFETCH(int, signal);
        QFETCH(QString, host);
        stallHost(m_server, host);
        QProcess proc;
        startTool(proc, args());
        const qint64 took = stopTool(proc, m_server, signal);
        const Run r = finishTool(proc);
        unstallHost(m_server);
        QVERIFY2(took >= 0, "it did not end soon after the signal");
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.errLines.isEmpty());
        QVERIFY2(r.errLines.last().startsWith(QStringLiteral("map-load: stopped by a signal; ")),
                 qPrintable(r.errLines.last()));
    }
};

QTEST_GUILESS_MAIN(TestMapLoadTool)
#include "tst_maploadtool.moc"
