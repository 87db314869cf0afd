import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import GCSLogsLib 1.0
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import ParamConfirmationLib 1.0
import CameraGimbleControllerLib 1.0
import "qrc:/GenericComp/FieldRules.js" as FieldRules
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// Every settings page bound to parameters, opened against the simulated
// vehicle in five behaviours: it lacks one of the page's names, it never
// echoes a write, it takes a write only halfway (answers another value), it
// is PX4 with names of its own, and it echoes everything. Update with
// nothing changed sends nothing; Update after one change sends that name
// alone; no name the vehicle never reported is sent; once the vehicle had its
// say every control shows the vehicle's value; the success text comes only
// when every name sent was echoed with the value sent, and an unconfirmed
// write leaves no action-log row. The dialogs and popups that hold bound
// controls (the smart-battery rows, the sensor summary's GPS, altimeter and
// obstacle popups) are walked the same way, and on every row no page's
// success words show unless every name sent was echoed.
// The compass priority and the radio
// calibration's save go through the same five behaviours: nothing sent that
// was not measured or does not change, no reboot and no "saved" without the
// vehicle's echo.
//
// One row of `pages` per page (or per kind of change on a page): its file
// (and the properties it is made with, the vehicle type the station takes
// the vehicle for), the values the vehicle holds, the controls by object
// name with the parameter each shows (or {param, codes}: a list whose
// entries stand for these codes, an entry past them for a value it does
// not offer; {param, is}: a choice ticked for that value alone), its Update
// buttons and message box, one change (a control, the text typed, the entry
// chosen or the choice clicked, the name or names it sends, its Update
// button, none when the choice itself sends), one name of the page a
// vehicle may lack, and for a page that only makes sense for ArduPilot what
// its Update says on PX4.
Item {
    id: stage
    width: 1366
    height: 768

    readonly property var pages: [
        { tag: "protect", url: "qrc:/Safety/Protect.qml",
          params: { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 1, "BATT_LOW_VOLT": 10.5, "BATT_CRT_VOLT": 10,
                    "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0, "BATT_VLT_OFFSET": 0, "BATT_AMP_OFFSET": 0,
                    "FS_OPTIONS": 16, "FS_GCS_ENABLE": 1, "RTL_ALT": 1500, "LAND_SPEED": 50,
                    "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17 },
          controls: { "lowActionBox": "BATT_FS_LOW_ACT", "criticalActionBox": "BATT_FS_CRT_ACT",
                      "gcsActionBox": "FS_GCS_ENABLE", "lowVoltField": "BATT_LOW_VOLT",
                      "criticalVoltField": "BATT_CRT_VOLT", "lowMahField": "BATT_LOW_MAH",
                      "criticalMahField": "BATT_CRT_MAH", "voltOffsetField": "BATT_VLT_OFFSET",
                      "ampOffsetField": "BATT_AMP_OFFSET",
                      // The options are the bits the vehicle's kind documents:
                      // none for a vehicle without the name.
                      "option_1": { param: "FS_OPTIONS", documented: true },
                      "option_16": { param: "FS_OPTIONS", documented: true },
                      "returnAltitudeField": "RTL_ALT", "landSpeedField": "LAND_SPEED",
                      "multiplierField": "BATT_VOLT_MULT", "ampsPerVoltField": "BATT_AMP_PERVLT" },
          updates: ["updateFailsafeButton", "updateReturnButton", "updateVoltageButton", "updateCurrentButton"],
          dialog: "protectPageMessage", success: "parameterMessage",
          change: { control: "returnAltitudeField", text: "2000", name: "RTL_ALT", value: 2000,
                    button: "updateReturnButton" },
          lacks: "LAND_SPEED" },
        { tag: "geofence", url: "qrc:/Safety/GeoFence.qml",
          params: { "FENCE_ENABLE": 1, "FENCE_ACTION": 1, "FENCE_ALT_MAX": 100, "FENCE_RADIUS": 300 },
          controls: { "fenceSwitch": "FENCE_ENABLE", "fenceActionBox": "FENCE_ACTION",
                      "fenceAltitudeField": "FENCE_ALT_MAX", "fenceRadiusField": "FENCE_RADIUS" },
          updates: ["updateButton"], dialog: "geoFencePageMessage", success: "parameterMessage",
          change: { control: "fenceRadiusField", text: "350", name: "FENCE_RADIUS", value: 350,
                    button: "updateButton" },
          lacks: "FENCE_ALT_MAX" },
        { tag: "power", url: "qrc:/Safety/BatteryPowerSetup.qml",
          params: { "BATT_MONITOR": 4, "BATT_CAPACITY": 3300, "BATT_I2C_ADDR": 11, "BATT_I2C_BUS": 1,
                    "CAN_P1_DRIVER": 1, "CAN_P2_DRIVER": 0, "CAN_P1_BITRATE": 1000000, "CAN_P2_BITRATE": 500000 },
          controls: { "monitorBox": "BATT_MONITOR", "capacityField": "BATT_CAPACITY",
                      "i2cAddressField": "BATT_I2C_ADDR", "i2cBusField": "BATT_I2C_BUS",
                      "can1DriverBox": "CAN_P1_DRIVER", "can2DriverBox": "CAN_P2_DRIVER",
                      "bitRate1Field": "CAN_P1_BITRATE", "bitRate2Field": "CAN_P2_BITRATE" },
          updates: ["updateButton", "updateI2CButton", "updateCanButton"], dialog: "powerPageMessage",
          success: "parameterMessage",
          change: { control: "capacityField", text: "3400", name: "BATT_CAPACITY", value: 3400,
                    button: "updateButton" },
          lacks: "BATT_MONITOR" },
        { tag: "other parameters", url: "qrc:/AdSafety/OtherParams.qml",
          params: { "LOIT_SPEED": 1250, "LOIT_BRK_ACCEL": 250, "LOIT_BRK_DELAY": 1, "LOIT_ACC_MAX": 500,
                    "LOIT_BRK_JERK": 500, "LOIT_ANG_MAX": 0, "WPNAV_SPEED_UP": 250, "WPNAV_SPEED_DN": 150,
                    "RTL_SPEED": 0, "PILOT_SPEED_UP": 250, "PILOT_SPEED_DN": 0, "ATC_THR_MIX_MAN": 0.1,
                    "FS_CRASH_CHECK": 1, "TERRAIN_ENABLE": 1, "INS_HNTCH_ENABLE": 0, "INS_HNTC2_ENABLE": 0,
                    "WP_YAW_BEHAVIOR": 2, "AHRS_ORIENTATION": 0, "AVOID_ALT": 200, "AVOID_DIST_MAX": 5,
                    "AVOID_MARGIN": 2 },
          controls: { "field_LOIT_SPEED": "LOIT_SPEED", "field_LOIT_BRK_ACCEL": "LOIT_BRK_ACCEL",
                      "field_LOIT_BRK_DELAY": "LOIT_BRK_DELAY", "field_LOIT_ACC_MAX": "LOIT_ACC_MAX",
                      "field_LOIT_BRK_JERK": "LOIT_BRK_JERK", "field_LOIT_ANG_MAX": "LOIT_ANG_MAX",
                      "field_WPNAV_SPEED_UP": "WPNAV_SPEED_UP", "field_WPNAV_SPEED_DN": "WPNAV_SPEED_DN",
                      "field_RTL_SPEED": "RTL_SPEED", "field_PILOT_SPEED_UP": "PILOT_SPEED_UP",
                      "field_PILOT_SPEED_DN": "PILOT_SPEED_DN", "field_ATC_THR_MIX_MAN": "ATC_THR_MIX_MAN",
                      "switch_FS_CRASH_CHECK": "FS_CRASH_CHECK", "switch_TERRAIN_ENABLE": "TERRAIN_ENABLE",
                      "switch_INS_HNTCH_ENABLE": "INS_HNTCH_ENABLE", "switch_INS_HNTC2_ENABLE": "INS_HNTC2_ENABLE",
                      "yawBehaviourBox": "WP_YAW_BEHAVIOR", "orientationBox": "AHRS_ORIENTATION",
                      "field_AVOID_ALT": "AVOID_ALT", "field_AVOID_DIST_MAX": "AVOID_DIST_MAX",
                      "field_AVOID_MARGIN": "AVOID_MARGIN" },
          updates: ["updateButton"], dialog: "otherParamsPageMessage", success: "parameterMessage",
          change: { control: "field_LOIT_SPEED", text: "1300", name: "LOIT_SPEED", value: 1300,
                    button: "updateButton" },
          lacks: "RTL_SPEED" },
        { tag: "basic tuning", url: "qrc:/Tunning/BasicTuning.qml",
          params: { "ATC_INPUT_TC": 0.15, "ATC_RAT_RLL_P": 0.135, "ATC_RAT_RLL_I": 0.135, "ATC_RAT_PIT_P": 0.135,
                    "ATC_RAT_PIT_I": 0.135, "PSC_ACCZ_P": 0.5, "PSC_ACCZ_I": 1, "PSC_ACCZ_D": 0,
                    "MOT_SPIN_ARM": 0.1, "MOT_SPIN_MIN": 0.15 },
          controls: { "box_0": "ATC_INPUT_TC", "box_1": "ATC_RAT_RLL_P", "box_2": "ATC_RAT_RLL_I",
                      "box_3": "ATC_RAT_PIT_P", "box_4": "ATC_RAT_PIT_I", "box_5": "PSC_ACCZ_P",
                      "box_6": "PSC_ACCZ_I", "box_7": "PSC_ACCZ_D", "box_8": "MOT_SPIN_ARM", "box_9": "MOT_SPIN_MIN" },
          updates: ["updateButton"], dialog: "basicTuningPageMessage", success: "basicTuningUpdated",
          change: { control: "box_0", text: "0.2", name: "ATC_INPUT_TC", value: 0.2, button: "updateButton" },
          lacks: "MOT_SPIN_MIN" },
        { tag: "advanced tuning", url: "qrc:/Tunning/AdvanceTuning.qml",
          params: valuesOf(advancedNames, 1), controls: fieldsOf(advancedNames),
          updates: ["updateButton"], dialog: "advanceTuningPageMessage", success: "parameterMessage",
          change: { control: "field_ATC_RAT_RLL_P", text: "0.2", name: "ATC_RAT_RLL_P", value: 0.2,
                    button: "updateButton" },
          lacks: "ATC_RAT_RLL_I" },
        { tag: "autotune", url: "qrc:/Tunning/AutoTuning.qml",
          params: withOptions({ "AUTOTUNE_AXES": 7, "TUNE": 0, "TUNE_MIN": 0, "TUNE_MAX": 1 }, 8, 17),
          controls: { "rollBox": "AUTOTUNE_AXES", "pitchBox": "AUTOTUNE_AXES", "yawBox": "AUTOTUNE_AXES",
                      "tuningOptionBox": "TUNE", "tuneMinField": "TUNE_MIN", "tuneMaxField": "TUNE_MAX" },
          updates: ["updateButton"], dialog: "autoTuningPageMessage", success: "parameterMessage",
          change: { control: "tuneMaxField", text: "2", name: "TUNE_MAX", value: 2, button: "updateButton" },
          lacks: "TUNE_MIN" },
        { tag: "motor advanced", url: "qrc:/Base/MotorTestFail/MotorAdvanced.qml",
          params: { "MOT_THST_EXPO": 0.65, "MOT_BAT_VOLT_MAX": 25, "MOT_BAT_VOLT_MIN": 20, "MOT_SPIN_MAX": 0.95,
                    "MOT_PWM_MIN": 1000, "MOT_PWM_MAX": 2000, "MOT_THST_HOVER": 0.35 },
          controls: { "field_MOT_THST_EXPO": "MOT_THST_EXPO", "field_MOT_BAT_VOLT_MAX": "MOT_BAT_VOLT_MAX",
                      "field_MOT_BAT_VOLT_MIN": "MOT_BAT_VOLT_MIN", "field_MOT_SPIN_MAX": "MOT_SPIN_MAX",
                      "field_MOT_PWM_MIN": "MOT_PWM_MIN", "field_MOT_PWM_MAX": "MOT_PWM_MAX",
                      "field_MOT_THST_HOVER": "MOT_THST_HOVER" },
          updates: ["updateButton"], dialog: "motorAdvancedPageMessage", success: "otherParamsUpdated",
          change: { control: "field_MOT_PWM_MIN", text: "1100", name: "MOT_PWM_MIN", value: 1100,
                    button: "updateButton" },
          lacks: "MOT_THST_HOVER" },
        { tag: "sprayer", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
          params: { "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 22, "SERVO9_MIN": 1100, "SERVO9_MAX": 1900,
                    "SERVO10_FUNCTION": 23, "SERVO10_MIN": 1100, "SERVO10_MAX": 1900, "SPRAY_SPINNER": 1500,
                    "SPRAY_SPEED_MIN": 100, "BATT2_AMP_PERVLT": 17, "RC7_OPTION": 15 },
          controls: { "enableSwitch": "SPRAY_ENABLE", "pumpMinField": "SERVO9_MIN", "pumpMaxField": "SERVO9_MAX",
                      "spinnerMinField": "SERVO10_MIN", "spinnerMaxField": "SERVO10_MAX",
                      "spinnerField": "SPRAY_SPINNER", "speedMinField": "SPRAY_SPEED_MIN",
                      "ampsField": "BATT2_AMP_PERVLT" },
          updates: ["updateButton", "updateAmpsButton"], dialog: "sprayerPageMessage", success: "parameterMessage",
          change: { control: "pumpMinField", text: "1200", name: "SERVO9_MIN", value: 1200,
                    button: "updateButton" },
          lacks: "SPRAY_SPEED_MIN" },
        { tag: "altimeter", url: "qrc:/ExternalSensors/AltimeterES.qml",
          params: { "RNGFND1_TYPE": 37, "RNGFND1_ORIENT": 25, "RNGFND1_GNDCLEAR": 10, "RNGFND1_MIN_CM": 20,
                    "RNGFND1_MAX_CM": 700, "CAN_P1_DRIVER": 1, "CAN_D1_PROTOCOL": 1, "CAN_P2_DRIVER": 0,
                    "CAN_D2_PROTOCOL": 0, "CAN_P1_BITRATE": 1000000, "CAN_P2_BITRATE": 1000000 },
          controls: { "typeBox": "RNGFND1_TYPE", "orientBox": "RNGFND1_ORIENT", "groundField": "RNGFND1_GNDCLEAR",
                      "minField": "RNGFND1_MIN_CM", "maxField": "RNGFND1_MAX_CM" },
          updates: ["updateButton"], dialog: "altimeterPageMessage", success: "sensorUpdatedMsg",
          change: { control: "minField", text: "30", name: "RNGFND1_MIN_CM", value: 30, button: "updateButton" },
          lacks: "RNGFND1_GNDCLEAR" },
        { tag: "radio settings", url: "qrc:/Base/RcCalibration/AttitudeChannelSettings.qml",
          params: radioParams, controls: radioControls,
          updates: ["updateButton"], dialog: "attitudePageMessage", success: "parameterMessage",
          change: { control: "deadZoneField", text: "120", name: "THR_DZ", value: 120, button: "updateButton" },
          lacks: "RSSI_CHAN_LOW" },
        { tag: "radio settings, flight mode", url: "qrc:/Base/RcCalibration/AttitudeChannelSettings.qml",
          params: radioParams, controls: radioControls,
          updates: ["updateButton"], dialog: "attitudePageMessage", success: "parameterMessage",
          change: { control: "flightModeSelector2", index: 2, names: ["FLTMODE3", "FLTMODE4"], value: 9,
                    button: "updateButton" },
          lacks: "FLTMODE4" },
        { tag: "radio settings, failsafe", url: "qrc:/Base/RcCalibration/AttitudeChannelSettings.qml",
          params: radioParams, controls: radioControls,
          updates: ["updateButton"], dialog: "attitudePageMessage", success: "parameterMessage",
          change: { control: "failsafe_3", click: true, name: "FS_THR_ENABLE", value: 3, button: "updateButton",
                    documented: true },
          lacks: "FS_THR_ENABLE" },
        { tag: "sensors", url: "qrc:/Base/Sensors/Calibration.qml",
          params: { "COMPASS_DEC": 0.1, "COMPASS_CAL_FIT": 16, "COMPASS_DEV_ID": 97539, "COMPASS_USE": 1,
                    "INS_ACCOFFS_X": 0.01, "INS_ACCOFFS_Y": 0.02, "INS_ACCOFFS_Z": 0.03 },
          controls: { "declinationField": "COMPASS_DEC", "fitnessChooser": "COMPASS_CAL_FIT" },
          updates: ["declinationApply"], dialog: "declinationMessage", success: "parameterMessage",
          change: { control: "declinationField", text: "0.2", name: "COMPASS_DEC", value: 0.2,
                    button: "declinationApply" },
          lacks: "COMPASS_CAL_FIT" },
        { tag: "sensors, fitness", url: "qrc:/Base/Sensors/Calibration.qml",
          params: { "COMPASS_DEC": 0.1, "COMPASS_CAL_FIT": 16, "COMPASS_DEV_ID": 97539, "COMPASS_USE": 1 },
          controls: { "declinationField": "COMPASS_DEC", "fitnessChooser": "COMPASS_CAL_FIT" },
          updates: ["declinationApply"], dialog: "declinationMessage", success: "parameterMessage",
          change: { control: "fitnessChooser", index: 1, name: "COMPASS_CAL_FIT", value: 8 },
          lacks: "COMPASS_DEC" },
        { tag: "gps", url: "qrc:/ExternalSensors/GpsESSettings.qml",
          params: { "GPS1_TYPE": 1, "GPS2_TYPE": 0, "SERIAL3_PROTOCOL": 5, "SERIAL3_BAUD": 115,
                    "CAN_P1_DRIVER": 1, "CAN_D1_PROTOCOL": 1 },
          controls: { "gps1Box": "GPS1_TYPE", "gps2Box": "GPS2_TYPE", "baudBox": "SERIAL3_BAUD",
                      "protocolBox": "SERIAL3_PROTOCOL", "canDriverBox": "CAN_P1_DRIVER",
                      "canProtocolBox": "CAN_D1_PROTOCOL" },
          updates: ["updateButton"], dialog: "gpsPageMessage", success: "sensorUpdatedMsg",
          change: { control: "gps1Box", index: 2, name: "GPS1_TYPE", value: 2, button: "updateButton" },
          lacks: "GPS2_TYPE" },
        { tag: "obstacle front", url: "qrc:/ExternalSensors/ObstacleSensorPage.qml", props: { side: "front" },
          params: obstacleParams(2), controls: obstacleControls,
          updates: ["updateButton"], dialog: "obstaclePageMessage", success: "sensorUpdatedMsg",
          change: { control: "angleField", text: "1500", name: "AVOID_ANGLE_MAX", value: 1500,
                    button: "updateButton" },
          lacks: "AVOID_MARGIN", px4Says: "notAvailableForVehicle" },
        { tag: "obstacle rear", url: "qrc:/ExternalSensors/ObstacleSensorPage.qml", props: { side: "rear" },
          params: obstacleParams(3), controls: obstacleControls,
          updates: ["updateButton"], dialog: "obstaclePageMessage", success: "sensorUpdatedMsg",
          change: { control: "marginField", text: "3", name: "AVOID_MARGIN", value: 3, button: "updateButton" },
          lacks: "AVOID_BEHAVE", px4Says: "notAvailableForVehicle" },
        { tag: "frame", url: "qrc:/Base/AirFrame/AirFrame.qml", vehicleType: "quadCopter",
          params: { "FRAME_CLASS": 1, "FRAME_TYPE": 0 },
          controls: { "frameClassBox": "FRAME_CLASS", "frameTypeBox": "FRAME_TYPE" },
          updates: ["updateButton"], dialog: "airFramePageMessage", success: "parameterMessage",
          change: { control: "frameTypeBox", index: 1, name: "FRAME_TYPE", value: 1, button: "updateButton",
                    asks: "changes the frame (FRAME_TYPE from 0 to 1)" },
          lacks: "FRAME_TYPE", px4Says: "notAvailableForVehicle" }
    ]

    readonly property var radioParams: ({ "THR_DZ": 100, "PILOT_THR_BHV": 0, "FS_THR_ENABLE": 1,
        "FLTMODE1": 5, "FLTMODE2": 5, "FLTMODE3": 6, "FLTMODE4": 6, "FLTMODE5": 9, "FLTMODE6": 9,
        "RSSI_TYPE": 2, "RSSI_CHANNEL": 8, "RSSI_CHAN_LOW": 1000, "RSSI_CHAN_HIGH": 2000 })
    readonly property var radioControls: ({ "deadZoneField": "THR_DZ", "safetySwitch": "PILOT_THR_BHV",
        "rssiTypeBox": "RSSI_TYPE", "rssiChannelBox": "RSSI_CHANNEL", "rssiLowField": "RSSI_CHAN_LOW",
        "rssiHighField": "RSSI_CHAN_HIGH",
        // The failsafe's choices are the ones the vehicle's kind documents:
        // none for a vehicle without the name.
        "failsafe_0": { param: "FS_THR_ENABLE", is: 0, documented: true },
        "failsafe_1": { param: "FS_THR_ENABLE", is: 1, documented: true },
        "failsafe_3": { param: "FS_THR_ENABLE", is: 3, documented: true },
        "flightModeSelector1": { param: "FLTMODE1", codes: [5, 6, 9] },
        "flightModeSelector2": { param: "FLTMODE3", codes: [5, 6, 9] },
        "flightModeSelector3": { param: "FLTMODE5", codes: [5, 6, 9] } })

    // An obstacle page's vehicle: its rangefinder (2 front, 3 rear), the
    // buses, the proximity type and the avoidance settings.
    function obstacleParams(n) {
        var p = { "PRX1_TYPE": 0, "CAN_P1_DRIVER": 1, "CAN_P2_DRIVER": 0, "CAN_D1_PROTOCOL": 1,
                  "CAN_D2_PROTOCOL": 0, "CAN_P1_BITRATE": 1000000, "AVOID_ENABLE": 3, "AVOID_BEHAVE": 0,
                  "AVOID_ANGLE_MAX": 1000, "AVOID_DIST_MAX": 5, "AVOID_MARGIN": 2 }
        var rf = "RNGFND" + n + "_"
        p[rf + "TYPE"] = 37
        p[rf + "ORIENT"] = n === 2 ? 0 : 4
        p[rf + "MIN_CM"] = 20
        p[rf + "MAX_CM"] = 700
        p[rf + "GNDCLEAR"] = 10
        return p
    }
    readonly property var obstacleControls: ({ "proximityBox": "PRX1_TYPE", "can1DriverBox": "CAN_P1_DRIVER",
        "can1ProtocolBox": "CAN_D1_PROTOCOL", "can2DriverBox": "CAN_P2_DRIVER",
        "can2ProtocolBox": "CAN_D2_PROTOCOL", "avoidBox": "AVOID_ENABLE", "behaveBox": "AVOID_BEHAVE",
        "angleField": "AVOID_ANGLE_MAX", "distanceField": "AVOID_DIST_MAX", "marginField": "AVOID_MARGIN" })

    readonly property var advancedNames: ["ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_RLL_D", "ATC_RAT_RLL_FLTE",
        "ATC_RAT_RLL_FLTD", "ATC_RAT_RLL_FLTT", "ATC_RAT_RLL_IMAX", "ATC_RAT_PIT_P", "ATC_RAT_PIT_I",
        "ATC_RAT_PIT_D", "ATC_RAT_PIT_FLTE", "ATC_RAT_PIT_FLTD", "ATC_RAT_PIT_FLTT", "ATC_RAT_PIT_IMAX",
        "ATC_RAT_YAW_P", "ATC_RAT_YAW_I", "ATC_RAT_YAW_D", "ATC_RAT_YAW_FLTE", "ATC_RAT_YAW_FLTD",
        "ATC_RAT_YAW_FLTT", "ATC_RAT_YAW_IMAX", "PSC_VELZ_P", "PSC_VELZ_I", "PSC_VELZ_D", "PSC_VELZ_FLTE",
        "PSC_VELZ_FLTD", "PSC_VELXY_P", "PSC_VELXY_I", "PSC_VELXY_D", "ATC_ACCEL_P_MAX", "ATC_ACCEL_R_MAX",
        "ATC_ACCEL_Y_MAX", "ACRO_Y_RATE", "ATC_SLEW_YAW", "ATC_RATE_P_MAX", "ATC_RATE_R_MAX", "ATC_RATE_Y_MAX",
        "ATC_ANG_RLL_P", "ATC_ANG_PIT_P", "ATC_ANG_YAW_P", "PSC_POSZ_P", "PSC_POSXY_P", "MOT_THST_EXPO",
        "MOT_BAT_VOLT_MAX", "MOT_BAT_VOLT_MIN", "MOT_SPIN_MAX", "MOT_PWM_MIN", "MOT_PWM_MAX", "MOT_THST_HOVER"]

    // Pages that write through their own buttons rather than an Update:
    // the same walk by their buttons. Each row: the page, the vehicle's
    // values and the name it may lack, the message box and success text,
    // `shows` (whether the page shows what the vehicle holds now), `same`
    // (the operator repeats what the page shows: nothing may go out, and
    // `sameSays` is what the page then says, "" for nothing), `change` (one
    // change; both return whether the control took the operator's hand)
    // with the names it writes and the value each should hold after; of a
    // move, only the first `firstStep` names go out before the vehicle
    // confirmed them (the new channel set before the old one is cleared).
    readonly property var buttonPages: [
        { tag: "motor test emergency stop", url: "qrc:/Base/MotorTestFail/motorTestFile.qml",
          params: optionParams(7), lacks: "RC9_OPTION",
          dialog: "motorTestPageMessage", success: "motorEmergencyStopSet",
          shows: function(page) { return showsOption(walk.findChild(page, "emergencyStopBox"), 31) },
          same: function(page) {
              var box = walk.findChild(page, "emergencyStopBox")
              if (box.enabled)
                  box.activated(box.currentIndex)
              return box.enabled
          },
          sameSays: "nothingChanged",
          change: function(page) {
              var box = walk.findChild(page, "emergencyStopBox")
              if (!box.enabled)
                  return false
              box.currentIndex = 9
              box.activated(9)
              return true
          },
          names: ["RC9_OPTION", "RC7_OPTION"], values: [31, 0], firstStep: 1 },
        { tag: "sensor summary", url: "qrc:/ExternalSensors/SummeryES.qml",
          params: { "RNGFND1_TYPE": 19, "RNGFND1_ORIENT": 25, "RNGFND1_GNDCLEAR": 10, "RNGFND1_MIN_CM": 20,
                    "RNGFND1_MAX_CM": 700 },
          lacks: "RNGFND1_TYPE", dialog: "summaryPageMessage", success: "sensorUpdatedMsg",
          shows: function(page) {
              var v = bench.vehicleValue("RNGFND1_TYPE")
              return walk.findChild(page, "altimeterSwitch").checked === (!isNaN(v) && v !== 0)
          },
          same: function(page) { walk.findChild(page, "refreshButton").clicked(); return true },
          sameSays: "",
          change: function(page) {
              var toggle = walk.findChild(page, "altimeterSwitch").toggle
              if (!toggle.enabled || !toggle.checked)
                  return false
              toggle.checked = false
              toggle.toggled()
              return true
          },
          names: ["RNGFND1_TYPE"], values: [0] },
        { tag: "other parameters proximity channel", url: "qrc:/AdSafety/OtherParams.qml",
          params: optionParams(7, 40), lacks: "RC9_OPTION",
          dialog: "otherParamsPageMessage", success: "parameterMessage",
          shows: function(page) { return showsOption(walk.findChild(page, "proximityChannelBox"), 40) },
          same: function(page) { walk.findChild(page, "updateButton").clicked(); return true },
          sameSays: "nothingChanged",
          change: function(page) {
              var box = walk.findChild(page, "proximityChannelBox")
              if (!box.enabled)
                  return false
              box.currentIndex = 9
              box.activated(9)
              walk.findChild(page, "updateButton").clicked()
              return true
          },
          names: ["RC9_OPTION", "RC7_OPTION"], values: [40, 0], firstStep: 1 }
    ]

    // The dialogs and popups that hold bound controls, walked as the pages
    // are: each row a page row of `pages` (or its own), made through the
    // place the operator opens it from (`open`: from the page made, the
    // item that holds the controls).
    readonly property var dialogPages: [
        { tag: "smart battery rows", url: "qrc:/Safety/I2CSmartBatt.qml",
          params: { "BATT_MONITOR": 7, "BATT_I2C_ADDR": 11, "BATT_I2C_BUS": 1 },
          controls: { "monitorBox_0": { param: "BATT_MONITOR", codes: [0, 7] }, "addrField_0": "BATT_I2C_ADDR",
                      "busField_0": "BATT_I2C_BUS" },
          updates: ["updateRowsButton"], dialog: "smartBatteryMessage", success: "parameterMessage",
          change: { control: "addrField_0", text: "12", name: "BATT_I2C_ADDR", value: 12,
                    button: "updateRowsButton" },
          lacks: "BATT_I2C_BUS" },
        inPopup("gps", "gps popup", function(host) { return pagePopup(host, "gpsPopup") }),
        inPopup("altimeter", "altimeter popup", function(host) { return pagePopup(host, "altimeterPopup") }),
        inPopup("obstacle rear", "obstacle set-up rear", function(host) { return obstacleSide(host, true) }),
        inPopup("obstacle front", "obstacle set-up front", function(host) { return obstacleSide(host, false) })
    ]

    // A row of `pages` made inside the sensor summary's popup.
    function inPopup(pageTag, tag, open) {
        var row = {}
        var base = pages.filter(function(p) { return p.tag === pageTag })[0]
        for (var k in base)
            row[k] = base[k]
        row.tag = tag
        row.url = "qrc:/ExternalSensors/SummeryES.qml"
        row.props = {}
        row.open = open
        return row
    }
    function pagePopup(host, name) {
        var popup = walk.findChild(host, name)
        walk.verify(popup !== null, name)
        popup.open()
        walk.tryVerify(function() { return popup.item !== null }, 5000, name + " loaded")
        return popup.item
    }
    function obstacleSide(host, rear) {
        var popup = walk.findChild(host, "ObstclePopup")
        walk.verify(popup !== null, "ObstclePopup")
        popup.openSide(rear)
        var side = walk.findChild(popup, rear ? "rearPage" : "frontPage")
        walk.verify(side !== null, "obstacle side")
        return side
    }

    // Every text that tells an operator a write succeeded: none may show
    // unless every name sent was echoed with the value sent.
    readonly property var successKeys: ["parameterMessage", "sensorUpdatedMsg", "basicTuningUpdated",
        "otherParamsUpdated", "motorEmergencyStopSet", "writesConfirmedRebooting", "compassChangesWritten",
        "flowCalibrated", "paramUploaded"]

    // Every chooser of a radio channel function, moving its function from
    // one channel to another: the page (none for the gimbal's axes, which
    // only the controller moves, inside an Update of the test's own), the
    // function code and the name the station's table gives it, the channels
    // before and after, how the move is made, the page's message box and
    // success text.
    readonly property var optionChoosers: [
        { tag: "autotune", url: "qrc:/Tunning/AutoTuning.qml", code: 17, name: "AUTOTUNE Mode", from: 8, to: 9,
          extra: { "AUTOTUNE_AXES": 7, "TUNE": 0, "TUNE_MIN": 0, "TUNE_MAX": 1 },
          dialog: "autoTuningPageMessage", success: "parameterMessage",
          box: "switchChannelBox", index: 3, button: "updateButton",
          indexOf: function(channel) { return channel - 6 } },
        { tag: "sprayer", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml", code: 15,
          name: "Sprayer Enable", from: 7, to: 8,
          extra: { "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 22, "SERVO9_MIN": 1100, "SERVO9_MAX": 1900,
                   "SERVO10_FUNCTION": 23, "SERVO10_MIN": 1100, "SERVO10_MAX": 1900, "SPRAY_SPINNER": 1500,
                   "SPRAY_SPEED_MIN": 100, "BATT2_AMP_PERVLT": 17 },
          dialog: "sprayerPageMessage", success: "parameterMessage",
          box: "sprayerChannelBox", index: 8, button: "updateButton" },
        { tag: "emergency stop", url: "qrc:/Base/MotorTestFail/motorTestFile.qml", code: 31, name: "Motor Emergency Stop",
          from: 11, to: 12, extra: {}, dialog: "motorTestPageMessage", success: "motorEmergencyStopSet",
          box: "emergencyStopBox", index: 12 },
        { tag: "proximity", url: "qrc:/AdSafety/OtherParams.qml", code: 40, name: "Proximity Avoidance",
          from: 5, to: 6, extra: {}, dialog: "otherParamsPageMessage", success: "parameterMessage",
          box: "proximityChannelBox", index: 6, button: "updateButton" },
        { tag: "gimbal roll", code: 212, name: "Mount1 Roll", from: 6, to: 7, extra: {}, success: "parameterMessage",
          move: function(index) { CameraGimbleController.setRollRcChannel(index) } },
        { tag: "gimbal pitch", code: 213, name: "Mount1 Pitch", from: 9, to: 10, extra: {}, success: "parameterMessage",
          move: function(index) { CameraGimbleController.setTiltRcChannel(index) } },
        { tag: "gimbal yaw", code: 214, name: "Mount1 Yaw", from: 16, to: 5, extra: {}, success: "parameterMessage",
          move: function(index) { CameraGimbleController.setPanRcChannel(index) } }
    ]
    // Vehicles that take a move whole, or only half of it.
    readonly property var moveHalves: [
        { tag: "takes both", half: "" },
        { tag: "takes the clear, refuses the set", half: "refuseSet" },
        { tag: "takes the clear, ignores the set", half: "ignoreSet" },
        { tag: "takes the set, refuses the clear", half: "refuseClear" },
        { tag: "takes the set, ignores the clear", half: "ignoreClear" }
    ]

    // The Update of the gimbal rows, which have no page.
    ParamConfirmation {
        id: gimbalOutcome
        property string said: ""
        onReported: said = message
    }

    // What a PX4 vehicle is told on the pages and places that only make
    // sense for ArduPilot, and what these show of names it never reported:
    // each row a page (or `make`: how it is made) and `says`, the pairs of
    // what is shown and what should be.
    readonly property var px4Places: [
        { tag: "sensors", url: "qrc:/Base/Sensors/Calibration.qml",
          says: function(page) {
              var no = LocalStrings.getLocalTextValue("notAvailableForVehicle")
              var fitness = walk.findChild(page, "fitnessChooser")
              return [["accelerometer state", walk.findChild(page, "sensorState_accelerometer").text, no],
                      ["compass state", walk.findChild(page, "sensorState_compass").text, no],
                      ["level state", walk.findChild(page, "sensorState_levelHorizon").text, no],
                      ["pressure state", walk.findChild(page, "sensorState_pressure").text, no],
                      ["accelerometer run offered", walk.findChild(page, "calibrate_accelerometer").visible, false],
                      ["compass run offered", walk.findChild(page, "calibrate_compass").visible, false],
                      ["a compass listed", walk.findChild(page, "compassRow0") !== null, false],
                      ["declination", walk.findChild(page, "declinationField").text, ""],
                      ["fitness", fitness.currentIndex, -1],
                      ["fitness words", fitness.displayText, ""]]
          } },
        { tag: "other parameters proximity channel", url: "qrc:/AdSafety/OtherParams.qml",
          says: function(page) {
              var box = walk.findChild(page, "proximityChannelBox")
              return [["channel", box.displayText, LocalStrings.getLocalTextValue("notAvailableForVehicle")],
                      ["channel open", box.enabled, false]]
          } },
        { tag: "autotune switch channel", url: "qrc:/Tunning/AutoTuning.qml",
          says: function(page) {
              var box = walk.findChild(page, "switchChannelBox")
              return [["channel", box.displayText, LocalStrings.getLocalTextValue("notAvailableForVehicle")],
                      ["channel open", box.enabled, false],
                      ["option value", walk.findChild(page, "optionValueField").text, ""],
                      ["option value open", walk.findChild(page, "optionValueField").field.enabled, false]]
          } },
        { tag: "obstacle front", url: "qrc:/ExternalSensors/ObstacleSensorPage.qml",
          says: function(page) {
              var box = walk.findChild(page, "sensorBox")
              return [["sensor", box.displayText, LocalStrings.getLocalTextValue("notAvailableForVehicle")],
                      ["sensor open", box.enabled, false]]
          } },
        { tag: "motor test emergency stop", url: "qrc:/Base/MotorTestFail/motorTestFile.qml",
          says: function(page) {
              var box = walk.findChild(page, "emergencyStopBox")
              return [["channel", box.displayText, LocalStrings.getLocalTextValue("notAvailableForVehicle")],
                      ["channel open", box.enabled, false]]
          } },
        { tag: "sensor summary", url: "qrc:/ExternalSensors/SummeryES.qml",
          says: function(page) {
              return [["summary", walk.findChild(page, "noSensorsText").text,
                       LocalStrings.getLocalTextValue("notAvailableForVehicle")],
                      ["altimeter switch open", walk.findChild(page, "altimeterSwitch").toggle.enabled, false],
                      ["front switch open", walk.findChild(page, "frontSwitch").toggle.enabled, false],
                      ["rear switch open", walk.findChild(page, "rearSwitch").toggle.enabled, false]]
          } },
        { tag: "wizard airframe task", url: "qrc:/Vizard/VizardStatusPopup.qml",
          says: function(popup) {
              popup.resetVizModel()
              return [["airframe task", popup.detailsOf(1, popup.vizModel.get(1).details),
                       LocalStrings.getLocalTextValue("notAvailableForVehicle")],
                      ["firmware task", popup.detailsOf(0, "as it is"), "as it is"]]
          } }
    ]

    // Whether an option's channel box shows the channel the vehicle holds
    // the function on (none: "No assign"; no options at all: no entry).
    function showsOption(box, code) {
        var at = -1
        for (var n = 16; n >= 1; --n)
            if (bench.vehicleValue("RC" + n + "_OPTION") === code)
                at = n
        return box.currentIndex === (at > 0 ? at : isNaN(bench.vehicleValue("RC1_OPTION")) ? -1 : 0)
    }

    // Every radio channel's option 0 but one function (by default the
    // emergency stop, 31) on one channel.
    function optionParams(channel, code) {
        var map = { "FRAME_CLASS": 1, "FRAME_TYPE": 1 }
        for (var n = 1; n <= 16; ++n)
            map["RC" + n + "_OPTION"] = n === channel ? (code !== undefined ? code : 31) : 0
        return map
    }

    // The values with every radio channel's option, one function on one
    // channel.
    function withOptions(values, channel, code) {
        var map = optionParams(channel, code)
        delete map["FRAME_CLASS"]
        delete map["FRAME_TYPE"]
        for (var name in values)
            map[name] = values[name]
        return map
    }

    // Each name with the same value; each name's field ("field_" + name).
    function valuesOf(names, value) {
        var map = {}
        names.forEach(function(n) { map[n] = value })
        return map
    }
    function fieldsOf(names) {
        var map = {}
        names.forEach(function(n) { map["field_" + n] = n })
        return map
    }

    // How each behaviour's vehicle is connected; `lacking` leaves out the
    // row's name the vehicle lacks.
    readonly property var behaviours: [
        { tag: "lacks a name", connect: "connectStrictVehicle", lacking: true, echoes: true },
        { tag: "never echoes", connect: "connectSilentVehicle", echoes: false },
        { tag: "takes it halfway", connect: "connectClampingVehicle", echoes: false },
        { tag: "px4", connect: "connectPx4Vehicle", echoes: false },
        { tag: "stock", connect: "connectVehicle", echoes: true }
    ]

    StationCase {
        id: walk
        name: "PageWalk"
        when: windowShown

        property var page: null

        function cleanupTestCase() {
            bench.disconnectVehicle()
        }

        // Every page with every vehicle; when CTest shares the walk out over
        // several runs, this run's share of the rows.
        function walkData() {
            var rows = []
            pages.forEach(function(p) {
                behaviours.forEach(function(b) {
                    rows.push({ tag: p.tag + ", " + b.tag, page: p, behaviour: b })
                })
            })
            var share = bench.walkShare()
            return rows.filter(function(row, i) { return i % share[1] === share[0] })
        }

        function connect(data) {
            var params = {}
            for (var name in data.page.params)
                if (!(data.behaviour.lacking && name === data.page.lacks))
                    params[name] = data.page.params[name]
            verify(bench[data.behaviour.connect](params), "vehicle connected")
            if (data.behaviour.connect === "connectPx4Vehicle")
                tryVerify(function() { return MySerialPort.px4Vehicle }, 15000, "the vehicle is known as PX4")
            bench.setVehicleType(data.page.vehicleType !== undefined
                                 ? LocalStrings.getLocalTextValue(data.page.vehicleType) : "")
        }

        // Opening a page sends nothing: what the vehicle receives is counted
        // from before the page is made.
        function makePage(url, props) {
            bench.clearReceived()
            var component = Qt.createComponent(url)
            compare(component.status, Component.Ready, component.errorString())
            var made = { width: stage.width, height: stage.height }
            for (var p in props)
                made[p] = props[p]
            page = createTemporaryObject(component, stage, made)
            verify(page !== null)
            if (page.refresh)
                page.refresh()
        }

        function child(name) {
            return Waits.child(walk, page, name, 2)
        }

        // The page's message after an Update (waiting out the echoes).
        function message(data) {
            var dialog = child(data.page.dialog)
            tryCompare(dialog, "opened", true, 15000)
            var text = dialog.messageDescription
            dialog.hide()
            return text
        }

        function logged() {
            return GCSLogs.readLogEntriesForCurrentDrone().length
        }

        // Whether the control shows the vehicle's value v (NaN: it has no
        // such parameter): a field its number (in the field's own format
        // when it has one), a list the entry of the value or none, a switch
        // its state or none, and one of a bit the bit.
        function showsValue(control, v, spec) {
            if (spec !== undefined && spec.is !== undefined)
                return control.checked === (!isNaN(v) && v === spec.is)
            if (spec !== undefined && spec.codes !== undefined) {
                var at = spec.codes.indexOf(v)
                return at >= 0 ? control.currentIndex === at
                               : control.currentIndex < 0 || control.currentIndex >= spec.codes.length
            }
            if (control.showCode !== undefined) {
                if (isNaN(v))
                    return control.currentIndex === -1
                if (control.currentIndex < 0)
                    return control.displayText.indexOf(String(v)) >= 0 || control.unlistedText !== ""
                return control.codeAt !== undefined ? control.codeAt(control.currentIndex) === v
                                                    : control.currentIndex === v
            }
            if (control.field !== undefined) {
                if (isNaN(v))
                    return FieldRules.textOf(control.text) === ""
                var expected = control.paramFormat ? control.paramFormat(v) : FieldRules.shown(v)
                return FieldRules.textOf(control.text) === expected
            }
            if (isNaN(v))
                return control.unknown === true
            if (control.paramBit > 0)
                return control.checked === ((v & control.paramBit) !== 0)
            return v === 1 ? control.checked && !control.unknown
                           : v === 0 ? !control.checked && !control.unknown : control.unknown === true
        }

        // Every control shows the value the vehicle holds now.
        function verifyShowsVehicle(data) {
            for (var name in data.page.controls) {
                var spec = data.page.controls[name]
                var param = typeof spec === "string" ? spec : spec.param
                var v = bench.vehicleValue(param)
                // A documented choice of a name the vehicle lacks is not there.
                if (spec.documented && isNaN(v)) {
                    compare(findChild(page, name), null, name + " offered for a name the vehicle lacks")
                    continue
                }
                var control = child(name)
                tryVerify(function() { return showsValue(control, v, typeof spec === "string" ? undefined : spec) },
                          5000,
                          name + " shows the vehicle's " + param + " " + v + " (shows " +
                          (control.text !== undefined && control.text !== "" ? control.text : control.displayText) + ")")
            }
        }

        // Types into a field as the operator would: a field closed to
        // typing takes nothing.
        function type(control, text) {
            var box = control.field
            box.forceActiveFocus()
            if (!box.activeFocus)
                return
            box.selectAll()
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // A dialog row: the item that holds its controls becomes the page.
        function openDialog(data) {
            if (data.page.open !== undefined)
                page = data.page.open(page)
        }

        // No success words of any page in what was said.
        function verifyNoSuccessWords(said) {
            successKeys.forEach(function(key) {
                var words = LocalStrings.getLocalTextValue(key)
                verify(words === "" || said.indexOf(words) < 0, "success words without every echo: " + said)
            })
        }

        function sentNames() {
            return bench.paramSets().map(function(p) { return p.name })
        }

        function verifyOnlyReported(data, names) {
            names.forEach(function(n) {
                verify(!isNaN(bench.vehicleValue(n)) || data.behaviour.connect === "connectSilentVehicle",
                       n + " was sent but the vehicle does not have it")
            })
        }

        function test_unchanged_data() {
            return walkData()
        }

        // Update with nothing changed: nothing goes out, and every control
        // still shows the vehicle's value.
        function test_unchanged(data) {
            connect(data)
            makePage(data.page.url, data.page.props)
            openDialog(data)
            verifyShowsVehicle(data)
            var px4 = data.behaviour.connect === "connectPx4Vehicle" && data.page.px4Says !== undefined
            data.page.updates.forEach(function(button) {
                child(button).clicked()
                var said = message(data)
                verifyNoSuccessWords(said)
                compare(said, LocalStrings.getLocalTextValue(px4 ? data.page.px4Says : "nothingChanged"), button)
            })
            compare(sentNames(), [])
            verifyShowsVehicle(data)
        }

        function test_oneChange_data() {
            return walkData()
        }

        // One control changed: its name alone goes out; the success text
        // only when the vehicle echoed it; then every control shows what the
        // vehicle holds, and an unconfirmed write left no action-log row.
        function test_oneChange(data) {
            connect(data)
            makePage(data.page.url, data.page.props)
            openDialog(data)
            var change = data.page.change
            // The names the change writes that the vehicle has.
            var names = (change.names !== undefined ? change.names : [change.name]).filter(function(n) {
                return !isNaN(bench.vehicleValue(n))
            })
            var had = names.length > 0 ? bench.vehicleValue(names[0]) : NaN
            // A documented choice of a name the vehicle lacks is not there
            // to be chosen.
            var absent = change.documented === true && isNaN(had)
            var control = absent ? null : child(change.control)
            if (absent)
                compare(findChild(page, change.control), null, change.control)
            else if (isNaN(had)) {
                // A name the vehicle lacks takes no typing.
                verify(!(control.field !== undefined ? control.field.enabled : control.enabled),
                       change.control + " is closed to typing")
            }
            if (data.behaviour.lacking) {
                var lacking = findChild(page, "missingParamsLine")
                verify(lacking !== null && lacking.text.indexOf(data.page.lacks) >= 0, "the missing name is said")
            }
            var rows = logged()
            // A change whose effect asks (another frame) is the walk's
            // stage, not its subject: the question names it, and the
            // operator's Yes comes before the click.
            if (change.asks !== undefined && !isNaN(had)) {
                var question = WriteEffects.question(change.name, change.value)
                verify(question.indexOf(change.asks) >= 0, question)
                verify(WriteEffects.consent(change.name, change.value, WriteEffects.questionState()))
            }
            if (absent) {
                // Nothing to choose.
            } else if (change.text !== undefined)
                type(control, change.text)
            else if (change.click && control.enabled) {
                control.checked = true
                control.clicked()
            } else if (control.enabled) {
                control.currentIndex = change.index
                control.activated(change.index)
                // A chooser that acts only on a choice in its open list
                // hears it as the list reports one.
                if (control.choosesInOpenListOnly)
                    control.chosenInList(change.index)
            }
            if (change.button !== undefined)
                child(change.button).clicked()
            // A choice that sends by itself says nothing when it was closed.
            var said = change.button !== undefined || (!absent && control.enabled) ? message(data) : ""
            var sent = sentNames()
            verifyOnlyReported(data, sent)
            compare(sent, names)
            var success = LocalStrings.getLocalTextValue(data.page.success)
            if (data.behaviour.echoes && !isNaN(had)) {
                compare(said, success)
                names.forEach(function(n) { compare(bench.vehicleValue(n), change.value, n) })
            } else if (!isNaN(had)) {
                verify(said !== success, "no success for an unconfirmed write: " + said)
                compare(logged(), rows, "no action-log row for an unconfirmed write")
            }
            if (!(data.behaviour.echoes && !isNaN(had)))
                verifyNoSuccessWords(said)
            verifyShowsVehicle(data)
        }

        function dialogData() {
            var rows = []
            dialogPages.forEach(function(p) {
                behaviours.forEach(function(b) {
                    rows.push({ tag: p.tag + ", " + b.tag, page: p, behaviour: b })
                })
            })
            return rows
        }

        // The dialogs and popups with bound controls, in the five behaviours:
        // as test_unchanged and test_oneChange for the pages.
        function test_dialogUnchanged_data() {
            return dialogData()
        }
        function test_dialogUnchanged(data) {
            test_unchanged(data)
        }
        function test_dialogOneChange_data() {
            return dialogData()
        }
        function test_dialogOneChange(data) {
            test_oneChange(data)
        }

        function test_byButtons_data() {
            var rows = []
            buttonPages.forEach(function(p) {
                behaviours.forEach(function(b) {
                    rows.push({ tag: p.tag + ", " + b.tag, page: p, behaviour: b })
                })
            })
            return rows
        }

        // A page by its own buttons: repeating what it shows sends nothing;
        // one change sends its names alone (none when the vehicle lacks one
        // of them: a half of a move is no move); success only when every
        // name was echoed with the value sent; no action-log row for an
        // unconfirmed write; the page shows what the vehicle holds, before
        // and after.
        function test_byButtons(data) {
            var row = data.page
            connect(data)
            makePage(row.url, row.props)
            tryVerify(function() { return row.shows(page) }, 5000, "the page shows the vehicle's values")
            if (row.same(page) && row.sameSays !== "")
                compare(message(data), LocalStrings.getLocalTextValue(row.sameSays))
            compare(sentNames(), [], "repeating what the page shows sends nothing")
            var names = row.names.filter(function(n) { return !isNaN(bench.vehicleValue(n)) })
            var whole = names.length === row.names.length
            var rows = logged()
            var said = row.change(page) ? message(data) : ""
            var sent = sentNames()
            verifyOnlyReported(data, sent)
            var steps = row.firstStep !== undefined && !data.behaviour.echoes ? row.names.slice(0, row.firstStep)
                                                                              : row.names
            compare(sent, whole ? steps : [])
            var success = LocalStrings.getLocalTextValue(row.success)
            if (data.behaviour.echoes && whole) {
                compare(said, success)
                for (var i = 0; i < row.names.length; ++i)
                    compare(bench.vehicleValue(row.names[i]), row.values[i], row.names[i])
            } else {
                verify(said !== success, "no success for an unconfirmed or unsent write: " + said)
                verifyNoSuccessWords(said)
                compare(logged(), rows, "no action-log row for an unconfirmed write")
            }
            tryVerify(function() { return row.shows(page) }, 5000, "the page shows the vehicle's values after")
        }

        function test_optionMove_data() {
            var rows = []
            optionChoosers.forEach(function(c) {
                moveHalves.forEach(function(h) {
                    rows.push({ tag: c.tag + ", " + h.tag, chooser: c, half: h.half })
                })
            })
            return rows
        }

        // The channels the vehicle holds the function on.
        function holders(code) {
            var at = []
            for (var n = 1; n <= 16; ++n)
                if (bench.vehicleValue("RC" + n + "_OPTION") === code)
                    at.push(n)
            return at
        }

        // Whether the chooser's box shows the first channel the vehicle has
        // the function on (none: its first entry).
        function showsHolder(c, box) {
            var at = holders(c.code)
            return box.currentIndex === (at.length === 0 ? 0 : c.indexOf !== undefined ? c.indexOf(at[0]) : at[0])
        }

        // A chooser moves its function against a vehicle that takes all or
        // only half of the move: the vehicle always keeps the function on
        // some channel, the success text comes only when it is on the new
        // channel alone, and otherwise the words say where the vehicle has
        // it; the chooser then shows the vehicle's channel.
        function test_optionMove(data) {
            var c = data.chooser
            var params = optionParams(c.from, c.code)
            for (var name in c.extra)
                params[name] = c.extra[name]
            verify(data.half === "" ? bench.connectVehicle(params) : bench.connectHalfMoveVehicle(params, data.half),
                   "vehicle connected")
            bench.setVehicleType("")
            var said = ""
            // Pictures of the words of two halves (dark and light), when
            // asked for.
            var shot = bench.shotDir() !== "" && c.url !== undefined
                       && (data.half === "refuseSet" || data.half === "ignoreClear")
            if (shot)
                bench.applyTheme(data.half === "refuseSet")
            if (c.url !== undefined) {
                makePage(c.url)
                var box = child(c.box)
                tryVerify(function() { return showsHolder(c, box) }, 5000, "the chooser shows the vehicle's channel")
                box.currentIndex = c.index
                box.activated(c.index)
                if (c.button !== undefined)
                    child(c.button).clicked()
                if (shot) {
                    tryCompare(child(c.dialog), "opened", true, 15000)
                    wait(300)
                    grabImage(stage).save(bench.shotDir() + "/move-" + c.tag.replace(/ /g, "") + "-" + data.half + ".png")
                    bench.applyTheme(false)
                }
                said = message({ page: c })
            } else {
                bench.clearReceived()
                CameraGimbleController.getAllUpdateValueFromDatabase()
                gimbalOutcome.said = ""
                gimbalOutcome.begin()
                c.move(c.to - 4)
                gimbalOutcome.finish(LocalStrings.getLocalTextValue(c.success))
                tryVerify(function() { return gimbalOutcome.said !== "" }, 15000, "the move's outcome")
                said = gimbalOutcome.said
            }
            var at = holders(c.code)
            verify(at.length > 0, "the vehicle keeps " + c.name + " on some channel (" + said + ")")
            var success = LocalStrings.getLocalTextValue(c.success)
            if (data.half === "") {
                compare(said, success)
                compare(at, [c.to])
            } else {
                verify(said !== success, "no success for half a move: " + said)
                var where = LocalStrings.getLocalTextValue(at.length === 1 ? "optionOnChannel" : "optionOnChannels")
                                        .arg(c.name).arg(at.join(", "))
                verify(said.indexOf(where) >= 0, "the words say where the vehicle has it (" + where + "): " + said)
                // A set the vehicle did not take leaves the old channel's
                // function in place, and the words say its clear was held back.
                if (/Set$/.test(data.half)) {
                    compare(at, [c.from])
                    verify(said.indexOf(LocalStrings.getLocalTextValue("paramsHeldBack").arg("RC" + c.from + "_OPTION")) >= 0,
                           "the words say the old channel was kept: " + said)
                }
            }
            if (c.url !== undefined)
                tryVerify(function() { return showsHolder(c, child(c.box)) }, 5000,
                          "the chooser shows the vehicle's channel after")
        }

        function test_vehicleWordsFit_data() {
            return [
                // Terminate: said, never offered.
                { tag: "protect, low battery action 5", url: "qrc:/Safety/Protect.qml",
                  params: { "BATT_FS_LOW_ACT": 5, "BATT_FS_CRT_ACT": 1 }, box: "lowActionBox" },
                { tag: "protect, critical battery action 5", url: "qrc:/Safety/Protect.qml",
                  params: { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 5 }, box: "criticalActionBox" }
            ]
        }

        // A value no entry stands for is said in the box, whole: the text
        // is the only place that says what the vehicle holds.
        function test_vehicleWordsFit(data) {
            verify(bench.connectVehicle(data.params), "vehicle connected")
            bench.setVehicleType("")
            makePage(data.url)
            var box = child(data.box)
            tryVerify(function() { return box.currentIndex < 0 && box.unlistedText !== "" }, 5000,
                      "the box says the vehicle's value")
            var field = box.contentItem
            var room = function() { return field.width - field.leftPadding - field.rightPadding }
            tryVerify(function() { return field.contentWidth <= room() + 0.5 }, 5000,
                      "\"" + box.displayText + "\" fits (" + field.contentWidth + " in " + room() + ")")
        }

        function test_px4Words_data() {
            return px4Places.map(function(p) { return { tag: p.tag, place: p } })
        }

        // On PX4, the places that only make sense for ArduPilot say so, and
        // nothing the vehicle did not say is shown.
        function test_px4Words(data) {
            connect({ page: { params: {} }, behaviour: { connect: "connectPx4Vehicle" } })
            makePage(data.place.url)
            var wrong = function() {
                return data.place.says(page).filter(function(s) { return s[1] !== s[2] })
                                            .map(function(s) { return s[0] + ": " + s[1] })
            }
            tryVerify(function() { return wrong().length === 0 }, 5000,
                      "every place says what it should (at first: " + wrong().join("; ") + ")")
        }

        // Pictures of the Power page's smart-battery rows (a vehicle with
        // the names, one without the I2C names) and of the sensor summary's
        // GPS popup, at two screen sizes in both themes (when
        // SKYHOLD_SHOT_DIR is set).
        function test_zz_dialogShots() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var smart = { "BATT_MONITOR": 7, "BATT_CAPACITY": 3300, "BATT_I2C_ADDR": 11, "BATT_I2C_BUS": 1,
                          "BATT2_MONITOR": 7, "BATT2_I2C_ADDR": 12, "BATT2_I2C_BUS": 1 }
            var lacking = { "BATT_MONITOR": 7, "BATT_CAPACITY": 3300, "BATT2_MONITOR": 7 }
            var gps = pages.filter(function(p) { return p.tag === "gps" })[0]
            var shots = [
                { name: "power-smartrows", url: "qrc:/Safety/BatteryPowerSetup.qml", params: smart },
                { name: "power-smartrows-lacking", url: "qrc:/Safety/BatteryPowerSetup.qml", params: lacking },
                { name: "gps-popup", url: "qrc:/ExternalSensors/SummeryES.qml",
                  params: { "GPS_TYPE": 9, "GPS_TYPE2": 2, "SERIAL3_PROTOCOL": 5, "SERIAL3_BAUD": 115,
                            "CAN_P1_DRIVER": 1, "CAN_D1_PROTOCOL": 1 },
                  open: function(host) { return pagePopup(host, "gpsPopup") } }
            ]
            var sizes = [[1920, 1080], [1366, 768]]
            shots.forEach(function(shot) {
                connect({ page: { params: shot.params }, behaviour: { connect: "connectVehicle" } })
                for (var s = 0; s < sizes.length; ++s) {
                    stage.width = sizes[s][0]
                    stage.height = sizes[s][1]
                    bench.setScreen(sizes[s][0], sizes[s][1])
                    for (var t = 0; t < 2; ++t) {
                        bench.applyTheme(t === 1)
                        makePage(shot.url, {})
                        var host = page
                        // A popup is drawn above the window's items: its
                        // own content is taken.
                        var shown = shot.open ? shot.open(host) : stage
                        wait(300)
                        grabImage(shown).save(bench.shotDir() + "/dialog-" + shot.name + "-"
                                                         + sizes[s][0] + "-" + (t === 1 ? "dark" : "light") + ".png")
                        host.destroy()
                        wait(50)
                    }
                }
            })
            bench.setScreen(0, 0)
            bench.applyTheme(false)
            stage.width = 1366
            stage.height = 768
        }

        function behaviourRows() {
            return behaviours.map(function(b) { return { tag: b.tag, behaviour: b } })
        }

        function saying(key) {
            return LocalStrings.getLocalTextValue(key)
        }

        // The page's box once it opened: its text, then it closes.
        function boxText(name) {
            var box = child(name)
            tryCompare(box, "opened", true, 15000)
            var text = box.messageDescription
            box.hide()
            return text
        }

        // The compass priority as the vehicle holds it (97539 second, the
        // primary 131874), moved on the Sensors page: the rows follow the
        // vehicle's priority, Up writes only the places that change (never
        // the unchanged third, never a name the vehicle lacks), and the
        // reboot comes only after the vehicle confirmed them; a move that
        // changes nothing sends nothing and reboots nothing.
        function test_compassPriority_data() {
            return behaviourRows()
        }

        function test_compassPriority(data) {
            connect({ page: { params: { "COMPASS_DEV_ID": 97539, "COMPASS_DEV_ID2": 131874, "COMPASS_DEV_ID3": 263178,
                                        "COMPASS_USE": 1, "COMPASS_USE2": 1, "COMPASS_USE3": 1,
                                        "COMPASS_PRIO1_ID": 131874, "COMPASS_PRIO2_ID": 97539,
                                        "COMPASS_PRIO3_ID": 263178 },
                              lacks: "COMPASS_PRIO3_ID" },
                      behaviour: data.behaviour })
            makePage("qrc:/Base/Sensors/Calibration.qml")
            if (data.behaviour.connect === "connectPx4Vehicle") {
                // No compass names: no row to move, nothing sent.
                wait(0)
                compare(findChild(page, "compassRow0"), null)
                compare(sentNames(), [])
                return
            }
            tryVerify(function() { var t = findChild(page, "compassRowText0"); return t && t.text.indexOf("Compass 2 (Primary)") === 0 },
                      5000, "the vehicle's primary first")
            verify(child("compassRowText1").text.indexOf("Compass 1 (Secondary)") === 0, child("compassRowText1").text)
            // The first cannot go up: nothing to send.
            verify(!child("priorityUp0").enabled)
            child("priorityUp1").clicked()
            var said = boxText("compassPriorityMessage")
            var sent = bench.paramSetsSoFar().map(function(p) { return p.name })
            verifyOnlyReported(data, sent)
            compare(sent, ["COMPASS_PRIO1_ID", "COMPASS_PRIO2_ID"])
            var reboots = function() {
                return bench.commandsSoFar().filter(function(c) { return c.command === 246 }).length
            }
            if (data.behaviour.echoes) {
                compare(said, saying("writesConfirmedRebooting"))
                tryVerify(function() { return reboots() === 1 }, 5000, "rebooted once")
                compare(bench.vehicleValue("COMPASS_PRIO1_ID"), 97539)
                compare(bench.vehicleValue("COMPASS_PRIO2_ID"), 131874)
            } else {
                verify(said.indexOf(saying("writesConfirmedRebooting")) < 0, said)
                verify(said.indexOf(saying("notRebootedUnconfirmed")) >= 0, said)
                compare(reboots(), 0)
            }
        }

        function radioCalibrationParams() {
            var params = { "FRAME_CLASS": 1, "RCMAP_ROLL": 1, "RCMAP_PITCH": 2, "RCMAP_THROTTLE": 3, "RCMAP_YAW": 4 }
            for (var n = 1; n <= 8; ++n) {
                params["RC" + n + "_MIN"] = 1000
                params["RC" + n + "_MAX"] = 2000
                params["RC" + n + "_TRIM"] = 1500
            }
            return params
        }

        function pwm(value) {
            return [value, value, value, value, value, value, value, value]
        }

        // Calibrate, the two boxes, the sticks as given, Click When Done
        // and its box: then the words of the outcome box.
        function calibrateWith(frames) {
            child("calibrateButton").clicked()
            for (var b = 0; b < 2; ++b) {
                tryCompare(child("rcCalMessage"), "opened", true, 15000)
                child("rcCalMessage").okButtonClickSignal()
            }
            frames.forEach(function(f) { verify(bench.sendChannels(f)) })
            tryCompare(child("clickWhenDoneButton"), "visible", true)
            child("clickWhenDoneButton").clicked()
            tryCompare(child("rcCalMessage"), "opened", true, 15000)
            child("rcCalMessage").okButtonClickSignal()
            tryCompare(child("rcCalMessage"), "opened", true, 15000)
            return child("rcCalMessage").messageDescription
        }

        // The radio calibration's save: sticks left alone save nothing on
        // any vehicle and say which channels did not move; moved sticks send
        // the names the vehicle has, "saved" only when it echoed every one,
        // else the run ends saying so, with no button that writes again.
        function test_radioCalibrationSave_data() {
            return behaviourRows()
        }

        function test_radioCalibrationSave(data) {
            var params = radioCalibrationParams()
            connect({ page: { params: params, lacks: "RC8_TRIM" }, behaviour: data.behaviour })
            makePage("qrc:/Base/RcCalibration/RcChannelMonitor.qml")
            verify(bench.sendChannels(pwm(1510)))
            compare(calibrateWith([pwm(1510), pwm(1512)]), saying("rcCalSticksNotMoved").arg("1, 2, 3, 4"))
            child("rcCalMessage").okButtonClickSignal()
            tryCompare(page, "calibrationStep", 0)
            compare(child("rcCalOutcomeText").text, saying("rcCalSticksNotMoved").arg("1, 2, 3, 4"))
            compare(sentNames(), [], "sticks left alone: nothing sent")

            var said = calibrateWith([pwm(1100), pwm(1900), pwm(1490)])
            var names = []
            for (var n = 1; n <= 8; ++n)
                names.push("RC" + n + "_MIN", "RC" + n + "_MAX", "RC" + n + "_TRIM")
            var held = names.filter(function(name) { return !isNaN(bench.vehicleValue(name)) })
            var sent = sentNames()
            verifyOnlyReported(data, sent)
            compare(sent, held)
            var completed = "RC calibration completed. Detected channel count is 8"
            if (data.behaviour.echoes && held.length === names.length) {
                compare(said, completed)
                child("rcCalMessage").okButtonClickSignal()
                tryCompare(child("rcCalMessage"), "opened", true, 15000)
                child("rcCalMessage").okButtonClickSignal()
                compare(bench.vehicleValue("RC1_MIN"), 1100)
                compare(bench.vehicleValue("RC4_TRIM"), 1490)
                tryCompare(page, "calibrationStep", 0)
                compare(child("rcCalOutcomeText").text, saying("rcCalSaved"))
            } else {
                verify(said.indexOf(completed) < 0, "no success for an unconfirmed save: " + said)
                child("rcCalMessage").okButtonClickSignal()
                tryCompare(page, "calibrationStep", 0)
                compare(child("rcCalOutcomeText").text, saying("rcCalNotConfirmed"))
            }
            // Over: no button writes the same capture again.
            verify(child("calibrateButton").visible)
            verify(!child("clickWhenDoneButton").visible)
            compare(sentNames().length, held.length, "written once")
        }

        // Pictures of every page of the tables on a vehicle that lacks one of
        // its names, and of the pages a PX4 vehicle is told about, at two
        // screen sizes in both themes, for a person to look at (when
        // SKYHOLD_SHOT_DIR is set).
        function test_zz_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var sizes = [[1920, 1080], [1366, 768]]
            var shots = pages.concat(buttonPages).map(function(p) { return { page: p, behaviour: behaviours[0] } })
            px4Places.forEach(function(p) {
                if (p.url.indexOf("Vizard") < 0)
                    shots.push({ page: { tag: "px4 " + p.tag, url: p.url, params: {} },
                                 behaviour: { connect: "connectPx4Vehicle" } })
            })
            shots.forEach(function(shot) {
                var p = shot.page
                connect(shot)
                for (var s = 0; s < sizes.length; ++s) {
                    stage.width = sizes[s][0]
                    stage.height = sizes[s][1]
                    bench.setScreen(sizes[s][0], sizes[s][1])
                    for (var t = 0; t < 2; ++t) {
                        bench.applyTheme(t === 1)
                        makePage(p.url, p.props)
                        wait(300)
                        grabImage(stage).save(bench.shotDir() + "/walk-" + p.tag.replace(/ /g, "") + "-"
                                              + sizes[s][0] + "-" + (t === 1 ? "dark" : "light") + ".png")
                        page.destroy()
                    }
                }
            })
            bench.setScreen(0, 0)
            bench.applyTheme(false)
            stage.width = 1366
            stage.height = 768
        }
    }
}
