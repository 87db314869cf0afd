// Closing and opening the link again in one run, on every link kind with a
// transport the suite can drive (TCP, a pseudo-terminal as the serial port,
// UDP), against the simulated vehicle: each connection starts with the
// parameter flag and the download state cleared, downloads the set the
// vehicle has at that moment, and its watchdog acts on a silent vehicle again.
// Bluetooth is not among them: its link is a stand-in with no transport yet.

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <memory>

#include "CommLinkSettings.h"
#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace {
constexpr int kSlowUnitMs = 100000; // link timers out of the way
constexpr int kShortUnitMs = 100;   // watchdog 500 ms, UDP disconnect check 600 ms
constexpr int kWait = 10000;

enum Kind { Tcp, Serial, Udp };

QList<SimVehicle::Param> makeParams(int count, const QString &prefix)
{
    QList<SimVehicle::Param> out;
    for (int i = 0; i < count; ++i)
        out.append({prefix + QString::number(i), i + 0.5f, MAV_PARAM_TYPE_REAL32});
    return out;
}
} // namespace

Q_DECLARE_METATYPE(Kind)

class TestLinkReconnect : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MySerialPort *m_link = nullptr;
    quint16 m_udpPort = 0;

    std::unique_ptr<SimVehicle> makeVehicle(Kind kind)
    {
        auto sim = std::make_unique<SimVehicle>();
        sim->setMask(uint8_t(linktest::wantedMask()));
        sim->setCommandOffset(uint16_t(linktest::wantedOffset()));
        bool ok = false;
        switch (kind) {
        case Tcp:
            ok = sim->listenTcp();
            m_link->setInterFace(MySerialPort::TcpKind);
            m_link->setHostAddr(QStringLiteral("127.0.0.1"));
            m_link->setHostPort(sim->tcpPort());
            break;
        case Serial: {
            ok = sim->openPty();
            const QString path = sim->ptyPath();
            SerialPortLister::setProvider([path] {
                return QList<SerialPortEntry> {{path, QStringLiteral("pty"), 0}};
            });
            CommLinkSettings::getInstance()->connectSerialPort(path, 57600, 8, 0, 0);
            m_link->setInterFace(MySerialPort::SerialKind);
            break;
        }
        case Udp:
            ok = sim->bindUdp(QHostAddress::LocalHost);
            sim->setUdpPeer(QHostAddress::LocalHost, m_udpPort);
            m_link->setInterFace(MySerialPort::UdpKind);
            m_link->setHostPort(m_udpPort);
            break;
        }
        return ok ? std::move(sim) : nullptr;
    }

    // Opens the link; the vehicle then beats, as it must for the station to
    // ask it anything (and over UDP to know where it is). A TCP vehicle
    // beats to its new listener by itself.
    void open(Kind kind, SimVehicle *sim)
    {
        QTRY_COMPARE_WITH_TIMEOUT(FileManager::instance()->operation(), int(FileManager::Idle), kWait);
        m_link->openSerialPort();
        QVERIFY(m_link->isLinkOpen());
        QVERIFY(m_link->isSerialPortOpen());
        QCOMPARE(m_link->getSerialPortParamFlag(), 0);
        QCOMPARE(m_link->openingRequestsWaiting(), kind == Udp);
        if (kind != Tcp)
            sim->sendHeartbeat();
    }

    // A vehicle that says only what the case writes to it, whatever the
    // station asks.
    QTcpSocket *openToQuietVehicle(QTcpServer &server)
    {
        if (!server.listen(QHostAddress::LocalHost))
            return nullptr;
        m_link->setInterFace(MySerialPort::TcpKind);
        m_link->setHostAddr(QStringLiteral("127.0.0.1"));
        m_link->setHostPort(server.serverPort());
        m_link->openSerialPort();
        return server.waitForNewConnection(kWait) ? server.nextPendingConnection() : nullptr;
    }

    void verifyTables(const QList<SimVehicle::Param> &set)
    {
        QCOMPARE(m_link->paramTableSize(), set.size());
        for (int i = 0; i < set.size(); ++i) {
            QCOMPARE(m_link->paramIndexOf(set.at(i).name), i);
            QCOMPARE(m_link->paramValueText(i).toFloat(), set.at(i).value);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        m_udpPort = probe.localPort();
        m_link = MySerialPort::getInstance();
    }

    void init() { m_link->setTimeUnitMs(kSlowUnitMs); }

    void cleanup()
    {
        m_link->closeSerialPort(0);
        m_link->setTimeUnitMs(kSlowUnitMs);
    }

    void reconnectDownloadsAgain_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("tcp") << Tcp;
        QTest::newRow("serial (pty)") << Serial;
        QTest::newRow("udp") << Udp;
    }

    // Two connections, one after the other, each downloading the set the
    // vehicle then has; then a third to a vehicle that leaves the list request
    // unanswered: the watchdog reports it (over UDP: asks again), although an
    // earlier connection of the run had its parameters.
    void reconnectDownloadsAgain()
    {
        QFETCH(Kind, kind);
        auto sim = makeVehicle(kind);
        QVERIFY(sim);
        for (int round = 0; round < 2; ++round) {
            const QList<SimVehicle::Param> set =
                makeParams(3 + 4 * round, QStringLiteral("R%1_").arg(round));
            sim->setParameters(set);
            QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
            open(kind, sim.get());
            QVERIFY2(done.wait(kWait), qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(done.count(), 1);
            verifyTables(set);
            QCOMPARE(m_link->updateProgressBarValue(), 1.0f);
            QCOMPARE(m_link->waitingParamCount(), 0);
            QCOMPARE(m_link->getSerialPortParamFlag(), 1);
            m_link->closeSerialPort(0);
            QVERIFY(!m_link->isLinkOpen());
            QVERIFY(!MavlinkAdapter::getInstance()->isParamRefreshRequested());
        }

        sim->clearReceived();
        sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [](const mavlink_message_t &) { return true; });
        QSignalSpy error(m_link, &MySerialPort::commLinkError);
        m_link->setTimeUnitMs(kShortUnitMs);
        open(kind, sim.get());
        if (kind == Udp) {
            // The watchdog fires before the disconnect check (5 against 6
            // link seconds) and sends the requests again to the peer.
            QTRY_VERIFY_WITH_TIMEOUT(sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size() >= 2, kWait);
            QCOMPARE(error.count(), 0);
        } else {
            QVERIFY(error.wait(kWait));
            QCOMPARE(error.count(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(sim->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_LIST).size(), 1, kWait);
        }
        QCOMPARE(m_link->getSerialPortParamFlag(), 0);
        QCOMPARE(m_link->paramTableSize(), 0);
    }

    // A vehicle heard on one connection is not heard on the next until it
    // beats there: a peer that never beats and then drops is no vehicle
    // lost, whatever the connection before it heard.
    void nextConnectionStartsUnheard()
    {
        auto heard = makeVehicle(Tcp);
        QVERIFY(heard);
        heard->setParameters(makeParams(2, QStringLiteral("H_")));
        open(Tcp, heard.get());
        QTRY_VERIFY_WITH_TIMEOUT(heard->hasPeer(), kWait);
        heard->sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleHeard(), kWait);
        m_link->closeSerialPort(0);

        auto silent = makeVehicle(Tcp);
        QVERIFY(silent);
        silent->setBeatsToNewListener(false);
        QSignalSpy lostWords(m_link, &MySerialPort::showMessageBoxSerialPortDisconnected);
        QSignalSpy rebootWords(m_link, &MySerialPort::manualRebootSignal);
        open(Tcp, silent.get());
        QVERIFY(!m_link->vehicleHeard());
        QTRY_VERIFY_WITH_TIMEOUT(silent->hasPeer(), kWait);
        silent->closePeer();
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->isLinkOpen(), kWait);
        // Said in its own words: no vehicle was ever lost.
        QCOMPARE(lostWords.count(), 1);
        QCOMPARE(m_link->linkEndKey(), QStringLiteral("linkEndedBeforeVehicle"));
        QCOMPARE(rebootWords.count(), 0);
        QVERIFY(!m_link->vehicleHeard());
    }

    // A link closed in the middle of a long frame (a log download cut off)
    // leaves the frame unfinished; the next link's first bytes are its own
    // and not the rest of that frame: its vehicle's one heartbeat is heard.
    void frameCutOffByCloseIsNotContinuedByTheNextLink()
    {
        // The first vehicle says one heartbeat and the head of a LOG_DATA
        // frame (97 bytes of payload promised), in one write so that the
        // heartbeat's arrival proves the head was read, and then nothing
        // more, whatever the station asks.
        QTcpServer first;
        QTcpSocket *peer = openToQuietVehicle(first);
        QVERIFY(peer);
        QByteArray bytes = linktest::autopilotHeartbeat();
        const char head[] = {char(MAVLINK_STX), char(MAVLINK_MSG_ID_LOG_DATA_LEN), 0, 0, 7, 1,
                             char(MAV_COMP_ID_AUTOPILOT1), char(MAVLINK_MSG_ID_LOG_DATA), 0, 0};
        bytes.append(head, int(sizeof head));
        peer->write(linktest::masked(bytes, linktest::wantedMask()));
        QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleHeard(), kWait);
        m_link->closeSerialPort(0);
        QVERIFY(!m_link->vehicleHeard());

        // The next vehicle beats once, when the station first speaks to it.
        auto next = makeVehicle(Tcp);
        QVERIFY(next);
        open(Tcp, next.get());
        QTRY_VERIFY_WITH_TIMEOUT(next->hasPeer(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleHeard(), kWait);
    }

    // A stall of the station that holds the silence check past its moment
    // lets the check wait on by the stall, once: the vehicle's frames after
    // it are judged against the whole silence bound again, not the stall's
    // length. Times are measured, never waited for: a loaded machine only
    // makes the silence after the last frame look longer.
    void stallDoesNotShortenTheSilenceBound()
    {
        // The telemetry bound, which every link kind keeps: two units.
        constexpr int kUnitMs = 300;
        constexpr int kStallMs = 300;
        const int keptTimeout = m_link->getTelemTimeOut();
        m_link->setTelemTimeOut(2);
        auto restore = qScopeGuard([this, keptTimeout] { m_link->setTelemTimeOut(keptTimeout); });
        m_link->setTimeUnitMs(kUnitMs);
        const int bound = 2 * kUnitMs;

        // The stall must begin before the check's moment and end after it;
        // a machine too loaded to place it so gets another try.
        QTcpServer server;
        QTcpSocket *peer = nullptr;
        QElapsedTimer clock;
        bool placed = false;
        for (int attempt = 0; attempt < 5 && !placed; ++attempt) {
            m_link->closeSerialPort(0);
            server.close();
            peer = openToQuietVehicle(server);
            QVERIFY(peer);
            peer->write(linktest::masked(linktest::autopilotHeartbeat(), linktest::wantedMask()));
            clock.start();
            while (!m_link->vehicleHeard() && clock.elapsed() < kWait)
                QCoreApplication::processEvents();
            QVERIFY(m_link->vehicleHeard());
            clock.start(); // the check's moment is `bound` from here
            while (clock.elapsed() < bound - kStallMs / 2)
                QCoreApplication::processEvents();
            if (clock.elapsed() > bound - 50 || !m_link->vehicleHeard())
                continue;
            QThread::msleep(kStallMs);
            placed = clock.elapsed() > bound + 50;
        }
        QVERIFY2(placed, "the stall never covered the silence check's moment");
        // The check comes due, finds the stall and waits on; then a frame.
        clock.start();
        while (clock.elapsed() < 5)
            QCoreApplication::processEvents();
        QVERIFY(m_link->vehicleHeard());
        // A SYS_STATUS of the autopilot: a frame of the vehicle, no heartbeat.
        const QByteArray status = linktest::referenceFrame(true, 1, 1, 1, MAVLINK_MSG_ID_SYS_STATUS,
                                                           linktest::Payload().zeros(MAVLINK_MSG_ID_SYS_STATUS_MIN_LEN).bytes,
                                                           MAVLINK_MSG_ID_SYS_STATUS_CRC);
        peer->write(linktest::masked(status, linktest::wantedMask()));
        peer->flush();
        clock.start();
        while (m_link->vehicleHeard() && clock.elapsed() < kWait)
            QCoreApplication::processEvents();
        QVERIFY(!m_link->vehicleHeard());
        // Less a coarse timer's 5 % that may come early.
        QVERIFY2(clock.elapsed() >= bound * 9 / 10,
                 qPrintable(QStringLiteral("silence said %1 ms after the last frame; the bound is %2 ms")
                                .arg(clock.elapsed())
                                .arg(bound)));
    }

    void cleanupTestCase() { m_link->closeSerialPort(0); }
};

QTEST_GUILESS_MAIN(TestLinkReconnect)
#include "tst_linkreconnect.moc"
