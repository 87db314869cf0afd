// Cross-check against node-mavlink, an independent MAVLink implementation:
// frames packed here decode there, frames packed there decode here, and both
// find the same frames in recorded captures.
#include "MavlinkStreamStats.h"

#include <skyhold/mavlink.h>

#include <QtTest>

namespace {

// Serializes a packed message into its exact wire bytes. The buffer is sized for the largest
// possible frame, and the byte count that mavlink_msg_to_send_buffer returns sets the array
// length, so none of the unused buffer tail is included.
QByteArray frameBytes(const mavlink_message_t &msg)
{
    uint8_t buf[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buf), mavlink_msg_to_send_buffer(buf, &msg));
}

// Turns the script's JSON counts, keyed by message id as text, into an ordered map. JSON numbers
// arrive as doubles and are cast back to integers. A key that is not a number becomes id 0 through
// toUInt.
std::map<uint32_t, uint64_t> toCounts(const QJsonObject &counts)
{
    std::map<uint32_t, uint64_t> out;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        out[it.key().toUInt()] = uint64_t(it.value().toDouble());
    return out;
}

// Renders counts as "id:count" pairs in ascending id order, because std::map iterates sorted.
// Comparing two such strings gives a readable difference when the tests fail.
QString dump(const std::map<uint32_t, uint64_t> &counts)
{
    QStringList parts;
    for (const auto &e : counts)
        parts << QStringLiteral("%1:%2").arg(e.first).arg(e.second);
    return parts.join(' ');
}

} // namespace

class TestMavlinkNode : public QObject
{
    Q_OBJECT

    QString m_node;

