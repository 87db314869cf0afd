// Framing of the generated MAVLink headers: byte-exact frames, the receive
// table, zero extension, trimming, and the parser's resynchronisation.
#include <skyhold/mavlink.h>

#include <QtTest>

#include <functional>
#include <vector>

namespace {

// Writes into a stack buffer of the largest possible frame size and keeps only the n bytes
// actually written, header, payload, checksum and any signature together.
QByteArray frameBytes(const mavlink_message_t &msg)
{
    uint8_t buf[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buf, &msg);
    return QByteArray(reinterpret_cast<const char *>(buf), n);
}

void resetChannel(uint8_t chan)
{
    *mavlink_get_channel_status(chan) = mavlink_status_t();
    mavlink_reset_channel_status(chan);
}

struct Parsed
{
    std::vector<mavlink_message_t> frames;
    int badCrc = 0;
};

// Feeds the bytes one at a time on the given channel and collects accepted frames and checksum
// failures; other results are neither stored nor counted.
Parsed parse(uint8_t chan, const QByteArray &bytes)
{
    Parsed out;
    mavlink_message_t msg;
    // The status copy is filled on each call, and only the channel's own status is read again
    // below.
    mavlink_status_t status;
    for (char c : bytes) {
        uint8_t r = mavlink_frame_char(chan, static_cast<uint8_t>(c), &msg, &status);
        while (r != MAVLINK_FRAMING_INCOMPLETE) {
            if (r == MAVLINK_FRAMING_OK)
                out.frames.push_back(msg);
            else if (r == MAVLINK_FRAMING_BAD_CRC)
                ++out.badCrc;
            // After each byte, frames left in the channel buffer are drained until the parser
            // reports incomplete; a rejected candidate can release several whole frames at once,
            // and they would otherwise wait for the next byte.
            r = mavlink_frame_pending_buffer(mavlink_get_channel_buffer(chan), mavlink_get_channel_status(chan),
                                             &msg, &status);
        }
    }
    return out;
}

// Frames as an independent implementation writes them (system 255, component 190).
struct PackCase
{
    const char *name;
    bool mavlink1;
    // The outgoing sequence number put on the channel before packing, so the header's sequence
    // byte matches the expected bytes.
    uint8_t seq;
    std::function<void(mavlink_message_t *, uint8_t chan)> pack;
    // The expected frame as lower-case hex, compared against toHex output.
    const char *hex;
};


const std::vector<PackCase> &packCases()
{
    // Built once on first use and then shared by every data row and by the layout test, which
    // picks rows by index.
    static const std::vector<PackCase> cases = {
        {"heartbeat v1", true, 0,
         [](mavlink_message_t *m, uint8_t ch) {
             mavlink_msg_heartbeat_pack_chan(255, 190, ch, m, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, MAV_STATE_ACTIVE);
         },
         "fe0900ffbe000000000006080004034921"},
        {"heartbeat v2", false, 1,
         [](mavlink_message_t *m, uint8_t ch) {
             mavlink_msg_heartbeat_pack_chan(255, 190, ch, m, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, MAV_STATE_ACTIVE);
         },
         "fd09000001ffbe0000000000000006080004032dc6"},
        {"request data stream v1", true, 2,
         [](mavlink_message_t *m, uint8_t ch) { mavlink_msg_request_data_stream_pack_chan(255, 190, ch, m, 1, 1, MAV_DATA_STREAM_ALL, 4, 1); },
         "fe0602ffbe42040001010001b5d9"},
        {"request data stream v2", false, 3,
         [](mavlink_message_t *m, uint8_t ch) { mavlink_msg_request_data_stream_pack_chan(255, 190, ch, m, 1, 1, MAV_DATA_STREAM_ALL, 4, 1); },
         "fd06000003ffbe4200000400010100018edf"},
        {"param request list v1", true, 4,
         [](mavlink_message_t *m, uint8_t ch) { mavlink_msg_param_request_list_pack_chan(255, 190, ch, m, 1, 1); },
         "fe0204ffbe1501010f58"},
        {"param request list v2", false, 5,
         [](mavlink_message_t *m, uint8_t ch) { mavlink_msg_param_request_list_pack_chan(255, 190, ch, m, 1, 1); },
         "fd02000005ffbe150000010190b2"},
        {"param set v1", true, 6,
         [](mavlink_message_t *m, uint8_t ch) {
             // The 16-byte id field is zero-filled after the name.
             char id[16] = "RC1_MIN";
             mavlink_msg_param_set_pack_chan(255, 190, ch, m, 1, 1, id, 1100.0f, MAV_PARAM_TYPE_REAL32);
         },
         "fe1706ffbe170080894401015243315f4d494e000000000000000000098492"},
        {"param set v2", false, 7,
         [](mavlink_message_t *m, uint8_t ch) {
             char id[16] = "RC1_MIN";
             mavlink_msg_param_set_pack_chan(255, 190, ch, m, 1, 1, id, 1100.0f, MAV_PARAM_TYPE_REAL32);
         },
         "fd17000007ffbe1700000080894401015243315f4d494e00000000000000000009ddb8"},
        {"param set v2, trailing zeros trimmed", false, 8,
         [](mavlink_message_t *m, uint8_t ch) {
             char id[16] = "RC1_MIN";
             // With a value of 0.5 and type 0, the payload ends in zero bytes that MAVLink 2
             // leaves off the wire, so this row checks trimming.
             mavlink_msg_param_set_pack_chan(255, 190, ch, m, 1, 1, id, 0.5f, 0);
         },
         "fd0d000008ffbe1700000000003f01015243315f4d494e492e"},
        // the command number as sent carries the station's offset (here 1000)
        {"command long v1, offset command", true, 9,
         [](mavlink_message_t *m, uint8_t ch) {
             mavlink_msg_command_long_pack_chan(255, 190, ch, m, 1, 1, MAV_CMD_PREFLIGHT_CALIBRATION + 1000, 0, 1, 0, 0, 0, 0, 0, 0);
         },
         "fe2109ffbe4c0000803f000000000000000000000000000000000000000000000000d90401010012df"},
        {"command long v2, offset command", false, 10,
         [](mavlink_message_t *m, uint8_t ch) {
             mavlink_msg_command_long_pack_chan(255, 190, ch, m, 1, 1, MAV_CMD_PREFLIGHT_CALIBRATION + 1000, 0, 1, 0, 0, 0, 0, 0, 0);
         },
         "fd2000000affbe4c00000000803f000000000000000000000000000000000000000000000000d90401010162"},
        {"commander command", false, 11,
         [](mavlink_message_t *m, uint8_t ch) {
             // Only the first byte is nonzero; the other 99 are zero-initialised.
             char data[100] = {42, 0};
             mavlink_msg_commander_command_pack_chan(255, 190, ch, m, 0, 0, 3, 522, 0, data);
         },
         "fd1c00000bffbee400000000000000000000000000000000000003000000000000000a02002a12e9"},
        {"commander key data", false, 12,
         [](mavlink_message_t *m, uint8_t ch) {
             uint8_t data[250] = {};
             // The first 32 bytes hold 1..32 and the rest stay zero, matching the length of 32
             // passed to the pack call.
             for (int i = 0; i < 32; ++i)
                 data[i] = uint8_t(i + 1);
             mavlink_msg_commander_key_data_pack_chan(255, 190, ch, m, 32, 4, 0, data);
         },
         "fd2400000cffbee30000200004000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f201469"},
        {"commander command ack", false, 13,
         [](mavlink_message_t *m, uint8_t ch) { mavlink_msg_commander_command_ack_pack_chan(255, 190, ch, m, 25, 1); },
         "fd0300000dffbee50000190001669c"},
        {"node information", false, 14,
         [](mavlink_message_t *m, uint8_t ch) {
             char name[40] = "org.ardupilot.KwelGPS";
             char nodeId[64] = "123";
             mavlink_msg_uavcan_node_info_pack_chan(255, 190, ch, m, 0, 5, 0, name, 0, 0, nullptr, 0, 0, nullptr, nodeId, 0, 0);
         },
         "fd6500000effbe370100000000000000000005000000000000006f72672e6172647570696c6f742e4b77656c475053000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000031323337ab"},
        {"can bms status", false, 15,
         [](mavlink_message_t *m, uint8_t ch) {
             // Only the listed elements are set; the rest of each array is zero-initialised.
             const uint16_t cells[14] = {3700, 3710, 0, 3690};
             char uid[33] = "1234";
             const int8_t ntc[7] = {25};
             mavlink_msg_can_bms_status_pack_chan(255, 190, ch, m, 5000, 2500, 22.5f, -1.25f, 0.0f, 3.75f, 3.5f, 0, 0, 12,
                                                  80, 90, 0, 0, 0, 0, cells, 2, uid, 0, 0, 0, 0, -10, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, ntc, 4);
         },
         "fd8700000fffbe73010088130000c40900000000b4410000a0bf00000000000070400000604000000000000000000c0050005a00"
         "0000000000000000740e7e0e00006a0e00000000000000000000000000000000000000000231323334000000000000000000000000"
         "000000000000000000000000000000000000000000f60000000000000000000019000000000000048747"},
    };
    return cases;
}

// Packs on channel 3 by default, apart from channel 0, where the tests parse, so sending never
// disturbs receive state.
QByteArray packed(int row, uint8_t chan = 3)
{
    const PackCase &c = packCases()[size_t(row)];
    resetChannel(chan);
    mavlink_status_t *st = mavlink_get_channel_status(chan);
    // MAVLink 1 rows set the output flag on the freshly reset channel; all other rows go out as
    // MAVLink 2.
    if (c.mavlink1)
        st->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    st->current_tx_seq = c.seq;
    mavlink_message_t msg;
    c.pack(&msg, chan);
    return frameBytes(msg);
}

QByteArray goodFrame(uint8_t seq, uint8_t chan = 3)
{
    resetChannel(chan);
    mavlink_get_channel_status(chan)->current_tx_seq = seq;
    mavlink_message_t msg;
    // The time field is 1000 plus the sequence number, so frames with different sequence numbers
    // also differ in payload and checksum.
    mavlink_msg_attitude_pack_chan(1, 1, chan, &msg, 1000u + seq, 0.1f, 0.2f, 0.3f, 0, 0, 0);
    return frameBytes(msg);
}

} // namespace

