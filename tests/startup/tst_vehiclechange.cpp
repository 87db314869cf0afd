// One station, two simulated vehicles of different values, one after the
// other over TCP: what the station holds about a vehicle (battery, GPS, radio,
// firmware text, obstacles, gimbal, home, battery rows, flight figures,
// status texts and warnings) empties when its link closes, and the next
// vehicle shows only its own.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "RefusingPort.h"
#include "AllSensorListModel.h"
#include "BatteryModel.h"
#include "CameraGimbleController.h"
#include "FlightStatestics.h"
#include "HandleMavlinkResponse.h"
#include "GCSLogEntry.h"
#include "GCSLogModel.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LogDownloadController.h"
#include "LinkTestSupport.h"
#include "MySerialPort.h"
#include "ObstacleHandler.h"
#include "RCCalibrationController.h"
#include "RCChannelModel.h"
#include "SettingsHandler.h"
#include "SimLogServer.h"
#include "SimTcpLink.h"
#include "SimVehicle.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"
#include "Wiring.h"

namespace {
constexpr int kWait = 15000;
// The link's second while a test lets the heartbeats stop: the telemetry
// timeout (10 of them) passes in half a second.
constexpr int kShortUnitMs = 50;
// A text every vehicle sends: each one's list holds it once, for itself.
const QString kCommonText = QStringLiteral("PreArm: Compass not calibrated");

// The warning list's texts without their times, newest first.
QStringList warningTexts()
{
    QStringList texts;
    for (const QString &entry : HandleMavlinkResponse::getInstance()->errorMessagesList())
        texts << entry.left(entry.lastIndexOf(QLatin1Char('_')));
    return texts;
}

// What one vehicle says about itself; every figure differs between the two.
struct Facts
{
    QString firmwareText; // the status text naming its firmware
    QString firmware;     // what the station shows of it
    uint16_t millivolts;
    double lat;
    double lon;
    uint16_t throttlePwm; // RC channel 3
    uint8_t batteryId;
    float gimbalPitch;
    uint8_t obstacleSector;
};

const Facts kFirst {QStringLiteral("Tillwin v4.1.0_A"), QStringLiteral("4.1.0"), 12600, 12.9716, 77.5946, 1300, 1,
                    -30, 2};
const Facts kSecond {QStringLiteral("Tillwin v4.2.7_B"), QStringLiteral("4.2.7"), 24800, 48.8566, 2.3522, 1700, 2,
                     15, 6};
} // namespace

