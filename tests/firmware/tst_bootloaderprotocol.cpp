/*
 * Tests the firmware bootloader client against a simulated board that serves a port. Each case
 * fills a `SimBootloader::Config`, starts the simulator, and opens a `FirmBootloaderHlpr` on the
 * simulator's port path with short timeouts. It then drives sync, board info, erase, programming,
 * verification, reboot and radio calls on the client. Return values are checked against the error
 * strings it leaves, which nest the failing step names, joined by ": ", outermost first. Many
 * cases also inspect what the simulator recorded: chunk sizes, load addresses, raw received bytes,
 * flash contents and boot counts.
 */
#include "FirmBootloaderHlpr.h"
#include "FirmFileDecoder.h"
#include "FirmwareFixtures.h"
#include "SimBootloader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace fixtures;

namespace {

// Tail of every timeout message, appended to the nested step prefixes that the silent-board and
// slow-erase cases expect.
const char kTimeout[] = "Timeout waiting for bytes to be available";

// One limit for command, erase, CRC and radio replies, kept small so the silent and too-slow cases
// fail quickly; the erase case raises only the erase limit.
FirmBootloaderHlpr::Timeouts shortTimeouts()
{
    FirmBootloaderHlpr::Timeouts t;
    t.command = 150;
    t.erase = 150;
    t.crc = 150;
    t.radio = 150;
    t.rebootPause = 0;
    return t;
}

} // namespace

class TestBootloaderProtocol : public QObject
{
    Q_OBJECT

private:
    // Holds the files handed to the decoder; it lives as long as the test object, so the loaded
    // paths stay valid for the whole case.
    ScratchFolder m_dir;

    // Returns null when the simulator cannot start; every caller checks this with `QVERIFY`, so a
    // failed start ends the case instead of being dereferenced.
    std::unique_ptr<SimBootloader> startBoard(const SimBootloader::Config &config)
    {
        auto sim = std::make_unique<SimBootloader>(config);
        if (!sim->start())
            return nullptr;
        return sim;
    }

    // Timeouts are set before the port opens, so even the first exchange uses the short limits;
    // null means the port could not be opened.
    std::unique_ptr<FirmBootloaderHlpr> client(const SimBootloader &sim)
    {
        auto c = std::make_unique<FirmBootloaderHlpr>();
        c->setTimeouts(shortTimeouts());
        if (!c->openPort(sim.portPath()))
            return nullptr;
        return c;
    }

    QString writeFile(const QString &name, const QByteArray &bytes) { return m_dir.write(name, bytes); }

private slots:
    void crcReference()
    {
        const QByteArray abc("abc");
        // Both CRC implementations must give the same fixed value for "abc" with a starting value
        // of 0; the programming cases rely on the two agreeing.
        QCOMPARE(FirmBootloaderHlpr::crc32(reinterpret_cast<const quint8 *>(abc.constData()), 3, 0), 0xca6598d0u);
        QCOMPARE(SimBootloader::crc32(abc), 0xca6598d0u);
    }

