// The writer's gate walked over the whole generated dialect: every message id,
// every command number (COMMAND_LONG and COMMAND_INT), every FTP opcode and
// every maker's command word; only the short list of pure questions leaves
// without the vehicle's proof, and the streams are told from the actions.
// No peer: the gate reads the frame as the writer gets it (run plain and with
// a command offset).

#include <QtTest>

#include <set>

#include <QTemporaryDir>

#include "IdentityGate.h"
#include "LinkConstants.h"
#include "LinkTestSupport.h"

namespace {

// A MAVLink 2 frame of `msgId` with `payload` (zeros to the message's full
// length when shorter), checksummed as the station packs it.
QByteArray frameOf(uint32_t msgId, QByteArray payload = {})
{
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgId);
    const int length = entry ? entry->max_msg_len : payload.size();
    payload = payload.leftJustified(length, '\0', true);
    mavlink_message_t msg {};
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&msg), payload.constData(), size_t(payload.size()));
    msg.msgid = msgId;
    mavlink_status_t status {};
    mavlink_finalize_message_buffer(&msg, 255, 190, &status, entry ? entry->min_msg_len : 0,
                                    uint8_t(length), entry ? entry->crc_extra : 0);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buffer, &msg);
    return QByteArray(reinterpret_cast<const char *>(buffer), n);
}

QByteArray commandFrame(uint32_t msgId, uint16_t wire, float param1 = 0)
{
    QByteArray p(64, '\0');
    std::memcpy(p.data(), &param1, sizeof(param1));
    std::memcpy(p.data() + 28, &wire, sizeof(wire));
    return frameOf(msgId, p);
}

bool pure(const QByteArray &frame)
{
    return IdentityGate::isPureQuestion(frame.constData(), frame.size());
}

} // namespace

