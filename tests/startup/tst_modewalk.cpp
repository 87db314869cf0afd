// Modes, kinds and verdicts as the operator reads them: every mode number
// 0-40 of a copter, plane, rover, sub and PX4 vehicle named from its kind's
// table (or "Mode N", never the mode before), the selector's own modes per
// kind, COMMAND_ACKs addressed to another station, and what the outcome line
// says of a command the vehicle answered late, did unanswered, undid, did
// not carry out or reported in MAVLink 1 frames; against the simulated
// vehicle over TCP, wired as the station is.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "CommandSender.h"
#include "OutcomeLine.h"
#include "WriteEffects.h"
#include "EffectWatch.h"
#include "Flightflyplanning.h"
#include "LinkTestSupport.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "UIUpdater.h"
#include "VehicleModes.h"
#include "Wiring.h"

using Kind = VehicleModes::Kind;
Q_DECLARE_METATYPE(Kind)

namespace {
constexpr int kWait = 15000;
constexpr int kBeatMs = 200;

struct WalkedVehicle
{
    const char *name;
    Kind kind;
    uint8_t mavType;
    const char *banner;
};

const QVector<WalkedVehicle> &vehicles()
{
    static const QVector<WalkedVehicle> list {
        {"copter", Kind::Copter, MAV_TYPE_QUADROTOR, "ArduCopter V4.5.7 (2a3dc4b7)"},
        {"plane", Kind::Plane, MAV_TYPE_FIXED_WING, "ArduPlane V4.5.7 (2a3dc4b7)"},
        {"rover", Kind::Rover, MAV_TYPE_GROUND_ROVER, "ArduRover V4.5.7 (2a3dc4b7)"},
        {"boat", Kind::Rover, MAV_TYPE_SURFACE_BOAT, "ArduRover V4.5.7 (2a3dc4b7)"},
        {"sub", Kind::Sub, MAV_TYPE_SUBMARINE, "ArduSub V4.1.0 (5a3c2b1d)"},
    };
    return list;
}

uint32_t px4Mode(uint8_t main, uint8_t sub) { return uint32_t(main) << 16 | uint32_t(sub) << 24; }

QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}
} // namespace

