/*
 * Drives the firmware flashing worker end to end against a simulated bootloader reached through a
 * fake serial port listing. A Station bundles the port listing, the worker's owner and a Recorder
 * that turns every owner signal into a prefixed text event, kept in the order the test thread
 * receives them. Each test starts the board search, plugs or unplugs the simulated port, and then
 * polls the Recorder for an event prefix. The flash scenarios also load a firmware file through
 * FirmFileDecoder, bounded by the reported flash size and board id, before passing it to
 * flashImage. Results are judged from the event list, the bytes the simulator received, its boot
 * and erase counts, and its flash contents.
 */
#include "FirmFileDecoder.h"
#include "FirmwareFixtures.h"
#include "FirmwareRig.h"
#include "GCSerialPortInfo.h"
#include "PortPanel.h"
#include "SimBootloader.h"
#include "ThreaderFirUp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace fixtures;

namespace {

const int kWait = 30000; // upper bound only; every step ends as soon as it is done

// Every report of the owner, in the order the GUI thread sees them.
class Recorder : public QObject
{
public:
    // Each lambda is connected with this recorder as context, so the connections end when the
    // Recorder is destroyed. Every report becomes a text that tests match by prefix: for example,
    // sigFoundBoard(true, …, "PX4 FMU V2") is stored as "found:1:PX4 FMU V2", because the bool
    // formats as 1 or 0.
    explicit Recorder(ThreaderFirUp *owner)
    {
        connect(owner, &ThreaderFirUp::sigFoundBoard, this,
                [this](bool first, GCSerialPortInfo, int, QString name) {
                    add(QStringLiteral("found:%1:%2").arg(first).arg(name));
                });
        connect(owner, &ThreaderFirUp::sigBoardNotFound, this, [this] { add("notFound"); });
        connect(owner, &ThreaderFirUp::sigBoardNotAvailable, this, [this] { add("gone"); });
        connect(owner, &ThreaderFirUp::sigBoardInfoFound, this, [this](int rev, int id, int flash) {
            // Keeps the latest board info as numbers so tests can compare it directly;
            // flashScenarios reads the board id and flash size from here when it loads the image.
            info = {rev, id, flash};
            add(QStringLiteral("info:%1:%2:%3").arg(rev).arg(id).arg(flash));
        });
        connect(owner, &ThreaderFirUp::sigErrorInFrmUpThr, this, [this](QString e) { add("error:" + e); });
        connect(owner, &ThreaderFirUp::sigFrmUpStatus, this, [this](QString s) { add("status:" + s); });
        connect(owner, &ThreaderFirUp::sigBoardEraseStarted, this, [this] { add("eraseStarted"); });
        connect(owner, &ThreaderFirUp::sigBoardEraseFinished, this, [this] { add("eraseFinished"); });
        connect(owner, &ThreaderFirUp::signBoardFlashFinished, this, [this] { add("complete"); });
        // Progress is checked rather than logged as events. A current value above the total, or a
        // total of zero or less, sets badProgress for good, and every flash scenario asserts that
        // it stays false.
        connect(owner, &ThreaderFirUp::sigUpdateProgress, this, [this](int curr, int total) {
            if (curr > total || total <= 0)
                badProgress = true;
            lastProgress = {curr, total};
        });
    }

    QStringList events;
    QList<int> info;
    QPair<int, int> lastProgress;
    bool badProgress = false;

    // Polls every 5 ms with qWait, so the event loop runs and queued signals from the worker are
    // delivered. It also matches events that arrived before the call. It returns false only after
    // kWait ms pass with no match.
    bool waitFor(const QString &prefix)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWait) {
            for (const QString &e : qAsConst(events)) {
                if (e.startsWith(prefix))
                    return true;
            }
            QTest::qWait(5);
        }
        return false;
    }
    // Returns the remainder of the first matching event: with prefix "found:", the event
    // "found:0:PX4 FMU V2" gives "0:PX4 FMU V2". It returns an empty string when nothing matches,
    // so a QCOMPARE against it then fails.
    QString first(const QString &prefix) const
    {
        for (const QString &e : events) {
            if (e.startsWith(prefix))
                return e.mid(prefix.size());
        }
        return QString();
    }
    // Returns whole events with their prefix kept, in arrival order; tests use it to count reports
    // and to collect status texts.
    QStringList withPrefix(const QString &prefix) const
    {
        QStringList out;
        for (const QString &e : events) {
            if (e.startsWith(prefix))
                out << e;
        }
        return out;
    }