    // Runs the cross-check script under node with a subcommand and waits up to 120 s. On a timeout
    // or a nonzero exit it logs stderr and returns an empty document. Its array() or object() is
    // then empty, so the caller's size or count comparison fails instead of reading garbage.
    QJsonDocument run(const QStringList &args)
    {
        QProcess p;
        p.start(m_node, QStringList{QStringLiteral(CROSSCHECK_SCRIPT)} + args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            qWarning() << "node failed:" << p.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(p.readAllStandardOutput());
    }

private slots:
    // Skips the whole suite, rather than failing it, when node or the node-mavlink package is
    // absent.
    void initTestCase()
    {
        m_node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (m_node.isEmpty())
            QSKIP("node is not installed");
        if (!QFile::exists(QStringLiteral(NODE_MODULES_DIR "/node-mavlink/package.json")))
            QSKIP("node-mavlink is not installed (scripts/setup.d/node-mavlink.sh)");
    }

    // Packs five messages as MAVLink 1 and then the same five as MAVLink 2, asks node to decode
    // them, and checks that checksum, header and chosen fields survive.
    void framesPackedHereDecodeThere()
    {
        QJsonArray frames;
        mavlink_message_t msg;
        for (int version = 1; version <= 2; ++version) {
            // Resetting channel 1 on each pass restarts the sequence counter at 0, which the seq
            // check below depends on. The OUT_MAVLINK1 flag makes the first pass emit v1 frames.
            mavlink_status_t *st = mavlink_get_channel_status(1);
            *st = mavlink_status_t();
            if (version == 1)
                st->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
            mavlink_msg_heartbeat_pack_chan(255, 190, 1, &msg, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0xD1, 7, MAV_STATE_ACTIVE);
            frames.append(QString::fromLatin1(frameBytes(msg).toHex()));
            // The id field is 16 bytes. This 14-character name plus its terminator fits.
            char id[16] = "FS_VIBE_ENABLE";
            mavlink_msg_param_set_pack_chan(255, 190, 1, &msg, 1, 1, id, 1.0f, MAV_PARAM_TYPE_INT8);
            frames.append(QString::fromLatin1(frameBytes(msg).toHex()));
            // MAV_CMD_COMPONENT_ARM_DISARM is 400 in the MAVLink common set, so the command sent
            // is 405, as checked when decoding. The value 21196 goes in param2.
            mavlink_msg_command_long_pack_chan(255, 190, 1, &msg, 1, 0, MAV_CMD_COMPONENT_ARM_DISARM + 5, 0, 1, 21196, 0, 0, 0, 0, 0);
            frames.append(QString::fromLatin1(frameBytes(msg).toHex()));
            mavlink_msg_request_data_stream_pack_chan(255, 190, 1, &msg, 1, 1, MAV_DATA_STREAM_EXTRA1, 10, 1);
            frames.append(QString::fromLatin1(frameBytes(msg).toHex()));
            mavlink_msg_sys_status_pack_chan(255, 190, 1, &msg, 1, 2, 3, 500, 12345, -1, 77, 0, 0, 0, 0, 0, 0, 9, 0, 0);
            frames.append(QString::fromLatin1(frameBytes(msg).toHex()));
        }
        // The directory and the file are removed when this scope ends, which is after node has
        // read the file.
        QTemporaryDir dir;
        QFile f(dir.filePath("frames.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(frames).toJson());
        f.close();

        // Two passes of five frames each give ten, and node must return one result per frame in
        // the same order.
        const QJsonArray out = run({"decode", f.fileName()}).array();
        QCOMPARE(out.size(), frames.size());
        for (int i = 0; i < out.size(); ++i) {
            const QJsonObject o = out[i].toObject();
            QVERIFY2(o["crcOk"].toBool(), qPrintable(frames[i].toString()));
            // The first five entries came from the version 1 pass.
            QCOMPARE(o["version"].toInt(), i < 5 ? 1 : 2);
            QCOMPARE(o["sysid"].toInt(), 255);
            QCOMPARE(o["compid"].toInt(), 190);
            // Each pass restarted the sequence, so the expected value is the position within the
            // pass. For example, i = 7 is the second pass's command_long with seq 2.
            QCOMPARE(o["seq"].toInt(), i % 5);
            const QJsonObject fields = o["fields"].toObject();
            switch (i % 5) {
            case 0:
                QCOMPARE(o["msgid"].toInt(), 0);
                QCOMPARE(fields["baseMode"].toInt(), 0xD1);
                QCOMPARE(fields["customMode"].toInt(), 7);
                QCOMPARE(fields["mavlinkVersion"].toInt(), 3);
                break;
            case 1:
                QCOMPARE(o["msgid"].toInt(), 23);
                QCOMPARE(fields["paramId"].toString(), QStringLiteral("FS_VIBE_ENABLE"));
                QCOMPARE(fields["paramValue"].toDouble(), 1.0);
                QCOMPARE(fields["paramType"].toInt(), int(MAV_PARAM_TYPE_INT8));
                break;
            case 2:
                QCOMPARE(o["msgid"].toInt(), 76);
                QCOMPARE(fields["command"].toInt(), 405);
                // node-mavlink exposes this field under the name "_param2".
                QCOMPARE(fields["_param2"].toDouble(), 21196.0);
                QCOMPARE(fields["targetComponent"].toInt(), 0);
                break;
            case 3:
                QCOMPARE(o["msgid"].toInt(), 66);
                QCOMPARE(fields["reqStreamId"].toInt(), int(MAV_DATA_STREAM_EXTRA1));
                QCOMPARE(fields["reqMessageRate"].toInt(), 10);
                break;
            case 4:
                QCOMPARE(o["msgid"].toInt(), 1);
                QCOMPARE(fields["voltageBattery"].toInt(), 12345);
                // The -1 passed for the signed current field must come back negative, not as an
                // unsigned wraparound.
                QCOMPARE(fields["currentBattery"].toInt(), -1);
                QCOMPARE(fields["batteryRemaining"].toInt(), 77);
                break;
            }
        }
    }

    // Has node pack frames, joins them into one byte stream and parses it here byte by byte. Each
    // frame found must match what node reported packing.
    void framesPackedThereDecodeHere()
    {
        const QJsonArray frames = run({"pack"}).array();
        // At least eight frames are required, so an empty or truncated script output cannot pass.
        QVERIFY(frames.size() >= 8);
        QByteArray stream;
        // Concatenating the frames forces the parser to find frame boundaries on its own.
        for (const QJsonValue &v : frames)
            stream += QByteArray::fromHex(v.toObject()["hex"].toString().toLatin1());

        *mavlink_get_channel_status(2) = mavlink_status_t();
        // Clears channel 2's status and parser state so nothing left over from earlier tests joins
        // the first frame.
        mavlink_reset_channel_status(2);
        QVector<mavlink_message_t> got;
        mavlink_message_t msg;
        mavlink_status_t st;
        for (char c : stream) {
            if (mavlink_parse_char(2, uint8_t(c), &msg, &st))
                got << msg;
        }
        // An equal count means no frame was dropped or split into two.
        QCOMPARE(got.size(), frames.size());
        for (int i = 0; i < got.size(); ++i) {
            const QJsonObject o = frames[i].toObject();
            const QJsonObject fields = o["fields"].toObject();
            const mavlink_message_t &m = got[i];
            QCOMPARE(int(m.msgid), o["msgid"].toInt());
            // The start byte shows which protocol version the parser recognized.
            QCOMPARE(m.magic, uint8_t(o["version"].toInt() == 1 ? MAVLINK_STX_MAVLINK1 : MAVLINK_STX));
            QCOMPARE(int(m.sysid), 1);
            switch (m.msgid) {
            case MAVLINK_MSG_ID_HEARTBEAT:
                QCOMPARE(int(mavlink_msg_heartbeat_get_base_mode(&m)), fields["baseMode"].toInt());
                QCOMPARE(int(mavlink_msg_heartbeat_get_custom_mode(&m)), fields["customMode"].toInt());
                QCOMPARE(int(mavlink_msg_heartbeat_get_system_status(&m)), fields["systemStatus"].toInt());
                break;
            case MAVLINK_MSG_ID_PARAM_VALUE: {
                mavlink_param_value_t pv;
                mavlink_msg_param_value_decode(&m, &pv);
                // A 16-character parameter id has no terminator, so the length is bounded at 16.
                QCOMPARE(QString::fromLatin1(pv.param_id, int(qstrnlen(pv.param_id, 16))), fields["paramId"].toString());
                QCOMPARE(double(pv.param_value), fields["paramValue"].toDouble());
                QCOMPARE(int(pv.param_count), fields["paramCount"].toInt());
                QCOMPARE(int(pv.param_index), fields["paramIndex"].toInt());
                break;
            }
            case MAVLINK_MSG_ID_ATTITUDE:
                QCOMPARE(double(mavlink_msg_attitude_get_pitch(&m)), fields["pitch"].toDouble());
                QCOMPARE(int(mavlink_msg_attitude_get_time_boot_ms(&m)), fields["timeBootMs"].toInt());
                QCOMPARE(double(mavlink_msg_attitude_get_yawspeed(&m)), 0.0);
                break;
            case MAVLINK_MSG_ID_COMMAND_ACK:
                QCOMPARE(int(mavlink_msg_command_ack_get_command(&m)), fields["command"].toInt());
                QCOMPARE(int(mavlink_msg_command_ack_get_result(&m)), fields["result"].toInt());
                break;
            case MAVLINK_MSG_ID_STATUSTEXT: {
                // The buffer holds the 50-character text plus a guaranteed terminator.
                char text[51] = {};
                mavlink_msg_statustext_get_text(&m, text);
                QCOMPARE(QString::fromLatin1(text), fields["text"].toString());
                QCOMPARE(int(mavlink_msg_statustext_get_severity(&m)), fields["severity"].toInt());
                break;
            }
            case MAVLINK_MSG_ID_PARAM_REQUEST_LIST:
                QCOMPARE(int(m.len), 0); // an empty payload reads as zeros
                QCOMPARE(int(mavlink_msg_param_request_list_get_target_system(&m)), 0);
                QCOMPARE(int(mavlink_msg_param_request_list_get_target_component(&m)), 0);
                break;
            // Any message id node packed that this test has no checks for fails the test.
            default:
                QFAIL("unexpected message");
            }
            // Frames node marked as signed must carry the signed flag. An unsigned frame's flags
            // are not checked.
            if (o["signed"].toBool())
                QVERIFY(m.incompat_flags & MAVLINK_IFLAG_SIGNED);
        }
    }

    // Every frame with a valid checksum in the shipped captures, id by id.
    void capturesMatch_data()
    {
        // Raw .bin streams are also compared against node-mavlink's own splitter, while tlogs are
        // compared only against the script's scan.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("tlog");
        QTest::addColumn<bool>("splitterToo");
        const QString examples = QStringLiteral(NODE_MODULES_DIR "/node-mavlink/examples");
        for (const QString &name : QDir(examples).entryList({"*.bin"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << examples + '/' + name << false << true;
        for (const QString &name : QDir(examples).entryList({"*.tlog"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << examples + '/' + name << true << false;
        // The project's own tlog recordings are checked in the same way.
        const QString shared = QStringLiteral(SKYHOLD_TESTDATA_DIR "/tlog");
        for (const QString &name : QDir(shared).entryList({"*.tlog"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable("testdata " + name)) << shared + '/' + name << true << false;
    }
    void capturesMatch()
    {
        QFETCH(QString, path);
        QFETCH(bool, tlog);
        QFETCH(bool, splitterToo);
        MavlinkStreamStats ours;
        std::string error;
        // countFile reports failure through its return value, with the reason in error.
        QVERIFY2(MavlinkStreamStats::countFile(path.toStdString(), tlog, ours, error), error.c_str());
        // A capture yielding no frames would make both sides' empty counts agree, so a nonzero
        // total is required.
        QVERIFY(ours.total() > 0);

        const QJsonObject scan = run({"scan", path}).object();
        // The per-id counts must agree exactly, compared as sorted text.
        QCOMPARE(dump(ours.counts()), dump(toCounts(scan["counts"].toObject())));
        // The total is compared as a double because JSON carries it as a number.
        QCOMPARE(double(ours.total()), scan["total"].toDouble());
        if (splitterToo) {
            // On plain streams node-mavlink's own splitter agrees as well (on
            // tlogs it skips frames of ids it does not know without checking
            // them, and loses real frames behind false starts in the stamps).
            const QJsonObject count = run({"count", path}).object();
            QCOMPARE(dump(ours.counts()), dump(toCounts(count["counts"].toObject())));
        }
    }
};

// Runs the suite without creating a GUI application.
QTEST_GUILESS_MAIN(TestMavlinkNode)
#include "tst_mavlinknode.moc"
