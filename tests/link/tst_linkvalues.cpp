// Values of the link that need no peer: parameter value texts, the command
// offset bounds, the numbering of outgoing frames, attitude angles and the
// arming text.

#include <QTest>

#include <cmath>

#include "FramePacker.h"
#include "LinkConstants.h"
#include "MySerialPort.h"
#include "OutboundSequence.h"
#include "UIUpdater.h"

namespace {
// Ways outboundNumbering builds or spoils the frame it hands to stamp(): WholeV2 leaves the packed
// heartbeat as it is, and the others re-pack it in MAVLink 1, mark it signed, double it, shorten
// it, flip a checksum bit or replace it with plain text.
enum FrameShape { WholeV2, WholeV1, Signed, TwoFrames, Cut, BadChecksum, NotAFrame };

// A heartbeat of ground station type from the given system and component ids; its other fields
// stay zero.
QByteArray heartbeat(uint8_t sys, uint8_t comp)
{
    mavlink_heartbeat_t hb {};
    hb.type = MAV_TYPE_GCS;
    return SK_PACK(sys, comp, HEARTBEAT, hb);
}

// The sequence number of the one valid frame the bytes make; -1 when they
// make none or more than one.
int parsedSeq(const QByteArray &bytes)
{
    // Parser state is fresh on each call, so bytes left over from one call never join the next.
    mavlink_status_t status {};
    mavlink_message_t buffer {};
    mavlink_message_t out;
    mavlink_status_t st;
    int frames = 0;
    int seq = -1;
    for (char c : bytes)
        if (mavlink_frame_char_buffer(&buffer, &status, uint8_t(c), &out, &st) == MAVLINK_FRAMING_OK) {
            seq = out.seq;
            ++frames;
        }
    return frames == 1 ? seq : -1;
}
} // namespace

// Lets QTest store FrameShape in its data columns and QFETCH read it back.
Q_DECLARE_METATYPE(FrameShape)

