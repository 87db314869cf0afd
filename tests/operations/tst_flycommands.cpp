// The fly screen's vehicle commands and its flight-mode selector against the
// simulated vehicle over TCP (with the run's link mask and command offset):
// every frame as the vehicle decoded it, the sequence numbers across senders,
// the mode table of both families, the selector's positions and speech, the
// mission speed, and arming and mode changes round the whole loop.

#include <QJsonObject>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>

#include "MySerialPort.h"
#include "ChannelTestSupport.h"
#include "FlyTestSupport.h"
#include "Flightflyplanning.h"
#include "HandleMavlinkResponse.h"
#include "LinkConstants.h"
#include "ReadDatabase.h"
#include "SettingsHandler.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

using flytest::kWait;

namespace {

// One frame the vehicle should have received.
struct Expected
{
    // Chooses the decoder in compareFrame. COMMAND_LONG is decoded as a command, and every other
    // id is decoded as SET_MODE.
    uint32_t msgId = 0;
    // COMMAND_LONG: the standard number (the offset is added), or a number
    // as sent when asSent; SET_MODE: the custom mode.
    uint32_t number = 0;
    // When set, compareFrame compares number exactly as written and does not add m_offset.
    bool asSent = false;
    // Compared one by one with param1..param7 in that order. A row written with {} therefore
    // expects all seven parameters to be zero.
    std::array<float, 7> params {};
    // Checked only for COMMAND_LONG frames.
    uint8_t confirmation = 0;
    // Checked only for SET_MODE frames.
    uint8_t baseMode = 0;
    // Defaults to the station's sender identity, 255/190. setMode lets a row name another compid,
    // as the quadplane return row does with 255/1.
    uint8_t sysid = 255;
    uint8_t compid = 190;
    int frameLength = 0; // 0: not checked
};

// Builds a COMMAND_LONG expectation from the standard command number, so compareFrame adds the
// run's offset. A length of 0 leaves the frame size unchecked.
Expected command(uint16_t standard, std::array<float, 7> params, uint8_t confirmation,
                 int length = 0)
{
    Expected e;
    e.msgId = MAVLINK_MSG_ID_COMMAND_LONG;
    e.number = standard;
    e.params = params;
    e.confirmation = confirmation;
    e.frameLength = length;
    return e;
}

// Builds a SET_MODE expectation. Only compid may differ from the station identity; sysid stays
// 255.
Expected setMode(uint32_t customMode, uint8_t baseMode, uint8_t compid = 190)
{
    Expected e;
    e.msgId = MAVLINK_MSG_ID_SET_MODE;
    e.number = customMode;
    e.baseMode = baseMode;
    e.compid = compid;
    return e;
}

using Operation = std::function<void(Flightflyplanning *)>;

} // namespace

// Both declarations are needed so QTest::addColumn and QFETCH can carry the operation lambda and
// the expected list through data rows.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(QList<Expected>)

class TestFlyCommands : public QObject
{
    Q_OBJECT

private:
    // Working directory that linktest::enterWorkdir moves the run into, so files the station
    // writes stay inside this temporary tree.
    QTemporaryDir m_dir;
    // QSettings user-scope files are redirected here by initTestCase, so the audio flag it sets
    // lands in this temporary tree.
    QTemporaryDir m_settingsDir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    Flightflyplanning *m_fly = nullptr;
    VehicleTypeManager *m_types = nullptr;
    flytest::SpeechRecorder *m_speech = nullptr;
    // Read once per run from linktest::wantedOffset. compareFrame, armFrameBytes and the arming
    // round trip all add it to a standard command number to get the number on the wire.
    int m_offset = 0;

    // The vehicle type as the fly screen reads it; the firmware decides the
    // take-off and landing commands.
    void setVehicle(const QString &type, const QString &firmwareText = QString())
    {
        // Cleared first because an empty firmwareText skips setVehicleType. Without the reset, a
        // "no firmware" case could run on the firmware an earlier case set.
        m_types->forgetVehicle();
        if (!firmwareText.isEmpty())
            m_types->setVehicleType(firmwareText);
        m_types->setCurrentVehicleType(type);
    }

    // The base mode the station holds from the vehicle's last HEARTBEAT. Its
    // type is generic: here the kind is the one the case sets through the
    // type record (as a banner names it), none for "no type".
    void heartbeatBase(uint8_t base)
    {
        // Only the base mode varies between calls, and every other heartbeat field is fixed. As a
        // result, modeTable rows differ from one another in the current base alone.
        UIUpdater::getInstance()->setHeartbeatData(MAV_TYPE_GENERIC, MAV_AUTOPILOT_ARDUPILOTMEGA,
                                                   base, 0, MAV_STATE_STANDBY, 3);
    }