class TestMavlinkFraming : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Channel status is global and survives between test functions, so every channel is reset
        // before each test.
        for (uint8_t ch = 0; ch < MAVLINK_COMM_NUM_BUFFERS; ++ch)
            resetChannel(ch);
    }

    void packedFramesAreByteExact_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < packCases().size(); ++i)
            QTest::newRow(packCases()[i].name) << int(i);
    }
    void packedFramesAreByteExact()
    {
        QFETCH(int, row);
        // Comparing as hex makes a mismatch print readable bytes.
        QCOMPARE(packed(row).toHex(), QByteArray(packCases()[size_t(row)].hex));
    }

    // every frame we pack comes back whole through our own parser
    void packedFramesParseBack_data() { packedFramesAreByteExact_data(); }
    void packedFramesParseBack()
    {
        QFETCH(int, row);
        const QByteArray bytes = packed(row);
        const Parsed p = parse(0, bytes);
        QCOMPARE(p.badCrc, 0);
        QCOMPARE(int(p.frames.size()), 1);
        // Re-serialising the parsed frame gives the same bytes, including the version and the
        // trimmed length.
        QCOMPARE(frameBytes(p.frames[0]), bytes);
        QCOMPARE(p.frames[0].sysid, uint8_t(255));
        QCOMPARE(p.frames[0].compid, uint8_t(190));
    }

    void ownMessagesInTheReceiveTable_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("crcExtra");
        QTest::addColumn<int>("length");
        QTest::newRow("COMMANDER_KEY_DATA") << 227u << 0 << 254;
        QTest::newRow("COMMANDER_COMMAND") << 228u << 206 << 127;
        QTest::newRow("COMMANDER_COMMAND_ACK") << 229u << 204 << 3;
        QTest::newRow("node information") << 311u << 178 << 164;
        QTest::newRow("CAN_BMS_STATUS") << 371u << 145 << 135;
        // a few published ones, for the derived values
        QTest::newRow("HEARTBEAT") << 0u << 50 << 9;
        QTest::newRow("PARAM_VALUE") << 22u << 220 << 25;
        QTest::newRow("PARAM_SET") << 23u << 168 << 23;
        QTest::newRow("COMMAND_LONG") << 76u << 152 << 33;
        QTest::newRow("COMMAND_ACK") << 77u << 143 << 10;
        QTest::newRow("STATUSTEXT") << 253u << 83 << 54;
    }
    void ownMessagesInTheReceiveTable()
    {
        QFETCH(uint, id);
        QFETCH(int, crcExtra);
        QFETCH(int, length);
        const mavlink_msg_entry_t *e = mavlink_get_msg_entry(id);
        QVERIFY(e);
        QCOMPARE(int(e->crc_extra), crcExtra);
        QCOMPARE(int(e->max_msg_len), length);
        // Rows with ids 227 to 371 other than 253 are the station's own messages; their minimum
        // length equals the maximum, so they carry no extension fields, while published rows are
        // not checked for this.
        if (id >= 227 && id <= 371 && id != 253)
            QCOMPARE(int(e->min_msg_len), length);
    }

    void ownMessageConstants()
    {
        QCOMPARE(MAVLINK_MSG_ID_COMMANDER_KEY_DATA_LEN, 254);
        QCOMPARE(MAVLINK_MSG_ID_COMMANDER_COMMAND_CRC, 206);
        QCOMPARE(MAVLINK_MSG_ID_UAVCAN_NODE_INFO_LEN, 164);
        QCOMPARE(MAVLINK_MSG_ID_UAVCAN_NODE_INFO_CRC, 178);
        QCOMPARE(MAVLINK_MSG_ID_CAN_BMS_STATUS, 371);
        QCOMPARE(MAVLINK_MSG_ID_CAN_BMS_STATUS_LEN, 135);
        // The structs have no padding, so their sizes equal the wire lengths.
        QCOMPARE(int(sizeof(mavlink_can_bms_status_t)), 135);
        QCOMPARE(int(sizeof(mavlink_commander_command_t)), 127);
    }

    // The table holds exactly the station's id list, sorted; 12921 has no
    // definition in the vendored XML and is left out.
    void receiveTableHoldsTheIdList()
    {
        const char *list = "0, 1, 2, 4-7, 11, 20-51, 54, 55, 61-67, 69, 70, 73-77, 81-87, 89-93, 100-144, 146-158, "
                           "160-186, 191-195, 200, 201, 214-219, 225-235, 241-254, 256-271, 275, 276, 283-286, 299, 301, "
                           "310, 311, 320-324, 330, 331, 335, 339, 340, 350, 370, 371, 373, 375, 385-388, 9000, 9005, "
                           "10001-10008, 10151, 11000-11005, 11010, 11011, 11020, 11030-11044, 12900-12905, 12915, "
                           "12918-12921, 42000, 42001, 50001-50005";
        QSet<uint> ids;
        for (const QString &part : QString::fromLatin1(list).split(", ")) {
            const QStringList ab = part.split('-');
            // A single id splits into one part, so the first and last part are the same and the
            // loop adds just that id.
            for (uint i = ab[0].toUInt(); i <= ab.last().toUInt(); ++i)
                ids.insert(i);
        }
        QCOMPARE(ids.size(), 289);
        const mavlink_msg_entry_t table[] = MAVLINK_MESSAGE_CRCS;
        const int n = int(sizeof table / sizeof table[0]);
        // The table has one entry fewer than the 289 listed ids because 12921 has none.
        QCOMPARE(n, 288);
        for (int i = 1; i < n; ++i)
            QVERIFY(table[i - 1].msgid < table[i].msgid);
        for (int i = 0; i < n; ++i)
            QVERIFY2(ids.contains(table[i].msgid), qPrintable(QString::number(table[i].msgid)));
        // Every id below 60000 is checked both ways: listed ids are found, 12921 and unlisted ids
        // return null.
        for (uint id = 0; id < 60000; ++id) {
            const bool expected = ids.contains(id) && id != 12921;
            QCOMPARE(mavlink_get_msg_entry(id) != nullptr, expected);
        }
        // the published FUEL_STATUS and the 116-byte node information are gone
        QCOMPARE(int(mavlink_get_msg_entry(MAVLINK_MSG_ID_UAVCAN_NODE_INFO)->max_msg_len), 164);
        QCOMPARE(int(mavlink_get_msg_entry(MAVLINK_MSG_ID_PARAM_SET)->flags), 3);
        QCOMPARE(int(mavlink_get_msg_entry(MAVLINK_MSG_ID_PARAM_SET)->target_system_ofs), 4);
    }

    void mavlink1HasNoExtensions()
    {
        // Only the output side of channel 2 switches to MAVLink 1; init has reset it, so nothing
        // else is set on it.
        mavlink_get_channel_status(2)->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        mavlink_message_t msg;
        const uint16_t n = mavlink_msg_sys_status_pack_chan(1, 1, 2, &msg, 1, 2, 3, 4, 12000, 5, 6, 7, 8, 9, 10, 11, 50, 1, 2, 3);
        QCOMPARE(msg.magic, uint8_t(MAVLINK_STX_MAVLINK1));
        QCOMPARE(int(msg.len), MAVLINK_MSG_ID_SYS_STATUS_MIN_LEN);
        // A MAVLink 1 frame adds 8 bytes to the payload, a 6-byte header and a 2-byte checksum,
        // and carries only the base payload without extensions.
        QCOMPARE(int(n), MAVLINK_MSG_ID_SYS_STATUS_MIN_LEN + 8);
        // and a MAVLink 1 frame of it reads as zeros in the extension fields
        const Parsed p = parse(0, frameBytes(msg));
        QCOMPARE(int(p.frames.size()), 1);
        QCOMPARE(mavlink_msg_sys_status_get_voltage_battery(&p.frames[0]), uint16_t(12000));
        // The parser gives zeros for extension fields that a short frame does not carry.
        QCOMPARE(mavlink_msg_sys_status_get_onboard_control_sensors_health_extended(&p.frames[0]), 0u);
    }

    void trimmingKeepsOneByte()
    {
        mavlink_message_t msg;
        mavlink_msg_param_request_list_pack_chan(255, 190, 2, &msg, 0, 0);
        // Both targets are zero, so the whole payload is trailing zeros, yet MAVLink 2 still sends
        // one byte of it.
        QCOMPARE(int(msg.len), 1);
        const Parsed p = parse(0, frameBytes(msg));
        QCOMPARE(int(p.frames.size()), 1);
        QCOMPARE(mavlink_msg_param_request_list_get_target_component(&p.frames[0]), uint8_t(0));
    }

    // a trimmed payload after a longer one must not show the older bytes
    void shortPayloadsAreZeroExtended()
    {
        mavlink_message_t msg;
        char id[16] = "LONG_PARAM_NAME";
        // The first frame has a long name and nonzero fields, so stale bytes would be left behind
        // if the shorter second payload were not zero-filled on receipt.
        mavlink_msg_param_value_pack_chan(1, 1, 2, &msg, id, 7.0f, 9, 100, 99);
        QByteArray bytes = frameBytes(msg);
        char shortId[16] = "A";
        mavlink_msg_param_value_pack_chan(1, 1, 2, &msg, shortId, 0.0f, 0, 0, 0);
        QVERIFY(msg.len < MAVLINK_MSG_ID_PARAM_VALUE_LEN);
        bytes += frameBytes(msg);
        const Parsed p = parse(0, bytes);
        QCOMPARE(int(p.frames.size()), 2);
        mavlink_param_value_t v;
        mavlink_msg_param_value_decode(&p.frames[1], &v);
        QCOMPARE(QByteArray(v.param_id, 16), QByteArray("A").leftJustified(16, '\0'));
        QCOMPARE(v.param_count, uint16_t(0));
        char got[16];
        mavlink_msg_param_value_get_param_id(&p.frames[1], got);
        QCOMPARE(QByteArray(got, 16), QByteArray(v.param_id, 16));
        // The getter and the decoder agree on the zero-filled bytes.
        QCOMPARE(mavlink_msg_param_value_get_param_index(&p.frames[1]), uint16_t(0));
    }

    // fields of the station's own messages sit where the vehicle puts them
    void ownMessageLayouts()
    {
        QByteArray node = QByteArray::fromHex(packCases()[14].hex);
        const Parsed p = parse(0, node);
        QCOMPARE(int(p.frames.size()), 1);
        const char *payload = _MAV_PAYLOAD(&p.frames[0]);
        // QByteArray from a char pointer stops at the first NUL, so this reads exactly the name
        // starting at payload offset 16.
        QCOMPARE(QByteArray(payload + 16), QByteArray("org.ardupilot.KwelGPS"));
        QCOMPARE(QByteArray(payload + 98), QByteArray("123"));
        mavlink_uavcan_node_info_t info;
        mavlink_msg_uavcan_node_info_decode(&p.frames[0], &info);
        QCOMPARE(QByteArray(info.node_id), QByteArray("123"));

        const Parsed b = parse(0, QByteArray::fromHex(packCases()[15].hex));
        QCOMPARE(int(b.frames.size()), 1);
        mavlink_can_bms_status_t bms;
        mavlink_msg_can_bms_status_decode(&b.frames[0], &bms);
        QCOMPARE(bms.cell_voltages[1], uint16_t(3710));
        QCOMPARE(bms.max_temp, int8_t(-10));
        QCOMPARE(bms.cell_count_series, uint8_t(4));
        // The offsets pin each field's place in the struct to its place in the payload, which
        // decode relies on.
        QCOMPARE(int(offsetof(mavlink_can_bms_status_t, version)), 36);
        QCOMPARE(int(offsetof(mavlink_can_bms_status_t, cell_voltages)), 50);
        QCOMPARE(int(offsetof(mavlink_can_bms_status_t, uid)), 79);
        QCOMPARE(int(offsetof(mavlink_can_bms_status_t, max_temp)), 116);
        QCOMPARE(int(offsetof(mavlink_can_bms_status_t, ntc_temps)), 127);
        QCOMPARE(int(offsetof(mavlink_commander_command_t, command)), 24);
        QCOMPARE(int(offsetof(mavlink_commander_command_t, data)), 27);
        QCOMPARE(int(offsetof(mavlink_commander_key_data_t, data)), 4);
    }

    void sequenceNumbersWrapPerChannel()
    {
        mavlink_get_channel_status(1)->current_tx_seq = 255;
        mavlink_message_t msg;
        mavlink_msg_param_request_list_pack_chan(255, 190, 1, &msg, 1, 1);
        // Packing uses the channel's current sequence and then advances it, so 255 is followed by
        // 0.
        QCOMPARE(msg.seq, uint8_t(255));
        mavlink_msg_param_request_list_pack_chan(255, 190, 1, &msg, 1, 1);
        QCOMPARE(msg.seq, uint8_t(0));
        mavlink_msg_param_request_list_pack_chan(255, 190, 2, &msg, 1, 1);
        // Channel 2 keeps its own counter, reset to 0 by init.
        QCOMPARE(msg.seq, uint8_t(0));
    }

    // A frame split across reads: every split point of a mixed stream.
    void splitFramesComplete()
    {
        // A MAVLink 2 heartbeat, a MAVLink 1 parameter set and the long battery frame, so cuts
        // fall inside headers, payloads and checksums of both versions.
        const QByteArray stream = packed(1) + packed(6) + packed(15);
        for (int cut = 1; cut < stream.size(); ++cut) {
            // The channel is reset only before the first half, so the second parse picks up the
            // partial frame the first one left.
            resetChannel(0);
            Parsed first = parse(0, stream.left(cut));
            const Parsed rest = parse(0, stream.mid(cut));
            first.frames.insert(first.frames.end(), rest.frames.begin(), rest.frames.end());
            QCOMPARE(int(first.frames.size()), 3);
            QCOMPARE(first.badCrc + rest.badCrc, 0);
        }
    }

    void interleavedChannelsStayApart()
    {
        const QByteArray a = packed(1);
        const QByteArray b = packed(7);
        mavlink_message_t msg;
        mavlink_status_t st;
        int got0 = 0, got1 = 0;
        for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
            if (i < a.size())
                got0 += mavlink_parse_char(0, uint8_t(a[i]), &msg, &st);
            if (i < b.size())
                got1 += mavlink_parse_char(1, uint8_t(b[i]), &msg, &st);
        }
        QCOMPARE(got0, 1);
        QCOMPARE(got1, 1);
        // b is the longer frame and completes last, so msg holds the parameter set.
        QCOMPARE(msg.msgid, uint32_t(MAVLINK_MSG_ID_PARAM_SET));
    }

    // Garbage, corrupt and cut frames between good ones: every good frame is found.
    void resynchronises_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("minBad");
        const QByteArray g1 = goodFrame(1), g2 = goodFrame(2), g3 = goodFrame(3);
        QByteArray corrupt = goodFrame(9);
        // Offset 14 lies past the 10-byte MAVLink 2 header, so one payload bit is flipped and only
        // the checksum can catch it.
        corrupt[14] = char(corrupt[14] ^ 0x40);
        QByteArray badCrc = goodFrame(8);
        // Flipping the low bit of the last checksum byte leaves header and payload intact.
        badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 1);
        const QByteArray v1 = packed(0);

        // The explicit length of 10 is needed because the literal holds NUL bytes.
        QTest::newRow("leading garbage") << QByteArray("\x00\x11\x22garbage", 10) + g1 << 1 << 0;
        QTest::newRow("corrupt payload between") << g1 + corrupt + g2 << 2 << 1;
        QTest::newRow("bad checksum byte between") << g1 + badCrc + g2 << 2 << 1;
        // a false start byte whose length swallows the next frames
        QTest::newRow("false v2 start, long length") << g1 + QByteArray("\xfd\xff\x00\x00", 4) + g2 + g3 << 3 << 1;
        QTest::newRow("false v1 start, long length") << QByteArray("\xfe\xf0", 2) + g1 + v1 + g2 << 3 << 1;
        // Cutting the last 5 bytes of g2 turns it into a candidate that takes in part of g3, so at
        // least one failure is expected.
        QTest::newRow("cut frame before a good one") << g1 + g2.left(g2.size() - 5) + g3 << 2 << 1;
        QTest::newRow("unknown incompat flag") << QByteArray("\xfd\x05\x80", 3) + g1 << 1 << 1;
        QTest::newRow("start bytes in garbage") << QByteArray("\xfd\xfe\xfd\xfe\xfd", 5) + g1 + QByteArray("\xfe", 1) + g2 << 2 << 1;
        QTest::newRow("mavlink 1 and 2 mixed") << v1 + g1 + v1 + g2 << 4 << 0;
    }
    void resynchronises()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, good);
        QFETCH(int, minBad);
        // A false start byte holds back what follows until its claimed length
        // has arrived and failed; the filler lets every candidate complete.
        const Parsed p = parse(0, stream + QByteArray(MAVLINK_MAX_PACKET_LEN, '\0'));
        QCOMPARE(int(p.frames.size()), good);
        // minBad is only a lower bound, since a rejected candidate can be followed by further
        // false starts among its bytes.
        QVERIFY(p.badCrc >= minBad);
        // and nothing is left pending: a following frame still parses at once
        const Parsed next = parse(0, goodFrame(77));
        QCOMPARE(int(next.frames.size()), 1);
        QCOMPARE(next.frames[0].seq, uint8_t(77));
    }

    // Frames held among the bytes of a rejected candidate come out when it is
    // rejected, not with the next byte: on a link that falls quiet there may
    // be none. Both ways of reading: by result, and frames only.
    void heldFramesComeOutAtOnce()
    {
        const QByteArray held = goodFrame(2) + goodFrame(3);
        // A false start whose claimed length ends exactly with the held frames.
        QByteArray stream = goodFrame(1) + QByteArray("\xfd", 1);
        // After 0xfd, the length and two flag bytes, a MAVLink 2 candidate needs its length plus 8
        // more bytes, since 10 header and 2 checksum bytes make 12 and 4 are already written; so
        // the claimed length ends exactly at the end of held, which has to stay under 264 bytes to
        // fit in one byte.
        stream.append(char(held.size() - 8));
        stream.append("\x00\x00", 2);
        stream += held;

        resetChannel(0);
        const Parsed p = parse(0, stream);
        // The false candidate counts as one checksum failure, and the three good frames come out
        // in order 1, 2, 3.
        QCOMPARE(p.badCrc, 1);
        QCOMPARE(int(p.frames.size()), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(p.frames[size_t(i)].seq, uint8_t(i + 1));

        resetChannel(0);
        mavlink_message_t msg;
        mavlink_status_t st;
        QList<int> seqs;
        for (char c : stream) {
            if (mavlink_parse_char(0, uint8_t(c), &msg, &st))
                seqs << msg.seq;
            // mavlink_parse_pending drains whatever the last byte released, the same job the frame
            // loop in parse does.
            while (mavlink_parse_pending(0, &msg, &st))
                seqs << msg.seq;
        }
        QCOMPARE(seqs, QList<int>({1, 2, 3}));
        // replay_len of zero shows that no held bytes remain after the stream.
        QCOMPARE(mavlink_get_channel_status(0)->replay_len, uint16_t(0));
    }

    // An id missing from the table is checked with CRC_EXTRA 0.
    void unknownIdsUseCrcExtraZero()
    {
        mavlink_message_t msg;
        mavlink_msg_param_request_list_pack_chan(1, 1, 2, &msg, 1, 1);
        msg.msgid = 12921; // in the id list, but without a definition
        // The same message finalised with crc_extra 0 and with 159: only the one using 0 should
        // pass the check.
        mavlink_finalize_message_chan(&msg, 1, 1, 2, 2, 2, 0);
        QByteArray zero = frameBytes(msg);
        mavlink_finalize_message_chan(&msg, 1, 1, 2, 2, 2, 159);
        QByteArray other = frameBytes(msg);
        // The rejected frame comes first, so the accepted one also shows that parsing recovers
        // right after a failure.
        const Parsed p = parse(0, other + zero);
        QCOMPARE(int(p.frames.size()), 1);
        QCOMPARE(p.frames[0].msgid, 12921u);
        QCOMPARE(p.badCrc, 1);
    }

    // A signed frame is accepted without checking the signature, and its 13
    // signature bytes do not desynchronise the stream.
    void signedFramesAreReadPast()
    {
        mavlink_message_t msg;
        mavlink_msg_heartbeat_pack_chan(1, 1, 2, &msg, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0x51, 0, MAV_STATE_STANDBY);
        msg.incompat_flags = MAVLINK_IFLAG_SIGNED;
        // the checksum covers the flags byte: redo it by hand
        uint8_t buf[MAVLINK_MAX_PACKET_LEN];
        // Filling the signature with 0xfd puts start bytes inside it, which must not begin new
        // candidates once the frame is accepted.
        memset(msg.signature, 0xfd, sizeof msg.signature); // start bytes inside the signature
        uint16_t n = mavlink_msg_to_send_buffer(buf, &msg);
        // The checksum covers everything after the start byte, the 9 core header bytes and the
        // payload, and then the message's crc_extra; the header now includes the signed flag,
        // hence the new checksum.
        uint16_t crc = crc_calculate(buf + 1, uint16_t(MAVLINK_CORE_HEADER_LEN + msg.len));
        crc_accumulate(MAVLINK_MSG_ID_HEARTBEAT_CRC, &crc);
        // The checksum sits right after the 10-byte header and the payload, in little-endian
        // order.
        buf[10 + msg.len] = uint8_t(crc & 0xff);
        buf[11 + msg.len] = uint8_t(crc >> 8);
        // 10 header bytes, the payload, 2 checksum bytes and 13 signature bytes.
        QCOMPARE(int(n), 10 + msg.len + 2 + 13);
        const QByteArray signedFrame(reinterpret_cast<char *>(buf), n);
        // A signed frame on each side of a plain one: the signature must be skipped both before
        // and after another frame.
        const Parsed p = parse(0, signedFrame + goodFrame(5) + signedFrame);
        QCOMPARE(int(p.frames.size()), 3);
        QCOMPARE(p.badCrc, 0);
        QCOMPARE(p.frames[0].msgid, 0u);
        QCOMPARE(p.frames[1].seq, uint8_t(5));
        QVERIFY(mavlink_get_channel_status(0)->flags & MAVLINK_STATUS_FLAG_IN_SIGNED);
        // Re-serialising the parsed frame reproduces the signature bytes as received.
        QCOMPARE(frameBytes(p.frames[2]), signedFrame);
    }

    void statusReportsVersionAndCounts()
    {
        mavlink_message_t msg;
        mavlink_status_t st;
        const QByteArray v1 = packed(0);
        for (char c : v1)
            mavlink_parse_char(0, uint8_t(c), &msg, &st);
        // mavlink_parse_char copies the channel status into st, so its version flag follows the
        // last frame.
        QVERIFY(st.flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1);
        QCOMPARE(st.msg_received, uint8_t(MAVLINK_FRAMING_OK));
        const QByteArray v2 = packed(1);
        for (char c : v2)
            mavlink_parse_char(0, uint8_t(c), &msg, &st);
        QVERIFY(!(st.flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1));
        QCOMPARE(st.packet_rx_success_count, uint16_t(2));
        // 1 is the sequence number of packed(1), the last frame received.
        QCOMPARE(st.current_rx_seq, uint8_t(1));
        QCOMPARE(mavlink_msg_heartbeat_get_system_status(&msg), uint8_t(MAV_STATE_ACTIVE));
    }

    // The table-driven checksum, eight bytes at a time, against the plain
    // bit-wise X.25 definition, for every length and alignment a frame can have.
    void checksumMatchesBitwiseReference()
    {
        // "123456789" is the usual check input; for this checksum it gives 0x6F91.
        QCOMPARE(crc_calculate(reinterpret_cast<const uint8_t *>("123456789"), 9), uint16_t(0x6F91));
        uint8_t data[MAVLINK_MAX_PACKET_LEN + 8];
        // A repeating byte pattern, 8 bytes longer than a frame, so every offset up to 7 can read
        // a full-length frame.
        for (size_t i = 0; i < sizeof data; ++i)
            data[i] = uint8_t(i * 37 + 11);
        // Eight offsets cover every alignment the eight-bytes-at-a-time reading can start at.
        for (int offset = 0; offset < 8; ++offset) {
            uint16_t reference = X25_INIT_CRC;
            // The reference is built up one byte at a time: it is compared at length len, then
            // byte len is folded in for the next length, so length 0 compares against the initial
            // value.
            for (int len = 0; len <= MAVLINK_MAX_PACKET_LEN; ++len) {
                QCOMPARE(crc_calculate(data + offset, uint16_t(len)), reference);
                // One step of the bit-wise X.25 accumulate, done on the low byte of the running
                // value.
                uint8_t tmp = uint8_t(data[offset + len] ^ (reference & 0xff));
                tmp = uint8_t(tmp ^ (tmp << 4));
                reference = uint16_t((reference >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
            }
        }
    }

    void enumsCarryTheirValues()
    {
        QCOMPARE(int(MAV_CMD_COMPONENT_ARM_DISARM), 400);
        QCOMPARE(int(MAV_MODE_FLAG_SAFETY_ARMED), 128);
        QCOMPARE(int(MAV_RESULT_ACCEPTED), 0);
        QCOMPARE(int(MAV_SEVERITY_INFO), 6);
        QCOMPARE(int(MAV_TYPE_QUADROTOR), 2);
        QCOMPARE(int(MAV_AUTOPILOT_ARDUPILOTMEGA), 3);
        QCOMPARE(int(MAV_CMD_DO_SEND_BANNER), 42428); // from the ArduPilot dialect, same enum
        QCOMPARE(int(MAV_STATE_ACTIVE), 4);
        QCOMPARE(MAVLINK_VERSION, 3);
        // The tests use channels 0 to 3, so at least four are needed.
        QVERIFY(MAVLINK_COMM_NUM_BUFFERS >= 4);
    }
};

QTEST_GUILESS_MAIN(TestMavlinkFraming)
#include "tst_mavlinkframing.moc"
