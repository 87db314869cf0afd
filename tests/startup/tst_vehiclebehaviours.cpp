// What the vehicle does, judged from its own messages, against the simulated
// vehicle over TCP with the link's "second" shortened: a mode, an arming, a
// take-off, a landing or a return it accepted but does not show, reboots however short their silence, another vehicle on
// the same open link, and a reboot it accepted but never did; and a restart
// the station never sends without its write judgement installed.

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CommandSender.h"
#include "DispatchTestSupport.h"
#include "OutcomeLine.h"
#include "WriteEffects.h"
#include "EffectWatch.h"
#include "LinkHooks.h"
#include "LinkConstants.h"
#include "LinkLifetime.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SettingsHandler.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "SimVehiclePayload.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 15000;
// The link's second: the telemetry timeout (10 of them) is one real second.
constexpr int kUnitMs = 100;

QList<SimVehicle::Param> copterParams(float angleMax)
{
    return {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("ANGLE_MAX"), angleMax, MAV_PARAM_TYPE_REAL32}};
}

QList<SimVehicle::Param> planeParams()
{
    return {{QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("TRIM_ARSPD_CM"), 1200, MAV_PARAM_TYPE_REAL32}};
}

// What the vehicle does of a command it accepted.
enum Perform { Never, Late, AtOnce };

const QString kCopterBanner = QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)");
const QString kPlaneBanner = QStringLiteral("ArduPlane V4.4.0 (3b8e9d1c)");
} // namespace

