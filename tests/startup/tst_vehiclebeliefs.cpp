// What the station holds about a vehicle ends with that vehicle: a reboot it
// was asked for (a later loss is a loss, one never back is said), a question
// open when it fell silent (ended in the silence's words, the vehicle read
// afresh when back) and a battery failsafe it showed (its row written by the
// vehicle model, no page loaded). Against the simulated vehicle and its
// maker's commander over TCP and UDP, with the link's "second" shortened.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommandSender.h"
#include "HandleMavlinkResponse.h"
#include "LinkConstants.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamSender.h"
#include "SensorsComponentController.h"
#include "SimCommander.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "StoredNotifications.h"
#include "VehicleTypeManager.h"
#include "WriteEffects.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 20000;
// The link's second: the telemetry timeout (10 of them) is one real second.
constexpr int kUnitMs = 100;
constexpr int kTelemetryUnits = 10;

using simlink::Tcp;
using simlink::Udp;
// Where the reboot was asked: the compass priority's page (its controller
// kept), the parameter reset (a reset, then a short-lived controller's
// reboot), the Reboot Vehicle button (with its wait for the answer).
enum RebootSource { CompassPriority, ParameterReset, RebootButton };
// What the vehicle does of the reboot it accepted.
enum RebootAfter { BackThenLost, NeverDone, NeverBack };
// The question open when the vehicle falls silent.
enum Question { ArmQuestion, HeldWrite, Calibration };

QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}

QList<SimVehicle::Param> copterParams(float angleMax)
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
            {QStringLiteral("FRAME_TYPE"), 1, MAV_PARAM_TYPE_INT8},
            {QStringLiteral("ANGLE_MAX"), angleMax, MAV_PARAM_TYPE_INT16},
            {QStringLiteral("BATT_FS_LOW_ACT"), 2, MAV_PARAM_TYPE_INT8},
            {QStringLiteral("BATT_LOW_VOLT"), 14.4f, MAV_PARAM_TYPE_REAL32}};
}
} // namespace

