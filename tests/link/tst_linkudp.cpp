// The vehicle link over UDP against the simulated vehicle on 127.0.0.1: peers
// are learned from the vehicle's own datagrams, every frame goes to every
// peer, large bursts are read in parts without loss, the parameter flag keeps
// port 14550 quiet, a link closed by the disconnect timer is opened again by
// the next write, a port that cannot be bound fails the open, and a whole
// parameter download runs through the watchdog's retry.

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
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
        if (!sim->bindUdp(QHostAddress::LocalHost, port))
            return nullptr;
        sim->setUdpPeer(QHostAddress::LocalHost, m_stationPort);
        return sim;
    }

    // The station writes one HEARTBEAT; returns once the given peer has it.
    bool stationReaches(SimVehicle *sim)
    {
        const int before = sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        m_link->writeHeartbeat();
        QElapsedTimer t;
        t.start();
        while (sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() == before && t.elapsed() < kWait)
            QTest::qWait(5);
        return sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > before;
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
        QElapsedTimer t;
        t.start();
        auto seen = [&] {
            for (const QList<QVariant> &args : qAsConst(heard)) {
                const auto msg = qvariant_cast<mavlink_message_t>(args.at(0));
                if (mavlink_msg_heartbeat_get_custom_mode(&msg) == marker)
                    return true;
            }
            return false;
        };
        while (!seen() && t.elapsed() < kWait)
            QTest::qWait(5);
        return seen() && stationReaches(sim);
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

    // Every case starts from a fresh open: no peer known, parameter flag clear.
    void init()
    {
        m_link->setTimeUnitMs(kSlowUnitMs);
        m_link->setHostPort(m_stationPort);
        m_link->setSerialPortParamFlag(0);
        m_link->openSerialPort();
        QVERIFY(m_link->isLinkOpen());
        QVERIFY(m_link->isSerialPortOpen());
        m_sim->clearReceived();
    }

    // Right after the open nobody is a peer: the connection sequence goes
    // nowhere, and the first frame the vehicle gets is the next one written.
    void openSequenceReachesNobody()
    {
        QVERIFY(learned(m_sim));
        const QList<uint32_t> ids = m_sim->receivedIds();
        QCOMPARE(ids, QList<uint32_t>({MAVLINK_MSG_ID_HEARTBEAT}));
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
        // once the vehicle is answered the stranger has been judged too.
        QVERIFY(learned(m_sim));
        if (peer)
            QTRY_VERIFY_WITH_TIMEOUT(stranger.hasPendingDatagrams(), kWait);
        else
            QVERIFY(!stranger.hasPendingDatagrams());
    }

    // Two senders on one address with different ports are two peers, each
    // sent every frame.
    void twoPortsTwoPeers()
    {
        auto second = makeSim();
        QVERIFY(second);
        QVERIFY(learned(m_sim));
        QVERIFY(learned(second.get()));
        m_sim->clearReceived();
        second->clearReceived();
        QVERIFY(stationReaches(m_sim));
        QTRY_COMPARE_WITH_TIMEOUT(second->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size(), 1, kWait);
    }

    void parameterFlagAndPort14550_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("flag clear") << 0;
        QTest::newRow("flag set") << 1;
    }

    // While the parameter flag is set a peer on port 14550 gets nothing; a
    // peer on any other port gets every frame.
    void parameterFlagAndPort14550()
    {
        QFETCH(int, flag);
        auto on14550 = makeSim(14550);
        if (!on14550)
            QSKIP("port 14550 is in use on this machine");
        QVERIFY(learned(on14550.get()));
        QVERIFY(learned(m_sim));
        on14550->clearReceived();
        m_link->setSerialPortParamFlag(flag);
        QVERIFY(stationReaches(m_sim));
        if (flag == 0)
            QTRY_COMPARE_WITH_TIMEOUT(on14550->received().size(), 1, kWait);
        else
            QCOMPARE(on14550->received().size(), 0);
    }

    // Datagrams of more than 20480 bytes waiting at once are read in several
    // bursts, and nothing of them is lost: a whole download arrives this way
    // without a single re-request.
    void largeBurstReadInParts()
    {
        constexpr int kCount = 800;
        constexpr int kPerDatagram = 40;
        QList<SimVehicle::Param> params;
        for (int i = 0; i < kCount; ++i)
            params.append({QStringLiteral("P_%1").arg(i, 4, 10, QLatin1Char('0')), float(i),
                           MAV_PARAM_TYPE_REAL32});
        m_sim->setParameters(params);
        QVERIFY(learned(m_sim));
        // A lost frame would then show as an immediate re-request once the
        // last index is in, never as a late one from the timer.
        m_link->setMissingIndexIntervalMs(kSlowUnitMs);
        MavlinkAdapter::getInstance()->refreshParameters();
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        // The answer to the list request is sent by hand, all at once.
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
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
        m_link->setMissingIndexIntervalMs(100);
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, {});
        m_sim->setParameters({});
    }

    // The disconnect timer closes a UDP link but leaves it connected; the next
    // write binds a new socket, and the peers must be learned again.
    void closedByDisconnectTimerReopenedByWrite()
    {
        QVERIFY(learned(m_sim));
        m_link->disconnectDevice(); // what the disconnect timer runs
        QVERIFY(!m_link->isLinkOpen());
        QVERIFY(m_link->isSerialPortOpen());
        m_sim->clearReceived();
        m_link->writeHeartbeat();
        QVERIFY(m_link->isLinkOpen());
        QVERIFY(learned(m_sim));
        QCOMPARE(m_sim->receivedIds(), QList<uint32_t>({MAVLINK_MSG_ID_HEARTBEAT}));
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

    // Over UDP the open sequence reaches nobody; the parameter watchdog sends
    // the requests again once the vehicle is a peer, and the download runs.
    void downloadThroughWatchdogRetry()
    {
        m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                              {QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_INT8}});
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        m_link->setTimeUnitMs(20);
        m_link->openSerialPort(); // the watchdog takes the short unit at the open
        m_sim->startHeartbeats(20);
        QVERIFY(done.wait(kWait));
        m_sim->stopHeartbeats();
        m_link->setTimeUnitMs(kSlowUnitMs);
        QCOMPARE(m_link->paramTableSize(), 2);
        QVERIFY(!m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM).isEmpty());
        m_sim->setParameters({});
    }

    void cleanupTestCase()
    {
        m_link->closeSerialPort(0);
        QVERIFY(!m_link->isLinkOpen());
    }
};

QTEST_GUILESS_MAIN(TestLinkUdp)
#include "tst_linkudp.moc"