class TestVehicleBehaviours : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    // The vehicle's clock: SYSTEM_TIME once a link second, as an autopilot sends it.
    QTimer m_systemTime;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    UIUpdater *ui() { return UIUpdater::getInstance(); }

    QString value(const QString &name)
    {
        const int index = link()->paramIndexOf(name);
        return index < 0 ? QString() : link()->paramValueText(index);
    }

    QString words(const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); }

    // A copter on TCP, its list downloaded and its modes named as the
    // pages name them.
    bool connectCopter(float angleMax = 4200)
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters(copterParams(angleMax));
        m_sim->setBanner({kCopterBanner});
        if (!simlink::connectTo(*m_sim, kUnitMs, kWait))
            return false;
        ui()->getCustomeModeList();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        link()->setTimeUnitMs(kUnitMs);
        link()->setTelemTimeOut(10);
        Vehicle::Timings t;
        t.heartbeatGapMs = kUnitMs * 3 / 2;
        link()->vehicle().setTimings(t);
        connect(&m_systemTime, &QTimer::timeout, this, [this] {
            if (m_sim)
                m_sim->sendSystemTime();
        });
        m_systemTime.start(kUnitMs);
    }

    void cleanup()
    {
        simlink::endCase(m_sim);
        Vehicle::Timings t;
        t.heartbeatGapMs = kUnitMs * 3 / 2;
        link()->vehicle().setTimings(t);
        link()->effectWatch().setTimings(EffectWatch::Timings());
    }

    // An accepted SET_MODE whose mode the heartbeats never show is said,
    // with both modes named as the selector names them, and the shown mode
    // stays the heartbeat's; a mode the vehicle takes is said nothing of.
    void acceptedModeNotFlown()
    {
        QVERIFY(connectCopter());
        link()->effectWatch().setShowWithinMs(kUnitMs * 5);
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("STABILIZE"), kWait);
        m_sim->setKeepsModeOnSetMode(true);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        CommandSender::instance()->sendSetMode(5, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, -1, -1,
                                               QStringLiteral("LOITER"));
        QTRY_COMPARE_WITH_TIMEOUT(ui()->modeNotShown(),
                                  words("modeAcceptedNotShown").arg(QStringLiteral("LOITER"), QStringLiteral("STABILIZE")),
                                  kWait);
        QCOMPARE(ui()->modeNotShown(), QStringLiteral("The vehicle accepted LOITER but stays in STABILIZE"));
        // The mode order's end, whatever question of who the vehicle is
        // ended meanwhile through the same sender.
        const auto modeEnd = std::find_if(ended.cbegin(), ended.cend(), [](const QList<QVariant> &e) {
            return e.at(0).toInt() == CommandSender::kSetMode;
        });
        QVERIFY(modeEnd != ended.cend());
        QCOMPARE(modeEnd->at(1).toInt(), int(CommandSender::Accepted));
        QCOMPARE(ui()->knownMode(), QStringLiteral("STABILIZE"));

        // A mode it does fly: the words go, none come.
        m_sim->setKeepsModeOnSetMode(false);
        CommandSender::instance()->sendSetMode(6, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, -1, -1,
                                               QStringLiteral("RTL"));
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("RTL"), kWait);
        QCOMPARE(ui()->modeNotShown(), QString());
        QVERIFY(!link()->effectWatch().waiting());
    }

    // An accepted command whose effect the vehicle's reports do not show
    // within the bound is said, naming the command and what the vehicle
    // still reports, on the page's line and on the outcome line, and the
    // shown state stays the vehicle's; when the vehicle does it after all
    // (or within the bound) nothing stands.
    void acceptedCommandNotShown_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<float>("param1");
        QTest::addColumn<float>("param3");
        QTest::addColumn<bool>("armedBefore");
        QTest::addColumn<int>("perform");
        QTest::addColumn<QString>("words");
        const QString arm = QStringLiteral("The vehicle accepted arm but stays disarmed");
        const QString disarm = QStringLiteral("The vehicle accepted disarm but stays armed");
        const QString rtl = QStringLiteral("The vehicle accepted return to launch but stays in STABILIZE");
        const QString land = QStringLiteral("The vehicle accepted land but stays in STABILIZE");
        const QString takeoff = QStringLiteral("The vehicle accepted take-off but stays at 0.0 m");
        const QString gimbal = QString::fromUtf8("The vehicle accepted gimbal control to pitch -30°, yaw 45° but the gimbal stays at pitch 0°, yaw 0°");
        const QString sprayer = QStringLiteral("The vehicle accepted sprayer on but its pump output stays off");
        for (int perform : {int(Never), int(Late), int(AtOnce)}) {
            const char *how = perform == Never ? "never done" : perform == Late ? "done late" : "done";
            QTest::addRow("arm, %s", how) << int(MAV_CMD_COMPONENT_ARM_DISARM) << 1.0f << 0.0f << false << perform << arm;
            QTest::addRow("disarm, %s", how) << int(MAV_CMD_COMPONENT_ARM_DISARM) << 0.0f << 0.0f << true << perform << disarm;
            QTest::addRow("return to launch, %s", how) << int(MAV_CMD_NAV_RETURN_TO_LAUNCH) << 0.0f << 0.0f << false << perform << rtl;
            QTest::addRow("land, %s", how) << int(MAV_CMD_NAV_LAND) << 0.0f << 0.0f << true << perform << land;
            QTest::addRow("take-off, %s", how) << int(MAV_CMD_NAV_TAKEOFF) << 0.0f << 0.0f << true << perform << takeoff;
            QTest::addRow("gimbal, %s", how) << int(MAV_CMD_DO_MOUNT_CONTROL) << -3000.0f << 4500.0f << false << perform << gimbal;
            QTest::addRow("sprayer, %s", how) << int(MAV_CMD_DO_SPRAYER) << 1.0f << 0.0f << true << perform << sprayer;
        }
    }
    void acceptedCommandNotShown()
    {
        QFETCH(int, command);
        QFETCH(float, param1);
        QFETCH(float, param3);
        QFETCH(bool, armedBefore);
        QFETCH(int, perform);
        QFETCH(QString, words);
        QVERIFY(connectCopter());
        link()->effectWatch().setShowWithinMs(kUnitMs * 5);
        EffectWatch::Timings t = link()->effectWatch().timings();
        t.slowShowWithinMs = kUnitMs * 5;
        link()->effectWatch().setTimings(t);
        // Standing on the ground, in STABILIZE, gimbal level, pump off; a
        // gimbal that hears commands but does not turn.
        SimGimbal mount(m_sim.get());
        mount.setAnswers(false);
        mount.setAngles(0, 0, 0);
        uint16_t pumpUs = 1000;
        // Its position, gimbal and outputs once a link second, as an
        // autopilot streams them: a verdict is judged from reports.
        QTimer stream;
        connect(&stream, &QTimer::timeout, this, [&] {
            m_sim->sendPosition();
            mount.report();
            mavlink_servo_output_raw_t out {};
            out.servo9_raw = pumpUs;
            SIM_SEND(*m_sim, SERVO_OUTPUT_RAW, out);
        });
        m_sim->setPosition(47.0, 8.0, 500000, 0);
        m_sim->setBaseMode(uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                                   | (armedBefore ? MAV_MODE_FLAG_SAFETY_ARMED : 0)));
        stream.start(kUnitMs);
        const QString stateBefore = armedBefore ? QStringLiteral("ARMED") : QStringLiteral("DISARMED");
        QTRY_COMPARE_WITH_TIMEOUT(ui()->vehicleArmingStatus(), stateBefore, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("STABILIZE"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->effectWatch().reports().position
                                     && link()->effectWatch().reports().mount
                                     && link()->effectWatch().reports().servoOutputs,
                                 kWait);
        m_sim->setKeepsArmedStateOnArm(true);

        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        CommandSender::Command c;
        c.command = uint16_t(command);
        c.params[0] = param1;
        c.params[2] = param3;
        CommandSender::instance()->send(c);
        const auto outcome = [&] {
            for (const QList<QVariant> &e : ended)
                if (e.at(0).toInt() == command)
                    return e.at(1).toInt();
            return -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(outcome(), int(CommandSender::Accepted), kWait);
        // What the vehicle shows when it does what it accepted.
        auto doIt = [&] {
            if (command == MAV_CMD_COMPONENT_ARM_DISARM)
                m_sim->setBaseMode(uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED
                                           | (param1 > 0 ? MAV_MODE_FLAG_SAFETY_ARMED : 0)));
            else if (command == MAV_CMD_NAV_RETURN_TO_LAUNCH)
                m_sim->setCustomMode(6);
            else if (command == MAV_CMD_NAV_LAND)
                m_sim->setCustomMode(9);
            m_sim->setPosition(47.0, 8.0, 502000, command == MAV_CMD_NAV_TAKEOFF ? 2000 : 0);
            if (command == MAV_CMD_DO_MOUNT_CONTROL)
                mount.setAngles(0, param1 / 100, param3 / 100);
            pumpUs = command == MAV_CMD_DO_SPRAYER ? 1500 : 1000;
        };
        if (perform == AtOnce) {
            doIt();
            QTRY_VERIFY_WITH_TIMEOUT(!link()->effectWatch().waiting(command), kWait);
            QCOMPARE(ui()->commandNotShown(), QString());
            QVERIFY(CommandSender::instance()->lastGood());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(ui()->commandNotShown(), words, kWait);
        QCOMPARE(CommandSender::instance()->lastText(), words);
        QVERIFY(!CommandSender::instance()->lastGood());
        QVERIFY(onOutcomeLine(words));
        QCOMPARE(ui()->vehicleArmingStatus(), stateBefore);
        QCOMPARE(ui()->knownMode(), QStringLiteral("STABILIZE"));
        if (perform == Late) {
            doIt();
            QTRY_COMPARE_WITH_TIMEOUT(ui()->commandNotShown(), QString(), kWait);
            // Gone from the outcome line as well.
            QTRY_VERIFY_WITH_TIMEOUT(!onOutcomeLine(words), kWait);
            QVERIFY(CommandSender::instance()->lastText() != words);
        } else {
            // The link ends: nothing of it stays.
            link()->closeSerialPort(0);
            QCOMPARE(ui()->commandNotShown(), QString());
        }
    }

    // After an accepted reboot the vehicle's return is seen however short
    // its silence (a heartbeat gap, its boot time going back, or its
    // heartbeats lost for longer than the telemetry timeout), and every
    // value comes from a new download.
    void rebootSeenHoweverShort_data()
    {
        QTest::addColumn<int>("silenceUnits");
        QTest::addColumn<bool>("linkLost");
        QTest::newRow("back at once (boot time only)") << 0 << false;
        QTest::newRow("2 s of silence") << 2 << false;
        QTest::newRow("5 s of silence") << 5 << false;
        // Well beyond the 10 s of the telemetry timeout, which runs from the
        // last heartbeat the station handled, whenever that was.
        QTest::newRow("14 s of silence (heartbeats lost)") << 14 << true;
    }
    void rebootSeenHoweverShort()
    {
        QFETCH(int, silenceUnits);
        QFETCH(bool, linkLost);
        QVERIFY(connectCopter(4200));
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("4200"));
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().bootTimeHeard(), kWait);
        // The vehicle's heartbeats flow: its silence starts from the last.
        QSignalSpy heartbeats(link(), &MySerialPort::heartbeatSignal);
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 3, kWait);
        SimVehicle::Reboot reboot;
        reboot.performs = true;
        reboot.silenceMs = silenceUnits * kUnitMs;
        reboot.after = copterParams(3000);
        m_sim->setReboot(reboot);
        QSignalSpy lost(link(), &MySerialPort::commLostFromTransmitter);
        QVERIFY(LinkHooks::instance().rebootVehicle);
        // The operator's yes to the question naming the restart.
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        LinkHooks::instance().rebootVehicle();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->reboots(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("ANGLE_MAX")), QStringLiteral("3000"), kWait);
        QCOMPARE(lost.isEmpty(), !linkLost);
        QTRY_VERIFY_WITH_TIMEOUT(link()->isSerialPortOpen(), kWait);
        // The reboot happened: no later loss is taken for it.
        QVERIFY(!link()->vehicle().rebootExpected());
    }

    // Same system id, another machine (another vehicle type, another
    // autopilot): the last vehicle is forgotten as at any end of a link,
    // and the new one is read from nothing.
    void otherVehicleOnOpenLink_data()
    {
        QTest::addColumn<bool>("px4");
        QTest::newRow("quadrotor, then fixed wing") << false;
        QTest::newRow("ArduPilot, then PX4") << true;
    }
    void otherVehicleOnOpenLink()
    {
        QFETCH(bool, px4);
        QVERIFY(connectCopter());
        m_sim->setCustomMode(6); // RTL
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("RTL"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("4.5.7"), kWait);
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), words("quadCopter"));
        QSignalSpy ended(LinkLifetime::getInstance(), &LinkLifetime::ended);
        QSignalSpy began(LinkLifetime::getInstance(), &LinkLifetime::began);
        QSignalSpy downloaded(link(), &MySerialPort::paramDownloadSuccessfully);

        m_sim->setCustomMode(0);
        if (px4) {
            m_sim->setPx4(true);
            m_sim->setParameters(SimVehicle::px4Parameters());
            m_sim->setBanner({});
        } else {
            m_sim->setVehicleType(MAV_TYPE_FIXED_WING);
            m_sim->setParameters(planeParams());
            m_sim->setBanner({kPlaneBanner});
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
        QCOMPARE(began.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty(), kWait);
        QVERIFY(link()->isSerialPortOpen());
        QCOMPARE(value(QStringLiteral("ANGLE_MAX")), QString());
        QCOMPARE(value(QStringLiteral("FRAME_CLASS")), QString());
        const QList<SimVehicle::Param> own = m_sim->parameters();
        QCOMPARE(link()->paramTableSize(), own.size());
        QVERIFY(!value(own.first().name).isNull());
        QCOMPARE(link()->px4Vehicle(), px4);
        ui()->getCustomeModeList();
        if (px4) {
            QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("1.14.0"), kWait);
            // The copter's STABILIZE was mode 0 too: PX4 has no mode 0.
            QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("Mode 0"), kWait);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("4.4.0"), kWait);
            QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), words("plane"));
            QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("MANUAL"), kWait);
        }
        QCOMPARE(ended.count(), 1);
    }

    // A restart leaves the command path only as the write judgement above
    // the link lets it: the composition root installs that judgement, and
    // without it a restart is refused in words and never reaches the
    // vehicle, even with the operator's yes.
    void restartNeverSentUnjudged()
    {
        installSubsystemHooks();
        QVERIFY(LinkHooks::instance().judgeCommand);
        QVERIFY(connectCopter());
        const auto judgement = LinkHooks::instance().judgeCommand;
        auto restore = qScopeGuard([judgement] { LinkHooks::instance().judgeCommand = judgement; });
        CommandSender::Command reboot;
        reboot.command = MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN;
        reboot.params[0] = 1;
        reboot.what = QStringLiteral("reboot");
        auto rebootsReceived = [this] {
            int n = 0;
            for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
                n += mavlink_msg_command_long_get_command(&r.msg)
                     == LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
            return n;
        };

        LinkHooks::instance().judgeCommand = nullptr;
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        QCOMPARE(CommandSender::instance()->refusalOf(reboot), words("commandNotJudged").arg(reboot.what));
        CommandSender::instance()->send(reboot);
        // Its end, among the ends of the station's own requests.
        auto rebootEnd = [&ended]() -> QList<QVariant> {
            for (const QList<QVariant> &end : ended)
                if (end.at(0).toInt() == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN)
                    return end;
            return {};
        };
        QTRY_VERIFY_WITH_TIMEOUT(!rebootEnd().isEmpty(), kWait);
        QCOMPARE(rebootEnd().at(1).toInt(), int(CommandSender::Refused));
        QVERIFY2(rebootEnd().at(3).toString().contains(words("commandNotJudged").arg(reboot.what)),
                 qPrintable(rebootEnd().at(3).toString()));
        // Whatever the vehicle heard was written before this heartbeat.
        QVERIFY(dispatchtest::drain(m_sim.get(), kWait));
        QCOMPARE(rebootsReceived(), 0);

        // The judgement back: the same yes sends it.
        LinkHooks::instance().judgeCommand = judgement;
        QCOMPARE(CommandSender::instance()->refusalOf(reboot), QString());
        CommandSender::instance()->send(reboot);
        QTRY_COMPARE_WITH_TIMEOUT(rebootsReceived(), 1, kWait);
    }

    // A reboot the vehicle accepted and never did stops being expected
    // after its bound: a later loss of the link is said as a loss, not as
    // the reboot's "Please wait".
    void acceptedRebootNeverDone()
    {
        Vehicle::Timings t = link()->vehicle().timings();
        t.rebootBoundMs = kUnitMs * 5;
        link()->vehicle().setTimings(t);
        QVERIFY(connectCopter());
        QSignalSpy lostWords(link(), &MySerialPort::showMessageBoxSerialPortDisconnected);
        QSignalSpy rebootWords(link(), &MySerialPort::manualRebootSignal);
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        LinkHooks::instance().rebootVehicle();
        QVERIFY(link()->vehicle().rebootAskedOrExpected());
        QTRY_VERIFY_WITH_TIMEOUT(link()->vehicle().rebootExpected(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!link()->vehicle().rebootAskedOrExpected(), kWait);
        QCOMPARE(m_sim->reboots(), 0);

        m_sim->closePeer();
        QTRY_COMPARE_WITH_TIMEOUT(lostWords.count(), 1, kWait);
        QCOMPARE(rebootWords.count(), 0);
    }
};

QTEST_MAIN(TestVehicleBehaviours)
#include "tst_vehiclebehaviours.moc"
