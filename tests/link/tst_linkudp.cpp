// The vehicle link over UDP against the simulated vehicle on 127.0.0.1: peers
// are learned from the vehicle's own datagrams, the first peer is sent the
// opening requests at once and the download and folder listing follow without
// the watchdog, every frame goes to every peer, large bursts are read in parts
// without loss, a peer on port 14550 is heard like any other, a link closed by
// the disconnect timer is opened again by the next write, a port that cannot
// be bound fails the open, the watchdog's retry still downloads when the
// opening list request is lost, the operator's stream rates (a negative one
// leaves its stream out), the range of the host port and where a sender on this
// machine is answered.

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "UdpTransport.h"
#include "Wiring.h"

namespace {
constexpr int kSlowUnitMs = 100000; // link timers out of the way
constexpr int kWait = 5000;

quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return 0;
    return probe.localPort();
}

// The requests a connection opens with, in the order they leave.
const QList<uint32_t> kOpening {0, 76, 76, 76, 66, 66, 66, 66, 66, 66, 66, 66, 66, 110, 21};

enum StrangerFrame { VehicleAutopilot, VehicleGimbal, OtherSystem, Junk, BadChecksum };
} // namespace

class TestLinkUdp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MySerialPort *m_link = nullptr;
    SimVehicle *m_sim = nullptr;
    quint16 m_stationPort = 0;
    int m_mask = 0;

    std::unique_ptr<SimVehicle> makeSim(quint16 port = 0)
    {
        auto sim = std::make_unique<SimVehicle>();
        sim->setMask(uint8_t(m_mask));
        sim->setCommandOffset(uint16_t(linktest::wantedOffset()));
        // What the cases count is what the link sends once (the opening
        // requests); the question of who the vehicle is comes again at its
        // own pace to every peer.
        sim->setRecordsIdentityQuestions(false);
        if (!sim->bindUdp(QHostAddress::LocalHost, port))
            return nullptr;
        sim->setUdpPeer(QHostAddress::LocalHost, m_stationPort);
        return sim;
    }

    static bool hasFrame(const SimVehicle *sim, uint32_t msgId, int seq)
    {
        for (const SimVehicle::Received &r : sim->receivedOf(msgId))
            if (r.msg.seq == seq && r.msg.sysid == 255)
                return true;
        return false;
    }

    // The station writes one HEARTBEAT; returns its sequence number once the
    // given peer has it, -1 if it never does. The number marks that very
    // frame: every frame of the station carries the next one.
    int stationReaches(SimVehicle *sim)
    {
        const int seq = m_link->nextOutboundSequence();
        m_link->writeHeartbeat();
        QElapsedTimer t;
        t.start();
        while (!hasFrame(sim, MAVLINK_MSG_ID_HEARTBEAT, seq) && t.elapsed() < kWait)
            QTest::qWait(5);
        return hasFrame(sim, MAVLINK_MSG_ID_HEARTBEAT, seq) ? seq : -1;
    }

    // The vehicle speaks once (a heartbeat marked by its custom mode); once the
    // station has read it, the station's next frame must reach the vehicle.
    bool learned(SimVehicle *sim)
    {
        static uint32_t marker = 1000;
        ++marker;
        QSignalSpy heard(m_link, &MySerialPort::heartbeatSignal);
        sim->setCustomMode(marker);
        sim->sendHeartbeat();
        auto seen = [&] {
            for (const QList<QVariant> &args : qAsConst(heard)) {
                const auto msg = qvariant_cast<mavlink_message_t>(args.at(0));
                if (mavlink_msg_heartbeat_get_custom_mode(&msg) == marker)
                    return true;
            }
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (!seen() && t.elapsed() < kWait)
            QTest::qWait(5);
        return seen() && stationReaches(sim) >= 0;
    }

    // Nothing of a sender still to come: no folder request waiting for its
    // answer (it would be sent again) and no checksum request waiting for the
    // end of a burst.
    void sendersQuiet()
    {
        QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!MavlinkAdapter::getInstance()->isChecksumRequestPending(), kWait);
    }

    // The vehicle becomes the link's first peer, gets the opening requests,
    // and everything it answered has been handled.
    void connectVehicle(SimVehicle *sim)
    {
        QVERIFY(m_link->openingRequestsWaiting());
        QVERIFY(learned(sim));
        QVERIFY(!m_link->openingRequestsWaiting());
        QVERIFY(!sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty());
        sendersQuiet();
        QSignalSpy text(m_link, &MySerialPort::mavlinkStatusText);
        sim->sendStatusText(QStringLiteral("sync"));
        QVERIFY(text.wait(kWait));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        m_mask = linktest::wantedMask();
        installSubsystemHooks();
        QCOMPARE(int(LinkConstants::linkByteMask()), m_mask);

        m_stationPort = freeUdpPort();
        QVERIFY(m_stationPort != 0);
        m_link = MySerialPort::getInstance();
        m_link->setTimeUnitMs(kSlowUnitMs);
        m_link->setInterFace(MySerialPort::UdpKind);
        m_link->setHostPort(m_stationPort);
        m_sim = makeSim().release();
        QVERIFY(m_sim);
        m_sim->setParent(this);
    }

    // Every case starts from a fresh open: no peer known, the opening requests
    // waiting, nothing of an earlier case still on its way to the vehicle.
    void init()
    {
        m_link->setTimeUnitMs(kSlowUnitMs);
        m_link->setMissingIndexIntervalMs(100);
        m_link->setHostPort(m_stationPort);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, {});
        m_sim->setParameters({});
        m_sim->setRecordsIdentityQuestions(false);
        sendersQuiet();
        m_link->openSerialPort();
        QVERIFY(m_link->isLinkOpen());
        QVERIFY(m_link->isSerialPortOpen());
        QCOMPARE(m_link->getSerialPortParamFlag(), 0);
        m_sim->readPendingDatagrams();
        m_sim->clearReceived();
    }

    // Right after the open nobody is a peer and nothing goes out to anyone.
    // The vehicle's first datagram makes it a peer and brings it the whole
    // opening sequence at once, in the order of the other link kinds; a peer
    // learned later is not sent it again.
    void openingSequenceGoesToTheFirstPeer()
    {
        // The first question of who the vehicle is belongs to the sequence.
        m_sim->setRecordsIdentityQuestions(true);
        QVERIFY(m_link->openingRequestsWaiting());
        QVERIFY(learned(m_sim));
        QVERIFY(!m_link->openingRequestsWaiting());
        const QList<uint32_t> ids = m_sim->receivedIds();
        QVERIFY2(ids.size() > kOpening.size(), qPrintable(QString::number(ids.size())));
        QCOMPARE(ids.mid(0, kOpening.size()), kOpening);
        mavlink_param_request_list_t list;
        mavlink_msg_param_request_list_decode(
            &m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).first().msg, &list);
        QCOMPARE(int(list.target_system), 1);
        QCOMPARE(int(list.target_component), 1);

        auto second = makeSim();
        QVERIFY(second);
        QVERIFY(learned(second.get()));
        for (uint32_t id : kOpening.mid(1))
            QVERIFY2(second->receivedOf(id).isEmpty(), qPrintable(QString::number(id)));
    }

    // A UDP connection downloads the parameters and lists the maker folder
    // as soon as the vehicle speaks: the watchdog, five link seconds of
    // 100 s here, plays no part, and the list is asked for once.
    void connectDownloadsAtOnce()
    {
        const QList<SimVehicle::Param> params {{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                                               {QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_INT8},
                                               {QStringLiteral("RATE_RLL_P"), 0.135f, MAV_PARAM_TYPE_REAL32}};
        m_sim->setParameters(params);
        m_sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("Dlogs"), QStringLiteral("DTERRAIN")});
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy listed(FileManager::instance(), &FileManager::listCommandComplete);
        QSignalSpy error(m_link, &MySerialPort::commLinkError);
        m_sim->sendHeartbeat();
        QVERIFY(done.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, kWait);
        QCOMPARE(entryNames(FileManager::instance()->getListEntries()),
                 (QStringList {QStringLiteral("Dlogs"), QStringLiteral("DTERRAIN")}));
        QCOMPARE(m_link->paramTableSize(), params.size());
        QCOMPARE(m_link->updateProgressBarValue(), 1.0f);
        QCOMPARE(m_link->getSerialPortParamFlag(), 1);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size(), 1);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).size(), 9);
        QCOMPARE(error.count(), 0);
    }

    void senderBecomesPeer_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("peer");
        QTest::newRow("vehicle autopilot") << int(VehicleAutopilot) << true;
        QTest::newRow("vehicle gimbal") << int(VehicleGimbal) << true;
        QTest::newRow("other system") << int(OtherSystem) << false;
        QTest::newRow("junk") << int(Junk) << false;
        QTest::newRow("bad checksum") << int(BadChecksum) << false;
    }

    // A sender is answered only once a datagram of its held a valid frame of
    // the vehicle (system 1, any component).
    void senderBecomesPeer()
    {
        QFETCH(int, frame);
        QFETCH(bool, peer);
        SimVehicle framer;
        mavlink_heartbeat_t hb {};
        hb.type = MAV_TYPE_GIMBAL;
        QByteArray bytes;
        switch (frame) {
        case VehicleAutopilot: framer.setIds(1, 1); break;
        case VehicleGimbal: framer.setIds(1, MAV_COMP_ID_GIMBAL); break;
        case OtherSystem: framer.setIds(2, 1); break;
        default: break;
        }
        bytes = SIM_FRAME(framer, HEARTBEAT, hb);
        if (frame == Junk)
            bytes = QByteArray("not a frame at all");
        if (frame == BadChecksum)
            bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x5a);

        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QHostAddress::LocalHost), 0));
        stranger.writeDatagram(linktest::masked(bytes, m_mask), QHostAddress::LocalHost,
                               m_stationPort);
        // The vehicle's heartbeat is queued behind the stranger's datagram, so
        // once the vehicle is answered the stranger has been judged too, and
        // anything sent to it is already in its socket.
        QVERIFY(learned(m_sim));
        QCOMPARE(stranger.hasPendingDatagrams(), peer);
    }

    // A sender whose datagram waits behind a burst of the vehicle's is still
    // judged by its own frames: the vehicle's stand-in on a second port,
    // heard right after many kilobytes of status texts, becomes a peer.
    void senderBehindABurstBecomesPeer()
    {
        QVERIFY(learned(m_sim));
        QByteArray burst;
        for (int i = 0; i < 300; ++i) {
            mavlink_statustext_t t {};
            const QByteArray text = QByteArray("burst text ") + QByteArray::number(i);
            memcpy(t.text, text.constData(), size_t(text.size()));
            t.severity = MAV_SEVERITY_INFO;
            burst.append(SIM_FRAME(*m_sim, STATUSTEXT, t));
            if (burst.size() > 1200) {
                m_sim->sendRaw(burst);
                burst.clear();
            }
        }
        if (!burst.isEmpty())
            m_sim->sendRaw(burst);
        SimVehicle framer;
        framer.setIds(1, 1);
        mavlink_heartbeat_t hb {};
        hb.type = MAV_TYPE_QUADROTOR;
        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QHostAddress::LocalHost), 0));
        stranger.writeDatagram(linktest::masked(SIM_FRAME(framer, HEARTBEAT, hb), m_mask),
                               QHostAddress::LocalHost, m_stationPort);
        // The vehicle speaks after the stranger: once the station answers it,
        // the stranger's datagram has been judged, and every frame the station
        // sends from then on goes to every peer.
        QVERIFY(learned(m_sim));
        QTRY_VERIFY_WITH_TIMEOUT(stranger.hasPendingDatagrams(), kWait);
    }

    // Two senders on one address with different ports are two peers, each
    // sent every frame.
    void twoPortsTwoPeers()
    {
        auto second = makeSim();
        QVERIFY(second);
        QVERIFY(learned(m_sim));
        QVERIFY(learned(second.get()));
        const int seq = stationReaches(m_sim);
        QVERIFY(seq >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(hasFrame(second.get(), MAVLINK_MSG_ID_HEARTBEAT, seq), kWait);
    }

    void parameterFlagAndPort14550_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("flag clear") << 0;
        QTest::newRow("flag set") << 1;
    }

    // Only the vehicle (or a forwarder of its frames) becomes a peer, so a
    // peer on port 14550 is heard like any other, whether or not a parameter
    // has arrived: silenced, it would get no heartbeat and no re-request.
    void parameterFlagAndPort14550()
    {
        QFETCH(int, flag);
        auto on14550 = makeSim(14550);
        if (!on14550)
            QSKIP("port 14550 is in use on this machine");
        QVERIFY(learned(on14550.get()));
        QVERIFY(learned(m_sim));
        m_link->setSerialPortParamFlag(flag);
        const int probe = stationReaches(m_sim);
        QVERIFY(probe >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(hasFrame(on14550.get(), MAVLINK_MSG_ID_HEARTBEAT, probe), kWait);
        m_link->setSerialPortParamFlag(0);
    }

    // Datagrams of more than 20480 bytes waiting at once are read in several
    // bursts, and nothing of them is lost: a whole download arrives this way
    // without a single re-request.
    void largeBurstReadInParts()
    {
        constexpr int kCount = 800;
        constexpr int kPerDatagram = 40;
        connectVehicle(m_sim);
        QList<SimVehicle::Param> params;
        for (int i = 0; i < kCount; ++i)
            params.append({QStringLiteral("P_%1").arg(i, 4, 10, QLatin1Char('0')), float(i),
                           MAV_PARAM_TYPE_REAL32});
        m_sim->setParameters(params);
        // A lost frame would then show as an immediate re-request once the
        // last index is in, never as a late one from the timer.
        m_link->setMissingIndexIntervalMs(kSlowUnitMs);
        // The answer to the list request is sent by hand, all at once.
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        m_sim->clearReceived();
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        MavlinkAdapter::getInstance()->refreshParameters();
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty(),
                                 kWait);
        int bytes = 0;
        QByteArray datagram;
        for (int i = 0; i < kCount; ++i) {
            mavlink_param_value_t v {};
            const QByteArray name = params.at(i).name.toLatin1();
            memcpy(v.param_id, name.constData(), size_t(name.size()));
            v.param_value = params.at(i).value;
            v.param_type = MAV_PARAM_TYPE_REAL32;
            v.param_count = kCount;
            v.param_index = uint16_t(i);
            datagram.append(SIM_FRAME(*m_sim, PARAM_VALUE, v));
            if ((i + 1) % kPerDatagram == 0 || i + 1 == kCount) {
                m_sim->sendRaw(datagram);
                bytes += datagram.size();
                datagram.clear();
            }
        }
        QVERIFY(bytes > 20480);
        QVERIFY(done.wait(kWait));
        QCOMPARE(m_link->paramTableSize(), kCount);
        QVERIFY(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ).isEmpty());
    }

    // The disconnect timer closes a UDP link but leaves it connected; the next
    // write binds a new socket and reaches nobody, the peers must be learned
    // again, and the connection's opening requests are not sent a second time.
    void closedByDisconnectTimerReopenedByWrite()
    {
        connectVehicle(m_sim);
        m_link->disconnectDevice(); // what the disconnect timer runs
        QVERIFY(!m_link->isLinkOpen());
        QVERIFY(m_link->isSerialPortOpen());
        m_sim->clearReceived();
        const int unheard = m_link->nextOutboundSequence();
        m_link->writeHeartbeat();
        QVERIFY(m_link->isLinkOpen());
        QVERIFY(learned(m_sim));
        QVERIFY(!hasFrame(m_sim, MAVLINK_MSG_ID_HEARTBEAT, unheard));
        for (uint32_t id : kOpening.mid(1))
            QVERIFY2(m_sim->receivedOf(id).isEmpty(), qPrintable(QString::number(id)));
    }

    // A port held by another program: the open fails and says so, and the
    // station stays disconnected.
    void portInUseFailsTheOpen()
    {
        m_link->closeSerialPort(0);
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        QSignalSpy unable(m_link, &MySerialPort::showMessageBoxUnableToConnectSeralPort);
        QSignalSpy connected(m_link, &MySerialPort::showMessageBoxToConnectSerialPort);
        m_link->setHostPort(holder.localPort());
        m_link->openSerialPort();
        QCOMPARE(unable.count(), 1);
        QCOMPARE(connected.count(), 0);
        QVERIFY(!m_link->isLinkOpen());
        QVERIFY(!m_link->isSerialPortOpen());
    }

    // The opening list request is lost: no parameter arrives, and the
    // watchdog's retry sends the streams and the list request again to the
    // peer, and the download runs.
    void downloadThroughWatchdogRetry()
    {
        m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                              {QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_INT8}});
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        connectVehicle(m_sim);
        QCOMPARE(m_link->getSerialPortParamFlag(), 0);
        QCOMPARE(m_link->paramTableSize(), 0);
        const int streams = m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).size();
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, {});
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->isParamDownload(); // what the watchdog runs
        QVERIFY(done.wait(kWait));
        QCOMPARE(m_link->paramTableSize(), 2);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size(), 2);
        QCOMPARE(m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).size(), streams + 9);
    }

    void chosenRates_data()
    {
        QTest::addColumn<QList<int>>("rates"); // sensors, RC, position, attitude
        QTest::addColumn<QList<int>>("streams"); // the requests, id then rate
        const QList<int> fixed {0, 3};
        const QList<int> tail {2, 1, 10, 10, 11, 10, 12, 3};
        QTest::newRow("defaults") << QList<int> {2, 2, 3, 4}
                                  << fixed + QList<int> {1, 2, 3, 2, 6, 3, 4, 4} + tail;
        QTest::newRow("attitude -1") << QList<int> {2, 2, 3, -1}
                                     << fixed + QList<int> {1, 2, 3, 2, 6, 3} + tail;
        QTest::newRow("all -1") << QList<int> {-1, -1, -1, -1} << fixed + tail;
        QTest::newRow("0 stops") << QList<int> {0, 2, 0, 4}
                                 << fixed + QList<int> {1, 0, 3, 2, 6, 0, 4, 4} + tail;
        QTest::newRow("above 255: low byte") << QList<int> {300, 2, 3, 256}
                                             << fixed + QList<int> {1, 44, 3, 2, 6, 3, 4, 0} + tail;
    }

    // The rates chosen on the advanced panel, in the opening requests and in
    // the watchdog's retry alike.
    void chosenRates()
    {
        QFETCH(QList<int>, rates);
        QFETCH(QList<int>, streams);
        m_link->setDataStreamRate(rates.at(0), rates.at(1), rates.at(2), rates.at(3), 2, 1);
        auto requested = [this] {
            QList<int> out;
            for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM)) {
                mavlink_request_data_stream_t d;
                mavlink_msg_request_data_stream_decode(&r.msg, &d);
                out << d.req_stream_id << d.req_message_rate;
            }
            return out;
        };
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        connectVehicle(m_sim);
        const QList<int> opening = requested();
        m_sim->clearReceived();
        m_link->isParamDownload(); // the watchdog finds no parameter and asks again
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).isEmpty(), kWait);
        const QList<int> retry = requested();
        m_link->setDataStreamRate(2, 2, 3, 4, 2, 2);
        QCOMPARE(opening, streams);
        QCOMPARE(retry, streams);
    }

    void hostPortRange_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("taken");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("65535") << 65535 << true;
        QTest::newRow("65536") << 65536 << false;
        QTest::newRow("70000") << 70000 << false;
        QTest::newRow("-1") << -1 << false;
    }

    // A port outside 1 to 65535 is refused whole, never cut to 16 bits.
    void hostPortRange()
    {
        QFETCH(int, port);
        QFETCH(bool, taken);
        QVERIFY(m_link->setHostPort(m_stationPort));
        QCOMPARE(m_link->setHostPort(port), taken);
        QCOMPARE(m_link->getHostPort(), taken ? port : int(m_stationPort));
        QVERIFY(m_link->setHostPort(m_stationPort));
    }

    void answerAddress_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QString>("answered");
        const QStringList machine {"127.0.0.1", "192.168.1.7", "fe80::1", "10.1.2.3"};
        QTest::newRow("one of the machine's addresses") << "192.168.1.7" << machine << "127.0.0.1";
        QTest::newRow("another one") << "10.1.2.3" << machine << "127.0.0.1";
        QTest::newRow("the loopback address") << "127.0.0.1" << machine << "127.0.0.1";
        QTest::newRow("written as IPv6") << "::ffff:192.168.1.7" << machine << "127.0.0.1";
        QTest::newRow("a vehicle elsewhere") << "192.168.1.50" << machine << "192.168.1.50";
        QTest::newRow("no local list") << "192.168.1.7" << QStringList {} << "192.168.1.7";
    }

    // A simulator on this machine that sends from any of its addresses is
    // answered at 127.0.0.1 (the port stays its own); anyone else where it
    // sent from.
    void answerAddress()
    {
        QFETCH(QString, sender);
        QFETCH(QStringList, local);
        QFETCH(QString, answered);
        QList<QHostAddress> addresses;
        for (const QString &a : local)
            addresses.append(QHostAddress(a));
        QCOMPARE(UdpTransport::answerAddress(QHostAddress(sender), addresses), QHostAddress(answered));
    }

    void cleanupTestCase()
    {
        m_link->closeSerialPort(0);
        QVERIFY(!m_link->isLinkOpen());
    }
};

QTEST_GUILESS_MAIN(TestLinkUdp)
#include "tst_linkudp.moc"
