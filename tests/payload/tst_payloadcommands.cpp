// The gimbal and camera commands and the gimbal's orientation against the
// simulated vehicle over TCP (with the run's link mask and command offset,
// and its gimbal as component 154): every frame byte for byte on the wire and
// as node-mavlink decodes it, the sequence numbers of each sending identity,
// the fixed parameter writes, and the orientation reports with steps and
// centring before and after the first one.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <functional>

#include "CameraGimbleController.h"
#include "CameraTriggerController.h"
#include "MavlinkAdapter.h"
#include "ParamConfirmation.h"
#include "PayloadTestSupport.h"
#include "ReadDatabase.h"
#include "SimVehiclePayload.h"
#include "Wiring.h"

using payloadtest::kWait;

namespace {

using Operation = std::function<void(CameraTriggerController *)>;

struct Command
{
    // frames adds m_offset before comparing, and nodeDecodes compares the decoded command against
    // command + m_offset.
    uint16_t command = 0; // the standard number; the run's offset is added
    std::array<float, 7> params {};
    uint8_t targetSystem = 255;
    uint8_t targetComponent = 0;
    uint8_t confirmation = 0;
    // Component id in the frame header: 190 for the station's camera commands, 0 for the gimbal
    // controller's frames in these rows.
    uint8_t headerComponent = 190;
    // Payload length after MAVLink 2 trims trailing zero bytes from the 33-byte COMMAND_LONG
    // payload, whose last three bytes are target system, target component and confirmation.
    // Confirmation 1 keeps all 33 bytes, targets 1/1 with confirmation 0 leave 32, and 255/0/0
    // leave 31.
    int payloadLength = 0;
};

CameraGimbleController *gimbal()
{
    return CameraGimbleController::instance();
}

// A controller as at start-up: no orientation heard yet.
CameraGimbleController *freshGimbal()
{
    delete CameraGimbleController::instance();
    return CameraGimbleController::instance();
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Command)

class TestPayloadCommands : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    SimGimbal *m_gimbal = nullptr;
    MySerialPort *m_link = nullptr;
    CameraTriggerController *m_camera = nullptr;
    int m_offset = 0;
    int m_mask = 0;

    struct Row
    {
        const char *name;
        Operation operation;
        Command expected;
    };

