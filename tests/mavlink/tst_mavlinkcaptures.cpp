// Message counts of recorded vehicle captures through the station's parser,
// and the mavlink-stats tool that prints them. The pinned counts agree, id by
// id, with node-mavlink's checksum scan of the same files (tst_mavlinknode).
#include "MavlinkStreamStats.h"

#include <QtTest>

namespace {

QString captureDir()
{
    // SKYHOLD_TESTDATA_DIR has to expand to a string literal, since it is joined to "/tlog" when
    // the code is compiled.
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/tlog");
}

// Reads "id count id count ..." pairs, so "0 199 1 796" gives {0: 199, 1: 796}; a lone trailing
// token is ignored, and a repeated id keeps the last count.
std::map<uint32_t, uint64_t> countsFromText(const char *text)
{
    std::map<uint32_t, uint64_t> counts;
    const QStringList parts = QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < parts.size(); i += 2)
        counts[parts[i].toUInt()] = parts[i + 1].toULongLong();
    return counts;
}

} // namespace

class TestMavlinkCaptures : public QObject
{
    Q_OBJECT

private slots:
    void tlogCounts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("counts");
        QTest::addColumn<qulonglong>("crcErrors");
        QTest::addColumn<qulonglong>("total");
        // The counts string lists every message id in the capture with its count, and total is the
        // number of frames the parser accepted.
        QTest::newRow("plane sitl vtol")
            << "plane-sitl-vtol.tlog"
            << QByteArray("0 199 1 796 2 811 22 1147 24 799 27 795 29 794 30 888 32 807 33 807 35 798 36 797 39 260 "
                          "42 798 44 1 46 2 47 1 62 797 65 798 73 10 74 878 77 6 87 795 111 19 116 796 125 797 136 812 "
                          "148 1 150 72 152 796 163 810 164 889 165 810 168 810 174 81 178 889 182 888 193 812 241 812 "
                          "242 6 253 10")
            << qulonglong(0) << qulonglong(23894);
        // This capture holds frames with bad checksums, and their number is pinned exactly along
        // with the per-id counts.
        QTest::newRow("sub with corrupt frames")
            << "sub-with-corrupt-frames.tlog"
            << QByteArray("0 1257 1 898 2 940 21 1 22 4443 23 1 24 627 27 627 29 627 30 6210 33 938 36 627 42 627 "
                          "43 2 44 2 47 2 62 627 65 627 66 35 69 7463 74 3117 76 9 77 13 111 31 116 627 125 627 "
                          "132 919 137 627 147 938 148 2 150 57 152 627 158 938 163 938 165 938 178 6210 193 938 "
                          "241 938 251 5016 253 28 261 1 270 1 321 1 322 14")
            << qulonglong(2105) << qulonglong(50136);
    }
    void tlogCounts()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, counts);
        QFETCH(qulonglong, crcErrors);
        QFETCH(qulonglong, total);
        const QString path = captureDir() + '/' + file;
        // Skips rather than fails when the recorded captures are not present on this machine.
        if (!QFile::exists(path))
            QSKIP("recorded captures are not available");
        MavlinkStreamStats stats;
        std::string error;
        // The boolean selects reading the file as a tlog; the raw test below passes false for the
        // same file.
        QVERIFY2(MavlinkStreamStats::countFile(path.toStdString(), true, stats, error), error.c_str());
        // std::map equality compares ids and counts together, so an extra or missing id fails as
        // well as a wrong count.
        QVERIFY(stats.counts() == countsFromText(counts.constData()));
        QCOMPARE(qulonglong(stats.crcErrors()), crcErrors);
        QCOMPARE(qulonglong(stats.total()), total);
    }

    // Parsing the time stamps as bytes finds the same frames: resynchronisation
    // recovers every frame that a false start byte in a stamp swallowed.
    void rawReadingFindsTheSameFrames()
    {
        const QString path = captureDir() + "/plane-sitl-vtol.tlog";
        if (!QFile::exists(path))
            QSKIP("recorded captures are not available");
        MavlinkStreamStats tlog, raw;
        std::string error;
        QVERIFY(MavlinkStreamStats::countFile(path.toStdString(), true, tlog, error));
        QVERIFY(MavlinkStreamStats::countFile(path.toStdString(), false, raw, error));
        QVERIFY(raw.counts() == tlog.counts());
        // Raw reading has to hit checksum failures, or the comparison above would not show that
        // resynchronisation recovered anything.
        QVERIFY(raw.crcErrors() > 0); // false starts in the stamps
    }

    void feedInPiecesGivesTheSameCounts()
    {
        const QString path = captureDir() + "/sub-with-corrupt-frames.tlog";
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            QSKIP("recorded captures are not available");
        const QByteArray all = f.readAll();
        MavlinkStreamStats whole(true);
        whole.feed(reinterpret_cast<const uint8_t *>(all.constData()), size_t(all.size()));
        MavlinkStreamStats pieces(true);
        // Pieces of 7 bytes, the last one shorter, cut frames and stamps at shifting offsets, so
        // state carried between feed calls is exercised all through the file.
        for (int i = 0; i < all.size(); i += 7)
            pieces.feed(reinterpret_cast<const uint8_t *>(all.constData()) + i, size_t(qMin(7, all.size() - i)));
        QVERIFY(pieces.counts() == whole.counts());
        QCOMPARE(pieces.crcErrors(), whole.crcErrors());
    }

    void toolPrintsTheReport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // two heartbeats (MAVLink 1 and 2), one frame with a bad checksum, a PARAM_VALUE
        const QByteArray bytes = QByteArray::fromHex(
            "fe0900ffbe000000000006080004034921"
            "fd09000001ffbe0000000000000006080004032dc6"
            "fd09000001ffbe0000000000000006080004032dc7"
            "fe190901011600908944840311005243315f4d494e00000000000000000009cd02");
        QFile f(dir.filePath("stream.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        QProcess p;
        // MAVLINK_STATS_EXE is the path of the built tool, passed in as a string literal.
        p.start(QStringLiteral(MAVLINK_STATS_EXE), {f.fileName()});
        // Waits up to 30 s; on a timeout the test fails instead of hanging.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The report gives one "id count" line per id in ascending order, then the checksum
        // failures and the total; the total is 3, the sum of the per-id counts, so the frame with
        // the bad checksum is not counted in it.
        QCOMPARE(p.readAllStandardOutput(), QByteArray("0 2\n22 1\ncrc_errors 1\ntotal 3\n"));

        // the same frames as a tlog: an 8-byte stamp before each
        QByteArray tlog;
        // Lengths 17 and 21 take the first two frames, and mid(59) skips the 21 bytes from offset
        // 38, so this tlog leaves out the frame with the bad checksum and its report shows
        // crc_errors 0.
        const QList<QByteArray> frames = {bytes.left(17), bytes.mid(17, 21), bytes.mid(59)};
        for (const QByteArray &frame : frames)
            tlog += QByteArray::fromHex("0005f1fdfe7a1ac9") + frame;
        QFile t(dir.filePath("stream.tlog"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(tlog);
        t.close();
        // "--tlog" makes the tool skip the stamps instead of parsing them as frame bytes.
        p.start(QStringLiteral(MAVLINK_STATS_EXE), {t.fileName(), "--tlog"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("0 2\n22 1\ncrc_errors 0\ntotal 3\n"));
    }

    void toolRefusesMissingFiles()
    {
        QProcess p;
        p.start(QStringLiteral(MAVLINK_STATS_EXE), {"/nonexistent/capture.bin"});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        // A missing file has to give both a nonzero exit code and a message on standard error.
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMavlinkCaptures)
#include "tst_mavlinkcaptures.moc"
