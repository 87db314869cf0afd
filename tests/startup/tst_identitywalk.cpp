// Identity events walked against what belongs to a vehicle (an open question,
// the parameter table, the download, a write in flight, its figures), against the
// simulated vehicle over TCP with its faults switched: swaps, reboots asked
// or not, a type change, reordered frames, a fast clock, two vehicles on one
// system id, a short silence and a vehicle that names no uid; swaps that
// leave no sign (found at the steady pace), two disagreeing clocks of one
// vehicle, a lost answer and the station's own stall (every doubt ends,
// the questions bounded in rate).

#include <QElapsedTimer>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "AdvanceSetting.h"
#include "CommandSender.h"
#include "MavlinkAdapter.h"
#include "TESK_COMMANDER.h"
#include "WriteEffects.h"
#include "FramePacker.h"
#include "IdentityGate.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "ReadDatabase.h"
#include "ParamWrite.h"
#include "ParamConfirmation.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "WalkShare.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 20000;
constexpr int kUnitMs = 100;

QList<SimVehicle::Param> copterParams(float angleMax)
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("ANGLE_MAX"), angleMax, MAV_PARAM_TYPE_REAL32}};
}

// A frame's own name in words meant for the operator (SYSTEM_TIME,
// COMMANDER_COMMAND, "MAVLink 228", FTP): the operator pressed a button or
// watches a vehicle, and knows neither by its frames.
bool namesAFrame(const QString &words)
{
    static const QRegularExpression frameName(
        QStringLiteral("\\b[A-Z][A-Z0-9]*(_[A-Z0-9]+)+\\b|MAVLink|\\bFTP\\b"));
    return frameName.match(words).hasMatch();
}

enum Event {
    SwapAhead,        // another copter, up 3 s longer, takes the link with no gap
    SwapBehind,       // another copter, up 3 s less, takes the link with no gap
    UnaskedReboot,    // the same vehicle's boot time starts again, unasked
    AskedReboot,      // the reboot the operator asked for
    SwapDuringReboot, // a reboot accepted and not done; another copter comes after a silence
    TypeChangeReboot, // the asked reboot brings another frame class
    Reordering,       // 5 % of the time-stamped frames overtaken, 20-300 ms back
    FastClock,        // a simulator at 3x, silent for 6.5 s
    SharedSystemId,   // a second vehicle's frames on the same system id
    ShortSilence,     // a silence well under the telemetry timeout
    NoUid,            // a vehicle that names no uid falls silent
};

// What the operator is to see after the event.
enum Verdict { Nothing, Replaced, Restarted, Unidentified, Shared };

// Events a doubt must end after, in bounded time and questions.
enum Quiet {
    NoGapSwap,       // another copter (another uid), boot time `offset` ms from the first, no gap
    DroneIdSwap,     // the same uid, another drone id, no gap
    Uid2Swap,        // boards that give their id only in uid2 (uid 0), no gap
    SwapInSilence,   // another copter takes the link in a silence of `silence` ms
    SameSilence,     // the same vehicle silent for `silence` ms (under the telemetry timeout)
    OneWaySilence,   // the same vehicle deaf (nothing of the station reaches it) for `silence` ms
    ClocksDisagree,  // SYSTEM_TIME 100 s ahead of ATTITUDE, then a silence of `silence` ms
    LostAnswer,      // a silence, and the first answer to the question of who it is lost
    StationStall,    // the station's own event loop held for `silence` ms
};
} // namespace

class TestIdentityWalk : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    // The vehicle's telemetry: SYSTEM_TIME and ATTITUDE once a link second,
    // while it talks.
    QTimer m_telemetry;
    bool m_talking = true;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    QString words(const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); }

    QString value(const QString &name)
    {
        const int index = link()->paramIndexOf(name);
        return index < 0 ? QString() : link()->paramValueText(index);
    }

    bool connectSim()
    {
        return simlink::connectTo(*m_sim, kUnitMs, kWait);
    }

    void silence(int ms)
    {
        m_talking = false;
        m_sim->stopHeartbeats();
        QTest::qWait(ms); // the vehicle's silence itself, not a wait for the station
        m_talking = true;
        m_sim->startHeartbeats(kUnitMs);
    }

    // A write of the operator's, through the one writer.
    void writeAngleMax(float value)
    {
        mavlink_param_set_t set {};
        set.target_system = 1;
        set.target_component = 1;
        std::strncpy(set.param_id, "ANGLE_MAX", sizeof(set.param_id));
        set.param_value = value;
        set.param_type = MAV_PARAM_TYPE_REAL32;
        link()->sendMaskedBytes(SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                                        MySerialPort::getMavlinkComponentID(), PARAM_SET, set));
    }

    bool receivedParamSet() const
    {
        return !m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).isEmpty();
    }

