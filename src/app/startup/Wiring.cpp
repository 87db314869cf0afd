#include "Wiring.h"

#include <QFileInfo>

#include "AllSensorListModel.h"
#include "AltitudeSetup.h"
#include "AudioModule.h"
#include "BluetoothLink.h"
#include "BatteryModel.h"
#include "CameraGimbalSettings.h"
#include "CameraGimbleController.h"
#include "CloudHooks.h"
#include "DroneDetailsHelper.h"
#include "DroneParamMonitor.h"
#include "FileManager.h"
#include "FirmwareUploader.h"
#include "FlightModesController.h"
#include "FlightNotifications.h"
#include "FlightStatestics.h"
#include "GCSLogs.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ObstacleHandler.h"
#include "ParamSender.h"
#include "RestApiHelper.h"
#include "RCCalibrationController.h"
#include "RCChannelModel.h"
#include "ReportedParams.h"
#include "SensorsComponentController.h"
#include "TESK_COMMANDER.h"
#include "VehicleTypeManager.h"
#include "WriteEffects.h"

namespace {
// A row of the link's or the vehicle's own state, under the drone the link
// names at that moment.
void recordLinkRow(const QString &words)
{
    FlightNotifications::instance()->addFlightLogs(MySerialPort::getInstance()->droneIdProperty(), QString(),
                                                   QStringLiteral("Flight"), QString(), words);
}

void recordLinkKey(const QString &key)
{
    recordLinkRow(LocalStrings::getInstance()->getLocalTextValue(key));
}

// How a link ended, a reboot it waits for and a vehicle back on it are
// recorded as the link manager says them, whatever page or window is shown
// and once each: no page writes them. A silence is not among them: its row
// is the one of the vehicle's end (LinkLifetime::ended).
void recordLinkEnds(MySerialPort *link)
{
    QObject::connect(link, &MySerialPort::showMessageBoxSerialPortDisconnected, FlightNotifications::instance(),
                     [link] { recordLinkKey(link->linkEndKey()); });
    QObject::connect(link, &MySerialPort::manualRebootSignal, FlightNotifications::instance(),
                     [] { recordLinkKey(QStringLiteral("rebootVehicle")); });
    QObject::connect(link, &MySerialPort::resendheartbeatSignal, FlightNotifications::instance(),
                     [] { recordLinkKey(QStringLiteral("portConnected")); });
    static QMetaObject::Connection bluetoothEnds;
    if (!bluetoothEnds)
        bluetoothEnds = QObject::connect(BluetoothLink::getInstance(), &BluetoothLink::disconnected,
                                         FlightNotifications::instance(),
                                         [] { recordLinkKey(QStringLiteral("serialDisconn")); });
}
} // namespace

