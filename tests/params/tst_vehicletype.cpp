// The vehicle type against the simulated vehicle over TCP: firmware names in
// status texts, "Q_ENABLE", take-off and landing commands (offset included),
// the five parameter writes as PARAM_SET frames, and what a new link forgets.

#include <QJsonValue>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "ChannelTestSupport.h"
#include "ReadDatabase.h"
#include "SettingsHandler.h"
#include "VehicleTypeManager.h"
#include "WriteEffects.h"
#include "Wiring.h"

using channeltest::kWait;

namespace {
struct ParamSet
{
    QString name;
    float value;
    int type;
};
} // namespace

// Tests share the one simulated vehicle, link and type manager set up in initTestCase. init()
// gives each test an open link, no remembered vehicle, metres as the distance unit and an empty
// record of received frames, so a test sees only its own traffic.
class TestVehicleType : public QObject
{
    Q_OBJECT

private:
    // Working directory for the whole run, entered in initTestCase and removed with the test
    // object.
    QTemporaryDir m_dir;
    SimVehicle *m_sim = nullptr;
    MySerialPort *m_link = nullptr;
    VehicleTypeManager *m_types = nullptr;
    // Added to every expected MAV_CMD number, read once in initTestCase; commands are compared as
    // 22/21 or 84/85 plus this.
    int m_offset = 0;

    // A new link to the vehicle, its parameter download done.
    void reconnect(const QList<SimVehicle::Param> &params)
    {
        // The list goes to the simulator before the link closes, so the download on the new link
        // reports exactly these parameters.
        m_sim->setParameters(params);
        // Closing first makes openAndDownload start a new link with a full download; the test
        // stops here if the download does not finish.
        m_link->closeSerialPort(0);
        QVERIFY(channeltest::openAndDownload());
    }

    // Lets pending traffic between link and simulator finish before frames or the table are
    // checked.
    void settle() { channeltest::settle(m_sim); }

    // A vehicle that has every parameter the type manager writes: a name it
    // never reported would not be sent at all.
    void reconnectWithWrittenNames()
    {
        QList<SimVehicle::Param> params;
        // All five are REAL32 with value 0; the type the vehicle reports is the type the writes
        // must carry.
        for (const char *n : {"ARSPD_FBW_MIN", "ARSPD_FBW_MAX", "Q_ENABLE", "Q_RTL_MODE", "WP_RADIUS"})
            params.append({QString::fromLatin1(n), 0, MAV_PARAM_TYPE_REAL32});
        reconnect(params);
        // Drops the download's frames, so paramSets() afterwards holds only the writes the test
        // makes.
        m_sim->clearReceived();
    }

