/*
 * Checks, through real QML engines, that the module imports used by the pages resolve to the
 * back-end classes that registerQmlTypes registers. Each data row becomes a small inline QML
 * document compiled by create(): singleton rows bind the singleton to a var property and read it
 * back, creatable rows make the type the root object, and both compare the C++ class name the
 * meta-object reports. initTestCase must run first: it moves into a temporary working folder,
 * points network-fetching settings at this machine, and only then registers the types. A last case
 * checks that four singletons are the very objects their static accessors return.
 */
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "FirmwareServers.h"
#include "GCSLogs.h"
#include "MySerialPort.h"
#include "NetConnectivity.h"
#include "QmlRegistration.h"
#include "SettingsHandler.h"
#include "StyleGlobalConsts.h"

// What the QML pages import must resolve to the back-end classes, and a
// singleton must be the very object back-end code works with.
class TestQmlRegistration : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any case makes an engine, so every object QML creates later finds the
    // settings written here; if it fails, QtTest skips every remaining case.
    void initTestCase();

    // Each _data slot pairs with the case of the same name: QtTest runs that case once per row
    // added, and QFETCH reads the row's columns by name.
    void singletonResolves_data();
    void singletonResolves();
    void creatableTypeInstantiates_data();
    void creatableTypeInstantiates();
    void singletonIsTheBackEndObject();

private:
    // Compiles an inline QML document in `engine`; returns null after logging the component's
    // errors, otherwise an object the caller owns.
    QObject *create(QQmlEngine &engine, const QByteArray &qml);
    // Lives as long as the test object, so the working folder exists through every case.
    QTemporaryDir m_workDir;
};

void TestQmlRegistration::initTestCase()
{
    // Without a folder of its own the run stops here, before any back-end object writes files into
    // the folder the tests were started from.
    QVERIFY(m_workDir.isValid());
    // Some back-end objects keep their files in the working folder.
    QDir::setCurrent(m_workDir.path());
    // The firmware controller fetches its catalogue when it is made: here a
    // closed port on this machine, never the public server.
    for (auto server : {FirmwareServers::ArduPilot, FirmwareServers::Px4, FirmwareServers::BoardMaker}) {
        // Each server kind has its own scheme, host and port setting names; all three are written
        // so none of the kinds keeps a remote address.
        const FirmwareServers::Keys k = FirmwareServers::keys(server);
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(k.scheme), QStringLiteral("http"));
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(k.host), QStringLiteral("127.0.0.1"));
        SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(k.port), 1);
    }
    // The internet probe runs when the object is made: a closed port here.
    SettingsHandler::getInstance()->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                                                    QStringLiteral("http://127.0.0.1:1/"));
    // Registration comes after the settings writes, so whatever it, or any later engine, creates
    // finds the local addresses already stored.
    registerQmlTypes();
}

QObject *TestQmlRegistration::create(QQmlEngine &engine, const QByteArray &qml)
{
    // The component only compiles and creates; the object it returns outlives it.
    QQmlComponent component(&engine);
    // The document is given as bytes with no file location, so every type in it has to come
    // through its imports.
    component.setData(qml, QUrl());
    // Null if compiling or creating failed, for instance an import that does not resolve, a
    // misspelt type, or a type QML may not create.
    QObject *object = component.create();
    // The errors are logged here because the callers' QVERIFY only reports that the pointer was
    // null.
    if (!object)
        qWarning() << component.errorString();
    return object;
}

