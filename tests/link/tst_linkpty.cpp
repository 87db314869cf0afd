// The vehicle link over a serial port: a pseudo-terminal stands in for the
// radio, listed through the port listing seam.

#include <QSignalSpy>
#include <QTest>

#include "CommLinkSettings.h"
#include "FileManager.h"
#include "LinkTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "SerialPortLister.h"
#include "SimVehicle.h"
#include "Wiring.h"

class TestLinkPty : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;

    // Opens the link on the pty as the connection page does: the entry of
    // the port listing up to its first blank is the port name.
    void openOnPty()
    {
        const QStringList ports = CommLinkSettings::getInstance()->getSerialPort();
        QCOMPARE(ports.size(), 1);
        const QString name = ports.first().section(QLatin1Char(' '), 0, 0);
        QCOMPARE(name, m_sim->ptyPath());
        CommLinkSettings::getInstance()->connectSerialPort(name, 57600, 8, 0, 0);
        m_link->setInterFace(MySerialPort::SerialKind);
        m_link->openSerialPort();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_sim = new SimVehicle(this);
        m_sim->setMask(LinkConstants::linkByteMask());
        m_sim->setCommandOffset(LinkConstants::commandOffset());
        m_sim->setParameters({{QStringLiteral("FLTMODE_CH"), 5, MAV_PARAM_TYPE_INT8},
                              {QStringLiteral("BATT_LOW_VOLT"), 10.5f, MAV_PARAM_TYPE_REAL32}});
        m_sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("DTERRAIN")});
        QVERIFY(m_sim->openPty());
        const QString path = m_sim->ptyPath();
        SerialPortLister::setProvider([path] {
            return QList<SerialPortEntry> {{path, QStringLiteral("usb serial device (COM7)"), 1155}};
        });
        m_link = MySerialPort::getInstance();
        m_link->setTimeUnitMs(100000);
        // An autopilot beats whoever listens: the station asks it nothing
        // before it heard one, also when it opens the port again.
        m_sim->startHeartbeats(200);
    }

    // The cases after the connection sequence start connected.
    void init()
    {
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        if (name == QLatin1String("portListing") || name == QLatin1String("connectionSequenceOverPty")
            || m_link->isSerialPortOpen())
            return;
        QSignalSpy downloaded(m_link, &MySerialPort::paramDownloadSuccessfully);
        openOnPty();
        QVERIFY(downloaded.wait(5000));
    }

    void portListing_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("entry");
        QTest::newRow("generic name replaced") << "usb serial device (COM7)" << 1155
                                               << "P (Ox++ Device (COM7))";
        QTest::newRow("other product kept") << "USB Serial Device" << 22336 << "P (USB Serial Device)";
        QTest::newRow("no description") << "" << 1155 << "P";
    }

    void portListing()
    {
        QFETCH(QString, description);
        QFETCH(int, product);
        QFETCH(QString, entry);
        auto saved = SerialPortLister::availablePorts();
        SerialPortLister::setProvider([&] {
            return QList<SerialPortEntry> {{QStringLiteral("P"), description, product}};
        });
        QCOMPARE(CommLinkSettings::getInstance()->getSerialPort(), QStringList {entry});
        SerialPortLister::setProvider([saved] { return saved; });
    }

    void connectionSequenceOverPty()
    {
        QSignalSpy downloaded(m_link, &MySerialPort::paramDownloadSuccessfully);
        QSignalSpy failed(m_link, &MySerialPort::showMessageBoxUnableToConnectSeralPort);
        QSignalSpy listed(FileManager::instance(), &FileManager::listCommandComplete);
        m_sim->clearReceived();
        openOnPty();
        QCOMPARE(failed.count(), 0);
        QVERIFY(m_link->isSerialPortOpen());
        // Heartbeat, the command channel's drone-id and checksum requests;
        // then the vehicle's first heartbeat, answered by one in its MAVLink
        // version, and only then the opening requests.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedIds().size() >= 17, 5000);
        const QList<uint32_t> expected {0, 228, 228, 0, 76, 76, 76, 66, 66, 66, 66, 66, 66, 66, 66, 66, 110};
        QCOMPARE(m_sim->receivedIds().mid(0, 17), expected);
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 1, 5000);
        QCOMPARE(m_link->paramTableSize(), 2);

        // The terrain folder exists: nothing is created. The folder check runs
        // when the listing completes; a heartbeat written after it reaches the
        // vehicle behind anything that check would have sent.
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 5000);
        const int heartbeats = m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size();
        m_link->writeHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->receivedOf(MAVLINK_MSG_ID_HEARTBEAT).size() > heartbeats, 5000);
        QCOMPARE(FileManager::instance()->operation(), int(FileManager::Idle));
        for (const auto &r : m_sim->receivedOf(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)) {
            mavlink_file_transfer_protocol_t f;
            mavlink_msg_file_transfer_protocol_decode(&r.msg, &f);
            QVERIFY(f.payload[3] != 9);
        }
    }

    void heartbeatAndStopBitsOnPty()
    {
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        m_sim->sendHeartbeat();
        QVERIFY(heartbeats.wait(5000));
        QVERIFY(m_link->vehicleHeard());
        // A healthy port: the disconnect check changes nothing.
        m_link->disconnectDevice();
        QVERIFY(m_link->isSerialPortOpen());
        QVERIFY(m_link->isLinkOpen());
    }

    void closeWithoutPopupWhenNothingOpen()
    {
        QSignalSpy changed(m_link, &MySerialPort::connectionPropertyChanged);
        QSignalSpy popup(m_link, &MySerialPort::showMessageBoxSerialPortDisconnected);
        m_link->closeSerialPort(1);
        QCOMPARE(popup.count(), 1);
        m_link->closeSerialPort(1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(popup.count(), 1);
        QVERIFY(!MavlinkAdapter::getInstance()->isParamRefreshRequested());
    }

    // Bytes that reach the receive path while no link is open (a block of a
    // link already closed) are still dispatched, but a heartbeat among them
    // leaves the station disconnected, and what the station sends then opens
    // no link of any kind.
    void heartbeatWithNoLinkOpen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("serial") << int(MySerialPort::SerialKind);
        QTest::newRow("tcp") << int(MySerialPort::TcpKind);
        QTest::newRow("udp") << int(MySerialPort::UdpKind);
        QTest::newRow("bluetooth") << int(MySerialPort::BluetoothKind);
    }

    void heartbeatWithNoLinkOpen()
    {
        QFETCH(int, kind);
        m_link->closeSerialPort(0);
        m_link->setInterFace(kind);
        QVERIFY(!m_link->isLinkOpen());
        QVERIFY(!m_link->isSerialPortOpen());
        QSignalSpy heartbeats(m_link, &MySerialPort::heartbeatSignal);
        const QByteArray payload = linktest::Payload()
                                       .u32(0)
                                       .u8(MAV_TYPE_QUADROTOR)
                                       .u8(MAV_AUTOPILOT_ARDUPILOTMEGA)
                                       .u8(0x51)
                                       .u8(MAV_STATE_STANDBY)
                                       .u8(3)
                                       .bytes;
        const QByteArray frame = linktest::referenceFrame(false, 0, 1, 1, MAVLINK_MSG_ID_HEARTBEAT,
                                                          payload, MAVLINK_MSG_ID_HEARTBEAT_CRC);
        m_link->readData(linktest::masked(frame, LinkConstants::linkByteMask()));
        QCOMPARE(heartbeats.count(), 1);
        QVERIFY(!m_link->isSerialPortOpen());
        m_link->writeHeartbeat();
        MavlinkAdapter::getInstance()->sendParamSet(QStringLiteral("FS_VIBE_ENABLE"), 1.0f);
        QVERIFY(!m_link->isLinkOpen());
        m_link->setInterFace(MySerialPort::SerialKind);
    }
};

QTEST_GUILESS_MAIN(TestLinkPty)
#include "tst_linkpty.moc"