    void syncReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        // Only the second reply byte varies after the first row, apart from the bad-sync row; each
        // code maps to its own text under the "Sync: Send Command:" prefix.
        QTest::newRow("in sync") << QByteArray("\x12\x10", 2) << QString();
        QTest::newRow("bad sync byte") << QByteArray("\x55\x10", 2)
                                       << "Sync: Send Command: Invalid sync response: 0x55 0x10";
        QTest::newRow("failed") << QByteArray("\x12\x11", 2) << "Sync: Send Command: Command failed: 0x11 (PROTO_FAILED)";
        QTest::newRow("invalid") << QByteArray("\x12\x13", 2) << "Sync: Send Command: Command failed: 0x13 (PROTO_INVALID)";
        QTest::newRow("unknown") << QByteArray("\x12\x15", 2) << "Sync: Send Command: Command failed: 0x15 (Unknown response code)";
        QTest::newRow("bad silicon") << QByteArray("\x12\x14", 2)
            << "Sync: Send Command: This board is using a microcontroller with faulty silicon and an "
               "incorrect configuration and should be put out of service.";
    }
    void syncReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        SimBootloader::Config config;
        config.syncReply = reply;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        // A sync that fails must also leave the client not in the bootloader, and a successful one
        // must leave `errorString` empty.
        QCOMPARE(c->sync(), error.isEmpty());
        QCOMPARE(c->inBootloader(), error.isEmpty());
        QCOMPARE(c->errorString(), error);
    }

    void silentBoard()
    {
        SimBootloader::Config config;
        config.silent = true;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        quint32 rev, id, size;
        QVERIFY(!c->readBoardInfo(rev, id, size));
        // Reading board info syncs first, so a board that never answers times out three steps
        // deep.
        QCOMPARE(c->errorString(), QStringLiteral("Get Board Info: Sync: Send Command: Get Command Response: ") + kTimeout);
    }

    void boardInfo_data()
    {
        QTest::addColumn<quint32>("rev");
        QTest::addColumn<quint32>("board");
        QTest::addColumn<quint32>("flash");
        QTest::addColumn<quint32>("reportedBoard");
        QTest::addColumn<QString>("error");
        // The rows accept revisions 2 to 5 and reject 1 and 6. Board id 9 is reported as 255 only
        // on revision 5 with 2097152 bytes of flash; with 0xFC000 bytes, or on revision 4, it
        // stays 9.
        QTest::newRow("rev 1") << 1u << 9u << 1024u << 0u << "Get Board Info: Found unsupported bootloader version: 1";
        QTest::newRow("rev 6") << 6u << 9u << 1024u << 0u << "Get Board Info: Found unsupported bootloader version: 6";
        QTest::newRow("rev 2") << 2u << 50u << 1024u << 50u << QString();
        QTest::newRow("rev 3") << 3u << 50u << 1024u << 50u << QString();
        QTest::newRow("rev 4") << 4u << 50u << 1024u << 50u << QString();
        QTest::newRow("id 9 with 2 MiB") << 5u << 9u << 2097152u << 255u << QString();
        QTest::newRow("id 9 at 0xFC000") << 5u << 9u << 0xFC000u << 9u << QString();
        QTest::newRow("id 9 on rev 4") << 4u << 9u << 2097152u << 9u << QString();
    }
    void boardInfo()
    {
        QFETCH(quint32, rev);
        QFETCH(quint32, board);
        QFETCH(quint32, flash);
        QFETCH(quint32, reportedBoard);
        QFETCH(QString, error);
        SimBootloader::Config config;
        config.bootloaderRev = rev;
        config.boardId = board;
        config.flashSize = flash;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        quint32 gotRev = 0, gotBoard = 0, gotFlash = 0;
        QCOMPARE(c->readBoardInfo(gotRev, gotBoard, gotFlash), error.isEmpty());
        QCOMPARE(c->errorString(), error);
        if (error.isEmpty()) {
            QCOMPARE(gotRev, rev);
            // The reported id is compared against the row's `reportedBoard`, not the configured
            // id, because of the remapping above.
            QCOMPARE(gotBoard, reportedBoard);
            QCOMPARE(gotFlash, flash);
        }
    }

    void rawImageChunksProgressAndCrc()
    {
        SimBootloader::Config config;
        config.flashSize = 1024;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        quint32 rev, id, size;
        QVERIFY(c->readBoardInfo(rev, id, size));
        QVERIFY(c->eraseFlash());

        // 130 bytes are sent as 64 + 64 + 2, with one progress signal per chunk carrying bytes
        // sent so far and the total: 64/130, 128/130, 130/130.
        const QByteArray image = pattern(130);
        FirmFileDecoder d;
        QVERIFY(d.load(writeFile("fw.bin", image), 0));
        QSignalSpy progress(c.get(), &FirmBootloaderHlpr::updateProgress);
        QVERIFY2(c->programImage(&d), qPrintable(c->errorString()));
        QCOMPARE(sim->programChunkSizes(), (QList<int>{64, 64, 2}));
        QCOMPARE(progress.size(), 3);
        QCOMPARE(progress.at(0), (QList<QVariant>{64, 130}));
        QCOMPARE(progress.at(1), (QList<QVariant>{128, 130}));
        QCOMPARE(progress.at(2), (QList<QVariant>{130, 130}));
        // The expected CRC covers the whole 1024-byte flash: the 130 image bytes plus 894 bytes of
        // 0xFF, which is what the simulator's flash holds after the erase.
        const QByteArray whole = image + QByteArray(1024 - 130, static_cast<char>(0xFF));
        QCOMPARE(c->imageCrc(), SimBootloader::crc32(whole));
        QCOMPARE(sim->flash(), whole);

        QVERIFY2(c->verifyImage(&d), qPrintable(c->errorString()));
        // The reboot after verification reaches the simulator asynchronously, hence the retrying
        // compare.
        QTRY_COMPARE(sim->bootCount(), 1);
    }

    void ihxBlockAddressesAndChunks()
    {
        SimBootloader::Config config;
        config.flashSize = 0x2000;
        // Addressed loading on revision 2 makes the client send a load address for the Intel hex
        // block before its data.
        config.addressedLoad = true;
        config.bootloaderRev = 2;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        QVERIFY(c->sync());

        const QByteArray data = pattern(100, 5);
        FirmFileDecoder d;
        QVERIFY(d.load(writeFile("fw.ihx", ihxText(0x1000, data)), 0));
        QCOMPARE(d.blockCount(), 1);
        QSignalSpy progress(c.get(), &FirmBootloaderHlpr::updateProgress);
        QVERIFY2(c->programImage(&d), qPrintable(c->errorString()));
        QCOMPARE(sim->loadAddresses(), (QList<quint16>{0x1000}));
        // The 100-byte block at 0x1000 goes out as 64 + 36, and progress counts only block bytes,
        // ending at 100/100.
        QCOMPARE(sim->programChunkSizes(), (QList<int>{64, 36}));
        // The exact frame that carries address 0x1000 must appear among the bytes the simulator
        // received.
        QVERIFY(sim->received().contains(QByteArray("\x24\x00\x10\x20", 4)));
        QCOMPARE(progress.last(), (QList<QVariant>{100, 100}));
        QCOMPARE(sim->flash().mid(0x1000, 100), data);
        QVERIFY2(c->verifyImage(&d), qPrintable(c->errorString()));
    }

    void verifyMismatch_data()
    {
        QTest::addColumn<quint32>("rev");
        QTest::addColumn<bool>("ihx");
        QTest::addColumn<bool>("corruptCrc");
        QTest::addColumn<QString>("errorStart");
        // Revisions 5 and 3 end in a CRC mismatch, whether a flash byte was flipped or the
        // reported CRC is wrong. Revision 2, and addressed loads even on revision 5, fail a
        // byte-by-byte read-back naming the address.
        QTest::newRow("crc, flipped byte") << 5u << false << false << "CRC mismatch: board(0x";
        QTest::newRow("crc, wrong report") << 3u << false << true << "CRC mismatch: board(0x";
        QTest::newRow("read-back") << 2u << false << false
                                   << "Compare failed: expected(0x%1) actual(0x%2) at address: 0x00000046";
        QTest::newRow("ihx read-back") << 5u << true << false
                                       << "Compare failed: expected(0x%1) actual(0x%2) at address: 0x00000146";
    }
    void verifyMismatch()
    {
        QFETCH(quint32, rev);
        QFETCH(bool, ihx);
        QFETCH(bool, corruptCrc);
        QFETCH(QString, errorStart);
        const QByteArray image = pattern(200, 9);
        SimBootloader::Config config;
        config.flashSize = 1024;
        config.bootloaderRev = rev;
        config.addressedLoad = ihx;
        config.corruptCrc = corruptCrc;
        // No write corruption when the CRC report is corrupted. Otherwise it hits the flash
        // address of image byte 0x46: 0x46 for the raw image, 0x100 + 0x46 = 0x146 for the hex
        // file loaded at 0x100.
        config.corruptWriteAt = corruptCrc ? -1 : (ihx ? 0x146 : 0x46);
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        quint32 a, b, s;
        QVERIFY(c->readBoardInfo(a, b, s));
        QVERIFY(c->eraseFlash());
        FirmFileDecoder d;
        QVERIFY(d.load(ihx ? writeFile("v.ihx", ihxText(0x100, image)) : writeFile("v.bin", image), 0));
        QVERIFY(c->programImage(&d));
        QVERIFY(!c->verifyImage(&d));
        // Both read-back rows fail on image byte 0x46. The expected text takes that byte as
        // "expected" and the same byte with its lowest bit flipped as "actual", each as two hex
        // digits.
        const quint8 expected = static_cast<quint8>(image.at(0x46));
        const QString text = errorStart.contains("%1")
            ? errorStart.arg(expected, 2, 16, QLatin1Char('0')).arg(expected ^ 1, 2, 16, QLatin1Char('0'))
            : errorStart;
        QVERIFY2(c->errorString().startsWith(text), qPrintable(c->errorString()));
        QTRY_COMPARE(sim->bootCount(), 1); // rebooted whatever the outcome
    }

    void erase_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("error");
        // Only the erase limit changes; a 600 ms erase against a limit of 150 times out, a 100 ms
        // erase within 1000 succeeds.
        QTest::newRow("in time") << 100 << 1000 << QString();
        QTest::newRow("too slow") << 600 << 150
                                  << QStringLiteral("Erase failed: Send Command: Get Command Response: ") + kTimeout;
    }
    void erase()
    {
        QFETCH(int, delay);
        QFETCH(int, timeout);
        QFETCH(QString, error);
        SimBootloader::Config config;
        config.eraseDelayMs = delay;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        auto t = shortTimeouts();
        t.erase = timeout;
        c->setTimeouts(t);
        // The client must be synced before it is asked to erase.
        QVERIFY(c->sync());
        QCOMPARE(c->eraseFlash(), error.isEmpty());
        QCOMPARE(c->errorString(), error);
    }

    void rebootBeforeSyncIsRadioReboot()
    {
        auto sim = startBoard(SimBootloader::Config());
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        QVERIFY(c->rebootBoard());
        // Before any sync, a reboot goes to the radio as the one "ATZ\r\n" line; the bootloader
        // itself is never rebooted.
        QTRY_COMPARE(sim->received(), QByteArray("ATZ\r\n"));
        QCOMPARE(sim->radioRebootCount(), 1);
        QCOMPARE(sim->bootCount(), 0);
    }

    void radioBootloader_data()
    {
        QTest::addColumn<bool>("syncFirst");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("error");
        QTest::newRow("already in bootloader") << true << false << QString();
        QTest::newRow("radio answers") << false << true << QString();
        QTest::newRow("radio silent") << false << false << "Unable to reboot radio (ready read)";
    }
    void radioBootloader()
    {
        QFETCH(bool, syncFirst);
        QFETCH(bool, answers);
        QFETCH(QString, error);
        SimBootloader::Config config;
        config.answerRadioUpdate = answers;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        if (syncFirst)
            QVERIFY(c->sync());
        // The byte count taken after the optional sync lets the already-synced row prove that
        // entering the radio bootloader sent nothing more.
        const int before = sim->received().size();
        QCOMPARE(c->enterRadioBootloader(), error.isEmpty());
        QCOMPARE(c->errorString(), error);
        if (syncFirst)
            QCOMPARE(sim->received().size(), before); // nothing sent
        else
            QVERIFY(sim->received().startsWith("AT&UPDATE\r\n"));
    }

    void boardDropsOutWhileProgramming()
    {
        SimBootloader::Config config;
        config.flashSize = 4096;
        // The simulator stops answering after 128 programmed bytes of a 1000-byte image.
        // Programming must fail with a "Flash failed" message whose address is printed as eight
        // hex digits, here 0x00000040.
        config.dropAfterProgramBytes = 128;
        auto sim = startBoard(config);
        QVERIFY(sim);
        auto c = client(*sim);
        QVERIFY(c);
        QVERIFY(c->sync());
        QVERIFY(c->eraseFlash());
        FirmFileDecoder d;
        QVERIFY(d.load(writeFile("drop.bin", pattern(1000)), 0));
        QVERIFY(!c->programImage(&d));
        QVERIFY2(c->errorString().startsWith("Flash failed: "), qPrintable(c->errorString()));
        QVERIFY2(c->errorString().endsWith(" at address 0x00000040"), qPrintable(c->errorString()));
    }

    void openFailure()
    {
        FirmBootloaderHlpr c;
        // No simulator runs here; the path names a file that does not exist in the scratch folder,
        // so opening must fail.
        QVERIFY(!c.openPort(m_dir.path("no-such-port")));
        QVERIFY(c.errorString().startsWith(QStringLiteral("Open failed on port %1: ").arg(m_dir.path("no-such-port"))));
        // Nothing to write to: the failure is reported, not a crash.
        QVERIFY(!c.sync());
        // With no open port, the sync fails at writing its command rather than while waiting for a
        // reply.
        QVERIFY(c.errorString().startsWith("Sync: Send Command: Write failed: "));
    }
};

// The tests need no GUI, and the moc include is required because the `Q_OBJECT` class is declared
// in this source file.
QTEST_GUILESS_MAIN(TestBootloaderProtocol)
#include "tst_bootloaderprotocol.moc"