class TestVehicleBeliefs : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    std::unique_ptr<SimCommander> m_commander;
    // The vehicle's clock, once a link second while it speaks.
    QTimer m_systemTime;

    MySerialPort *link() { return MySerialPort::getInstance(); }

    bool open(int transport)
    {
        m_sim = simlink::linkedVehicle(copterParams(4200));
        m_sim->setBanner({QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")});
        m_commander = std::make_unique<SimCommander>(m_sim.get());
        m_commander->setDroneId("SIM0001");
        if (transport == Tcp) {
            if (!simlink::connectTo(*m_sim, kUnitMs, kWait))
                return false;
        } else {
            QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
            if (!simlink::openOver(*m_sim, transport, kUnitMs))
                return false;
            if (!downloaded.wait(kWait) && downloaded.isEmpty())
                return false;
        }
        m_systemTime.start(kUnitMs);
        const bool ok = QTest::qWaitFor([&] {
            return link()->vehicle().uid() != 0 && link()->vehicle().answeredDroneId() == QStringLiteral("SIM0001")
                   && link()->vehicle().bootTimeHeard() && !VehicleTypeManager::instance()->getVehicleType().isEmpty();
        }, kWait);
        if (!ok)
            qWarning() << "not opened: uid" << link()->vehicle().uid() << "drone id"
                       << link()->vehicle().answeredDroneId() << "clock" << link()->vehicle().bootTimeHeard()
                       << "kind" << VehicleTypeManager::instance()->getVehicleType();
        return ok;
    }

    // The vehicle says nothing at all, unasked or asked.
    void silence()
    {
        m_systemTime.stop();
        m_sim->stopHeartbeats();
        m_commander->setSilent(0, true);
        m_sim->setDeaf(true);
    }
    void speakAgain()
    {
        m_sim->setDeaf(false);
        m_commander->setSilent(0, false);
        m_sim->startHeartbeats(kUnitMs);
        m_systemTime.start(kUnitMs);
    }

    int calibrationStarts() const
    {
        int n = 0;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
            n += mavlink_msg_command_long_get_command(&r.msg) == LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_CALIBRATION);
        return n;
    }

    static void transports()
    {
        QTest::addColumn<int>("transport");
        QTest::newRow("tcp") << int(Tcp);
        QTest::newRow("udp") << int(Udp);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        HandleMavlinkResponse::getInstance(); // the warnings' writer, as the station makes it
        link()->setTimeUnitMs(kUnitMs);
        connect(&m_systemTime, &QTimer::timeout, this, [this] {
            if (m_sim)
                m_sim->sendSystemTime();
        });
    }

    void init()
    {
        Vehicle::Timings t;
        t.rebootStartMs = 10 * kUnitMs;
        simlink::setQuickDoubt(kUnitMs, t);
        link()->setTelemTimeOut(kTelemetryUnits);
    }

    void cleanup()
    {
        m_systemTime.stop();
        m_commander.reset();
        simlink::endCase(m_sim);
    }

    // Every way a reboot is asked, over both links, and every way it turns
    // out: the vehicle back (its list read again), then its link lost later;
    // its yes with no restart (it goes on as it was), then its link lost; a
    // restart it never came back from. A loss after the reboot ended is said
    // as a loss, never as the reboot's "Please wait"; a reboot never back is
    // said as such.
    void rebootThenLoss_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("after");
        const char *transportNames[] = {"tcp", "udp"};
        const char *sourceNames[] = {"compass priority", "parameter reset", "reboot button"};
        const char *afterNames[] = {"back, then lost", "never done, then lost", "never back"};
        for (int transport : {Tcp, Udp})
            for (int source : {CompassPriority, ParameterReset, RebootButton})
                for (int after : {BackThenLost, NeverDone, NeverBack})
                    QTest::addRow("%s, %s, %s", transportNames[transport], sourceNames[source], afterNames[after])
                        << transport << source << after;
    }
    void rebootThenLoss()
    {
        QFETCH(int, transport);
        QFETCH(int, source);
        QFETCH(int, after);
        QVERIFY(open(transport));
        SimVehicle::Reboot reboot;
        reboot.performs = after != NeverDone;
        // Longer than a UDP link's own silence bound, shorter than the
        // telemetry timeout: back before the silence could be said.
        reboot.silenceMs = after == NeverBack ? 3600 * 1000 : 8 * kUnitMs;
        reboot.after = copterParams(3000);
        m_sim->setReboot(reboot);

        QSignalSpy rebootWords(link(), &MySerialPort::manualRebootSignal);
        QSignalSpy lostWords(link(), &MySerialPort::showMessageBoxSerialPortDisconnected);
        QSignalSpy silentWords(link(), &MySerialPort::commLostFromTransmitter);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        // The operator's yes to the question naming the restart (and the reset).
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        SensorsComponentController page;
        switch (source) {
        case CompassPriority:
            page.rebootVehicle();
            break;
        case ParameterReset:
            WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_STORAGE);
            MavlinkAdapter::getInstance()->restoreParameters();
            break;
        case RebootButton:
            page.rebootVehicle(50 * kUnitMs);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().rebootExpected(), kWait);

        switch (after) {
        case BackThenLost:
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->reboots(), 1, kWait);
            // Back: its list read again, proven, nothing of the reboot left.
            QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(link()->paramIndexOf(QStringLiteral("ANGLE_MAX")) >= 0
                                         && link()->paramValueText(link()->paramIndexOf(QStringLiteral("ANGLE_MAX")))
                                                == QStringLiteral("3000"),
                                     kWait);
            QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().confirmed() && link()->vehicle().uid() != 0, kWait);
            break;
        case NeverDone:
            // It goes on as it was: the yes alone is no reboot, said so.
            QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().rebootAskedOrExpected(), kWait);
            QCOMPARE(m_sim->reboots(), 0);
            break;
        case NeverBack:
            // Said as a reboot it never came back from, on the link still open.
            QTRY_COMPARE_WITH_TIMEOUT(silentWords.count(), 1, kWait);
            QCOMPARE(link()->linkEndKey(), QStringLiteral("rebootNotBackSilent"));
            QCOMPARE(LinkLifetime::getInstance()->endWords(), words("rebootNotBackSilent"));
            QCOMPARE(rebootWords.count(), 0);
            break;
        }
        QCOMPARE(rebootWords.count(), 0);
        QVERIFY(!link()->vehicle().rebootAskedOrExpected());

        // Later, the link is lost: over TCP its socket goes; over UDP the
        // vehicle stops for good.
        silentWords.clear();
        if (transport == Tcp) {
            m_sim->closePeer();
            QTRY_COMPARE_WITH_TIMEOUT(lostWords.count(), 1, kWait);
            QCOMPARE(link()->linkEndKey(), QStringLiteral("linkLost"));
        } else if (after != NeverBack) {
            silence();
            QTRY_COMPARE_WITH_TIMEOUT(silentWords.count(), 1, kWait);
            QCOMPARE(link()->linkEndKey(), QStringLiteral("vehicleSilent"));
        }
        QCOMPARE(rebootWords.count(), 0);
    }

    // A question open as the vehicle falls silent (Arm's, a write held for
    // the operator's consent, a calibration under way): it ends in the
    // silence's words, not in a closed link's, and the vehicle, once it
    // speaks again, starts afresh as after any silence: its list read, the
    // greeting of a connection (the root window's words and record row), its
    // kind known to the Dashboard.
    void silenceEndsQuestion_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("question");
        const char *transportNames[] = {"tcp", "udp"};
        const char *questionNames[] = {"arm", "held write", "calibration"};
        for (int transport : {Tcp, Udp})
            for (int question : {ArmQuestion, HeldWrite, Calibration})
                QTest::addRow("%s, %s", transportNames[transport], questionNames[question]) << transport << question;
    }
    void silenceEndsQuestion()
    {
        QFETCH(int, transport);
        QFETCH(int, question);
        QVERIFY(open(transport));
        const QString kind = VehicleTypeManager::instance()->getVehicleType();
        QSignalSpy fellSilent(&link()->vehicle(), &Vehicle::fellSilent);
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy heldEnd(WriteEffectsModel::instance(), &WriteEffectsModel::heldAnswered);
        SensorsComponentController calibration;
        QSignalSpy calibrationFailed(&calibration, &SensorsComponentController::accelCalFailedSignal);
        if (question == Calibration) {
            calibration.calibrateAccel();
            // Under way on the vehicle: its start arrived.
            QTRY_VERIFY_WITH_TIMEOUT(calibrationStarts() == 1, kWait);
        }

        silence();
        // The question opens in the silence, before it is judged.
        QTRY_VERIFY_WITH_TIMEOUT(!fellSilent.isEmpty(), kWait);
        QCOMPARE(ended.count(), 0);
        LinkLifetimeAttached box(nullptr);
        if (question == ArmQuestion) {
            box.join();
            box.ask();
        } else if (question == HeldWrite) {
            QSignalSpy asked(WriteEffectsModel::instance(), &WriteEffectsModel::consentWanted);
            ParamSender::instance()->send(QStringLiteral("FRAME_CLASS"), 2);
            QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, kWait);
        }

        // Judged: the question ends in the silence's words.
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kWait);
        QCOMPARE(LinkLifetime::getInstance()->endReason(), LinkLifetime::VehicleSilent);
        QCOMPARE(LinkLifetime::getInstance()->endWords(), words("vehicleSilent"));
        QCOMPARE(link()->linkEndKey(), QStringLiteral("vehicleSilent"));
        switch (question) {
        case ArmQuestion:
            QVERIFY(!box.held());
            break;
        case HeldWrite:
            QTRY_COMPARE_WITH_TIMEOUT(heldEnd.count(), 1, kWait);
            QCOMPARE(heldEnd.first().at(1).toBool(), false);
            QCOMPARE(heldEnd.first().at(2).toStringList(),
                     QStringList {words("heldNotSentSilent").arg(QStringLiteral("FRAME_CLASS"), QStringLiteral("2"))});
            break;
        case Calibration:
            QTRY_COMPARE_WITH_TIMEOUT(calibrationFailed.count(), 1, kWait);
            QCOMPARE(calibration.compassFailureKey(), QStringLiteral("sensorCalVehicleSilent"));
            break;
        }

        // Back at once: started afresh as after any silence.
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy greeted(link(), &MySerialPort::resendheartbeatSignal);
        speakAgain();
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QCOMPARE(greeted.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().confirmed() && link()->vehicle().uid() != 0, kWait);
        // The Dashboard's kind and frame: from its type and its list again.
        QTRY_COMPARE_WITH_TIMEOUT(VehicleTypeManager::instance()->getVehicleType(), kind, kWait);
        QCOMPARE(link()->reportedValueText(QStringLiteral("FRAME_CLASS")), QStringLiteral("1"));
        QVERIFY(!box.held());
    }

    // A battery failsafe with no page loaded at all: one row the moment the
    // vehicle's voltage falls below its low voltage, none while it stays
    // there, one more when it falls below again.
    void batteryFailsafeRowWithNoPage_data() { transports(); }
    void batteryFailsafeRowWithNoPage()
    {
        QFETCH(int, transport);
        QVERIFY(open(transport));
        const QString row = words("batteryFailsafeRow");
        auto rows = [row] { return storedEvents(QStringLiteral("Flight")).count(row); };
        auto sendVolts = [this](int millivolts) {
            mavlink_sys_status_t s {};
            s.voltage_battery = static_cast<uint16_t>(millivolts);
            s.battery_remaining = -1;
            QSignalSpy handled(link(), &MySerialPort::systemStatusSignal);
            SIM_SEND(*m_sim, SYS_STATUS, s);
            return handled.wait(kWait) || !handled.isEmpty();
        };
        const int before = rows();
        QVERIFY(sendVolts(15000));
        QCOMPARE(rows(), before);
        QVERIFY(sendVolts(14000));
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 1, kWait);
        QVERIFY(sendVolts(13000));
        QVERIFY(sendVolts(14500));
        QVERIFY(sendVolts(14300));
        QTRY_COMPARE_WITH_TIMEOUT(rows(), before + 2, kWait);
    }
};

QTEST_MAIN(TestVehicleBeliefs)
#include "tst_vehiclebeliefs.moc"
