#include "QmlRegistration.h"

#include <QQmlEngine>

#include <type_traits>

#include "AdvanceSetting.h"
#include "AirFrame.h"
#include "AllSensorListModel.h"
#if __has_include("AltitudeSetup.h")
#include "AltitudeSetup.h"
#endif
#if __has_include("AudioModule.h")
#include "AudioModule.h"
#endif
#include "BasicTuning.h"
#include "BatteryModel.h"
#include "BatterySafeRTL.h"
#if __has_include("BluetoothConfiguration.h")
#include "BluetoothConfiguration.h"
#endif
#if __has_include("BluetoothLink.h")
#include "BluetoothLink.h"
#endif
#include "CameraGimbalSettings.h"
#include "CameraGimbleController.h"
#include "CameraTriggerController.h"
#include "CheckForUUID.h"
#if __has_include("CommLinkSettings.h")
#include "CommLinkSettings.h"
#endif
#include "CompassSensorParameters.h"
#include "CustomPlotItem.h"
#include "DroneDetailsHelper.h"
#include "DroneParamMonitor.h"
#if __has_include("FileManager.h")
#include "FileManager.h"
#endif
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
#if __has_include("GPSUpdate.h")
#include "GPSUpdate.h"
#endif
#if __has_include("HandleMavlinkResponse.h")
#include "HandleMavlinkResponse.h"
#endif
#include "InstallerLauncher.h"
#if __has_include("LocalStrings.h")
#include "LocalStrings.h"
#endif
#include "LogDownloadController.h"
#include "LogParser.h"
#include "MR72Sensor.h"
#if __has_include("MainWindowGlobalContext.h")
#include "MainWindowGlobalContext.h"
#endif
#if __has_include("MavlinkAdapter.h")
#include "MavlinkAdapter.h"
#endif
#include "MotorTest.h"
#if __has_include("MySerialPort.h")
#include "MySerialPort.h"
#endif
#if __has_include("NetConnectivity.h")
#include "NetConnectivity.h"
#endif
#include "NotificationDownload.h"
#include "ObstacleHandler.h"
#include "PowerSetup.h"
#include "R21BackSensor.h"
#include "R21FrontSensor.h"
#include "RCCalibrationController.h"
#include "RCCalibrationSettings.h"
#include "RCChannelModel.h"
#if __has_include("RPASearchModel.h")
#include "RPASearchModel.h"
#endif
#if __has_include("ReadDatabase.h")
#include "ReadDatabase.h"
#endif
#include "ReaderThread.h"
#include "RestApiHelper.h"
#include "SafetyController.h"
#include "SafetySettings.h"
#include "SensorsComponentController.h"
#if __has_include("SerialPortSettings.h")
#include "SerialPortSettings.h"
#endif
#include "SetFlightParameters.h"
#if __has_include("SettingsHandler.h")
#include "SettingsHandler.h"
#endif
#include "SkyholdLogin.h"
#include "SprayingConfiguration.h"
#if __has_include("StyleGlobalConsts.h")
#include "StyleGlobalConsts.h"
#endif
#include "TerrainSettings.h"
#if __has_include("UIUpdater.h")
#include "UIUpdater.h"
#endif
#include "VehicleTypeManager.h"

namespace {

// Shell and link singletons are reached through getInstance(), all the others
// through instance(); QML must get the same object either way.
template <typename T, typename = void>
struct HasGetInstance : std::false_type {};
template <typename T>
struct HasGetInstance<T, std::void_t<decltype(T::getInstance())>> : std::true_type {};

template <typename T>
QObject *sharedInstance(QQmlEngine *, QJSEngine *)
{
    if constexpr (HasGetInstance<T>::value)
        return T::getInstance();
    else
        return T::instance();
}

template <typename T>
void singleton(const char *module, const char *name)
{
    qmlRegisterSingletonType<T>(module, 1, 0, name, &sharedInstance<T>);
}

template <typename T>
void creatable(const char *module, const char *name)
{
    qmlRegisterType<T>(module, 1, 0, name);
}

} // namespace

