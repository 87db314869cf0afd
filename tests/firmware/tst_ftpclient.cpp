// The MAVLink FTP client (listing, plain and burst downloads with re-reads,
// uploads, folder creation, every error text) against the simulated vehicle's
// FTP server over TCP, with the run's link mask, a temporary folder each side.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimFtpServer.h"
#include "SimVehicle.h"
#include "Wiring.h"
#include "../dispatch/DispatchTestSupport.h"

#include <algorithm>

namespace {
// Bound for every QTRY wait and signal wait in this file.
constexpr int kWait = 10000;
// Long enough that a loaded machine never resends by accident; the timeout
// cases shorten it.
constexpr int kAckMs = 1000;
// Used only by timeouts(), so each silent request is given up on within 40 ms per try.
constexpr int kShortAckMs = 40;

// Xorshift generator: the same size and seed always give the same bytes, and a different seed
// gives different bytes; size 0 gives an empty array.
QByteArray pattern(int size, int seed = 1)
{
    QByteArray bytes(size, '\0');
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x & 0xFF);
    }
    return bytes;
}

// Every signal of the client, in the order they came; at commandComplete
// and bootlogDownloadComplete also what the local file held at that moment.
class EventLog : public QObject
{
public:
    QStringList events;
    // The watched file's contents at commandComplete, or "<missing>" if it could not be opened.
    // This lets a test prove the file was fully written before completion was signalled.
    QByteArray fileAtComplete;
    // Whether the watched file existed when bootlogDownloadComplete arrived.
    bool fileExistedAtBootlog = false;
    QString watchedFile;

    // Every lambda uses the log as its context, so a log stops recording when it is destroyed. A
    // test can create a second log for the next operation and look at it alone.
    explicit EventLog(FileManager *fm)
    {
        connect(fm, &FileManager::commandComplete, this, [this] {
            events << "commandComplete";
            // With no watched file, completion is recorded without reading anything.
            if (watchedFile.isEmpty())
                return;
            QFile f(watchedFile);
            fileAtComplete = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        });
        connect(fm, &FileManager::bootlogDownloadComplete, this, [this] {
            events << "bootlogDownloadComplete";
            fileExistedAtBootlog = QFile::exists(watchedFile);
        });
        connect(fm, &FileManager::commandError, this,
                [this](const QString &text) { events << "error:" + text; });
        connect(fm, &FileManager::nakErrorReceived, this, [this] { events << "nakErrorReceived"; });
        connect(fm, &FileManager::listCommandComplete, this, [this] { events << "listCommandComplete"; });
        connect(fm, &FileManager::startFileUploading, this, [this] { events << "startFileUploading"; });
        connect(fm, &FileManager::fileUploadingDone, this, [this] { events << "fileUploadingDone"; });
    }
    // An operation counts as finished at its first completion or error event; followers such as
    // nakErrorReceived or bootlogDownloadComplete may still arrive, which finish() waits out
    // through settle().
    bool finished() const
    {
        for (const QString &e : events)
            if (e == "commandComplete" || e.startsWith("error:") || e == "listCommandComplete")
                return true;
        return false;
    }
    // Error texts with the six-character "error:" prefix removed, in arrival order.
    QStringList errors() const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith("error:"))
                out << e.mid(6);
        return out;
    }
};
} // namespace

class TestFtpClient : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    QScopedPointer<QTemporaryDir> m_local;
    // Requests sent while the link opened, saved before the first init() clears the server's
    // request log.
    QList<SimFtpServer::Request> m_openingRequests;
    bool m_terrainMadeAtOpen = false;

    // Every test talks to the single process-wide FileManager, so its operation state and ack
    // timeout carry over between tests unless init and cleanup reset them.
    FileManager *fm() const { return FileManager::instance(); }
    SimFtpServer *srv() const { return m_sim->ftp(); }
    QString local(const QString &name) const { return m_local->filePath(name); }

    // Everything the station wrote has reached the vehicle and everything
    // the vehicle answered has been handled: no FTP exchange is in flight.
    void settle()
    {
        // First the client must be Idle and the simulated server must no longer be sending a
        // burst.
        QTRY_COMPARE_WITH_TIMEOUT(fm()->operation(), int(FileManager::Idle), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!srv()->bursting(), kWait);
        // A heartbeat written now and seen by the vehicle shows that everything the station wrote
        // before it has arrived.
        const int before = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > before, kWait);
        // Then the vehicle's send queue must drain, and a status text sent after it must come
        // back. That proves every earlier reply was read by the station.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->sendQueueEmpty(), kWait);
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));
        // Handling those late replies must not have started a new operation.
        QCOMPARE(fm()->operation(), int(FileManager::Idle));
    }

    // Waits for the end of the running operation and for the session reset
    // that follows it.
    void finish(EventLog &log)
    {
        QTRY_VERIFY_WITH_TIMEOUT(log.finished(), kWait);
        settle();
    }

    // The sequence numbers of each logged request with this opcode, in the order the server
    // received them.
    QList<uint16_t> seqs(uint8_t opcode) const
    {
        QList<uint16_t> out;
        for (const auto &r : srv()->requestsOf(opcode))
            out << r.seq;
        return out;
    }