class TestModeWalk : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;

    MySerialPort *link() { return MySerialPort::getInstance(); }
    UIUpdater *ui() { return UIUpdater::getInstance(); }

    bool connectVehicle(uint8_t mavType, const QString &banner, bool px4 = false)
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setVehicleType(mavType);
        if (px4) {
            m_sim->setPx4(true);
            m_sim->setParameters(SimVehicle::px4Parameters());
            m_sim->setBanner({});
        } else {
            m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
            m_sim->setBanner({banner});
        }
        return simlink::connectTo(*m_sim, kBeatMs, kWait);
    }

    // The vehicle flies `mode`, and the station shows `shown` for it.
    bool shows(uint32_t mode, const QString &shown)
    {
        m_sim->setCustomMode(mode);
        m_sim->sendHeartbeat();
        return QTest::qWaitFor([&] { return ui()->knownMode() == shown; }, kWait);
    }

    // The first end of this command among those seen (the opening requests
    // have theirs); empty while none came.
    static QList<QVariant> endOf(const QSignalSpy &ended, int command)
    {
        for (const QList<QVariant> &e : ended)
            if (e.at(0).toInt() == command)
                return e;
        return {};
    }

    // The vehicle's outputs, reported as an autopilot streams them.
    QTimer m_outputs;
    uint16_t m_pumpUs = 1000;
    void reportOutputs()
    {
        mavlink_servo_output_raw_t out {};
        out.servo1_raw = 1100;
        out.servo9_raw = m_pumpUs;
        SIM_SEND(*m_sim, SERVO_OUTPUT_RAW, out);
    }

    // Verdicts come after a short bound, from three reports as in flight.
    void quickVerdicts()
    {
        EffectWatch::Timings t;
        t.showWithinMs = 100;
        t.slowShowWithinMs = 100;
        link()->effectWatch().setTimings(t);
    }

    int sendCommand(uint16_t command, float param1)
    {
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        CommandSender::Command c;
        c.command = command;
        c.params[0] = param1;
        CommandSender::instance()->send(c);
        int outcome = -1;
        QTest::qWaitFor(
            [&] {
                for (const QList<QVariant> &e : ended)
                    if (e.at(0).toInt() == command)
                        outcome = e.at(1).toInt();
                return outcome >= 0;
            },
            kWait);
        return outcome;
    }

    // The names the fly view's selector offers.
    static QStringList offeredNames()
    {
        const QStringList list = UIUpdater::getInstance()->getCustomeModeList();
        QStringList names;
        for (const QVariant &p : Flightflyplanning::instance()->offeredModes())
            names << list.value(p.toInt());
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_outputs.setInterval(50);
        connect(&m_outputs, &QTimer::timeout, this, &TestModeWalk::reportOutputs);
    }

    void cleanup()
    {
        m_outputs.stop();
        link()->closeSerialPort(0);
        m_sim.reset();
        link()->effectWatch().setTimings(EffectWatch::Timings());
        link()->vehicle().setTimings(Vehicle::Timings());
        CommandSender::setDefaultTimings(CommandSender::Timings());
    }

    // The tables themselves, at the numbers the firmware added last and
    // those it dropped.
    void table_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("copter 0") << Kind::Copter << 0 << "STABILIZE";
        QTest::newRow("copter 8, dropped POSITION") << Kind::Copter << 8 << "Mode 8";
        QTest::newRow("copter 10, dropped OF LOITER") << Kind::Copter << 10 << "Mode 10";
        QTest::newRow("copter 24") << Kind::Copter << 24 << "ZIGZAG";
        QTest::newRow("copter 25") << Kind::Copter << 25 << "SYSTEMID";
        QTest::newRow("copter 26") << Kind::Copter << 26 << "AUTOROTATE";
        QTest::newRow("copter 27") << Kind::Copter << 27 << "AUTO RTL";
        QTest::newRow("copter 28") << Kind::Copter << 28 << "TURTLE";
        QTest::newRow("copter 99") << Kind::Copter << 99 << "Mode 99";
        QTest::newRow("plane 0") << Kind::Plane << 0 << "MANUAL";
        QTest::newRow("plane 9") << Kind::Plane << 9 << "Mode 9";
        QTest::newRow("plane 21") << Kind::Plane << 21 << "QRTL";
        QTest::newRow("plane 24") << Kind::Plane << 24 << "THERMAL";
        QTest::newRow("plane 25") << Kind::Plane << 25 << "LOITER ALT QLAND";
        QTest::newRow("plane 26") << Kind::Plane << 26 << "AUTOLAND";
        QTest::newRow("plane 27") << Kind::Plane << 27 << "Mode 27";
        QTest::newRow("rover 0") << Kind::Rover << 0 << "MANUAL";
        QTest::newRow("rover 2, dropped LEARNING") << Kind::Rover << 2 << "Mode 2";
        QTest::newRow("rover 4") << Kind::Rover << 4 << "HOLD";
        QTest::newRow("rover 8") << Kind::Rover << 8 << "DOCK";
        QTest::newRow("rover 15") << Kind::Rover << 15 << "GUIDED";
        QTest::newRow("sub 0") << Kind::Sub << 0 << "STABILIZE";
        QTest::newRow("sub 9") << Kind::Sub << 9 << "SURFACE";
        QTest::newRow("sub 19") << Kind::Sub << 19 << "MANUAL";
        QTest::newRow("sub 21") << Kind::Sub << 21 << "SURFTRAK";
        QTest::newRow("sub 5") << Kind::Sub << 5 << "Mode 5";
    }

    void table()
    {
        QFETCH(Kind, kind);
        QFETCH(int, number);
        QFETCH(QString, shown);
        QCOMPARE(VehicleModes::shownName(kind, uint32_t(number)), shown);
    }

    // The firmware's words for itself, as a banner or a log names it.
    void kinds_data()
    {
        QTest::addColumn<QString>("banner");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("copter") << "ArduCopter V4.5.7 (2a3dc4b7)" << Kind::Copter;
        QTest::newRow("plane") << "ArduPlane V4.2.3 (b1a3c2d4)" << Kind::Plane;
        QTest::newRow("rover") << "ArduRover V4.5.7 (2a3dc4b7)" << Kind::Rover;
        QTest::newRow("old rover") << "APMrover2 V3.5.0 (0f1e2d3c)" << Kind::Rover;
        QTest::newRow("sub") << "ArduSub V4.1.0 (5a3c2b1d)" << Kind::Sub;
        QTest::newRow("a text naming a firmware") << "Flying ArduCopter V4" << Kind::Unknown;
        QTest::newRow("frame line") << "Frame: QUAD/X" << Kind::Unknown;
    }

    void kinds()
    {
        QFETCH(QString, banner);
        QFETCH(Kind, kind);
        QCOMPARE(VehicleModes::kindOfBanner(banner), kind);
    }

    // Every number 0-40 as the vehicle's heartbeat carries it, each reached
    // from a named mode: the fly view and the dashboard (both read the
    // station's one mode) show its name, or "Mode N" where the kind has none,
    // never the mode before. The selector offers the kind's own modes.
    void walk_data()
    {
        QTest::addColumn<int>("vehicle");
        for (int i = 0; i < vehicles().size(); ++i)
            QTest::newRow(vehicles().at(i).name) << i;
    }

    void walk()
    {
        QFETCH(int, vehicle);
        const WalkedVehicle &v = vehicles().at(vehicle);
        QVERIFY(connectVehicle(v.mavType, QString::fromLatin1(v.banner)));
        QCOMPARE(ui()->vehicleKind(), v.kind);
        const VehicleModes::Mode first = VehicleModes::modes(v.kind).first();
        const VehicleModes::Mode last = VehicleModes::modes(v.kind).last();
        for (uint32_t n = 0; n <= 40; ++n) {
            const VehicleModes::Mode from = n == first.number ? last : first;
            QVERIFY2(shows(from.number, QString::fromLatin1(from.name)), qPrintable(ui()->knownMode()));
            const QString name = VehicleModes::name(v.kind, n);
            const QString shown = name.isEmpty() ? QStringLiteral("Mode %1").arg(n) : name;
            QVERIFY2(shows(n, shown), qPrintable(QStringLiteral("%1: %2").arg(n).arg(ui()->knownMode())));
        }

        const QStringList offered = offeredNames();
        QVERIFY(!offered.isEmpty());
        for (const QString &name : offered)
            QVERIFY2(!name.isEmpty() && VehicleModes::namesByNumber(v.kind).contains(name),
                     qPrintable(name));
        QVERIFY(!offered.contains(QStringLiteral("POSITION")));
        QVERIFY(!offered.contains(QStringLiteral("OF LOITER")));
        QVERIFY(!offered.contains(QStringLiteral("INITIALISING")));
        const QStringList own {QStringLiteral("AUTO"), QStringLiteral("GUIDED")};
        for (const QString &name : own)
            QVERIFY2(offered.contains(name), qPrintable(name));
    }

    // A mode picked in the selector of a rover or a sub goes out as the
    // kind's own number, with the vehicle's base mode.
    void selectorSendsKindsNumber_data()
    {
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<QString>("mode");
        QTest::newRow("rover HOLD") << 2 << "HOLD";
        QTest::newRow("sub MANUAL") << 4 << "MANUAL";
        QTest::newRow("copter AUTO RTL") << 0 << "AUTO RTL";
    }

    void selectorSendsKindsNumber()
    {
        QFETCH(int, vehicle);
        QFETCH(QString, mode);
        const WalkedVehicle &v = vehicles().at(vehicle);
        QVERIFY(connectVehicle(v.mavType, QString::fromLatin1(v.banner)));
        const int position = ui()->getCustomeModeList().indexOf(mode);
        QVERIFY(position >= 0);
        QVERIFY(Flightflyplanning::instance()->offeredModes().contains(position));
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        Flightflyplanning::instance()->changeFlightMode(position);
        QTRY_VERIFY_WITH_TIMEOUT(!endOf(ended, CommandSender::kSetMode).isEmpty(), kWait);
        QCOMPARE(endOf(ended, CommandSender::kSetMode).at(1).toInt(), int(CommandSender::Accepted));
        QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), mode, kWait);
        QCOMPARE(m_sim->customMode(), uint32_t(position));
    }

    // PX4's main and sub modes, Position's included.
    void px4_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("position") << uint(px4Mode(3, 0)) << "Position";
        QTest::newRow("orbit") << uint(px4Mode(3, 1)) << "Orbit";
        QTest::newRow("position slow") << uint(px4Mode(3, 2)) << "Position Slow";
        QTest::newRow("position sub 3") << uint(px4Mode(3, 3)) << "Mode 3.3";
        QTest::newRow("simple") << uint(px4Mode(9, 0)) << "Simple";
        QTest::newRow("termination") << uint(px4Mode(10, 0)) << "Termination";
        QTest::newRow("vtol takeoff") << uint(px4Mode(4, 10)) << "VTOL Takeoff";
        QTest::newRow("main 11") << uint(px4Mode(11, 0)) << "Mode 11";
    }

    void px4()
    {
        QFETCH(uint, mode);
        QFETCH(QString, shown);
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QString(), true));
        QVERIFY(shows(px4Mode(4, 4), QStringLiteral("Mission")));
        QVERIFY2(shows(mode, shown), qPrintable(ui()->knownMode()));
    }

    // Only an ACK addressed to this station (its system and component, or
    // the broadcast 0 a MAVLink 1 frame carries) ends its command; another
    // station's answer on the same link is not ours, whichever comes first.
    void ackAddressing_data()
    {
        QTest::addColumn<int>("foreign");
        QTest::addColumn<int>("own");
        QTest::addColumn<bool>("addressed");
        QTest::addColumn<int>("mavlink");
        QTest::addColumn<int>("outcome");
        QTest::newRow("denied to 254/190, accepted to us")
            << int(MAV_RESULT_DENIED) << int(MAV_RESULT_ACCEPTED) << true << 2
            << int(CommandSender::Accepted);
        QTest::newRow("accepted to 254/190, denied to us")
            << int(MAV_RESULT_ACCEPTED) << int(MAV_RESULT_DENIED) << true << 2
            << int(CommandSender::Refused);
        QTest::newRow("denied to 254/190, accepted as broadcast")
            << int(MAV_RESULT_DENIED) << int(MAV_RESULT_ACCEPTED) << false << 2
            << int(CommandSender::Accepted);
        QTest::newRow("MAVLink 1: no target, ours") << -1 << int(MAV_RESULT_ACCEPTED) << true << 1
                                                     << int(CommandSender::Accepted);
    }

    void ackAddressing()
    {
        QFETCH(int, foreign);
        QFETCH(int, own);
        QFETCH(bool, addressed);
        QFETCH(int, mavlink);
        QFETCH(int, outcome);
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        m_sim->setMavlinkVersion(mavlink);
        QVERIFY(shows(COPTER_MODE_STABILIZE, QStringLiteral("STABILIZE")));
        m_sim->setForeignAck(foreign, 254, 190);
        m_sim->setAcksAddressed(addressed);
        m_sim->setCommandResult(uint8_t(own));
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        CommandSender::instance()->sendSetMode(COPTER_MODE_ALT_HOLD,
                                               MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, -1, -1,
                                               QStringLiteral("flight mode ALT HOLD"));
        QTRY_VERIFY_WITH_TIMEOUT(!endOf(ended, CommandSender::kSetMode).isEmpty(), kWait);
        const QList<QVariant> end = endOf(ended, CommandSender::kSetMode);
        QCOMPARE(end.at(1).toInt(), outcome);
        QCOMPARE(end.at(2).toInt(), own);
        if (outcome == CommandSender::Accepted)
            QTRY_COMPARE_WITH_TIMEOUT(ui()->knownMode(), QStringLiteral("ALT HOLD"), kWait);
        else
            QCOMPARE(ui()->knownMode(), QStringLiteral("STABILIZE"));
    }
    // Output 9 of a frame that does not carry it (MAVLink 1: eight outputs)
    // is unknown: no verdict on the pump from it; a MAVLink 2 frame that
    // carries it is judged.
    void pumpOutputOfFrames_data()
    {
        QTest::addColumn<int>("mavlink");
        QTest::addColumn<int>("pumpUs");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("MAVLink 1, pump at 1500") << 1 << 1500 << QString();
        QTest::newRow("MAVLink 1, pump at 1000") << 1 << 1000 << QString();
        QTest::newRow("MAVLink 2, pump at 1000")
            << 2 << 1000 << "The vehicle accepted sprayer on but its pump output stays off";
        QTest::newRow("MAVLink 2, pump at 1500") << 2 << 1500 << QString();
    }

    void pumpOutputOfFrames()
    {
        QFETCH(int, mavlink);
        QFETCH(int, pumpUs);
        QFETCH(QString, verdict);
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        quickVerdicts();
        m_sim->setMavlinkVersion(mavlink);
        m_pumpUs = uint16_t(pumpUs);
        m_outputs.start();
        EffectWatch &watch = link()->effectWatch();
        QTRY_VERIFY_WITH_TIMEOUT(watch.reports().servoOutputs, kWait);
        QCOMPARE(watch.reports().servo9Known, mavlink == 2);
        QCOMPARE(sendCommand(MAV_CMD_DO_SPRAYER, 1), int(CommandSender::Accepted));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.waiting(MAV_CMD_DO_SPRAYER), kWait);
        QCOMPARE(ui()->commandNotShown(), verdict);
        QCOMPARE(watch.said(MAV_CMD_DO_SPRAYER), !verdict.isEmpty());
    }

    // A verdict on a command ends when the vehicle accepts the operator's
    // opposite one; the same command asked again leaves it standing.
    void oppositeCommandEndsVerdict_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("second");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("ends");
        QTest::newRow("arm, then disarm") << int(MAV_CMD_COMPONENT_ARM_DISARM) << 1.0f << 0.0f
                                          << "The vehicle accepted arm but stays disarmed" << true;
        QTest::newRow("arm, then arm again") << int(MAV_CMD_COMPONENT_ARM_DISARM) << 1.0f << 1.0f
                                             << "The vehicle accepted arm but stays disarmed" << false;
        QTest::newRow("pump on, then off") << int(MAV_CMD_DO_SPRAYER) << 1.0f << 0.0f
                                           << "The vehicle accepted sprayer on but its pump output stays off"
                                           << true;
    }

    void oppositeCommandEndsVerdict()
    {
        QFETCH(int, command);
        QFETCH(float, first);
        QFETCH(float, second);
        QFETCH(QString, verdict);
        QFETCH(bool, ends);
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        quickVerdicts();
        m_sim->setKeepsArmedStateOnArm(true);
        m_pumpUs = 1000;
        m_outputs.start();
        QTRY_VERIFY_WITH_TIMEOUT(link()->effectWatch().reports().servo9Known, kWait);
        QCOMPARE(sendCommand(uint16_t(command), first), int(CommandSender::Accepted));
        QTRY_COMPARE_WITH_TIMEOUT(ui()->commandNotShown(), verdict, kWait);
        QVERIFY(onOutcomeLine(verdict));
        QCOMPARE(sendCommand(uint16_t(command), second), int(CommandSender::Accepted));
        if (ends) {
            QTRY_COMPARE_WITH_TIMEOUT(ui()->commandNotShown(), QString(), kWait);
            QVERIFY(!onOutcomeLine(verdict));
            QVERIFY(!link()->effectWatch().said(command));
        } else {
            // Judged again from the reports: the same words, once.
            QTRY_VERIFY_WITH_TIMEOUT(!link()->effectWatch().waiting(command), kWait);
            QCOMPARE(ui()->commandNotShown(), verdict);
            QVERIFY(onOutcomeLine(verdict));
        }
    }

    // A vehicle that moves on its own after the verdict, to a mode neither
    // asked nor held: where it went is said, never the yes alone; the mode
    // asked, flown at last, ends the words.
    void modeVerdictNamesWhereItWent()
    {
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        quickVerdicts();
        QVERIFY(shows(COPTER_MODE_STABILIZE, QStringLiteral("STABILIZE")));
        m_sim->setKeepsModeOnSetMode(true);
        CommandSender::instance()->sendSetMode(COPTER_MODE_LOITER, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED,
                                               -1, -1, QStringLiteral("flight mode LOITER"));
        const QString stays = QStringLiteral("The vehicle accepted LOITER but stays in STABILIZE");
        QTRY_COMPARE_WITH_TIMEOUT(ui()->modeNotShown(), stays, kWait);
        QVERIFY(shows(COPTER_MODE_POSHOLD, QStringLiteral("POS HOLD")));
        const QString went = QStringLiteral("The vehicle accepted LOITER but went to POS HOLD");
        QTRY_COMPARE_WITH_TIMEOUT(ui()->modeNotShown(), went, kWait);
        QVERIFY(onOutcomeLine(went));
        QVERIFY(!onOutcomeLine(stays));
        QVERIFY(onOutcomeLine(QStringLiteral("The vehicle accepted: flight mode LOITER.")));
        QVERIFY(shows(COPTER_MODE_LOITER, QStringLiteral("LOITER")));
        QTRY_COMPARE_WITH_TIMEOUT(ui()->modeNotShown(), QString(), kWait);
        QVERIFY(!onOutcomeLine(went));
    }

    // "Did not answer" is corrected by the vehicle's late answer, or by the
    // vehicle doing what was asked; a late refusal says the refusal.
    void lateAnswerCorrectsSilence_data()
    {
        QTest::addColumn<int>("late"); // the late ACK's result; -1: none, the vehicle does it
        QTest::addColumn<QString>("corrected");
        QTest::newRow("accepted late") << int(MAV_RESULT_ACCEPTED)
                                       << "The vehicle accepted: flight mode AUTO.";
        QTest::newRow("refused late")
            << int(MAV_RESULT_DENIED)
            << "The vehicle refused: flight mode AUTO. Its answer: denied.";
        QTest::newRow("done without an answer")
            << -1 << "The vehicle did not answer but did it: flight mode AUTO.";
    }

    void lateAnswerCorrectsSilence()
    {
        QFETCH(int, late);
        QFETCH(QString, corrected);
        CommandSender::Timings t;
        t.answerWaitMs = 300;
        CommandSender::setDefaultTimings(t);
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        QVERIFY(shows(COPTER_MODE_STABILIZE, QStringLiteral("STABILIZE")));
        // It hears the request and says nothing.
        m_sim->setHandler(MAVLINK_MSG_ID_SET_MODE, [](const mavlink_message_t &) { return true; });
        QSignalSpy ended(CommandSender::instance(), &CommandSender::ended);
        CommandSender::instance()->sendSetMode(COPTER_MODE_AUTO, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED,
                                               -1, -1, QStringLiteral("flight mode AUTO"));
        // Its own end (the opening requests have theirs).
        const auto outcome = [&] {
            for (const QList<QVariant> &e : ended)
                if (e.at(0).toInt() == CommandSender::kSetMode)
                    return e.at(1).toInt();
            return -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(outcome(), int(CommandSender::Unanswered), kWait);
        const QString silent = QStringLiteral("The vehicle did not answer: flight mode AUTO.");
        QVERIFY2(onOutcomeLine(silent), qPrintable(CommandSender::instance()->lastText()));
        if (late >= 0) {
            mavlink_command_ack_t ack {};
            ack.command = MAVLINK_MSG_ID_SET_MODE;
            ack.result = uint8_t(late);
            SIM_SEND(*m_sim, COMMAND_ACK, ack);
        } else {
            QVERIFY(shows(COPTER_MODE_AUTO, QStringLiteral("AUTO")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(onOutcomeLine(corrected), kWait);
        QVERIFY(!onOutcomeLine(silent));
        QCOMPARE(CommandSender::instance()->lastText(), corrected);
    }

    // A reboot the vehicle accepted and never did is said once its bound
    // passed, beside the yes.
    void rebootNotDoneIsSaid()
    {
        Vehicle::Timings t;
        t.rebootBoundMs = 400;
        link()->vehicle().setTimings(t);
        QVERIFY(connectVehicle(MAV_TYPE_QUADROTOR, QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")));
        QSignalSpy notSeen(link(), &MySerialPort::rebootNotSeen);
        // The operator's yes to the reboot question.
        WriteEffectsModel::instance()->consentCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
        QCOMPARE(sendCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, 1), int(CommandSender::Accepted));
        QTRY_VERIFY_WITH_TIMEOUT(!notSeen.isEmpty(), kWait);
        QVERIFY(onOutcomeLine(QStringLiteral("The vehicle accepted: reboot.")));
        QVERIFY(onOutcomeLine(QStringLiteral("The vehicle accepted the reboot but did not restart")));
    }
};

QTEST_MAIN(TestModeWalk)
#include "tst_modewalk.moc"