void installSubsystemHooks()
{
    LinkHooks &hooks = LinkHooks::instance();

    hooks.linkManagerCreated = [](MySerialPort *link) {
        QObject::connect(FileManager::instance(), &FileManager::listCommandComplete, link,
                         &MySerialPort::checkDirectory, Qt::UniqueConnection);
        // The key channel must hear every connection, the first one included.
        TESK_COMMANDER::instance();
        // The vehicle's reported values, recorded before any page listens.
        ReportedParams::ensureRecording();
        // The link's own call for a protection is written from above it.
        ParamSender::instance();
        // Every completed download is compared with the parameter history.
        QObject::connect(link, &MySerialPort::paramDownloadSuccessfully, link,
                         [] { DroneParamMonitor::instance()->updateTrackingFile(); });
        recordLinkEnds(link);
    };

    hooks.listDirectory = [](const QString &path) { FileManager::instance()->listDirectory(path); };
    hooks.listEntries = [] { return entryNames(FileManager::instance()->getListEntries()); };
    hooks.createDirectory = [](const QString &path) {
        FileManager::instance()->createDirectory(path);
    };
    hooks.fileTransferMessage = [](const mavlink_message_t &msg) {
        FileManager::instance()->receiveMessage(msg);
    };

    hooks.openMissionAltitudeStore = [] {
        // One store for the process, like the one the link manager embeds.
        static AltitudeSetup *store = new AltitudeSetup();
        store->connectToDatabase();
        store->createMissionAltitudeTable();
    };

    hooks.recalculateChecksum = [] { TESK_COMMANDER::instance()->sendRecalculateChecksum(); };
    hooks.requestDroneId = [] { TESK_COMMANDER::instance()->requestDroneId(true); };

    hooks.deriveVehicleType = [] { VehicleTypeManager::instance()->setVehicleType(); };
    hooks.resetVehicleType = [] { VehicleTypeManager::instance()->forgetVehicle(); };
    hooks.vehicleType = [] { return VehicleTypeManager::instance()->getVehicleType(); };
    // Every holder of vehicle state below the pages, in one place: a closed
    // link leaves none of its vehicle's values for the next one.
    hooks.forgetVehicleState = [] {
        BatteryModel::instance()->resetModel();
        ObstacleHandler::instance()->hideAll();
        CameraGimbleController::instance()->forgetOrientation();
        CameraGimbalSettings::instance()->forgetChannelValues();
        const uint16_t noChannels[RCCalibrationController::kChannels] = {};
        RCCalibrationController::instance()->setAllChannelsPWMValue(noChannels);
        RCCalibrationController::instance()->forgetCapture();
        RCCalibrationController::instance()->forgetChannelMap();
        FlightModesController::instance()->forgetVehicle();
        AllSensorListModel::instance()->clearRows();
        RCChannelModel::instance()->clearEntries();
        FlightStatestics::instance()->forgetFlight();
    };
    hooks.vehicleTypeFromText = [](const QString &text) {
        VehicleTypeManager::instance()->setVehicleType(text);
    };
    AudioModule::setVehicleTypeSource([] { return VehicleTypeManager::instance()->getVehicleType(); });

    hooks.rebootVehicle = [] {
        // A short-lived controller, as the parameter reset needs only its reboot.
        SensorsComponentController controller;
        controller.rebootVehicle();
    };

    hooks.throttleChannel = [] { return RCCalibrationController::instance()->getRCThrottleChannels(); };
    hooks.rollChannel = [] { return RCCalibrationController::instance()->getRCRollChannel(); };
    hooks.pitchChannel = [] { return RCCalibrationController::instance()->getRCPitchChannel(); };
    hooks.yawChannel = [] { return RCCalibrationController::instance()->getRCYawChannel(); };
    hooks.gimbalChannelValue = [](int index, uint16_t value) {
        CameraGimbalSettings::instance()->setChannelValue(index, value);
    };
    hooks.rcChannelsForCalibration = [](const uint16_t values[18]) {
        RCCalibrationController *rc = RCCalibrationController::instance();
        rc->setRCPWMChanDataToUpdater(values);
        rc->getRCRollPitchYawUpdatedChannels();
    };
    hooks.rcChannelsLive = [](const uint16_t values[18]) {
        RCCalibrationController::instance()->setAllChannelsPWMValue(values);
    };
    hooks.flightModeChannels = [](const int values[8]) {
        FlightModesController::instance()->setRcChannelPWMValue(values);
    };

    hooks.systemVoltage = [](double mv) { BatteryModel::instance()->setSystemVoltage(mv); };
    hooks.batteryStatus = [](uint8_t id, const QList<uint> &cells, double sum, double current,
                             double temperature) {
        BatteryModel::instance()->updateBatteryStatus(id, cells, sum, current, temperature);
    };
    hooks.batteryInfo = [](uint8_t id, int cycles, int soc, int soh, int minVoltage, int dod,
                           int cells) {
        BatteryModel::instance()->updateBattery(id, cycles, soc, soh, minVoltage, dod, cells);
    };

    hooks.obstacle = [](double orientation, double distance) {
        ObstacleHandler::instance()->setPositionForObs(orientation, distance);
    };
    hooks.gimbalOrientation = [](const mavlink_message_t &msg) {
        CameraGimbleController::instance()->_handleGimbalOrientation(&msg);
    };

    hooks.oemFlag = [] { return GCSLogs::instance()->getOEMFlag(); };
    hooks.droneIdFromBoard = [](const QString &droneId) {
        emit TESK_COMMANDER::instance()->droneIdReceived(droneId);
    };

    hooks.warningNotification = [](const QString &droneId, const QString &droneName,
                                   const QString &text) {
        // The vehicle's own word: under the drone its proof names.
        FlightNotifications::instance()->addVehicleEvent(QStringLiteral("Warnings"), text, droneName, droneId);
    };
    // The vehicle's own arming and modes, whatever page is shown.
    hooks.vehicleEvent = [](const QString &text) {
        FlightNotifications::instance()->addVehicleEvent(QStringLiteral("Flight"), text);
    };
    hooks.linkEndRow = [](const QString &droneId, const QString &text) {
        FlightNotifications::instance()->addFlightLogs(droneId, QString(), QStringLiteral("Flight"), QString(), text);
    };
    hooks.currentDroneName = [] { return DroneDetailsHelper::instance()->getCurrentDroneName(); };
    hooks.droneIdLearned = [](const QString &held, const QString &learned) {
        FlightNotifications::instance()->rekeyLinkRows(held, learned);
    };
    // Restarts leave the command path only as the write judgement and the
    // operator's consents allow.
    hooks.judgeCommand = &WriteEffects::commandRefusal;

    QObject::connect(LinkLifetime::getInstance(), &LinkLifetime::began, FlightNotifications::instance(),
                     &FlightNotifications::beginLinkRows, Qt::UniqueConnection);
    // The words the boxes say of a vehicle in doubt, and of what ended it
    // (another took the link, it restarted, two share its id): the record
    // keeps them whatever page or window is shown, one row for each doubt
    // and each end.
    static const auto recordLinkWords = recordLinkRow;
    // Connected once, however often the hooks are installed.
    static QMetaObject::Connection doubtRows;
    static QMetaObject::Connection endRows;
    if (!doubtRows)
        doubtRows = QObject::connect(LinkLifetime::getInstance(), &LinkLifetime::changed,
                                     FlightNotifications::instance(), [] {
                                         static QString recordedDoubt;
                                         const QString doubt = LinkLifetime::getInstance()->doubtWords();
                                         if (!doubt.isEmpty() && doubt != recordedDoubt)
                                             recordLinkWords(doubt);
                                         recordedDoubt = doubt;
                                     });
    if (!endRows)
        endRows = QObject::connect(LinkLifetime::getInstance(), &LinkLifetime::ended, FlightNotifications::instance(),
                                   [] {
                                       const QString words = LinkLifetime::getInstance()->endWords();
                                       if (!words.isEmpty())
                                           recordLinkWords(words);
                                   });

    CloudHooks &cloud = CloudHooks::instance();
    cloud.notificationStore = []() -> QObject * { return FlightNotifications::instance(); };
    cloud.announcedVersion = [] { return FirmwareUploader::instance()->getStationVersion(); };
    cloud.vehicleFileNames = [] {
        QStringList names;
        for (const FileDetails &entry : FileManager::instance()->getListEntries())
            names << entry.name;
        return names;
    };
    cloud.updateTrackingFile = [] { DroneParamMonitor::instance()->updateTrackingFile(); };
    cloud.uploadVehicleFile = [](const QString &vehicleFolder, const QString &localPath) {
        FileManager *files = FileManager::instance();
        QObject::connect(files, &FileManager::fileUploadingDone, RestApiHelper::instance(),
                         &RestApiHelper::continueTerrainUpload, Qt::UniqueConnection);
        // A busy refusal of someone else's request leaves the upload running;
        // any error that leaves the client idle ended it.
        static QMetaObject::Connection errors;
        if (!errors)
            errors = QObject::connect(files, &FileManager::commandError, RestApiHelper::instance(),
                                      [files](const QString &text) {
                                          RestApiHelper::instance()->noteTransferError(
                                              text, files->operation() == FileManager::Idle);
                                      });
        return files->upload(vehicleFolder, QFileInfo(localPath));
    };
}