class TestIdentityGate : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(linktest::enterWorkdir(m_dir)); }

    // Every message id of the dialect: pure only when it is a read or the
    // station's heartbeat (the commands, FTP and the maker's words have
    // walks of their own below).
    void everyMessage()
    {
        const std::set<uint32_t> reads = {
            MAVLINK_MSG_ID_HEARTBEAT,          MAVLINK_MSG_ID_PARAM_REQUEST_READ,
            MAVLINK_MSG_ID_PARAM_REQUEST_LIST, MAVLINK_MSG_ID_LOG_REQUEST_LIST,
            MAVLINK_MSG_ID_LOG_REQUEST_DATA,   MAVLINK_MSG_ID_LOG_REQUEST_END,
            MAVLINK_MSG_ID_MISSION_REQUEST_LIST, MAVLINK_MSG_ID_MISSION_REQUEST,
            MAVLINK_MSG_ID_MISSION_REQUEST_INT, MAVLINK_MSG_ID_REQUEST_DATA_STREAM,
        };
        const std::set<uint32_t> ownWalks = {MAVLINK_MSG_ID_COMMAND_LONG, MAVLINK_MSG_ID_COMMAND_INT,
                                             MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL,
                                             MAVLINK_MSG_ID_COMMANDER_COMMAND};
        static const mavlink_msg_entry_t entries[] = MAVLINK_MESSAGE_CRCS;
        int walked = 0;
        for (const mavlink_msg_entry_t &e : entries) {
            if (ownWalks.count(e.msgid))
                continue;
            const QByteArray frame = frameOf(e.msgid);
            QVERIFY2(pure(frame) == (reads.count(e.msgid) == 1), qPrintable(QString::number(e.msgid)));
            ++walked;
        }
        QVERIFY(walked > 200);
        // Among the guarded: the gimbal sliders' override, the clock set, a
        // message the dialect may add tomorrow.
        QVERIFY(!pure(frameOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE)));
        QVERIFY(!pure(frameOf(MAVLINK_MSG_ID_SYSTEM_TIME)));
        QVERIFY(!pure(frameOf(MAVLINK_MSG_ID_PARAM_SET)));
    }

    // Every command number, as COMMAND_LONG and COMMAND_INT: pure only the
    // requests for messages and their rates, with the link's offset.
    void everyCommand()
    {
        const std::set<uint16_t> asks = {MAV_CMD_REQUEST_MESSAGE, MAV_CMD_SET_MESSAGE_INTERVAL,
                                         MAV_CMD_REQUEST_AUTOPILOT_CAPABILITIES,
                                         MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS};
        for (uint32_t msgId : {MAVLINK_MSG_ID_COMMAND_LONG, MAVLINK_MSG_ID_COMMAND_INT}) {
            for (uint32_t own = 0; own <= 0xFFFF; ++own) {
                const uint16_t wire = LinkConstants::wireCommand(uint16_t(own));
                const bool expected = asks.count(uint16_t(own)) == 1;
                if (pure(commandFrame(msgId, wire)) != expected)
                    QFAIL(qPrintable(QStringLiteral("message %1, command %2").arg(msgId).arg(own)));
            }
        }
        // Among the guarded: the camera's shot and recording, arm, disarm.
        for (uint16_t c : {MAV_CMD_DO_DIGICAM_CONTROL, MAV_CMD_VIDEO_START_CAPTURE, MAV_CMD_COMPONENT_ARM_DISARM,
                           MAV_CMD_DO_MOUNT_CONTROL})
            QVERIFY(!pure(commandFrame(MAVLINK_MSG_ID_COMMAND_LONG, LinkConstants::wireCommand(c))));
    }

    void everyFtpOpcode()
    {
        const std::set<int> reads = {0, 1, 2, 3, 4, 5, 14, 15};
        for (int op = 0; op < 256; ++op) {
            QByteArray p(3 + 251, '\0');
            p[3 + 3] = char(op);
            const QByteArray frame = frameOf(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL, p);
            QVERIFY2(pure(frame) == (reads.count(op) == 1), qPrintable(QString::number(op)));
            // A write session's data flows as a stream, proven as it flows.
            QCOMPARE(IdentityGate::isStream(frame.constData(), frame.size()), op == IdentityGate::kFtpWriteFile);
        }
    }

    void everyCommanderWord()
    {
        for (uint32_t word = 0; word <= 0xFFFF; ++word) {
            QByteArray p(64, '\0');
            const uint16_t w = uint16_t(word);
            std::memcpy(p.data() + 24, &w, sizeof(w));
            if (pure(frameOf(MAVLINK_MSG_ID_COMMANDER_COMMAND, p)) != (word == IdentityGate::kDroneIdWord))
                QFAIL(qPrintable(QString::number(word)));
        }
    }

    // Bytes that are no whole frame, or several frames of which one needs
    // the proof, need it; several pure questions are pure.
    void wholeBuffers()
    {
        const QByteArray beat = frameOf(MAVLINK_MSG_ID_HEARTBEAT);
        const QByteArray list = frameOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST);
        const QByteArray arm = commandFrame(MAVLINK_MSG_ID_COMMAND_LONG,
                                            LinkConstants::wireCommand(MAV_CMD_COMPONENT_ARM_DISARM), 1);
        QVERIFY(pure(beat + list));
        QVERIFY(!pure(beat + arm));
        QVERIFY(!pure(beat.left(beat.size() - 1)));
        QVERIFY(!pure(QByteArray("not a frame")));
        QVERIFY(!pure(QByteArray()));
    }

    void streamsAndActions()
    {
        QVERIFY(IdentityGate::isStream(frameOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).constData(),
                                       frameOf(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE).size()));
        QVERIFY(IdentityGate::isStream(frameOf(MAVLINK_MSG_ID_MANUAL_CONTROL).constData(),
                                       frameOf(MAVLINK_MSG_ID_MANUAL_CONTROL).size()));
        const QByteArray shot = commandFrame(MAVLINK_MSG_ID_COMMAND_LONG,
                                             LinkConstants::wireCommand(MAV_CMD_DO_DIGICAM_CONTROL));
        QVERIFY(!IdentityGate::isStream(shot.constData(), shot.size()));
    }
};

QTEST_MAIN(TestIdentityGate)
#include "tst_identitygate.moc"