    // Every command of the fly view's camera and gimbal controls.
    static QList<Row> rows()
    {
        // Wraps a gimbal controller call, which ignores the CameraTriggerController passed in, so
        // it can sit in the same table as the camera operations.
        auto controller = [](std::function<void()> f) { return Operation([f](CameraTriggerController *) { f(); }); };
        // Header component 0, targets 255/0: the fields after the command
        // are zero and trimmed, 31 payload bytes.
        const Command gimbalCommand {MAV_CMD_DO_MOUNT_CONTROL, {1050, 0, -2000, 0, 0, 0, 2}, 255, 0, 0, 0, 31};
        // The same DO_DIGICAM_CONTROL as the camera's shot row, but under header component 0.
        const Command shot {MAV_CMD_DO_DIGICAM_CONTROL, {0, 0, 0, 0, 1, 0, 0}, 1, 1, 0, 0, 32};
        // Both point rows expect one identical DO_SET_ROI frame, and the two shot rows differ only
        // in the header component.
        return {
            {"gimbal command", controller([] { gimbal()->gimbalControlValue(10.5, -20); }), gimbalCommand},
            {"gimbal shot", controller([] { gimbal()->sendCameraTriggNowMsg(); }), shot},
            {"trigger", [](CameraTriggerController *c) { c->sendCameraTrigger(); },
             {MAV_CMD_DO_TRIGGER_CONTROL, {1, 0, 0, 0, 0, 0, 0}, 255, 0, 1, 190, 33}},
            {"start image capture", [](CameraTriggerController *c) { c->sendCameraStartImageCap(); },
             {MAV_CMD_IMAGE_START_CAPTURE, {0, 0, 0, 1, 0, 0, 0}, 255, 0, 1, 190, 33}},
            {"stop image capture", [](CameraTriggerController *c) { c->sendCameraStopImageCap(); },
             {MAV_CMD_IMAGE_STOP_CAPTURE, {}, 255, 0, 1, 190, 33}},
            {"capture status", [](CameraTriggerController *c) { c->sendCameraCaptureStatusRequest(); },
             {MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS, {1, 0, 0, 0, 0, 0, 0}, 255, 0, 1, 190, 33}},
            {"start video", [](CameraTriggerController *c) { c->sendCameraStartVideoCap(); },
             {MAV_CMD_VIDEO_START_CAPTURE, {}, 255, 0, 1, 190, 33}},
            {"stop video", [](CameraTriggerController *c) { c->sendCameraStopVideoCap(); },
             {MAV_CMD_VIDEO_STOP_CAPTURE, {}, 255, 0, 1, 190, 33}},
            {"reset settings", [](CameraTriggerController *c) { c->sendCameraResetSettings(); },
             {MAV_CMD_RESET_CAMERA_SETTINGS, {}, 255, 0, 1, 190, 33}},
            {"set mode", [](CameraTriggerController *c) { c->sendCameraSetMode(); },
             {MAV_CMD_SET_CAMERA_MODE, {}, 255, 0, 1, 190, 33}},
            {"trigger distance off", [](CameraTriggerController *c) { c->sendCameraTriggDist(); },
             {MAV_CMD_DO_SET_CAM_TRIGG_DIST, {0, -1, 0, 0, 0, 0, 0}, 255, 0, 1, 190, 33}},
            {"shot", [](CameraTriggerController *c) { c->sendCameraTriggNowMsg(); },
             {MAV_CMD_DO_DIGICAM_CONTROL, {0, 0, 0, 0, 1, 0, 0}, 1, 1, 0, 190, 32}},
            {"point here", [](CameraTriggerController *c) { c->sendCameraPointCamHere(); },
             {MAV_CMD_DO_SET_ROI, {0, 0, 0, 0, 20, 73, 3}, 255, 0, 0, 190, 31}},
            {"point at coordinates", [](CameraTriggerController *c) { c->sendCameraPointCamCoordi(); },
             {MAV_CMD_DO_SET_ROI, {0, 0, 0, 0, 20, 73, 3}, 255, 0, 0, 190, 31}},
        };
    }

    // The only COMMAND_LONG an operation sent.
    mavlink_message_t sendOne(const Operation &operation)
    {
        // Everything m_sim received while the operation ran; any frame other than COMMAND_LONG is
        // dropped below.
        const QList<mavlink_message_t> got =
            payloadtest::sent(m_sim, [&] { operation(m_camera); });
        QList<mavlink_message_t> commands;
        for (const mavlink_message_t &m : got)
            if (m.msgid == MAVLINK_MSG_ID_COMMAND_LONG)
                commands.append(m);
        // A zeroed message on any count other than one makes the msgid comparison in frames fail.
        if (commands.size() != 1) {
            qWarning() << "commands sent:" << commands.size();
            return {};
        }
        return commands.first();
    }

    // Sequence numbers of the station's frames (system 255) under one component, in the order
    // m_sim received them.
    static QList<uint8_t> seqsOf(const SimVehicle *sim, uint8_t component)
    {
        QList<uint8_t> out;
        for (const SimVehicle::Received &r : sim->received())
            if (r.msg.sysid == 255 && r.msg.compid == component)
                out.append(r.msg.seq);
        return out;
    }

    static bool consecutive(const QList<uint8_t> &seqs)
    {
        for (int i = 1; i < seqs.size(); ++i)
            if (uint8_t(seqs.at(i - 1) + 1) != seqs.at(i))
                return false;
        return true;
    }

