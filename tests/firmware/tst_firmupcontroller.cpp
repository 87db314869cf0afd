// The firmware upgrade controller end to end: status log, flash requests,
// catalogue download and fallback, firmware downloads with their faults,
// cancel. Peers: an HTTP/1.1 server on 127.0.0.1 and the simulated
// bootloader on a pseudo-terminal behind the port seam.
#include "FirmUpHlpr.h"
#include "FirmwareFixtures.h"
#include "FirmwareRig.h"
#include "HttpServer.h"
#include "LocalStrings.h"
#include "PortPanel.h"
#include "SimBootloader.h"
#include "SyntheticManifest.h"
#include "ThreaderFirUp.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace fixtures;
using FU = FirmUpHlpr;

namespace {

const int kWait = 30000; // upper bound only; every wait ends as soon as its condition holds

// Prefixes that every check and failure entry in the log starts with; failures() strips kFailed so
// the expected texts carry only what follows the icon. The bootloader row uses a larger icon, so
// that entry does not start with kCheck.
const QString kCheck = QStringLiteral("<br><img src='qrc:/assets/statusCheck.png' width='17' height='17'>");
const QString kFailed = QStringLiteral("<br><img src='qrc:/assets/statusFailed.png' width='17' height='17'>");
// The last entry of a finished flash, whether it completed, was cancelled or was refused; several
// rows and catalogueEntryToFlashedBoard expect it last.
const QString kSeparator = QStringLiteral("------------------------------------------");

// Bytes that do not compress: the body stays as large as the image.
QByteArray noise(int size, quint32 seed)
{
    // A generator seeded with a fixed value gives the same sequence on every run, so a flash
    // compared against noise(60000, 9) meets the same bytes that were served.
    QRandomGenerator rng(seed);
    // Qt::Uninitialized skips the zero fill because the loop below writes every byte anyway.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file, so a
    // comparison against an expected body fails instead of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

HttpServer::Reply ok(const QByteArray &body)
{
    // Only the body is set and every other Reply field keeps its default, so a test changes
    // chunking, drops or stalls on the returned copy.
    HttpServer::Reply r;
    r.body = body;
    return r;
}

HttpServer::Reply status(int code)
{
    HttpServer::Reply r;
    r.status = code;
    // The body is a small HTML page, for example "<html><body>404</body></html>" for status(404).
    // firmwareDownloadFailures checks that such a page never moves the progress bar.
    r.body = "<html><body>" + QByteArray::number(code) + "</body></html>";
    return r;
}

// Request paths the server answers. smallCatalogue builds the second entry's URL from
// kCubeBlackPath, so flashing that entry fetches exactly this reply.
const QByteArray kManifestPath = "/manifest.json.gz";
const QByteArray kCubeBlackPath = "/Copter/stable-4.5.7/CubeBlack/arducopter.apj";

// A catalogue of a few board-9 copters (CubeBlack second) whose CubeBlack
// entry points at the test server, plus entries the station must not list.
QVector<SyntheticManifest::Entry> smallCatalogue(const QString &base)
{
    // The order of the additions is the order expected from apmFirmwareNames(), which is why the
    // best index checked later is 1.
    QVector<SyntheticManifest::Entry> list;
    // Each entry shares board id 9, one USB id and one bootloader string, and differs only in
    // platform, bootloader and URL. A match on the plugged description therefore picks one entry.
    auto add = [&](const QString &platform, const QString &bl, const QString &url) {
        SyntheticManifest::Entry e;
        e.boardId = 9;
        e.platform = platform;
        e.bootloaders = QStringList{bl};
        e.usbIds = QStringList{QStringLiteral("0x2DAE/0x1011")};
        e.url = url;
        list.append(e);
    };
    add("Pixhawk1", "PX4 BL FMU v2.x", base + "/Copter/stable-4.5.7/Pixhawk1/arducopter.apj");
    add("CubeBlack", "CubeBlack-BL", base + QString::fromLatin1(kCubeBlackPath));
    add("fmuv3", "PX4 BL FMU v3.x", base + "/Copter/stable-4.5.7/fmuv3/arducopter.apj");
    // Neither this entry nor the next may appear. The checks expect three manifest entries out of
    // these five and no "file:" among the listed URLs.
    add("Evil", "CubeBlack-BL", QStringLiteral("file:///etc/passwd"));
    add("Evil2", "CubeBlack-BL", base + "/x/..%2F..%2Fgeneral.apj");
    return list;
}

} // namespace

// m_server lives for the whole run and is started once. Every other member is rebuilt in init() or
// by a test and torn down in cleanup(), so nothing from one test reaches the next.
class TestFirmUpController : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // For the length of each test this directory is also the process's current directory. The
    // relative files the controller writes, such as manifest.json.gz and FirmwareDownloads/, land
    // inside it, and m_oldCwd puts the old directory back.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    std::unique_ptr<PortPanel> m_panel;
    std::unique_ptr<SimBootloader> m_sim;
    std::unique_ptr<rig::StatusLog> m_log;
    std::unique_ptr<rig::ProgressBar> m_bar;
    // Obtained from FU::instance() in makeController and deleted in cleanup, which then resets it
    // to null so a test that never made a controller skips the cancel and delete.
    FU *m_up = nullptr;
    // The worker held right before its first write to the board.
    QSemaphore m_atFirstWrite;
    // Paired with m_atFirstWrite. The worker's hook releases m_atFirstWrite and then blocks on
    // m_goOn until the test releases it, so the test can act while the worker is stopped just
    // short of the board.
    QSemaphore m_goOn;