void registerQmlTypes()
{
#if __has_include("GPSUpdate.h")
    singleton<GPSUpdate>("GPSUpdateLib", "GPSUpdate");
#endif
    singleton<FlightLogsDownload>("FlightLogsDownloadLib", "FlightLogsDownload");
    singleton<NotificationDownload>("NotificationDownloadLib", "NotificationDownload");
    singleton<FlightStatestics>("FlightStatesticsLib", "FlightStatestics");
    singleton<CheckForUUID>("CheckForUUIDLib", "CheckForUUID");
#if __has_include("NetConnectivity.h")
    singleton<NetConnectivity>("NetConnectivityLib", "NetConnectivity");
#endif
    singleton<MotorTest>("MotorTestLib", "MotorTest");
    singleton<PowerSetup>("PowerSetupLib", "PowerSetup");
    singleton<BatteryModel>("BatteryModelLib", "BatteryModel");
    singleton<FlightLogsAnalysis>("FlightLogsAnalysisLib", "FlightLogsAnalysis");
    singleton<FlightLogs>("FlightLogsLib", "FlightLogs");
#if __has_include("MySerialPort.h")
    singleton<MySerialPort>("SerialPortLib", "MySerialPort");
#endif
    singleton<RestApiHelper>("RestApiHelperLib", "RestApiHelper");
    singleton<FlightNotifications>("FlightNotificationsLib", "FlightNotifications");
    singleton<FlightNotificationList>("FlightNotificationListLib", "FlightNotificationList");
#if __has_include("SettingsHandler.h")
    singleton<SettingsHandler>("SettingsHandlerLib", "SettingsHandler");
#endif
#if __has_include("LocalStrings.h")
    singleton<LocalStrings>("LocalStringsLib", "LocalStrings");
#endif
#if __has_include("CommLinkSettings.h")
    singleton<CommLinkSettings>("CommLinkSettingsLib", "CommLinkSettings");
#endif
#if __has_include("HandleMavlinkResponse.h")
    singleton<HandleMavlinkResponse>("HandleMavlinkResponseLib", "HandleMavlinkResponse");
#endif
    singleton<CameraGimbleController>("CameraGimbleControllerLib", "CameraGimbleController");
    singleton<CameraGimbalSettings>("CameraGimbalSettingsLib", "CameraGimbalSettings");
#if __has_include("StyleGlobalConsts.h")
    singleton<StyleGlobalConsts>("StyleGlobalConstsLib", "StyleGlobalConsts");
#endif
#if __has_include("UIUpdater.h")
    singleton<UIUpdater>("UIUpdaterLib", "UIUpdater");
#endif
    singleton<DroneDetailsHelper>("DroneDetailsHelperLib", "DroneDetailsHelper");
    singleton<SprayingConfiguration>("SprayingConfigurationLib", "SprayingConfiguration");
#if __has_include("MavlinkAdapter.h")
    singleton<MavlinkAdapter>("MavlinkAdapterLib", "MavlinkAdapter");
#endif
    singleton<BatterySafeRTL>("BatterySafeRTLLib", "BatterySafeRTL");
    singleton<Flightflyplanning>("FlightflyplanningLib", "Flightflyplanning");
    singleton<FlightModesController>("FlightModesControllerLib", "FlightModesController");
    singleton<CompassSensorParameters>("CompassSensorParametersLib", "CompassSensorParameters");
    singleton<RCCalibrationController>("RCCalibrationControllerLib", "RCCalibrationController");
    singleton<RCCalibrationSettings>("RCCalibrationSettingsLib", "RCCalibrationSettings");
    singleton<BasicTuning>("BasictuningLib", "BasicTuning");
    singleton<FirmwareUploader>("FirmwareUploaderLib", "FirmwareUploader");
    singleton<FirmUpHlpr>("FirmUpHlprLib", "FirmUpHlpr");
    singleton<SkyholdLogin>("SkyholdLoginLib", "SkyholdLogin");
    singleton<InstallerLauncher>("InstallerLauncherLib", "InstallerLauncher");
    singleton<VehicleTypeManager>("VehicleTypeManagerLib", "VehicleTypeManager");
#if __has_include("MainWindowGlobalContext.h")
    singleton<MainWindowGlobalContext>("MainWindowGlobalContextLib", "MainWindowGlobalContext");
#endif
#if __has_include("AudioModule.h")
    singleton<AudioModule>("AudioModuleLib", "AudioModule");
#endif
#if __has_include("FileManager.h")
    singleton<FileManager>("FileManagerLib", "FileManager");
#endif
    singleton<TerrainSettings>("TerrainSettingsLib", "TerrainSettings");
    singleton<SafetySettings>("SafetySettingsLib", "SafetySettings");
    singleton<AllSensorListModel>("AllSensorListModelLib", "AllSensorListModel");
#if __has_include("RPASearchModel.h")
    singleton<RPASearchModel>("RPASearchModelLib", "RPASearchModel");
#endif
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
#if __has_include("BluetoothLink.h")
    singleton<BluetoothLink>("BluetoothLinkLib", "BluetoothLink");
#endif
#if __has_include("BluetoothConfiguration.h")
    singleton<BluetoothConfiguration>("BluetoothConfiguration", "BluetoothConfiguration");
#endif
#if __has_include("SerialPortSettings.h")
    creatable<SerialPortSettings>("SerialPortSettingsLib", "SerialPortSettings");
#endif
#if __has_include("CommLinkSettings.h")
    creatable<CommLinkSettings>("CommLinkSettingLib", "CommLinkSettings");
#endif
    creatable<SafetyController>("safetyLib", "SafetyController");
    creatable<FlightModes>("flightmodeLib", "FlightModes");
    creatable<AirFrame>("AirFrameLib", "AirFrame");
    creatable<SetFlightParameters>("SetFlightParametersLib", "SetFlightParameters");
#if __has_include("ReadDatabase.h")
    creatable<ReadDatabase>("ReadDatabaseLib", "ReadDatabase");
#endif
    creatable<SensorsComponentController>("SensorComponentControllerLib", "SensorComponentController");
    creatable<ReaderThread>("ReaderThreadLib", "ReaderThread");
#if __has_include("AltitudeSetup.h")
    creatable<AltitudeSetup>("AltitudeSetupLib", "AltitudeSetup");
#endif
    creatable<CameraTriggerController>("CameraTriggerControllerLib", "CameraTriggerController");
    creatable<GCSLogEntry>("GCSLogEntryLib", "GCSLogEntry");
    creatable<CustomPlotItem>("CustomPlot", "CustomPlotItem");
}
