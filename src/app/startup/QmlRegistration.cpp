/*
 * Registers the application's C++ classes with the QML type system under per-class module names,
 * all at version 1.0. Most classes become singletons whose provider hands QML the same object C++
 * code reaches, choosing at compile time between getInstance() and instance(); two classes instead
 * get providers that also pin the object to C++ ownership. A second group is registered as
 * creatable, so each QML declaration builds a new object, and LinkLifetime is registered only as
 * an uncreatable attached type. registerQmlTypes has to run before any engine loads a document
 * importing these modules, since an import of an unregistered module fails.
 */
#include "QmlRegistration.h"

#include <QQmlEngine>

#include <type_traits>

#include "AdvanceSetting.h"
#include "AirFrame.h"
#include "AllSensorListModel.h"
#include "AltitudeSetup.h"
#include "AudioModule.h"
#include "BasicTuning.h"
#include "BatteryModel.h"
#include "BatterySafeRTL.h"
#include "BluetoothConfiguration.h"
#include "BluetoothLink.h"
#include "CameraGimbalSettings.h"
#include "CameraGimbleController.h"
#include "CameraTriggerController.h"
#include "CheckForUUID.h"
#include "CommLinkSettings.h"
#include "CompassSensorParameters.h"
#include "CustomPlotItem.h"
#include "DroneDetailsHelper.h"
#include "DroneParamMonitor.h"
#include "FileManager.h"
#include "FirmUpHlpr.h"
#include "FirmwareUploader.h"
#include "FlightLogs.h"
#include "FlightLogsAnalysis.h"
#include "FlightLogsDownload.h"
#include "FlightModes.h"
#include "FlightModesController.h"
#include "FlightNotificationList.h"
#include "FlightNotifications.h"
#include "FlightStatestics.h"
#include "Flightflyplanning.h"
#include "GCSLogEntry.h"
#include "GCSLogs.h"
#include "GPSUpdate.h"
#include "HandleMavlinkResponse.h"
#include "InstallerLauncher.h"
#include "LinkChoice.h"
#include "LinkLifetime.h"
#include "LocalStrings.h"
#include "CommandOutcome.h"
#include "CommandSender.h"
#include "LogDownloadController.h"
#include "LogParser.h"
#include "MR72Sensor.h"
#include "MainWindowGlobalContext.h"
#include "MavlinkAdapter.h"
#include "MotorTest.h"
#include "MySerialPort.h"
#include "ParamBinding.h"
#include "ParamConfirmation.h"
#include "ParamEchoRows.h"
#include "NetConnectivity.h"
#include "NotificationDownload.h"
#include "ObstacleHandler.h"
#include "PowerSetup.h"
#include "R21BackSensor.h"
#include "R21FrontSensor.h"
#include "RCCalibrationController.h"
#include "RCCalibrationSettings.h"
#include "RCChannelModel.h"
#include "RPASearchModel.h"
#include "ReadDatabase.h"
#include "ReaderThread.h"
#include "ResourceClaims.h"
#include "WriteEffects.h"
#include "RestApiHelper.h"
#include "SafetyController.h"
#include "SafetySettings.h"
#include "SensorsComponentController.h"
#include "SerialPortSettings.h"
#include "SetFlightParameters.h"
#include "SettingsHandler.h"
#include "SkyholdLogin.h"
#include "SprayingConfiguration.h"
#include "StyleGlobalConsts.h"
#include "TerrainSettings.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"

namespace {

// Shell and link singletons are reached through getInstance(), all the others
// through instance(); QML must get the same object either way.
template <typename T, typename = void>
struct HasGetInstance : std::false_type {};
// Picked only when T::getInstance() is a well-formed call; void_t turns any such expression into
// void, so its return type plays no part, and otherwise substitution fails quietly and the false
// primary template stays.
template <typename T>
struct HasGetInstance<T, std::void_t<decltype(T::getInstance())>> : std::true_type {};

// Provider with the signature qmlRegisterSingletonType expects; the engine arguments are ignored,
// so every engine receives the one existing object rather than one per engine.
template <typename T>
QObject *sharedInstance(QQmlEngine *, QJSEngine *)
{
    // if constexpr discards the branch not taken, so a class needs only one of the two functions
    // to compile here; a class with both is reached through getInstance().
    if constexpr (HasGetInstance<T>::value)
        return T::getInstance();
    else
        return T::instance();
}

// Registers T under the given module and QML name at version 1.0; QML sees the name argument, not
// the class name.
template <typename T>
void singleton(const char *module, const char *name)
{
    qmlRegisterSingletonType<T>(module, 1, 0, name, &sharedInstance<T>);
}

// The command path outlives every engine: the exchanges it holds and the
// owners waiting for their ends are the station's, and an engine that ends
// must not delete it under them (it would stop hearing the vehicle's answers
// for every page made afterwards).
QObject *applicationCommandSender(QQmlEngine *, QJSEngine *)
{
    QObject *sender = CommandSender::instance();
    // Set on every call, that is once for each engine that first touches the singleton, so ending
    // any engine leaves the object alive.
    QQmlEngine::setObjectOwnership(sender, QQmlEngine::CppOwnership);
    return sender;
}

// The table's pages and the one write share one object: what a page is told
// of a held write comes from the write itself, whichever engine is up.
QObject *applicationWriteEffects(QQmlEngine *, QJSEngine *)
{
    QObject *effects = WriteEffectsModel::instance();
    // Same pinning as the command path, so the object every page reads outlives each engine in
    // turn.
    QQmlEngine::setObjectOwnership(effects, QQmlEngine::CppOwnership);
    return effects;
}

// Each declaration in QML constructs a new T through its default constructor, with no link to any
// singleton of the same class.
template <typename T>
void creatable(const char *module, const char *name)
{
    qmlRegisterType<T>(module, 1, 0, name);
}

} // namespace