private:
    void add(const QString &e) { events << e; }
};

// What the flash must hold after a good flash: the programmed bytes at their places.
bool flashHolds(const QByteArray &flash, const FirmFileDecoder &d)
{
    // A binary image must appear unchanged from address 0 of the flash; an image file that cannot
    // be opened counts as a mismatch.
    if (d.isBinaryImage()) {
        QFile f(d.imageFile());
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray image = f.readAll();
        return flash.left(image.size()) == image;
    }
    // Otherwise each decoded block is compared at its own address, so bytes between blocks are not
    // judged. For example, a block at 0x2000 holding 32 bytes is compared with flash.mid(0x2000,
    // 32).
    for (int i = 0; i < d.blockCount(); ++i) {
        quint16 a;
        QByteArray b;
        d.blockAt(i, a, b);
        if (flash.mid(a, b.size()) != b)
            return false;
    }
    return true;
}

// The GUI side of a flash: the port listing, the worker's owner and its reports.
struct Station {
    // The members are built in declaration order, so owner exists before rec connects to it, and
    // rec is destroyed first. Tests get rig::fastTimings() unless they pass their own, as
    // silentBoard does.
    explicit Station(const ThrHelperFirmUp::Timings &timings = rig::fastTimings())
        : rec(&owner)
    {
        owner.setTimings(timings);
    }
    // Starts the search with nothing plugged in, then plugs the board in.
    bool searchThenPlug(const QString &path, const QString &until)
    {
        // Waiting for notFound ensures the first scan saw an empty listing. The plugged board is
        // then reported as newly arrived ("found:0:…") rather than already present ("found:1:…"),
        // which the tests rely on.
        owner.startFindBoardLoop();
        if (!rec.waitFor("notFound"))
            return false;
        panel.plug(path);
        return rec.waitFor(until);
    }

    PortPanel panel;
    ThreaderFirUp owner;
    Recorder rec;
};

} // namespace

class TestFirmwareWorker : public QObject
{
    Q_OBJECT

private:
    // The folder the test enters for the whole run; writeFile puts generated files into it, and
    // shared fixtures are copied there.
    ScratchFolder m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes) { return m_dir.write(name, bytes); }

