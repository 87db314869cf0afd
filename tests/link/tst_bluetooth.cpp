// The Bluetooth link and its device discovery through the test seams: the
// discovery's list as devices are reported (duplicates, one name at two
// addresses, nameless devices, rescans, failing agents), the choice by name
// and by position, and the RFCOMM link connecting, receiving, writing,
// dropping and failing over a loopback TCP peer; then the link manager
// downloading the simulated vehicle's parameters over it.

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "BluetoothConfiguration.h"
#include "BluetoothLink.h"
#include "FakeBluetooth.h"
#include "RefusingPort.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SimVehicle.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 5000;
constexpr int kSlowUnitMs = 100000;
const QString kAddrA = QStringLiteral("00:11:22:33:44:55");
const QString kAddrB = QStringLiteral("66:77:88:99:AA:BB");
const QString kAddrC = QStringLiteral("0A:0B:0C:0D:0E:0F");

struct Seen
{
    QString name;
    QString address;
};
} // namespace
Q_DECLARE_METATYPE(QList<Seen>)

class TestBluetooth : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    BluetoothConfiguration *m_config = nullptr;
    BluetoothLink *m_link = nullptr;

    // A scan that the test drives by hand: no script, nothing ends it.
    FakeBluetooth::Discovery *startManualScan()
    {
        FakeBluetooth::setScanScript({}, FakeBluetooth::ScanEnd::Nothing);
        m_config->startScan();
        return FakeBluetooth::lastDiscovery();
    }

    // The test plays the device: a server on 127.0.0.1 that the chosen
    // address leads to.
    QTcpSocket *connectTo(QTcpServer &device)
    {
        if (!device.listen(QHostAddress::LocalHost, 0))
            return nullptr;
        FakeBluetooth::setDevicePort(kAddrA, device.serverPort());
        chooseDevice(kAddrA);
        QSignalSpy connected(m_link, &BluetoothLink::connected);
        if (!m_link->_connect())
            return nullptr;
        if (!connected.wait(kWait))
            return nullptr;
        if (!device.hasPendingConnections() && !device.waitForNewConnection(kWait))
            return nullptr;
        return device.nextPendingConnection();
    }

    void chooseDevice(const QString &address)
    {
        FakeBluetooth::Discovery *agent = startManualScan();
        agent->discover(FakeBluetooth::device(QStringLiteral("SPP-") + address, address));
        agent->finish();
        m_config->setDevName(QStringLiteral("SPP-") + address);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        FakeBluetooth::install();
        m_link = BluetoothLink::getInstance();
        m_config = BluetoothConfiguration::getInstance();
        QCOMPARE(m_link->config(), m_config);
        QCOMPARE(m_link->property("m_config").value<BluetoothConfiguration *>(), m_config);
    }

    void cleanup()
    {
        m_config->doneScanning();
        m_link->_disconnect();
        FakeBluetooth::clearDevicePorts();
        FakeBluetooth::setAdapterPresent(true);
    }

    void discoveredList_data()
    {
        QTest::addColumn<QList<Seen>>("reported");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one device") << QList<Seen> {{"Radio", kAddrA}} << QStringList {"Radio"};
        QTest::newRow("reported twice") << QList<Seen> {{"Radio", kAddrA}, {"Radio", kAddrA}}
                                        << QStringList {"Radio"};
        QTest::newRow("one name, two addresses")
            << QList<Seen> {{"Radio", kAddrA}, {"Radio", kAddrB}} << QStringList {"Radio", "Radio"};
        QTest::newRow("nameless devices") << QList<Seen> {{"", kAddrA}, {"Radio", kAddrB}, {"", kAddrC}}
                                          << QStringList {"Radio"};
        QTest::newRow("order of discovery")
            << QList<Seen> {{"b", kAddrB}, {"a", kAddrA}, {"c", kAddrC}, {"a", kAddrA}}
            << QStringList {"b", "a", "c"};
        QTest::newRow("markup is a name like any other")
            << QList<Seen> {{"<b>x</b>", kAddrA}} << QStringList {"<b>x</b>"};
    }

    void discoveredList()
    {
        QFETCH(QList<Seen>, reported);
        QFETCH(QStringList, names);
        FakeBluetooth::Discovery *agent = startManualScan();
        QVERIFY(agent);
        QCOMPARE(agent->inquiryType(), QBluetoothDeviceDiscoveryAgent::GeneralUnlimitedInquiry);
        QVERIFY(m_config->scanning());
        for (const Seen &s : reported)
            agent->discover(FakeBluetooth::device(s.name, s.address));
        QCOMPARE(m_config->nameList(), names);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(m_config->getDeviceNameAt(i), names.at(i));
    }

    // A device without a valid record is left out like a nameless one.
    void invalidDeviceLeftOut()
    {
        FakeBluetooth::Discovery *agent = startManualScan();
        agent->discover(QBluetoothDeviceInfo());
        QVERIFY(m_config->nameList().isEmpty());
    }

    void positions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address"); // empty: the choice stays as it was
        QTest::newRow("first") << 0 << "Radio" << kAddrA;
        QTest::newRow("second entry of the same name") << 1 << "Radio" << kAddrA;
        QTest::newRow("third") << 2 << "Other" << kAddrC;
        QTest::newRow("at the end") << 3 << "" << "";
        QTest::newRow("past the end") << 10 << "" << "";
        QTest::newRow("negative") << -1 << "" << "";
    }

    // Choosing by position takes the first record of that name.
    void positions()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, address);
        chooseDevice(kAddrB);
        const QString chosenBefore = m_config->address();
        FakeBluetooth::Discovery *agent = startManualScan();
        agent->discover(FakeBluetooth::device(QStringLiteral("Radio"), kAddrA));
        agent->discover(FakeBluetooth::device(QStringLiteral("Radio"), kAddrB));
        agent->discover(FakeBluetooth::device(QStringLiteral("Other"), kAddrC));
        QCOMPARE(m_config->getDeviceNameAt(position), name);
        QSignalSpy named(m_config, &BluetoothConfiguration::devNameChanged);
        QSignalSpy addressed(m_config, &BluetoothConfiguration::addressChanged);
        m_config->setDevName(position);
        QCOMPARE(m_config->address(), address.isEmpty() ? chosenBefore : address);
        QCOMPARE(named.count(), address.isEmpty() ? 0 : 1);
        QCOMPARE(addressed.count(), address.isEmpty() ? 0 : 1);
    }

    void chooseByName()
    {
        FakeBluetooth::Discovery *agent = startManualScan();
        agent->discover(FakeBluetooth::device(QStringLiteral("Radio"), kAddrA));
        agent->discover(FakeBluetooth::device(QStringLiteral("Radio"), kAddrB));
        m_config->setDevName(QStringLiteral("Radio"));
        QCOMPARE(m_config->devName(), QStringLiteral("Radio"));
        QCOMPARE(m_config->address(), kAddrA);
        QSignalSpy named(m_config, &BluetoothConfiguration::devNameChanged);
        m_config->setDevName(QStringLiteral("radio")); // names compare exactly
        m_config->setDevName(QString());
        QCOMPARE(named.count(), 0);
        QCOMPARE(m_config->address(), kAddrA);
        // Nothing listed: a position chooses nothing.
        m_config->startScan();
        m_config->setDevName(0);
        QCOMPARE(named.count(), 0);
    }

    // A second scan while one runs stops and restarts the agent with an
    // empty list; the choice made before stays.
    void rescanDuringScan()
    {
        chooseDevice(kAddrC);
        FakeBluetooth::Discovery *agent = startManualScan();
        agent->discover(FakeBluetooth::device(QStringLiteral("Radio"), kAddrA));
        QSignalSpy scanning(m_config, &BluetoothConfiguration::scanningChanged);
        QSignalSpy names(m_config, &BluetoothConfiguration::nameListChanged);
        m_config->startScan();
        QCOMPARE(FakeBluetooth::lastDiscovery(), agent);
        QCOMPARE(agent->stops(), 1);
        QCOMPARE(agent->starts(), 2);
        QVERIFY(m_config->nameList().isEmpty());
        QCOMPARE(names.count(), 1);
        QCOMPARE(scanning.count(), 0);
        QVERIFY(m_config->scanning());
        QCOMPARE(m_config->address(), kAddrC);
        QCOMPARE(m_config->devName(), QStringLiteral("SPP-") + kAddrC);
    }

    void scanEnds_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("finished") << int(FakeBluetooth::ScanEnd::Finished);
        QTest::newRow("agent error") << int(FakeBluetooth::ScanEnd::Error);
    }

    // The scan ends when the agent finishes, and also when it fails: a
    // failing agent never reports finished().
    void scanEnds()
    {
        QFETCH(int, end);
        FakeBluetooth::setScanScript({FakeBluetooth::device(QStringLiteral("Radio"), kAddrA)},
                                     FakeBluetooth::ScanEnd(end));
        QSignalSpy scanning(m_config, &BluetoothConfiguration::scanningChanged);
        m_config->startScan();
        QVERIFY(m_config->scanning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_config->scanning(), kWait);
        QCOMPARE(scanning.count(), 2);
        QCOMPARE(m_config->nameList(), QStringList {QStringLiteral("Radio")});
        QTRY_VERIFY_WITH_TIMEOUT(!FakeBluetooth::lastDiscovery(), kWait); // the agent is released
    }

    void doneScanningWhileIdle()
    {
        QVERIFY(!m_config->scanning());
        QSignalSpy scanning(m_config, &BluetoothConfiguration::scanningChanged);
        m_config->doneScanning();
        QCOMPARE(scanning.count(), 0);
    }

    void adapterPresence()
    {
        FakeBluetooth::setAdapterPresent(false);
        QVERIFY(!m_config->isBluetoothAvailable());
        FakeBluetooth::setAdapterPresent(true);
        QVERIFY(m_config->isBluetoothAvailable());
    }

    // Without the seam the station asks the system; a machine without an
    // adapter answers false, and nothing crashes either way.
    void systemAdapterAnswers()
    {
        BluetoothSeams::setAdapterPresence({});
        const bool present = m_config->isBluetoothAvailable();
        FakeBluetooth::install();
        if (present)
            QSKIP("this machine has a Bluetooth adapter");
        QVERIFY(!present);
    }

    void disconnectWithoutSocket()
    {
        QSignalSpy gone(m_link, &BluetoothLink::disconnected);
        m_link->_disconnect();
        QCOMPARE(gone.count(), 0);
        QVERIFY(!m_link->isConnected());
    }

    // Connect to the chosen device's serial service, receive its blocks
    // unchanged, write to it, and lose it cleanly.
    void connectReceiveWriteDrop()
    {
        QTcpServer device;
        QTcpSocket *peer = connectTo(device);
        QVERIFY(peer);
        QVERIFY(m_link->isConnected());
        QCOMPARE(FakeBluetooth::lastChannel()->address(), kAddrA);
        QCOMPARE(FakeBluetooth::lastChannel()->service(), QBluetoothUuid(quint16(0x1101)));

        QSignalSpy received(m_link, &BluetoothLink::bytesReceived);
        const QByteArray block("\xfe\x09\x00\xff\x00", 5);
        peer->write(block);
        peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), kWait);
        // Joined afresh at every look: a block may come in more than one piece.
        const auto all = [&received] {
            QByteArray bytes;
            for (const QList<QVariant> &args : qAsConst(received))
                bytes += args.at(0).toByteArray();
            return bytes;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(all().size() >= block.size(),
                                  qPrintable(QStringLiteral("%1 bytes of %2 came: %3")
                                                 .arg(all().size()).arg(block.size())
                                                 .arg(QString::fromLatin1(all().toHex(' ')))),
                                  kWait);
        QCOMPARE(all(), block);

        m_link->_writeBytes("abc", 3);
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 3 || peer->waitForReadyRead(50), kWait);
        QCOMPARE(peer->readAll(), QByteArray("abc"));

        QSignalSpy gone(m_link, &BluetoothLink::disconnected);
        QSignalSpy failed(m_link, &BluetoothLink::communicationError);
        peer->close();
        QVERIFY(gone.wait(kWait));
        QVERIFY(!m_link->isConnected());
        QCOMPARE(failed.count(), 0);
        // The old socket stays until the next connect or disconnect, and a
        // disconnect then says so once more.
        m_link->_disconnect();
        QCOMPARE(gone.count(), 2);
    }

    void connectionFails_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("listening");
        QTest::newRow("service refused") << kAddrA << false;
        QTest::newRow("out of range") << kAddrB << true;
        QTest::newRow("no device chosen") << QString() << true;
    }

    // A failed connection reports the socket's error with its title and
    // leaves the link ready for the next attempt.
    void connectionFails()
    {
        QFETCH(QString, address);
        QFETCH(bool, listening);
        QTcpServer listener;
        if (listening)
            QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listening ? listener.serverPort() : refusingTcpPort();
        FakeBluetooth::setDevicePort(kAddrA, port);
        if (address.isEmpty()) {
            // A fresh configuration has no choice; the shared one forgets it
            // only with a device whose record is empty.
            FakeBluetooth::Discovery *agent = startManualScan();
            agent->discover(FakeBluetooth::device(QStringLiteral("Blank"), QStringLiteral("00:00:00:00:00:00")));
            m_config->setDevName(QStringLiteral("Blank"));
        } else {
            chooseDevice(address);
        }
        QSignalSpy failed(m_link, &BluetoothLink::communicationError);
        QSignalSpy connected(m_link, &BluetoothLink::connected);
        QVERIFY(m_link->_connect());
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("Bluetooth Link Error"));
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        QCOMPARE(connected.count(), 0);
        QVERIFY(!m_link->isConnected());

        // Connect again once the device can be reached.
        QTcpServer device;
        QVERIFY(connectTo(device));
        QVERIFY(m_link->isConnected());
    }

    // An error on a connected link clears the flag and says so.
    void errorWhileConnected()
    {
        QTcpServer device;
        QVERIFY(connectTo(device));
        QSignalSpy failed(m_link, &BluetoothLink::communicationError);
        FakeBluetooth::lastChannel()->injectError(QBluetoothSocket::NetworkError,
                                                  QStringLiteral("Network error"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Network error"));
        QVERIFY(!m_link->isConnected());
    }

    // The link manager's Bluetooth kind: the link's connection opens the
    // station's connection, and the vehicle's parameters come down over it.
    void linkManagerDownloadsOverBluetooth()
    {
        SimVehicle sim;
        sim.setMask(uint8_t(linktest::wantedMask()));
        sim.setCommandOffset(uint16_t(linktest::wantedOffset()));
        sim.setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                           {QStringLiteral("RATE_RLL_P"), 0.135f, MAV_PARAM_TYPE_REAL32}});
        QVERIFY(sim.listenTcp());
        FakeBluetooth::setDevicePort(kAddrB, sim.tcpPort());
        chooseDevice(kAddrB);

        MySerialPort *station = MySerialPort::getInstance();
        station->setTimeUnitMs(kSlowUnitMs);
        station->setInterFace(MySerialPort::BluetoothKind);
        QSignalSpy done(station, &MySerialPort::paramDownloadSuccessfully);
        m_link->_connect();
        QVERIFY(done.wait(kWait));
        QVERIFY(station->isSerialPortOpen());
        QCOMPARE(station->paramTableSize(), 2);
        sim.sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(station->vehicleHeard(), kWait);

        station->closeSerialPort(0);
        QVERIFY(!m_link->isConnected());
        QVERIFY(!station->isLinkOpen());
    }

    void cleanupTestCase()
    {
        FakeBluetooth::uninstall();
    }
};

QTEST_GUILESS_MAIN(TestBluetooth)
#include "tst_bluetooth.moc"
