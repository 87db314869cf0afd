// The simulated vehicle as a program (skyhold-simvehicle), started as an
// operator would start it, over TCP, UDP and a pseudo-terminal: the station
// connects, hears its heartbeat and telemetry and downloads its parameters;
// over TCP it also downloads a file of the folder given with --ftp-root,
// arms, hearing where it set home, and with --calibration declares the
// compasses whose readings it plays.

#include <QProcess>
#include <QSerialPort>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <cmath>

#include "CommLinkSettings.h"
#include "CompassCal.h"
#include "CompassCalWorkerThread.h"
#include "FileManager.h"
#include "Flightflyplanning.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "SensorsComponentController.h"
#include "SettingsHandler.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

namespace {
// Bound in milliseconds on each wait for the program, a signal or a condition.
constexpr int kWait = 10000;
// The program's path, built at compile time from SKYHOLD_BINARY_DIR.
const QString kProgram = QStringLiteral(SKYHOLD_BINARY_DIR "/tests/support/simvehicle/skyhold-simvehicle");

// Binding to port 0 lets the system choose a free UDP port. The port is returned after the probe
// socket closes at the end of scope, or 0 when binding fails.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return 0;
    return probe.localPort();
}
} // namespace

// One station link, the MySerialPort instance, serves every case. Each case starts the program in
// m_vehicle, and cleanup closes the link and stops the program before the next case.
class TestSimVehicleProgram : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    MySerialPort *m_link = nullptr;
    QProcess m_vehicle;

    // Starts the program and returns its first line ("tcp 127.0.0.1 PORT", ...).
    QStringList start(const QStringList &args)
    {
        // The mask and offset the station expects are always appended after the case's own
        // arguments, so both sides agree on them.
        m_vehicle.setProgram(kProgram);
        m_vehicle.setArguments(args + QStringList {QStringLiteral("--mask"),
                                                   QString::number(linktest::wantedMask()),
                                                   QStringLiteral("--offset"),
                                                   QString::number(linktest::wantedOffset())});
        m_vehicle.start();
        if (!m_vehicle.waitForStarted(kWait))
            return {};
        // Returns an empty list on a start or first-line timeout. Callers check value(0), which is
        // then an empty string and fails their transport check.
        if (!QTest::qWaitFor([this] { return m_vehicle.canReadLine(); }, kWait))
            return {};
        return QString::fromLocal8Bit(m_vehicle.readLine()).trimmed().split(QLatin1Char(' '));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        m_link = MySerialPort::getInstance();
        m_link->setTimeUnitMs(100000);
    }

    void cleanup()
    {
        // The link closes first; then the program is killed and awaited, so m_vehicle is not
        // running when the next case starts it again.
        m_link->closeSerialPort(0);
        m_vehicle.kill();
        m_vehicle.waitForFinished(kWait);
    }

    void connects_data()
    {
        QTest::addColumn<int>("kind");
        // Kinds are stored as int, the type setInterFace is handed in connectTo.
        QTest::newRow("tcp") << int(MySerialPort::TcpKind);
        QTest::newRow("udp") << int(MySerialPort::UdpKind);
        QTest::newRow("pty") << int(MySerialPort::SerialKind);
    }

    // Opens the station's link of the kind to the program started with the
    // arguments (the transport's own come first); true when the first
    // parameter download is done.
    bool connectTo(int kind, const QStringList &args)
    {
        m_link->setInterFace(kind);
        // Spied before the link opens, so a download that ends before the wait is still counted.
        QSignalSpy downloaded(m_link, &MySerialPort::paramDownloadSuccessfully);
        if (kind == MySerialPort::TcpKind) {
            // Port 0 lets the program choose its TCP port; its first line names the address and
            // port the station then dials.
            const QStringList line = start(QStringList {QStringLiteral("--tcp"), QStringLiteral("0")} + args);
            if (line.value(0) != QLatin1String("tcp"))
                return false;
            m_link->setHostAddr(line.value(1));
            if (!m_link->setHostPort(line.value(2).toInt()))
                return false;
        } else if (kind == MySerialPort::UdpKind) {
            // For UDP the station binds a free port and opens first. The program is then told that
            // port, and its heartbeats reach the station.
            const quint16 port = freeUdpPort();
            if (!m_link->setHostPort(port))
                return false;
            // The station listens first; the vehicle's heartbeat finds it.
            m_link->openSerialPort();
            if (!m_link->isLinkOpen())
                return false;
            const QStringList line = start(QStringList {QStringLiteral("--udp"), QString::number(port)} + args);
            if (line.value(0) != QLatin1String("udp"))
                return false;
        } else {
            const QStringList line = start(QStringList {QStringLiteral("--pty")} + args);
            if (line.value(0) != QLatin1String("pty"))
                return false;
            // The pty's path from the first line becomes the serial port, at 57600 baud and 8 data
            // bits.
            CommLinkSettings::getInstance()->connectSerialPort(line.value(1), 57600, 8, 0, 0);
        }
        // The UDP link was already opened above.
        if (kind != MySerialPort::UdpKind)
            m_link->openSerialPort();
        if (!m_link->isSerialPortOpen())
            return false;
        // count() covers a download that ended before wait() was called.
        return downloaded.count() > 0 || downloaded.wait(kWait);
    }

    void connects()
    {
        QFETCH(int, kind);
        // Spied before connecting, so a GPS message sent during the download counts.
        QSignalSpy gps(m_link, &MySerialPort::gpsSignal);
        QVERIFY(connectTo(kind, {}));
        // The program's own set holds four parameters, and FRAME_CLASS reads as the text "1".
        QCOMPARE(m_link->paramTableSize(), 4);
        QCOMPARE(m_link->paramValueText(m_link->paramIndexOf(QStringLiteral("FRAME_CLASS"))),
                 QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_link->vehicleHeard(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!gps.isEmpty(), kWait);
    }

    void speaksLikeAStockVehicle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("tcp") << int(MySerialPort::TcpKind);
        QTest::newRow("pty") << int(MySerialPort::SerialKind);
    }

    // Its banner names the stock copter firmware, its command channel answers
    // the drone id, and the accelerometer calibration plays without
    // --calibration: each once.
    void speaksLikeAStockVehicle()
    {
        QFETCH(int, kind);
        // Cleared so that the id checked below can only come from this connection.
        m_link->setDroneIdProperty(QString());
        QSignalSpy texts(m_link, &MySerialPort::mavlinkStatusText);
        QVERIFY(connectTo(kind, {}));
        QCOMPARE(VehicleTypeManager::instance()->firmwareKind(), QStringLiteral("ArduCopter"));
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), QStringLiteral("QuadCopter"));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->droneIdProperty(), QStringLiteral("SIM0001"), kWait);
        QStringList heard;
        // Argument 1 of mavlinkStatusText is the text; each banner line must come exactly once.
        for (const QList<QVariant> &t : qAsConst(texts))
            heard << t.at(1).toString();
        QCOMPARE(heard.count(QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")), 1);
        QCOMPARE(heard.count(QStringLiteral("Frame: QUAD/X")), 1);

        texts.clear();
        // Starting the accelerometer calibration must give one prompt, and after 200 ms more no
        // second text may have come.
        SensorsComponentController controller;
        controller.calibrateAccel();
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), kWait);
        QCOMPARE(texts.first().at(1).toString(), QStringLiteral("Place vehicle level and press any key."));
        QTest::qWait(200);
        QCOMPARE(texts.size(), 1);
    }

    // The frame line after the banner is the vehicle's own frame.
    void bannerNamesItsFrame_data()
    {
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QString>("frame"); // empty: no frame line
        QTest::newRow("quad plus") << QByteArray("FRAME_CLASS,1\nFRAME_TYPE,0\n") << "Frame: QUAD/PLUS";
        QTest::newRow("hexa X") << QByteArray("FRAME_CLASS,2\nFRAME_TYPE,1\n") << "Frame: HEXA/X";
        QTest::newRow("no frame class") << QByteArray("RTL_ALT,1500\n") << "";
    }
    void bannerNamesItsFrame()
    {
        QFETCH(QByteArray, params);
        QFETCH(QString, frame);
        QTemporaryDir folder;
        // The --params file holds NAME,value lines.
        QFile file(folder.filePath(QStringLiteral("params.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(params), qint64(params.size()));
        file.close();
        QSignalSpy texts(m_link, &MySerialPort::mavlinkStatusText);
        QVERIFY(connectTo(MySerialPort::TcpKind, {QStringLiteral("--params"), file.fileName()}));
        QStringList heard;
        for (const QList<QVariant> &t : qAsConst(texts))
            heard << t.at(1).toString();
        QVERIFY2(heard.contains(QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)")), qPrintable(heard.join('|')));
        // Keeps only lines starting "Frame: ": one when a frame class is set, none without it.
        QStringList frames = heard.filter(QRegularExpression(QStringLiteral("^Frame: ")));
        QCOMPARE(frames, frame.isEmpty() ? QStringList() : QStringList {frame});
    }

    void chosenFirmwareAndDroneId()
    {
        // The firmware text and the drone id are both chosen on the command line, and the drone id
        // must reach the station as given.
        QVERIFY(connectTo(MySerialPort::TcpKind,
                          {QStringLiteral("--firmware-text"), QStringLiteral("ArduPlane V4.4.0 (5e1a7c33)"),
                           QStringLiteral("--drone-id"), QStringLiteral("FIELD_7-b")}));
        // Its few parameters hold Q_ENABLE 0: a plane.
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), QStringLiteral("Plane"));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->droneIdProperty(), QStringLiteral("FIELD_7-b"), kWait);
    }

    // Arming sets home where it stands on its circle, and says so.
    void armsWhereItStands()
    {
        QSignalSpy home(m_link, &MySerialPort::homePositionRcv);
        QSignalSpy armed(m_link, &MySerialPort::vehicleArmed);
        QSignalSpy gps(m_link, &MySerialPort::gpsSignal);
        QVERIFY(connectTo(MySerialPort::TcpKind, {}));
        // It knows where it is once it has said so.
        QTRY_VERIFY_WITH_TIMEOUT(!gps.isEmpty(), kWait);
        // No home before arming, so the one home message must come from the arm request.
        QVERIFY(home.isEmpty());
        Flightflyplanning::instance()->setFlightArmed();
        QVERIFY(home.wait(kWait));
        const SettingsHandler *settings = SettingsHandler::getInstance();
        // Home must lie within 0.0005° of latitude and 0.0007° of longitude of 48.1351, 11.5820,
        // plus 1e-7 for rounding; a failure prints the value to 7 decimals.
        QVERIFY2(std::fabs(settings->homeLatitude() - 48.1351) <= 0.0005 + 1e-7, qPrintable(QString::number(settings->homeLatitude(), 'f', 7)));
        QVERIFY2(std::fabs(settings->homeLongitude() - 11.5820) <= 0.0007 + 1e-7, qPrintable(QString::number(settings->homeLongitude(), 'f', 7)));
        QTRY_VERIFY_WITH_TIMEOUT(!armed.isEmpty(), kWait);
        // Exactly one home message for the one arming.
        QCOMPARE(home.size(), 1);
    }

    // The folder given with --ftp-root is the vehicle's file system.
    void servesItsFtpRoot()
    {
        QTemporaryDir root;
        // mkpath makes TESK and TESK/TERRAIN; the file goes in TESK.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("TESK/TERRAIN")));
        QByteArray bytes(1000, '\0');
        // The value i*31+7 is kept to one byte. Because 31 is odd, every 256 bytes run through all
        // 256 values, so a shifted or dropped block shows in the comparison.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        QFile file(root.filePath(QStringLiteral("TESK/x.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        m_link->setInterFace(MySerialPort::TcpKind);
        QSignalSpy downloaded(m_link, &MySerialPort::paramDownloadSuccessfully);
        const QStringList line = start({QStringLiteral("--tcp"), QStringLiteral("0"),
                                        QStringLiteral("--ftp-root"), root.path()});
        QCOMPARE(line.value(0), QStringLiteral("tcp"));
        m_link->setHostAddr(line.value(1));
        QVERIFY(m_link->setHostPort(line.value(2).toInt()));
        m_link->openSerialPort();
        QVERIFY(downloaded.count() > 0 || downloaded.wait(kWait));
        FileManager *files = FileManager::instance();
        // The download is requested only once the file manager reports Idle after the connection.
        QTRY_COMPARE_WITH_TIMEOUT(files->operation(), int(FileManager::Idle), kWait);
        QTemporaryDir local;
        QSignalSpy complete(files, &FileManager::commandComplete);
        // The request must be taken, and then commandComplete must come within kWait.
        QVERIFY(files->download(QStringLiteral("TESK/x.bin"), QDir(local.path())));
        QVERIFY(complete.wait(kWait));
        // The file is saved under its base name in the chosen local folder.
        QFile got(local.filePath(QStringLiteral("x.bin")));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), bytes);
    }

    void calibrationDeclaresItsCompasses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("its own parameters") << QStringList {};
        // A file of stock defaults holds no compass (every device id 0).
        QTest::newRow("a parameter file")
            << QStringList {QStringLiteral("--params"),
                            QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param")};
    }

    // With --calibration (as scripts/run.sh --sim starts it) the vehicle
    // declares the two compasses it plays, so the station's compass
    // calibration samples and writes both.
    void calibrationDeclaresItsCompasses()
    {
        QFETCH(QStringList, args);
        // A two-argument row names a data file; the row is skipped when that file is absent.
        if (args.size() == 2 && !QFile::exists(args.at(1)))
            QSKIP("../shared/testdata is not there");
        QVERIFY(connectTo(MySerialPort::TcpKind, QStringList {QStringLiteral("--calibration")} + args));
        auto value = [this](const char *name) {
            // A parameter's text as a number, looked up by its name.
            return m_link->paramValueText(m_link->paramIndexOf(QString::fromLatin1(name))).toDouble();
        };
        // Expects two compasses with nonzero ids and no third, both in use, and the first priority
        // slot holding the first compass's id.
        QVERIFY(value("COMPASS_DEV_ID") > 0);
        QVERIFY(value("COMPASS_DEV_ID2") > 0);
        QCOMPARE(value("COMPASS_DEV_ID3"), 0.0);
        QCOMPARE(value("COMPASS_USE"), 1.0);
        QCOMPARE(value("COMPASS_USE2"), 1.0);
        QCOMPARE(value("COMPASS_PRIO1_ID"), value("COMPASS_DEV_ID"));

        CompassCal cal;
        QSignalSpy finished(&cal, &CompassCal::calibrationFinished);
        // The calibration worker must see compasses 0 and 1 and not 2. Cancelling must end it with
        // Cancelled as the signal's first argument.
        cal.startCalibration();
        QVERIFY(cal.worker());
        QVERIFY(cal.worker()->isPresent(0));
        QVERIFY(cal.worker()->isPresent(1));
        QVERIFY(!cal.worker()->isPresent(2));
        cal.cancelCalibration();
        QVERIFY(finished.count() > 0 || finished.wait(kWait));
        QCOMPARE(finished.first().first().toInt(), int(CompassCalWorkerThread::Cancelled));
    }

    void pacesItsListAtTheLineSpeed_data()
    {
        QTest::addColumn<int>("baud");
        // Two line speeds, one twice the other; the value list must be paced at each.
        QTest::newRow("9600") << 9600;
        QTest::newRow("19200") << 19200;
    }

    // Over a pty its parameter list takes the line's time, as an
    // autopilot's over a serial radio: its heartbeats come between the
    // values (all at once, the list would reach the station before the next
    // heartbeat). The terminal is read here directly, at the speed the
    // test sets on it.
    void pacesItsListAtTheLineSpeed()
    {
        QFETCH(int, baud);
        constexpr int kValues = 100; // about 3.5 kB of values: two seconds and more at 19200
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("params.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < kValues; ++i)
            file.write(QStringLiteral("PARAM_%1,%2\n").arg(i).arg(i).toLatin1());
        file.close();
        const QStringList line = start({QStringLiteral("--pty"), QStringLiteral("--params"), file.fileName()});
        QCOMPARE(line.value(0), QStringLiteral("pty"));
        // The test opens the pty itself and sets the baud rate on it.
        QSerialPort port(line.value(1));
        QVERIFY(port.open(QIODevice::ReadWrite));
        QVERIFY(port.setBaudRate(baud));

        // The program's bytes are XORed with this one-byte mask, so the request is XORed before
        // sending and each byte read is XORed back before parsing.
        const char mask = char(linktest::wantedMask());
        mavlink_message_t request;
        // A parameter list request from system 255, component 190, to target system 1, component
        // 1.
        mavlink_msg_param_request_list_pack(255, 190, &request, 1, 1);
        // Sized for the longest frame, then cut to the bytes actually packed.
        QByteArray out(MAVLINK_MAX_PACKET_LEN, '\0');
        out.resize(int(mavlink_msg_to_send_buffer(reinterpret_cast<uint8_t *>(out.data()), &request)));
        for (char &c : out)
            c ^= mask;
        QCOMPARE(port.write(out), qint64(out.size()));

        QList<uint32_t> heard; // message ids, in the order they came
        mavlink_message_t buffer {}, msg {};
        mavlink_status_t state {}, status {};
        const auto values = [&heard] { return int(heard.count(MAVLINK_MSG_ID_PARAM_VALUE)); };
        // Each poll parses all bytes read since the last poll, with parser state kept across
        // polls. It stops once 100 values have come or 2 × kWait has passed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (char c : port.readAll())
                    if (mavlink_frame_char_buffer(&buffer, &state, uint8_t(c ^ mask), &msg, &status)
                        == MAVLINK_FRAMING_OK)
                        heard.append(msg.msgid);
                return values() >= kValues;
            },
            kWait * 2));
        // mid(first, last - first) spans from the first value up to, but not including, the last.
        // A heartbeat anywhere in it shows that the list was interleaved with heartbeats.
        const int first = heard.indexOf(MAVLINK_MSG_ID_PARAM_VALUE);
        const int last = heard.lastIndexOf(MAVLINK_MSG_ID_PARAM_VALUE);
        QVERIFY2(heard.mid(first, last - first).contains(MAVLINK_MSG_ID_HEARTBEAT),
                 qPrintable(QStringLiteral("%1 messages between the first and last value, no heartbeat")
                                .arg(last - first)));
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no transport") << QStringList {};
        // Each row must make the program end with a nonzero exit code within kWait.
        QTest::newRow("two transports") << QStringList {"--tcp", "0", "--pty"};
        // 256 does not fit the one-byte mask.
        QTest::newRow("mask too large") << QStringList {"--pty", "--mask", "256"};
        QTest::newRow("missing parameter file") << QStringList {"--pty", "--params", "/nonexistent/x.param"};
        QTest::newRow("missing FTP root") << QStringList {"--pty", "--ftp-root", "/nonexistent/root"};
        QTest::newRow("empty drone id") << QStringList {"--pty", "--drone-id", ""};
    }

    void refusesBadArguments()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(kProgram, args);
        QVERIFY(p.waitForFinished(kWait));
        QVERIFY(p.exitCode() != 0);
    }
};

QTEST_GUILESS_MAIN(TestSimVehicleProgram)
#include "tst_simvehicleprogram.moc"
