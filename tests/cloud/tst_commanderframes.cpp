// The command channel's frames as the simulated vehicle receives them over
// TCP, byte for byte: the literal frames of the channel, every sender against
// an independent framer, the requests that send nothing, one sequence counter
// shared with the other senders across the wrap, the checksum request after a
// burst of parameter writes, the log-file repeats and public-key polling.

#include <QGeoCoordinate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelTestSupport.h"
#include "RecordWitness.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "TESK_COMMANDER.h"
#include "Wiring.h"

using channeltest::kSlowUnitMs;
using channeltest::kWait;
using linktest::Payload;

namespace {

QByteArray frameBytes(const mavlink_message_t &m)
{
    uint8_t buf[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buf, &m);
    return QByteArray(reinterpret_cast<const char *>(buf), n);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray counting(int from, int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(from + i));
    return bytes;
}

enum Action {
    DroneId,
    FirmwareChecksums,
    RecalculateChecksum,
    LogSignature3,
    BootLogSignature2,
    KeyBlock,
    KeyBlocks,
    PublicKeyStatus,
    Command9,
    Command25,
    Command25Null,
    Value781,
    Value783,
    Text791,
    LongText791,
    Coordinates791,
    FirmwareBackup,
    LogFileStart,
    // Refused: nothing goes out.
    ShortDigest,
    LongDigest,
    ShortSignature,
    LogNumberZero,
    BootLogNumberNegative,
    LongLogFileName,
    NegativeChunk,
};
} // namespace

