// The onboard log list, download, erase and signatures of LogDownloadController
// against the simulated vehicle's log server and command channel, over TCP
// (or, with SKYHOLD_TEST_LOG_LINK=pty, a pseudo-terminal) with the run's mask.

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/resource.h>
#include <csignal>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "CommLinkSettings.h"
#include "FramePacker.h"
#include "GCSLogEntry.h"
#include "GCSLogModel.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "SettingsHandler.h"
#include "LogDownloadController.h"
#include "MySerialPort.h"
#include "OnboardLogSupport.h"
#include "SerialPortLister.h"
#include "SimCommander.h"
#include "SimLogServer.h"
#include "SimVehicle.h"
#include "Wiring.h"
#include "../dispatch/DispatchTestSupport.h"

using namespace onboardlogs;

namespace {
constexpr int kWait = 20000;

// Runs the event loop (QTest's waits sleep 10 ms between rounds, which
// would pace the vehicle's data to a hundred frames a second) until the
// condition holds; false after ms.
bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

mavlink_message_t logEntry(uint16_t id, uint16_t numLogs, uint32_t size, uint32_t time,
                           uint8_t component = 1)
{
    mavlink_message_t msg;
    mavlink_msg_log_entry_pack(1, component, &msg, id, numLogs, uint16_t(numLogs), time, size);
    return msg;
}

mavlink_message_t logData(uint16_t id, uint32_t ofs, const QByteArray &data)
{
    uint8_t buf[90] = {};
    std::memcpy(buf, data.constData(), size_t(qMin(90, data.size())));
    mavlink_message_t msg;
    mavlink_msg_log_data_pack(1, 1, &msg, id, ofs, uint8_t(data.size()), buf);
    return msg;
}
} // namespace

class TestOnboardLogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QTemporaryDir m_home;
    SimVehicle *m_sim = nullptr;
    SimCommander *m_commander = nullptr;
    MySerialPort *m_link = nullptr;
    QScopedPointer<QTemporaryDir> m_folder;
    int m_marks = 0;
    bool m_pty = false;

    LogDownloadController *ctl() const { return LogDownloadController::instance(); }
    SimLogServer *srv() const { return m_sim->logs(); }
    GCSLogModel *model() const { return ctl()->model(); }
    uint8_t mask() const { return uint8_t(linktest::wantedMask()); }

    // Lists the vehicle's logs and waits for the whole list. The vehicle
    // answers every entry: the list ends when they are all in, never on the
    // list wait (a busy machine may take longer than any wait).
    bool listed(int count)
    {
        ctl()->setTimings({kWait, ctl()->timings().progressMs});
        ctl()->refresh();
        if (!waitUntil([this] { return !ctl()->requestingList(); }, kWait))
            return false;
        if (model()->count() != count) {
            qWarning() << "listed" << model()->count() << "wanted" << count;
            return false;
        }
        for (int i = 0; i < count; ++i)
            if (!model()->get(i)->received())
                return false;
        return true;
    }

    // Downloads the log at row into the suite's folder; its bytes, or a
    // null array when it did not end "Downloaded".
    QByteArray downloaded(int row)
    {
        QSignalSpy done(ctl(), &LogDownloadController::logdownloadcomplete);
        ctl()->togleSelected(row);
        ctl()->download(m_folder->path());
        if (!waitUntil([this] { return !ctl()->downloadingLogs(); }, 120000))
            return QByteArray();
        if (model()->get(row)->status() != QLatin1String("Downloaded") || done.count() != 1)
            return QByteArray();
        return fileBytes(ctl()->lastSavedFile());
    }

    QStringList folderEntries() const
    {
        return QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);
    }

    QList<mavlink_log_request_list_t> listRequests() const
    {
        QList<mavlink_log_request_list_t> out;
        for (const auto &r : m_sim->receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_LIST)) {
            mavlink_log_request_list_t l;
            mavlink_msg_log_request_list_decode(&r.msg, &l);
            out << l;
        }
        return out;
    }

    // Sends 255/1 frames that go nowhere useful until the next one of that
    // identity carries `seq`.
    void alignSequence(uint8_t seq)
    {
        while (true) {
            const QByteArray probe = FramePacker::pack(255, 1, MAVLINK_MSG_ID_HEARTBEAT,
                                                       mavlink_heartbeat_t {},
                                                       MAVLINK_MSG_ID_HEARTBEAT_MIN_LEN,
                                                       MAVLINK_MSG_ID_HEARTBEAT_LEN,
                                                       MAVLINK_MSG_ID_HEARTBEAT_CRC);
            // The writer numbers and masks in place: the frame tells the
            // number it got.
            QByteArray frame = probe;
            m_link->sendMaskedBytes(frame.data(), frame.size());
            const uint8_t got = uint8_t(uchar(frame.at(4)) ^ mask());
            if (uint8_t(got + 1) == seq)
                return;
        }
    }

    // A new pseudo-terminal of the same vehicle, chosen as the link's port.
    bool plugPty()
    {
        if (!m_sim->openPty())
            return false;
        const QString path = m_sim->ptyPath();
        SerialPortLister::setProvider([path] {
            return QList<SerialPortEntry> {{path, QStringLiteral("sim"), 1}};
        });
        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
        m_link->setInterFace(MySerialPort::SerialKind);
        return true;
    }

    // Opens the chosen link; true once the vehicle's parameters are in.
    bool connected()
    {
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->openSerialPort();
        return done.wait(kWait);
    }

    // One heartbeat starts a short telemetry wait; none follows.
    void fallSilent()
    {
        m_link->setTimeUnitMs(50);
        m_link->setTelemTimeOut(SettingsHandler::kDefaultDisconnectTimeS);
        m_sim->sendHeartbeat();
    }

    // The silent vehicle beats again on the link still open; true once its
    // parameters are read anew.
    bool answersAgain()
    {
        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        QSignalSpy read(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_sim->sendHeartbeat();
        return read.wait(kWait);
    }

    static QString words(const char *key)
    {
        return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
    }

private slots:
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        // Signatures go to the home folder's Downloads: a private one, even
        // when the suite runs outside CTest.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_pty = qgetenv("SKYHOLD_TEST_LOG_LINK") == "pty";
        QVERIFY(linktest::enterWorkdir(m_work));
        installSubsystemHooks();
        if (m_pty) {
            m_sim = new SimVehicle(this);
            m_sim->setMask(mask());
            m_sim->setCommandOffset(uint16_t(linktest::wantedOffset()));
            m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
            m_link = MySerialPort::getInstance();
            QVERIFY(plugPty());
            QVERIFY(connected());
        } else {
            m_sim = dispatchtest::connectToVehicle(
                this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}}, kWait);
            QVERIFY(m_sim);
            m_link = MySerialPort::getInstance();
        }
        m_commander = new SimCommander(m_sim, 1, 1, this);
        QCOMPARE(int(LinkConstants::linkByteMask()), linktest::wantedMask());
    }

    void init()
    {
        ctl()->cancel();
        ctl()->setTimings({5000, 500});
        srv()->setSilent(false);
        srv()->setDuplicates(false);
        srv()->loseData({});
        srv()->setRandomLoss(0);
        srv()->setFirstId(1);
        srv()->setLogIds({});
        srv()->setListReversed(false);
        srv()->shortenData({}, 0);
        srv()->setRepeatingFirstBin(false);
        srv()->setDataEnd(-1);
        srv()->setListedSize(-1);
        srv()->setKeepsLogsOnErase(false);
        srv()->setLogs({});
        m_sim->setBandwidth(0);
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, {});
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_DATA, {});
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        QTRY_VERIFY_WITH_TIMEOUT(!srv()->streaming(), kWait);
        // What the vehicle answered an earlier case's request is read now,
        // with nothing asked: read after this case's request, an empty
        // list's answer would pass for this one's. A text sent after it
        // arrives after it.
        const QString mark = QStringLiteral("case mark %1").arg(++m_marks);
        QSignalSpy texts(MySerialPort::getInstance(), &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(mark);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(texts.cbegin(), texts.cend(),
                                             [&mark](const QList<QVariant> &t) { return t.at(1).toString() == mark; }),
                                 kWait);
        m_sim->clearReceived();
        m_folder.reset(new QTemporaryDir());
        QVERIFY(m_folder->isValid());
    }

    void cleanup()
    {
        ctl()->cancel();
        m_sim->setBandwidth(0);
        m_link->setTimeUnitMs(dispatchtest::kSlowUnitMs);
        m_link->setTelemTimeOut(SettingsHandler::kDefaultDisconnectTimeS);
    }

    // ------------------------------------------------------------- frames

    // Each request byte for byte before masking, computed by hand from the
    // message definitions, with 255/1's own sequence number. The vehicle's
    // answers are fed in by hand so that nothing but the action sends.
    void frames_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("seq");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("refresh") << "refresh" << 0
            << QByteArray::fromHex("fd050000 00ff0175 00000000 0a0001f3 82");
        QTest::newRow("first request, 100-byte log 1") << "first" << 1
            << QByteArray::fromHex("fd0b0000 01ff0177 00000000 0000b400 00000100 01180e");
        QTest::newRow("erase") << "erase" << 2
            << QByteArray::fromHex("fd010000 02ff0179 000001ff 45");
        QTest::newRow("re-request of bin 7") << "rerequest" << 3
            << QByteArray::fromHex("fd0b0000 03ff0177 00007602 00005a00 00000100 01ce1a");
    }

    void frames()
    {
        QFETCH(QString, action);
        QFETCH(int, seq);
        QFETCH(QByteArray, frame);
        // Nothing answers: this case plays the vehicle.
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_DATA, [](const mavlink_message_t &) { return true; });
        ctl()->setTimings({100000, 100000});
        const uint32_t wanted = action == "refresh" ? MAVLINK_MSG_ID_LOG_REQUEST_LIST
            : action == "erase"                     ? MAVLINK_MSG_ID_LOG_ERASE
                                                    : MAVLINK_MSG_ID_LOG_REQUEST_DATA;
        const uint32_t size = action == "first" ? 100 : 900;
        if (action != "refresh") {
            ctl()->refresh();
            ctl()->_logEntry(logEntry(1, 1, size, 1700000000));
            QVERIFY(!ctl()->requestingList());
        }
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        alignSequence(uint8_t(action == "rerequest" ? seq - 1 : seq));
        if (action == "refresh") {
            ctl()->refresh();
        } else if (action == "erase") {
            ctl()->eraseAll();
        } else {
            ctl()->togleSelected(0);
            ctl()->download(m_folder->path());
            if (action == "rerequest") {
                const QByteArray bytes = pattern(int(size));
                for (int bin = 0; bin < 10; ++bin)
                    if (bin != 7)
                        ctl()->_logData(logData(1, uint32_t(bin * 90), bytes.mid(bin * 90, 90)));
                ctl()->_processDownload();
            }
        }
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        const QList<QByteArray> sent = logFrames(m_sim->wireBytes(), mask(), wanted);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().toHex(), frame.toHex());
    }

    // ---------------------------------------------------------------- list

    void emptyVehicle()
    {
        QSignalSpy listing(ctl(), &LogDownloadController::requestingListChanged);
        ctl()->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!ctl()->requestingList(), kWait);
        QCOMPARE(model()->count(), 0);
        QCOMPARE(listRequests().size(), 1);
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Complete);
    }

    // No answer at all: the list request ends when its wait runs out,
    // empty, without asking again.
    void silentVehicle()
    {
        srv()->setLogs({{pattern(100), 1}});
        srv()->setSilent(true);
        ctl()->setTimings({300, 100});
        ctl()->refresh();
        QVERIFY(ctl()->requestingList());
        QTRY_VERIFY_WITH_TIMEOUT(!ctl()->requestingList(), kWait);
        QCOMPARE(model()->count(), 0);
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        QCOMPARE(listRequests().size(), 1);
        // Not the same as a vehicle without logs.
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Unanswered);
    }

    // The station's own stall (the whole program held up, as on a loaded
    // machine) between the list request and the reading of its answer is no
    // silence of the vehicle's: the list's wait runs on by the stall and the
    // whole list is read, not said unanswered. The vehicle answers at once
    // and the stall follows, so its answer waits unread when the wait's time
    // is over.
    void stallBeforeTheListIsRead()
    {
        srv()->setLogs({{pattern(100), 1700000000}, {pattern(200), 1700003600}});
        ctl()->setTimings({300, 100});
        auto stalled = std::make_shared<bool>(false);
        SimLogServer *server = srv();
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [stalled, server](const mavlink_message_t &msg) {
            server->handle(msg);
            if (!std::exchange(*stalled, true))
                QThread::msleep(1000);
            return true;
        });
        ctl()->refresh();
        QString why;
        const bool ended = waitreport::waitFor([this] { return !ctl()->requestingList(); }, kWait,
                                               QStringLiteral("the list's end"),
                                               [this] { return waitreport::linkState(m_sim); }, &why);
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, nullptr);
        QVERIFY2(ended, qPrintable(why));
        QVERIFY(*stalled);
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Complete);
        QCOMPARE(model()->count(), 2);
    }

    // 25 logs: 0 through 10 first (the vehicle answers 1 to 10), then,
    // after the short wait, the rest by their numbers. The case plays the
    // vehicle, so that only the station's own short wait sets the pace.
    void twentyFiveLogs()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        ctl()->setTimings({kWait, 100});
        ctl()->refresh();
        for (uint16_t id = 1; id <= 10; ++id)
            ctl()->_logEntry(logEntry(id, 25, 100u + id - 1, 1600000000u + (id - 1) * 60u));
        QVERIFY(ctl()->requestingList());
        QTRY_COMPARE_WITH_TIMEOUT(listRequests().size(), 2, kWait);
        for (uint16_t id = 11; id <= 25; ++id)
            ctl()->_logEntry(logEntry(id, 25, 100u + id - 1, 1600000000u + (id - 1) * 60u));
        QVERIFY(!ctl()->requestingList());
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        const auto requests = listRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(int(requests.at(0).start), 0);
        QCOMPARE(int(requests.at(0).end), 10);
        QCOMPARE(int(requests.at(1).start), 11);
        QCOMPARE(int(requests.at(1).end), 25);
        QCOMPARE(ctl()->idBase(), 1);
        QCOMPARE(model()->count(), 25);
        for (int i = 0; i < 25; ++i) {
            QCOMPARE(model()->get(i)->size(), uint(100 + i));
            QCOMPARE(model()->get(i)->status(), QStringLiteral("Available"));
        }
    }

    // The vehicle's own log server pages a long list the same way.
    void twentyFiveLogsFromTheVehicle()
    {
        QList<SimLogServer::Log> logs;
        for (int i = 0; i < 25; ++i)
            logs.append({pattern(100 + i, quint32(i)), quint32(1600000000 + i * 60)});
        srv()->setLogs(logs);
        QVERIFY(listed(25));
        const auto requests = listRequests();
        QCOMPARE(int(requests.at(0).start), 0);
        QCOMPARE(int(requests.at(0).end), 10);
        QCOMPARE(int(requests.at(1).start), 11);
        QCOMPARE(int(requests.at(1).end), 25);
        for (int i = 0; i < 25; ++i)
            QCOMPARE(model()->get(i)->size(), uint(100 + i));
    }

    // A list that stops after its first answer is asked for three more
    // times, then the missing rows read "Error". The case plays the
    // vehicle: nothing answers the later requests, so no wait can be too
    // short for a busy machine.
    void stalledListGivesUp()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        ctl()->setTimings({200, 100});
        ctl()->refresh();
        for (uint16_t id = 1; id <= 10; ++id)
            ctl()->_logEntry(logEntry(id, 15, 50, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!ctl()->requestingList(), kWait);
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        const auto requests = listRequests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(int(requests.at(0).start), 0);
        QCOMPARE(int(requests.at(0).end), 10);
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(int(requests.at(i).start), 11);
            QCOMPARE(int(requests.at(i).end), 15);
        }
        QCOMPARE(model()->count(), 15);
        for (int i = 0; i < 15; ++i)
            QCOMPARE(model()->get(i)->status(), i < 10 ? QStringLiteral("Available") : QStringLiteral("Error"));
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Incomplete);
    }

    // A vehicle that repeats what the list already holds gives nothing new:
    // its answers keep neither the wait nor the re-asks going.
    void repeatedAnswersDoNotKeepTheListAlive()
    {
        m_sim->setHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        ctl()->setTimings({200, 100});
        ctl()->refresh();
        QElapsedTimer clock;
        clock.start();
        while (ctl()->requestingList() && clock.elapsed() < kWait) {
            ctl()->_logEntry(logEntry(1, 2, 50, 1));
            waitUntil([] { return false; }, 20);
        }
        QVERIFY(!ctl()->requestingList());
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Available"));
        QCOMPARE(model()->get(1)->status(), QStringLiteral("Error"));
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Incomplete);
    }

    // A log of 0 bytes is listed like any other (it was asked for again
    // and again) and downloads as an empty file.
    void emptyLog()
    {
        srv()->setLogs({{QByteArray(), 1700000000}, {pattern(100), 1700000060}});
        QVERIFY(listed(2));
        QCOMPARE(model()->get(0)->size(), 0u);
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Available"));
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Complete);
        QCOMPARE(downloaded(0), QByteArray(""));
        QCOMPARE(folderEntries(), QStringList {"1_LogFile.bin"});
        QCOMPARE(sha256(downloaded(1)), sha256(pattern(100)));
    }

    // Data that stop for good, or that only repeat the log's first bin:
    // the log fails after the asks without a new byte that the timings
    // allow, its partial file gone, and says which it was.
    void stalledDownloadGivesUp_data()
    {
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<int>("failure");
        QTest::newRow("data stop after 10 frames") << false << int(LogDownloadController::TransferFailure::Stalled);
        QTest::newRow("the first bin for ever") << true << int(LogDownloadController::TransferFailure::NothingNew);
    }

    void stalledDownloadGivesUp()
    {
        QFETCH(bool, repeating);
        QFETCH(int, failure);
        srv()->setLogs({{pattern(5000, 31), 1700000000}});
        QVERIFY(listed(1));
        if (repeating) {
            m_sim->setBandwidth(20000);
            srv()->setRepeatingFirstBin(true);
        } else {
            QList<int> lost;
            for (int i = 11; i < 5000; ++i)
                lost << i;
            srv()->loseData(lost);
        }
        ctl()->setTimings({5000, 50, 10});
        QSignalSpy done(ctl(), &LogDownloadController::logdownloadcomplete);
        ctl()->togleSelected(0);
        ctl()->download(m_folder->path());
        QVERIFY(waitUntil([this] { return !ctl()->downloadingLogs(); }, kWait));
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Error"));
        QCOMPARE(int(ctl()->transferFailure()), failure);
        QCOMPARE(done.count(), 0);
        QCOMPARE(folderEntries(), QStringList());
        if (repeating) {
            // It kept sending all along.
            QVERIFY(srv()->dataFramesSent() > 10);
            return;
        }
        // Ten asks for the first byte not held once the data stopped, no
        // more. Before them only asks for bytes that had not come yet, one
        // for each wait that ran out before the vehicle's frames were read
        // (a loaded machine can read them after a wait): their count is the
        // machine's, not the download's.
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        QList<quint32> offsets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_LOG_REQUEST_DATA)) {
            mavlink_log_request_data_t ask;
            mavlink_msg_log_request_data_decode(&r.msg, &ask);
            offsets << ask.ofs;
        }
        // The ten frames that came, of 90 bytes each.
        const quint32 held = 10 * MAVLINK_MSG_LOG_DATA_FIELD_DATA_LEN;
        QVERIFY2(offsets.size() >= 11, qPrintable(QString::number(offsets.size())));
        const QList<quint32> before = offsets.mid(0, offsets.size() - 10);
        QVERIFY2(std::all_of(before.cbegin(), before.cend(), [held](quint32 o) { return o < held; }),
                 qPrintable(QStringLiteral("%1 asks before the stall").arg(before.size())));
        QCOMPARE(offsets.mid(offsets.size() - 10).count(held), 10);
    }

    // The real logs: sizes, dates (UTC, the vehicle's clock) and bytes.
    void realLogs_data()
    {
        QTest::addColumn<double>("loss");
        QTest::newRow("clean link") << 0.0;
        QTest::newRow("5% of the data lost") << 0.05;
    }

    void realLogs()
    {
        QFETCH(double, loss);
        const QDir source(QStringLiteral(SKYHOLD_TESTDATA_DIR "/dataflash"));
        if (!source.exists())
            QSKIP("real logs not present (../shared/testdata/dataflash)");
        QVERIFY(srv()->loadFolder(source.path()));
        const QFileInfoList files = source.entryInfoList({"*.bin"}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 4);
        QVERIFY(listed(4));
        for (int i = 0; i < files.size(); ++i) {
            GCSLogEntry *e = model()->get(i);
            QCOMPARE(qint64(e->size()), files.at(i).size());
            const QDateTime t = QDateTime::fromSecsSinceEpoch(files.at(i).lastModified().toSecsSinceEpoch(), Qt::UTC);
            QCOMPARE(e->foramattedDateTime(), t.toString("yyyy-MM-dd hh:mm:ss"));
        }
        srv()->setRandomLoss(loss, 20261213);
        // The old-format copter log is the big one: the loss case takes the
        // three others.
        for (int i = 0; i < files.size(); ++i) {
            if (loss > 0 && files.at(i).fileName().startsWith("copter-3.1.3"))
                continue;
            const QByteArray bytes = downloaded(i);
            QCOMPARE(sha256(bytes), sha256(fileBytes(files.at(i).filePath())));
        }
        QVERIFY(loss == 0 || srv()->dataFramesLost() > 0);
    }

    // Chunk edges: one bin past a whole chunk, and a log of two bins.
    void sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("100 bytes") << 100;
        QTest::newRow("one chunk") << 46080;
        QTest::newRow("one chunk and a byte") << 46081;
        QTest::newRow("three chunks, odd end") << 3 * 46080 + 47;
    }

    void sizes()
    {
        QFETCH(int, size);
        const QByteArray bytes = pattern(size, quint32(size));
        srv()->setLogs({{bytes, 1700000000}});
        QVERIFY(listed(1));
        QCOMPARE(sha256(downloaded(0)), sha256(bytes));
        QCOMPARE(folderEntries(), QStringList {"1_LogFile.bin"});
    }

    // ------------------------------------------------------------- faults

    // Frames a vehicle must not send, each before a real one; the log
    // still arrives byte for byte and no more.
    void hostileData_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::newRow("count 200") << int(SimLogServer::Count200) << 1000;
        QTest::newRow("misaligned") << int(SimLogServer::Misaligned) << 1000;
        QTest::newRow("past the end") << int(SimLogServer::PastEnd) << 1000;
        QTest::newRow("component 154") << int(SimLogServer::OtherComponent) << 1000;
        QTest::newRow("next chunk early") << int(SimLogServer::EarlyNextChunk) << 50000;
    }

    void hostileData()
    {
        QFETCH(int, kind);
        QFETCH(int, size);
        const QByteArray bytes = pattern(size, 3);
        srv()->setLogs({{bytes, 1700000000}});
        QVERIFY(listed(1));
        for (int i = 0; i < 5; ++i)
            srv()->sendHostileNext(SimLogServer::Hostile(kind));
        QCOMPARE(sha256(downloaded(0)), sha256(bytes));
        QCOMPARE(QFileInfo(m_folder->filePath("1_LogFile.bin")).size(), qint64(size));
    }

    void duplicatesAndLoss()
    {
        const QByteArray bytes = pattern(100000, 5);
        srv()->setLogs({{bytes, 1700000000}});
        QVERIFY(listed(1));
        srv()->setDuplicates(true);
        srv()->loseData({1, 2, 3, 512, 513, 700});
        QCOMPARE(sha256(downloaded(0)), sha256(bytes));
    }

    // LOG_ENTRY from another component of the vehicle is not the
    // autopilot's list.
    void listFromAnotherComponent()
    {
        ctl()->refresh();
        ctl()->_logEntry(logEntry(1, 3, 100, 1, MAV_COMP_ID_GIMBAL));
        QCOMPARE(model()->count(), 0);
        QVERIFY(ctl()->requestingList());
    }

    // A write that fails (the process's file-size limit) ends the log as
    // failed: "Error", no completion, nothing left in the folder.
    void writeFailure()
    {
        const QByteArray bytes = pattern(200000, 9);
        srv()->setLogs({{bytes, 1700000000}});
        QVERIFY(listed(1));
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QSignalSpy done(ctl(), &LogDownloadController::logdownloadcomplete);
        ctl()->togleSelected(0);
        ctl()->download(m_folder->path());
        QTRY_VERIFY_WITH_TIMEOUT(!ctl()->downloadingLogs(), kWait);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Error"));
        QCOMPARE(done.count(), 0);
        QCOMPARE(folderEntries(), QStringList());
    }

    // Erase goes masked through the link's writer; the vehicle then lists
    // nothing.
    void eraseThenEmpty()
    {
        srv()->setLogs({{pattern(100), 1}, {pattern(200), 2}});
        QVERIFY(listed(2));
        ctl()->eraseAll();
        QTRY_COMPARE_WITH_TIMEOUT(srv()->erases(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!ctl()->requestingList(), kWait);
        QCOMPARE(model()->count(), 0);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_LOG_ERASE).size(), 1);
        QCOMPARE(int(m_sim->receivedOf(MAVLINK_MSG_ID_LOG_ERASE).first().msg.compid), 1);
    }

    // A refresh while a log downloads cancels it first: the entry the
    // transfer reported to is gone, nothing is touched afterwards.
    void refreshDuringDownload()
    {
        const QByteArray bytes = pattern(60000, 11);
        srv()->setLogs({{bytes, 1700000000}, {pattern(90), 2}});
        QVERIFY(listed(2));
        m_sim->setBandwidth(20000);
        ctl()->togleSelected(0);
        ctl()->download(m_folder->path());
        QTRY_VERIFY_WITH_TIMEOUT(srv()->dataFramesSent() > 20, kWait);
        // The list answer queues behind the data still on its way: the list
        // ends when both entries are in, not on a wait.
        ctl()->setTimings({kWait, 500});
        ctl()->refresh();
        QVERIFY(!ctl()->downloadingLogs());
        QTRY_VERIFY_WITH_TIMEOUT(!ctl()->requestingList(), kWait);
        QCOMPARE(model()->count(), 2);
        // Data still on its way is dropped without a transfer.
        QTRY_VERIFY_WITH_TIMEOUT(!srv()->streaming() && m_sim->sendQueueEmpty(), kWait);
        QVERIFY(dispatchtest::drain(m_sim, kWait));
        QCOMPARE(folderEntries(), QStringList());
        m_sim->setBandwidth(0);
        QCOMPARE(sha256(downloaded(0)), sha256(bytes));
    }

    // A cancelled or failed second download leaves the first copy as it
    // was.
    void cancelledRedownloadKeepsOldFile()
    {
        const QByteArray first = pattern(60000, 12);
        srv()->setLogs({{first, 1700000000}});
        QVERIFY(listed(1));
        QCOMPARE(sha256(downloaded(0)), sha256(first));
        srv()->setLogs({{pattern(60000, 13), 1700000000}});
        m_sim->setBandwidth(20000);
        ctl()->togleSelected(0);
        ctl()->download(m_folder->path());
        QTRY_VERIFY_WITH_TIMEOUT(srv()->dataFramesSent() > 20, kWait);
        ctl()->cancel();
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Canceled"));
        QCOMPARE(sha256(fileBytes(m_folder->filePath("1_LogFile.bin"))), sha256(first));
        QCOMPARE(folderEntries(), QStringList {"1_LogFile.bin"});
    }

    // A log is never written over, and a signature goes with its own log:
    // log 1 of a second vehicle (numbers start again after every erase)
    // takes the next free name, an earlier signature in the folder keeps
    // the new log off its name, and each signature lands beside the log it
    // signs.
    void keptLogsAndTheirSignatures()
    {
        const QByteArray first = pattern(3000, 31), second = pattern(2000, 32);
        srv()->setLogs({{first, 1700000000}});
        QVERIFY(listed(1));
        QCOMPARE(sha256(downloaded(0)), sha256(first));
        QCOMPARE(ctl()->lastSavedFile(), m_folder->filePath("1_LogFile.bin"));
        m_commander->setSignature("first-sig");
        QSignalSpy signed_(ctl(), &LogDownloadController::sinatureReceived);
        ctl()->signature(0);
        QTRY_COMPARE_WITH_TIMEOUT(signed_.count(), 1, kWait);
        QCOMPARE(fileBytes(m_folder->filePath("1_LogFile.sig")), QByteArray("first-sig"));

        // Another vehicle's log 1, and a stray signature of a third name.
        QVERIFY(QFile(m_folder->filePath("1_LogFile (2).sig")).open(QIODevice::WriteOnly));
        srv()->setLogs({{second, 1700000100}});
        QVERIFY(listed(1));
        QCOMPARE(sha256(downloaded(0)), sha256(second));
        QCOMPARE(ctl()->lastSavedFile(), m_folder->filePath("1_LogFile (3).bin"));
        m_commander->setSignature("second-sig");
        ctl()->signature(0);
        QTRY_COMPARE_WITH_TIMEOUT(signed_.count(), 2, kWait);
        QVERIFY(signed_.last().first().toString().endsWith(m_folder->filePath("1_LogFile (3).sig")));
        QCOMPARE(fileBytes(m_folder->filePath("1_LogFile (3).sig")), QByteArray("second-sig"));
        // The first vehicle's log and signature are as they were.
        QCOMPARE(sha256(fileBytes(m_folder->filePath("1_LogFile.bin"))), sha256(first));
        QCOMPARE(fileBytes(m_folder->filePath("1_LogFile.sig")), QByteArray("first-sig"));
        QCOMPARE(folderEntries(), (QStringList {"1_LogFile (2).sig", "1_LogFile (3).bin", "1_LogFile (3).sig",
                                                "1_LogFile.bin", "1_LogFile.sig"}));
        // Asked again: the log's own name holds a signature, so the new one
        // takes a name that no log holds.
        m_commander->setSignature("third-sig");
        ctl()->signature(0);
        QTRY_COMPARE_WITH_TIMEOUT(signed_.count(), 3, kWait);
        QCOMPARE(fileBytes(m_folder->filePath("1_LogFile (4).sig")), QByteArray("third-sig"));
    }

    // PX4 numbers its logs from 0: every log is listed and the first one
    // downloads.
    void vehicleNumberingFromZero()
    {
        const QByteArray a = pattern(500, 21);
        const QByteArray b = pattern(700, 22);
        srv()->setFirstId(0);
        srv()->setLogs({{a, 1}, {b, 2}});
        QVERIFY(listed(2));
        QCOMPARE(ctl()->idBase(), 0);
        QCOMPARE(sha256(downloaded(0)), sha256(a));
        QCOMPARE(sha256(downloaded(1)), sha256(b));
        srv()->setFirstId(1);
        QVERIFY(listed(2));
        QCOMPARE(ctl()->idBase(), 1);
    }

    void cancelRemovesPartial()
    {
        srv()->setLogs({{pattern(60000, 14), 1}});
        QVERIFY(listed(1));
        m_sim->setBandwidth(20000);
        ctl()->togleSelected(0);
        ctl()->download(m_folder->path());
        QTRY_VERIFY_WITH_TIMEOUT(srv()->dataFramesSent() > 10, kWait);
        ctl()->cancel();
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Canceled"));
        QCOMPARE(folderEntries(), QStringList());
    }

    // The logs are known by the numbers the vehicle described, whatever
    // they are and in whatever order they come; rows follow the numbers
    // and each downloads its own bytes.
    void idsFromTheList_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("gaps 3, 7, 12") << QList<int> {3, 7, 12} << false;
        QTest::newRow("PX4, 0 described second") << QList<int> {0, 1} << true;
        QTest::newRow("gaps, highest first") << QList<int> {2, 9, 15, 40} << true;
        QTest::newRow("from 1, given out of order") << QList<int> {3, 1, 2} << false;
    }

    void idsFromTheList()
    {
        QFETCH(QList<int>, ids);
        QFETCH(bool, reversed);
        QList<SimLogServer::Log> logs;
        for (int i = 0; i < ids.size(); ++i)
            logs.append({pattern(300 + 100 * ids.at(i), quint32(ids.at(i))), quint32(1700000000 + 60 * ids.at(i))});
        srv()->setLogs(logs);
        srv()->setLogIds(ids);
        srv()->setListReversed(reversed);
        QVERIFY(listed(ids.size()));
        QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Complete);
        QList<int> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(ctl()->idBase(), sorted.first());
        for (int row = 0; row < sorted.size(); ++row) {
            const int id = sorted.at(row);
            QCOMPARE(int(model()->get(row)->vehicleId()), id);
            QCOMPARE(int(model()->get(row)->size()), 300 + 100 * id);
        }
        for (int row = 0; row < sorted.size(); ++row)
            QCOMPARE(sha256(downloaded(row)), sha256(pattern(300 + 100 * sorted.at(row), quint32(sorted.at(row)))));
    }

    // LOG_DATA with count 0 is the vehicle's end of the log: the download
    // ends with every byte before it, however much the list said; a bin
    // lost on the way is still asked for. A vehicle that holds less than it
    // listed may instead answer a request past its end with a short last
    // frame, again when asked again, and no count 0 (as ArduPilot does): the
    // log ends there just the same.
    void endOfLog_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<bool>("saysEnd");
        QTest::newRow("at the listed size") << 900 << 900 << QList<int> {} << true;
        QTest::newRow("100 bytes before the listed size") << 1000 << 900 << QList<int> {} << true;
        QTest::newRow("early, inside a bin") << 1000 << 850 << QList<int> {} << true;
        QTest::newRow("early, a bin lost on the way") << 1000 << 900 << QList<int> {3} << true;
        QTest::newRow("early, in the second chunk") << 50000 << 46170 << QList<int> {} << true;
        QTest::newRow("at once: an empty log") << 500 << 0 << QList<int> {} << true;
        QTest::newRow("short last frame, no count 0") << 1000 << 850 << QList<int> {} << false;
        QTest::newRow("short last frame, a bin lost on the way") << 1000 << 850 << QList<int> {3} << false;
        QTest::newRow("short last frame in the second chunk") << 86000 << 81920 << QList<int> {} << false;
    }

    void endOfLog()
    {
        QFETCH(int, listed);
        QFETCH(int, end);
        QFETCH(QList<int>, lost);
        QFETCH(bool, saysEnd);
        const QByteArray bytes = pattern(listed, quint32(end));
        srv()->setLogs({{bytes, 1700000000}});
        QVERIFY(this->listed(1));
        srv()->setDataEnd(end, saysEnd);
        srv()->loseData(lost);
        ctl()->setTimings({5000, 100, 10});
        QCOMPARE(sha256(downloaded(0)), sha256(bytes.left(end)));
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Downloaded"));
        QCOMPARE(int(model()->get(0)->size()), end);
        QCOMPARE(int(ctl()->lastLogSize()), end);
        QCOMPARE(int(ctl()->lastLogListedSize()), listed);
        QCOMPARE(folderEntries(), QStringList {"1_LogFile.bin"});
    }

    // A log still being written when it was listed: the vehicle sends the
    // last listed bin whole. The log is downloaded to its listed size, kept,
    // said, and that bin is asked for once.
    void grownLog_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("held");
        QTest::newRow("76,920 listed, 81,920 held") << 76920 << 81920;
        QTest::newRow("inside the first chunk") << 1000 << 4000;
    }

    void grownLog()
    {
        QFETCH(int, listed);
        QFETCH(int, held);
        const QByteArray bytes = pattern(held, 5);
        srv()->setLogs({{bytes, 1700000000}});
        srv()->setListedSize(listed);
        QVERIFY(this->listed(1));
        ctl()->setTimings({5000, 100, 10});
        const int earlier = srv()->dataRequests().size();
        QCOMPARE(sha256(downloaded(0)), sha256(bytes.left(listed)));
        QCOMPARE(model()->get(0)->status(), QStringLiteral("Downloaded"));
        QCOMPARE(int(ctl()->lastLogSize()), listed);
        QCOMPARE(ctl()->transferFailureText(), QString());
        QVERIFY(ctl()->lastLogGrew());
        QVERIFY2(ctl()->transferNoteText().contains(QStringLiteral("grew on the vehicle")),
                 qPrintable(ctl()->transferNoteText()));
        const quint32 lastBin = quint32(listed - 1) / 90 * 90;
        int asks = 0;
        for (const auto &r : srv()->dataRequests().mid(earlier))
            asks += r.first <= lastBin && lastBin < r.first + r.second ? 1 : 0;
        QCOMPARE(asks, 1);
        QCOMPARE(folderEntries(), QStringList {"1_LogFile.bin"});
    }

    // A download cut by the link's end says how the link ended. A vehicle
    // that fell silent leaves the link open and comes back on it without a
    // new connection; a link whose socket or port went away must be opened
    // again. The boxes and the notification record take the same words.
    void linkEndSaysHowItEnded_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("the vehicle falls silent") << true;
        QTest::newRow("the socket or port goes away") << false;
    }

    void linkEndSaysHowItEnded()
    {
        QFETCH(bool, silent);
        srv()->setLogs({{pattern(5000, 31), 1700000000}});
        QVERIFY(listed(1));
        // Ten frames, then nothing: the download waits for the rest far
        // longer than the link's end takes.
        QList<int> lost;
        for (int i = 11; i < 100; ++i)
            lost << i;
        srv()->loseData(lost);
        ctl()->setTimings({kWait, kWait, 20});
        const int framesBefore = srv()->dataFramesSent();
        ctl()->togleSelected(0);
        ctl()->download(m_folder->path());
        QVERIFY(waitUntil([&] { return srv()->dataFramesSent() >= framesBefore + 10; }, kWait));
        QVERIFY(ctl()->downloadingLogs());

        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        if (silent) {
            fallSilent();
        } else if (m_pty) {
            m_sim->unplugPty();
        } else {
            m_sim->closePeer();
        }
        QVERIFY(waitUntil([this] { return !ctl()->downloadingLogs(); }, kWait));
        // The list was the vehicle's: gone with it, and no partial file.
        QCOMPARE(model()->count(), 0);
        QCOMPARE(folderEntries(), QStringList());
        LinkLifetime *lifetime = LinkLifetime::getInstance();
        QVERIFY(!lifetime->isOpen());
        if (silent) {
            QCOMPARE(heartbeats.count(), 1);
            QCOMPARE(ctl()->transferFailure(), LogDownloadController::TransferFailure::VehicleSilent);
            QCOMPARE(ctl()->transferFailureText(), words("logDownloadVehicleStopped"));
            QCOMPARE(lifetime->endReason(), LinkLifetime::VehicleSilent);
            QCOMPARE(m_link->linkEndKey(), QStringLiteral("vehicleSilent"));
            QCOMPARE(lifetime->endWords(), words("vehicleSilent"));
            // Not a closed link: nothing to connect again.
            QVERIFY(m_link->isLinkOpen());
            QVERIFY(!words("vehicleSilent").contains(QStringLiteral("closed")));
            QVERIFY(words("logDownloadVehicleSilent").contains(QStringLiteral("still open")));

            // The vehicle answers again on the same link: it starts anew,
            // its parameters read again, with no Connect.
            QVERIFY(answersAgain());
            QVERIFY(lifetime->isOpen());
        } else {
            QCOMPARE(ctl()->transferFailure(), LogDownloadController::TransferFailure::LinkClosed);
            QCOMPARE(ctl()->transferFailureText(), words("logDownloadLinkLost"));
            QCOMPARE(lifetime->endReason(), LinkLifetime::LinkPulled);
            QCOMPARE(m_link->linkEndKey(), QStringLiteral("linkLost"));
            QVERIFY(!m_link->isLinkOpen());
            QVERIFY(words("logDownloadLinkClosed").contains(QStringLiteral("Connect again")));
            // Connected again, as the words say.
            if (m_pty)
                QVERIFY(plugPty());
            QVERIFY(connected());
        }
        QVERIFY(m_link->isLinkOpen());
    }

    // The list shown when the vehicle fell silent is asked again by itself
    // when that same vehicle is proven back on the link still open. Another
    // vehicle, the same one restarted, or one back in the air gets no list
    // it was not asked for.
    void listFollowsItsVehicleBack_data()
    {
        QTest::addColumn<QString>("back");
        QTest::addColumn<bool>("listed");
        QTest::newRow("the same vehicle") << "same" << true;
        // Its stream and a late answer to who it is come before its
        // heartbeat: nothing follows it until it began anew on the link.
        QTest::newRow("the same vehicle, heard before its heartbeat") << "sameHeardFirst" << true;
        QTest::newRow("another vehicle") << "other" << false;
        QTest::newRow("the same vehicle restarted") << "restarted" << false;
        QTest::newRow("the same vehicle, armed") << "armed" << false;
    }

    void listFollowsItsVehicleBack()
    {
        QFETCH(QString, back);
        QFETCH(bool, listed);
        srv()->setLogs({{pattern(900, 1), 1700000000}, {pattern(1800, 2), 1700003600}});
        QVERIFY(this->listed(2));
        // Its clock, as its stream tells it: a return is judged against it.
        m_sim->sendSystemTime();
        QVERIFY(waitUntil([this] { return m_link->vehicle().bootTimeHeard(); }, kWait));

        fallSilent();
        LinkLifetime *lifetime = LinkLifetime::getInstance();
        QVERIFY(waitUntil([lifetime] { return !lifetime->isOpen(); }, kWait));
        QCOMPARE(lifetime->endReason(), LinkLifetime::VehicleSilent);
        QCOMPARE(model()->count(), 0);
        const int asked = listRequests().size();

        if (back == QLatin1String("other"))
            m_sim->setUid(m_sim->uid() + 1000);
        if (back == QLatin1String("restarted"))
            m_sim->setBootTimeMs(500);
        if (back == QLatin1String("armed"))
            m_sim->setBaseMode(MAV_MODE_FLAG_SAFETY_ARMED | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
        QSignalSpy resumed(m_link, &MySerialPort::vehicleResumed);
        QSignalSpy notResumed(m_link, &MySerialPort::vehicleNotResumed);
        // What follows the return belongs to the link as it is then.
        QObject watch;
        bool openAtResume = false;
        connect(m_link, &MySerialPort::vehicleResumed, &watch,
                [&openAtResume] { openAtResume = LinkLifetime::getInstance()->isOpen(); });
        if (back == QLatin1String("sameHeardFirst")) {
            m_sim->sendSystemTime();
            m_sim->sendIdentityAnswer();
            const QString mark = QStringLiteral("heard before its heartbeat");
            QSignalSpy texts(m_link, &MySerialPort::mavlinkStatusText);
            m_sim->sendStatusText(mark);
            QVERIFY(waitUntil([&] {
                return std::any_of(texts.cbegin(), texts.cend(),
                                   [&mark](const QList<QVariant> &t) { return t.at(1).toString() == mark; });
            }, kWait));
            QCOMPARE(resumed.count() + notResumed.count(), 0);
            QVERIFY(!lifetime->isOpen());
        }
        QVERIFY(answersAgain());
        m_sim->sendSystemTime();
        QVERIFY(waitUntil([&] { return resumed.count() + notResumed.count() > 0; }, kWait));
        QCOMPARE(resumed.count(), back.startsWith(QLatin1String("same")) || back == QLatin1String("armed") ? 1 : 0);
        if (resumed.count() > 0)
            QVERIFY(openAtResume);

        if (listed) {
            QVERIFY(waitUntil([this] { return model()->count() == 2 && !ctl()->requestingList(); }, kWait));
            QCOMPARE(ctl()->listOutcome(), LogDownloadController::ListOutcome::Complete);
            QCOMPARE(model()->get(1)->size(), 1800u);
            QVERIFY(listRequests().size() > asked);
        } else {
            QVERIFY(dispatchtest::drain(m_sim, kWait));
            QCOMPARE(listRequests().size(), asked);
            QCOMPARE(model()->count(), 0);
            QVERIFY(!ctl()->requestingList());
        }
        if (back == QLatin1String("armed")) {
            m_sim->setBaseMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
            m_sim->sendHeartbeat();
            QVERIFY(waitUntil([this] { return m_link->armedFlag() == 0; }, kWait));
        }
    }

    // A frame with fewer bytes than its bin holds fills only them: the bin
    // is asked for again, never padded with bytes the vehicle did not send.
    void shortFrame_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<int>("count");
        QTest::newRow("the 4th of 10 frames, 50 bytes") << 900 << QList<int> {4} << 50;
        QTest::newRow("the first frame, 1 byte") << 900 << QList<int> {1} << 1;
        QTest::newRow("two frames, the last of a chunk among them") << 50000 << QList<int> {7, 512} << 89;
    }

    void shortFrame()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, frames);
        QFETCH(int, count);
        const QByteArray bytes = pattern(size, quint32(count));
        srv()->setLogs({{bytes, 1700000000}});
        QVERIFY(listed(1));
        srv()->shortenData(frames, count);
        ctl()->setTimings({5000, 100, 10});
        QCOMPARE(sha256(downloaded(0)), sha256(bytes));
        QCOMPARE(int(model()->get(0)->size()), size);
    }

    // time_utc 0 is the vehicle's "not available": no date, not 1970.
    void noTimeNoDate()
    {
        srv()->setLogs({{pattern(100), 0}, {pattern(200), 1700000000}});
        QVERIFY(listed(2));
        QCOMPARE(model()->get(0)->foramattedDateTime(), QString());
        QVERIFY(!model()->get(0)->time().isValid());
        QCOMPARE(model()->get(1)->foramattedDateTime(), QStringLiteral("2023-11-14 22:13:20"));
    }

    // ----------------------------------------------------------- signatures

    void signatures_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<bool>("boot");
        QTest::addColumn<QString>("file");
        QTest::newRow("log 3") << QByteArray("abc") << false << "3_LogFile.sig";
        QTest::newRow("log, failed") << QByteArray() << false << "";
        QTest::newRow("boot log") << QByteArray("boot-sig") << true << "BootLogs_File.sig";
        QTest::newRow("boot log, failed") << QByteArray() << true << "";
    }

    void signatures()
    {
        QFETCH(QByteArray, signature);
        QFETCH(bool, boot);
        QFETCH(QString, file);
        QDir(LogDownloadController::signatureFolder()).removeRecursively();
        m_commander->setSignature(signature);
        QSignalSpy logSig(ctl(), &LogDownloadController::sinatureReceived);
        QSignalSpy bootSig(ctl(), &LogDownloadController::bootLogsinatureReceived);
        if (boot)
            ctl()->bootLogSignature(0);
        else
            ctl()->signature(2);
        QSignalSpy &spy = boot ? bootSig : logSig;
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kWait);
        const QString text = spy.first().first().toString();
        const QString folder = LogDownloadController::signatureFolder();
        QCOMPARE(folder, QDir::homePath() + "/Downloads");
        if (file.isEmpty()) {
            QCOMPARE(text, QStringLiteral("Failed to calculate signature"));
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
            return;
        }
        const QString path = folder + "/" + file;
        QCOMPARE(text, QString::fromUtf8(signature) + "\nFile save at : " + path);
        QCOMPARE(fileBytes(path), signature);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList {file});
    }

    void formatByteSize_data()
    {
        QTest::addColumn<quint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << quint64(0) << "0 B";
        QTest::newRow("1023") << quint64(1023) << "1,023 B";
        QTest::newRow("1024") << quint64(1024) << "1 kB";
        QTest::newRow("1025") << quint64(1025) << "2 kB";
        QTest::newRow("grouped") << quint64(1313420) << "1,283 kB";
    }

    void formatByteSize()
    {
        QFETCH(quint64, n);
        QFETCH(QString, text);
        QCOMPARE(GCSLogEntry::formatByteSize(n), text);
    }
};

QTEST_MAIN(TestOnboardLogs)
#include "tst_onboardlogs.moc"
