import QtQuick 2.15
import LocalStringsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import TerrainSettingsLib 1.0
import safetyLib 1.0

// The fly view's failsafe states for its banners. Their rows are the
// vehicle model's, written when the vehicle reports them whatever page or
// window is shown, never here. A check runs every checkIntervalMs:
// - RC failsafe: FS_THR_ENABLE is not 0 and, once an RC_CHANNELS has
//   arrived, the throttle PWM is below FS_THR_VALUE;
// - battery failsafe: BATT_FS_LOW_ACT is not 0 and the system voltage
//   (SYS_STATUS, volts) is above 0 and below BATT_LOW_VOLT.
// The failsafe settings are the controller's cache of the values the vehicle
// reported (never a write it has not echoed, never a name it lacks: no alarm
// from a value the vehicle does not hold), read when the fly view is shown,
// again after each parameter download (a view shown before the download
// would otherwise judge by zeros) and whenever the vehicle reports one of
// them.
Item {
    id: warnings

    property int checkIntervalMs: 1000
    // Checks run so far: a test waits for ticks, never for time.
    property int checks: 0
    property bool rcChannelsSeen: false
    property bool rcFailsafeActive: false
    property bool batteryFailsafeActive: false
    property double lowVoltage: 0
    readonly property string batteryFailsafeText: LocalStrings.getLocalTextValue("batteryFailsafeRow")
    readonly property var settingNames: ["BATT_FS_LOW_ACT", "BATT_FS_CRT_ACT", "BATT_LOW_VOLT", "BATT_CRT_VOLT",
                                         "FS_THR_ENABLE", "FS_THR_VALUE", "FS_GCS_ENABLE"]

    function readSettings() {
        safety.getUpdatedSafetyController()
        lowVoltage = safety.getLowActionThresholdValue()
    }

    function check() {
        var throttleLimit = safety.getRcFailsafeTrottleValue()
        var rcOn = safety.getRcFailsafeEnableStatus() !== 0
        var lowAction = safety.getLowActionEnableStatus() !== 0
        // A throttle the vehicle maps to no channel it sends (-1) is no reading.
        var throttle = UIUpdater.getRCThrottlePWMValue()
        rcFailsafeActive = rcOn && rcChannelsSeen && throttle >= 0 && throttle < throttleLimit
        var volts = UIUpdater.getSystemBatteryVoltage()
        batteryFailsafeActive = lowAction && volts > 0 && volts < lowVoltage
        ++checks
    }

    SafetyController { id: safety }

    Timer {
        interval: warnings.checkIntervalMs
        running: true
        repeat: true
        onTriggered: warnings.check()
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() { warnings.readSettings() }
        function onParamUpdated(paramId, paramVal) {
            // After the signal's other receivers, the record of reported
            // values among them.
            if (warnings.settingNames.indexOf(paramId) >= 0)
                Qt.callLater(warnings.readSettings)
        }
        function onRcPWMChannelSignal() { warnings.rcChannelsSeen = true }
        // The link closed: the next vehicle's failsafes are judged afresh.
        function onVehicleLinkClosed() {
            warnings.rcChannelsSeen = false
            warnings.rcFailsafeActive = false
            warnings.batteryFailsafeActive = false
            warnings.lowVoltage = 0
        }
    }

    Component.onCompleted: {
        readSettings()
        TerrainSettings.setAltitudeMode("Relative")
    }
}