class TestVehicleChange : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SimVehicle> m_sim;
    // The markers last placed, by sector: shown or hidden.
    QMap<int, bool> m_markers;

    MySerialPort *link() { return MySerialPort::getInstance(); }

    enum End { OperatorDisconnects, VehicleGoesAway, HeartbeatsStop };

    // Ends the first vehicle's link the given way; its heartbeats stop
    // within a shortened telemetry timeout.
    void endLink(End how)
    {
        switch (how) {
        case OperatorDisconnects:
            link()->closeSerialPort(1);
            break;
        case VehicleGoesAway:
            m_sim->stopHeartbeats();
            m_sim->closePeer();
            break;
        case HeartbeatsStop:
            link()->setTimeUnitMs(kShortUnitMs);
            m_sim->sendHeartbeat();
            m_sim->stopHeartbeats();
            break;
        }
    }

    void addEndRows()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("operator disconnects") << int(OperatorDisconnects);
        QTest::newRow("vehicle goes away") << int(VehicleGoesAway);
        QTest::newRow("heartbeats stop") << int(HeartbeatsStop);
    }

    bool connectTo(const Facts &facts)
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
                              {QStringLiteral("RCMAP_THROTTLE"), 3, MAV_PARAM_TYPE_REAL32},
                              {QStringLiteral("RC3_OPTION"), 31, MAV_PARAM_TYPE_REAL32}});
        m_sim->setBanner({facts.firmwareText});
        m_sim->setPosition(facts.lat, facts.lon, 900000, 0);
        return simlink::connectTo(*m_sim, 200, kWait);
    }

    // The telemetry a vehicle sends after the download.
    void speak(const Facts &facts)
    {
        mavlink_sys_status_t status {};
        status.voltage_battery = facts.millivolts;
        status.battery_remaining = 80;
        SIM_SEND(*m_sim, SYS_STATUS, status);
        m_sim->sendPosition();
        m_sim->sendHomePosition();
        mavlink_rc_channels_t rc {};
        rc.chancount = 8;
        rc.chan1_raw = rc.chan2_raw = rc.chan4_raw = 1500;
        rc.chan3_raw = facts.throttlePwm;
        SIM_SEND(*m_sim, RC_CHANNELS, rc);
        m_sim->sendBatteryStatus(facts.batteryId, {4100, 4100, 4100}, 1200, 80);
        mavlink_mount_orientation_t mount {};
        mount.pitch = facts.gimbalPitch;
        SIM_SEND(*m_sim, MOUNT_ORIENTATION, mount);
        mavlink_distance_sensor_t obstacle {};
        obstacle.current_distance = 300; // 3 m
        obstacle.orientation = facts.obstacleSector;
        SIM_SEND(*m_sim, DISTANCE_SENSOR, obstacle);
        m_sim->sendStatusText(kCommonText);
    }

    // Waits until the station shows every fact of the vehicle.
    void verifyShows(const Facts &facts)
    {
        UIUpdater *ui = UIUpdater::getInstance();
        // First: the vehicle sends its channels once, and heartbeats without
        // more of them take the figure away again.
        QTRY_COMPARE_WITH_TIMEOUT(ui->getRCThrottlePWMValue(), int(facts.throttlePwm), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(qRound(ui->sysBatteryVoltage() * 1000), int(facts.millivolts), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(qRound(ui->lat() * 1000), qRound(facts.lat * 1000), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), facts.firmware, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(qRound(SettingsHandler::getInstance()->homeLatitude() * 1000),
                                  qRound(facts.lat * 1000), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(BatteryModel::instance()->rows().size(), 1, kWait);
        QCOMPARE(BatteryModel::instance()->rows().first().id, facts.batteryId);
        QTRY_VERIFY_WITH_TIMEOUT(CameraGimbleController::instance()->orientationReceived(), kWait);
        QCOMPARE(CameraGimbleController::instance()->gimbalPitch(), facts.gimbalPitch);
        QTRY_VERIFY_WITH_TIMEOUT(m_markers.value(facts.obstacleSector, false), kWait);
        QVERIFY(link()->obsDist() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(warningTexts().value(0), kCommonText, kWait);
        QCOMPARE(warningTexts(), (QStringList{kCommonText, facts.firmwareText}));
    }

    void verifyEmpty()
    {
        UIUpdater *ui = UIUpdater::getInstance();
        QCOMPARE(ui->sysBatteryVoltage(), 0.0);
        QCOMPARE(ui->sysBatteryRemaining(), 0);
        QCOMPARE(ui->lat(), 0.0f);
        QCOMPARE(ui->lon(), 0.0f);
        QCOMPARE(ui->satelliteVisible(), 0);
        QCOMPARE(ui->getRCThrottlePWMValue(), int(UIUpdater::kNoPwm));
        QCOMPARE(ui->getRCChannelCounts(), 0);
        QCOMPARE(ui->vehicleArmingStatus(), QString());
        QCOMPARE(link()->fmuvProperty(), QString());
        QCOMPARE(link()->obsDist(), 0.0f);
        QCOMPARE(link()->batteryVoltage(), 0.0);
        QCOMPARE(SettingsHandler::getInstance()->homeLatitude(), 0.0);
        QCOMPARE(SettingsHandler::getInstance()->homeLongitude(), 0.0);
        QVERIFY(BatteryModel::instance()->rows().isEmpty());
        QVERIFY(!CameraGimbleController::instance()->orientationReceived());
        QCOMPARE(CameraGimbleController::instance()->gimbalPitch(), 0.0f);
        for (int sector = 0; sector < 8; ++sector)
            QVERIFY2(!m_markers.value(sector, false), qPrintable(QString::number(sector)));
        QVERIFY(AllSensorListModel::instance()->modelDataList().isEmpty());
        QVERIFY(RCChannelModel::instance()->modelDataList().isEmpty());
        QCOMPARE(FlightStatestics::instance()->currMissionAltitude(), 0.0);
        QVERIFY(HandleMavlinkResponse::getInstance()->errorMessagesList().isEmpty());
        QCOMPARE(HandleMavlinkResponse::getInstance()->errorMessage(), QString());
        QCOMPARE(HandleMavlinkResponse::getInstance()->statusTextBuffer(), QString());
        QCOMPARE(ui->knownMode(), QString());
        QCOMPARE(ui->modeNotShown(), QString());
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), QString());
        QCOMPARE(link()->paramTableSize(), 0);
        QVERIFY(link()->reportedParams().isEmpty());
        QVERIFY(!link()->px4Vehicle());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(linktest::enterWorkdir(m_dir));
        installSubsystemHooks();
        QVERIFY(LinkHooks::instance().forgetVehicleState);
        // Made before the first vehicle speaks, as the dashboard makes it.
        HandleMavlinkResponse::getInstance();
        connect(ObstacleHandler::instance(), &ObstacleHandler::setObstaclePosition, this,
                [this](int index, float, float, float, bool visible) { m_markers[index] = visible; });
    }

    void cleanup()
    {
        link()->setTimeUnitMs(1000);
        link()->closeSerialPort(0);
        m_sim.reset();
    }

    // Each way a link closes empties what the station shows; the next vehicle
    // fills it from its own messages.
    void nextVehicleShowsOnlyItsOwn_data() { addEndRows(); }
    void nextVehicleShowsOnlyItsOwn()
    {
        QFETCH(int, how);
        QVERIFY(connectTo(kFirst));
        AllSensorListModel::instance()->addDroneSensorParamIntoList();
        RCChannelModel::instance()->findRCChannelWithValue();
        speak(kFirst);
        verifyShows(kFirst);
        QVERIFY(!RCChannelModel::instance()->modelDataList().isEmpty());

        QSignalSpy closed(link(), &MySerialPort::vehicleLinkClosed);
        endLink(End(how));
        QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), kWait);
        QVERIFY(!link()->isSerialPortOpen());
        verifyEmpty();
        m_sim.reset();
        link()->setTimeUnitMs(1000);

        QVERIFY(connectTo(kSecond));
        speak(kSecond);
        verifyShows(kSecond);
        QVERIFY(!m_markers.value(kFirst.obstacleSector, false));
    }

    // Every figure of a copter whose heartbeats stopped is gone, and a PX4
    // connected next shows only its own: version, type and frame, mode,
    // banner lines, parameter list.
    void heartbeatLossThenPx4()
    {
        m_sim = std::make_unique<SimVehicle>();
        m_sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_REAL32},
                              {QStringLiteral("FRAME_TYPE"), 0, MAV_PARAM_TYPE_REAL32},
                              {QStringLiteral("ANGLE_MAX"), 4200, MAV_PARAM_TYPE_REAL32}});
        const QStringList banner {QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)"),
                                  QStringLiteral("Frame: QUAD/PLUS")};
        m_sim->setBanner(banner);
        m_sim->setCustomMode(6); // RTL
        QVERIFY(simlink::connectTo(*m_sim, 200, kWait));
        UIUpdater *ui = UIUpdater::getInstance();
        ui->getCustomeModeList();
        QTRY_COMPARE_WITH_TIMEOUT(ui->knownMode(), QStringLiteral("RTL"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("4.5.7"), kWait);
        QVERIFY(!VehicleTypeManager::instance()->getVehicleType().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(warningTexts().contains(banner.first()), kWait);

        QSignalSpy lost(link(), &MySerialPort::commLostFromTransmitter);
        endLink(HeartbeatsStop);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
        verifyEmpty();
        m_sim.reset();
        link()->setTimeUnitMs(1000);

        m_sim = std::make_unique<SimVehicle>();
        m_sim->setPx4(true);
        m_sim->setParameters(SimVehicle::px4Parameters());
        m_sim->setCustomMode(0x03040000); // AUTO.LOITER
        QVERIFY(simlink::connectTo(*m_sim, 200, kWait));
        QTRY_COMPARE_WITH_TIMEOUT(link()->fmuvProperty(), QStringLiteral("1.14.0"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(link()->px4Vehicle(), kWait);
        ui->getCustomeModeList();
        QTRY_COMPARE_WITH_TIMEOUT(ui->knownMode(), QStringLiteral("Hold"), kWait);
        QCOMPARE(VehicleTypeManager::instance()->getVehicleType(), QString());
        QCOMPARE(link()->paramTableSize(), SimVehicle::px4Parameters().size());
        QCOMPARE(link()->paramIndexOf(QStringLiteral("FRAME_CLASS")), -1);
        for (const QString &line : banner)
            QVERIFY2(!warningTexts().contains(line), qPrintable(line));
    }

    // A closed link ends the on-board log list and a download running on it:
    // no request goes on for ever, no list of the vehicle gone stays, no
    // partial file is left.
    void onboardLogsEndWithTheLink()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        LogDownloadController *logs = LogDownloadController::instance();
        QVERIFY(connectTo(kFirst));
        m_sim->logs()->setLogs({{QByteArray(60000, 'L'), 1700000000}});
        logs->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!logs->requestingList() && logs->model()->count() == 1, kWait);
        m_sim->setBandwidth(20000);
        logs->togleSelected(0);
        logs->download(folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->logs()->dataFramesSent() > 10, kWait);
        QVERIFY(logs->downloadingLogs());

        link()->closeSerialPort(0);
        QVERIFY(!logs->downloadingLogs());
        QVERIFY(!logs->requestingList());
        QCOMPARE(logs->model()->count(), 0);
        QCOMPARE(logs->transferFilePath(), QString());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A connect that fails after a vehicle was shown leaves nothing of it.
    // A question takes the token of the link it was asked on: it holds while
    // that link is open and never again, neither with no link nor on the
    // next vehicle's; each member hears the close once, and the next opening.
    void questionBelongsToItsLink_data() { addEndRows(); }
    void questionBelongsToItsLink()
    {
        QFETCH(int, how);
        LinkLifetime *lifetime = LinkLifetime::getInstance();
        const int beforeAny = lifetime->token();
        QVERIFY(!lifetime->holds(beforeAny));
        QVERIFY(connectTo(kFirst));
        const int askedOnFirst = lifetime->token();
        QVERIFY(lifetime->holds(askedOnFirst));
        QVERIFY(!lifetime->holds(beforeAny));
        QSignalSpy ended(lifetime, &LinkLifetime::ended);
        QSignalSpy began(lifetime, &LinkLifetime::began);
        endLink(End(how));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWait);
        link()->setTimeUnitMs(1000);
        QVERIFY(!lifetime->isOpen());
        QVERIFY(!lifetime->holds(askedOnFirst));
        const int askedWithoutLink = lifetime->token();
        QVERIFY(!lifetime->holds(askedWithoutLink));
        QVERIFY(connectTo(kSecond));
        QCOMPARE(began.count(), 1);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!lifetime->holds(askedOnFirst));
        QVERIFY(!lifetime->holds(askedWithoutLink));
        QVERIFY(lifetime->holds(lifetime->token()));
    }

    void failedConnectShowsNoVehicle()
    {
        QVERIFY(connectTo(kFirst));
        speak(kFirst);
        verifyShows(kFirst);
        link()->closeSerialPort(0);
        m_sim.reset();

        // A port nobody listens on.
        const quint16 port = refusingTcpPort();
        QVERIFY(port != 0);
        QSignalSpy refused(link(), &MySerialPort::showMessageBoxUnableToConnectSeralPort);
        link()->setHostPort(port);
        link()->openSerialPort();
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), kWait);
        QVERIFY(!link()->isSerialPortOpen());
        verifyEmpty();
    }
};

QTEST_MAIN(TestVehicleChange)
#include "tst_vehiclechange.moc"