    void setSpeedUnit(const QString &unit)
    {
        SettingsHandler *settings = SettingsHandler::getInstance();
        // Meters is written next to the chosen speed unit, so each conversion case starts from the
        // same distance setting.
        QVERIFY(SettingsHandler::writeFixedValue(
            SettingsHandler::GeneralSettingsElement, QStringLiteral("generalSettings"),
            QJsonObject {{QStringLiteral("Distance"), QStringLiteral("Meters")},
                         {QStringLiteral("Speed"), unit}}));
        // Writing alone is not enough. The general settings are read back so that later speed
        // conversions use the new unit.
        settings->readGeneralSettingsData();
    }

    // Checks the header fields every expected frame shares, then decodes the payload by message
    // id. The comparisons use the run's m_offset.
    void compareFrame(const mavlink_message_t &msg, const Expected &e)
    {
        QCOMPARE(msg.magic, uint8_t(MAVLINK_STX));
        QCOMPARE(msg.msgid, e.msgId);
        QCOMPARE(msg.sysid, e.sysid);
        QCOMPARE(msg.compid, e.compid);
        // Zero incompatibility flags, so the frame is expected to be unsigned.
        QCOMPARE(msg.incompat_flags, uint8_t(0));
        if (e.frameLength)
            QCOMPARE(flytest::frameBytes(msg).size(), e.frameLength);
        if (e.msgId == MAVLINK_MSG_ID_COMMAND_LONG) {
            mavlink_command_long_t c;
            mavlink_msg_command_long_decode(&msg, &c);
            // Worked example: with m_offset 2, an expected standard number N must appear on the
            // wire as N+2. With asSent, N must appear unchanged.
            const uint32_t wire = e.asSent ? e.number : e.number + uint32_t(m_offset);
            QCOMPARE(uint32_t(c.command), wire);
            const float got[7] = {c.param1, c.param2, c.param3, c.param4,
                                  c.param5, c.param6, c.param7};
            for (int i = 0; i < 7; ++i)
                QCOMPARE(got[i], e.params[i]);
            QCOMPARE(c.confirmation, e.confirmation);
            // Every command in these cases addresses system 1, component 1.
            QCOMPARE(c.target_system, uint8_t(1));
            QCOMPARE(c.target_component, uint8_t(1));
        } else {
            // SET_MODE carries only a target system, so no target component is compared in this
            // branch.
            mavlink_set_mode_t m;
            mavlink_msg_set_mode_decode(&msg, &m);
            QCOMPARE(m.custom_mode, e.number);
            QCOMPARE(m.base_mode, e.baseMode);
            QCOMPARE(m.target_system, uint8_t(1));
        }
    }

    // Runs the operation and returns what reached the vehicle.
    QList<mavlink_message_t> sent(const std::function<void()> &operation)
    {
        // Cleared before the operation so the result holds only what this operation caused.
        m_sim->clearReceived();
        operation();
        // The vehicle must first have taken in everything sent. When draining does not succeed,
        // the caller gets an empty list, which fails the size comparison of any row that expects
        // frames.
        if (!flytest::drain(m_sim))
            return {};
        return flytest::commands(m_sim);
    }