class TestLinkValues : public QObject
{
    Q_OBJECT
private slots:
    void paramValueText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0f << "100";
        QTest::newRow("half") << 2.5f << "2.5";
        QTest::newRow("tenth") << 0.1f << "0.1";
        // The rows pin exact texts. Some floats give their short decimal form, while others print
        // the float's stored binary value to 20 decimals; for example, 9.8f is stored as
        // 9.80000019073486328125.
        QTest::newRow("9.8") << 9.8f << "9.80000019073486328125";
        QTest::newRow("0.01") << 0.01f << "0.00999999904632568359";
        QTest::newRow("1.15") << 1.15f << "1.14999997615814208984";
        QTest::newRow("0.00001") << 0.00001f << "0.00000999999904632568";
        // Negative values: the magnitude's digits, the sign in front.
        QTest::newRow("negative with fraction") << -2.5f << "-2.5";
        QTest::newRow("negative below one") << -0.05f << "-0.05";
        QTest::newRow("-1.5") << -1.5f << "-1.5";
        QTest::newRow("negative whole") << -7.0f << "-7";
        // Negative zero loses its sign, and so does a negative value whose 20 decimals are all
        // zero (the -1e-30 row).
        QTest::newRow("negative zero") << -0.0f << "0";
        QTest::newRow("negative, only zeros in 20 digits") << -1e-30f << "0.00000000000000000000";
        QTest::newRow("zero") << 0.0f << "0";
    }

    void paramValueText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(MySerialPort::paramValueToText(value), text);
    }

    void commandOffsetBounds_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("accepted");
        // The rows accept an offset only while offset + highest stays within 16 bits, and none
        // below zero. With highest = H, 0xFFFF - H is the last accepted offset and 0x10000 - H the
        // first refused.
        const qint64 highest = qint64(MAV_CMD_ENUM_END) - 1;
        QTest::newRow("zero") << qint64(0) << true;
        QTest::newRow("largest that fits") << (0xFFFF - highest) << true;
        QTest::newRow("one too many") << (0x10000 - highest) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        QTest::newRow("small") << qint64(1) << true;
        QTest::newRow("beyond 16 bits") << qint64(100000) << false;
    }

    void commandOffsetBounds()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, accepted);
        QCOMPARE(LinkConstants::isAcceptableCommandOffset(offset), accepted);
    }

    void outboundNumbering_data()
    {
        QTest::addColumn<FrameShape>("shape");
        QTest::addColumn<bool>("numbered");
        QTest::newRow("MAVLink 2 frame") << WholeV2 << true;
        QTest::newRow("MAVLink 1 frame") << WholeV1 << true;
        QTest::newRow("signed frame") << Signed << false;
        QTest::newRow("two frames at once") << TwoFrames << false;
        QTest::newRow("part of a frame") << Cut << false;
        QTest::newRow("damaged checksum") << BadChecksum << false;
        QTest::newRow("not a frame") << NotAFrame << false;
    }

    // Whole, unsigned, valid frames get the next number of their sender and a
    // checksum that fits it; anything else leaves the writer as it came.
    void outboundNumbering()
    {
        QFETCH(FrameShape, shape);
        QFETCH(bool, numbered);
        OutboundSequence sequence;
        // Three frames of the identity first: the next one is number 3.
        for (int i = 0; i < 3; ++i) {
            QByteArray f = heartbeat(255, 190);
            QVERIFY(sequence.stamp(f.data(), f.size()));
        }
        QByteArray frame = heartbeat(255, 190);
        switch (shape) {
        case WholeV2:
            break;
        case WholeV1: {
            mavlink_message_t msg;
            // The library's status for channel 1 is reset and set to send MAVLink 1, so the packed
            // heartbeat comes out in the older framing with sequence 0.
            mavlink_status_t *st = mavlink_get_channel_status(MAVLINK_COMM_1);
            *st = mavlink_status_t();
            st->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
            mavlink_msg_heartbeat_pack_chan(255, 190, MAVLINK_COMM_1, &msg, MAV_TYPE_GCS, 0, 0, 0, 0);
            uint8_t buf[MAVLINK_MAX_PACKET_LEN];
            frame = QByteArray(reinterpret_cast<char *>(buf), mavlink_msg_to_send_buffer(buf, &msg));
            break;
        }
        case Signed:
            // Byte 2 of a MAVLink 2 header holds the incompatibility flags. Setting the signed
            // flag there and appending a signature block's length of bytes makes the frame claim a
            // signature.
            frame[2] = char(MAVLINK_IFLAG_SIGNED);
            frame.append(QByteArray(MAVLINK_SIGNATURE_BLOCK_LEN, '\x11'));
            break;
        case TwoFrames:
            // stamp() is handed two whole frames at once; only a single frame counts as one to
            // number.
            frame += heartbeat(255, 190);
            break;
        case Cut:
            frame.chop(1);
            break;
        case BadChecksum:
            // Flips the lowest bit of the frame's last byte, which is the high byte of its
            // checksum.
            frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x01);
            break;
        case NotAFrame:
            frame = QByteArray("plain bytes");
            break;
        }
        // A copy to prove that a refused frame is left byte for byte as it came.
        const QByteArray before = frame;
        QCOMPARE(sequence.stamp(frame.data(), frame.size()), numbered);
        if (!numbered) {
            QCOMPARE(frame, before);
            // The refused frame used no number, so the counter still stands at 3 after the three
            // warm-up frames.
            QCOMPARE(int(sequence.next(255, 190)), 3);
            return;
        }
        // The stamped frame still parses as exactly one valid frame, so its checksum was
        // recomputed to fit the new number 3.
        QCOMPARE(parsedSeq(frame), 3);
        QCOMPARE(int(sequence.next(255, 190)), 4);
    }

    // One counter per sender identity, wrapping from 255 to 0.
    void outboundNumberingPerIdentity()
    {
        OutboundSequence sequence;
        // 300 frames run the counter past 255. Frame i gets i % 256, so the numbers run 0 to 255
        // and then 0 to 43.
        for (int i = 0; i < 300; ++i) {
            QByteArray f = heartbeat(255, 190);
            QVERIFY(sequence.stamp(f.data(), f.size()));
            QCOMPARE(parsedSeq(f), i % 256);
            // At i = 0, 100 and 200 a frame of the second identity gets 0, 1 and 2, and the first
            // identity's numbering goes on undisturbed.
            if (i % 100 == 0) {
                QByteArray other = heartbeat(255, 0);
                QVERIFY(sequence.stamp(other.data(), other.size()));
                QCOMPARE(parsedSeq(other), i / 100);
            }
        }
        // next() gives the number the identity's next frame would get: 300 % 256 = 44 for the
        // first identity, 3 for the second, and 0 for an identity never seen.
        QCOMPARE(int(sequence.next(255, 190)), 300 % 256);
        QCOMPARE(int(sequence.next(255, 0)), 3);
        QCOMPARE(int(sequence.next(1, 1)), 0);
    }

    void yawAngle_data()
    {
        QTest::addColumn<float>("yaw");
        QTest::addColumn<float>("degrees");
        // The rows expect whole degrees from radians. -pi/2 becomes 270, -0.0001 rad (about
        // -0.006°) becomes 359, and 1 rad (57.3°) becomes 57. 6pi+0.5 keeps only 0.5 rad (28.6°),
        // giving 28. -1e-9 rad is so small that adding 360 stays 360 in float.
        QTest::newRow("-pi/2") << float(-M_PI / 2) << 270.0f;
        QTest::newRow("-0.0001") << -0.0001f << 359.0f;
        QTest::newRow("-1e-9") << -1e-9f << 360.0f;
        QTest::newRow("1 rad") << 1.0f << 57.0f;
        QTest::newRow("3 turns") << float(6 * M_PI + 0.5) << 28.0f;
    }

    void yawAngle()
    {
        QFETCH(float, yaw);
        QFETCH(float, degrees);
        // The UIUpdater instance is shared by every row; each row sets the third argument, yaw,
        // and zeroes the rest.
        UIUpdater::getInstance()->setAttitudeData(0, 0, yaw, 0, 0, 0);
        QCOMPARE(UIUpdater::getInstance()->yawAngleValue(), degrees);
    }

    void armingText_data()
    {
        QTest::addColumn<int>("baseMode");
        QTest::addColumn<QString>("text");
        // Only bit 0x80, the MAVLink armed flag, decides the text: 0xD9, 0xC1 and 0x80 have it,
        // while 0x59 and 0x00 do not.
        QTest::newRow("armed, guided bit") << 0xD9 << "ARMED";
        QTest::newRow("disarmed, guided bit") << 0x59 << "DISARMED";
        QTest::newRow("armed without manual input") << 0xC1 << "ARMED";
        QTest::newRow("nothing but the armed bit") << 0x80 << "ARMED";
        QTest::newRow("no flags") << 0x00 << "DISARMED";
    }

    void armingText()
    {
        QFETCH(int, baseMode);
        QFETCH(QString, text);
        UIUpdater::getInstance()->setHeartbeatData(2, 3, baseMode, 0, 4, 3);
        QCOMPARE(UIUpdater::getInstance()->getFlightArmedDisArmedStatus(), text);
    }

    void compassProgress()
    {
        UIUpdater *u = UIUpdater::getInstance();
        // Reports for indexes 0 and 1 at 40 and 80 give 40, not their mean 60 or the higher value;
        // the figure reaches 100 only when both report 100.
        u->setMagCalProgress(0, 0, 40);
        u->setMagCalProgress(1, 0, 80);
        QCOMPARE(u->getMagCalPercentage(), 40);
        u->setMagCalProgress(0, 0, 100);
        u->setMagCalProgress(1, 0, 100);
        QCOMPARE(u->getMagCalPercentage(), 100);
    }
};

QTEST_GUILESS_MAIN(TestLinkValues)
#include "tst_linkvalues.moc"
