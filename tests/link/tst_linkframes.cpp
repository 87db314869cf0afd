// The vehicle link against the simulated vehicle over TCP: the connection
// sequence, every sender's frames byte for byte, one sequence counter for all
// senders, the receive parser, the version switch, the sender filter, arming,
// loss and resumption.

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstring>

#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "TESK_COMMANDER.h"
#include "UAS.h"
#include "UIUpdater.h"
#include "Wiring.h"

using linktest::Payload;

namespace {
constexpr int kSlowUnitMs = 100000; // link timers out of the way
constexpr int kWait = 5000;

QByteArray frameBytes(const mavlink_message_t &m)
{
    uint8_t buf[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buf, &m);
    return QByteArray(reinterpret_cast<const char *>(buf), n);
}

enum Action {
    Heartbeat,
    DataStream,
    ParamRead,
    RequestMessage,
    ParamSet,
    ParamSetZero,
    ParamList,
    FlashBootloader,
    Sprayer,
    CalibrationStart,
    CalibrationStop,
    RecalculateChecksum,
    DroneIdRequest,
};
} // namespace

class TestLinkFrames : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    int m_offset = 0;
    int m_mask = 0;

    static constexpr int kPerThread = 25;

    QList<SimVehicle::Param> params() const
    {
        QList<SimVehicle::Param> list {{QStringLiteral("RATE_RLL_P"), 0.135f, MAV_PARAM_TYPE_REAL32},
                                       {QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                       {QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_INT8},
                                       {QStringLiteral("GUI_LAST"), 0, MAV_PARAM_TYPE_REAL32}};
        // A type byte of 0: the frame of its write ends in zeros to trim.
        list.append({QStringLiteral("X"), 0, 0});
        // The names the threads write: a name the vehicle never reported
        // would not be sent at all.
        for (int i = 0; i < kPerThread; ++i) {
            list.append({QStringLiteral("GUI_%1").arg(i), 0, MAV_PARAM_TYPE_REAL32});
            list.append({QStringLiteral("WORKER_%1").arg(i), 0, MAV_PARAM_TYPE_REAL32});
        }
        return list;
    }

    void connectStation()
    {
        QSignalSpy peer(m_sim, &SimVehicle::peerConnected);
        m_sim->clearReceived();
        m_link->openSerialPort();
        QVERIFY(peer.wait(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedIds().contains(MAVLINK_MSG_ID_PARAM_REQUEST_LIST),
                                 kWait);
        // Writes go only to names the vehicle reported.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->paramDownloadComplete(), kWait);
    }

    bool isOpen() const { return m_link->isSerialPortOpen() && m_sim->hasPeer(); }

    // Both directions drained and no timer of a sender about to write: every
    // frame the station wrote before has reached the vehicle, and everything
    // the vehicle sent before has been handled.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!MavlinkAdapter::getInstance()->isChecksumRequestPending(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
        if (!isOpen())
            return;
        const int before = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > before, kWait);
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));
    }

    // The sequence numbers of the frames the vehicle received from one sender
    // identity, in the order they arrived.
    QList<int> sequenceOf(int sys, int comp, QList<uint32_t> *ids = nullptr) const
    {
        QList<int> seqs;
        for (const SimVehicle::Received &r : m_sim->received()) {
            if (r.msg.sysid != sys || r.msg.compid != comp)
                continue;
            seqs.append(r.msg.seq);
            if (ids)
                ids->append(r.msg.msgid);
        }
        return seqs;
    }

    // Every number follows the one before, across the wrap from 255 to 0.
    static bool consecutive(const QList<int> &seqs, QString *why)
    {
        for (int i = 1; i < seqs.size(); ++i) {
            if (seqs.at(i) != (seqs.at(i - 1) + 1) % 256) {
                *why = QStringLiteral("frame %1 has %2 after %3").arg(i).arg(seqs.at(i)).arg(seqs.at(i - 1));
                return false;
            }
        }
        return true;
    }

    void perform(int action)
    {
        switch (action) {
        case Heartbeat: m_link->writeHeartbeat(); break;
        case DataStream: m_link->requestDataStream(1, 300); break;
        case ParamRead: m_link->requestParam(QStringLiteral("A_VERY_LONG_PARAMETER_NAME"), 7); break;
        case RequestMessage: m_link->requestAutopilotVersion(); break;
        case ParamSet: MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("RATE_RLL_P"), 0.135f, 9); break;
        case ParamSetZero: MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("X"), 0, 0); break;
        case ParamList: MavlinkAdapter::getInstance()->refreshParameters(); break;
        case FlashBootloader: MavlinkAdapter::getInstance()->requestBootloaderUpdate(); break;
        case Sprayer: MavlinkAdapter::getInstance()->sendDoSprayerCommand(1); break;
        case CalibrationStart: UAS().startCalibration(UAS::StartCalibrationAccel); break;
        case CalibrationStop: UAS().stopCalibration(); break;
        case RecalculateChecksum: TESK_COMMANDER::instance()->sendRecalculateChecksum(); break;
        case DroneIdRequest: TESK_COMMANDER::instance()->requestDroneId(); break;
        }
    }

    // The vehicle command channel's checksum requests received (the drone-id
    // question that proves the vehicle before a write is none).
    int checksumRequests() const
    {
        int n = 0;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMANDER_COMMAND))
            n += (mavlink_msg_commander_command_get_command(&r.msg) & 0xFF)
                 == TESK_COMMANDER::kCmdRecalculateChecksum;
        return n;
    }

    // Runs the action and compares its frame with the reference framing;
    // the bytes on the wire must be that frame masked. Questions of who the
    // vehicle is share the id (COMMAND_LONG, the command channel) and come
    // before an action with an effect and at their own steady pace, before
    // or after it: the frame compared is the one equal to the reference,
    // else the last of its id that is not such a question.
    void checkFrame(int action, bool v2, int sys, int comp, int msgId, const QByteArray &payload,
                    int crcExtra)
    {
        m_sim->clearReceived();
        perform(action);
        const auto ours = [&](SimVehicle::Received *found) {
            const QList<SimVehicle::Received> all = m_sim->receivedOf(uint32_t(msgId));
            for (const SimVehicle::Received &r : all) {
                if (frameBytes(r.msg)
                    == linktest::referenceFrame(v2, r.msg.seq, uint8_t(sys), uint8_t(comp),
                                                uint32_t(msgId), payload, uint8_t(crcExtra))) {
                    *found = r;
                    return true;
                }
            }
            for (auto r = all.crbegin(); r != all.crend(); ++r) {
                if (!m_sim->isIdentityQuestion(r->msg)) {
                    *found = *r;
                    break;
                }
            }
            return false;
        };
        SimVehicle::Received got {};
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(uint32_t(msgId)).isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(ours(&got) || m_sim->receivedOf(uint32_t(msgId)).size() > 2, kWait);
        QCOMPARE(got.mavlink2, v2);
        const QByteArray expected = linktest::referenceFrame(v2, got.msg.seq, uint8_t(sys),
                                                             uint8_t(comp), uint32_t(msgId),
                                                             payload, uint8_t(crcExtra));
        QCOMPARE(frameBytes(got.msg).toHex(' '), expected.toHex(' '));
        QVERIFY(m_sim->wireBytes().contains(linktest::masked(expected, m_mask)));
    }

    QByteArray commandLong(float p1, float p2, float p3, float p4, float p5, int command,
                           int confirmation)
    {
        return Payload().f32(p1).f32(p2).f32(p3).f32(p4).f32(p5).f32(0).f32(0)
            .u16(command + m_offset).u8(1).u8(1).u8(confirmation).bytes;
    }

    void feed(const QByteArray &unmasked) { m_link->readData(linktest::masked(unmasked, m_mask)); }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        m_mask = linktest::wantedMask();
        m_offset = linktest::wantedOffset();
        installSubsystemHooks();
        QCOMPARE(int(LinkConstants::linkByteMask()), m_mask);
        QCOMPARE(int(LinkConstants::commandOffset()), m_offset);

        m_sim = new SimVehicle(this);
        m_sim->setMask(uint8_t(m_mask));
        m_sim->setCommandOffset(uint16_t(m_offset));
        m_sim->setMavlinkVersion(1);
        m_sim->setParameters(params());
        m_sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("Dlogs"), QStringLiteral("Fboot.txt\t12")});
        QVERIFY(m_sim->listenTcp());

        m_link = MySerialPort::getInstance();
        m_link->setTimeUnitMs(kSlowUnitMs);
        MavlinkAdapter::getInstance()->setChecksumDelayMs(50);
        m_link->setInterFace(MySerialPort::TcpKind);
        m_link->setHostAddr(QStringLiteral("127.0.0.1"));
        m_link->setHostPort(m_sim->tcpPort());
    }

    // Each case but the first starts connected, with both directions quiet.
    void init()
    {
        m_sim->setIds(1, 1);
        if (!isOpen() && QTest::currentTestFunction() != QLatin1String("connectionSequence"))
            connectStation();
        settle();
    }

    void connectionSequence()
    {
        QSignalSpy downloaded(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_sim->dropNext(MAVLINK_MSG_ID_PARAM_VALUE); // index 0 is lost once
        connectStation();

        // The command channel asks for the drone id and the firmware
        // checksums (228) as the link opens.
        const QList<uint32_t> ids = m_sim->receivedIds().mid(0, 16);
        const QList<uint32_t> expected {0, 228, 228, 76, 76, 76, 66, 66, 66, 66, 66, 66, 66, 66, 66, 110};
        QCOMPARE(ids, expected);
        const auto all = m_sim->received();
        QVERIFY(!all.at(0).mavlink2); // the link manager starts on MAVLink 1

        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&all.at(3).msg, &c);
        QCOMPARE(int(c.command), 512 + m_offset);
        QCOMPARE(c.param1, 148.0f);
        mavlink_msg_command_long_decode(&all.at(4).msg, &c);
        QCOMPARE(c.param1, 515.0f);
        QCOMPARE(c.param2, 1000000.0f);
        // Home is asked at every start.
        mavlink_msg_command_long_decode(&all.at(5).msg, &c);
        QCOMPARE(c.param1, float(MAVLINK_MSG_ID_HOME_POSITION));

        const int streams[9][2] = {{0, 3}, {1, 2}, {3, 2}, {6, 3}, {4, 4},
                                   {2, 1}, {10, 10}, {11, 10}, {12, 3}};
        for (int i = 0; i < 9; ++i) {
            mavlink_request_data_stream_t r;
            mavlink_msg_request_data_stream_decode(&all.at(6 + i).msg, &r);
            QCOMPARE(int(r.req_stream_id), streams[i][0]);
            QCOMPARE(int(r.req_message_rate), streams[i][1]);
            QCOMPARE(int(r.target_system), 1);
            QCOMPARE(int(r.start_stop), 1);
        }

        // The lost parameter is asked for again and the download completes.
        QVERIFY(downloaded.count() == 1 || downloaded.wait(kWait));
        QCOMPARE(m_link->paramTableSize(), params().size());
        QCOMPARE(m_link->updateProgressBarValue(), 1.0f);
        QVERIFY(!m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_SYSTEM_TIME).isEmpty(), kWait);
        QCOMPARE(m_link->paramValueText(m_link->paramIndexOf(QStringLiteral("FRAME_CLASS"))),
                 QStringLiteral("1"));

        // The maker folder has no terrain folder: it is created.
        auto created = [this] {
            for (const auto &r : m_sim->receivedOf(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)) {
                mavlink_file_transfer_protocol_t f;
                mavlink_msg_file_transfer_protocol_decode(&r.msg, &f);
                if (f.payload[3] == 9
                    && QByteArray(reinterpret_cast<const char *>(f.payload + 12), f.payload[4])
                           == "TESK/TERRAIN")
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(created(), kWait);
    }

    void framesMavlink1_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("msgId");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("crcExtra");
        QTest::newRow("heartbeat") << int(Heartbeat) << 0
                                   << Payload().u32(0).u8(6).u8(8).u8(0xC0).u8(4).u8(3).bytes << 50;
        QTest::newRow("data stream, rate above 255") << int(DataStream) << 66
                                   << Payload().u16(44).u8(1).u8(0).u8(1).u8(1).bytes << 148;
        QTest::newRow("param read, long name") << int(ParamRead) << 20
                                   << Payload().u16(7).u8(1).u8(1).text("A_VERY_LONG_PARAMETER_NAME", 16).bytes
                                   << 214;
    }

    void framesMavlink1()
    {
        // Once a connection of the run has switched to MAVLink 2 the link
        // manager never goes back; this case runs before the switch below.
        if (m_link->outboundMavlinkVersion() != 100)
            QSKIP("the run has already switched to MAVLink 2");
        QFETCH(int, action);
        QFETCH(int, msgId);
        QFETCH(QByteArray, payload);
        QFETCH(int, crcExtra);
        checkFrame(action, false, 255, 190, msgId, payload, crcExtra);
    }

    void requestMessageFrame()
    {
        if (m_link->outboundMavlinkVersion() != 100)
            QSKIP("the run has already switched to MAVLink 2");
        checkFrame(RequestMessage, false, 255, 190, 76, commandLong(148, 0, 0, 0, 0, 512, 0), 152);
    }

    void framesOfOtherSenders_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("comp");
        QTest::addColumn<int>("msgId");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("crcExtra");
        // Addressed to the vehicle's autopilot, not broadcast.
        QTest::newRow("param set") << int(ParamSet) << 190 << 23
            << Payload().f32(0.135f).u8(1).u8(1).text("RATE_RLL_P", 16).u8(9).bytes << 168;
        QTest::newRow("param set of zero, trimmed") << int(ParamSetZero) << 190 << 23
            << Payload().f32(0).u8(1).u8(1).text("X", 16).u8(0).bytes << 168;
        // Addressed to the autopilot alone, not to every component.
        QTest::newRow("param list") << int(ParamList) << 190 << 21 << Payload().u8(1).u8(1).bytes << 159;
        QTest::newRow("recalculate checksum") << int(RecalculateChecksum) << 190 << 228
            << Payload().zeros(24).u16(16).zeros(101).bytes << 206;
        QTest::newRow("drone id request") << int(DroneIdRequest) << 190 << 228
            << Payload().zeros(127).bytes << 206;
    }

    void framesOfOtherSenders()
    {
        QFETCH(int, action);
        QFETCH(int, comp);
        QFETCH(int, msgId);
        QFETCH(QByteArray, payload);
        QFETCH(int, crcExtra);
        checkFrame(action, true, 255, comp, msgId, payload, crcExtra);
    }

    void commandFrames_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("comp");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("flash bootloader") << int(FlashBootloader) << 190
                                          << commandLong(0, 0, 0, 0, 290876, 42650, 1);
        QTest::newRow("sprayer on") << int(Sprayer) << 0 << commandLong(1, 0, 0, 0, 0, 216, 0);
        QTest::newRow("accelerometer calibration") << int(CalibrationStart) << 190
                                                   << commandLong(0, 0, 0, 0, 1, 241, 0);
        // The stop goes to the vehicle, not to the station's own system id.
        QTest::newRow("calibration stop") << int(CalibrationStop) << 9
                                          << commandLong(0, 0, 0, 0, 0, 241, 0);
    }

    void commandFrames()
    {
        QFETCH(int, action);
        QFETCH(int, comp);
        QFETCH(QByteArray, payload);
        checkFrame(action, true, 255, comp, 76, payload, 152);
    }

    // The link manager, the file transfer, the parameter sender and the
    // command channel, interleaved: every frame of the station's identity
    // carries the number after the one before, over more than one wrap. The
    // sprayer command, sent as component 0, is numbered apart.
    void oneSequenceForEverySender()
    {
        m_sim->clearReceived();
        FileManager *files = FileManager::instance();
        MavlinkAdapter *adapter = MavlinkAdapter::getInstance();
        constexpr int kRounds = 180;
        for (int round = 0; round < kRounds; ++round) {
            m_link->writeHeartbeat();
            adapter->sendParamSet(QStringLiteral("RATE_RLL_P"), 0.135f, 9);
            TESK_COMMANDER::instance()->requestDroneId();
            if (round % 10 == 0) {
                // A listing answered by the vehicle: its requests go out
                // between the other senders' frames as the replies come in.
                QTRY_COMPARE_WITH_TIMEOUT(files->operation(), int(FileManager::Idle), kWait);
                files->listDirectory(QStringLiteral("TESK"));
                adapter->sendDoSprayerCommand(round % 20 == 0 ? 1 : 0);
            }
            QCoreApplication::processEvents();
        }
        settle();

        QList<uint32_t> ids;
        const QList<int> seqs = sequenceOf(255, 190, &ids);
        QVERIFY2(seqs.size() > 2 * 256, qPrintable(QString::number(seqs.size())));
        QString why;
        QVERIFY2(consecutive(seqs, &why), qPrintable(why));
        QVERIFY(seqs.count(255) >= 2 && seqs.count(0) >= 2);
        const uint32_t senders[] = {MAVLINK_MSG_ID_HEARTBEAT, MAVLINK_MSG_ID_PARAM_SET,
                                    MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL,
                                    MAVLINK_MSG_ID_COMMANDER_COMMAND};
        for (uint32_t id : senders)
            QVERIFY2(ids.count(id) >= 10, qPrintable(QString::number(id)));
        const QList<int> sprayer = sequenceOf(255, 0);
        QCOMPARE(sprayer.size(), kRounds / 10);
        QVERIFY2(consecutive(sprayer, &why), qPrintable(why));
    }

    // A worker thread writing parameters while the GUI thread writes too:
    // every frame arrives whole, numbered in the order it was written, and
    // the burst ends in one checksum request.
    void writesFromAnotherThread()
    {
        m_sim->clearReceived();
        // No checksum request during the burst, however the threads run.
        MavlinkAdapter::getInstance()->setChecksumDelayMs(kSlowUnitMs);
        constexpr int perThread = kPerThread;
        QThread *worker = QThread::create([] {
            for (int i = 0; i < perThread; ++i)
                MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("WORKER_%1").arg(i), float(i));
        });
        worker->start();
        for (int i = 0; i < perThread; ++i)
            MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("GUI_%1").arg(i), float(i));
        QVERIFY(worker->wait(kWait));
        delete worker;
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET).size(), 2 * perThread, kWait);
        QCOMPARE(checksumRequests(), 0);
        // The last write of the burst starts the checksum delay once more.
        MavlinkAdapter::getInstance()->setChecksumDelayMs(50);
        MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("GUI_LAST"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(checksumRequests(), 1, kWait);
        settle();
        QCOMPARE(checksumRequests(), 1);
        QList<uint32_t> ids;
        const QList<int> seqs = sequenceOf(255, 190, &ids);
        QCOMPARE(ids.count(MAVLINK_MSG_ID_PARAM_SET), 2 * perThread + 1);
        QString why;
        QVERIFY2(consecutive(seqs, &why), qPrintable(why));
    }

    void firstFrameMavlink1KeepsMavlink1()
    {
        if (m_link->outboundMavlinkVersion() != 100)
            QSKIP("the run has already switched to MAVLink 2");
        m_sim->setMavlinkVersion(1);
        connectStation();
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        m_sim->sendHeartbeat();
        m_sim->setMavlinkVersion(2);
        m_sim->sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(heartbeats.count(), 2, kWait);
        m_sim->clearReceived();
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(0).isEmpty(), kWait);
        QVERIFY(!m_sim->receivedOf(0).first().mavlink2);
        QCOMPARE(m_link->outboundMavlinkVersion(), 100);
    }

    void switchToMavlink2()
    {
        if (m_link->outboundMavlinkVersion() != 100)
            QSKIP("the run has already switched to MAVLink 2");
        m_sim->setMavlinkVersion(2);
        connectStation(); // the vehicle's first answer is MAVLink 2
        QTRY_COMPARE_WITH_TIMEOUT(m_link->outboundMavlinkVersion(), 200, kWait);
        // An immediate heartbeat goes out in the new version.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(0).isEmpty() && m_sim->receivedOf(0).last().mavlink2,
                                 kWait);
    }

    void framesMavlink2_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("msgId");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("crcExtra");
        QTest::newRow("heartbeat") << int(Heartbeat) << 0
                                   << Payload().u32(0).u8(6).u8(8).u8(0xC0).u8(4).u8(3).bytes << 50;
        QTest::newRow("data stream") << int(DataStream) << 66
                                     << Payload().u16(44).u8(1).u8(0).u8(1).u8(1).bytes << 148;
    }

    void framesMavlink2()
    {
        if (m_link->outboundMavlinkVersion() != 200) {
            m_sim->setMavlinkVersion(2);
            connectStation();
            QTRY_COMPARE_WITH_TIMEOUT(m_link->outboundMavlinkVersion(), 200, kWait);
        }
        QFETCH(int, action);
        QFETCH(int, msgId);
        QFETCH(QByteArray, payload);
        QFETCH(int, crcExtra);
        checkFrame(action, true, 255, 190, msgId, payload, crcExtra);
    }

    // Frames split across reads, garbage and bad checksums in between.
    // A burst of texts that the link reads in one block reaches the
    // dispatcher over many loop turns: each turn hands on a bounded part,
    // and every text arrives once, in the order sent.
    void burstDispatchedOverTurns()
    {
        settle();
        constexpr int kTexts = 1000;
        QByteArray burst;
        QStringList sent;
        int smallestFrame = MAVLINK_MAX_PACKET_LEN;
        for (int i = 0; i < kTexts; ++i) {
            mavlink_statustext_t st {};
            st.severity = MAV_SEVERITY_INFO;
            const QByteArray t = QByteArray("Burst text ") + QByteArray::number(i);
            std::memcpy(st.text, t.constData(), size_t(t.size()));
            const QByteArray frame = SIM_FRAME(*m_sim, STATUSTEXT, st);
            smallestFrame = qMin(smallestFrame, frame.size());
            burst += frame;
            sent << QString::fromLatin1(t);
        }
        const int perTurn = m_link->receivePacer().turnBytes() / smallestFrame + 1;
        QStringList got;
        int beforeLoop = -1; // texts handed on before the loop ran again
        bool restWaited = false;
        auto connection = connect(m_link, &MySerialPort::mavlinkStatusText, this,
                                  [&](int, const QString &text) {
                                      if (!text.startsWith(QLatin1String("Burst text")))
                                          return;
                                      if (got.isEmpty()) {
                                          restWaited = m_link->receivePacer().pendingBytes() > 0;
                                          QTimer::singleShot(0, this, [&] { beforeLoop = got.size(); });
                                      }
                                      got << text;
                                  });
        m_sim->sendRaw(burst);
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), kTexts, kWait);
        disconnect(connection);
        QCOMPARE(got, sent);
        QVERIFY(restWaited);
        // The zero-time timer may share its pass with the next turn's.
        QVERIFY2(beforeLoop > 0 && beforeLoop <= 2 * perTurn,
                 qPrintable(QStringLiteral("%1 texts before the loop ran, bound %2").arg(beforeLoop).arg(2 * perTurn)));
        QCOMPARE(m_link->receivePacer().pendingBytes(), qint64(0));
    }

    void parserResynchronises()
    {
        QSignalSpy results(m_link, &MySerialPort::mavlinkCommandResult);
        mavlink_command_ack_t a {};
        a.command = 400;
        a.result = 0;
        const QByteArray ack1 = SIM_FRAME(*m_sim, COMMAND_ACK, a);
        a.command = 401;
        QByteArray bad = SIM_FRAME(*m_sim, COMMAND_ACK, a);
        bad[bad.size() - 2] = char(bad.at(bad.size() - 2) ^ 0x01);
        a.command = 402;
        a.result = 4;
        const QByteArray ack2 = SIM_FRAME(*m_sim, COMMAND_ACK, a);

        feed(QByteArray("\x00\xfd\x03garbage\xfe\x01", 12) + ack1.left(5));
        QCOMPARE(results.count(), 0);
        feed(ack1.mid(5) + QByteArray("\x13\x37", 2) + bad + ack2);
        QCOMPARE(results.count(), 2);
        QCOMPARE(results.at(0).at(0).toInt(), 400);
        QCOMPARE(results.at(1).at(0).toInt(), 402);
        QCOMPARE(results.at(1).at(1).toInt(), 4);
    }

    void senderFilter_data()
    {
        QTest::addColumn<int>("sys");
        QTest::addColumn<int>("comp");
        QTest::addColumn<bool>("autopilotTaken");
        QTest::addColumn<bool>("telemetryTaken");
        // What is about the autopilot (heartbeat state, command results,
        // parameters) and the vehicle's figures (its power) only from the
        // autopilot.
        QTest::newRow("autopilot") << 1 << 1 << true << true;
        QTest::newRow("gimbal of the vehicle") << 1 << 154 << false << false;
        QTest::newRow("component 0") << 1 << 0 << false << false;
        QTest::newRow("another system") << 2 << 1 << false << false;
        QTest::newRow("a ground station") << 255 << 190 << false << false;
    }

    void senderFilter()
    {
        QFETCH(int, sys);
        QFETCH(int, comp);
        QFETCH(bool, autopilotTaken);
        QFETCH(bool, telemetryTaken);
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        QSignalSpy results(m_link, &MySerialPort::mavlinkCommandResult);
        QSignalSpy params(m_link, &MySerialPort::paramUpdated);
        QSignalSpy voltage(m_link, &MySerialPort::battVoltagechanged);
        m_sim->setIds(uint8_t(sys), uint8_t(comp));
        m_sim->sendHeartbeat();
        mavlink_command_ack_t a {};
        a.command = 300;
        SIM_SEND(*m_sim, COMMAND_ACK, a);
        mavlink_param_value_t p {};
        memcpy(p.param_id, "FILTER_TEST", 11);
        p.param_value = 5;
        p.param_count = 1;
        p.param_index = 65535;
        SIM_SEND(*m_sim, PARAM_VALUE, p);
        mavlink_sys_status_t st {};
        st.voltage_battery = 12000;
        SIM_SEND(*m_sim, SYS_STATUS, st);
        m_sim->setIds(1, 1);
        // A marker of the autopilot: everything before it has been handled.
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        m_sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));
        QCOMPARE(heartbeats.count(), autopilotTaken ? 1 : 0);
        QCOMPARE(results.count(), autopilotTaken ? 1 : 0);
        QCOMPARE(params.count(), autopilotTaken ? 1 : 0);
        QCOMPARE(voltage.count(), telemetryTaken ? 1 : 0);
    }

    void armedAndDisarmed()
    {
        QSignalSpy armed(m_link, &MySerialPort::vehicleArmed);
        QSignalSpy disarmed(m_link, &MySerialPort::vehicleDisArmed);
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        // base modes: disarmed twice, armed in stabilise, armed in another
        // mode (no manual input), disarmed with the guided bit.
        const int modes[] = {0x51, 0x51, 0xD9, 0xC1, 0x81, 0x59};
        const int armedAfter[] = {0, 0, 1, 1, 1, 1};
        const int disarmedAfter[] = {0, 0, 0, 0, 0, 1};
        const char *texts[] = {"DISARMED", "DISARMED", "ARMED", "ARMED", "ARMED", "DISARMED"};
        // Start from a known state.
        m_sim->setBaseMode(0x51);
        m_sim->sendHeartbeat();
        QVERIFY(heartbeats.wait(kWait));
        armed.clear();
        disarmed.clear();
        for (int i = 0; i < 6; ++i) {
            const int before = heartbeats.count();
            m_sim->setBaseMode(uint8_t(modes[i]));
            m_sim->sendHeartbeat();
            QTRY_COMPARE_WITH_TIMEOUT(heartbeats.count(), before + 1, kWait);
            QCOMPARE(armed.count(), armedAfter[i]);
            QCOMPARE(disarmed.count(), disarmedAfter[i]);
            QCOMPARE(UIUpdater::getInstance()->vehicleArmingStatus(), QString::fromLatin1(texts[i]));
        }
        m_sim->setBaseMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
    }

    // An acknowledgement is matched with the number as it was sent.
    void commandAcknowledgedWithOffset()
    {
        QSignalSpy flash(MavlinkAdapter::getInstance(), &MavlinkAdapter::bootloaderFlashResult);
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
        MavlinkAdapter::getInstance()->requestBootloaderUpdate();
        QVERIFY(flash.wait(kWait));
        QCOMPARE(flash.at(0).at(0).toBool(), true);
        m_sim->setCommandResult(4);
        MavlinkAdapter::getInstance()->requestBootloaderUpdate();
        QVERIFY(flash.wait(kWait));
        QCOMPARE(flash.at(1).at(0).toBool(), false);
        QCOMPARE(flash.at(1).at(1).toInt(), 4);
        m_sim->setCommandResult(MAV_RESULT_ACCEPTED);
        if (m_offset != 0) {
            mavlink_command_ack_t a {};
            a.command = 42650; // the standard number, as a vehicle without the offset would say
            feed(SIM_FRAME(*m_sim, COMMAND_ACK, a));
            QCOMPARE(flash.count(), 2);
        }
    }

    void commanderDroneIdReply_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("taken");
        QTest::newRow("letters, digits, - and _") << QByteArray("SKY-0042_a") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("path") << QByteArray("../../etc") << false;
        QTest::newRow("blank inside") << QByteArray("AB 12") << false;
        // The whole data field, no zero byte.
        QTest::newRow("100 characters") << QByteArray(100, 'A') << true;
    }

    // The vehicle's drone-id reply on the key channel becomes the drone id,
    // unless it could not safely name a file.
    void commanderDroneIdReply()
    {
        QFETCH(QByteArray, id);
        QFETCH(bool, taken);
        m_link->setDroneIdProperty(QStringLiteral("BEFORE"));
        QSignalSpy relayed(m_link, &MySerialPort::mavlinkCommandTransfer);
        mavlink_commander_command_t reply {};
        reply.command = TESK_COMMANDER::kCmdDroneId;
        memcpy(reply.data, id.constData(), size_t(id.size()));
        SIM_SEND(*m_sim, COMMANDER_COMMAND, reply);
        QVERIFY(relayed.wait(kWait));
        QCOMPARE(m_link->droneIdProperty(),
                 taken ? QString::fromLatin1(id) : QStringLiteral("BEFORE"));
    }

    // The checksum reply: 100 data bytes as hex, the first 64 characters the
    // code checksum, the next 64 the data checksum.
    void commanderChecksumReply()
    {
        mavlink_commander_command_t reply {};
        reply.command = TESK_COMMANDER::kReplyFirmwareChecksums | (2 << 8);
        for (int i = 0; i < 100; ++i)
            reply.data[i] = char(i);
        QSignalSpy relayed(m_link, &MySerialPort::mavlinkCommandTransfer);
        SIM_SEND(*m_sim, COMMANDER_COMMAND, reply);
        QVERIFY(relayed.wait(kWait));
        QByteArray code, data;
        for (int i = 0; i < 32; ++i) {
            code.append(char(i));
            data.append(char(32 + i));
        }
        QCOMPARE(m_link->getFirmwareCodeChecksum(), QString::fromLatin1(code.toHex()));
        QCOMPARE(m_link->getFirmwareDataChecksum(), QString::fromLatin1(data.toHex()));
    }

    // A listing reports its own folder's entries, not those of earlier ones.
    void listingHoldsOnlyItsOwnEntries()
    {
        // The drone-id cases before leave the link in doubt of its vehicle
        // (other ids named on it): a transfer waits for the vehicle known,
        // so the listing starts on a fresh link to it.
        if (m_link->vehicleIdentifying()) {
            m_link->closeSerialPort(0);
            QTRY_VERIFY_WITH_TIMEOUT(!isOpen(), kWait);
            connectStation();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->vehicleIdentifying(), kWait);
        FileManager *files = FileManager::instance();
        QSignalSpy done(files, &FileManager::listCommandComplete);
        files->listDirectory(QStringLiteral("TESK"));
        QVERIFY(done.wait(kWait));
        QVERIFY(entryNames(files->getListEntries()).contains(QStringLiteral("boot.txt")));
        m_sim->setFolder(QStringLiteral("TESK/LOGS"), {QStringLiteral("Fa.bin\t10")});
        done.clear();
        files->listDirectory(QStringLiteral("TESK/LOGS"));
        QVERIFY(done.wait(kWait));
        QCOMPARE(files->getListEntries(), (QList<FileDetails> {{QStringLiteral("a.bin"), 10}}));
    }

    void lostAndResumed()
    {
        QSignalSpy lost(m_link, &MySerialPort::commLostFromTransmitter);
        QSignalSpy resumed(m_link, &MySerialPort::resendheartbeatSignal);
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        // A short telemetry timeout for this heartbeat only: the link is lost.
        m_link->setTimeUnitMs(20);
        m_sim->sendHeartbeat();
        QVERIFY(lost.wait(kWait));
        QVERIFY(!m_link->isSerialPortOpen());
        QVERIFY(m_link->isLinkOpen()); // a silent TCP peer is lost, not closed
        // From the next heartbeat on the timeout is out of the way again.
        m_link->setTimeUnitMs(kSlowUnitMs);
        m_sim->sendHeartbeat();
        QVERIFY(resumed.wait(kWait));
        QCOMPARE(resumed.count(), 1);
        QVERIFY(m_link->isSerialPortOpen());
        const int before = heartbeats.count();
        m_sim->sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(heartbeats.count(), before + 1, kWait);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(lost.count(), 1);
        QVERIFY(m_link->isSerialPortOpen());
    }

    // A TCP peer that goes away leaves the station disconnected, and the
    // operator can connect again.
    void tcpPeerGoneAndReconnect()
    {
        QSignalSpy gone(m_link, &MySerialPort::showMessageBoxSerialPortDisconnected);
        m_sim->sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleHeard(), kWait);
        m_sim->closePeer();
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->isSerialPortOpen() && !m_link->isLinkOpen(), kWait);
        QCOMPARE(gone.count(), 1);
        connectStation();
        QVERIFY(m_link->isSerialPortOpen());
    }

    void cleanupTestCase()
    {
        m_link->closeSerialPort(0);
        QVERIFY(!m_link->isLinkOpen());
    }
};

QTEST_GUILESS_MAIN(TestLinkFrames)
#include "tst_linkframes.moc"