void TestQmlRegistration::singletonResolves_data()
{
    // The import module, the name QML uses inside it, and the C++ class name the resolved object's
    // meta-object must report.
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::newRow("GPSUpdateLib/GPSUpdate") << "GPSUpdateLib" << "GPSUpdate" << "GPSUpdate";
    QTest::newRow("FlightLogsDownloadLib/FlightLogsDownload") << "FlightLogsDownloadLib" << "FlightLogsDownload" << "FlightLogsDownload";
    QTest::newRow("NotificationDownloadLib/NotificationDownload") << "NotificationDownloadLib" << "NotificationDownload" << "NotificationDownload";
    QTest::newRow("FlightStatesticsLib/FlightStatestics") << "FlightStatesticsLib" << "FlightStatestics" << "FlightStatestics";
    QTest::newRow("CheckForUUIDLib/CheckForUUID") << "CheckForUUIDLib" << "CheckForUUID" << "CheckForUUID";
    QTest::newRow("NetConnectivityLib/NetConnectivity") << "NetConnectivityLib" << "NetConnectivity" << "NetConnectivity";
    QTest::newRow("MotorTestLib/MotorTest") << "MotorTestLib" << "MotorTest" << "MotorTest";
    QTest::newRow("PowerSetupLib/PowerSetup") << "PowerSetupLib" << "PowerSetup" << "PowerSetup";
    QTest::newRow("BatteryModelLib/BatteryModel") << "BatteryModelLib" << "BatteryModel" << "BatteryModel";
    QTest::newRow("FlightLogsAnalysisLib/FlightLogsAnalysis") << "FlightLogsAnalysisLib" << "FlightLogsAnalysis" << "FlightLogsAnalysis";
    QTest::newRow("FlightLogsLib/FlightLogs") << "FlightLogsLib" << "FlightLogs" << "FlightLogs";
    QTest::newRow("SerialPortLib/MySerialPort") << "SerialPortLib" << "MySerialPort" << "MySerialPort";
    QTest::newRow("RestApiHelperLib/RestApiHelper") << "RestApiHelperLib" << "RestApiHelper" << "RestApiHelper";
    QTest::newRow("FlightNotificationsLib/FlightNotifications") << "FlightNotificationsLib" << "FlightNotifications" << "FlightNotifications";
    QTest::newRow("FlightNotificationListLib/FlightNotificationList") << "FlightNotificationListLib" << "FlightNotificationList" << "FlightNotificationList";
    QTest::newRow("SettingsHandlerLib/SettingsHandler") << "SettingsHandlerLib" << "SettingsHandler" << "SettingsHandler";
    QTest::newRow("LocalStringsLib/LocalStrings") << "LocalStringsLib" << "LocalStrings" << "LocalStrings";
    // CommLinkSettings is reached here as a singleton of CommLinkSettingsLib;
    // creatableTypeInstantiates also creates a CommLinkSettings through CommLinkSettingLib, a
    // different module name.
    QTest::newRow("CommLinkSettingsLib/CommLinkSettings") << "CommLinkSettingsLib" << "CommLinkSettings" << "CommLinkSettings";
    QTest::newRow("HandleMavlinkResponseLib/HandleMavlinkResponse") << "HandleMavlinkResponseLib" << "HandleMavlinkResponse" << "HandleMavlinkResponse";
    QTest::newRow("CameraGimbleControllerLib/CameraGimbleController") << "CameraGimbleControllerLib" << "CameraGimbleController" << "CameraGimbleController";
    QTest::newRow("CameraGimbalSettingsLib/CameraGimbalSettings") << "CameraGimbalSettingsLib" << "CameraGimbalSettings" << "CameraGimbalSettings";
    QTest::newRow("StyleGlobalConstsLib/StyleGlobalConsts") << "StyleGlobalConstsLib" << "StyleGlobalConsts" << "StyleGlobalConsts";
    QTest::newRow("UIUpdaterLib/UIUpdater") << "UIUpdaterLib" << "UIUpdater" << "UIUpdater";
    QTest::newRow("DroneDetailsHelperLib/DroneDetailsHelper") << "DroneDetailsHelperLib" << "DroneDetailsHelper" << "DroneDetailsHelper";
    QTest::newRow("SprayingConfigurationLib/SprayingConfiguration") << "SprayingConfigurationLib" << "SprayingConfiguration" << "SprayingConfiguration";
    QTest::newRow("ResourceClaimsLib/ResourceClaims") << "ResourceClaimsLib" << "ResourceClaims" << "ResourceClaims";
    QTest::newRow("MavlinkAdapterLib/MavlinkAdapter") << "MavlinkAdapterLib" << "MavlinkAdapter" << "MavlinkAdapter";
    QTest::newRow("BatterySafeRTLLib/BatterySafeRTL") << "BatterySafeRTLLib" << "BatterySafeRTL" << "BatterySafeRTL";
    QTest::newRow("FlightflyplanningLib/Flightflyplanning") << "FlightflyplanningLib" << "Flightflyplanning" << "Flightflyplanning";
    QTest::newRow("FlightModesControllerLib/FlightModesController") << "FlightModesControllerLib" << "FlightModesController" << "FlightModesController";
    QTest::newRow("CompassSensorParametersLib/CompassSensorParameters") << "CompassSensorParametersLib" << "CompassSensorParameters" << "CompassSensorParameters";
    QTest::newRow("RCCalibrationControllerLib/RCCalibrationController") << "RCCalibrationControllerLib" << "RCCalibrationController" << "RCCalibrationController";
    QTest::newRow("RCCalibrationSettingsLib/RCCalibrationSettings") << "RCCalibrationSettingsLib" << "RCCalibrationSettings" << "RCCalibrationSettings";
    // Module and type differ in case (Basictuning, BasicTuning); QML module names are
    // case-sensitive, so the row keeps both as they stand.
    QTest::newRow("BasictuningLib/BasicTuning") << "BasictuningLib" << "BasicTuning" << "BasicTuning";
    QTest::newRow("FirmwareUploaderLib/FirmwareUploader") << "FirmwareUploaderLib" << "FirmwareUploader" << "FirmwareUploader";
    QTest::newRow("FirmUpHlprLib/FirmUpHlpr") << "FirmUpHlprLib" << "FirmUpHlpr" << "FirmUpHlpr";
    QTest::newRow("SkyholdLoginLib/SkyholdLogin") << "SkyholdLoginLib" << "SkyholdLogin" << "SkyholdLogin";
    QTest::newRow("InstallerLauncherLib/InstallerLauncher") << "InstallerLauncherLib" << "InstallerLauncher" << "InstallerLauncher";
    QTest::newRow("VehicleTypeManagerLib/VehicleTypeManager") << "VehicleTypeManagerLib" << "VehicleTypeManager" << "VehicleTypeManager";
    QTest::newRow("MainWindowGlobalContextLib/MainWindowGlobalContext") << "MainWindowGlobalContextLib" << "MainWindowGlobalContext" << "MainWindowGlobalContext";
    QTest::newRow("AudioModuleLib/AudioModule") << "AudioModuleLib" << "AudioModule" << "AudioModule";
    QTest::newRow("FileManagerLib/FileManager") << "FileManagerLib" << "FileManager" << "FileManager";
    QTest::newRow("TerrainSettingsLib/TerrainSettings") << "TerrainSettingsLib" << "TerrainSettings" << "TerrainSettings";
    QTest::newRow("SafetySettingsLib/SafetySettings") << "SafetySettingsLib" << "SafetySettings" << "SafetySettings";
    QTest::newRow("AllSensorListModelLib/AllSensorListModel") << "AllSensorListModelLib" << "AllSensorListModel" << "AllSensorListModel";
    QTest::newRow("RPASearchModelLib/RPASearchModel") << "RPASearchModelLib" << "RPASearchModel" << "RPASearchModel";
    QTest::newRow("AdvanceSettingLib/AdvanceSetting") << "AdvanceSettingLib" << "AdvanceSetting" << "AdvanceSetting";
    QTest::newRow("LogDownloadControllerLib/LogDownloadController") << "LogDownloadControllerLib" << "LogDownloadController" << "LogDownloadController";
    QTest::newRow("RCChannelModelLib/RCChannelModel") << "RCChannelModelLib" << "RCChannelModel" << "RCChannelModel";
    QTest::newRow("GCSLogsLib/GCSLogs") << "GCSLogsLib" << "GCSLogs" << "GCSLogs";
    QTest::newRow("ObstacleHandlerLib/ObstacleHandler") << "ObstacleHandlerLib" << "ObstacleHandler" << "ObstacleHandler";
    QTest::newRow("R21FrontSensorLib/R21FrontSensor") << "R21FrontSensorLib" << "R21FrontSensor" << "R21FrontSensor";
    QTest::newRow("R21BackSensorLib/R21BackSensor") << "R21BackSensorLib" << "R21BackSensor" << "R21BackSensor";
    QTest::newRow("MR72SensorLib/MR72Sensor") << "MR72SensorLib" << "MR72Sensor" << "MR72Sensor";
    QTest::newRow("LogParserLib/LogParser") << "LogParserLib" << "LogParser" << "LogParser";
    QTest::newRow("DroneParamMonitorLib/DroneParamMonitor") << "DroneParamMonitorLib" << "DroneParamMonitor" << "DroneParamMonitor";
    QTest::newRow("BluetoothLinkLib/BluetoothLink") << "BluetoothLinkLib" << "BluetoothLink" << "BluetoothLink";
    // Module and type share one name here, with no Lib suffix.
    QTest::newRow("BluetoothConfiguration/BluetoothConfiguration") << "BluetoothConfiguration" << "BluetoothConfiguration" << "BluetoothConfiguration";
}