    // Names the gimbal signals emitted while report runs, in emission order.
    QList<QString> signalsOf(const std::function<void()> &report)
    {
        QList<QString> seen;
        CameraGimbleController *g = gimbal();
        QList<QMetaObject::Connection> c;
        c << connect(g, &CameraGimbleController::gimbalRollChanged, [&] { seen << "roll"; });
        c << connect(g, &CameraGimbleController::gimbalPitchChanged, [&] { seen << "pitch"; });
        c << connect(g, &CameraGimbleController::gimbalYawChanged, [&] { seen << "yaw"; });
        c << connect(g, &CameraGimbleController::gimbalDataChanged, [&] { seen << "data"; });
        report();
        // Waits for the report to be handled before the connections are dropped.
        channeltest::settle(m_sim);
        // The lambdas capture seen by reference, so they are disconnected before it goes out of
        // scope.
        for (const auto &x : c)
            disconnect(x);
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        m_offset = linktest::wantedOffset();
        m_mask = linktest::wantedMask();
        installSubsystemHooks();
        // The values the vehicle offers for download. parameterWrites changes each of the five
        // relay and camera values, and CAM_TRIGG_DIST is declared REAL32, the type
        // resetTriggerDistance expects in its write.
        m_sim = channeltest::makeVehicle(this, {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("CAM_TRIGG_TYPE"), 0, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("CAM_TYPE"), 1, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("RELAY_DEFAULT"), 1, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("RELAY_PIN"), 13, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("CAM_RELAY_ON"), 1, MAV_PARAM_TYPE_INT8},
                                                {QStringLiteral("CAM_TRIGG_DIST"), 25, MAV_PARAM_TYPE_REAL32},
                                                {QStringLiteral("CAM_DURATION"), 10, MAV_PARAM_TYPE_INT8}});
        QVERIFY(m_sim);
        // Frames and their sequence numbers compared one by one.
        channeltest::askNothingOfItsOwn(m_sim);
        m_gimbal = new SimGimbal(m_sim);
        m_link = MySerialPort::getInstance();
        QVERIFY(channeltest::openAndDownload());
        // Created after the download, with this test object as parent.
        m_camera = new CameraTriggerController(this);
    }

    void init()
    {
        // resetTriggerDistance closes the link and reopens it; every test expects it open at the
        // start.
        QVERIFY(m_link->isSerialPortOpen());
        // Answers are switched back on, because several tests turn the simulated gimbal's answers
        // off.
        m_gimbal->setAnswers(true);
        channeltest::settle(m_sim);
        // Each test then reads only the frames it caused.
        m_sim->clearReceived();
    }

    // QML and the plan steps find the operations by these signatures, in
    // this order; the controller's signals likewise.
    void interfaces()
    {
        const QMetaObject *mo = m_camera->metaObject();
        QStringList found;
        // Starting at methodOffset leaves out QObject's inherited methods, and the list follows
        // the declaration order.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            found << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(found, (QStringList {"sendCameraStartImageCap()", "sendCameraStopImageCap()",
                                      "sendCameraTrigger()", "sendCameraCaptureStatusRequest()",
                                      "sendCameraStartVideoCap()", "sendCameraStopVideoCap()",
                                      "sendCameraResetSettings()", "sendCameraSetMode()",
                                      "sendCameraTriggDist()", "resetCameraTriggDist()",
                                      "sendCameraTriggNowMsg()", "sendCameraPointCamHere()",
                                      "sendCameraPointCamCoordi()", "setCamRelayOn()",
                                      "setCamRelayPin()", "setCamRelayDefault()", "setCamType()",
                                      "setCamTriggOn()", "stepZoom(int)"}));
        const QMetaObject *g = gimbal()->metaObject();
        QStringList signalNames;
        for (int i = g->methodOffset(); i < g->methodCount(); ++i)
            if (g->method(i).methodType() == QMetaMethod::Signal)
                signalNames << QString::fromLatin1(g->method(i).methodSignature());
        QCOMPARE(signalNames, (QStringList {"cameraSettingChange(QString)", "streamKeyReceived(QString)",
                                            "streamingStopped()", "gimbalRollChanged()",
                                            "gimbalPitchChanged()", "gimbalYawChanged()",
                                            "gimbalDataChanged()"}));
    }

    // ---- every frame, as packed, as masked on the wire, as decoded ----

    void frames_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Command>("expected");
        for (const Row &r : rows())
            QTest::newRow(r.name) << r.operation << r.expected;
    }

    void frames()
    {
        QFETCH(Operation, operation);
        QFETCH(Command, expected);
        // With answers on, the gimbal turns to a gimbal command and reports, as stepsAndCentring
        // shows; here it stays silent.
        m_gimbal->setAnswers(false);
        const mavlink_message_t m = sendOne(operation);
        QCOMPARE(m.msgid, uint32_t(MAVLINK_MSG_ID_COMMAND_LONG));
        QCOMPARE(m.magic, uint8_t(MAVLINK_STX));
        QCOMPARE(m.sysid, uint8_t(255));
        QCOMPARE(m.compid, expected.headerComponent);
        QCOMPARE(int(m.len), expected.payloadLength);

        // A reference payload built field by field from the expectation, with the command number
        // shifted by the run's offset as on the wire.
        mavlink_command_long_t c {};
        c.param1 = expected.params[0];
        c.param2 = expected.params[1];
        c.param3 = expected.params[2];
        c.param4 = expected.params[3];
        c.param5 = expected.params[4];
        c.param6 = expected.params[5];
        c.param7 = expected.params[6];
        c.command = uint16_t(expected.command + m_offset);
        c.target_system = expected.targetSystem;
        c.target_component = expected.targetComponent;
        c.confirmation = expected.confirmation;
        // All 33 bytes of the struct go in, and the size check below shows that the reference
        // frame comes out trimmed to the expected length.
        const QByteArray payload(reinterpret_cast<const char *>(&c), MAVLINK_MSG_ID_COMMAND_LONG_LEN);
        // m.seq is taken from the frame itself, because the counter's value depends on the tests
        // run before.
        const QByteArray reference = linktest::referenceFrame(
            true, m.seq, 255, expected.headerComponent, MAVLINK_MSG_ID_COMMAND_LONG, payload, 152);
        // 12 bytes surround the payload: the 10-byte MAVLink 2 header and the 2-byte checksum,
        // with no signature.
        QCOMPARE(reference.size(), 12 + expected.payloadLength);
        QCOMPARE(flytest::frameBytes(m), reference);
        // On the wire, masked with the link mask, whole.
        QVERIFY(m_sim->wireBytes().contains(linktest::masked(reference, m_mask)));
    }

    // node-mavlink, an independent implementation, reads the same frames.
    void nodeDecodes()
    {
        // Skips rather than fails where node or the module is missing.
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is not installed");
        if (!QFile::exists(QStringLiteral(NODE_MODULES_DIR "/node-mavlink/package.json")))
            QSKIP("node-mavlink is not installed (scripts/setup.d/node-mavlink.sh)");
        m_gimbal->setAnswers(false);
        QJsonArray hex;
        // All rows are sent in one run, and each frame's own sequence number is later compared
        // with the decoded one.
        QList<Row> all = rows();
        QList<mavlink_message_t> frames;
        for (const Row &r : all) {
            frames << sendOne(r.operation);
            hex << QString::fromLatin1(flytest::frameBytes(frames.last()).toHex());
        }
        // One hex string per frame, in row order, which the decoded array must keep.
        QFile list(m_dir.filePath(QStringLiteral("payload-frames.json")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QJsonDocument(hex).toJson());
        list.close();
        QProcess p;
        p.start(node, {QStringLiteral(CROSSCHECK_SCRIPT), QStringLiteral("decode"), list.fileName()});
        // Allows up to 30 s for node to start and decode.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonArray decoded = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QCOMPARE(decoded.size(), all.size());
        for (int i = 0; i < all.size(); ++i) {
            const Command &e = all.at(i).expected;
            const QJsonObject d = decoded.at(i).toObject();
            const QJsonObject f = d.value(QStringLiteral("fields")).toObject();
            // The row name is printed if the checksum fails.
            QVERIFY2(d.value(QStringLiteral("crcOk")).toBool(), all.at(i).name);
            QCOMPARE(d.value(QStringLiteral("version")).toInt(), 2);
            QCOMPARE(d.value(QStringLiteral("msgid")).toInt(), MAVLINK_MSG_ID_COMMAND_LONG);
            QCOMPARE(d.value(QStringLiteral("seq")).toInt(), int(frames.at(i).seq));
            QCOMPARE(d.value(QStringLiteral("sysid")).toInt(), 255);
            QCOMPARE(d.value(QStringLiteral("compid")).toInt(), int(e.headerComponent));
            QCOMPARE(f.value(QStringLiteral("command")).toInt(), e.command + m_offset);
            QCOMPARE(f.value(QStringLiteral("targetSystem")).toInt(), int(e.targetSystem));
            QCOMPARE(f.value(QStringLiteral("targetComponent")).toInt(), int(e.targetComponent));
            QCOMPARE(f.value(QStringLiteral("confirmation")).toInt(), int(e.confirmation));
            // Parameters are read under the field names _param1 to _param7, and each float
            // compares exactly once converted to double.
            for (int k = 0; k < 7; ++k)
                QCOMPARE(f.value(QStringLiteral("_param%1").arg(k + 1)).toDouble(), double(e.params[k]));
        }
    }

    // ---- sequence numbers: one counter per sending identity ----

    void cameraCommandsShareTheStationCounter()
    {
        m_gimbal->setAnswers(false);
        // Camera commands, a heartbeat, a parameter write and a command from a second controller
        // instance are interleaved with two gimbal frames.
        m_camera->sendCameraTrigger();
        m_link->writeHeartbeat();
        MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("CAM_DURATION"), 1, 2);
        gimbal()->gimbalControlValue(1, 2);
        m_camera->sendCameraStartVideoCap();
        CameraTriggerController().sendCameraSetMode(); // another instance, the same counter
        gimbal()->sendCameraTriggNowMsg();
        m_camera->sendCameraTriggNowMsg();
        QVERIFY(flytest::drain(m_sim));
        // The frames under 190 from all these senders must be numbered without a gap.
        const QList<uint8_t> station = seqsOf(m_sim, 190);
        QVERIFY2(station.size() >= 7, qPrintable(QString::number(station.size())));
        QVERIFY2(consecutive(station), qPrintable(QTest::toString(station)));
        const QList<uint8_t> zero = seqsOf(m_sim, 0);
        // Exactly the two gimbal frames, from gimbalControlValue and from the gimbal's shot, go
        // out under component 0.
        QCOMPARE(zero.size(), 2);
        QVERIFY(consecutive(zero));
    }

    void gimbalFramesShareTheirCounterAndWrap()
    {
        m_gimbal->setAnswers(false);
        // 300 frames under component 0 pass 256, so their counter has to wrap. Every third frame
        // is a shot and the others are gimbal commands.
        for (int i = 0; i < 300; ++i) {
            if (i % 3 == 2)
                gimbal()->sendCameraTriggNowMsg();
            else
                gimbal()->gimbalControlValue(i % 90, -i % 90);
            // Six camera triggers (i = 0, 50, …, 250) go out under component 190 among the gimbal
            // frames.
            if (i % 50 == 0)
                m_camera->sendCameraTrigger();
        }
        QVERIFY(flytest::drain(m_sim));
        const QList<uint8_t> zero = seqsOf(m_sim, 0);
        QCOMPARE(zero.size(), 300);
        QVERIFY(consecutive(zero));
        // 0 must come right after 255, which is the wrap itself.
        QVERIFY(zero.contains(255) && zero.indexOf(0) == zero.indexOf(255) + 1);
        // The interleaved triggers leave the station's counter unbroken too.
        QVERIFY(consecutive(seqsOf(m_sim, 190)));
    }

    // ---- the fixed parameter writes ----

    void parameterWrites_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("value");
        // Each fixed value differs from the one the vehicle offered in initTestCase
        // (CAM_TRIGG_TYPE 0 to 1, RELAY_PIN 13 to 54), so the table check cannot pass on the
        // downloaded value alone.
        QTest::newRow("trigger on") << Operation([](CameraTriggerController *c) { c->setCamTriggOn(); }) << "CAM_TRIGG_TYPE" << 1.0f;
        QTest::newRow("camera type") << Operation([](CameraTriggerController *c) { c->setCamType(); }) << "CAM_TYPE" << 0.0f;
        QTest::newRow("relay default") << Operation([](CameraTriggerController *c) { c->setCamRelayDefault(); }) << "RELAY_DEFAULT" << 0.0f;
        QTest::newRow("relay pin") << Operation([](CameraTriggerController *c) { c->setCamRelayPin(); }) << "RELAY_PIN" << 54.0f;
        QTest::newRow("relay on") << Operation([](CameraTriggerController *c) { c->setCamRelayOn(); }) << "CAM_RELAY_ON" << 0.0f;
    }

    // Sent with the parameter's own type (INT8, the writers' 2 as well)
    // through the shared write, as every page writes: the table shows the
    // value at once, and an open Update counts it and ends on the vehicle's
    // echo.
    void parameterWrites()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, name);
        QFETCH(float, value);
        ReadDatabase table;
        ParamConfirmation outcome;
        QSignalSpy reported(&outcome, &ParamConfirmation::reported);
        // An Update is opened before the write and closed with "done" after it.
        outcome.begin();
        const QList<mavlink_message_t> got = payloadtest::sent(m_sim, [&] {
            operation(m_camera);
            // Read inside the lambda, right after the operation and before the vehicle's echo can
            // be handled.
            QCOMPARE(table.readFromDatabaseSt(name).paramValue, value);
        });
        outcome.finish(QStringLiteral("done"));
        // Exactly one PARAM_SET, carrying the name, the value and type 2.
        QCOMPARE(payloadtest::paramSets(got), (QList<payloadtest::ParamSet> {{name, value, 2}}));
        // reported comes once and carries the text passed to finish.
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, flytest::kWait);
        QCOMPARE(reported.first().first().toString(), QStringLiteral("done"));
    }

    void resetTriggerDistance()
    {
        ReadDatabase table;
        // Puts a non-zero value in the table so that the reset's 0 can be seen.
        table.updateValueInDatabase(QStringLiteral("CAM_TRIGG_DIST"), 25);
        // Open: sent (the parameter's own type, the writer's 0 only for a
        // name the tables lack), the table at 0 before any echo.
        m_sim->clearReceived();
        m_camera->resetCameraTriggDist();
        // The table reads 0 at once, before drain lets the echo arrive.
        QCOMPARE(table.readFromDatabaseSt(QStringLiteral("CAM_TRIGG_DIST")).paramValue, 0.0f);
        QVERIFY(flytest::drain(m_sim));
        QCOMPARE(payloadtest::paramSets(flytest::commands(m_sim)),
                 (QList<payloadtest::ParamSet> {{QStringLiteral("CAM_TRIGG_DIST"), 0, MAV_PARAM_TYPE_REAL32}}));

        // Closed: nothing sent, nothing changed.
        m_link->closeSerialPort(0);
        // Polls until the link reads closed before resetting again.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->isSerialPortOpen(), kWait);
        // Back to 25 so that an unchanged value shows.
        table.updateValueInDatabase(QStringLiteral("CAM_TRIGG_DIST"), 25);
        m_sim->clearReceived();
        m_camera->resetCameraTriggDist();
        QCOMPARE(table.readFromDatabaseSt(QStringLiteral("CAM_TRIGG_DIST")).paramValue, 25.0f);
        // Reopens the link for the later tests; a write held back while the link was closed would
        // show up in the frames after the download.
        QVERIFY(channeltest::openAndDownload());
        QVERIFY(payloadtest::paramSets(flytest::commands(m_sim)).isEmpty());
    }

    // ---- the gimbal's orientation (component 154) ----

    void orientation_data()
    {
        QTest::addColumn<float>("roll");
        QTest::addColumn<float>("pitch");
        QTest::addColumn<float>("yaw");
        QTest::addColumn<int>("payloadBytes");
        QTest::addColumn<QList<QString>>("expected");
        QTest::addColumn<float>("keptYaw");
        // Each row starts from a fresh controller. "data" comes on the first report, and an
        // angle's own signal only when that angle moves more than 0.5 from 0, so 0.4 and exactly
        // 0.5 emit no angle signal.
        QTest::newRow("roll 0.4: first report only") << 0.4f << 0.0f << 0.0f << 20 << QList<QString> {"data"} << 0.0f;
        QTest::newRow("roll 0.6") << 0.6f << 0.0f << 0.0f << 20 << QList<QString> {"roll", "data"} << 0.0f;
        QTest::newRow("exactly 0.5 changes nothing") << 0.5f << -0.5f << 0.5f << 20 << QList<QString> {"data"} << 0.0f;
        // All three angles change, and the yaw of 40 is kept.
        QTest::newRow("all three") << 3.0f << -12.0f << 40.0f << 20 << QList<QString> {"roll", "pitch", "yaw", "data"} << 40.0f;
        // Time, roll and pitch only: the yaw reads 0.
        QTest::newRow("trimmed before yaw") << 0.0f << 12.0f << 30.0f << 12 << QList<QString> {"pitch", "data"} << 0.0f;
    }

    void orientation()
    {
        QFETCH(float, roll);
        QFETCH(float, pitch);
        QFETCH(float, yaw);
        QFETCH(int, payloadBytes);
        QFETCH(QList<QString>, expected);
        QFETCH(float, keptYaw);
        // A new controller per row, so each report is its first.
        freshGimbal();
        m_gimbal->setAngles(roll, pitch, yaw);
        // In every row "data" comes after the angle signals.
        QCOMPARE(signalsOf([&] { m_gimbal->report(payloadBytes); }), expected);
        QCOMPARE(gimbal()->gimbalYaw(), keptYaw);
        // A second report of the same angles changes nothing more.
        QCOMPARE(signalsOf([&] { m_gimbal->report(payloadBytes); }), QList<QString> {});
    }

    void stepsAndCentring()
    {
        freshGimbal();
        m_gimbal->setAnswers(false);
        // Collects param1 and param3 of each COMMAND_LONG the lambda causes; gimbal commands carry
        // pitch and yaw there, times 100.
        const auto commands = [this](const std::function<void()> &f) {
            QList<std::array<float, 2>> out;
            for (const mavlink_message_t &m : payloadtest::sent(m_sim, f)) {
                if (m.msgid != MAVLINK_MSG_ID_COMMAND_LONG)
                    continue;
                mavlink_command_long_t c;
                mavlink_msg_command_long_decode(&m, &c);
                out.append({c.param1, c.param3});
            }
            return out;
        };
        // Before the gimbal reported once: refused.
        QVERIFY(commands([] {
                    gimbal()->gimbalPitchStep(5);
                    gimbal()->gimbalYawStep(5);
                    gimbal()->centerGimbal();
                }).isEmpty());

        m_gimbal->setAngles(0, 12, 30);
        // Roll stays 0, so only pitch, yaw and data are emitted.
        QCOMPARE(signalsOf([this] { m_gimbal->report(); }), (QList<QString> {"pitch", "yaw", "data"}));
        // Steps before the next report all start from the reported angles.
        QCOMPARE(commands([] {
                     gimbal()->gimbalPitchStep(5);
                     gimbal()->gimbalPitchStep(5);
                     gimbal()->gimbalYawStep(-10);
                     gimbal()->centerGimbal();
                 }),
                 (QList<std::array<float, 2>> {{1700, 3000}, {1700, 3000}, {1200, 2000}, {0, 0}}));

        // The gimbal turns to the command and reports; the next step starts there.
        m_gimbal->setAnswers(true);
        // The spy is made before the command so that the report cannot slip by.
        QSignalSpy moved(gimbal(), &CameraGimbleController::gimbalPitchChanged);
        gimbal()->gimbalControlValue(-20, 45);
        QVERIFY(moved.wait(kWait));
        QCOMPARE(gimbal()->gimbalPitch(), -20.0f);
        QCOMPARE(gimbal()->gimbalYaw(), 45.0f);
        m_gimbal->setAnswers(false);
        // From the reported pitch -20, a step of -5 gives -2500, and yaw stays at 45 × 100 = 4500.
        QCOMPARE(commands([] { gimbal()->gimbalPitchStep(-5); }),
                 (QList<std::array<float, 2>> {{-2500, 4500}}));
    }
};

QTEST_MAIN(TestPayloadCommands)
#include "tst_payloadcommands.moc"