void registerQmlTypes()
{
    // These calls only record a module, version, name and provider; no provider runs here, so no
    // singleton is constructed by this function.
    singleton<GPSUpdate>("GPSUpdateLib", "GPSUpdate");
    singleton<FlightLogsDownload>("FlightLogsDownloadLib", "FlightLogsDownload");
    singleton<NotificationDownload>("NotificationDownloadLib", "NotificationDownload");
    singleton<FlightStatestics>("FlightStatesticsLib", "FlightStatestics");
    singleton<CheckForUUID>("CheckForUUIDLib", "CheckForUUID");
    singleton<NetConnectivity>("NetConnectivityLib", "NetConnectivity");
    singleton<MotorTest>("MotorTestLib", "MotorTest");
    singleton<PowerSetup>("PowerSetupLib", "PowerSetup");
    singleton<BatteryModel>("BatteryModelLib", "BatteryModel");
    singleton<FlightLogsAnalysis>("FlightLogsAnalysisLib", "FlightLogsAnalysis");
    singleton<FlightLogs>("FlightLogsLib", "FlightLogs");
    singleton<MySerialPort>("SerialPortLib", "MySerialPort");
    singleton<RestApiHelper>("RestApiHelperLib", "RestApiHelper");
    singleton<FlightNotifications>("FlightNotificationsLib", "FlightNotifications");
    singleton<FlightNotificationList>("FlightNotificationListLib", "FlightNotificationList");
    singleton<SettingsHandler>("SettingsHandlerLib", "SettingsHandler");
    singleton<LocalStrings>("LocalStringsLib", "LocalStrings");
    singleton<CommLinkSettings>("CommLinkSettingsLib", "CommLinkSettings");
    singleton<LinkChoice>("LinkChoiceLib", "LinkChoice");
    singleton<HandleMavlinkResponse>("HandleMavlinkResponseLib", "HandleMavlinkResponse");
    singleton<CameraGimbleController>("CameraGimbleControllerLib", "CameraGimbleController");
    singleton<CameraGimbalSettings>("CameraGimbalSettingsLib", "CameraGimbalSettings");
    // The first QML use of this name may be what constructs the style object, and so what reads
    // the screen size.
    singleton<StyleGlobalConsts>("StyleGlobalConstsLib", "StyleGlobalConsts");
    singleton<UIUpdater>("UIUpdaterLib", "UIUpdater");
    singleton<DroneDetailsHelper>("DroneDetailsHelperLib", "DroneDetailsHelper");
    singleton<SprayingConfiguration>("SprayingConfigurationLib", "SprayingConfiguration");
    singleton<ResourceClaims>("ResourceClaimsLib", "ResourceClaims");
    // Uses its own provider instead of singleton<> so the ownership call in
    // applicationWriteEffects applies.
    qmlRegisterSingletonType<WriteEffectsModel>("WriteEffectsLib", 1, 0, "WriteEffects",
                                                &applicationWriteEffects);
    singleton<MavlinkAdapter>("MavlinkAdapterLib", "MavlinkAdapter");
    qmlRegisterSingletonType<CommandSender>("CommandSenderLib", 1, 0, "CommandSender",
                                            &applicationCommandSender);
    singleton<BatterySafeRTL>("BatterySafeRTLLib", "BatterySafeRTL");
    singleton<Flightflyplanning>("FlightflyplanningLib", "Flightflyplanning");
    singleton<FlightModesController>("FlightModesControllerLib", "FlightModesController");
    singleton<CompassSensorParameters>("CompassSensorParametersLib", "CompassSensorParameters");
    singleton<RCCalibrationController>("RCCalibrationControllerLib", "RCCalibrationController");
    singleton<RCCalibrationSettings>("RCCalibrationSettingsLib", "RCCalibrationSettings");
    // Module names are case-sensitive, so imports must spell this one with a lower-case t.
    singleton<BasicTuning>("BasictuningLib", "BasicTuning");
    singleton<FirmwareUploader>("FirmwareUploaderLib", "FirmwareUploader");
    singleton<FirmUpHlpr>("FirmUpHlprLib", "FirmUpHlpr");
    singleton<SkyholdLogin>("SkyholdLoginLib", "SkyholdLogin");
    singleton<InstallerLauncher>("InstallerLauncherLib", "InstallerLauncher");
    singleton<VehicleTypeManager>("VehicleTypeManagerLib", "VehicleTypeManager");
    singleton<MainWindowGlobalContext>("MainWindowGlobalContextLib", "MainWindowGlobalContext");
    singleton<AudioModule>("AudioModuleLib", "AudioModule");
    singleton<FileManager>("FileManagerLib", "FileManager");
    singleton<TerrainSettings>("TerrainSettingsLib", "TerrainSettings");
    singleton<SafetySettings>("SafetySettingsLib", "SafetySettings");
    singleton<AllSensorListModel>("AllSensorListModelLib", "AllSensorListModel");
    singleton<RPASearchModel>("RPASearchModelLib", "RPASearchModel");
    singleton<AdvanceSetting>("AdvanceSettingLib", "AdvanceSetting");
    singleton<LogDownloadController>("LogDownloadControllerLib", "LogDownloadController");
    singleton<RCChannelModel>("RCChannelModelLib", "RCChannelModel");
    singleton<GCSLogs>("GCSLogsLib", "GCSLogs");
    singleton<ObstacleHandler>("ObstacleHandlerLib", "ObstacleHandler");
    singleton<R21FrontSensor>("R21FrontSensorLib", "R21FrontSensor");
    singleton<R21BackSensor>("R21BackSensorLib", "R21BackSensor");
    singleton<MR72Sensor>("MR72SensorLib", "MR72Sensor");
    singleton<LogParser>("LogParserLib", "LogParser");
    singleton<DroneParamMonitor>("DroneParamMonitorLib", "DroneParamMonitor");
    singleton<ParamEchoRows>("ParamEchoRowsLib", "ParamEchoRows");
    singleton<BluetoothLink>("BluetoothLinkLib", "BluetoothLink");
    // Unlike the others, this module name has no Lib suffix and equals the type name.
    singleton<BluetoothConfiguration>("BluetoothConfiguration", "BluetoothConfiguration");
    creatable<SerialPortSettings>("SerialPortSettingsLib", "SerialPortSettings");
    // CommLinkSettings is registered twice: importing CommLinkSettingsLib gives the shared
    // singleton, while this module, without the s, gives a fresh object per declaration.
    creatable<CommLinkSettings>("CommLinkSettingLib", "CommLinkSettings");
    creatable<SafetyController>("safetyLib", "SafetyController");
    creatable<FlightModes>("flightmodeLib", "FlightModes");
    creatable<AirFrame>("AirFrameLib", "AirFrame");
    creatable<SetFlightParameters>("SetFlightParametersLib", "SetFlightParameters");
    creatable<ReadDatabase>("ReadDatabaseLib", "ReadDatabase");
    creatable<ParamConfirmation>("ParamConfirmationLib", "ParamConfirmation");
    creatable<ParamBinding>("ParamBindingLib", "ParamBinding");
    creatable<CommandOutcome>("CommandOutcomeLib", "CommandOutcome");
    // The QML name drops the s of the class name, so documents write SensorComponentController.
    creatable<SensorsComponentController>("SensorComponentControllerLib", "SensorComponentController");
    creatable<ReaderThread>("ReaderThreadLib", "ReaderThread");
    creatable<AltitudeSetup>("AltitudeSetupLib", "AltitudeSetup");
    creatable<CameraTriggerController>("CameraTriggerControllerLib", "CameraTriggerController");
    creatable<GCSLogEntry>("GCSLogEntryLib", "GCSLogEntry");
    // Module CustomPlot, so documents import CustomPlot 1.0 to declare CustomPlotItem.
    creatable<CustomPlotItem>("CustomPlot", "CustomPlotItem");
    // Reached only as an attached object: `LinkLifetime.onEnded` in a dialog.
    qmlRegisterUncreatableType<LinkLifetime>("LinkLifetimeLib", 1, 0, "LinkLifetime",
                                             QStringLiteral("LinkLifetime is an attached object"));
}