void TestQmlRegistration::singletonResolves()
{
    QFETCH(QString, module);
    QFETCH(QString, name);
    QFETCH(QString, className);
    // A fresh engine per row, so each document compiles with nothing cached from the row before;
    // declared before `root`, it is destroyed after the object.
    QQmlEngine engine;
    // For the GPSUpdate row this yields "import QtQml 2.15", "import GPSUpdateLib 1.0", "QtObject
    // { property var shared: GPSUpdate }"; the QtQml import is what makes QtObject known.
    const QByteArray qml = QStringLiteral("import QtQml 2.15\nimport %1 1.0\nQtObject { property var shared: %2 }")
                               .arg(module, name).toUtf8();
    QScopedPointer<QObject> root(create(engine, qml));
    QVERIFY(root);
    // A var property holding a QObject singleton converts back to QObject*; an unresolved name or
    // a non-object value gives null and fails the next check.
    QObject *shared = root->property("shared").value<QObject *>();
    QVERIFY(shared);
    // className() names the most-derived C++ class, so a name registered to the wrong class fails
    // here even when the import resolves.
    QCOMPARE(QString::fromLatin1(shared->metaObject()->className()), className);
}

void TestQmlRegistration::creatableTypeInstantiates_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // Creatable types: each row must be instantiable from QML as the root object of a document.
    QTest::newRow("SerialPortSettingsLib/SerialPortSettings") << "SerialPortSettingsLib" << "SerialPortSettings" << "SerialPortSettings";
    QTest::newRow("CommLinkSettingLib/CommLinkSettings") << "CommLinkSettingLib" << "CommLinkSettings" << "CommLinkSettings";
    QTest::newRow("safetyLib/SafetyController") << "safetyLib" << "SafetyController" << "SafetyController";
    QTest::newRow("flightmodeLib/FlightModes") << "flightmodeLib" << "FlightModes" << "FlightModes";
    QTest::newRow("AirFrameLib/AirFrame") << "AirFrameLib" << "AirFrame" << "AirFrame";
    QTest::newRow("SetFlightParametersLib/SetFlightParameters") << "SetFlightParametersLib" << "SetFlightParameters" << "SetFlightParameters";
    QTest::newRow("ReadDatabaseLib/ReadDatabase") << "ReadDatabaseLib" << "ReadDatabase" << "ReadDatabase";
    QTest::newRow("ParamConfirmationLib/ParamConfirmation") << "ParamConfirmationLib" << "ParamConfirmation" << "ParamConfirmation";
    QTest::newRow("CommandOutcomeLib/CommandOutcome") << "CommandOutcomeLib" << "CommandOutcome" << "CommandOutcome";
    // The QML name lacks the "s" of the class name, so the third column holds the class the object
    // actually is, as its meta-object reports it.
    QTest::newRow("SensorComponentControllerLib/SensorComponentController") << "SensorComponentControllerLib" << "SensorComponentController" << "SensorsComponentController";
    QTest::newRow("ReaderThreadLib/ReaderThread") << "ReaderThreadLib" << "ReaderThread" << "ReaderThread";
    QTest::newRow("AltitudeSetupLib/AltitudeSetup") << "AltitudeSetupLib" << "AltitudeSetup" << "AltitudeSetup";
    QTest::newRow("CameraTriggerControllerLib/CameraTriggerController") << "CameraTriggerControllerLib" << "CameraTriggerController" << "CameraTriggerController";
    QTest::newRow("GCSLogEntryLib/GCSLogEntry") << "GCSLogEntryLib" << "GCSLogEntry" << "GCSLogEntry";
    QTest::newRow("CustomPlot/CustomPlotItem") << "CustomPlot" << "CustomPlotItem" << "CustomPlotItem";
}