private slots:
    // Opens the link once for the whole run; every test shares this link, the simulated vehicle
    // and its FTP server.
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_work));
        installSubsystemHooks();
        m_sim = dispatchtest::listeningVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        // The byte mask the link uses must be the one this run asked for.
        QCOMPARE(int(LinkConstants::linkByteMask()), linktest::wantedMask());
        // The maker folder without its terrain folder: the link makes it.
        m_sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("Dlogs"), QStringLiteral("Fboot.txt\t12")});
        m_link = MySerialPort::getInstance();
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        // Opening ends with the parameter download, but the terrain folder is created afterwards,
        // so it is waited for separately before settling.
        QVERIFY(done.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(srv()->localPath("TESK/TERRAIN")).isDir(), kWait);
        settle();
        // Kept for linkOpenListsAndCreatesTerrainOnce, since init() clears the request log before
        // every test.
        m_openingRequests = srv()->requests();
        fm()->setAckTimeoutMs(kAckMs);
    }

    // After settle() shows nothing from the last test is in flight, this removes every server
    // fault, loss, limit and bandwidth cap. It also restores the normal ack timeout and gives each
    // test an empty request log and a new local folder.
    void init()
    {
        settle();
        srv()->setSilent(false);
        srv()->loseReplies({});
        srv()->setRandomLoss(0);
        srv()->setBurstLimit(0);
        m_sim->setBandwidth(0);
        fm()->setAckTimeoutMs(kAckMs);
        srv()->clearRequests();
        m_local.reset(new QTemporaryDir());
        QVERIFY(m_local->isValid());
    }

    // A test that fails mid-operation leaves the client busy. Cancelling it keeps the next
    // init()'s settle() from waiting on a non-Idle state, and clearing silent lets replies flow
    // again.
    void cleanup()
    {
        srv()->setSilent(false);
        if (fm()->operation() != FileManager::Idle)
            fm()->cancelFileUploading();
    }

    // ---------------------------------------------------------------- link

    // At link open the maker folder is listed and its missing terrain folder
    // created; a later listing of the same folder creates nothing again.
    void linkOpenListsAndCreatesTerrainOnce()
    {
        // Every request made at opening went to system 0, component 0, from system 255, component
        // 190.
        QList<uint8_t> ops;
        QStringList paths;
        for (const auto &r : m_openingRequests) {
            ops << r.opcode;
            paths << QString::fromLatin1(r.data);
            QCOMPARE(int(r.targetSystem), 0);
            QCOMPARE(int(r.targetComponent), 0);
            QCOMPARE(int(r.fromSystem), 255);
            QCOMPARE(int(r.fromComponent), 190);
        }
        // Two listings of TESK (its single page, then the request at the next offset that ends the
        // list), then the creation of the missing folder.
        const QList<uint8_t> expected {SimFtpServer::ListDirectory, SimFtpServer::ListDirectory,
                                       SimFtpServer::CreateDirectory};
        QCOMPARE(ops, expected);
        QCOMPARE(paths, (QStringList {"TESK", "TESK", "TESK/TERRAIN"}));

        // With the folder removed again, a fresh listing must not recreate it: creation happens
        // only while the link opens.
        QDir(srv()->localPath("TESK/TERRAIN")).removeRecursively();
        EventLog log(fm());
        fm()->listDirectory(QStringLiteral("TESK"));
        finish(log);
        QVERIFY(srv()->requestsOf(SimFtpServer::CreateDirectory).isEmpty());
        QVERIFY(!QFileInfo::exists(srv()->localPath("TESK/TERRAIN")));
    }

    // ------------------------------------------------------------- listing

    void listEntries_data()
    {
        // data is the raw reply bytes; entries is the parsed result; raw is the texts emitted one
        // by one through listEntry; error is the expected failure text, empty when the listing
        // succeeds.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<FileDetails>>("entries");
        QTest::addColumn<QStringList>("raw");
        QTest::addColumn<QString>("error");
        // A folder entry ("D…") carries no size and is stored with 0.
        QTest::newRow("file and folder")
            << QByteArray("Fterrain.dat\t2048\0DTERRAIN\0", 27)
            << QList<FileDetails> {{"terrain.dat", 2048}, {"DTERRAIN", 0}}
            << QStringList {"Fterrain.dat\t2048", "DTERRAIN"} << QString();
        // The lone "S" entry is skipped but still counts toward the next offset: two NULs give a
        // second request at offset 2.
        QTest::newRow("S skipped") << QByteArray("S\0Fa\t1\0", 7) << QList<FileDetails> {{"a", 1}}
                                   << QStringList {"Fa\t1"} << QString();
        QTest::newRow("SX") << QByteArray("SX\0", 3) << QList<FileDetails> {} << QStringList {}
                            << QStringLiteral("Incorrectly formed list entry: 'SX'");
        QTest::newRow("F alone") << QByteArray("F\0", 2) << QList<FileDetails> {} << QStringList {}
                                 << QStringLiteral("Incorrectly formed list entry: 'F'");
        // The entry before the unterminated one is kept and emitted before the error: "Fa\t1" is
        // parsed, "Fb\t2" is not.
        QTest::newRow("no terminator") << QByteArray("Fa\t1\0Fb\t2", 9) << QList<FileDetails> {{"a", 1}}
                                       << QStringList {"Fa\t1"}
                                       << QStringLiteral("Missing NULL termination in list entry");
        // Only the first character is the entry type, so a name that itself starts with F stays
        // whole.
        QTest::newRow("file named F...") << QByteArray("FFlight.bin\t10\0", 15)
                                         << QList<FileDetails> {{"Flight.bin", 10}}
                                         << QStringList {"FFlight.bin\t10"} << QString();
    }
    void listEntries()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<FileDetails>, entries);
        QFETCH(QStringList, raw);
        QFETCH(QString, error);
        // EMPTY holds no entries, so the listing reply is replaced by the fault's ACK carrying
        // data exactly as given.
        m_sim->setFolder(QStringLiteral("EMPTY"), {});
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::ListDirectory;
        f.opcode = SimFtpServer::Ack; // the folder is empty: an ACK in place of its end
        f.rawData = true;
        f.data = data;
        srv()->addFault(f);
        EventLog log(fm());
        QSignalSpy listed(fm(), &FileManager::listEntry);
        fm()->listDirectory(QStringLiteral("EMPTY"));
        finish(log);
        QCOMPARE(fm()->getListEntries(), entries);
        QStringList got;
        for (const auto &args : listed)
            got << args.at(0).toString();
        QCOMPARE(got, raw);
        if (error.isEmpty()) {
            QCOMPARE(log.events, QStringList {"listCommandComplete"});
            // The next page asked for starts after every entry, skipped ones too.
            const auto reqs = srv()->requestsOf(SimFtpServer::ListDirectory);
            QCOMPARE(reqs.size(), 2);
            // For the "file and folder" row, the data holds two NULs, so the second request asks
            // from offset 2.
            QCOMPARE(reqs.at(1).offset, uint32_t(data.count('\0')));
        } else {
            // A malformed entry fails the listing: its text, then nakErrorReceived, and getError()
            // keeps the same text.
            QCOMPARE(log.events, (QStringList {"error:" + error, "nakErrorReceived"}));
            QCOMPARE(fm()->getError(), error);
        }
    }

    // 30 entries need three replies; the listing completes once, at its end,
    // holding every entry in order.
    void listingOverThreePages()
    {
        QStringList entries;
        QList<FileDetails> expected;
        for (int i = 0; i < 30; ++i) {
            // Names are zero-padded to two digits; for example, index 7 gives "Ffile_07.bin\t107".
            entries << QStringLiteral("Ffile_%1.bin\t%2").arg(i, 2, 10, QLatin1Char('0')).arg(100 + i);
            expected << FileDetails {QStringLiteral("file_%1.bin").arg(i, 2, 10, QLatin1Char('0')), quint64(100 + i)};
        }
        m_sim->setFolder(QStringLiteral("TESK/MANY"), entries);
        EventLog log(fm());
        fm()->listDirectory(QStringLiteral("TESK/MANY"));
        finish(log);
        QCOMPARE(log.events, QStringList {"listCommandComplete"});
        QCOMPARE(fm()->getListEntries(), expected);
        QList<uint32_t> offsets;
        for (const auto &r : srv()->requestsOf(SimFtpServer::ListDirectory))
            offsets << r.offset;
        QCOMPARE(offsets.size(), 4); // three pages and the end-of-list NAK
        QCOMPARE(offsets.first(), 0u);
        // The last request starts at 30, just past every entry, and is answered by the end-of-list
        // NAK.
        QCOMPARE(offsets.last(), 30u);
    }

    // Every code of the protocol's error list has its own text.
    void nakTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QStringList texts {"no error", "unknown error", "command failed", "invalid data size",
                                 "invalid session", "no sessions available", "read beyond end of file",
                                 "unknown command", "File already exists on target",
                                 "File is write protected", "File not found"};
        // Code n maps to texts[n]; for example, code 10 gives "File not found". Codes 11 and 255
        // fall outside the list.
        for (int code = 0; code < texts.size(); ++code)
            QTest::addRow("%d", code) << code << texts.at(code);
        QTest::newRow("beyond the list") << 11 << "unknown error code";
        QTest::newRow("255") << 255 << "unknown error code";
    }

    void nakTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(FileManager::nakText(uint8_t(code)), text);
    }

    void missingFolder()
    {
        EventLog log(fm());
        fm()->listDirectory(QStringLiteral("TESK/NOWHERE"));
        finish(log);
        // The NAK's code is turned into its text after "error: ".
        QCOMPARE(log.events, (QStringList {"error:Nak received, error: File not found", "nakErrorReceived"}));
        QVERIFY(fm()->getListEntries().isEmpty());
    }

    // ------------------------------------------------------------ download

    void download_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("size");
        for (bool plain : {true, false}) {
            // Sizes around 239, the payload bytes of one reply: 239 fills exactly one block, 240
            // needs two, and 0 needs none.
            for (int size : {0, 1, 239, 240, 100 * 1024}) {
                QTest::addRow("%s %d", plain ? "plain" : "burst", size) << plain << size;
            }
        }
    }
    void download()
    {
        QFETCH(bool, plain);
        QFETCH(int, size);
        // The size doubles as the seed, so every row's file has different bytes.
        const QByteArray bytes = pattern(size, size);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/data.bin"), bytes));
        EventLog log(fm());
        log.watchedFile = local("data.bin");
        QSignalSpy progress(fm(), &FileManager::commandProgress);
        QVERIFY(fm()->download(QStringLiteral("TESK/data.bin"), QDir(m_local->path()), plain));
        finish(log);
        // Completion comes before bootlogDownloadComplete, and both are reached only after the
        // local file holds every byte.
        QCOMPARE(log.events, (QStringList {"commandComplete", "bootlogDownloadComplete"}));
        QCOMPARE(log.fileAtComplete, bytes);
        QVERIFY(log.fileExistedAtBootlog);
        // Progress ends at 100 for any non-empty file; an empty file sends no progress at all.
        if (size > 0)
            QCOMPARE(progress.last().at(0).toInt(), 100);
        else
            QCOMPARE(progress.count(), 0);
        // Blocks are rounded up: 240 gives (240 + 238) / 239 = 2, and 0 gives 0. A plain read then
        // sends one more ReadFile, the read past the end that stops it.
        const int blocks = (size + 238) / 239;
        if (plain) {
            QCOMPARE(srv()->requestsOf(SimFtpServer::ReadFile).size(), blocks + 1);
            QVERIFY(srv()->requestsOf(SimFtpServer::BurstReadFile).isEmpty());
        } else {
            QVERIFY(srv()->requestsOf(SimFtpServer::ReadFile).isEmpty());
        }
        // The vehicle's session is given back.
        QCOMPARE(srv()->openSessions(), 0);
        QCOMPARE(srv()->requests().last().opcode, uint8_t(SimFtpServer::ResetSessions));
    }

    // Packet 3 of a burst lost: one gap, one ReadFile of a block at its
    // offset, the exact file, and completion once, after the file is written.
    void burstWithLostPacket()
    {
        // Ten full blocks plus 17 bytes, so the file spans 11 blocks.
        const QByteArray bytes = pattern(10 * 239 + 17, 3);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/lost.bin"), bytes));
        QVERIFY(QFile(local("lost.bin")).open(QIODevice::WriteOnly)); // an earlier, empty copy
        srv()->loseReplies({4}); // the open reply, then burst packets 1, 2, 3
        EventLog log(fm());
        log.watchedFile = local("lost.bin");
        QVERIFY(fm()->download(QStringLiteral("TESK/lost.bin"), QDir(m_local->path())));
        finish(log);
        QCOMPARE(srv()->repliesLost(), 1);
        const auto reads = srv()->requestsOf(SimFtpServer::ReadFile);
        QCOMPARE(reads.size(), 1);
        // Burst packet 3 carries bytes from offset 2 × 239 = 478, so the one re-read asks for 239
        // bytes there.
        QCOMPARE(reads.first().offset, uint32_t(2 * 239));
        QCOMPARE(int(reads.first().size), 239);
        QCOMPARE(log.events, (QStringList {"commandComplete", "bootlogDownloadComplete"}));
        // The earlier empty copy is replaced by the exact file before completion is signalled.
        QCOMPARE(log.fileAtComplete, bytes);
    }

    void missingFile()
    {
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/none.bin"), QDir(m_local->path())));
        finish(log);
        QCOMPARE(log.events, (QStringList {"error:Nak received, error: File not found", "nakErrorReceived"}));
        QCOMPARE(fm()->operation(), int(FileManager::Idle));
        // A failed download leaves no local file behind.
        QVERIFY(!QFile::exists(local("none.bin")));
        // The next operation is accepted.
        EventLog next(fm());
        fm()->listDirectory(QStringLiteral("TESK"));
        finish(next);
        QCOMPARE(next.events, QStringList {"listCommandComplete"});
    }

    // The operator stops a running burst: it ends at the next packet and the
    // earlier local file stays as it was.
    void stopByOperator()
    {
        QVERIFY(srv()->putFile(QStringLiteral("TESK/big.bin"), pattern(200 * 239, 9)));
        {
            QFile old(local("big.bin"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        m_sim->setBandwidth(20000); // slow enough to stop in the middle
        EventLog log(fm());
        QSignalSpy progress(fm(), &FileManager::commandProgress);
        QVERIFY(fm()->download(QStringLiteral("TESK/big.bin"), QDir(m_local->path())));
        // The stop is requested only after the first progress report, so data is already flowing
        // when it arrives.
        QVERIFY(progress.wait(kWait));
        fm()->requestStopDownload();
        finish(log);
        QCOMPARE(log.events, (QStringList {"error:Download cancelled by user.", "nakErrorReceived"}));
        QFile f(local("big.bin"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The interrupted download never touched the earlier local file.
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        QCOMPARE(srv()->requests().last().opcode, uint8_t(SimFtpServer::ResetSessions));
    }

    // A stop asked for during a download that then failed before any data
    // does not end the next download.
    void stopDoesNotOutliveItsDownload()
    {
        EventLog failed(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/none.bin"), QDir(m_local->path())));
        // The stop is requested while the open is still in flight; the download then fails with
        // File not found on its own.
        fm()->requestStopDownload();
        finish(failed);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/next.bin"), pattern(500, 5)));
        EventLog log(fm());
        log.watchedFile = local("next.bin");
        QVERIFY(fm()->download(QStringLiteral("TESK/next.bin"), QDir(m_local->path())));
        finish(log);
        // The second download runs to the end, so the earlier stop request did not remain pending.
        QCOMPARE(log.events, (QStringList {"commandComplete", "bootlogDownloadComplete"}));
        QCOMPARE(log.fileAtComplete, pattern(500, 5));
    }

    void stopWhileIdleDoesNothing()
    {
        // A stop with no download running must not be held for the next one.
        fm()->requestStopDownload();
        QVERIFY(srv()->putFile(QStringLiteral("TESK/small.bin"), pattern(10)));
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/small.bin"), QDir(m_local->path()), true));
        finish(log);
        QCOMPARE(log.events, (QStringList {"commandComplete", "bootlogDownloadComplete"}));
    }

    // A reply numbered like the request it answers is a duplicate: dropped,
    // the request resent, and the download goes on to the exact file.
    void staleReplyDropped()
    {
        // A short ack timeout makes the resend come quickly; the seqDelta 0 fault makes one
        // ReadFile reply carry the request's own number.
        fm()->setAckTimeoutMs(200);
        const QByteArray bytes = pattern(600, 6);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/stale.bin"), bytes));
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::ReadFile;
        f.seqDelta = 0;
        srv()->addFault(f);
        EventLog log(fm());
        log.watchedFile = local("stale.bin");
        QVERIFY(fm()->download(QStringLiteral("TESK/stale.bin"), QDir(m_local->path()), true));
        finish(log);
        QCOMPARE(log.events, (QStringList {"commandComplete", "bootlogDownloadComplete"}));
        QCOMPARE(log.fileAtComplete, bytes);
        const QList<uint16_t> reads = seqs(SimFtpServer::ReadFile);
        QVERIFY(reads.size() >= 2);
        QCOMPARE(reads.at(0), reads.at(1)); // the resend keeps its number
    }

    // A sequence jump ends a plain read; in a burst it is accepted.
    void sequenceJump_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << true;
        QTest::newRow("burst") << false;
    }
    void sequenceJump()
    {
        QFETCH(bool, plain);
        const QByteArray bytes = pattern(1000, 7);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/jump.bin"), bytes));
        SimFtpServer::Fault f;
        f.forOpcode = plain ? SimFtpServer::ReadFile : SimFtpServer::BurstReadFile;
        // The reply is numbered one past the expected value: a request numbered 10 expects 11 and
        // receives 12.
        f.seqDelta = 2;
        srv()->addFault(f);
        EventLog log(fm());
        log.watchedFile = local("jump.bin");
        QVERIFY(fm()->download(QStringLiteral("TESK/jump.bin"), QDir(m_local->path()), plain));
        finish(log);
        if (plain) {
            const uint16_t sent = srv()->requestsOf(SimFtpServer::ReadFile).first().seq;
            const QString text = QStringLiteral("Bad sequence number on received message: expected(%1) received(%2)")
                                     .arg(uint16_t(sent + 1))
                                     .arg(uint16_t(sent + 2));
            QCOMPARE(log.events, (QStringList {"error:" + text, "nakErrorReceived"}));
            QCOMPARE(srv()->requests().last().opcode, uint8_t(SimFtpServer::ResetSessions));
            QVERIFY(!QFile::exists(local("jump.bin")));
        } else {
            // In a burst the jump is accepted, and the file is still written exactly.
            QCOMPARE(log.events, (QStringList {"commandComplete", "bootlogDownloadComplete"}));
            QCOMPARE(log.fileAtComplete, bytes);
        }
    }

    void wrongSession()
    {
        QVERIFY(srv()->putFile(QStringLiteral("TESK/session.bin"), pattern(300)));
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::ReadFile;
        // The read reply names session 99 instead of the one that was opened.
        f.session = 99;
        srv()->addFault(f);
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/session.bin"), QDir(m_local->path()), true));
        finish(log);
        QCOMPARE(log.events, (QStringList {"error:Download: Incorrect session returned", "nakErrorReceived"}));
        // The opened session is still returned to the vehicle after the failure.
        QCOMPARE(srv()->openSessions(), 0);
    }

    // No reply: three resends, then the text of the state.
    void timeouts_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<uint8_t>("opcode");
        QTest::addColumn<bool>("sameNumber");
        QTest::addColumn<QString>("error");
        // step picks the operation that timeouts() starts. sameNumber says the resends repeat the
        // first sequence number, which holds for every row except the burst read.
        QTest::newRow("listing") << 0 << uint8_t(SimFtpServer::ListDirectory) << true
                                 << "Timeout waiting for ack: Command failed (2)";
        QTest::newRow("create folder") << 1 << uint8_t(SimFtpServer::CreateDirectory) << true
                                       << "Timeout waiting for ack: Command failed (9)";
        QTest::newRow("open") << 2 << uint8_t(SimFtpServer::OpenFileRO) << true
                              << "Timeout waiting for ack: Download failed";
        QTest::newRow("plain read") << 3 << uint8_t(SimFtpServer::ReadFile) << true
                                    << "Timeout waiting for ack: Download failed";
        QTest::newRow("burst read") << 4 << uint8_t(SimFtpServer::BurstReadFile) << false
                                    << "Timeout waiting for ack: Download failed";
        // Both upload rows share step 5; the faults decide which request goes unanswered,
        // CreateFile here and WriteFile in the next row.
        QTest::newRow("create file") << 5 << uint8_t(SimFtpServer::CreateFile) << true
                                     << "Timeout waiting for ack: Upload failed";
        QTest::newRow("write") << 5 << uint8_t(SimFtpServer::WriteFile) << true
                               << "Timeout waiting for ack: Upload failed";
    }
    void timeouts()
    {
        QFETCH(int, step);
        QFETCH(uint8_t, opcode);
        QFETCH(bool, sameNumber);
        QFETCH(QString, error);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/t.bin"), pattern(100)));
        QFile up(local("up.bin"));
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write(pattern(100));
        up.close();
        // Four silent faults swallow the first request and its three resends, so none of them is
        // answered.
        for (int i = 0; i < 4; ++i) {
            SimFtpServer::Fault f;
            f.forOpcode = opcode;
            f.silent = true;
            srv()->addFault(f);
        }
        fm()->setAckTimeoutMs(kShortAckMs);
        EventLog log(fm());
        switch (step) {
        case 0: fm()->listDirectory(QStringLiteral("TESK")); break;
        case 1: fm()->createDirectory(QStringLiteral("TESK/NEW")); break;
        case 2: QVERIFY(fm()->download(QStringLiteral("TESK/t.bin"), QDir(m_local->path()))); break;
        case 3: QVERIFY(fm()->download(QStringLiteral("TESK/t.bin"), QDir(m_local->path()), true)); break;
        case 4: QVERIFY(fm()->download(QStringLiteral("TESK/t.bin"), QDir(m_local->path()))); break;
        default: QVERIFY(fm()->upload(QStringLiteral("TESK"), QFileInfo(local("up.bin")))); break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!log.errors().isEmpty(), kWait);
        QCOMPARE(log.errors().first(), error);
        fm()->setAckTimeoutMs(kAckMs);
        settle();
        const QList<uint16_t> numbers = seqs(opcode);
        // Four numbers in all: a burst counts up (for example 5, 6, 7, 8), and every other request
        // repeats its first number (5, 5, 5, 5).
        QCOMPARE(numbers.size(), 4);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(numbers.at(i), sameNumber ? numbers.at(0) : uint16_t(numbers.at(0) + i));
    }

    // ------------------------------------------------------------- hostile

    // A size field above the data field's 239 bytes is cut to 239.
    void oversizedReplyCut()
    {
        const QByteArray bytes = pattern(478, 8);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/big.bin"), bytes));
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::ReadFile;
        // The first ReadFile reply claims 250 bytes. Reading only 239 keeps the 478-byte file
        // exact.
        f.size = 250;
        srv()->addFault(f);
        EventLog log(fm());
        log.watchedFile = local("big.bin");
        QVERIFY(fm()->download(QStringLiteral("TESK/big.bin"), QDir(m_local->path()), true));
        finish(log);
        QCOMPARE(log.fileAtComplete, bytes);
    }

    // An offset far past the file fails the download instead of growing the
    // buffer; with an announced size of 0, past the sane bound.
    void offsetBeyondFile_data()
    {
        QTest::addColumn<bool>("sizeZero");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("error");
        // 1u << 30 is 1073741824 against a 1000-byte file. In the second row, the open reply
        // announces size 0 and the offset is 0xFFFFFF00, that is 4294967040.
        QTest::newRow("beyond size") << false << qint64(1u << 30)
                                     << "Download: Offset returned (1073741824) lies beyond the file's size (1000)";
        QTest::newRow("size 0") << true << qint64(0xFFFFFF00u)
                                << "Download: Offset returned (4294967040) lies beyond the file's size (0)";
    }
    void offsetBeyondFile()
    {
        QFETCH(bool, sizeZero);
        QFETCH(qint64, offset);
        QFETCH(QString, error);
        QVERIFY(srv()->putFile(QStringLiteral("TESK/far.bin"), pattern(1000)));
        if (sizeZero) {
            SimFtpServer::Fault open;
            open.forOpcode = SimFtpServer::OpenFileRO;
            open.rawData = true;
            // Four zero bytes as the open reply's data make the announced size read as 0.
            open.data = QByteArray(4, '\0');
            srv()->addFault(open);
        }
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::BurstReadFile;
        f.offset = offset;
        srv()->addFault(f);
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/far.bin"), QDir(m_local->path())));
        finish(log);
        QCOMPARE(log.errors(), QStringList {error});
        // The failed download leaves no local file.
        QVERIFY(!QFile::exists(local("far.bin")));
    }

    // A file that ends before the size its open reply announced: the missing
    // tail is asked for once and the download fails, instead of asking forever.
    void fileShorterThanAnnounced()
    {
        QVERIFY(srv()->putFile(QStringLiteral("TESK/short.bin"), pattern(1000)));
        SimFtpServer::Fault open;
        open.forOpcode = SimFtpServer::OpenFileRO;
        open.rawData = true;
        open.data = QByteArray::fromHex("d0070000"); // 2000
        srv()->addFault(open);
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/short.bin"), QDir(m_local->path())));
        finish(log);
        QCOMPARE(log.errors(),
                 QStringList {QStringLiteral("Download: the file ended at offset 1000, before its announced size (2000)")});
        // The burst stops at 1000 bytes; a single ReadFile at offset 1000 asks for the tail, gets
        // nothing, and the download fails instead of retrying.
        const auto reads = srv()->requestsOf(SimFtpServer::ReadFile);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().offset, 1000u);
        QVERIFY(!QFile::exists(local("short.bin")));
    }

    void refusedLocalNames_data()
    {
        QTest::addColumn<QString>("path");
        // Each path leaves no usable local name: nothing after the slash, ".", "..", or a bare
        // "..".
        QTest::newRow("ends with /") << "TESK/";
        QTest::newRow(".") << "TESK/.";
        QTest::newRow("..") << "TESK/..";
        QTest::newRow("bare ..") << "..";
    }
    void refusedLocalNames()
    {
        QFETCH(QString, path);
        EventLog log(fm());
        // Refused before any request: download returns false, the error is emitted at once, the
        // client stays Idle and the server logs nothing.
        QVERIFY(!fm()->download(path, QDir(m_local->path())));
        QCOMPARE(log.errors(), QStringList {QStringLiteral("Download: no usable local file name in (%1)").arg(path)});
        QCOMPARE(fm()->operation(), int(FileManager::Idle));
        QVERIFY(srv()->requests().isEmpty());
    }

    void unwritableLocalFolder()
    {
        QVERIFY(srv()->putFile(QStringLiteral("TESK/w.bin"), pattern(50)));
        // This folder does not exist, so opening the local file fails; the error names the folder
        // with the file name appended.
        const QString folder = m_local->filePath("missing/deeper");
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("TESK/w.bin"), QDir(folder)));
        finish(log);
        QCOMPARE(log.errors(), QStringList {QStringLiteral("Unable to open local file for writing (%1)").arg(folder + "/w.bin")});
        QVERIFY(!log.events.contains("commandComplete"));
    }

    // Replies the station must not take: sent by another system, or
    // addressed to another station. Each carries a forged entry; it is
    // ignored, the request resent and the real answer taken. A reply
    // addressed to every system is taken at once.
    void repliesMeantForOthers_data()
    {
        QTest::addColumn<int>("sourceSystem");
        QTest::addColumn<int>("targetSystem");
        QTest::addColumn<bool>("taken");
        // Each row alters one address field of the reply; -1 marks a field the row does not alter.
        // A target of 0 addresses every system.
        QTest::newRow("from another system") << 2 << -1 << false;
        QTest::newRow("to another station") << -1 << 42 << false;
        QTest::newRow("to everyone") << -1 << 0 << true;
    }
    void repliesMeantForOthers()
    {
        QFETCH(int, sourceSystem);
        QFETCH(int, targetSystem);
        QFETCH(bool, taken);
        m_sim->setFolder(QStringLiteral("TESK/OTHER"), {QStringLiteral("Fx.bin\t5")});
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::ListDirectory;
        f.sourceSystem = sourceSystem;
        f.targetSystem = targetSystem;
        f.rawData = true;
        f.data = QByteArray("Fforged\t1\0", 10);
        srv()->addFault(f);
        EventLog log(fm());
        fm()->listDirectory(QStringLiteral("TESK/OTHER"));
        finish(log);
        QCOMPARE(log.events, QStringList {"listCommandComplete"});
        const auto first = srv()->requestsOf(SimFtpServer::ListDirectory);
        // Requests at offset 0 are the first page request and its resends; two or more show that
        // the forged reply was ignored and the request sent again.
        const int resent = int(std::count_if(first.begin(), first.end(), [](const auto &r) { return r.offset == 0; }));
        if (taken) {
            QCOMPARE(fm()->getListEntries(), (QList<FileDetails> {{"forged", 1}}));
        } else {
            QCOMPARE(fm()->getListEntries(), (QList<FileDetails> {{"x.bin", 5}}));
            QVERIFY(resent >= 2);
        }
    }

    void unknownOpcode()
    {
        SimFtpServer::Fault f;
        f.forOpcode = SimFtpServer::ListDirectory;
        // The listing reply comes back with opcode 77, which the client does not know.
        f.opcode = 77;
        srv()->addFault(f);
        EventLog log(fm());
        fm()->listDirectory(QStringLiteral("TESK"));
        finish(log);
        QCOMPARE(log.events, (QStringList {"error:Unknown opcode returned from server: 77", "nakErrorReceived"}));
        QCOMPARE(srv()->requests().last().opcode, uint8_t(SimFtpServer::ResetSessions));
        // Not stuck: the next operation runs.
        EventLog next(fm());
        fm()->listDirectory(QStringLiteral("TESK"));
        finish(next);
        QCOMPARE(next.events, QStringList {"listCommandComplete"});
    }

    // The vehicle's paths stay inside its folder: ".." above its root
    // names nothing, even where a file of that name exists beside it.
    void vehiclePathsStayInside()
    {
        const QString root = srv()->root();
        // beside.bin sits in the parent folder of the server's root, which "../beside.bin" would
        // reach if paths could leave the root.
        QFile outside(QFileInfo(root).absolutePath() + "/beside.bin");
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
        outside.close();
        EventLog log(fm());
        QVERIFY(fm()->download(QStringLiteral("../beside.bin"), QDir(m_local->path()), true));
        finish(log);
        // Removed before the checks, so a failing check does not leave the file behind.
        outside.remove();
        QCOMPARE(log.errors(), QStringList {QStringLiteral("Nak received, error: File not found")});
        QVERIFY(!QFile::exists(local("beside.bin")));
    }

    // --------------------------------------------------------------- upload

    void upload478()
    {
        const QByteArray bytes = pattern(478, 4);
        // An empty TERRAIN folder on the vehicle to upload into.
        m_sim->setFolder(QStringLiteral("TESK/TERRAIN"), {});
        QFile file(local("terrain.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EventLog log(fm());
        QVERIFY(fm()->upload(QStringLiteral("TESK/TERRAIN"), QFileInfo(file.fileName())));
        finish(log);
        QCOMPARE(log.events.join(','), QStringLiteral("startFileUploading,commandComplete,fileUploadingDone"));
        // After the upload, the progress bar value is exactly 1.0 and the terrain upload flag is
        // clear.
        QCOMPARE(fm()->getProgressBarValue(), 1.0f);
        QVERIFY(!fm()->isTerrainFileUploading());
        const auto writes = srv()->requestsOf(SimFtpServer::WriteFile);
        // 478 bytes go out in two 239-byte writes, at offsets 0 and 239.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).offset, 0u);
        QCOMPARE(int(writes.at(0).size), 239);
        QCOMPARE(writes.at(1).offset, 239u);
        QCOMPARE(int(writes.at(1).size), 239);
        QCOMPARE(QString::fromLatin1(srv()->requestsOf(SimFtpServer::CreateFile).first().data),
                 QStringLiteral("TESK/TERRAIN/terrain.dat"));
        QCOMPARE(srv()->fileBytes(QStringLiteral("TESK/TERRAIN/terrain.dat")), bytes);
        QCOMPARE(srv()->openSessions(), 0);
    }

    void uploadRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << 0;
        QTest::newRow("unreadable") << 1;
        QTest::newRow("a folder") << 2;
    }
    void uploadRefused()
    {
        QFETCH(int, kind);
        const QString path = local("nothing.dat");
        // Kind 0 creates an empty file, kind 1 creates nothing so the path is absent, and kind 2
        // creates a folder with that name.
        if (kind == 0)
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        if (kind == 2)
            QVERIFY(QDir(m_local->path()).mkdir("nothing.dat"));
        EventLog log(fm());
        QVERIFY(!fm()->upload(QStringLiteral("TESK"), QFileInfo(path)));
        // The "not readable" text names the local folder, not the file path.
        const QString error = kind == 0 ? QStringLiteral("Unable to read data from local file (%1)").arg(path)
            : kind == 1 ? QStringLiteral("File (%1) is not readable for upload").arg(m_local->path())
                        : QStringLiteral("Unable to open local file for upload (%1)").arg(path);
        QCOMPARE(log.errors(), QStringList {error});
        QCOMPARE(fm()->operation(), int(FileManager::Idle));
        QVERIFY(srv()->requests().isEmpty());
    }

    void uploadFailures_data()
    {
        QTest::addColumn<uint8_t>("opcode");
        QTest::addColumn<int>("nak");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("error");
        // NAK codes 9 and 3 give the texts at those positions in the protocol's list: write
        // protected and invalid data size.
        QTest::newRow("NAK creating") << uint8_t(SimFtpServer::CreateFile) << 9 << qint64(-1)
                                      << "Nak received creating file, error: File is write protected";
        QTest::newRow("wrong offset") << uint8_t(SimFtpServer::WriteFile) << -1 << qint64(1000)
                                      << "Write: Offset returned (1000) differs from offset requested (0)";
        QTest::newRow("NAK writing") << uint8_t(SimFtpServer::WriteFile) << 3 << qint64(-1)
                                     << "Nak received, error: invalid data size";
    }
    void uploadFailures()
    {
        QFETCH(uint8_t, opcode);
        QFETCH(int, nak);
        QFETCH(qint64, offset);
        QFETCH(QString, error);
        QFile file(local("u.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pattern(300));
        file.close();
        SimFtpServer::Fault f;
        f.forOpcode = opcode;
        f.nak = nak;
        f.offset = offset;
        srv()->addFault(f);
        EventLog log(fm());
        QVERIFY(fm()->upload(QStringLiteral("TESK"), QFileInfo(file.fileName())));
        finish(log);
        QCOMPARE(log.errors(), QStringList {error});
        QVERIFY(!log.events.contains("commandComplete"));
        QVERIFY(!log.events.contains("fileUploadingDone"));
        // Every failing upload still returns its session to the vehicle.
        QCOMPARE(srv()->openSessions(), 0);
    }

    // ------------------------------------------------------------------ busy

    // While each operation waits for its reply, every other is refused with
    // its busy text and the running one is left alone.
    void busyTexts_data()
    {
        QTest::addColumn<int>("running");
        QTest::newRow("listing") << 0;
        QTest::newRow("download") << 1;
        QTest::newRow("upload") << 2;
        QTest::newRow("create folder") << 3;
    }
    void busyTexts()
    {
        QFETCH(int, running);
        QFile file(local("b.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pattern(10));
        file.close();
        QVERIFY(srv()->putFile(QStringLiteral("TESK/b.bin"), pattern(10)));
        // A silent server keeps the first operation waiting for its reply for the rest of the
        // test.
        srv()->setSilent(true);
        switch (running) {
        case 0: fm()->listDirectory(QStringLiteral("TESK")); break;
        case 1: QVERIFY(fm()->download(QStringLiteral("TESK/b.bin"), QDir(m_local->path()))); break;
        case 2: QVERIFY(fm()->upload(QStringLiteral("TESK"), QFileInfo(file.fileName()))); break;
        default: fm()->createDirectory(QStringLiteral("TESK/X")); break;
        }
        const int state = fm()->operation();
        QVERIFY(state != FileManager::Idle);
        EventLog log(fm());
        fm()->listDirectory(QStringLiteral("TESK"));
        QVERIFY(!fm()->download(QStringLiteral("TESK/b.bin"), QDir(m_local->path())));
        QVERIFY(!fm()->download(QStringLiteral("TESK/b.bin"), QDir(m_local->path()), true));
        QVERIFY(!fm()->upload(QStringLiteral("TESK"), QFileInfo(file.fileName())));
        fm()->createDirectory(QStringLiteral("TESK/Y"));
        const QString wait = QStringLiteral("Command not sent. Waiting for previous command to complete.");
        const QString busy = QStringLiteral("UAS File manager busy. Try again later");
        // The listing and both downloads report the waiting text; the upload and folder creation
        // report the busy text.
        QCOMPARE(log.errors(), (QStringList {wait, wait, wait, busy, busy}));
        QCOMPARE(fm()->operation(), state);
        // Cancelling returns the client to Idle at once, while the server is still silent.
        fm()->cancelFileUploading();
        QCOMPARE(fm()->operation(), int(FileManager::Idle));
        srv()->setSilent(false);
        settle();
    }
};

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