    static uint8_t seqOf(const mavlink_message_t &m) { return m.seq; }

private slots:
    // Order matters here. The settings path and organization name are set before the first
    // QSettings object is made. The simulated vehicle is built with its parameters before the link
    // opens and downloads them.
    void initTestCase()
    {
        // Frames and ends counted one by one here: the identity question
        // before each action is the identity walk's to check.
        MySerialPort::getInstance()->setProvesBeforeActing(false);
        QVERIFY(linktest::enterWorkdir(m_dir));
        // Announcements on, into a recorder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        // QSettings() with no arguments takes its file from the organization name, so the name is
        // set before that call.
        QCoreApplication::setOrganizationName(QStringLiteral("SkyholdFlyTest"));
        QSettings().setValue(QStringLiteral("AudioModule/isEnabled"), true);
        m_speech = new flytest::SpeechRecorder;
        AudioModule::getInstance()->setSpeechOutput(m_speech);
        m_offset = linktest::wantedOffset();
        installSubsystemHooks();
        // With the speed and radius the operations write: a name the vehicle
        // never reported would not be sent at all.
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("WPNAV_SPEED"), 500, MAV_PARAM_TYPE_REAL32},
                                                {QStringLiteral("WP_RADIUS"), 2, MAV_PARAM_TYPE_REAL32}});
        // A missing vehicle ends the whole test case here.
        QVERIFY(m_sim);
        m_link = MySerialPort::getInstance();
        QVERIFY(channeltest::openAndDownload());
        m_fly = Flightflyplanning::instance();
        m_types = VehicleTypeManager::instance();
    }

    // Resets what individual cases change: the vehicle type and firmware, the vehicle's command
    // answer (refusedArmLeavesVehicleDisarmed sets DENIED), the recorded speech, identity-question
    // recording, and the received frames.
    void init()
    {
        QVERIFY(m_link->isSerialPortOpen());
        channeltest::settle(m_sim);
        setVehicle(QStringLiteral("QuadCopter"), QStringLiteral("Tillwin v2"));
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
        m_speech->said.clear();
        m_sim->setRecordsIdentityQuestions(false);
        m_sim->clearReceived();
    }

    // QML finds the operations by these signatures, in this order.
    void invokables()
    {
        // Starting at methodOffset skips QObject's own methods. Keeping only QMetaMethod::Method
        // drops slots and signals, so only invokables remain, each overload listed separately.
        const QMetaObject *mo = m_fly->metaObject();
        QStringList found;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Method)
                found.append(QString::fromLatin1(mo->method(i).methodSignature()));
        // The list comparison is order-sensitive, so reordering the declarations fails this case
        // just as renaming one does.
        QCOMPARE(found, (QStringList {"sendTakeOff(int)", "flightLand()", "setFlightArmed()",
                                      "setFlightDisarmed()", "emergencyStop()", "setGuidedFlightMode()",
                                      "setGuidedFlightMode(int)", "setAutoFlightMode(int)",
                                      "setLandFlightMode()", "setMissionReturnToLaunch()",
                                      "setMissionToContinueState()", "changeFlightMode(int)",
                                      "changeFlightModePopupIndex(QString)",
                                      "setDefaultSpeedToMission(double)", "getDefaultSpeedToMission()",
                                      "setBrakeFlightMode(int)", "offeredModes()"}));
    }

    // ---- every frame of the commands, as the vehicle decoded it ----

    void frames_data()
    {
        // Each row sets the vehicle type and firmware, then runs one operation on the fly screen
        // and lists the frames expected in the order they arrive.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QList<Expected>>("expected");

        const QString copter = QStringLiteral("QuadCopter");
        const QString quadPlane = QStringLiteral("QuadPlane");
        const QString plane = QStringLiteral("Plane");
        const QString tillwin = QStringLiteral("Tillwin v2");
        const QString arduPlane = QStringLiteral("ArduPlane V4.5");

        // 10 header bytes, 32 of payload (the zero confirmation cut), 2 of checksum.
        QTest::newRow("arm") << copter << tillwin << Operation([](Flightflyplanning *f) { f->setFlightArmed(); })
                             << QList<Expected> {command(MAV_CMD_COMPONENT_ARM_DISARM, {1, 0, 0, 0, 0, 0, 0}, 0, 44)};
        // Disarm differs from arm only in param1, which is 0, so every parameter is zero.
        QTest::newRow("disarm") << copter << tillwin << Operation([](Flightflyplanning *f) { f->setFlightDisarmed(); })
                                << QList<Expected> {command(MAV_CMD_COMPONENT_ARM_DISARM, {}, 0)};
        QTest::newRow("emergency stop") << copter << tillwin << Operation([](Flightflyplanning *f) { f->emergencyStop(); })
                                        << QList<Expected> {command(MAV_CMD_COMPONENT_ARM_DISARM, {0, 21196, 0, 0, 0, 0, 0}, 0)};
        // The take-off altitude travels in param7, and confirmation is 1 here, unlike the arming
        // commands.
        QTest::newRow("VTOL take-off") << quadPlane << arduPlane << Operation([](Flightflyplanning *f) { f->sendTakeOff(10); })
                                       << QList<Expected> {command(MAV_CMD_NAV_VTOL_TAKEOFF, {0, 0, 0, 0, 0, 0, 10}, 1)};
        // Before any firmware is named: the plain command, shifted once.
        QTest::newRow("take-off, no firmware yet") << QString() << QString() << Operation([](Flightflyplanning *f) { f->sendTakeOff(25); })
                                                   << QList<Expected> {command(MAV_CMD_NAV_TAKEOFF, {0, 0, 0, 0, 0, 0, 25}, 1)};
        // The SET_MODE must arrive before the land command; frames() compares them by position.
        QTest::newRow("land, copter") << copter << tillwin << Operation([](Flightflyplanning *f) { f->flightLand(); })
                                      << QList<Expected> {setMode(9, 0xD1), command(MAV_CMD_NAV_LAND, {}, 1)};
        QTest::newRow("land, quadplane") << quadPlane << arduPlane << Operation([](Flightflyplanning *f) { f->flightLand(); })
                                         << QList<Expected> {setMode(20, 0xD1), command(MAV_CMD_NAV_VTOL_LAND, {}, 1)};
        // A quadplane's return to launch goes out as a mode change from component 1 instead of
        // 190. sequenceAcrossSenders relies on this row's sender.
        QTest::newRow("return, quadplane") << quadPlane << arduPlane << Operation([](Flightflyplanning *f) { f->setMissionReturnToLaunch(); })
                                           << QList<Expected> {setMode(21, 0x59, 1)};
        // A plain plane gets the return command instead of a mode change.
        QTest::newRow("return, plane") << plane << arduPlane << Operation([](Flightflyplanning *f) { f->setMissionReturnToLaunch(); })
                                       << QList<Expected> {command(MAV_CMD_NAV_RETURN_TO_LAUNCH, {}, 1)};
        QTest::newRow("return, no type") << QString() << QString() << Operation([](Flightflyplanning *f) { f->setMissionReturnToLaunch(); })
                                         << QList<Expected> {command(MAV_CMD_NAV_RETURN_TO_LAUNCH, {}, 1)};
        QTest::newRow("continue") << copter << tillwin << Operation([](Flightflyplanning *f) { f->setMissionToContinueState(); })
                                  << QList<Expected> {command(MAV_CMD_DO_PAUSE_CONTINUE, {1, 0, 0, 0, 0, 0, 100}, 1)};
        // Worked example: 0x151 & 0xFF is 0x51, so only the low byte of the given base reaches the
        // frame.
        QTest::newRow("auto, base mode cut to its low byte") << copter << tillwin << Operation([](Flightflyplanning *f) { f->setAutoFlightMode(0x151); })
                                                             << QList<Expected> {setMode(3, 0x51)};
        QTest::newRow("guided") << copter << tillwin << Operation([](Flightflyplanning *f) { f->setGuidedFlightMode(); })
                                << QList<Expected> {setMode(4, 0xD9)};
        // Likewise 0x1D1 keeps 0xD1.
        QTest::newRow("guided, plane, given base") << plane << arduPlane << Operation([](Flightflyplanning *f) { f->setGuidedFlightMode(0x1D1); })
                                                   << QList<Expected> {setMode(15, 0xD1)};
        // The brake argument chooses the mode. For a plane, 1 gives mode 18 and 0 gives mode 10,
        // both with base 0xD9.
        QTest::newRow("brake, plane: QHOVER") << plane << arduPlane << Operation([](Flightflyplanning *f) { f->setBrakeFlightMode(1); })
                                              << QList<Expected> {setMode(18, 0xD9)};
        QTest::newRow("resume auto, plane") << plane << arduPlane << Operation([](Flightflyplanning *f) { f->setBrakeFlightMode(0); })
                                            << QList<Expected> {setMode(10, 0xD9)};
        QTest::newRow("brake, copter") << copter << tillwin << Operation([](Flightflyplanning *f) { f->setBrakeFlightMode(7); })
                                       << QList<Expected> {setMode(17, 0xD9)};
        // Mode 0 is never a stand-in for an unknown vehicle.
        QTest::newRow("guided, no type: nothing") << QString() << QString() << Operation([](Flightflyplanning *f) { f->setGuidedFlightMode(); })
                                                  << QList<Expected> {};
        // With no type, landing skips the mode change but still sends the land command.
        QTest::newRow("land, no type: the command only") << QString() << QString() << Operation([](Flightflyplanning *f) { f->flightLand(); })
                                                         << QList<Expected> {command(MAV_CMD_NAV_LAND, {}, 1)};
        QTest::newRow("brake, no type: nothing") << QString() << QString() << Operation([](Flightflyplanning *f) { f->setBrakeFlightMode(1); })
                                                 << QList<Expected> {};
    }

    void frames()
    {
        QFETCH(QString, type);
        QFETCH(QString, firmware);
        QFETCH(Operation, operation);
        QFETCH(QList<Expected>, expected);
        setVehicle(type, firmware);
        // Captured by reference because the lambda runs inside sent(), while operation is still in
        // scope.
        const QList<mavlink_message_t> got = sent([&] { operation(m_fly); });
        // Sizes are compared first, so the loop below never indexes past the end of expected.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            compareFrame(got.at(i), expected.at(i));
    }

    // The arm frame byte for byte: header 255/190, CRC_EXTRA 152.
    void armFrameBytes()
    {
        // Also checks that arming yields exactly one frame before the bytes are examined.
        const QList<mavlink_message_t> got = sent([this] { m_fly->setFlightArmed(); });
        QCOMPARE(got.size(), 1);
        const mavlink_message_t &m = got.first();
        // Zero-initialised so every field the sent frame leaves at zero, including confirmation,
        // matches.
        mavlink_command_long_t c {};
        c.param1 = 1;
        // The offset is added and the sum is narrowed to the 16-bit command field, as on the wire.
        c.command = uint16_t(MAV_CMD_COMPONENT_ARM_DISARM + m_offset);
        c.target_system = 1;
        c.target_component = 1;
        // The full payload struct is passed. referenceFrame gets the frame's own seq, so the
        // sequence number never has to be predicted.
        const QByteArray payload(reinterpret_cast<const char *>(&c), MAVLINK_MSG_ID_COMMAND_LONG_LEN);
        QCOMPARE(flytest::frameBytes(m),
                 linktest::referenceFrame(true, m.seq, 255, 190, MAVLINK_MSG_ID_COMMAND_LONG, payload, 152));
    }

    // ---- sequence numbers: one counter per sender identity ----

    void sequenceAcrossSenders()
    {
        // Every frame of the identity counts here, a question of who the
        // vehicle is at the steady pace during a drain included.
        m_sim->setRecordsIdentityQuestions(true);
        // Bring the station's counter to 254 with everything before it
        // received; from there on nothing runs the event loop, so no timer
        // can take a number in between.
        for (int attempt = 0; attempt < 5 && m_link->nextOutboundSequence() != 254; ++attempt) {
            // The counter is one byte and wraps, so heartbeats from any starting value reach 253
            // within 256 writes.
            while (m_link->nextOutboundSequence() != 253)
                m_link->writeHeartbeat();
            QVERIFY(flytest::drain(m_sim));
            m_sim->clearReceived();
        }
        // Cast to int so a failure prints a number rather than a character.
        QCOMPARE(int(m_link->nextOutboundSequence()), 254);
        // QuadPlane makes the return to launch go out from 255/1, as in the frames rows, so one
        // frame of the run uses the second identity.
        setVehicle(QStringLiteral("QuadPlane"), QStringLiteral("ArduPlane V4.5"));
        m_fly->setFlightArmed();                                        // 254
        m_link->writeHeartbeat();                                       // 255, the link manager
        m_fly->setMissionReturnToLaunch();                              // its own identity 255/1
        MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("WPNAV_SPEED"), 500, 0); // 0
        m_fly->changeFlightMode(17);                                    // 1
        m_fly->setFlightDisarmed();                                     // 2
        QVERIFY(flytest::drain(m_sim));
        QList<uint8_t> station;
        QList<uint32_t> ids;
        QList<uint8_t> ownIdentity;
        // Splits the received frames by sender. Only 255/190 frames should share the station's
        // counter, and 255/1 frames are counted apart.
        for (const SimVehicle::Received &r : m_sim->received()) {
            if (r.msg.sysid == 255 && r.msg.compid == 190) {
                station.append(r.msg.seq);
                ids.append(r.msg.msgid);
            } else if (r.msg.sysid == 255 && r.msg.compid == 1) {
                ownIdentity.append(r.msg.seq);
            }
        }
        // The last heartbeat is drain()'s own.
        QCOMPARE(station.mid(0, 5), (QList<uint8_t> {254, 255, 0, 1, 2}));
        QCOMPARE(ids.mid(0, 5), (QList<uint32_t> {MAVLINK_MSG_ID_COMMAND_LONG, MAVLINK_MSG_ID_HEARTBEAT,
                                                  MAVLINK_MSG_ID_PARAM_SET, MAVLINK_MSG_ID_SET_MODE,
                                                  MAVLINK_MSG_ID_COMMAND_LONG}));
        // The sum is narrowed to one byte, so 255 followed by 0 counts as consecutive.
        for (int i = 1; i < station.size(); ++i)
            QCOMPARE(uint8_t(station.at(i)), uint8_t(station.at(i - 1) + 1));
        // Exactly one frame came from 255/1: the quadplane's return to launch.
        QCOMPARE(ownIdentity.size(), 1);
    }

    // ---- the selector's mode table, both families ----

    void modeTable_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("currentBase");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<int>("customMode");
        QTest::addColumn<int>("baseMode");

        // Per position: copter mode and base, plane mode and base; "c" is the
        // current base mode, "r" 0xD9 when current is 0xD9 (else the value
        // after it), "l" 0xD1 when current is 0xD9 (else 0x51), "-" nothing.
        struct R { const char *copter; const char *plane; };
        // Indexed by selector position 0..28. Each spec is "mode base", with the base letters
        // resolved by add() against the current base.
        const R rows[] = {
            {"0 51", "0 51"},   {"1 51", "1 59"},   {"2 51", "2 51"},  {"3 59", "3 51"},
            {"4 59", "4 51"},   {"5 59", "5 51"},   {"6 r59", "6 r51"}, {"7 59", "7 51"},
            {"-", "8 51"},      {"9 l", "-"},       {"-", "10 59"},    {"11 59", "11 59"},
            {"-", "12 59"},  {"13 51", "13 59"}, {"14 c", "14 59"}, {"15 c", "15 59"},
            {"16 59", "-"},     {"17 59", "17 51"}, {"18 51", "18 51"}, {"19 59", "19 51"},
            {"20 59", "20 51"}, {"21 c", "21 59"},  {"22 c", "22 51"}, {"23 c", "23 c"},
            {"24 51", "24 c"},  {"25 c", "-"},      {"26 c", "26 c"},  {"27 c", "-"},
            {"28 c", "-"}};
        // Each position is tried under four current base modes, so rows whose expected base
        // depends on the current one are exercised both ways.
        const int bases[] = {0xD9, 0xD1, 0x51, 0}; // 0: before any HEARTBEAT
        auto add = [&](const QString &type, int position, const char *spec, int base) {
            const QStringList parts = QString::fromLatin1(spec).split(QLatin1Char(' '));
            // The base goes into the tag in hex, so failing rows read like the table.
            const QString tag = QStringLiteral("%1 %2 base %3").arg(type.isEmpty() ? "no type" : type).arg(position).arg(base, 0, 16);
            // A "-" row expects no frame; customMode and baseMode are then unused.
            if (parts.first() == QLatin1String("-")) {
                QTest::newRow(qPrintable(tag)) << type << position << base << false << 0 << 0;
                return;
            }
            const QString b = parts.at(1);
            int expectedBase = 0;
            if (b == QLatin1String("c"))
                expectedBase = base;
            else if (b.startsWith(QLatin1Char('r')))
                expectedBase = base == 0xD9 ? 0xD9 : b.mid(1).toInt(nullptr, 16);
            else if (b == QLatin1String("l"))
                expectedBase = base == 0xD9 ? 0xD1 : 0x51;
            else
                expectedBase = b.toInt(nullptr, 16);
            QTest::newRow(qPrintable(tag)) << type << position << base << true << parts.first().toInt() << expectedBase;
        };
        for (int p = 0; p < 29; ++p) {
            for (int base : bases) {
                add(QStringLiteral("QuadCopter"), p, rows[p].copter, base);
                // Odd positions use Plane and even ones QuadPlane, so one plane column covers both
                // plane kinds.
                add(p % 2 ? QStringLiteral("Plane") : QStringLiteral("QuadPlane"), p, rows[p].plane, base);
            }
        }
        // Positions below 0 or past 28 must send nothing for either family.
        for (int p : {-1, 29, 1000}) {
            add(QStringLiteral("QuadCopter"), p, "-", 0xD9);
            add(QStringLiteral("Plane"), p, "-", 0xD9);
        }
        // Without a type, even positions that are valid for both families send nothing.
        for (int p : {0, 6, 17})
            add(QString(), p, "-", 0x51);
    }

    void modeTable()
    {
        QFETCH(QString, type);
        QFETCH(int, position);
        QFETCH(int, currentBase);
        QFETCH(bool, sends);
        QFETCH(int, customMode);
        QFETCH(int, baseMode);
        // No firmware is given; only the type reaches the selector's table.
        setVehicle(type);
        // The current base is set before the change, because "c", "r" and "l" rows derive the sent
        // base from it.
        heartbeatBase(uint8_t(currentBase));
        const QList<mavlink_message_t> got = sent([&] { m_fly->changeFlightMode(position); });
        QCOMPARE(got.size(), sends ? 1 : 0);
        if (sends)
            compareFrame(got.first(), setMode(uint32_t(customMode), uint8_t(baseMode)));
    }

    // What is not sent is said in the log.
    void refusalsAreLogged()
    {
        setVehicle(QString());
        // Each expectation is set before its call. QTest then fails the case if the matching
        // warning is not logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No guided mode sent")));
        m_fly->setGuidedFlightMode();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("position 3 .*not known")));
        m_fly->changeFlightMode(3);
        setVehicle(QStringLiteral("Plane"), QStringLiteral("ArduPlane V4.5"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("position 16 .*no mode")));
        m_fly->changeFlightMode(16);
        QVERIFY(sent([] {}).isEmpty());
    }

    // ---- the selector's position of a reported name, with its announcement ----

    void popupIndex_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("spoken");
        // The spoken text is the display name followed directly by "flight mode", with no space.
        // The display name can differ from the reported one, as the quadplane and plane rows show.
        QTest::newRow("STABILIZE, copter") << "QuadCopter" << "STABILIZE" << 0 << "STABILIZEflight mode";
        QTest::newRow("STABILIZE, quadplane") << "QuadPlane" << "STABILIZE" << 2 << "stabilizeflight mode";
        QTest::newRow("QRTL, plane") << "Plane" << "QRTL" << 21 << "Q rtlflight mode";
        QTest::newRow("ZIGZAG, copter: the last") << "QuadCopter" << "ZIGZAG" << 24 << "ZIGZAGflight mode";
        // No entry rather than the first mode: case matters.
        QTest::newRow("Loiter, copter") << "QuadCopter" << "Loiter" << -1 << "Loiterflight mode";
        QTest::newRow("QRTL, copter") << "QuadCopter" << "QRTL" << -1 << "QRTLflight mode";
        QTest::newRow("LOITER, no type") << "" << "LOITER" << -1 << "LOITERflight mode";
    }

    void popupIndex()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, spoken);
        setVehicle(type);
        QCOMPARE(m_fly->changeFlightModePopupIndex(name), index);
        // Exactly one announcement is expected; init empties the recorder before each case.
        QCOMPARE(m_speech->said, QStringList {spoken});
    }

    // The selector offers every mode of the kind's table the table of
    // changes sends: no number the kind lacks, no state no one can ask for.
    void offeredModes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("numbers");
        QTest::addColumn<QList<int>>("left");
        // numbers is the length of the kind's name list. left holds positions that have a name but
        // must not be offered.
        QTest::newRow("copter") << "QuadCopter" << 29 << QList<int> {};
        QTest::newRow("quadplane") << "QuadPlane" << 27 << QList<int> {16, 25};
        QTest::newRow("plane") << "Plane" << 27 << QList<int> {16, 25};
    }

    void offeredModes()
    {
        QFETCH(QString, type);
        QFETCH(int, numbers);
        QFETCH(QList<int>, left);
        setVehicle(type);
        const QStringList names = UIUpdater::getInstance()->getCustomeModeList();
        QCOMPARE(names.size(), numbers);
        QVariantList expected;
        // The expected offer is every position with a non-empty name except those in left, in
        // ascending order.
        for (int position = 0; position < names.size(); ++position)
            if (!names.at(position).isEmpty() && !left.contains(position))
                expected.append(position);
        QCOMPARE(m_fly->offeredModes(), expected);
        for (int position : left)
            QVERIFY2(QRegularExpression(QStringLiteral("^(INITIALISING|LOITER ALT QLAND)$")).match(names.at(position)).hasMatch(),
                     qPrintable(names.at(position)));
    }

    void noModesWithoutType()
    {
        setVehicle(QString());
        // No type means no position is offered at all.
        QCOMPARE(m_fly->offeredModes(), QVariantList {});
    }

    // ---- mission speed ----

    void speedToVehicle_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("given");
        QTest::addColumn<float>("written"); // cm/s, not rounded
        // Worked example: 10 knots is 5.14444 m/s, written as 514.444 cm/s.
        QTest::newRow("knots 10") << "Knots" << 10.0 << 514.444f;
        QTest::newRow("m/s 5") << "Meters/Seconds" << 5.0 << 500.0f;
        QTest::newRow("ft/s 10") << "Feet/Seconds" << 10.0 << 304.8f;
        QTest::newRow("mph 10") << "Miles/Hour" << 10.0 << 447.04f;
        // 36 km/h is 10 m/s; the expected value carries the float residue of the unconverted
        // product.
        QTest::newRow("km/h 36") << "Kilometers/Hour" << 36.0 << 1000.0008f;
    }

    void speedToVehicle()
    {
        QFETCH(QString, unit);
        QFETCH(double, given);
        QFETCH(float, written);
        setSpeedUnit(unit);
        const QList<mavlink_message_t> got = sent([&] { m_fly->setDefaultSpeedToMission(given); });
        QCOMPARE(got.size(), 1);
        mavlink_param_set_t p;
        mavlink_msg_param_set_decode(&got.first(), &p);
        // param_id fills 16 bytes with no terminator when the name is that long, so the length is
        // bounded.
        QCOMPARE(QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))), QStringLiteral("WPNAV_SPEED"));
        QCOMPARE(p.param_value, written);
        // The type the vehicle reported.
        QCOMPARE(p.param_type, uint8_t(MAV_PARAM_TYPE_REAL32));
        // The local parameter table must hold the same value that was sent.
        ReadDatabase table;
        table.readFromDatabase(QStringLiteral("WPNAV_SPEED"));
        QCOMPARE(table.getParamValue(), written);
    }

    void speedFromTable_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<float>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("m/s") << "Meters/Seconds" << 500.0f << 5.0;
        // Worked example: 500 cm/s is 5 m/s, which is 9.71922 knots, shown rounded to 10.
        QTest::newRow("knots: 9.71922 to 10") << "Knots" << 500.0f << 10.0;
        QTest::newRow("ft/s: 16.4042 to 16") << "Feet/Seconds" << 500.0f << 16.0;
        QTest::newRow("km/h: 18") << "Kilometers/Hour" << 500.0f << 18.0;
        QTest::newRow("mph: 11.1847 to 11") << "Miles/Hour" << 500.0f << 11.0;
        // 1.25 m/s is 4.5 km/h exactly: half away from zero.
        QTest::newRow("km/h half up") << "Kilometers/Hour" << 125.0f << 5.0;
        // -125 cm/s is -4.5 km/h, rounded away from zero to -5.
        QTest::newRow("km/h half down, negative") << "Kilometers/Hour" << -125.0f << -5.0;
    }

    void speedFromTable()
    {
        QFETCH(QString, unit);
        QFETCH(float, stored);
        QFETCH(double, shown);
        setSpeedUnit(unit);
        // Only the local table is changed; the value shown is read from it, not from the vehicle.
        ReadDatabase().updateValueInDatabase(QStringLiteral("WPNAV_SPEED"), stored);
        QCOMPARE(m_fly->getDefaultSpeedToMission(), shown);
    }

    void speedOnPlaneWritesRadiusOnly()
    {
        setSpeedUnit(QStringLiteral("Knots"));
        // Preset so the case can show that the table value is left as it was.
        ReadDatabase().updateValueInDatabase(QStringLiteral("WPNAV_SPEED"), 500);
        setVehicle(QStringLiteral("Plane"), QStringLiteral("ArduPlane V4.5"));
        // The radius the plane path sends, checked as 35 in the frame below.
        m_types->setWPRadiusParam(35);
        // The given speed of 10 is neither sent nor stored for a plane; only the radius goes out.
        const QList<mavlink_message_t> got = sent([this] { m_fly->setDefaultSpeedToMission(10); });
        QCOMPARE(got.size(), 1);
        mavlink_param_set_t p;
        mavlink_msg_param_set_decode(&got.first(), &p);
        QCOMPARE(QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))), QStringLiteral("WP_RADIUS"));
        QCOMPARE(p.param_value, 35.0f);
        ReadDatabase table;
        table.readFromDatabase(QStringLiteral("WPNAV_SPEED"));
        QCOMPARE(table.getParamValue(), 500.0f);
    }

    void speedWithNoTypeSendsNothing()
    {
        setVehicle(QString());
        // No type means no parameter write of any kind.
        QVERIFY(sent([this] { m_fly->setDefaultSpeedToMission(10); }).isEmpty());
    }

    // ---- round the loop: command, acknowledgement, heartbeat ----

    void armAndDisarmRoundTrip()
    {
        HandleMavlinkResponse *responses = HandleMavlinkResponse::getInstance();
        QSignalSpy acked(responses, &HandleMavlinkResponse::armingPropertyChanged);
        QSignalSpy result(m_link, &MySerialPort::mavlinkCommandResult);
        QSignalSpy armed(m_link, &MySerialPort::vehicleArmed);
        QSignalSpy disarmed(m_link, &MySerialPort::vehicleDisArmed);
        // Starts from base 0x51 and waits until the station has seen it, so the arming begins from
        // a known disarmed state.
        m_sim->setBaseMode(0x51);
        m_sim->sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(UIUpdater::getInstance()->getBaseModeValue(), 0x51, kWait);
        // Cleared because that heartbeat may itself report a disarm; the count at the end must
        // cover only the disarm this case causes.
        disarmed.clear();

        m_fly->setFlightArmed();
        QVERIFY(acked.wait(kWait));
        // The arming's own answer, among those of the station's questions
        // after the vehicle's silence (who it is, its clock).
        int armResult = -1;
        // Other command answers can arrive in the same window, so the arming answer is found by
        // its number plus the offset. The last match wins.
        for (const QList<QVariant> &r : result)
            if (r.at(0).toInt() == int(MAV_CMD_COMPONENT_ARM_DISARM) + m_offset)
                armResult = r.at(1).toInt();
        QCOMPARE(armResult, int(MAV_RESULT_ACCEPTED));
        QVERIFY(m_sim->armed());
        QCOMPARE(armed.count(), 0); // the heartbeat tells, not the acknowledgement
        m_sim->sendHeartbeat();
        // Arming is reported only after the vehicle's next heartbeat.
        QTRY_COMPARE_WITH_TIMEOUT(armed.count(), 1, kWait);
        QCOMPARE(UIUpdater::getInstance()->getFlightArmedDisArmedStatus(), QStringLiteral("ARMED"));

        m_fly->setFlightDisarmed();
        // Counted from 2 because the spy still holds the arming acknowledgement.
        QTRY_COMPARE_WITH_TIMEOUT(acked.count(), 2, kWait);
        QVERIFY(!m_sim->armed());
        m_sim->sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(disarmed.count(), 1, kWait);
        // Disarming must not emit another armed signal.
        QCOMPARE(armed.count(), 1);
    }

    void refusedArmLeavesVehicleDisarmed()
    {
        m_sim->setBaseMode(0x51);
        // The vehicle refuses every command until init sets it back to accepted.
        m_sim->setCommandResult(MAV_RESULT_DENIED);
        QSignalSpy result(m_link, &MySerialPort::mavlinkCommandResult);
        m_fly->setFlightArmed();
        QVERIFY(result.wait(kWait));
        // The most recent answer is the refusal; the vehicle's armed state stays false.
        QCOMPARE(result.last().at(1).toInt(), int(MAV_RESULT_DENIED));
        QVERIFY(!m_sim->armed());
    }

    void pickedModeReachesKnownMode()
    {
        UIUpdater *ui = UIUpdater::getInstance();
        m_sim->setBaseMode(0x51);
        m_sim->setCustomMode(0);
        ui->getCustomeModeList(); // the copter list, as the selector takes it
        m_sim->sendHeartbeat();
        // The copter list was taken above, so custom mode 0 is read as STABILIZE.
        QTRY_COMPARE_WITH_TIMEOUT(ui->knownMode(), QStringLiteral("STABILIZE"), kWait);
        m_fly->changeFlightMode(5); // LOITER
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->customMode(), 5u, kWait);
        // Matches the copter table's position 5 with current base 0x51: mode 5, base 0x59.
        QCOMPARE(int(m_sim->baseMode()), 0x59);
        m_sim->sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(ui->knownMode(), QStringLiteral("LOITER"), kWait);
        // The name the vehicle now reports maps back to the same selector position that was
        // picked.
        QCOMPARE(m_fly->changeFlightModePopupIndex(ui->knownMode()), 5);
    }

    void cleanupTestCase()
    {
        // Closes the link opened in initTestCase.
        m_link->closeSerialPort(0);
    }
};

// Runs the cases with a Qt application, needed for the event loop, signal spies and QSettings used
// above.
QTEST_MAIN(TestFlyCommands)
#include "tst_flycommands.moc"