    static QString text(const char *key)
    {
        // Trimmed so the localized sentence can be found inside a log entry that adds its own icon
        // and indentation around it.
        return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key)).trimmed();
    }

    // The board is unplugged: gone from the listing, then its line dead.
    void pullBoard()
    {
        m_panel->unplug();
        m_sim->stop();
    }

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Truncate overwrites a file left by an earlier step. The full file name is returned even when
    // opening fails, so the caller always gets the path it asked for.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return f.fileName();
    }

    // The controller as the pages get it, with the test's log, bar and waits.
    FU *makeController(int transferTimeoutMs = 3000)
    {
        // The servers are pointed at the local port before instance() runs, because the
        // constructor already starts the catalogue download. transferTimeoutMs is 300 in the fault
        // tests, which is where their "no data for 300 ms" text comes from.
        rig::pointFirmwareServersAt(m_server.port(), transferTimeoutMs);
        m_up = FU::instance();
        m_up->worker()->setTimings(rig::fastTimings());
        m_up->setStatusLog(m_log.get());
        m_up->setProgressBar(m_bar.get());
        return m_up;
    }

    // The catalogue download of the constructor has been dealt with.
    bool catalogueSettled()
    {
        // Polling with QTest::qWait keeps the event loop turning, so network replies and queued
        // signals can progress. A 5 ms step ends the wait soon after the condition holds.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWait) {
            // Both flags must be clear: a finished download can still be followed by a parse of
            // what it fetched.
            if (!m_up->downloadingFirmwareList() && !m_up->isParsing())
                return true;
            QTest::qWait(5);
        }
        return false;
    }

    bool waitLog(const QString &part)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWait) {
            if (m_log->contains(part))
                return true;
            QTest::qWait(5);
        }
        // On a timeout the whole log is printed, so a failed wait shows which step was reached.
        qWarning().noquote() << "log so far:\n" << m_log->entries.join('\n');
        return false;
    }

    // A board plugged in after the search started, its bootloader facts in.
    bool boardInBootloader(SimBootloader::Config config = SimBootloader::Config(),
                           const QString &description = QStringLiteral("PX4 BL FMU v2.x"))
    {
        // A new simulator replaces any earlier one. start() failing, for example because no
        // pseudo-terminal is available, fails the caller at once.
        m_sim.reset(new SimBootloader(config));
        if (!m_sim->start())
            return false;
        // The spy exists before startBoardSearch so an emission during the call is still counted.
        // Only a wait that times out with nothing recorded counts as failure.
        QSignalSpy none(m_up, &FU::noBoardFound);
        m_up->startBoardSearch();
        if (!none.wait(kWait) && none.isEmpty())
            return false;
        // The board is plugged only after the search reported an empty listing, so it arrives as a
        // new board. The description is what the controller names the board by, for example "PX4
        // BL FMU v2.x" giving boardType() "PX4 FMU V2".
        m_panel->plug(m_sim->portPath(), description);
        QElapsedTimer t;
        t.start();
        // Returns the final state, so a timeout yields false.
        while (!m_up->bootloaderIsFound() && t.elapsed() < kWait)
            QTest::qWait(5);
        return m_up->bootloaderIsFound();
    }

    QStringList failures() const
    {
        QStringList out;
        // Entries with any other icon, including the larger bootloader icon, are skipped. The
        // result keeps the log's order, which the exact comparisons in flashRequests rely on.
        for (const QString &e : m_log->entries) {
            if (e.startsWith(kFailed))
                out << e.mid(kFailed.size());
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        // Replies and recorded requests from the previous test are removed, so a path answered
        // there is unanswered here unless this test sets it again.
        m_server.clearReplies();
        m_server.clearRequests();
        m_panel.reset(new PortPanel);
        m_log.reset(new rig::StatusLog);
        m_bar.reset(new rig::ProgressBar);
    }

    void cleanup()
    {
        // Without this release, a worker blocked in the hook of cancelAtTheFirstWrite would never
        // return, and the thread join in delete would wait forever.
        m_goOn.release(1000); // a worker still held goes on (and finds its line gone)
        if (m_up)
            m_up->cancel();
        delete m_up; // joins the flashing thread and any parse
        m_up = nullptr;
        // The simulator goes only after the controller is deleted, so no worker still reads or
        // writes its line.
        m_sim.reset();
        m_panel.reset();
        m_log.reset();
        m_bar.reset();
        // The old directory is restored before the temporary one is removed, so the removal never
        // targets the process's current directory.
        QDir::setCurrent(m_oldCwd);
        m_dir.reset();
        // acquire(available()) takes exactly the permits left over without blocking, so both
        // semaphores start the next test at zero.
        m_atFirstWrite.acquire(m_atFirstWrite.available());
        m_goOn.acquire(m_goOn.available());
    }

    // ---- status log ----

    void statusLogEntries_data()
    {
        // action names what statusLogEntries calls; expected is the log prefix it must produce.
        // Most of the rows below were not given a board, so they show only the log's wording and
        // escaping.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected"); // the first entries, byte for byte
        // The worker's text gains a full stop: "    Erase complete" is logged as "    Erase
        // complete.".
        QTest::newRow("check") << "status" << QStringList{kCheck + "    Erase complete."};
        // Markup from the worker is HTML-escaped before it is logged, so "<b>" shows as text. The
        // status signal still carries it raw, as checked in statusLogEntries.
        QTest::newRow("worker text with markup") << "status markup"
            << QStringList{kCheck + "    &lt;b&gt;Erase&lt;/b&gt; &amp; more."};
        // An error is logged as "Error: " plus the escaped text, then "Upgrade cancelled", then
        // the separator; three entries from one call.
        QTest::newRow("failure") << "error"
            << QStringList{kFailed + "    Error: Erase failed: Timeout &lt;x&gt;", kFailed + "    Upgrade cancelled", kSeparator};
        // Once the board was being written, its silence is no cancel.
        QTest::newRow("failure while writing") << "error while writing"
            << QStringList{kFailed + "    Error: Program failed: Timeout",
                           kFailed + "    The board stopped answering while it was being written: the flash did "
                                     "not complete.",
                           kSeparator};
        // The flash size is shown in KB: 2097152 bytes / 1024 = 2048.
        QTest::newRow("bootloader, flash in KB") << "bootloader"
            << QStringList{"<br><img src='qrc:/assets/statusCheck.png' width='18' height='18'>    Connected to bootloader:"
                           "<br>            Board version: 5<br>            Board ID: 9"
                           "<br>            Board Flash size(KB): 2048"};
        QTest::newRow("complete and separator") << "complete"
            << QStringList{kCheck + "    Upgrade complete", kSeparator};
        // PORT is replaced with the server's port before comparing. Both "<" and "&" in the URL
        // appear escaped.
        QTest::newRow("escaped URL") << "url"
            << QStringList{kCheck + "    Downloading firmware.<br>     Firmware URL: http://127.0.0.1:PORT/a/&lt;img src=x&gt;&amp;y/fw.apj"};
        // Unlike the other failure texts, this one follows the icon with no indentation.
        QTest::newRow("sync failure") << "sync"
            << QStringList{kFailed + "Unable to sync with bootloader.", kFailed + "    Upgrade cancelled", kSeparator};
        // An empty path gives one failure line, with no "Upgrade cancelled" and no separator, and
        // emits no error().
        QTest::newRow("nothing to fetch") << "empty path" << QStringList{kFailed + "    Failed to download firmware."};
        // The loader's refusal is a failure line, never a check; a file of
        // the operator's was not downloaded, and nothing was cancelled: the
        // file was refused, the board left as it was.
        QTest::newRow("image of another board") << "other board"
            << QStringList{kFailed + "    Downloaded firmware board id does not match hardware board id: 150 != 9.",
                           kFailed + "    Image load failed", kFailed + "    The firmware file was refused: nothing was written to the board.", kSeparator};
    }
    void statusLogEntries()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        // Every row builds a fresh controller and waits for its catalogue, so only this row's
        // calls can write the entries compared below.
        makeController();
        QVERIFY(catalogueSettled());
        const QString port = QString::number(m_server.port());
        // These rows start a flash, so the controller is given board facts first: version 5, board
        // id 9, 2097152 bytes of flash. The other-board row needs the id 9 to compare against the
        // file's 150.
        if (action == "url" || action == "empty path" || action == "other board")
            m_up->setFoundBoardInfo(5, 9, 2097152);
        // Written for every row but used only by "other board": an image for board 150 with 100
        // pattern bytes.
        const QString otherBoard = write("other.apj", firmwareJson(150, pattern(100)));
        // Entries from construction and the catalogue load are dropped, so expected must match
        // from the first entry.
        m_log->entries.clear();
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy statuses(m_up, &FU::status);
        if (action == "status")
            m_up->firmwareUpStatus("    Erase complete");
        else if (action == "status markup")
            m_up->firmwareUpStatus("    <b>Erase</b> & more");
        else if (action == "error")
            m_up->firmwareUpError("Erase failed: Timeout <x>");
        else if (action == "error while writing") {
            m_up->firmwareEraseStarted();
            m_up->firmwareUpError("Program failed: Timeout");
        }
        else if (action == "bootloader")
            m_up->setFoundBoardInfo(5, 9, 2097152);
        else if (action == "complete")
            m_up->fimwareFlashingCompleted();
        else if (action == "url")
            m_up->flashFirmwareUrl("http://127.0.0.1:" + port + "/a/<img src=x>&y/fw.apj");
        else if (action == "sync")
            m_up->_bootloaderSyncFailed();
        else if (action == "empty path")
            m_up->flashFirmwareUrl(QString());
        else if (action == "other board")
            m_up->flashFirmwareUrl(otherBoard);
        // The port is known only at run time, so the URL row's expected text is completed here.
        for (QString &e : expected)
            e.replace("PORT", port);
        // Only a prefix is compared. Later entries are allowed, such as the 404 line that follows
        // the URL row.
        QVERIFY(m_log->entries.size() >= expected.size());
        QCOMPARE(m_log->entries.mid(0, expected.size()), expected);
        // Signals carry the worker's text as it came.
        if (action.startsWith("status"))
            QCOMPARE(statuses.size(), 1);
        if (action == "status markup")
            QCOMPARE(statuses.first().first().toString(), QStringLiteral("    <b>Erase</b> & more"));
        // Exactly one error() for rows that end in "Upgrade cancelled", for the failure while
        // writing and for the refused image; zero otherwise. For example "sync" expects 1 and
        // "empty path" expects 0.
        QCOMPARE(errors.size(), expected.contains(kFailed + "    Upgrade cancelled") || action == "error while writing"
                                        || action == "other board" ? 1 : 0);
        if (action == "url") // the 404 that follows is the download's own failure
            QVERIFY(waitLog("HTTP 404 Not Found"));
    }

    void noLogNoBarStillSignals()
    {
        makeController();
        // With no log and no bar attached, the calls below must still emit error() and must write
        // into neither of the detached objects.
        m_up->setStatusLog(nullptr);
        m_up->setProgressBar(nullptr);
        QSignalSpy errors(m_up, &FU::error);
        m_up->firmwareUpError("x");
        m_up->updateProgressFrmUp(1, 2);
        QCOMPARE(errors.size(), 1);
        QVERIFY(m_log->entries.isEmpty());
        QVERIFY(m_bar->values.isEmpty());
    }

    // ---- flash requests ----

    void flashRequests_data()
    {
        // Each row pairs a simulated board (id, flash size in bytes) with a request. served is the
        // only path with an answer, imageBytes sizes that answer, and gets lists the exact GET
        // lines expected.
        QTest::addColumn<quint32>("boardId");
        QTest::addColumn<quint32>("flashSize");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("served");    // path the server answers with an image for boardId
        QTest::addColumn<int>("imageBytes");
        QTest::addColumn<QStringList>("failures"); // empty: the flash completes
        QTest::addColumn<QList<QByteArray>>("gets");

        const QString unable = "    Unable to find specified firmware for board type";
        // Stable firmware for board 50 is fetched from px4fmu-v5_default.px4: a 3000-byte image on
        // a 262144-byte flash, which completes.
        QTest::newRow("PX4 stable on board 50") << 50u << 262144u << "px4" << QByteArray("/Firmware/stable/px4fmu-v5_default.px4")
            << 3000 << QStringList() << QList<QByteArray>{"GET /Firmware/stable/px4fmu-v5_default.px4"};
        // Asking for a copter build with the AutoPilotStackPX4 stack finds no firmware for board
        // 50: no request, one failure pair.
        QTest::newRow("PX4 copter key on board 50") << 50u << 262144u << "px4 copter" << QByteArray()
            << 0 << QStringList{unable, "    Upgrade cancelled"} << QList<QByteArray>();
        QTest::newRow("board 53 through its target") << 53u << 262144u << "px4 beta" << QByteArray("/Firmware/beta/px4_fmu-v6x_default.px4")
            << 3000 << QStringList() << QList<QByteArray>{"GET /Firmware/beta/px4_fmu-v6x_default.px4"};
        QTest::newRow("AutoPilotStackAPM") << 9u << 262144u << "apm" << QByteArray()
            << 0 << QStringList{unable, "    Upgrade cancelled"} << QList<QByteArray>();
        // This one request logs two failure pairs, so flashRequests expects 4 / 2 = 2 error()
        // signals.
        QTest::newRow("CustomFirmware: two failures") << 9u << 262144u << "custom" << QByteArray()
            << 0 << QStringList{"    Custom firmware selected but no filename given.", "    Upgrade cancelled",
                                "No firmware file selected", "    Upgrade cancelled"} << QList<QByteArray>();
        QTest::newRow("board 64 single mode") << 64u << 262144u << "single" << QByteArray()
            << 0 << QStringList{"No firmware file selected", "    Upgrade cancelled"} << QList<QByteArray>();
        QTest::newRow("single mode elsewhere") << 9u << 262144u << "single" << QByteArray()
            << 0 << QStringList{unable, "    Upgrade cancelled"} << QList<QByteArray>();
        QTest::newRow("unknown board") << 4242u << 262144u << "px4" << QByteArray()
            << 0 << QStringList{unable, "    Upgrade cancelled"} << QList<QByteArray>();
        // The image is fetched and then refused: 3000 bytes exceed the 2048-byte flash. Three
        // failure lines give 3 / 2 = 1 expected error().
        QTest::newRow("image larger than the flash") << 50u << 2048u << "px4" << QByteArray("/Firmware/stable/px4fmu-v5_default.px4")
            << 3000 << QStringList{"    Firmware file size 3000 for image_size exceeds the limit of 2048 bytes.",
                                   "    Image load failed", "    The firmware file was refused: nothing was written to the board."}
            << QList<QByteArray>{"GET /Firmware/stable/px4fmu-v5_default.px4"};
        // An image of exactly the flash size, 4096 of 4096 bytes, is accepted; only a larger one
        // is refused.
        QTest::newRow("image exactly the flash") << 50u << 4096u << "px4" << QByteArray("/Firmware/stable/px4fmu-v5_default.px4")
            << 4096 << QStringList() << QList<QByteArray>{"GET /Firmware/stable/px4fmu-v5_default.px4"};
        // A local .bin is checked against the flash size before anything is fetched: 3000 > 2048,
        // two failure lines, no GET.
        QTest::newRow("bin larger than the flash") << 9u << 2048u << "local bin" << QByteArray()
            << 3000 << QStringList{"    Image size of 3000 is too large for board flash size 2048",
                                   "    The firmware file was refused: nothing was written to the board."}
            << QList<QByteArray>();
    }
    void flashRequests()
    {
        QFETCH(quint32, boardId);
        QFETCH(quint32, flashSize);
        QFETCH(QString, request);
        QFETCH(QByteArray, served);
        QFETCH(int, imageBytes);
        QFETCH(QStringList, failures);
        QFETCH(QList<QByteArray>, gets);

        // pattern(0) gives an empty image for rows that never serve one.
        const QByteArray image = pattern(imageBytes);
        // Only a row with a served path gets a reply, carrying the image wrapped for boardId.
        if (!served.isEmpty())
            m_server.setReply(served, ok(firmwareJson(int(boardId), image)));
        makeController();
        QVERIFY(catalogueSettled());
        SimBootloader::Config config;
        config.boardId = boardId;
        config.flashSize = flashSize;
        QVERIFY(boardInBootloader(config));
        // The catalogue request and the log of the board search are cleared, so gets and failures
        // cover this flash request alone.
        m_server.clearRequests();
        m_log->entries.clear();
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy complete(m_up, &FU::flashComplete);

        if (request == "px4")
            m_up->flash(FU::AutoPilotStackPX4);
        else if (request == "px4 beta")
            m_up->flash(FU::AutoPilotStackPX4, FU::BetaFirmware);
        else if (request == "px4 copter")
            m_up->flash(FU::AutoPilotStackPX4, FU::StableFirmware, FU::CopterFirmware);
        else if (request == "apm")
            m_up->flash(FU::AutoPilotStackAPM);
        else if (request == "custom")
            m_up->flash(FU::AutoPilotStackPX4, FU::CustomFirmware);
        else if (request == "single")
            m_up->flashSingleFirmwareMode(FU::StableFirmware);
        else if (request == "local bin")
            m_up->flashFirmwareUrl(write("big.bin", image));

        if (failures.isEmpty()) {
            // wait() only sees emissions that come after it starts, so the isEmpty check accepts a
            // completion that was already recorded.
            QVERIFY(complete.wait(kWait) || !complete.isEmpty());
            QVERIFY(flashHoldsImage(image));
            QVERIFY(m_log->contains("    Upgrade complete"));
        } else {
            // Waits until at least as many failure entries exist as expected, then compares them
            // exactly and in order.
            QTRY_VERIFY_WITH_TIMEOUT(failures.size() <= this->failures().size(), kWait);
            QCOMPARE(this->failures(), failures);
            // Each logged failure pair comes with one error(); integer division gives 1 for the
            // three-line refusal.
            QCOMPARE(errors.size(), failures.size() / 2);
            // No failing row may have erased the board.
            QCOMPARE(m_sim->eraseCount(), 0);
        }
        // Compares every request line exactly, so rows that fail before fetching must have sent
        // nothing.
        QCOMPARE(m_server.requestLines(), gets);
    }

    // Requests made before the bootloader facts (between the board's report
    // and its facts, or before any board was plugged in) are carried out
    // when the facts arrive, as they were asked.
    void pendingRequests_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("beforeBoard");
        QTest::addColumn<QList<QByteArray>>("gets");
        // A stable table request for the default board 9 resolves to px4fmu-v2_default.px4. An
        // operator's file needs no request at all.
        const QList<QByteArray> table{"GET /Firmware/stable/px4fmu-v2_default.px4"};
        const QList<QByteArray> url{"GET /mine/fw.apj"};
        QTest::newRow("table request") << "px4" << false << table;
        QTest::newRow("operator's file") << "file" << false << QList<QByteArray>();
        QTest::newRow("operator's URL") << "url" << false << url;
        QTest::newRow("before any board: table request") << "px4" << true << table;
        QTest::newRow("before any board: operator's file") << "file" << true << QList<QByteArray>();
        QTest::newRow("before any board: operator's URL") << "url" << true << url;
    }
    void pendingRequests()
    {
        QFETCH(QString, request);
        QFETCH(bool, beforeBoard);
        QFETCH(QList<QByteArray>, gets);
        // One 2000-byte image serves the three sources, so each row's flash can be checked against
        // the same bytes.
        const QByteArray image = pattern(2000, 5);
        m_server.setReply("/Firmware/stable/px4fmu-v2_default.px4", ok(firmwareJson(9, image)));
        m_server.setReply("/mine/fw.apj", ok(firmwareJson(9, image)));
        // The local file is handed over as a file URL, not a plain path.
        const QString file = QUrl::fromLocalFile(write("mine.apj", firmwareJson(9, image))).toString();
        makeController();
        QVERIFY(catalogueSettled());
        // The catalogue request is forgotten so gets covers only the flash.
        m_server.clearRequests();

        auto ask = [&] {
            if (request == "px4")
                m_up->flash(FU::AutoPilotStackPX4);
            else if (request == "file")
                m_up->flashFirmwareUrl(file);
            else
                m_up->flashFirmwareUrl(m_server.baseUrl() + "/mine/fw.apj");
        };
        bool askedBeforeFacts = false;
        bool pendingWhenAsked = false;
        // The connection's context object is destroyed at the end of the test, which disconnects
        // the lambda before the locals it captures go away.
        QObject scope;
        // The search is on and has seen no board yet, or the board has just
        // been reported and its facts are still on their way.
        const auto moment = beforeBoard ? &FU::noBoardFound : &FU::boardFound;
        connect(m_up, moment, &scope, [&] {
            // Records that the request really came before the facts, so the check below shows the
            // request was held and not served at once.
            askedBeforeFacts = !m_up->bootloaderIsFound();
            ask();
            // Read right after the request, while still inside the signal.
            pendingWhenAsked = m_up->isFlashPending();
        });
        QSignalSpy complete(m_up, &FU::flashComplete);
        QSignalSpy lists(m_up, &FU::apmFirmwareNamesChanged);
        QVERIFY(boardInBootloader());
        QVERIFY(askedBeforeFacts);
        QVERIFY(pendingWhenAsked);
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(flashHoldsImage(image));
        QVERIFY(m_log->contains("    Upgrade complete"));
        // The spy runs from the board search to completion, and no list change may be emitted in
        // that time.
        QCOMPARE(lists.size(), 0);
        QCOMPARE(m_server.requestLines(), gets);
    }

    // ---- end to end ----

    void catalogueEntryToFlashedBoard()
    {
        // 60000 noise bytes do not shrink in transfer, and they are sent in 2048-byte chunks every
        // 5 ms. That is at least 30 chunks, so the bar must show values between 0 and 1 before the
        // download ends.
        const QByteArray image = noise(60000, 9);
        m_server.setReply(kManifestPath, ok(SyntheticManifest::gzip(
                                             SyntheticManifest::manifestJson(smallCatalogue(m_server.baseUrl())))));
        HttpServer::Reply fw = ok(firmwareJson(9, image));
        fw.chunkBytes = 2048;
        fw.chunkIntervalMs = 5;
        m_server.setReply(kCubeBlackPath, fw);
        makeController();
        QVERIFY(catalogueSettled());
        // Only three of the five catalogue entries are kept: the two with refused URLs are
        // dropped.
        QCOMPARE(m_up->manifestEntries().size(), 3);

        QSignalSpy bootloader(m_up, &FU::bootloaderFound);
        QVERIFY(boardInBootloader(SimBootloader::Config(), "CubeBlack-BL"));
        QCOMPARE(bootloader.size(), 1);
        QCOMPARE(m_up->boardDescription(), QStringLiteral("CubeBlack-BL"));
        // Names read "platform - version", in catalogue order. Index 1 is best because that
        // entry's bootloader string matches the plugged description.
        QCOMPARE(m_up->apmFirmwareNames(), (QStringList{"Pixhawk1 - 4.5.7", "CubeBlack - 4.5.7", "fmuv3 - 4.5.7"}));
        QCOMPARE(m_up->apmFirmwareNamesBestIndex(), 1);
        QVERIFY(!m_up->apmFirmwareUrls().join(' ').contains("file:"));

        QSignalSpy complete(m_up, &FU::flashComplete);
        QObject scope;
        QList<double> downloadProgress;
        // The bar's values are copied when the download is announced, so the flash's own progress
        // cannot hide whether the download showed any.
        connect(m_up, &FU::fileDownloaded, &scope, [&] { downloadProgress = m_bar->values; });
        m_up->flashFirmwareUrl(m_up->apmFirmwareUrls().at(m_up->apmFirmwareNamesBestIndex()));
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(flashHoldsImage(image));
        // The download is stored under FirmwareDownloads with the URL's last name, byte for byte
        // as served.
        QCOMPARE(readFile(path("FirmwareDownloads/arducopter.apj")), firmwareJson(9, image));
        QVERIFY2(std::any_of(downloadProgress.cbegin(), downloadProgress.cend(), [](double v) { return v > 0 && v < 1; }),
                 "no download progress shown");
        QCOMPARE(m_bar->value(), 1.0);
        QVERIFY(failures().isEmpty());
        // Each step must appear after the one before it. A step not found leaves found at -1,
        // which is not greater than at, and the check fails.
        const QStringList expectedOrder{"Downloading firmware.", "Download firmware completed.", "Erasing previous program",
                                        "Programming new version", "Verify complete", "Upgrade complete"};
        int at = -1;
        for (const QString &step : expectedOrder) {
            int found = -1;
            for (int i = at + 1; i < m_log->entries.size() && found < 0; ++i) {
                if (m_log->entries.at(i).contains(step))
                    found = i;
            }
            QVERIFY2(found > at, qPrintable(step));
            at = found;
        }
        // Each step one sentence with one full stop.
        for (const QString &entry : qAsConst(m_log->entries))
            QVERIFY2(!entry.contains(QRegularExpression(QStringLiteral("[a-z]\\.\\.(?!\\.)"))), qPrintable(entry));
        QCOMPARE(m_log->entries.last(), kSeparator);
    }

    // ---- catalogue download and fallback ----

    void manifestDownloadFailures_data()
    {
        // An empty reason marks faults whose error text is not checked, since only a few faults
        // name a reason.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // part of the error text
        QTest::newRow("404") << "404" << "HTTP 404 Not Found";
        QTest::newRow("500") << "500" << "HTTP 500 Internal Server Error";
        QTest::newRow("dropped connection") << "drop" << "";
        QTest::newRow("stalled body") << "stall" << "no data for 300 ms";
        QTest::newRow("error page with 200") << "html" << "";
        QTest::newRow("truncated gzip with 200") << "truncated" << "";
    }
    void manifestDownloadFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // The kept copy lists three usable entries, and the download would list none. An accepted
        // faulty download would therefore show up as zero entries.
        const QByteArray kept = SyntheticManifest::gzip(SyntheticManifest::manifestJson(smallCatalogue(m_server.baseUrl())));
        write("manifest.json.gz", kept);
        const QByteArray other = SyntheticManifest::gzip(SyntheticManifest::manifestJson({}));
        HttpServer::Reply r;
        if (fault == "404" || fault == "500") {
            r = status(fault.toInt());
        } else if (fault == "drop") {
            r = ok(other);
            // The connection closes halfway through the body.
            r.dropAfter = other.size() / 2;
        } else if (fault == "stall") {
            r = ok(other);
            // After 10 bytes the server goes silent. The 300 ms transfer timeout from
            // makeController(300) must end the transfer.
            r.stallAfter = 10;
        } else if (fault == "html") {
            r = ok("<html>maintenance</html>");
        } else {
            // Served with a normal reply but cut short by 6 bytes, so the archive cannot be read
            // to its end.
            r = ok(other.left(other.size() - 6));
        }
        m_server.setReply(kManifestPath, r);
        makeController(300);
        QSignalSpy announced(m_up, &FU::fileDownloaded);
        QVERIFY(catalogueSettled());
        // The kept file is byte-identical afterwards, and the partial ".download" file next to it
        // has been removed.
        QCOMPARE(readFile(path("manifest.json.gz")), kept);
        QVERIFY(!QFile::exists(path("manifest.json.gz.download")));
        // The kept copy serves.
        QCOMPARE(m_up->manifestEntries().size(), 3);
        if (!reason.isEmpty()) {
            QVERIFY(!announced.isEmpty());
            // Argument 1 is the saved file path and argument 2 the error text. A failed download
            // announces an empty path with its reason.
            const QString error = announced.first().at(2).toString();
            QVERIFY2(error.contains(reason), qPrintable(error));
            QCOMPARE(announced.first().at(1).toString(), QString());
            // The page's line under the list says why it is the kept copy.
            QVERIFY2(m_up->firmwareListProblem().contains(reason), qPrintable(m_up->firmwareListProblem()));
        }
        // Exactly one request was made, with no retry after the fault.
        QCOMPARE(m_server.requestCount(kManifestPath), 1);
    }

    void downloadedManifestReplacesKeptOne()
    {
        // The kept copy lists an older release of the same builds.
        auto older = smallCatalogue(m_server.baseUrl());
        // Same builds, older version, so a merge would show both versions and only a replacement
        // gives the three names below.
        for (auto &e : older)
            e.version = "4.5.6";
        write("manifest.json.gz", SyntheticManifest::gzip(SyntheticManifest::manifestJson(older)));
        const QByteArray fresh = SyntheticManifest::gzip(SyntheticManifest::manifestJson(smallCatalogue(m_server.baseUrl())));
        HttpServer::Reply r = ok(fresh);
        r.delayMs = 200; // the local copy is read first, then replaced
        m_server.setReply(kManifestPath, r);
        makeController();
        // The board is plugged while the delayed download is still due, so the lists are built
        // from the kept copy first.
        QVERIFY(boardInBootloader(SimBootloader::Config(), "CubeBlack-BL"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(path("manifest.json.gz")) == fresh, kWait);
        QVERIFY(catalogueSettled());
        // Replaced, not appended: each firmware once, in the new release.
        QCOMPARE(m_up->manifestEntries().size(), 3);
        QCOMPARE(m_up->apmFirmwareNames(), (QStringList{"Pixhawk1 - 4.5.7", "CubeBlack - 4.5.7", "fmuv3 - 4.5.7"}));
        QCOMPARE(m_up->apmFirmwareNamesBestIndex(), 1);
    }

    void offlineStartUsesEmbeddedManifest()
    {
        // With the download failing and no kept copy, the controller falls back to the manifest it
        // carries.
        m_server.setReply(kManifestPath, status(503));
        makeController();
        // The spy starts after makeController, so it records only the end of the download: one
        // change, to false.
        QSignalSpy downloading(m_up, &FU::downloadingFirmwareListChanged);
        QVERIFY(catalogueSettled());
        QCOMPARE(downloading.size(), 1);
        QCOMPARE(downloading.first().first().toBool(), false);
        // The fallback writes the embedded manifest into the working directory byte for byte.
        QCOMPARE(readFile(path("manifest.json.gz")), readFile(FU::embeddedManifest()));
        // It must be writable so a later download can replace it.
        QVERIFY(QFileInfo(path("manifest.json.gz")).isWritable());
    }

    void damagedKeptManifestIsKeptAside()
    {
        write("manifest.json.gz", "not gzip at all");
        m_server.setReply(kManifestPath, status(404));
        makeController();
        QVERIFY(catalogueSettled());
        // A kept file that is not gzip is left untouched and yields no entries, and the 404
        // download does not replace it.
        QCOMPARE(readFile(path("manifest.json.gz")), QByteArray("not gzip at all"));
        QCOMPARE(m_up->manifestEntries().size(), 0);
    }

    // A manifest without a usable entry: the rebuild reads the local copy
    // once, not after every parse that finds nothing.
    void emptyCatalogueLoadsOnce()
    {
        m_server.setReply(kManifestPath, ok(SyntheticManifest::gzip(SyntheticManifest::manifestJson({}))));
        makeController();
        QVERIFY(catalogueSettled());
        QSignalSpy parsed(m_up, &FU::manifestParsed);
        QVERIFY(boardInBootloader());
        // Each selection change rebuilds the lists. With nothing usable in the manifest, the two
        // calls together may cause at most one parse, as checked below.
        m_up->setSelectedFirmwareBuildType(FU::BetaFirmware);
        m_up->setSelectedFirmwareBuildType(0, 0, 1);
        QTest::qWait(200);
        QVERIFY(!m_up->isParsing());
        QVERIFY(parsed.size() <= 1);
        QVERIFY(m_up->apmFirmwareNames().isEmpty());
        // An empty list still reports best index 0.
        QCOMPARE(m_up->apmFirmwareNamesBestIndex(), 0);
    }

    void listsFollowTheSelection()
    {
        auto catalogue = smallCatalogue(m_server.baseUrl());
        // The appended entry copies the first one but is of px4 format, with its URL ending in
        // .px4.
        SyntheticManifest::Entry px4 = catalogue.first();
        px4.format = "px4";
        px4.url.replace(".apj", ".px4");
        catalogue.append(px4);
        m_server.setReply(kManifestPath, ok(SyntheticManifest::gzip(SyntheticManifest::manifestJson(catalogue))));
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader(SimBootloader::Config(), "CubeBlack-BL"));
        QSignalSpy changed(m_up, &FU::selectedFirmwareBuildTypeChanged);
        // The selection (0, 0, 1) leaves one name, the platform shared by the first entry and its
        // appended copy, and emits the change once.
        m_up->setSelectedFirmwareBuildType(0, 0, 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_up->apmFirmwareNames(), QStringList{"Pixhawk1 - 4.5.7"});
        // With Beta selected, none of these entries is listed.
        m_up->setSelectedFirmwareBuildType(FU::BetaFirmware);
        QCOMPARE(m_up->apmFirmwareNames(), QStringList());
        // A new search empties the lists.
        m_up->setSelectedFirmwareBuildType(0, 0, 0);
        QCOMPARE(m_up->apmFirmwareNames().size(), 3);
        // startBoardSearch empties the lists before it returns, without waiting for any board.
        m_up->startBoardSearch();
        QVERIFY(m_up->apmFirmwareNames().isEmpty());
    }

    // ---- firmware downloads ----

    void firmwareDownloadFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << "404" << "HTTP 404 Not Found";
        QTest::newRow("500") << "500" << "HTTP 500 Internal Server Error";
        QTest::newRow("dropped connection") << "drop" << "failed";
        QTest::newRow("stalled body") << "stall" << "no data for 300 ms";
    }
    void firmwareDownloadFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // A good file of the same name already sits in FirmwareDownloads, and a failed download
        // must leave it as it was.
        const QByteArray good = firmwareJson(9, pattern(5000));
        QDir(m_dir->path()).mkpath("FirmwareDownloads");
        write("FirmwareDownloads/fw.apj", good);
        // A different seed makes the served image differ from the kept one, so a replaced file
        // would show.
        HttpServer::Reply r = ok(firmwareJson(9, pattern(5000, 2)));
        if (fault == "404" || fault == "500")
            r = status(fault.toInt());
        else if (fault == "drop")
            r.dropAfter = r.body.size() / 2;
        else
            r.stallAfter = 100;
        m_server.setReply("/fw/fw.apj", r);
        makeController(300);
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        QSignalSpy errors(m_up, &FU::error);
        m_up->flashFirmwareUrl(m_server.baseUrl() + "/fw/fw.apj");
        QVERIFY(errors.wait(kWait) || !errors.isEmpty());
        const QStringList f = failures();
        // Exactly two failure lines: the reason, then "    Upgrade cancelled".
        QCOMPARE(f.size(), 2);
        QVERIFY2(f.first().contains(reason), qPrintable(f.first()));
        QCOMPARE(f.last(), QStringLiteral("    Upgrade cancelled"));
        QVERIFY(!m_log->contains("Download firmware completed."));
        QCOMPARE(readFile(path("FirmwareDownloads/fw.apj")), good);
        // No partial or temporary file is left beside fw.apj.
        QCOMPARE(QDir(path("FirmwareDownloads")).entryList(QDir::Files), QStringList{"fw.apj"});
        QCOMPARE(m_sim->eraseCount(), 0);
        // An error page's body is no progress of the firmware.
        if (fault == "404" || fault == "500")
            QVERIFY(m_bar->values.isEmpty());
    }

    void cancelMidDownloadLeavesTheBoard()
    {
        // 60000 noise bytes in 1024-byte chunks every 20 ms take well over a second, so the cancel
        // lands while the body is still being sent.
        HttpServer::Reply r = ok(firmwareJson(9, noise(60000, 3)));
        r.chunkBytes = 1024;
        r.chunkIntervalMs = 20;
        m_server.setReply("/slow/fw.apj", r);
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        // The bytes the simulator has received so far; after the cancel they may only be extended,
        // never shown to have held an erase.
        const QByteArray sentBefore = m_sim->received();
        m_up->flashFirmwareUrl(m_server.baseUrl() + "/slow/fw.apj");
        // The cancel waits until the bar shows some progress between 0 and 0.5, so it really comes
        // mid-download.
        QTRY_VERIFY_WITH_TIMEOUT(m_bar->sawBetween(0.0, 0.5), kWait);
        m_up->cancel();
        // The server sees the client go away before the body is complete.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.abandonedReplies(), 1, kWait);
        // Gives late handlers a moment to run before the checks that nothing followed the cancel.
        QTest::qWait(100);
        QVERIFY(!m_log->contains("Download firmware completed."));
        QCOMPARE(m_sim->eraseCount(), 0);
        QVERIFY(!QFile::exists(path("FirmwareDownloads/fw.apj")));
        QCOMPARE(QDir(path("FirmwareDownloads")).entryList(QDir::Files), QStringList());
        QVERIFY(m_sim->received().startsWith(sentBefore));
        QVERIFY(!m_sim->received().contains(char(FirmBootloaderHlpr::PROTO_CHIP_ERASE)));
    }

    void twoDownloadsReachTheirOwnHandlers()
    {
        const QByteArray image = pattern(4000, 4);
        HttpServer::Reply manifest = ok(SyntheticManifest::gzip(SyntheticManifest::manifestJson(smallCatalogue(m_server.baseUrl()))));
        manifest.held = true; // still on its way while the firmware comes and goes
        m_server.setReply(kManifestPath, manifest);
        m_server.setReply("/fw/board9.apj", ok(firmwareJson(9, image)));
        makeController();
        QSignalSpy announced(m_up, &FU::fileDownloaded);
        QSignalSpy complete(m_up, &FU::flashComplete);
        QSignalSpy parsed(m_up, &FU::manifestParsed);
        QVERIFY(boardInBootloader());
        // The manifest request is held at the server before the firmware is asked for, so the two
        // downloads overlap.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWait);
        m_up->flashFirmwareUrl(m_server.baseUrl() + "/fw/board9.apj");
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QCOMPARE(m_server.heldCount(), 1); // the manifest is still outstanding
        // Only the firmware has been announced so far, while the held manifest is still pending.
        QCOMPARE(announced.size(), 1);
        m_server.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(announced.size() == 2 && !m_up->isParsing(), kWait);
        QCOMPARE(announced.size(), 2);
        // The firmware download was announced first, and the manifest second, under its temporary
        // ".download" name.
        QVERIFY(announced.at(0).at(1).toString().endsWith("FirmwareDownloads/board9.apj"));
        QVERIFY(announced.at(1).at(1).toString().endsWith("manifest.json.gz.download"));
        QCOMPARE(m_up->manifestEntries().size(), 3);
        QCOMPARE(m_sim->eraseCount(), 1);
        QCOMPARE(complete.size(), 1);
        QVERIFY(flashHoldsImage(image));
        // After its late arrival the manifest replaces the kept file with the body that was held.
        QCOMPARE(readFile(path("manifest.json.gz")), manifest.body);
    }

    void refusedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("failure");
        // SERVER is replaced with the server's base URL in refusedUrls.
        QTest::newRow("encoded traversal") << "SERVER/x/..%2F..%2Fescaped.apj" << "Firmware URL refused";
        QTest::newRow("folder") << "SERVER/x/" << "Firmware URL refused";
        QTest::newRow("ftp") << "ftp://127.0.0.1/fw.apj" << "Only http and https firmware URLs are fetched";
        QTest::newRow("javascript") << "javascript:alert(1)" << "Only http and https firmware URLs are fetched";
    }
    void refusedUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, failure);
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        m_server.clearRequests();
        // Passes the URL with SERVER replaced, so the path-based rows aim at the local server.
        m_up->flashFirmwareUrl(url.replace("SERVER", m_server.baseUrl()));
        // The refusal is checked right after the call, without waiting, so it must be logged
        // inside flashFirmwareUrl.
        QVERIFY(!failures().isEmpty());
        QVERIFY2(failures().first().contains(failure), qPrintable(failures().first()));
        // Lets any request that did get out reach the server before checking that none arrived.
        QTest::qWait(50);
        QCOMPARE(m_server.requestLines(), QList<QByteArray>());
        QCOMPARE(QDir(m_dir->path()).entryList({"escaped*"}), QStringList());
        // Nothing may be written in the test directory or in its parent.
        QVERIFY(!QFile::exists(QDir(m_dir->path()).absoluteFilePath("../escaped.apj")));
    }

    // ---- local files ----

    void localFiles_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("asFileUrl");
        QTest::addColumn<bool>("setFirst");
        QTest::newRow("plain path") << "plain" << false << false;
        // A folder named http makes the path start with "http" without being a URL. Every row also
        // puts a space in a folder name ("my fw").
        QTest::newRow("folder named http") << "http" << false << false;
        QTest::newRow("folder named http, as a file URL") << "http" << true << false;
        QTest::newRow("file URL set, then flashed") << "set" << true << true;
    }
    void localFiles()
    {
        QFETCH(QString, folder);
        QFETCH(bool, asFileUrl);
        QFETCH(bool, setFirst);
        const QByteArray image = pattern(1500, 6);
        QDir(m_dir->path()).mkpath(folder + "/my fw");
        const QString file = write(folder + "/my fw/local.apj", firmwareJson(9, image));
        // Either the plain path or its file URL is handed over, depending on the row.
        const QString given = asFileUrl ? QUrl::fromLocalFile(file).toString() : file;
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        m_server.clearRequests();
        QSignalSpy complete(m_up, &FU::flashComplete);
        if (setFirst) {
            m_up->setFirmwareFilePath(given);
            // A file URL given to setFirmwareFilePath is read back as the plain local path.
            QCOMPARE(m_up->getFirmwareFilePath(), file);
            // Called without an argument, it flashes the path set just before.
            m_up->flashFirmwareUrl();
        } else {
            m_up->flashFirmwareUrl(given);
        }
        QCOMPARE(m_up->getFirmwareFilePath(), file);
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(flashHoldsImage(image));
        // A local file must never cause an HTTP request.
        QCOMPARE(m_server.requestLines(), QList<QByteArray>());
    }

    // ---- search life cycle ----

    void searchLifeCycle()
    {
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        QVERIFY(FU::isSearchActive());
        // write returns the local path of a 1024-byte .bin, so no download takes part.
        m_up->flashFirmwareUrl(write("a.bin", pattern(1024)));
        QSignalSpy complete(m_up, &FU::flashComplete);
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        // Complete: the board booted its firmware and left its bootloader;
        // the search is over and its facts no longer stand.
        QVERIFY(!FU::isSearchActive());
        QVERIFY(!m_up->bootloaderIsFound());
        // A cancel after completion leaves the search off.
        m_up->cancel();
        QVERIFY(!FU::isSearchActive());
        QSignalSpy none(m_up, &FU::noBoardFound);
        m_panel->unplug();
        m_up->startBoardSearch();
        QVERIFY(!m_up->bootloaderIsFound());
        // A fresh search with nothing plugged reports no board, and the earlier bootloader facts
        // stay cleared.
        QVERIFY(none.wait(kWait) || !none.isEmpty());
    }

    // After a failed flash the pages search again (on error()); the board
    // put in place of the failed one is read afresh, and a flash asked
    // before it answers goes to it with its own board id.
    void anotherBoardAfterAFailedFlash()
    {
        const QByteArray image = pattern(3000, 11);
        // The file is built for board 1062 while the first board reports 150, so this flash is
        // refused and nothing is erased.
        const QString file = write("for1062.apj", firmwareJson(1062, image));
        makeController();
        QVERIFY(catalogueSettled());
        QObject scope;
        // Searches again on error() the way the pages do, so the refusal restarts the search.
        connect(m_up, &FU::error, &scope, [this] { m_up->startBoardSearch(); });
        SimBootloader::Config first;
        first.boardId = 150;
        QVERIFY(boardInBootloader(first));
        QSignalSpy errors(m_up, &FU::error);
        m_up->flashFirmwareUrl(file);
        // The refusal may be emitted inside flashFirmwareUrl, so an already recorded error is
        // accepted before waiting.
        QVERIFY(errors.size() == 1 || errors.wait(kWait));
        QCOMPARE(m_sim->eraseCount(), 0);
        QVERIFY(FU::isSearchActive());

        QSignalSpy gone(m_up, &FU::boardGone);
        QSignalSpy none(m_up, &FU::noBoardFound);
        m_panel->unplug();
        // Either signal shows that the controller noticed the unplug.
        QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty() || !none.isEmpty(), kWait);
        // Asked while no board is present, the request is kept pending and raises no new error.
        m_up->flashFirmwareUrl(file);
        QVERIFY(m_up->isFlashPending());
        QCOMPARE(errors.size(), 1);

        SimBootloader::Config second;
        second.boardId = 1062;
        m_sim.reset(new SimBootloader(second));
        QVERIFY(m_sim->start());
        QSignalSpy complete(m_up, &FU::flashComplete);
        // Plugged with the default description. The pending flash must use the new board's id
        // 1062, and the image for 1062 is then accepted.
        m_panel->plug(m_sim->portPath());
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(waitLog("Board ID: 1062"));
        QVERIFY(flashHoldsImage(image));
        QCOMPARE(errors.size(), 1);
    }

    // A second flash in the same run after one that completed: it neither
    // reaches for the closed connection of the first board nor waits for
    // nothing; it says it waits, searches, and flashes the next board
    // plugged in. The first board is no longer named.
    void secondFlashWaitsForTheNextBoard()
    {
        const QByteArray first = pattern(2500, 21);
        const QByteArray second = pattern(2600, 22);
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        // The name comes from the default description "PX4 BL FMU v2.x".
        QCOMPARE(m_up->boardType(), QStringLiteral("PX4 FMU V2"));
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy complete(m_up, &FU::flashComplete);
        QSignalSpy gone(m_up, &FU::boardGone);
        m_up->flashFirmwareUrl(write("first.bin", first));
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(flashHoldsImage(first));
        // Completion lets the board boot its firmware, so it is reported gone once and its type
        // and port are cleared.
        QCOMPARE(gone.size(), 1);
        QCOMPARE(m_up->boardType(), QString());
        QCOMPARE(m_up->boardPort(), QString());
        QVERIFY(!m_up->bootloaderIsFound());
        QVERIFY(!FU::isSearchActive());

        // The booted board leaves; Flash is pressed before the next one comes.
        m_panel->unplug();
        QSignalSpy waiting(m_up, &FU::waitingForBoard);
        QSignalSpy none(m_up, &FU::noBoardFound);
        m_up->flashFirmwareUrl(write("second.bin", second));
        // Pressing Flash with no board emits waitingForBoard once, before the call returns, and
        // turns the search back on.
        QCOMPARE(waiting.size(), 1);
        QVERIFY(m_up->isFlashPending());
        QVERIFY(FU::isSearchActive());
        QVERIFY(none.wait(kWait) || !none.isEmpty());
        QCOMPARE(errors.size(), 0);
        QVERIFY(!m_log->contains("No bootloader connection"));

        m_sim.reset(new SimBootloader);
        QVERIFY(m_sim->start());
        m_panel->plug(m_sim->portPath());
        // Two completions in all: the first board's and this one's.
        QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 2, kWait);
        QVERIFY(flashHoldsImage(second));
        QCOMPARE(errors.size(), 0);
        QVERIFY2(failures().isEmpty(), qPrintable(failures().join('\n')));
    }

    // A board unplugged after it answered and before Flash: the controller
    // says it left and names no board; Flash waits for the next board and
    // flashes it with one plug, nothing failed on the way.
    void boardPulledBeforeFlashWaits()
    {
        const QByteArray image = pattern(2400, 31);
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        QSignalSpy gone(m_up, &FU::boardGone);
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy complete(m_up, &FU::flashComplete);
        pullBoard();
        QVERIFY(gone.wait(kWait) || !gone.isEmpty());
        // Looks for the localized sentence that the board left.
        QVERIFY(waitLog(text("fwBoardLeft")));
        QCOMPARE(m_up->boardType(), QString());
        QCOMPARE(m_up->boardPort(), QString());
        QVERIFY(!m_up->bootloaderIsFound());
        QVERIFY(FU::isSearchActive());

        QSignalSpy waiting(m_up, &FU::waitingForBoard);
        m_up->flashFirmwareUrl(write("after.bin", image));
        // As after a completed flash, the request waits for a board and emits waitingForBoard
        // once.
        QCOMPARE(waiting.size(), 1);
        QVERIFY(m_up->isFlashPending());
        m_sim.reset(new SimBootloader);
        QVERIFY(m_sim->start());
        m_panel->plug(m_sim->portPath());
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(flashHoldsImage(image));
        QCOMPARE(errors.size(), 0);
        QVERIFY2(failures().isEmpty(), qPrintable(failures().join('\n')));
        QVERIFY(!m_log->contains("No bootloader connection"));
    }

    // A board unplugged while its firmware is still being fetched: the fetch
    // is dropped and the flash waits for the next board, which gets the
    // firmware fetched afresh; no "Bootloader not found" when the file lands.
    void boardPulledWhileFetching()
    {
        const QByteArray image = pattern(3300, 61);
        HttpServer::Reply held = ok(firmwareJson(9, image));
        held.held = true;
        m_server.setReply("/held/fw.apj", held);
        makeController();
        QVERIFY(catalogueSettled());
        QVERIFY(boardInBootloader());
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy complete(m_up, &FU::flashComplete);
        QSignalSpy waiting(m_up, &FU::waitingForBoard);
        QSignalSpy gone(m_up, &FU::boardGone);
        m_up->flashFirmwareUrl(m_server.baseUrl() + "/held/fw.apj");
        // The fetch has reached the server and is held there when the board is pulled.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWait);
        pullBoard();
        QVERIFY(gone.wait(kWait) || !gone.isEmpty());
        // The pull turns the running fetch into a pending request: one waitingForBoard.
        QCOMPARE(waiting.size(), 1);
        QVERIFY(m_up->isFlashPending());
        QVERIFY(waitLog(text("fwBoardLeft")));
        // The path gets a fresh, normal reply before the held one is released, so the next board's
        // fetch is answered at once.
        m_server.setReply("/held/fw.apj", ok(firmwareJson(9, image)));
        m_server.releaseHeld();
        m_sim.reset(new SimBootloader);
        QVERIFY(m_sim->start());
        m_panel->plug(m_sim->portPath());
        QVERIFY(complete.wait(kWait) || !complete.isEmpty());
        QVERIFY(flashHoldsImage(image));
        QCOMPARE(errors.size(), 0);
        QVERIFY2(failures().isEmpty(), qPrintable(failures().join('\n')));
    }

    // A board unplugged while it is erased or written: red words that it
    // left and the flash did not complete, one error (the pages record the
    // failed flash on it), nothing green after the failure, no board named.
    void boardPulledMidFlash_data()
    {
        QTest::addColumn<int>("holdCommand");
        QTest::addColumn<int>("holdAt");
        // holdCommand and holdAt go straight into the simulator's config, and holding() turns true
        // once it stops there.
        QTest::newRow("mid-erase") << int(FirmBootloaderHlpr::PROTO_CHIP_ERASE) << 1;
        QTest::newRow("mid-write") << int(FirmBootloaderHlpr::PROTO_PROG_MULTI) << 5;
    }
    void boardPulledMidFlash()
    {
        QFETCH(int, holdCommand);
        QFETCH(int, holdAt);
        makeController();
        QVERIFY(catalogueSettled());
        SimBootloader::Config config;
        config.holdCommand = holdCommand;
        config.holdAt = holdAt;
        QVERIFY(boardInBootloader(config));
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy complete(m_up, &FU::flashComplete);
        // A 6000-byte image to a board set to stop partway through the flash.
        m_up->flashFirmwareUrl(write("pulled.bin", pattern(6000, 41)));
        // The board is pulled only while the simulator holds, so the loss comes during erase or
        // write.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->holding(), kWait);
        pullBoard();
        QVERIFY(errors.wait(kWait) || !errors.isEmpty());
        QVERIFY(waitLog(text("fwBoardLeftMidFlash")));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(complete.size(), 0);
        QVERIFY(!m_log->contains("Rebooting board"));
        QVERIFY(!m_log->contains("Upgrade complete"));
        int firstFailure = -1;
        // The ternary keeps -1 until the first failure entry is met, and the loop condition then
        // stops.
        for (int i = 0; i < m_log->entries.size() && firstFailure < 0; ++i)
            firstFailure = m_log->entries.at(i).startsWith(kFailed) ? i : -1;
        QVERIFY(firstFailure >= 0);
        // No check entry may follow the first failure.
        for (int i = firstFailure; i < m_log->entries.size(); ++i)
            QVERIFY2(!m_log->entries.at(i).startsWith(kCheck), qPrintable(m_log->entries.at(i)));
        QCOMPARE(m_up->boardType(), QString());
        QCOMPARE(m_up->boardPort(), QString());
        QVERIFY(!m_up->boardWriting());
        QVERIFY(!m_up->bootloaderIsFound());
    }

    // A Cancel in the instant the flash reaches the board: taken before the
    // worker's first write, nothing reaches the board and the worker says
    // so; once the erase was sent, the Cancel is refused with words and the
    // flash runs to its outcome. Never "cancelled" and a written board.
    void cancelAtTheFirstWrite_data()
    {
        QTest::addColumn<bool>("beforeTheWrite");
        QTest::newRow("before the first write") << true;
        QTest::newRow("erase sent") << false;
    }
    void cancelAtTheFirstWrite()
    {
        QFETCH(bool, beforeTheWrite);
        makeController();
        QVERIFY(catalogueSettled());
        SimBootloader::Config config;
        // In the second row the simulator holds on the chip erase, so the cancel arrives after the
        // erase was sent.
        if (!beforeTheWrite)
            config.holdCommand = FirmBootloaderHlpr::PROTO_CHIP_ERASE;
        QVERIFY(boardInBootloader(config));
        if (beforeTheWrite) {
            // The hook runs where the worker calls it, just before its first write. It signals the
            // test, then blocks until m_goOn is released.
            m_up->worker()->setBeforeBoardWrite([this] {
                m_atFirstWrite.release();
                m_goOn.acquire();
            });
        }
        QSignalSpy errors(m_up, &FU::error);
        QSignalSpy complete(m_up, &FU::flashComplete);
        QSignalSpy untouched(m_up, &FU::flashStoppedBeforeWriting);
        const QByteArray image = pattern(2000, 51);
        // A snapshot of the flash and the byte count received, so anything the worker sends
        // afterwards can be told apart.
        const QByteArray before = m_sim->flash();
        const int sentBefore = m_sim->received().size();
        m_up->flashFirmwareUrl(write("cancelled.bin", image));
        if (beforeTheWrite) {
            QVERIFY(m_atFirstWrite.tryAcquire(1, kWait));
            // Taken while the worker is held, the cancel succeeds; the worker is then let go and
            // must write nothing.
            QVERIFY(m_up->cancel());
            m_goOn.release();
            QVERIFY(untouched.wait(kWait) || !untouched.isEmpty());
            QVERIFY(waitLog(text("fwNothingWritten")));
            QCOMPARE(m_sim->eraseCount(), 0);
            QCOMPARE(m_sim->programChunkSizes(), QList<int>());
            QCOMPARE(m_sim->flash(), before);
            // Only the reboot of the closed connection reached the board.
            QVERIFY(!m_sim->received().mid(sentBefore).contains(char(FirmBootloaderHlpr::PROTO_CHIP_ERASE)));
            QCOMPARE(complete.size(), 0);
            QVERIFY(!m_log->contains("Upgrade complete"));
            QVERIFY(!m_log->contains("Erasing"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_sim->holding(), kWait);
            // Once the erase was sent, the cancel is refused, with words in the log, and the flash
            // runs on when the simulator is released.
            QVERIFY(!m_up->cancel());
            QVERIFY(m_log->contains(text("fwCancelRefused")));
            m_sim->release();
            QVERIFY(complete.wait(kWait) || !complete.isEmpty());
            QVERIFY(flashHoldsImage(image));
            QVERIFY(waitLog("Upgrade complete"));
            QVERIFY(!m_log->contains("cancelled"));
            QCOMPARE(untouched.size(), 0);
        }
        QCOMPARE(errors.size(), 0);
    }

    void boardsAndSmallInvokables()
    {
        makeController();
        QVERIFY(catalogueSettled());
        m_sim.reset(new SimBootloader);
        QVERIFY(m_sim->start());
        m_panel->plug(m_sim->portPath(), "CubeBlack-BL");
        // A second listed port that is no board.
        m_panel->plugAnother("/dev/null-not-a-board", "PX4 BL FMU v2.x");
        // Each listed port gives one name, from its description.
        QCOMPARE(m_up->availableBoardsName(), (QStringList{"PX4 FMU V2", "PX4 FMU V2"}));
        QCOMPARE(m_up->vehicleTypeFromFirmwareSelectionIndex(0), FU::CopterFirmware);
        QSignalSpy found(m_up, &FU::boardFound);
        m_up->setBoardType("Other");
        // Setting the same board type twice emits boardFound only once.
        m_up->setBoardType("Other");
        QCOMPARE(found.size(), 1);
        QSignalSpy names(m_up, &FU::apmFirmwareNamesChanged);
        m_up->setApmFirmwareNames({"a"});
        m_up->setApmFirmwareNames({"a"});
        m_up->setApmFirmwareNamesBestIndex(3);
        // Two emissions: the first name list, and the best index change. The repeated identical
        // list emits nothing.
        QCOMPARE(names.size(), 2);
    }

    void eraseProgress()
    {
        makeController();
        // After the erase starts, 15 increments fill the bar to 0.5, so each step adds 1/30.
        m_up->firmwareEraseStarted();
        for (int i = 0; i < 15; ++i)
            m_up->increaseEraseCount();
        QCOMPARE(m_bar->value(), 0.5);
        // Download progress is a fraction: 3 of 4 gives 0.75.
        m_up->firmwareDownloadProgress(3, 4);
        QCOMPARE(m_bar->value(), 0.75);
        // A total of 0 leaves the bar where it was, instead of dividing by zero.
        m_up->firmwareDownloadProgress(3, 0);
        QCOMPARE(m_bar->value(), 0.75);
        // With a bar of its own, a fetch never fills the flash's bar.
        rig::ProgressBar download;
        m_up->setDownloadBar(&download);
        m_up->firmwareDownloadProgress(4, 4);
        QCOMPARE(download.value(), 1.0);
        QCOMPARE(m_bar->value(), 0.75);
        // Detached before the local bar goes out of scope.
        m_up->setDownloadBar(nullptr);
    }

private:
    bool flashHoldsImage(const QByteArray &image) const
    {
        // Only the first image.size() bytes of the flash are compared, so the rest of a
        // 262144-byte flash is ignored. Without a simulator the answer is false.
        return m_sim && m_sim->flash().left(image.size()) == image;
    }
};

// QTEST_MAIN runs each private slot with init() and cleanup() around it. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFirmUpController)
#include "tst_firmupcontroller.moc"