    // Decodes every PARAM_SET the simulator received since the last clear, in arrival order;
    // planeSpeeds relies on that order, while parameterWrites sorts instead.
    QList<ParamSet> paramSets() const
    {
        QList<ParamSet> sets;
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&r.msg, &p);
            // param_id is a fixed 16-byte field with no NUL when a name fills it, so strnlen
            // bounds the length: "ARSPD_FBW_MIN" gives 13, a 16-character name gives 16.
            sets.append({QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16))),
                         p.param_value, p.param_type});
        }
        return sets;
    }

    // Reads what the application's own parameter table holds, to check that a write is recorded
    // locally as well as sent.
    static float tableValue(const QString &name)
    {
        ReadDatabase db;
        db.readFromDatabase(name);
        return db.getParamValue();
    }

    static QString text(const char *key) { return QString::fromLatin1(key); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase skips every test, so a directory that cannot be entered stops
        // the run here.
        QVERIFY(linktest::enterWorkdir(m_dir));
        m_offset = linktest::wantedOffset();
        installSubsystemHooks();
        // The vehicle starts with no parameters; init() gives it FRAME_CLASS on the first
        // connection.
        m_sim = channeltest::makeVehicle(this, {});
        QVERIFY(m_sim);
        m_link = MySerialPort::getInstance();
        m_types = VehicleTypeManager::instance();
    }

    void init()
    {
        // Reconnects only when the link is closed, as on the first test; otherwise the link and
        // its downloaded table carry over.
        if (!m_link->isSerialPortOpen())
            reconnect({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8}});
        // Clears firmware and type left by the previous test, so results depend only on this
        // test's texts and table.
        m_types->forgetVehicle();
        // Index 0 is metres; waypointRadius sets feet itself where a row needs it.
        SettingsHandler::getInstance()->setUnitDistance(0);
        settle();
        m_sim->clearReceived();
    }

    // Matching is case-sensitive and on firmware names only: lower-case or capitalised forms and
    // vehicle-type names name nothing. Within one text ArduPlane beats both other names, and the
    // maker's firmware beats the stock copter.
    void firmwareInStatusTexts_data()
    {
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::newRow("plane firmware") << "ArduPlane V4.5.1 (3f8a2c1b)" << "ArduPlane" << "QuadPlane";
        QTest::newRow("plane firmware in lower case") << "arduplane V4.5.1" << "" << "";
        QTest::newRow("maker's firmware") << "Tillwin v2.3.1_beta" << "Tillwin" << "QuadCopter";
        QTest::newRow("maker's firmware in capitals") << "TILLWIN READY" << "" << "";
        QTest::newRow("both: the plane wins") << "Tillwin on ArduPlane V4" << "ArduPlane" << "QuadPlane";
        QTest::newRow("stock copter firmware") << "ArduCopter V4.5.7 (2a3dc4b7)" << "ArduCopter" << "QuadCopter";
        QTest::newRow("stock copter in lower case") << "arducopter V4.5.7" << "" << "";
        QTest::newRow("stock plane and copter: the plane wins")
            << "ArduPlane V4.4.0 ArduCopter" << "ArduPlane" << "QuadPlane";
        QTest::newRow("maker's and stock copter: the maker's") << "Tillwin ArduCopter" << "Tillwin" << "QuadCopter";
        // Names of vehicle types are no firmware names.
        QTest::newRow("a type name") << "QuadPlane frame" << "" << "";
        QTest::newRow("a copter") << "QuadCopter" << "" << "";
        QTest::newRow("frame line") << "Frame: QUAD/X" << "" << "";
    }

    void firmwareInStatusTexts()
    {
        QFETCH(QString, statusText);
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        m_types->setVehicleType(statusText);
        QCOMPARE(m_types->firmwareKind(), kind);
        QCOMPARE(m_types->getVehicleType(), type);
        // The Qt property must read the same value as the getter.
        QCOMPARE(m_types->property("currentVehicleType").toString(), type);
        // A text naming no firmware leaves the manager silent; one naming firmware signals exactly
        // once.
        QCOMPARE(changed.count(), kind.isEmpty() ? 0 : 1);
    }

    void firmwareFromTheVehicle_data()
    {
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("type");
        QTest::newRow("maker's") << "Tillwin v2.3.1_beta" << "QuadCopter";
        QTest::newRow("stock copter") << "ArduCopter V4.5.7 (2a3dc4b7)" << "QuadCopter";
        QTest::newRow("stock plane") << "ArduPlane V4.4.0 (5e1a7c33)" << "QuadPlane";
    }

    // The whole road: a status text from the vehicle through the dispatcher.
    void firmwareFromTheVehicle()
    {
        QFETCH(QString, statusText);
        QFETCH(QString, type);
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        // The text crosses TCP and the dispatcher, so the spy has to wait for it.
        m_sim->sendStatusText(statusText);
        QVERIFY(changed.wait(kWait));
        QCOMPARE(m_types->getVehicleType(), type);
    }

    void stockPlaneSettledByVtolParameter_data()
    {
        QTest::addColumn<float>("qEnable");
        QTest::addColumn<QString>("type");
        QTest::newRow("Q_ENABLE 0") << 0.0f << "Plane";
        QTest::newRow("Q_ENABLE 1") << 1.0f << "QuadPlane";
    }

    // A stock plane announces itself in its banner when asked for its
    // parameters; the end of the download settles the type.
    void stockPlaneSettledByVtolParameter()
    {
        QFETCH(float, qEnable);
        QFETCH(QString, type);
        // The banner is set before reconnecting so it is sent during the download, and cleared
        // after so later reconnects do not name a plane again.
        m_sim->setBanner({QStringLiteral("ArduPlane V4.4.0 (5e1a7c33)"), QStringLiteral("Frame: PLANE")});
        reconnect({{QStringLiteral("Q_ENABLE"), qEnable, MAV_PARAM_TYPE_INT8}});
        m_sim->setBanner({});
        QCOMPARE(m_types->firmwareKind(), QStringLiteral("ArduPlane"));
        QCOMPARE(m_types->getVehicleType(), type);
    }

    // A type set directly is overridden when the type is derived again: the stock copter firmware
    // gives QuadCopter, with one signal.
    void stockCopterDerivation()
    {
        m_types->setVehicleType(QStringLiteral("ArduCopter V4.5.7 (2a3dc4b7)"));
        m_types->setCurrentVehicleType(QStringLiteral("Plane"));
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        m_types->setVehicleType();
        QCOMPARE(m_types->getVehicleType(), QStringLiteral("QuadCopter"));
        QCOMPARE(changed.count(), 1);
    }

    // Only a value that truncates to 1 gives QuadPlane: 1.7 becomes 1, while 2, 0 and -0.5
    // (truncated to 0) give Plane.
    void vtolParameter_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<float>("qEnable");
        QTest::addColumn<QString>("type");
        QTest::newRow("1") << true << 1.0f << "QuadPlane";
        QTest::newRow("0") << true << 0.0f << "Plane";
        QTest::newRow("2") << true << 2.0f << "Plane";
        QTest::newRow("1.7, truncated") << true << 1.7f << "QuadPlane";
        QTest::newRow("-0.5") << true << -0.5f << "Plane";
        QTest::newRow("absent") << false << 0.0f << "Plane";
    }

    // A connection as it goes: the download, the firmware named, then the
    // type settled. A missing "Q_ENABLE" is a plane, whatever was looked up
    // before it.
    void vtolParameter()
    {
        QFETCH(bool, present);
        QFETCH(float, qEnable);
        QFETCH(QString, type);
        const SimVehicle::Param speed {QStringLiteral("ARSPD_FBW_MIN"), 1, MAV_PARAM_TYPE_REAL32};
        // The absent row first connects with Q_ENABLE 1 and checks QuadPlane, so the Plane that
        // follows proves the earlier value was not kept.
        if (!present) {
            // The vehicle before had Q_ENABLE 1.
            reconnect({speed, {QStringLiteral("Q_ENABLE"), 1, MAV_PARAM_TYPE_REAL32}});
            m_types->setVehicleType(QStringLiteral("ArduPlane V4.5.1"));
            m_types->setVehicleType();
            QCOMPARE(m_types->getVehicleType(), QStringLiteral("QuadPlane"));
        }
        QList<SimVehicle::Param> params {speed};
        if (present)
            params.append({QStringLiteral("Q_ENABLE"), qEnable, MAV_PARAM_TYPE_REAL32});
        reconnect(params);
        // The firmware has to be named again after the reconnect; setVehicleType() then derives
        // from the newly downloaded table.
        m_types->setVehicleType(QStringLiteral("ArduPlane V4.5.1"));
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        m_types->setVehicleType();
        QCOMPARE(m_types->getVehicleType(), type);
        // One signal even in the "1" row, where the type stays QuadPlane: derivation signals
        // whether or not the type changes.
        QCOMPARE(changed.count(), 1);
    }

    // Without firmware the derivation keeps the type set directly and still signals once.
    void derivationWithoutFirmware()
    {
        m_types->setCurrentVehicleType(QStringLiteral("QuadCopter"));
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        m_types->setVehicleType();
        QCOMPARE(m_types->getVehicleType(), QStringLiteral("QuadCopter"));
        QCOMPARE(changed.count(), 1);
    }

    // In MAVLink, 22 and 21 are MAV_CMD_NAV_TAKEOFF and MAV_CMD_NAV_LAND, and 84 and 85 are
    // MAV_CMD_NAV_VTOL_TAKEOFF and MAV_CMD_NAV_VTOL_LAND. The commands follow the firmware, not
    // the type: a later stock copter text brings back 22/21, a text naming nothing keeps 84/85,
    // and a derived Plane still gets 84/85.
    void commands_data()
    {
        QTest::addColumn<QStringList>("statusTexts");
        QTest::addColumn<bool>("plane");
        QTest::addColumn<int>("takeOff");
        QTest::addColumn<int>("land");
        // MAV_CMD numbers as the protocol defines them.
        QTest::newRow("no firmware yet") << QStringList() << false << 22 << 21;
        QTest::newRow("maker's firmware") << QStringList {"Tillwin v2"} << false << 22 << 21;
        QTest::newRow("stock copter firmware") << QStringList {"ArduCopter V4.5.7"} << false << 22 << 21;
        QTest::newRow("plane, then the stock copter") << QStringList {"ArduPlane V4", "ArduCopter V4.5.7"}
                                                      << false << 22 << 21;
        QTest::newRow("plane firmware") << QStringList {"ArduPlane V4"} << false << 84 << 85;
        QTest::newRow("plane firmware, Q_ENABLE 0") << QStringList {"ArduPlane V4"} << true << 84 << 85;
        QTest::newRow("plane, then a text naming nothing") << QStringList {"ArduPlane V4", "PreArm: RC"}
                                                           << false << 84 << 85;
    }

    void commands()
    {
        QFETCH(QStringList, statusTexts);
        QFETCH(bool, plane);
        QFETCH(int, takeOff);
        QFETCH(int, land);
        for (const QString &t : statusTexts)
            m_types->setVehicleType(t);
        if (plane) {
            // Writes to the local table only, with nothing sent; setVehicleType() then reads the 0
            // from it.
            ReadDatabase().updateValueInDatabase(QStringLiteral("Q_ENABLE"), 0);
            m_types->setVehicleType();
            QCOMPARE(m_types->getVehicleType(), QStringLiteral("Plane"));
        }
        QCOMPARE(int(m_types->vehicleTakeOffCommand()), takeOff + m_offset);
        QCOMPARE(int(m_types->vehicleLandCommand()), land + m_offset);
    }

    // A new link may lead to another vehicle: the last one's firmware, type
    // and commands are gone before anything of the new one is known.
    void newLinkForgetsTheVehicle()
    {
        m_types->setVehicleType(QStringLiteral("ArduPlane V4"));
        QCOMPARE(int(m_types->vehicleTakeOffCommand()), 84 + m_offset);
        // The type manager is expected to forget the vehicle on the new link; the previous state
        // here is a plane with 84 as its take-off.
        m_link->closeSerialPort(0);
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        QSignalSpy done(m_link, &MySerialPort::paramDownloadSuccessfully);
        // Opening returns before the download ends; the checks below run in that gap.
        m_link->openSerialPort();
        // Told once, before the vehicle has said anything.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_types->getVehicleType(), QString());
        QCOMPARE(m_types->firmwareKind(), QString());
        // Defaults come back to 22 and 21 once the plane firmware is forgotten.
        QCOMPARE(int(m_types->vehicleTakeOffCommand()), 22 + m_offset);
        QCOMPARE(int(m_types->vehicleLandCommand()), 21 + m_offset);
        // Waiting for the download leaves the link open and idle for the next test.
        QVERIFY(done.wait(kWait));
    }

    // Feet become whole metres with the fraction dropped: 100 ft sends 30, 10.5 ft sends 3, 3 ft
    // sends 0. Metres are sent unchanged, 12.5 with its fraction.
    void waypointRadius_data()
    {
        QTest::addColumn<int>("unitIndex");
        QTest::addColumn<double>("radius");
        QTest::addColumn<float>("sent");
        QTest::newRow("feet, 100") << 1 << 100.0 << 30.0f;
        QTest::newRow("feet, 3") << 1 << 3.0 << 0.0f;
        QTest::newRow("feet, 10.5") << 1 << 10.5 << 3.0f;
        QTest::newRow("metres, 12.5") << 0 << 12.5 << 12.5f;
    }

    void waypointRadius()
    {
        QFETCH(int, unitIndex);
        QFETCH(double, radius);
        QFETCH(float, sent);
        reconnectWithWrittenNames();
        SettingsHandler::getInstance()->setUnitDistance(unitIndex);
        m_types->setWPRadiusParam(radius);
        // The getter returns the radius as entered, in the chosen unit, not the converted value.
        QCOMPARE(m_types->getWPRadius(), radius);
        m_types->sendWPRadius();
        settle();
        const QList<ParamSet> sets = paramSets();
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().name, QStringLiteral("WP_RADIUS"));
        QCOMPARE(sets.first().value, sent);
        // The type the vehicle reported.
        QCOMPARE(sets.first().type, int(MAV_PARAM_TYPE_REAL32));
        // The local table holds the converted value that was sent, not the entered one.
        QCOMPARE(tableValue(QStringLiteral("WP_RADIUS")), sent);
    }

    void parameterWrites()
    {
        reconnectWithWrittenNames();
        // The VTOL switch is written first and the return mode second; only the second must reach
        // the vehicle before the operator answers.
        m_types->setVTOLEnableParam(1);
        m_types->setRTLModeValue(3);
        settle();
        // The VTOL motors switched on make the outputs drive lift motors: the
        // write waits for the operator's Yes, the return mode goes at once.
        QCOMPARE(paramSets().size(), 1);
        QCOMPARE(paramSets().first().name, QStringLiteral("Q_RTL_MODE"));
        // Q_ENABLE waits in the write-effects model until sendHeld() is called.
        QCOMPARE(WriteEffectsModel::instance()->heldNames(), QStringList {QStringLiteral("Q_ENABLE")});
        // Stands for the operator's Yes.
        WriteEffectsModel::instance()->sendHeld();
        // Polls, since the released frame still has to cross TCP.
        QTRY_COMPARE(paramSets().size(), 2);
        // Settling once more lets a duplicate frame show up in the count below.
        settle();
        QList<ParamSet> sets = paramSets();
        // Sorted by name, so the checks do not depend on which frame arrived first.
        std::sort(sets.begin(), sets.end(), [](const ParamSet &a, const ParamSet &b) { return a.name < b.name; });
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(0).name, QStringLiteral("Q_ENABLE"));
        QCOMPARE(sets.at(0).value, 1.0f);
        QCOMPARE(sets.at(1).name, QStringLiteral("Q_RTL_MODE"));
        QCOMPARE(sets.at(1).value, 3.0f);
        QCOMPARE(tableValue(QStringLiteral("Q_ENABLE")), 1.0f);
        QCOMPARE(tableValue(QStringLiteral("Q_RTL_MODE")), 3.0f);
    }

    // Both speeds must be stored as numbers that fit a float, or neither is sent: a missing
    // maximum, a string, or 1e300 (beyond a float's largest value, about 3.4e38) each stop both
    // writes.
    void planeSpeeds_data()
    {
        QTest::addColumn<QJsonValue>("minSpeed");
        QTest::addColumn<QJsonValue>("maxSpeed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("none stored") << QJsonValue() << QJsonValue() << false;
        QTest::newRow("minimum only") << QJsonValue(12) << QJsonValue() << false;
        QTest::newRow("not a number") << QJsonValue(12) << QJsonValue("fast") << false;
        QTest::newRow("beyond a float") << QJsonValue(12) << QJsonValue(1e300) << false;
        QTest::newRow("both") << QJsonValue(12) << QJsonValue(22.5) << true;
    }

    void planeSpeeds()
    {
        QFETCH(QJsonValue, minSpeed);
        QFETCH(QJsonValue, maxSpeed);
        QFETCH(bool, sent);
        reconnectWithWrittenNames();
        SettingsHandler *settings = SettingsHandler::getInstance();
        // An undefined value, as in "none stored", must also be accepted by the settings.
        QVERIFY(settings->writeKeyedValue(SettingsHandler::planeFlightMinSpeedKey(), minSpeed));
        QVERIFY(settings->writeKeyedValue(SettingsHandler::planeFlightMaxSpeedKey(), maxSpeed));
        m_types->setPlaneSpeed();
        settle();
        const QList<ParamSet> sets = paramSets();
        if (!sent) {
            QVERIFY(sets.isEmpty());
            return;
        }
        // Minimum first, then maximum, in the order they arrived.
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(0).name, QStringLiteral("ARSPD_FBW_MIN"));
        QCOMPARE(sets.at(0).value, float(minSpeed.toDouble()));
        QCOMPARE(sets.at(1).name, QStringLiteral("ARSPD_FBW_MAX"));
        QCOMPARE(sets.at(1).value, float(maxSpeed.toDouble()));
        QCOMPARE(tableValue(QStringLiteral("ARSPD_FBW_MAX")), float(maxSpeed.toDouble()));
    }

    // Setting the property signals only on a change, so a second Plane is silent, while
    // setVehicleTypeFromMissionStat signals even for the same Plane.
    void typeWrites()
    {
        QSignalSpy changed(m_types, &VehicleTypeManager::vehicleTypeChanged);
        QVERIFY(m_types->setProperty("currentVehicleType", QStringLiteral("Plane")));
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_types->setProperty("currentVehicleType", QStringLiteral("Plane")));
        QCOMPARE(changed.count(), 1);
        m_types->setVehicleTypeFromMissionStat(QStringLiteral("Plane"));
        QCOMPARE(changed.count(), 2);

        // Indexes 0 to 2 pick QuadCopter, Plane and QuadPlane; 3 and -1 are outside that range and
        // leave QuadPlane in place.
        const QList<QPair<int, QString>> fromUi {{0, "QuadCopter"}, {1, "Plane"}, {2, "QuadPlane"},
                                                 {3, "QuadPlane"}, {-1, "QuadPlane"}};
        for (const auto &step : fromUi) {
            m_types->setVehicleTypeFromUI(step.first);
            QCOMPARE(m_types->getVehicleType(), step.second);
        }
        // Still two: choices from the UI change the type without emitting the signal.
        QCOMPARE(changed.count(), 2);
    }
};

// Runs without a GUI, but with the event loop the spies' waits and QTRY_COMPARE need.
QTEST_GUILESS_MAIN(TestVehicleType)
#include "tst_vehicletype.moc"