private slots:
    void initTestCase() { QVERIFY(m_dir.enter()); }
    void cleanupTestCase() { m_dir.leave(); }

    void flashScenarios_data()
    {
        // Each row fixes the file, the simulated board (id, bootloader revision, flash size,
        // addressed load) and at most one fault: a command the simulator stalls on, a write offset
        // it corrupts, or a count of programmed bytes after which it drops out. The good rows set
        // all three fault fields to -1.
        QTest::addColumn<QString>("file");      // made by the test, or a shared fixture ("shared:")
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<quint32>("boardId");
        QTest::addColumn<quint32>("rev");
        QTest::addColumn<quint32>("flashSize");
        QTest::addColumn<bool>("addressedLoad");
        QTest::addColumn<int>("stallOn");
        QTest::addColumn<qint64>("corruptAt");
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<QString>("failure");   // empty: the flash completes
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("reboots"); // trailing reboot commands the board hears; -1: not judged

        // The status texts of a complete flash, in order. Failing rows expect a leading part of
        // this list; for example, full.mid(0, 5) ends at "Verify complete"'s predecessor,
        // "Verifying program.".
        const QStringList full = {"    Erasing previous program.", "    Erase complete",
                                  "    Programming new version.", "    Program complete",
                                  "    Verifying program.", "    Verify complete"};
        const QByteArray image = pattern(3000);
        const QByteArray json = firmwareJson(51, image);

        // In these rows the bootloader revision decides the verify step: revisions 4 and 5 verify
        // by CRC, revision 2 by reading back. A good flash ends with exactly two reboot commands.
        QTest::newRow("good flash, CRC verify") << "a.bin" << image << 51u << 5u << 65536u << false << -1
                                                << qint64(-1) << qint64(-1) << QString() << full << 2;
        QTest::newRow("good flash, read-back verify") << "b.px4" << json << 51u << 2u << 65536u << false << -1
                                                      << qint64(-1) << qint64(-1) << QString() << full << 2;
        QTest::newRow("good flash, ihx") << "c.ihx" << ihxText(0x2000, image, 32) << 51u << 5u << 65536u
                                         << true << -1 << qint64(-1) << qint64(-1) << QString() << full << 2;
        // A "load:" failure is the decoder's own message after that prefix; the worker is never
        // asked to flash.
        QTest::newRow("wrong board id") << "d.apj" << firmwareJson(50, image) << 51u << 5u << 65536u << false << -1
            << qint64(-1) << qint64(-1)
            << "load:    Downloaded firmware board id does not match hardware board id: 50 != 51" << QStringList() << -1;
        // The 2048-byte flash size becomes the decoder's limit, so the 3000-byte image is refused
        // at load time.
        QTest::newRow("image larger than flash") << "e.px4" << json << 51u << 5u << 2048u << false << -1
            << qint64(-1) << qint64(-1)
            << "load:    Firmware file size 3000 for image_size exceeds the limit of 2048 bytes" << QStringList() << -1;
        QTest::newRow("stall during erase") << "f.bin" << image << 51u << 5u << 65536u << false << 0x23
            << qint64(-1) << qint64(-1)
            << "Erase failed: Send Command: Get Command Response: Timeout waiting for bytes to be available"
            << QStringList{"    Erasing previous program."} << 2;
        // Corrupting one write passes erase and programming, then fails the verify step after five
        // statuses, followed by a single reboot command.
        QTest::newRow("mismatch on CRC verify") << "g.bin" << image << 51u << 4u << 65536u << false << -1
            << qint64(1234) << qint64(-1) << "CRC mismatch: board(0x" << QStringList(full.mid(0, 5)) << 1;
        QTest::newRow("mismatch on read-back verify") << "h.bin" << image << 51u << 2u << 65536u << false << -1
            << qint64(1234) << qint64(-1) << "Compare failed: expected(0x" << QStringList(full.mid(0, 5)) << 1;
        // Dropping out after 1280 programmed bytes interrupts programming after the third status;
        // reboot commands are not judged in this row.
        QTest::newRow("board drops out") << "i.bin" << image << 51u << 5u << 65536u << false << -1
            << qint64(-1) << qint64(1280) << "Flash failed: " << QStringList(full.mid(0, 3)) << -1;

        // Rows with the "shared:" prefix copy a fixture file and leave content empty; the test is
        // skipped when the fixture is absent.
        QTest::newRow("real px4") << "shared:copter-3.3dev-fmuv1.px4" << QByteArray() << 5u << 5u << 1048576u
                                  << false << -1 << qint64(-1) << qint64(-1) << QString() << full << 2;
        QTest::newRow("real apj") << "shared:plane-4.4.0-board150.apj" << QByteArray() << 150u << 5u << 2097152u
                                  << false << -1 << qint64(-1) << qint64(-1) << QString() << full << 2;
        QTest::newRow("real ihx") << "shared:sik-hm_trp.ihx" << QByteArray() << 78u << 2u << 65536u
                                  << true << -1 << qint64(-1) << qint64(-1) << QString() << full << 2;
    }
    void flashScenarios()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(quint32, boardId);
        QFETCH(quint32, rev);
        QFETCH(quint32, flashSize);
        QFETCH(bool, addressedLoad);
        QFETCH(int, stallOn);
        QFETCH(qint64, corruptAt);
        QFETCH(qint64, dropAfter);
        QFETCH(QString, failure);
        QFETCH(QStringList, statuses);
        QFETCH(int, reboots);

        QString path;
        // The file name after the 7-character "shared:" prefix names the fixture to copy; an empty
        // path means it could not be found.
        if (file.startsWith("shared:")) {
            path = m_dir.copyShared(file.mid(7));
            if (path.isEmpty())
                QSKIP("shared test data not present");
        } else {
            path = writeFile(file, content);
        }

        SimBootloader::Config config;
        config.boardId = boardId;
        config.bootloaderRev = rev;
        config.flashSize = flashSize;
        config.addressedLoad = addressedLoad;
        config.stallOnCommand = stallOn;
        config.corruptWriteAt = corruptAt;
        config.dropAfterProgramBytes = dropAfter;
        SimBootloader sim(config);
        QVERIFY(sim.start());

        Station station;
        ThreaderFirUp &owner = station.owner;
        Recorder &rec = station.rec;
        // The board info must arrive before loading, since both the image limit and the board id
        // check below come from it.
        QVERIFY(station.searchThenPlug(sim.portPath(), "info:"));
        QCOMPARE(rec.first("found:"), QStringLiteral("0:PX4 FMU V2"));
        QCOMPARE(rec.info, (QList<int>{int(rev), int(boardId), int(flashSize)}));

        // What the upgrade controller does before the hand-over: load against the
        // reported board, bounded by its flash.
        FirmFileDecoder image;
        // rec.info holds {revision, board id, flash size}, so index 2 is the limit and index 1 is
        // the id the file must match.
        image.setMaxImageSize(static_cast<quint32>(rec.info.at(2)));
        QSignalSpy loadStatus(&image, &FirmFileDecoder::errorMessage);
        const bool loaded = image.load(path, static_cast<quint32>(rec.info.at(1)));
        if (failure.startsWith("load:")) {
            QVERIFY(!loaded);
            QCOMPARE(loadStatus.last().at(0).toString(), failure.mid(5));
            // A refused load ends with a cancel instead of a flash: the simulator must see one
            // boot and no erase.
            owner.cancelWorker();
            QTRY_COMPARE(sim.bootCount(), 1);
            QCOMPARE(sim.eraseCount(), 0);
            return;
        }
        // On an unexpected load failure, the decoder's last message becomes the failure text.
        QVERIFY2(loaded, qPrintable(loadStatus.isEmpty() ? QString() : loadStatus.last().at(0).toString()));

        // The worker receives a pointer to this stack-local decoder, which stays alive through all
        // the waits below.
        owner.flashImage(&image);
        if (failure.isEmpty()) {
            QVERIFY(rec.waitFor("complete"));
            QVERIFY2(rec.withPrefix("error:").isEmpty(), qPrintable(rec.withPrefix("error:").join('\n')));
            // The flash contents are checked only after "complete"; the boot count is polled
            // because it may still change after that event.
            QVERIFY(flashHolds(sim.flash(), image));
            QTRY_VERIFY(sim.bootCount() >= 1);
        } else {
            QVERIFY(rec.waitFor("error:"));
            // Only the first error is matched, and only by its start, so texts that end in
            // board-specific values (such as a CRC in hex) still compare.
            QVERIFY2(rec.first("error:").startsWith(failure), qPrintable(rec.first("error:")));
            QTest::qWait(50); // anything queued behind the error arrives too
            QVERIFY(!rec.events.contains("complete"));
        }
        // mid(7) strips "status:" and keeps the four leading spaces that the expected texts carry.
        QStringList gotStatuses;
        for (const QString &s : rec.withPrefix("status:"))
            gotStatuses << s.mid(7);
        QCOMPARE(gotStatuses, statuses);
        if (reboots >= 0) {
            // Counts the trailing copies of the two-byte reboot command: the stream must end with
            // n copies but not with n+1, which means exactly n.
            const QByteArray reboot("\x30\x20", 2);
            QTRY_VERIFY(sim.received().endsWith(reboot.repeated(reboots)));
            QVERIFY(!sim.received().endsWith(reboot.repeated(reboots + 1)));
        }
        // Every row that reaches this point reported the erase status, so indexOf finds both
        // events and their order is checked for real.
        QVERIFY(!rec.badProgress);
        QVERIFY(rec.events.indexOf("eraseStarted") < rec.events.indexOf("status:    Erasing previous program."));
    }

    // A port that is present before the first scan is reported once with first set to 1 and is
    // never opened. Only after an unplug and a re-plug is it opened, which yields "found:0" and
    // then board info.
    void boardPresentBeforeTheSearch()
    {
        SimBootloader sim;
        QVERIFY(sim.start());
        Station station;
        PortPanel &panel = station.panel;
        Recorder &rec = station.rec;
        panel.plug(sim.portPath());
        station.owner.startFindBoardLoop();
        QVERIFY(rec.waitFor("found:1:PX4 FMU V2"));
        QTest::qWait(100); // several scans
        QCOMPARE(sim.received(), QByteArray()); // not opened
        QCOMPARE(rec.withPrefix("found:").size(), 1);
        panel.unplug();
        QVERIFY(rec.waitFor("gone"));
        panel.plug(sim.portPath());
        QVERIFY(rec.waitFor("info:"));
        // The board info is the default SimBootloader configuration: revision 5, id 9, flash
        // 262144.
        QCOMPARE(rec.events.mid(0, 4), (QStringList{"found:1:PX4 FMU V2", "gone", "found:0:PX4 FMU V2",
                                                    "info:5:9:262144"}));
        station.owner.cancelWorker();
        QTRY_COMPARE(sim.bootCount(), 1);
    }

    // With nothing plugged in, notFound is reported once however many scans run, and nothing else
    // follows.
    void noBoardAtAll()
    {
        Station station;
        ThreaderFirUp &owner = station.owner;
        Recorder &rec = station.rec;
        owner.startFindBoardLoop();
        QVERIFY(rec.waitFor("notFound"));
        QTest::qWait(100); // several silent scans
        QCOMPARE(rec.events, QStringList{"notFound"});
        owner.cancelWorker();
    }

    // A board that never answers ends the search with a sync timeout error. Only this test raises
    // the bootloader command timeout, to 100.
    void silentBoard()
    {
        SimBootloader::Config config;
        config.silent = true;
        SimBootloader sim(config);
        QVERIFY(sim.start());
        auto t = rig::fastTimings();
        t.bootloader.command = 100;
        Station station(t);
        Recorder &rec = station.rec;
        QVERIFY(station.searchThenPlug(sim.portPath(), "error:"));
        QCOMPARE(rec.first("error:"), QStringLiteral("Get Board Info: Sync: Send Command: Get Command Response: "
                                                     "Timeout waiting for bytes to be available"));
        // The search has ended: unplugging is not reported any more.
        station.panel.unplug();
        QTest::qWait(100);
        QVERIFY(!rec.events.contains("gone"));
        station.owner.cancelWorker();
    }

    // A listed path that is not a real port gives exactly one open error, not one per scan.
    void portThatDoesNotOpen()
    {
        Station station;
        Recorder &rec = station.rec;
        const QString missing = m_dir.path("unplugged-port");
        QVERIFY(station.searchThenPlug(missing, "error:"));
        QVERIFY(rec.first("error:").startsWith(QStringLiteral("Open failed on port %1: ").arg(missing)));
        QTest::qWait(50);
        QCOMPARE(rec.withPrefix("error:").size(), 1);
        station.owner.cancelWorker();
    }

    // After a cancel, flashImage finds no bootloader connection. It reports an error, starts no
    // erase and sends no byte, which is checked by comparing the received size with the size from
    // before.
    void flashAfterCancelIsAnError()
    {
        SimBootloader sim;
        QVERIFY(sim.start());
        Station station;
        ThreaderFirUp &owner = station.owner;
        Recorder &rec = station.rec;
        QVERIFY(station.searchThenPlug(sim.portPath(), "info:"));
        // The operator cancels while the firmware is still downloading.
        owner.cancelWorker();
        QTRY_COMPARE(sim.bootCount(), 1);
        const int sent = sim.received().size();

        FirmFileDecoder image;
        QVERIFY(image.load(writeFile("late.bin", pattern(256)), 0));
        owner.flashImage(&image);
        QVERIFY(rec.waitFor("error:"));
        QCOMPARE(rec.first("error:"),
                 QStringLiteral("No bootloader connection: the board must be found again before flashing"));
        QTest::qWait(50);
        QVERIFY(!rec.events.contains("complete"));
        QVERIFY(!rec.events.contains("eraseStarted"));
        QCOMPARE(sim.received().size(), sent);
    }

    // A cancel during the search stops the scanning: a later plug gives no event, and the port is
    // never written to.
    void cancelWhileSearchingSendsNothing()
    {
        SimBootloader sim;
        QVERIFY(sim.start());
        Station station;
        PortPanel &panel = station.panel;
        ThreaderFirUp &owner = station.owner;
        Recorder &rec = station.rec;
        owner.startFindBoardLoop();
        QVERIFY(rec.waitFor("notFound"));
        owner.cancelWorker();
        QTest::qWait(50);
        panel.plug(sim.portPath());
        QTest::qWait(100);
        QCOMPARE(rec.events, QStringList{"notFound"});
        QCOMPARE(sim.received(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestFirmwareWorker)
#include "tst_firmwareworker.moc"