private slots:
    // AUTOPILOT_VERSION questions the vehicle received.
    int versionQuestions() const
    {
        int n = 0;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
            n += int(mavlink_msg_command_long_get_param1(&r.msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION;
        return n;
    }

    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        // Ten seconds: longer than the fast clock's silence.
        link()->setTelemTimeOut(100);
        connect(&m_telemetry, &QTimer::timeout, this, [this] {
            if (!m_sim || !m_sim->hasPeer() || !m_talking)
                return;
            m_sim->sendSystemTime();
            m_sim->sendAttitude();
        });
        m_telemetry.start(kUnitMs);
    }

    void init()
    {
        Vehicle::Timings t;
        t.seriesQuietMs = 10 * kUnitMs;
        simlink::setQuickDoubt(kUnitMs, t);
        link()->identityPace().setTimings(IdentityPace::Timings());
        m_talking = true;
        m_telemetry.setInterval(kUnitMs);
    }

    void cleanup() { simlink::endCase(m_sim); }

    void walk_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("verdict");
        // Whether the vehicle is in doubt for a while: a write made then
        // reaches only the same vehicle proven, once proven.
        QTest::addColumn<bool>("writeInDoubt");
        QTest::newRow("same-type swap, no gap, boot time 3 s ahead") << int(SwapAhead) << int(Replaced) << true;
        QTest::newRow("same-type swap, no gap, boot time 3 s behind") << int(SwapBehind) << int(Replaced) << true;
        QTest::newRow("unasked reboot") << int(UnaskedReboot) << int(Restarted) << true;
        QTest::newRow("asked reboot") << int(AskedReboot) << int(Restarted) << true;
        QTest::newRow("swap during an asked reboot") << int(SwapDuringReboot) << int(Replaced) << true;
        QTest::newRow("type change across an asked reboot") << int(TypeChangeReboot) << int(Restarted) << true;
        QTest::newRow("reordering 20-300 ms at 5 %") << int(Reordering) << int(Nothing) << false;
        QTest::newRow("3x clock, 6.5 s silent") << int(FastClock) << int(Nothing) << true;
        QTest::newRow("two vehicles on one system id") << int(SharedSystemId) << int(Shared) << false;
        QTest::newRow("silence under the telemetry timeout") << int(ShortSilence) << int(Nothing) << true;
        QTest::newRow("vehicle without uid falls silent") << int(NoUid) << int(Unidentified) << false;
    }
    void walk()
    {
        QFETCH(int, event);
        QFETCH(int, verdict);
        QFETCH(bool, writeInDoubt);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        if (event == NoUid)
            m_sim->setUid(0);
        if (event == AskedReboot || event == TypeChangeReboot) {
            SimVehicle::Reboot r;
            r.performs = true;
            r.silenceMs = 3 * kUnitMs;
            r.after = copterParams(4444);
            r.typeAfter = event == TypeChangeReboot ? MAV_TYPE_HEXAROTOR : 0;
            m_sim->setReboot(r);
        }
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("3333"));
        if (event == FastClock) {
            m_sim->setClockRate(3.0);
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().clockRate() > 2.7, kWait);
        }
        if (event == SwapDuringReboot) {
            QVERIFY(LinkHooks::instance().rebootVehicle);
            // The operator's yes to the reboot question.
            WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
            LinkHooks::instance().rebootVehicle();
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().rebootExpected(), kWait);
        }
        // What the station knows of a vehicle after a while: who it is,
        // and how fast its clock runs.
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0 || event == NoUid, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().clockRate() > 0, kWait);

        // A figure of the vehicle as it was (its battery's temperature).
        m_sim->sendBatteryStatus(0, {4000}, 100, 50, 3150);
        QTRY_COMPARE_WITH_TIMEOUT(link()->batteryTemp(), 31.5, kWait);

        // A question open over the vehicle as it was.
        const int question = LinkLifetime::getInstance()->token();
        QVERIFY(LinkLifetime::getInstance()->holds(question));
        CommandSender::instance()->dismissEnds();
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy rebooted(link(), &MySerialPort::vehicleRebooted);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        m_sim->clearReceived();
        // The answer held back while a write is made in doubt.
        if (writeInDoubt)
            m_sim->setAnswersAutopilotVersion(false);

        const uint64_t otherUid = m_sim->uid() + 1000;
        switch (Event(event)) {
        case SwapAhead:
        case SwapBehind:
            m_sim->setUid(otherUid);
            m_sim->setParameters(copterParams(4444));
            m_sim->setBootTimeMs(m_sim->bootTimeMs() + (event == SwapAhead ? 3000 : -3000));
            break;
        case UnaskedReboot:
            m_sim->setParameters(copterParams(4444));
            m_sim->setBootTimeMs(500);
            break;
        case AskedReboot:
        case TypeChangeReboot:
            // The reboot goes out once the vehicle said who it is at the
            // moment of asking; its answers are held back after it.
            m_sim->setAnswersAutopilotVersion(true);
            WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
            LinkHooks::instance().rebootVehicle();
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->reboots() + int(link()->vehicle().rebootExpected()) > 0, true, kWait);
            m_sim->setAnswersAutopilotVersion(false);
            break;
        case SwapDuringReboot:
            m_talking = false;
            m_sim->stopHeartbeats();
            QTest::qWait(3 * kUnitMs); // the silence of the vehicle that went
            m_sim->setUid(otherUid);
            m_sim->setParameters(copterParams(4444));
            m_sim->setBootTimeMs(500);
            m_talking = true;
            m_sim->startHeartbeats(kUnitMs);
            break;
        case Reordering:
            m_sim->setReorder(0.05, 20, 300);
            break;
        case FastClock:
            silence(6500);
            break;
        case SharedSystemId:
            m_sim->setSecondVehicle(true, 500);
            break;
        case ShortSilence:
        case NoUid:
            m_sim->setParameters(copterParams(event == NoUid ? 4444 : 3333));
            silence(5 * kUnitMs);
            break;
        }

        if (writeInDoubt) {
            // Written while the vehicle is in doubt: it may be another one.
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicleIdentifying(), kWait);
            writeAngleMax(1234);
            // Refused at once, in words.
            QCOMPARE(CommandSender::instance()->lastText(),
                     words("actionRefusedInDoubt").arg(QStringLiteral("ANGLE_MAX")));
            // A page's Update of it: never shown in the tables, and said
            // as not sent at once, never as a write the vehicle did not
            // confirm.
            ParamConfirmation update;
            QSignalSpy reported(&update, &ParamConfirmation::reported);
            ReadDatabase tables;
            update.begin();
            QVERIFY(!ParamWrite::write(tables, QStringLiteral("ANGLE_MAX"), 1234));
            update.finish(QStringLiteral("done"));
            QCOMPARE(reported.size(), 1);
            const QString said = reported.first().first().toString();
            QCOMPARE(said, words("actionRefusedInDoubt").arg(QStringLiteral("ANGLE_MAX")));
            QVERIFY(!link()->paramWriteUnconfirmed(QStringLiteral("ANGLE_MAX")));
            m_sim->setAnswersAutopilotVersion(true);
            m_sim->sendAutopilotVersion(MAV_PROTOCOL_CAPABILITY_MAVLINK2);
        }
        if (event == Reordering)
            m_telemetry.setInterval(kUnitMs / 5);
        if (event == Reordering)
            QTRY_VERIFY_WITH_TIMEOUT(m_sim->framesReordered() >= 20, kWait);
        if (event == SharedSystemId) {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
            QCOMPARE(LinkLifetime::getInstance()->endWords(), words("vehiclesShareSystemId").arg(1));
            QVERIFY(link()->vehicle().sharedSystemId());
            // Both speak on: said once, no restart, nothing sent.
            QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
            QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 20, kWait);
            QCOMPARE(ended.count(), 1);
            QVERIFY(link()->vehicleIdentifying());
            QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty());
            m_sim->setSecondVehicle(false);
        }

        switch (Verdict(verdict)) {
        case Nothing:
        case Shared:
            QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);
            break;
        case Replaced:
        case Restarted:
        case Unidentified:
            QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
            break;
        }

        // The question asked of the vehicle as it was.
        const bool ends = verdict != Nothing;
        QCOMPARE(LinkLifetime::getInstance()->holds(question), !ends);
        QCOMPARE(ended.count(), ends ? 1 : 0);
        const char *said = verdict == Replaced       ? "vehicleReplaced"
                           : verdict == Restarted    ? "vehicleRestarted"
                           : verdict == Unidentified ? "vehicleUnidentified"
                                                     : nullptr;
        if (said)
            QCOMPARE(LinkLifetime::getInstance()->endWords(), words(said));
        // A restart only where there was one.
        const bool asked = event == AskedReboot || event == TypeChangeReboot;
        QCOMPARE(rebooted.count(), asked ? 1 : 0);
        // The figures stay only with the same vehicle, back from the reboot
        // it was asked for or never gone.
        const bool sameVehicle = verdict == Nothing || verdict == Shared || asked;
        QCOMPARE(link()->batteryTemp(), sameVehicle ? 31.5 : 0.0);
        // A write made in doubt is refused at once in words: nothing pressed
        // then goes out later on its own, whatever the verdict.
        const bool writeGoes = false;

        if (writeGoes)
            QTRY_VERIFY_WITH_TIMEOUT(receivedParamSet(), kWait);
        else
            QVERIFY(!receivedParamSet());
        // The table is the vehicle's now on the link, its download whole.
        QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
        const QString angleMax = writeGoes                                ? QStringLiteral("1234")
                                 : verdict == Nothing || verdict == Shared ? QStringLiteral("3333")
                                                                           : QStringLiteral("4444");
        QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("ANGLE_MAX")), angleMax, kWait);
        if (verdict == Nothing || verdict == Shared)
            QCOMPARE(downloaded.count(), 0);
        QVERIFY(link()->isSerialPortOpen());
    }

    // Every doubt ends within a bound in one verdict, the questions of who
    // it is bounded in rate; a swap that leaves no sign is found at the
    // steady pace; the station's own stall and the vehicle's two clocks are
    // none of a doubt's reasons to go on.
    void doubtEnds_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("silence");
        QTest::addColumn<int>("verdict");
        struct Row
        {
            QString tag;
            int event, offset, silence, verdict;
        };
        QList<Row> rows;
        for (int offset : {-2000, -500, 500, 2000})
            rows.append({QString::asprintf("no-gap swap, boot time %+d ms", offset), NoGapSwap, offset, 0, Replaced});
        rows.append({QStringLiteral("no-gap swap, one uid, two drone ids"), DroneIdSwap, 500, 0, Replaced});
        rows.append({QStringLiteral("no-gap swap, uid2 only"), Uid2Swap, 500, 0, Replaced});
        for (int silence : {1000, 3000, 4500})
            rows.append({QString::asprintf("swap in a silence of %d ms", silence), SwapInSilence, silence, silence, Replaced});
        for (int silence : {2500, 9000}) {
            rows.append({QString::asprintf("same vehicle silent %d ms", silence), SameSilence, 0, silence, Nothing});
            rows.append({QString::asprintf("same vehicle deaf %d ms", silence), OneWaySilence, 0, silence, Nothing});
        }
        rows.append({QStringLiteral("two clocks 100 s apart, silent 2.5 s"), ClocksDisagree, 0, 2500, Nothing});
        rows.append({QStringLiteral("lost answer"), LostAnswer, 0, 500, Nothing});
        rows.append({QStringLiteral("station stalled 2.5 s"), StationStall, 0, 2500, Nothing});
        // CTest shares the rows out over several runs side by side.
        const walkshare::Share share = walkshare::fromEnvironment();
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            if (share.takes(i))
                QTest::newRow(qPrintable(r.tag)) << r.event << r.offset << r.silence << r.verdict;
        }
    }
    void doubtEnds()
    {
        QFETCH(int, event);
        QFETCH(int, offset);
        QFETCH(int, silence);
        QFETCH(int, verdict);
        const int quietMs = silence;
        IdentityPace::Timings pace;
        pace.minIntervalMs = 200;
        pace.doubtRetryMs = 400;
        pace.steadyMs = 1500;
        pace.unknownFirstMs = 200;
        link()->identityPace().setTimings(pace);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        SimCommander commander(m_sim.get());
        commander.setDroneId("SIM0001");
        if (event == Uid2Swap) {
            m_sim->setUid(0);
            m_sim->setUid2(QByteArray(18, '\x11'));
        }
        if (event == ClocksDisagree)
            m_sim->setSystemTimeAheadMs(100000);
        // The outcome line's words, as they came.
        QStringList shown;
        QObject listening;
        connect(CommandSender::instance(), &CommandSender::lastTextChanged, &listening,
                [&] { shown << CommandSender::instance()->lastText(); });
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->droneIdProperty(), QStringLiteral("SIM0001"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().clockRate() > 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
        QVERIFY(!link()->vehicleIdentifying());

        const int question = LinkLifetime::getInstance()->token();
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy doubts(link(), &MySerialPort::vehicleIdentityChanged);
        m_sim->clearReceived();
        QElapsedTimer since;
        since.start();

        const auto swap = [&] {
            m_sim->setParameters(copterParams(4444));
            if (event == DroneIdSwap)
                commander.setDroneId("SIM0002");
            else if (event == Uid2Swap)
                m_sim->setUid2(QByteArray(18, '\x22'));
            else
                m_sim->setUid(m_sim->uid() + 1000);
            m_sim->setBootTimeMs(uint32_t(qint64(m_sim->bootTimeMs()) + offset));
        };
        switch (Quiet(event)) {
        case NoGapSwap:
        case DroneIdSwap:
        case Uid2Swap:
            swap();
            break;
        case SwapInSilence:
            m_talking = false;
            m_sim->stopHeartbeats();
            QTest::qWait(quietMs); // the silence itself
            swap();
            m_talking = true;
            m_sim->startHeartbeats(kUnitMs);
            break;
        case SameSilence:
        case ClocksDisagree:
            this->silence(quietMs);
            break;
        case OneWaySilence:
            m_sim->setDeaf(true);
            QTest::qWait(quietMs); // the vehicle deaf that long
            m_sim->setDeaf(false);
            break;
        case LostAnswer:
            // Both of its answers to the first question lost.
            m_sim->setAnswersAutopilotVersion(false);
            commander.setSilent(0, true);
            this->silence(quietMs);
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicleIdentifying(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(versionQuestions() >= 1, kWait);
            m_sim->setAnswersAutopilotVersion(true);
            commander.setSilent(0, false);
            break;
        case StationStall:
            QThread::msleep(ulong(quietMs)); // the station's own stall
            break;
        }

        if (verdict == Replaced) {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
            QCOMPARE(LinkLifetime::getInstance()->endWords(), words("vehicleReplaced"));
            QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("4444"), kWait);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);
        }
        // Settled: a while on, no other verdict, no loop.
        const int endsAtVerdict = ended.count();
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        QSignalSpy doubtsSettling(link(), &MySerialPort::vehicleIdentityChanged);
        const int askedAtVerdict = link()->identityPace().asked();
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 30, kWait);
        QCOMPARE(ended.count(), endsAtVerdict);
        // A doubt here came from a silence as the station heard the vehicle
        // or from the station's own judgement: the failure says how often
        // the vehicle was in doubt since the verdict and was asked who it is.
        QVERIFY2(!link()->vehicleIdentifying(),
                 qPrintable(QStringLiteral("in doubt %1 heartbeats after the verdict; identity changes since: %2, "
                                           "questions since: %3, two vehicles: %4")
                                .arg(heartbeats.count())
                                .arg(doubtsSettling.count())
                                .arg(link()->identityPace().asked() - askedAtVerdict)
                                .arg(link()->vehicle().sharedSystemId())));
        QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
        if (verdict == Nothing) {
            QVERIFY(LinkLifetime::getInstance()->holds(question));
            QCOMPARE(downloaded.count(), 0);
            QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty());
            QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("3333"));
        } else {
            QCOMPARE(downloaded.count(), 1);
            QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size(), 1);
        }
        // The station's stall and the vehicle's own clocks never put it in doubt.
        if (event == StationStall || event == ClocksDisagree)
            QCOMPARE(doubts.count(), event == ClocksDisagree ? 2 : 0);
        // The clocks' fault is said, in the words the operator knows the
        // vehicle's reports by.
        if (event == ClocksDisagree) {
            const QString head = words("vehicleClocksDisagree").section(QStringLiteral("%1"), 0, 0);
            const auto said = std::find_if(shown.cbegin(), shown.cend(),
                                           [&](const QString &w) { return w.startsWith(head); });
            QVERIFY2(said != shown.cend(), qPrintable(shown.join(QStringLiteral(" | "))));
            QVERIFY2(!namesAFrame(*said), qPrintable(*said));
        }
        // Bounded: at most one question each `minIntervalMs`, and a few.
        const int bound = int(since.elapsed() / pace.minIntervalMs) + 2;
        QVERIFY2(versionQuestions() <= bound, qPrintable(QStringLiteral("%1 questions in %2 ms")
                                                              .arg(versionQuestions())
                                                              .arg(since.elapsed())));
        QVERIFY(link()->isSerialPortOpen());
    }

    // Actions of every kind at the moment of acting (every frame but the pure
    // questions needs the proof; tst_identitygate walks the whole dialect):
    // it reaches the vehicle only after that vehicle said who it is right
    // then; another vehicle on the link, no answer, or a doubt ends it
    // unsent, in words. A stream frame (the gimbal's override) is dropped
    // the same way, said beside the sliders; the station's clock, which only
    // the station sends of its own, the same way in silence.
    void everyActionAtTheMoment_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("when");
        const uint8_t sys = MySerialPort::getMavlinkSystemIDValue();
        const uint8_t comp = MySerialPort::getMavlinkComponentID();
        QList<QPair<QString, QByteArray>> actions;
        const uint16_t commands[] = {
            MAV_CMD_COMPONENT_ARM_DISARM, MAV_CMD_DO_SET_MODE, MAV_CMD_NAV_TAKEOFF, MAV_CMD_NAV_LAND,
            MAV_CMD_NAV_RETURN_TO_LAUNCH, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_CMD_PREFLIGHT_CALIBRATION,
            MAV_CMD_PREFLIGHT_STORAGE, MAV_CMD_DO_MOTOR_TEST, MAV_CMD_DO_START_MAG_CAL,
            MAV_CMD_DO_FLIGHTTERMINATION, MAV_CMD_DO_SET_SERVO, MAV_CMD_DO_SET_RELAY, MAV_CMD_DO_SPRAYER,
            MAV_CMD_DO_MOUNT_CONTROL, MAV_CMD_MISSION_START,
            // Never listed as effects before: the camera's shot and recording.
            MAV_CMD_DO_DIGICAM_CONTROL, MAV_CMD_VIDEO_START_CAPTURE,
        };
        for (uint16_t c : commands) {
            mavlink_command_long_t cmd {};
            cmd.command = LinkConstants::wireCommand(c);
            cmd.target_system = 1;
            cmd.target_component = 1;
            cmd.param1 = 1;
            actions.append({QStringLiteral("command %1").arg(c), SK_PACK(sys, comp, COMMAND_LONG, cmd)});
        }
        const auto toVehicle = [](auto m) {
            m.target_system = 1;
            return m;
        };
        mavlink_param_set_t param = toVehicle(mavlink_param_set_t {});
        std::strncpy(param.param_id, "ANGLE_MAX", sizeof(param.param_id));
        param.param_value = 1234;
        param.param_type = MAV_PARAM_TYPE_REAL32;
        actions.append({QStringLiteral("PARAM_SET"), SK_PACK(sys, comp, PARAM_SET, param)});
        mavlink_set_mode_t mode = toVehicle(mavlink_set_mode_t {});
        mode.custom_mode = 5;
        actions.append({QStringLiteral("SET_MODE"), SK_PACK(sys, comp, SET_MODE, mode)});
        actions.append({QStringLiteral("LOG_ERASE"), SK_PACK(sys, comp, LOG_ERASE, toVehicle(mavlink_log_erase_t {}))});
        actions.append({QStringLiteral("MISSION_CLEAR_ALL"),
                        SK_PACK(sys, comp, MISSION_CLEAR_ALL, toVehicle(mavlink_mission_clear_all_t {}))});
        mavlink_system_time_t clock {};
        clock.time_unix_usec = 1700000000000000ull;
        actions.append({QStringLiteral("SYSTEM_TIME"), SK_PACK(sys, comp, SYSTEM_TIME, clock)});
        mavlink_rc_channels_override_t rc = toVehicle(mavlink_rc_channels_override_t {});
        rc.target_component = 1;
        rc.chan9_raw = 1900;
        actions.append({QStringLiteral("RC_CHANNELS_OVERRIDE"), SK_PACK(sys, comp, RC_CHANNELS_OVERRIDE, rc)});
        for (uint8_t op : {uint8_t(6), uint8_t(8), uint8_t(11)}) {
            mavlink_file_transfer_protocol_t m {};
            m.target_system = 1;
            m.payload[3] = op;
            actions.append({QStringLiteral("FTP opcode %1").arg(op), SK_PACK(sys, comp, FILE_TRANSFER_PROTOCOL, m)});
        }
        for (uint16_t w : {uint16_t(30), uint16_t(33)}) {
            mavlink_commander_command_t m {};
            m.command = w;
            actions.append({QStringLiteral("commander word %1").arg(w), SK_PACK(sys, comp, COMMANDER_COMMAND, m)});
        }
        const char *whens[] = {"same vehicle", "another vehicle took the link with no sign",
                               "vehicle does not answer", "vehicle in doubt"};
        // CTest shares the rows out over several runs side by side.
        const walkshare::Share share = walkshare::fromEnvironment();
        int row = 0;
        for (const auto &a : actions) {
            QVERIFY(!IdentityGate::isPureQuestion(a.second.constData(), a.second.size()));
            for (int when = 0; when < 4; ++when) {
                if (share.takes(row++))
                    QTest::addRow("%s, %s", qPrintable(a.first), whens[when]) << a.second << when;
            }
        }
    }
    void everyActionAtTheMoment()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, when);
        IdentityGate::Frame parsed;
        QVERIFY(IdentityGate::parse(frame.constData(), frame.size(), &parsed));
        ActionProof::Timings bound;
        bound.answerBoundMs = 1000;
        link()->actionProof().setTimings(bound);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
        CommandSender::instance()->dismissEnds();
        const uint64_t first = m_sim->uid();
        switch (when) {
        case 1: // the same type, its clock within the jitter: no sign
            m_sim->setUid(first + 1000);
            m_sim->setBootTimeMs(m_sim->bootTimeMs() + 300);
            break;
        case 2:
            m_sim->setAnswersAutopilotVersion(false);
            break;
        case 3:
            m_sim->setAnswersAutopilotVersion(false);
            silence(5 * kUnitMs);
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicleIdentifying(), kWait);
            break;
        }
        m_sim->clearReceived();
        link()->sendMaskedBytes(frame);
        // This very frame (its payload, zeros at its end cut as MAVLink 2
        // cuts them), not another of its id the station sends of its own.
        const auto payloadOf = [](const uint8_t *bytes, int length) {
            QByteArray p(reinterpret_cast<const char *>(bytes), length);
            while (p.endsWith('\0'))
                p.chop(1);
            return p;
        };
        const QByteArray ours = payloadOf(parsed.payload, parsed.payloadLength);
        const auto reached = [&] {
            for (const SimVehicle::Received &r : m_sim->receivedOf(parsed.msgId))
                if (payloadOf(reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(&r.msg)), r.msg.len) == ours)
                    return true;
            return false;
        };
        const bool stream = IdentityGate::isStream(frame.constData(), frame.size());
        // A stream frame's drop is said beside its control, an action's on
        // the outcome line.
        const auto said = [stream](const char *key) {
            if (stream) {
                const char *streamKey = qstrcmp(key, "actionNotSentOther") == 0 ? "streamNotSentOther"
                                                                                : "streamNotSentNoProof";
                return MySerialPort::getInstance()->streamWords()
                       == LocalStrings::getInstance()->getLocalTextValue(QLatin1String(streamKey));
            }
            const QString words = LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
            const QString head = words.section(QStringLiteral("%1"), 1);
            // A stop's words go on to say how to stop it another way.
            return CommandSender::instance()->lastText().contains(head);
        };
        // The station's clock is only ever its own frame, never a press: it
        // is held and dropped as any other, but in silence.
        const bool own = parsed.msgId == MAVLINK_MSG_ID_SYSTEM_TIME;
        const auto ended = [&](const char *key) {
            return own ? !link()->actionProof().holding() && !said(key) : said(key);
        };
        switch (when) {
        case 0:
            QTRY_VERIFY_WITH_TIMEOUT(reached(), kWait);
            qInfo("identity round trip before the action: %lld ms", link()->actionProof().lastRoundTripMs());
            // Asked right before it went.
            QVERIFY(!m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).isEmpty() || parsed.msgId == MAVLINK_MSG_ID_COMMAND_LONG);
            break;
        case 1:
            QTRY_VERIFY_WITH_TIMEOUT(ended("actionNotSentOther"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), first + 1000, kWait);
            QVERIFY(ended("actionNotSentOther"));
            break;
        case 2:
            QTRY_VERIFY_WITH_TIMEOUT(ended("actionNotSentNoAnswer"), kWait);
            break;
        case 3:
            // Refused at once, not held for later.
            QVERIFY(own ? !said("actionRefusedInDoubt") : said("actionRefusedInDoubt"));
            m_sim->setAnswersAutopilotVersion(true);
            QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicleIdentifying(), kWait);
            break;
        }
        if (when != 0) {
            // Nothing of it reached any vehicle, later either.
            QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
            QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 10, kWait);
            QVERIFY(!reached());
        }
        link()->actionProof().setTimings(ActionProof::Timings());
    }

    // The station's own background frames (its clock once the list is in,
    // the firmware checksums asked at a link's opening, the parameter
    // checksum recalculated after writes, the public key polled), sent while
    // another copter takes the link with no sign, while the vehicle does not
    // answer who it is, or while it is in doubt: none of them is ever named
    // in the operator's words (outcome line, wait, write and file ends, the
    // link's end), and alone they say nothing at all. A press made right
    // after them (Arm, the firmware backup) waits and ends named as pressed.
    void ownFramesUnsaid_data()
    {
        QTest::addColumn<int>("when");
        QTest::addColumn<QString>("press");
        const char *whens[] = {"another vehicle took the link with no sign", "vehicle does not answer",
                               "vehicle in doubt"};
        for (int when = 1; when <= 3; ++when)
            for (const char *press : {"", "cmdNameArm", "cmdNameFirmwareBackup"})
                QTest::addRow("%s, %s", whens[when - 1], *press ? press : "no press") << when << QString::fromLatin1(press);
    }
    void ownFramesUnsaid()
    {
        QFETCH(int, when);
        QFETCH(QString, press);
        ActionProof::Timings bound;
        bound.answerBoundMs = 1000;
        link()->actionProof().setTimings(bound);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->actionProof().holding(), kWait);
        CommandSender::instance()->dismissEnds();
        const uint64_t first = m_sim->uid();
        switch (when) {
        case 1: // the same type, its clock within the jitter: no sign
            m_sim->setUid(first + 1000);
            m_sim->setBootTimeMs(m_sim->bootTimeMs() + 300);
            break;
        case 2:
            m_sim->setAnswersAutopilotVersion(false);
            break;
        case 3:
            m_sim->setAnswersAutopilotVersion(false);
            silence(5 * kUnitMs);
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicleIdentifying(), kWait);
            break;
        }
        // Every word the operator could read from now on, as it came (heard
        // while `listening` lives, whatever way the case ends).
        QStringList said;
        QStringList waits;
        QObject listening;
        QList<QMetaObject::Connection> heard;
        CommandSender *sender = CommandSender::instance();
        heard << connect(sender, &CommandSender::lastTextChanged, &listening, [&] {
            for (const QVariantList &ends : {sender->shownEnds(), sender->earlierEnds()})
                for (const QVariant &e : ends)
                    said << e.toMap().value(QStringLiteral("text")).toString();
        });
        heard << connect(link(), &MySerialPort::proofWaitWordsChanged, &listening,
                         [&] { said << link()->proofWaitWords(); });
        heard << connect(link(), &MySerialPort::streamWordsChanged, &listening, [&] { said << link()->streamWords(); });
        heard << connect(link(), &MySerialPort::paramWriteDropped, &listening,
                         [&](const QString &, const QString &words) { said << words; });
        heard << connect(link(), &MySerialPort::fileRequestDropped, &listening, [&](const QString &words) { said << words; });
        heard << connect(LinkLifetime::getInstance(), &LinkLifetime::ended, &listening,
                         [&] { said << LinkLifetime::getInstance()->endWords(); });
        heard << connect(link(), &MySerialPort::proofWaitWordsChanged, &listening, [&] {
            if (!link()->proofWaitWords().isEmpty())
                waits << link()->proofWaitWords();
        });

        // The station's own, in the order it sends them.
        MavlinkAdapter::getInstance()->sendUnixTime();
        TESK_COMMANDER::instance()->requestFirmwareChecksums();
        TESK_COMMANDER::instance()->sendRecalculateChecksum();
        TESK_COMMANDER::instance()->requestPublicKey();
        // The press comes in a turn of its own: the question for the frames
        // above leaves first, and nothing is read meanwhile. A turn that
        // read the link could bring the answer to that question (or to one
        // asked before the swap) before the press, and a press made after
        // the station said another vehicle took the link is that vehicle's.
        QCoreApplication::sendPostedEvents(&link()->actionProof(), QEvent::MetaCall);
        QTest::qSleep(50); // as a loaded machine may take between them
        if (press == QLatin1String("cmdNameArm")) {
            CommandSender::Command c;
            c.command = MAV_CMD_COMPONENT_ARM_DISARM;
            c.params = {1, 0, 0, 0, 0, 0, 0};
            sender->send(c);
        } else if (!press.isEmpty()) {
            // The backup dialog's Start, past its own refusal in doubt.
            TESK_COMMANDER::instance()->sendFirmwareBackupRequest();
        }
        const char *key = when == 1 ? "actionNotSentOther" : when == 2 ? "actionNotSentNoAnswer" : "actionRefusedInDoubt";
        const QString pressEnd = press.isEmpty() ? QString() : words(key).arg(words(qPrintable(press)));
        const auto pressEnded = [&] {
            for (const QString &w : said)
                if (w.startsWith(pressEnd))
                    return true;
            return false;
        };
        if (!press.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(pressEnded(), qPrintable(said.join(QStringLiteral(" | "))), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->actionProof().holding(), kWait);
        if (when == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(link()->vehicle().uid(), first + 1000, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(link()->paramDownloadComplete(), kWait);
        }
        // Settled: what else could still be said is said by now.
        // Every heartbeat of the autopilot is heard before any judgement of
        // who it is: no doubt or verdict lowers the count, only a link that
        // ended or stopped reading does. The failure says which.
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        const int stationBeats = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        QTRY_VERIFY2_WITH_TIMEOUT(
            heartbeats.count() >= 10,
            qPrintable(QStringLiteral("vehicle heartbeats heard %1; link open %2, vehicle connected %3; "
                                      "station heartbeats the vehicle got meanwhile %4")
                           .arg(heartbeats.count())
                           .arg(link()->isSerialPortOpen())
                           .arg(m_sim->hasPeer())
                           .arg(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() - stationBeats)),
            kWait);
        for (const QMetaObject::Connection &c : heard)
            disconnect(c);

        // No frame's own name, nor the station's own requests by theirs.
        const QStringList own {words("cmdNameFirmwareChecksums"), words("cmdNameParamChecksum"),
                               words("cmdNamePublicKey"),
                               words("cmdNameCommanderWord").section(QStringLiteral("%1"), 0, 0).trimmed()};
        for (const QString &w : said) {
            QVERIFY2(!namesAFrame(w), qPrintable(w));
            for (const QString &name : own)
                QVERIFY2(!w.contains(name, Qt::CaseInsensitive), qPrintable(w));
        }
        // Alone, the station's own frames wait and end unsaid.
        const QStringList heads {words("actionNotSentOther").section(QStringLiteral("%1"), 1),
                                 words("actionNotSentNoAnswer").section(QStringLiteral("%1"), 1),
                                 words("actionRefusedInDoubt").section(QStringLiteral("%1"), 1)};
        int unsent = 0;
        for (const QString &w : said)
            for (const QString &head : heads)
                unsent += w.contains(head) ? 1 : 0;
        if (press.isEmpty()) {
            QVERIFY2(waits.isEmpty(), qPrintable(waits.join(QStringLiteral(" | "))));
            QVERIFY2(unsent == 0, qPrintable(said.join(QStringLiteral(" | "))));
        } else {
            // A wait names the press; the vehicle that did not answer made
            // it wait past the words' bound.
            for (const QString &w : waits)
                QCOMPARE(w, words("actionWaitsForProof").arg(words(qPrintable(press))));
            if (when == 2)
                QVERIFY(!waits.isEmpty());
        }
        // Nothing of the press reached any vehicle.
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMANDER_COMMAND))
            QVERIFY(mavlink_msg_commander_command_get_command(&r.msg) != TESK_COMMANDER::kCmdFirmwareBackup);
        if (press == QLatin1String("cmdNameArm"))
            for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
                QVERIFY(mavlink_msg_command_long_get_command(&r.msg)
                        != LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM));
        m_sim->setAnswersAutopilotVersion(true);
        link()->actionProof().setTimings(ActionProof::Timings());
    }

    // The vehicle's telemetry stops for longer than the telemetry timeout and
    // a vehicle comes back: the same one, not restarted, keeps the home it
    // reported and its flight; a restart or another vehicle starts clean.
    void returnAfterTelemetryLoss_data()
    {
        QTest::addColumn<int>("back");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("the same vehicle") << 0 << true;
        QTest::newRow("the same vehicle, restarted") << 1 << false;
        QTest::newRow("another vehicle") << 2 << false;
    }
    void returnAfterTelemetryLoss()
    {
        QFETCH(int, back);
        QFETCH(bool, keeps);
        // One second of silence ends the vehicle.
        link()->setTelemTimeOut(10);
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        m_sim->setPosition(47.25, 8.5, 500000, 0);
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        m_sim->sendHomePosition();
        QTRY_COMPARE_WITH_TIMEOUT(SettingsHandler::getInstance()->homeLatitude(), 47.25, kWait);
        m_sim->setBaseMode(MAV_MODE_FLAG_SAFETY_ARMED | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
        QTRY_COMPARE_WITH_TIMEOUT(link()->armedFlag(), 1, kWait);

        QSignalSpy lost(link(), &MySerialPort::commLostFromTransmitter);
        QSignalSpy resumed(link(), &MySerialPort::vehicleResumed);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        const uint64_t otherUid = m_sim->uid() + 1000;
        m_talking = false;
        m_sim->stopHeartbeats();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        QCOMPARE(SettingsHandler::getInstance()->homeLatitude(), 0.0);
        if (back == 1)
            m_sim->setBootTimeMs(500);
        if (back == 2)
            m_sim->setUid(otherUid);
        m_talking = true;
        m_sim->startHeartbeats(kUnitMs);

        // Judged once the vehicle back said who it is and its clock was
        // heard; its list read anew either way.
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0 && link()->vehicle().bootTimeHeard(), kWait);
        if (keeps) {
            QTRY_COMPARE_WITH_TIMEOUT(resumed.count(), 1, kWait);
            QCOMPARE(SettingsHandler::getInstance()->homeLatitude(), 47.25);
            QCOMPARE(SettingsHandler::getInstance()->homeLongitude(), 8.5);
        } else {
            // Many of its messages judged since: nothing of the first kept.
            QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
            QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 5, kWait);
            QCOMPARE(resumed.count(), 0);
            QCOMPARE(SettingsHandler::getInstance()->homeLatitude(), 0.0);
        }
        QCOMPARE(link()->armedFlag(), 1);
    }

    // Another copter takes the link with no gap: the time until the new
    // vehicle gets its first frame that is not a question of who it is (its
    // parameter list), with no second download.
    void swapToFirstFrame()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().clockRate() > 0, kWait);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        m_sim->clearReceived();
        QElapsedTimer sinceSwap;
        sinceSwap.start();
        m_sim->setUid(m_sim->uid() + 1000);
        m_sim->setParameters(copterParams(4444));
        m_sim->setBootTimeMs(m_sim->bootTimeMs() + 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty(), kWait);
        qInfo("swap to the first frame of the new vehicle: %lld ms", sinceSwap.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("4444"));
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size(), 1);
    }

    // The writer, while the vehicle is in doubt, lets through only the
    // questions of who it is; what it held is dropped when no answer comes.
    void gateLetsOnlyIdentityRequests()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(3333));
        QVERIFY(connectSim());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().uid() != 0, kWait);
        // In doubt past the identity bound: it does not answer who it is.
        m_sim->setAnswersAutopilotVersion(false);
        silence(3 * kUnitMs);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicleIdentifying(), kWait);
        m_sim->clearReceived();
        // The number the first frame to the vehicle that begins next carries.
        int firstOfNext = -1;
        QMetaObject::Connection began = connect(LinkLifetime::getInstance(), &LinkLifetime::began, this,
                                                [&] { firstOfNext = link()->nextOutboundSequence(); });
        writeAngleMax(1234);
        link()->requestParam(QStringLiteral("ANGLE_MAX"));
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        disconnect(began);
        QCOMPARE(LinkLifetime::getInstance()->endWords(), words("vehicleUnidentified"));
        QVERIFY(firstOfNext >= 0);
        // Before the new vehicle began, only heartbeats and the questions.
        for (const SimVehicle::Received &r : m_sim->received()) {
            if (r.msg.sysid == MySerialPort::getMavlinkSystemIDValue() && r.msg.seq == firstOfNext)
                break;
            QVERIFY2(r.msg.msgid == MAVLINK_MSG_ID_HEARTBEAT || r.msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG
                         || r.msg.msgid == MAVLINK_MSG_ID_COMMANDER_COMMAND,
                     qPrintable(QString::number(r.msg.msgid)));
            if (r.msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
                const int asked = int(mavlink_msg_command_long_get_param1(&r.msg));
                QVERIFY(asked == MAVLINK_MSG_ID_AUTOPILOT_VERSION || asked == MAVLINK_MSG_ID_SYSTEM_TIME);
            }
        }
        QVERIFY(!receivedParamSet());
    }
};

QTEST_MAIN(TestIdentityWalk)
#include "tst_identitywalk.moc"