void TestQmlRegistration::creatableTypeInstantiates()
{
    QFETCH(QString, module);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QQmlEngine engine;
    // For the first row the document is "import SerialPortSettingsLib 1.0" then
    // "SerialPortSettings {}"; no QtQml import is needed, as the registered type itself is the
    // root.
    const QByteArray qml = QStringLiteral("import %1 1.0\n%2 {}").arg(module, name).toUtf8();
    // The object has no parent, so the scoped pointer is its only owner and deletes it before the
    // engine.
    QScopedPointer<QObject> object(create(engine, qml));
    QVERIFY(object);
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
}

void TestQmlRegistration::singletonIsTheBackEndObject()
{
    QQmlEngine engine;
    // All four singletons are bound in one document and read from the same engine.
    QScopedPointer<QObject> root(create(engine,
        "import QtQml 2.15\n"
        "import GCSLogsLib 1.0\n"
        "import SettingsHandlerLib 1.0\n"
        "import SerialPortLib 1.0\n"
        "import StyleGlobalConstsLib 1.0\n"
        "QtObject {\n"
        "    property var logs: GCSLogs\n"
        "    property var settings: SettingsHandler\n"
        "    property var link: MySerialPort\n"
        "    property var style: StyleGlobalConsts\n"
        "}"));
    QVERIFY(root);
    // Pointer identity, not class name: the object QML hands out must be the one the static
    // accessor returns, so state set from either side is seen by the other.
    QCOMPARE(root->property("logs").value<QObject *>(), GCSLogs::instance());
    QCOMPARE(root->property("settings").value<QObject *>(), SettingsHandler::getInstance());
    QCOMPARE(root->property("link").value<QObject *>(), MySerialPort::getInstance());
    QCOMPARE(root->property("style").value<QObject *>(), StyleGlobalConsts::getInstance());
}

// Makes the application object, constructs TestQmlRegistration and runs its private slots in
// declaration order, each data-driven case once per row.
QTEST_MAIN(TestQmlRegistration)
#include "tst_qmlregistration.moc"