class TestCommanderFrames : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    SimCommander *m_commander = nullptr;
    MySerialPort *m_link = nullptr;
    TESK_COMMANDER *m_channel = nullptr;
    int m_mask = 0;

    void perform(int action)
    {
        TESK_COMMANDER *t = m_channel;
        switch (action) {
        case DroneId: t->requestDroneId(); break;
        case FirmwareChecksums: t->requestFirmwareChecksums(); break;
        case RecalculateChecksum: t->sendRecalculateChecksum(); break;
        case LogSignature3: t->requestLogSignature(3, 0); break;
        case BootLogSignature2: t->requestBootLogSignature(2, 0); break;
        case KeyBlock: t->sendKeyBlock(counting(1, 32)); break;
        case KeyBlocks: t->sendKeyBlocks(counting(0, 256)); break;
        case PublicKeyStatus: t->requestPublicKeyStatus(); break;
        case Command9: t->sendCommand9(); break;
        case Command25: {
            const QByteArray block = counting(100, 100);
            t->sendCommand25(reinterpret_cast<const uint8_t *>(block.constData()));
            break;
        }
        case Command25Null: t->sendCommand25(nullptr); break;
        case Value781: t->sendValue781(0x0102030405060708LL); break;
        case Value783: t->sendValue783(-2); break;
        case Text791: t->sendText791(QStringLiteral("hello")); break;
        case LongText791: t->sendText791(QString(300, QLatin1Char('t'))); break;
        case Coordinates791:
            t->sendCoordinates791({QGeoCoordinate(12.5, 77.25), QGeoCoordinate(1, 2)});
            break;
        case FirmwareBackup: t->sendFirmwareBackupRequest(); break;
        case LogFileStart: t->requestLogFile(QByteArray("00000012.BIN"), 1); break;
        case ShortDigest: t->sendKeyBlock(counting(1, 31)); break;
        case LongDigest: t->sendKeyBlock(counting(1, 33)); break;
        case ShortSignature: t->sendKeyBlocks(counting(0, 255)); break;
        case LogNumberZero: t->requestLogSignature(0, 0); break;
        case BootLogNumberNegative: t->requestBootLogSignature(-1, 0); break;
        case LongLogFileName: t->requestLogFile(QByteArray(100, 'n'), 1); break;
        case NegativeChunk: t->requestLogSignature(3, -1); break;
        }
    }

    void settle() { channeltest::settle(m_sim); }

    // The channel's frames (227 and 228) the vehicle received, in order.
    QList<mavlink_message_t> channelFrames() const
    {
        QList<mavlink_message_t> frames;
        for (const SimVehicle::Received &r : m_sim->received())
            if (r.msg.msgid == MAVLINK_MSG_ID_COMMANDER_COMMAND
                || r.msg.msgid == MAVLINK_MSG_ID_COMMANDER_KEY_DATA)
                frames.append(r.msg);
        return frames;
    }

    // Numbers the next frame of the station's identity with seq: the writer
    // gives every frame of the identity the next number, so heartbeats move
    // the counter along.
    void advanceSequenceTo(int seq)
    {
        while (m_link->nextOutboundSequence() != seq)
            m_link->writeHeartbeat();
    }

    QList<int> sequenceOfStation(QList<uint32_t> *ids) const
    {
        QList<int> seqs;
        for (const SimVehicle::Received &r : m_sim->received()) {
            // The heartbeats that moved the counter along are left out.
            if (r.msg.sysid != 255 || r.msg.compid != 190 || r.msg.msgid == MAVLINK_MSG_ID_HEARTBEAT)
                continue;
            seqs.append(r.msg.seq);
            ids->append(r.msg.msgid);
        }
        return seqs;
    }

    static QByteArray command(int word, quint64 dataLen = 0, quint64 totalLen = 0,
                              quint64 chunk = 0, int flag = 0, const QByteArray &data = {})
    {
        Payload p;
        for (quint64 v : {dataLen, totalLen, chunk}) {
            p.u32(quint32(v & 0xFFFFFFFF));
            p.u32(quint32(v >> 32));
        }
        p.u16(word).u8(flag);
        p.bytes.append(data.left(100));
        p.zeros(100 - qMin(100, data.size()));
        return p.bytes;
    }

    static QByteArray keyData(int dataLen, int type, int block, const QByteArray &data)
    {
        Payload p;
        p.u16(dataLen).u8(type).u8(block);
        p.bytes.append(data);
        p.zeros(250 - data.size());
        return p.bytes;
    }

    static constexpr int kBurstWrites = 20;

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        m_mask = linktest::wantedMask();
        installSubsystemHooks();
        // With the names the cases write: a name the vehicle never reported
        // would not be sent at all.
        QList<SimVehicle::Param> params {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                         {QStringLiteral("RTL_ALT"), 1500, MAV_PARAM_TYPE_REAL32}};
        for (int i = 0; i < kBurstWrites; ++i)
            params.append({QStringLiteral("BURST_%1").arg(i), 0, MAV_PARAM_TYPE_REAL32});
        m_sim = channeltest::makeVehicle(this, params);
        QVERIFY(m_sim);
        m_commander = new SimCommander(m_sim, 1, 1, this);
        // Only the frames matter here: no replies.
        for (uint16_t word : {0, 2, 515, 522, 526})
            m_commander->setSilent(word, true);
        m_link = MySerialPort::getInstance();
        // The channel's frames are compared byte by byte and counted, the
        // drone-id request among them.
        channeltest::askNothingOfItsOwn(m_sim);
        m_channel = TESK_COMMANDER::instance();
        TESK_COMMANDER::Timings slow;
        slow.logFileRetryMs = kSlowUnitMs;
        m_channel->setTimings(slow);
        QVERIFY(channeltest::openAndDownload());
    }

    // Each case starts with nothing of an earlier one left to say: a
    // backup the vehicle runs says no more, and every vehicle event of the
    // record (its status texts) has had the identity question asked after
    // it answered, so that no such question goes out among the frames the
    // case counts.
    void init()
    {
        m_commander->stopBackup();
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(!RecordWitness::instance()->waiting(), kWait);
        settle();
        QVERIFY(!RecordWitness::instance()->waiting());
        m_sim->clearReceived();
        m_commander->clear();
    }

    // The frames as the vehicle firmware knows them, with a given sequence
    // number, before masking; the wire carries them masked.
    void literalFrames_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("seq");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("drone id") << int(DroneId) << 0 << hex("fd01000000ffbee4000000" "4bf9");
        QTest::newRow("firmware checksums") << int(FirmwareChecksums) << 1
            << hex("fd1a000001ffbee40000" "0000000000000000" "4000000000000000" "0200000000000000" "0e02" "6f3d");
        QTest::newRow("recalculate checksum") << int(RecalculateChecksum) << 0
            << (hex("fd19000000ffbee40000") + QByteArray(24, '\0') + hex("10" "bb75"));
        QTest::newRow("log signature 3") << int(LogSignature3) << 0
            << (hex("fd1c000000ffbee40000") + QByteArray(24, '\0') + hex("0a020003" "4d6d"));
        QTest::newRow("firmware digest") << int(KeyBlock) << 0
            << (hex("fd24000000ffbee30000" "2000" "04" "00") + counting(1, 32) + hex("06b8"));
    }

    void literalFrames()
    {
        QFETCH(int, action);
        QFETCH(int, seq);
        QFETCH(QByteArray, frame);
        advanceSequenceTo(seq);
        perform(action);
        settle();
        const QList<mavlink_message_t> frames = channelFrames();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frameBytes(frames.first()).toHex(' '), frame.toHex(' '));
        QVERIFY(m_sim->wireBytes().contains(linktest::masked(frame, m_mask)));
    }

    void senders_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("msgId");
        QTest::addColumn<QList<QByteArray>>("payloads");
        const int cmd = MAVLINK_MSG_ID_COMMANDER_COMMAND;
        const int key = MAVLINK_MSG_ID_COMMANDER_KEY_DATA;
        QTest::newRow("boot-log signature") << int(BootLogSignature2) << cmd
            << QList<QByteArray> {command(515, 0, 0, 0, 0, "BOOTLOGS.txt")};
        QTest::newRow("firmware signature") << int(KeyBlocks) << key
            << QList<QByteArray> {keyData(128, 3, 0, counting(0, 128)),
                                  keyData(128, 3, 1, counting(128, 128))};
        QTest::newRow("public-key status") << int(PublicKeyStatus) << cmd << QList<QByteArray> {command(4)};
        QTest::newRow("word 9") << int(Command9) << cmd << QList<QByteArray> {command(9)};
        QTest::newRow("word 25") << int(Command25) << cmd
            << QList<QByteArray> {command(25, 32, 32, 0, 0, counting(100, 100))};
        QTest::newRow("word 25, no block") << int(Command25Null) << cmd
            << QList<QByteArray> {command(25, 32, 32)};
        QTest::newRow("value 781") << int(Value781) << cmd
            << QList<QByteArray> {command(781, 8, 1, 0, 0, hex("0807060504030201"))};
        QTest::newRow("value 783, negative") << int(Value783) << cmd
            << QList<QByteArray> {command(783, 8, 1, 0, 0, hex("feffffffffffffff"))};
        QTest::newRow("text 791") << int(Text791) << cmd
            << QList<QByteArray> {command(791, 5, 1, 0, 0, "hello")};
        QTest::newRow("text 791, 300 bytes") << int(LongText791) << cmd
            << QList<QByteArray> {command(791, 300 % 256, 1, 0, 0, QByteArray(100, 't'))};
        // One data field for the list: the shorter second point leaves the
        // end of the first behind its zero.
        QTest::newRow("coordinates 791") << int(Coordinates791) << cmd
            << QList<QByteArray> {command(791, 0, 0, 0, 0, "12.50000000,77.25000000"),
                                  command(791, 0, 0, 0, 0, QByteArray("1.00000000,2.00000000\0" "0", 23))};
        QTest::newRow("firmware backup") << int(FirmwareBackup) << cmd
            << QList<QByteArray> {command(TESK_COMMANDER::kCmdFirmwareBackup)};
        QTest::newRow("log file") << int(LogFileStart) << cmd
            << QList<QByteArray> {command(10, 0, 0, 0, 1, "00000012.BIN")};
    }

    // Every frame against the independent framer, with the number it carries.
    void senders()
    {
        QFETCH(int, action);
        QFETCH(int, msgId);
        QFETCH(QList<QByteArray>, payloads);
        perform(action);
        settle();
        const QList<mavlink_message_t> frames = channelFrames();
        QCOMPARE(frames.size(), payloads.size());
        const uint8_t crcExtra = msgId == MAVLINK_MSG_ID_COMMANDER_COMMAND ? 206 : 0;
        for (int i = 0; i < frames.size(); ++i) {
            const QByteArray expected = linktest::referenceFrame(
                true, frames.at(i).seq, 255, 190, uint32_t(msgId), payloads.at(i), crcExtra);
            QCOMPARE(frameBytes(frames.at(i)).toHex(' '), expected.toHex(' '));
            QVERIFY(m_sim->wireBytes().contains(linktest::masked(expected, m_mask)));
        }
    }

    void refusedRequests_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("digest of 31 bytes") << int(ShortDigest);
        QTest::newRow("digest of 33 bytes") << int(LongDigest);
        QTest::newRow("signature of 255 bytes") << int(ShortSignature);
        QTest::newRow("log number 0") << int(LogNumberZero);
        QTest::newRow("boot-log number -1") << int(BootLogNumberNegative);
        QTest::newRow("log-file name of 100 bytes") << int(LongLogFileName);
        QTest::newRow("negative chunk") << int(NegativeChunk);
    }

    // Nothing goes out, and a signature transfer under way stays as it was.
    void refusedRequests()
    {
        QFETCH(int, action);
        m_channel->requestLogSignature(5, 0);
        const QString text = m_channel->signatureText();
        const bool logFileRunning = m_channel->isLogFileRequestRunning();
        settle();
        m_sim->clearReceived();
        perform(action);
        settle();
        QVERIFY(channelFrames().isEmpty());
        QVERIFY(m_channel->isSignatureTransferRunning());
        QCOMPARE(m_channel->signatureText(), text);
        QCOMPARE(m_channel->isLogFileRequestRunning(), logFileRunning);
    }

    // The channel's frames take their numbers from the one counter of the
    // station's identity, parameter writes in between, over the wrap.
    void oneCounterAcrossTheWrap()
    {
        MavlinkAdapter *adapter = MavlinkAdapter::getInstance();
        advanceSequenceTo(253);
        m_channel->requestDroneId();
        adapter->sendParamSet(QStringLiteral("RTL_ALT"), 1500);
        m_channel->requestFirmwareChecksums();
        adapter->sendParamSet(QStringLiteral("RTL_ALT"), 1600);
        m_channel->sendKeyBlock(counting(1, 32));
        m_channel->requestLogSignature(3, 0);
        settle();
        QList<uint32_t> ids;
        const QList<int> seqs = sequenceOfStation(&ids);
        const QList<uint32_t> sent {228, 23, 228, 23, 227, 228};
        QCOMPARE(ids.mid(0, 6), sent);
        const QList<int> numbers {253, 254, 255, 0, 1, 2};
        QCOMPARE(seqs.mid(0, 6), numbers);
    }

    // A burst of writes closer together than the delay: one checksum request
    // (word 16), after the last write.
    void checksumAfterBurst()
    {
        MavlinkAdapter *adapter = MavlinkAdapter::getInstance();
        adapter->setChecksumDelayMs(300);
        constexpr int kWrites = kBurstWrites;
        for (int i = 0; i < kWrites; ++i) {
            adapter->sendParamSet(QStringLiteral("BURST_%1").arg(i), float(i));
            QCoreApplication::processEvents();
        }
        QVERIFY(adapter->isChecksumRequestPending());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_COMMANDER_COMMAND).isEmpty(), kWait);
        settle();
        adapter->setChecksumDelayMs(50);
        QList<uint32_t> ids;
        sequenceOfStation(&ids);
        QCOMPARE(ids.count(MAVLINK_MSG_ID_COMMANDER_COMMAND), 1);
        QCOMPARE(ids.count(MAVLINK_MSG_ID_PARAM_SET), kWrites);
        QVERIFY(ids.indexOf(MAVLINK_MSG_ID_COMMANDER_COMMAND) > ids.lastIndexOf(MAVLINK_MSG_ID_PARAM_SET));
        const auto word = SimCommander::decode(m_sim->receivedOf(MAVLINK_MSG_ID_COMMANDER_COMMAND).first().msg).word;
        QCOMPARE(int(word), int(TESK_COMMANDER::kCmdRecalculateChecksum));
    }

    // A log-file request goes out once and is repeated ten times, then stops.
    void logFileRepeats()
    {
        TESK_COMMANDER::Timings fast = m_channel->timings();
        fast.logFileRetryMs = 20;
        m_channel->setTimings(fast);
        m_channel->requestLogFile(QByteArray("00000012.BIN\0junk", 17), 1);
        QVERIFY(m_channel->isLogFileRequestRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_channel->isLogFileRequestRunning(), kWait);
        settle();
        fast.logFileRetryMs = kSlowUnitMs;
        m_channel->setTimings(fast);
        QCOMPARE(m_channel->logFileAttemptsLeft(), 0);
        const QList<SimCommander::Command> sent = m_commander->commands();
        QCOMPARE(sent.size(), 1 + TESK_COMMANDER::kLogFileAttempts);
        QCOMPARE(sent.first().data.left(13), QByteArray("00000012.BIN\0", 13));
        for (const SimCommander::Command &c : sent) {
            QCOMPARE(int(c.word), 10);
            QCOMPARE(int(c.flag), 1);
            QCOMPARE(c.chunk, quint64(0));
            QCOMPARE(c.dataLen, quint64(0));
        }
        for (int i = 1; i < sent.size(); ++i)
            QCOMPARE(sent.at(i).data, QByteArray(100, '\0'));
    }

    void permissionArtefactProgress()
    {
        QCOMPARE(m_channel->updatePAUploadValue(), 0.0f);
    }

    // Key generation: word 1, then the public key asked for at the polling
    // interval until a whole key is in; from then on a new link runs no
    // start-of-link requests. Last: the channel stays so for the run.
    void keyGenerationPolling()
    {
        TESK_COMMANDER::Timings fast = m_channel->timings();
        fast.keyPollAfterGenerationMs = 30;
        fast.keyPollLoopMs = 20;
        m_channel->setTimings(fast);
        QSignalSpy rearmed(m_channel, &TESK_COMMANDER::reConnectAfterKeyGenaration);
        QSignalSpy key(m_channel, &TESK_COMMANDER::publicKeyReceived);
        m_commander->clear();
        m_channel->requestKeyGeneration();
        QCOMPARE(rearmed.count(), 1);
        QVERIFY(m_channel->isPublicKeyPolling());
        QCOMPARE(m_channel->publicKeyPollIntervalMs(), 30);
        QTRY_VERIFY_WITH_TIMEOUT(m_commander->words().count(TESK_COMMANDER::kCmdPublicKey) >= 2, kWait);
        QCOMPARE(m_commander->words().first(), TESK_COMMANDER::kCmdKeyGeneration);

        // A whole key ends the polling.
        m_commander->setPublicKey(QByteArray(300, 'k'));
        for (const QByteArray &frame : m_commander->publicKeyFrames())
            m_channel->parseKey(SimCommander::parse(frame));
        QCOMPARE(key.count(), 1);
        QVERIFY(!m_channel->isPublicKeyPolling());

        m_channel->getGeneratedKeyLoop(QString());
        QCOMPARE(m_channel->publicKeyPollIntervalMs(), 20);
        QVERIFY(m_channel->isPublicKeyPolling());
        for (const QByteArray &frame : m_commander->publicKeyFrames())
            m_channel->parseKey(SimCommander::parse(frame));
        QVERIFY(!m_channel->isPublicKeyPolling());

        m_link->closeSerialPort(0);
        m_commander->clear();
        QVERIFY(channeltest::openAndDownload());
        settle();
        QVERIFY(!m_commander->words().contains(TESK_COMMANDER::kCmdDroneId));
        QVERIFY(!m_commander->words().contains(TESK_COMMANDER::kCmdFirmwareChecksums));
    }
};

QTEST_GUILESS_MAIN(TestCommanderFrames)
#include "tst_commanderframes.moc"
