import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import ReadDatabaseLib 1.0
import ParamBindingLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// Every number field of the settings pages over the real back end and the
// simulated vehicle on TCP, typed key by key: a text that is no number, or
// a number outside the field's range, stays in the field as typed, the
// page's message names the field, and the vehicle receives no PARAM_SET and
// the action log gains no row.
Item {
    id: stage
    width: 1366
    height: 768

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "NumberFields"
        when: windowShown

        property var page: null
        property int caseNumber: 0

        // Every parameter the pages read, each within its field's range.
        readonly property var vehicleParams: ({
            "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 1, "BATT_LOW_VOLT": 14.4, "BATT_CRT_VOLT": 13.8,
            "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0, "BATT_VLT_OFFSET": 0, "BATT_AMP_OFFSET": 0,
            "FS_GCS_ENABLE": 1, "FS_OPTIONS": 5, "RTL_ALT": 1500, "LAND_SPEED": 50,
            "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17,
            "FENCE_ENABLE": 1, "FENCE_ACTION": 1, "FENCE_ALT_MAX": 100, "FENCE_RADIUS": 300, "COMPASS_DEC": 0.1,
            "LOIT_SPEED": 1250, "LOIT_BRK_ACCEL": 250, "LOIT_BRK_DELAY": 1, "LOIT_ACC_MAX": 500,
            "LOIT_BRK_JERK": 500, "LOIT_ANG_MAX": 0, "WPNAV_SPEED_UP": 250, "WPNAV_SPEED_DN": 150,
            "RTL_SPEED": 0, "PILOT_SPEED_UP": 250, "PILOT_SPEED_DN": 0, "ATC_THR_MIX_MAN": 0.5,
            "AVOID_ALT": 100, "AVOID_DIST_MAX": 5, "AVOID_MARGIN": 2,
            // The radio options: the AutoTune switch is open only on a
            // vehicle that has them.
            "RC1_OPTION": 0, "RC2_OPTION": 0, "RC3_OPTION": 0, "RC4_OPTION": 0, "RC5_OPTION": 0, "RC6_OPTION": 0, "RC7_OPTION": 0, "RC8_OPTION": 0, "RC9_OPTION": 0,
            "RC10_OPTION": 0, "RC11_OPTION": 0, "RC12_OPTION": 0, "RC13_OPTION": 0, "RC14_OPTION": 0, "RC15_OPTION": 0, "RC16_OPTION": 0,
            "ATC_INPUT_TC": 0.15, "ATC_RAT_RLL_P": 0.135, "ATC_RAT_RLL_I": 0.135, "ATC_RAT_PIT_P": 0.135,
            "ATC_RAT_PIT_I": 0.135, "PSC_ACCZ_P": 0.5, "PSC_ACCZ_I": 1, "PSC_ACCZ_D": 0, "MOT_SPIN_ARM": 0.1,
            "MOT_SPIN_MIN": 0.15,
            "ATC_RAT_RLL_D": 0.0036, "ATC_RAT_RLL_FLTE": 0, "ATC_RAT_RLL_FLTD": 20, "ATC_RAT_RLL_FLTT": 20,
            "ATC_RAT_RLL_IMAX": 0.5, "ATC_RAT_PIT_D": 0.0036, "ATC_RAT_PIT_FLTE": 0, "ATC_RAT_PIT_FLTD": 20,
            "ATC_RAT_PIT_FLTT": 20, "ATC_RAT_PIT_IMAX": 0.5, "ATC_RAT_YAW_P": 0.18, "ATC_RAT_YAW_I": 0.018,
            "ATC_RAT_YAW_D": 0, "ATC_RAT_YAW_FLTE": 2.5, "ATC_RAT_YAW_FLTD": 5, "ATC_RAT_YAW_FLTT": 20,
            "ATC_RAT_YAW_IMAX": 0.5, "PSC_VELZ_P": 5, "PSC_VELZ_I": 0.1, "PSC_VELZ_D": 0, "PSC_VELZ_FLTE": 5,
            "PSC_VELZ_FLTD": 5, "PSC_VELXY_P": 2, "PSC_VELXY_I": 1, "PSC_VELXY_D": 0.5,
            "ATC_ACCEL_P_MAX": 110000, "ATC_ACCEL_R_MAX": 110000, "ATC_ACCEL_Y_MAX": 27000, "ACRO_Y_RATE": 202.5,
            "ATC_SLEW_YAW": 6000, "ATC_RATE_P_MAX": 0, "ATC_RATE_R_MAX": 0, "ATC_RATE_Y_MAX": 0,
            "ATC_ANG_RLL_P": 4.5, "ATC_ANG_PIT_P": 4.5, "ATC_ANG_YAW_P": 4.5, "PSC_POSZ_P": 1, "PSC_POSXY_P": 1,
            "MOT_THST_EXPO": 0.65, "MOT_BAT_VOLT_MAX": 25.2, "MOT_BAT_VOLT_MIN": 19.8, "MOT_SPIN_MAX": 0.95,
            "MOT_PWM_MIN": 1000, "MOT_PWM_MAX": 2000, "MOT_THST_HOVER": 0.35,
            "AUTOTUNE_AXES": 7, "TUNE": 0, "TUNE_MIN": 0, "TUNE_MAX": 1,
            "BATT_MONITOR": 5, "BATT_CAPACITY": 5000, "BATT_I2C_ADDR": 11, "BATT_I2C_BUS": 0,
            "CAN_P1_BITRATE": 1000000, "CAN_P2_BITRATE": 1000000, "CAN_P1_DRIVER": 1, "CAN_P2_DRIVER": 1,
            "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 22, "SERVO10_FUNCTION": 23, "SERVO9_MIN": 1100,
            "SERVO9_MAX": 1900, "SERVO10_MIN": 1100, "SERVO10_MAX": 1900, "SPRAY_SPINNER": 1500,
            "SPRAY_SPEED_MIN": 100, "BATT2_AMP_PERVLT": 17,
            "THR_DZ": 100, "PILOT_THR_BHV": 0, "FS_THR_ENABLE": 4, "RSSI_TYPE": 2, "RSSI_CHANNEL": 5,
            "RSSI_CHAN_LOW": 1000, "RSSI_CHAN_HIGH": 2000,
            "RNGFND1_TYPE": 0, "RNGFND1_ORIENT": 25, "RNGFND1_GNDCLEAR": 10, "RNGFND1_MIN_CM": 20,
            "RNGFND1_MAX_CM": 700, "RNGFND2_TYPE": 0, "RNGFND2_MIN_CM": 20, "RNGFND2_MAX_CM": 700,
            "RNGFND2_GNDCLEAR": 10, "RNGFND2_MSGID": 3, "RNGFND2_MSGBYTE": 1, "PRX1_TYPE": 0, "PRX1_MIN": 0,
            "PRX1_MAX": 100, "AVOID_ENABLE": 0, "AVOID_BEHAVE": 0, "AVOID_ANGLE_MAX": 1000
        })

        // The texts no field takes; each field adds one out of its range.
        readonly property var badTexts: ["1e999", "abc", "nan", "", "1,5", "0x10", "--1", "Infinity"]

        readonly property string protect: "qrc:/Safety/Protect.qml"
        readonly property string fence: "qrc:/Safety/GeoFence.qml"
        readonly property string other: "qrc:/AdSafety/OtherParams.qml"
        readonly property string basic: "qrc:/Tunning/BasicTuning.qml"
        readonly property string advanced: "qrc:/Tunning/AdvanceTuning.qml"
        readonly property string auto: "qrc:/Tunning/AutoTuning.qml"
        readonly property string motors: "qrc:/Base/MotorTestFail/MotorAdvanced.qml"
        readonly property string power: "qrc:/Safety/BatteryPowerSetup.qml"
        readonly property string sprayer: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml"
        readonly property string radio: "qrc:/Base/RcCalibration/AttitudeChannelSettings.qml"
        readonly property string altimeter: "qrc:/ExternalSensors/AltimeterES.qml"
        readonly property string obstacle: "qrc:/ExternalSensors/ObsParam.qml"
        readonly property string smartBatteries: "qrc:/Safety/I2CSmartBatt.qml"
        readonly property string sensors: "qrc:/Base/Sensors/Calibration.qml"

        // The parameters of the advanced tuning page with a value above
        // each one's range.
        readonly property var advancedAbove: ({
            "ATC_RAT_RLL_P": "0.51", "ATC_RAT_RLL_I": "2.01", "ATC_RAT_RLL_D": "0.06", "ATC_RAT_RLL_FLTE": "101",
            "ATC_RAT_RLL_FLTD": "101", "ATC_RAT_RLL_FLTT": "101", "ATC_RAT_RLL_IMAX": "1.1",
            "ATC_RAT_PIT_P": "0.51", "ATC_RAT_PIT_I": "2.01", "ATC_RAT_PIT_D": "0.06", "ATC_RAT_PIT_FLTE": "101",
            "ATC_RAT_PIT_FLTD": "101", "ATC_RAT_PIT_FLTT": "101", "ATC_RAT_PIT_IMAX": "1.1",
            "ATC_RAT_YAW_P": "2.6", "ATC_RAT_YAW_I": "1.1", "ATC_RAT_YAW_D": "0.03", "ATC_RAT_YAW_FLTE": "21",
            "ATC_RAT_YAW_FLTD": "51", "ATC_RAT_YAW_FLTT": "51", "ATC_RAT_YAW_IMAX": "1.1",
            "PSC_VELZ_P": "8.1", "PSC_VELZ_I": "1.1", "PSC_VELZ_D": "1.1", "PSC_VELZ_FLTE": "101",
            "PSC_VELZ_FLTD": "101", "PSC_VELXY_P": "6.1", "PSC_VELXY_I": "1.1", "PSC_VELXY_D": "1.1",
            "ATC_ACCEL_P_MAX": "180001", "ATC_ACCEL_R_MAX": "180001", "ATC_ACCEL_Y_MAX": "72001",
            "ACRO_Y_RATE": "361", "ATC_SLEW_YAW": "18001", "ATC_RATE_P_MAX": "1081", "ATC_RATE_R_MAX": "1081",
            "ATC_RATE_Y_MAX": "1081", "ATC_ANG_RLL_P": "12.1", "ATC_ANG_PIT_P": "12.1", "ATC_ANG_YAW_P": "12.1",
            "PSC_POSZ_P": "3.1", "PSC_POSXY_P": "2.1", "MOT_THST_EXPO": "-1.1", "MOT_BAT_VOLT_MAX": "54",
            "MOT_BAT_VOLT_MIN": "5", "MOT_SPIN_MAX": "1.1", "MOT_PWM_MIN": "2001", "MOT_PWM_MAX": "-1",
            "MOT_THST_HOVER": "0.81"
        })

        function fieldTable() {
            var rows = [
                // The protection page: the battery failsafe, the return and the sensor calibration.
                { page: protect, field: "lowVoltField", button: "updateFailsafeButton", out: "1999" },
                { page: protect, field: "criticalVoltField", button: "updateFailsafeButton", out: "-0.1" },
                { page: protect, field: "lowMahField", button: "updateFailsafeButton", out: "-1" },
                { page: protect, field: "criticalMahField", button: "updateFailsafeButton", out: "1000001" },
                { page: protect, field: "voltOffsetField", button: "updateFailsafeButton", out: "54" },
                { page: protect, field: "ampOffsetField", button: "updateFailsafeButton", out: "-54" },
                { page: protect, field: "returnAltitudeField", button: "updateReturnButton", out: "300001",
                  setup: function(p) { child(p, "specificAltitudeChoice").checked = true } },
                { page: protect, field: "landSpeedField", button: "updateReturnButton", out: "201" },
                { page: protect, field: "multiplierField", button: "updateVoltageButton", out: "0" },
                { page: protect, field: "ampsPerVoltField", button: "updateCurrentButton", out: "1001" },
                { page: fence, field: "fenceAltitudeField", button: "updateButton", out: "1999" },
                { page: fence, field: "fenceRadiusField", button: "updateButton", out: "29" },
                { page: other, field: "field_LOIT_SPEED", button: "updateButton", out: "3501" },
                { page: other, field: "field_LOIT_BRK_ACCEL", button: "updateButton", out: "24", optional: true },
                { page: other, field: "field_LOIT_BRK_DELAY", button: "updateButton", out: "2.5", optional: true },
                { page: other, field: "field_LOIT_ACC_MAX", button: "updateButton", out: "982", optional: true },
                { page: other, field: "field_LOIT_BRK_JERK", button: "updateButton", out: "5001", optional: true },
                { page: other, field: "field_LOIT_ANG_MAX", button: "updateButton", out: "46", optional: true },
                { page: other, field: "field_WPNAV_SPEED_UP", button: "updateButton", out: "9", optional: true },
                { page: other, field: "field_WPNAV_SPEED_DN", button: "updateButton", out: "501", optional: true },
                { page: other, field: "field_RTL_SPEED", button: "updateButton", out: "2001", optional: true },
                { page: other, field: "field_PILOT_SPEED_UP", button: "updateButton", out: "49", optional: true },
                { page: other, field: "field_PILOT_SPEED_DN", button: "updateButton", out: "-1", optional: true },
                { page: other, field: "field_ATC_THR_MIX_MAN", button: "updateButton", out: "0.95", optional: true },
                { page: other, field: "field_AVOID_ALT", button: "updateButton", out: "601", optional: true,
                  message: "avoidAltitudeMsg" },
                { page: other, field: "field_AVOID_DIST_MAX", button: "updateButton", out: "31" },
                { page: other, field: "field_AVOID_MARGIN", button: "updateButton", out: "0" },
                { page: auto, field: "optionValueField", button: "updateButton", out: "-1",
                  setup: function(p) { child(p, "switchChannelBox").currentIndex = 1; p.chooseSwitch(1) } },
                { page: auto, field: "tuneMinField", button: "updateButton", out: "3.5e38" },
                { page: auto, field: "tuneMaxField", button: "updateButton", out: "-3.5e38" },
                { page: power, field: "capacityField", button: "updateButton", out: "12.5" },
                { page: power, field: "i2cAddressField", button: "updateI2CButton", out: "128" },
                { page: power, field: "i2cBusField", button: "updateI2CButton", out: "4" },
                { page: power, field: "bitRate1Field", button: "updateCanButton", out: "9999",
                  setup: function(p) { child(p, "monitorBox").currentIndex = 11 } },
                { page: power, field: "bitRate2Field", button: "updateCanButton", out: "1000001",
                  setup: function(p) { child(p, "monitorBox").currentIndex = 11 } },
                { page: sprayer, field: "pumpMinField", button: "updateButton", out: "799" },
                { page: sprayer, field: "pumpMaxField", button: "updateButton", out: "2201" },
                { page: sprayer, field: "spinnerMinField", button: "updateButton", out: "0" },
                { page: sprayer, field: "spinnerMaxField", button: "updateButton", out: "5000" },
                { page: sprayer, field: "spinnerField", button: "updateButton", out: "999" },
                { page: sprayer, field: "speedMinField", button: "updateButton", out: "1001" },
                { page: sprayer, field: "ampsField", button: "updateAmpsButton", out: "-17" },
                { page: radio, field: "deadZoneField", button: "updateButton", out: "301" },
                { page: radio, field: "rssiLowField", button: "updateButton", out: "2001" },
                { page: radio, field: "rssiHighField", button: "updateButton", out: "-1" },
                { page: altimeter, field: "groundField", button: "updateButton", out: "128",
                  setup: chooseCanAltimeter },
                { page: altimeter, field: "minField", button: "updateButton", out: "0", setup: chooseCanAltimeter },
                { page: altimeter, field: "maxField", button: "updateButton", out: "32768", setup: chooseCanAltimeter },
                { page: altimeter, field: "bitRate1Field", button: "updateButton", out: "1", setup: chooseCanAltimeter },
                { page: altimeter, field: "bitRate2Field", button: "updateButton", out: "2e6", setup: chooseCanAltimeter },
                { page: obstacle, field: "bitRateField", button: "updateButton", out: "9999", setup: chooseR21 },
                { page: obstacle, field: "msgIdField", button: "updateButton", message: "msgIdMsg", optional: true,
                  setup: chooseR21 },
                { page: obstacle, field: "msgByteField", button: "updateButton", message: "msgByteMsg", optional: true,
                  setup: chooseR21 },
                { page: obstacle, field: "minField", button: "updateButton", out: "-5", setup: chooseR21 },
                { page: obstacle, field: "maxField", button: "updateButton", out: "40000", setup: chooseR21 },
                { page: obstacle, field: "groundField", button: "updateButton", out: "4",
                  setup: chooseR21 },
                { page: obstacle, field: "angleField", button: "updateButton", out: "4501",
                  setup: chooseR21 },
                { page: obstacle, field: "distanceField", button: "updateButton", out: "0.5", setup: chooseR21 },
                { page: obstacle, field: "marginField", button: "updateButton", out: "11",
                  setup: chooseR21 },
                { page: obstacle, field: "prxMinField", button: "updateButton", out: "501",
                  setup: chooseIoTech },
                { page: obstacle, field: "prxMaxField", button: "updateButton", out: "-1",
                  setup: chooseIoTech },
                { page: smartBatteries, field: "addrField_0", button: "updateRowsButton", out: "128",
                  setup: smartFirstBattery },
                { page: smartBatteries, field: "busField_0", button: "updateRowsButton", out: "1.5",
                  setup: smartFirstBattery },
                // A plain text field: its label names it.
                { page: sensors, field: "declinationField", button: "declinationApply", out: "3.2",
                  names: LocalStrings.getLocalTextValue("sensorCalDeclination") }
            ]
            var basicAbove = ["1.5", "0.6", "2.1", "0.6", "2.1", "1.6", "3.1", "0.5", "0.21", "0.31"]
            for (var b = 0; b < basicAbove.length; ++b)
                rows.push({ page: basic, field: "box_" + b, button: "updateButton", out: basicAbove[b] })
            // The motor page's messages are the motor test's own, each naming its setting.
            var motorNames = ["MOT_THST_EXPO", "MOT_BAT_VOLT_MAX", "MOT_BAT_VOLT_MIN", "MOT_SPIN_MAX", "MOT_PWM_MIN",
                              "MOT_PWM_MAX", "MOT_THST_HOVER"]
            var motorTitles = ["motThrustExpo", "motBattVoltMax", "motBattVoltMin", "motSpinMax", "motPwmMin",
                               "motPwmMax", "motThrustHover"]
            for (var m = 0; m < motorNames.length; ++m)
                rows.push({ page: motors, field: "field_" + motorNames[m], button: "updateButton",
                            out: advancedAbove[motorNames[m]], names: LocalStrings.getLocalTextValue(motorTitles[m]) })
            for (var name in advancedAbove)
                rows.push({ page: advanced, field: "field_" + name, button: "updateButton", out: advancedAbove[name] })
            return rows
        }

        function test_refused_data() {
            return fieldTable().map(function(r) {
                r.tag = r.page.split("/").pop() + " " + r.field
                return r
            })
        }

        function choose(p, name, index) {
            var box = child(p, name)
            box.currentIndex = index
            box.activated(index)
        }

        // An altimeter on CAN: every field of the page is checked.
        function chooseCanAltimeter(p) {
            for (var i = 0; i < p.types.length; ++i) {
                if (p.serialTypes.indexOf(p.types[i].code) < 0) {
                    choose(p, "typeBox", i + 1)
                    break
                }
            }
            verify(p.canShown)
        }

        // An R21 rangefinder at the front with avoidance on.
        function chooseR21(p) {
            choose(p, "sensorBox", 1)
            choose(p, "proximityBox", 4)
            choose(p, "avoidBox", 1)
            verify(p.rangefinderChosen)
        }

        // The first battery's monitor is a smart one: its row takes entries.
        function smartFirstBattery(p) {
            tables.updateValueInDatabase("BATT_MONITOR", 7)
            p.refresh()
            // The table changed under the page without a report of the
            // vehicle's: the bound box is told to read it again.
            child(p, "monitorBox_0").followVehicle(true)
            verify(child(p, "addrField_0").enabled)
        }

        function chooseIoTech(p) {
            choose(p, "sensorBox", p.iotechIndex)
        }

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
        }

        function child(p, name) {
            return Waits.child(testCase, p, name, 2)
        }

        function open(path) {
            var component = Qt.createComponent(path)
            compare(component.status, Component.Ready, component.errorString())
            var p = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(p !== null)
            if (typeof p.refresh === "function")
                p.refresh()
            return p
        }

        // The page's message box: the one MessageBox it holds.
        function messageBox(p) {
            var names = ["protectPageMessage", "geoFencePageMessage", "otherParamsPageMessage",
                         "basicTuningPageMessage", "advanceTuningPageMessage", "autoTuningPageMessage",
                         "motorAdvancedPageMessage", "powerPageMessage", "sprayerPageMessage",
                         "attitudePageMessage", "altimeterPageMessage", "obstaclePageMessage",
                         "smartBatteryMessage", "declinationMessage"]
            for (var i = 0; i < names.length; ++i) {
                var box = findChild(p, names[i])
                if (box !== null)
                    return box
            }
            fail("no message box")
        }

        // Keys as an operator presses them, into the field as the page shows it.
        function typeInto(rect, text) {
            var input = rect.field !== undefined ? rect.field : rect
            input.forceActiveFocus()
            tryVerify(function() { return input.activeFocus }, 5000, "focus on " + rect.objectName)
            input.selectAll()
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_refused(data) {
            var texts = badTexts.filter(function(t) { return !(data.optional && t === "") })
            if (data.out !== undefined)
                texts.push(data.out)
            for (var i = 0; i < texts.length; ++i) {
                // A drone of its own: the action log starts empty.
                MySerialPort.droneIdProperty = "NUMBERS_" + (++caseNumber) + "_" + Date.now()
                var p = open(data.page)
                if (data.setup)
                    data.setup(p)
                bench.clearReceived()
                var field = child(p, data.field)
                typeInto(field, texts[i])
                compare(field.text, texts[i], "typed " + texts[i])
                child(p, data.button).clicked()
                var box = messageBox(p)
                tryCompare(box, "opened", true)
                var message = box.messageDescription
                box.hide()
                if (data.message)
                    compare(message, LocalStrings.getLocalTextValue(data.message), texts[i])
                else if (data.names)
                    verify(message.indexOf(data.names) >= 0, "\"" + message + "\" for " + texts[i] + " names " + data.names)
                else
                    verify(message.indexOf(field.titleText) === 0 && field.titleText !== "",
                           "\"" + message + "\" for " + texts[i] + " names " + field.titleText)
                compare(bench.paramSets(), [], "sent for " + texts[i])
                compare(GCSLogs.readLogEntriesForCurrentDrone().length, 0, "logged for " + texts[i])
                compare(field.text, texts[i], "kept " + texts[i])
                p.destroy()
            }
        }
    
        // What the operator sees of a refusal, in both themes, for a look by
        // eye (SKYHOLD_SHOT_DIR).
        function test_shot_data() {
            return [
                { tag: "protect", page: protect, field: "lowVoltField", text: "1e999", button: "updateFailsafeButton" },
                { tag: "basic-tuning", page: basic, field: "box_0", text: "5", button: "updateButton" },
                { tag: "advanced-tuning", page: advanced, field: "field_ATC_SLEW_YAW", text: "18001", button: "updateButton" },
                { tag: "geofence", page: fence, field: "fenceRadiusField", text: "1e999", button: "updateButton" }
            ]
        }

        function test_shot(data) {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var t = 0; t < themes.length; ++t) {
                bench.applyTheme(themes[t])
                var p = open(data.page)
                bench.clearReceived()
                typeInto(child(p, data.field), data.text)
                child(p, data.button).clicked()
                var box = messageBox(p)
                tryCompare(box, "opened", true)
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/numbers-" + data.tag + "-"
                                             + (themes[t] ? "dark" : "light") + ".png")
                box.hide()
                compare(bench.paramSets(), [])
                p.destroy()
            }
            bench.applyTheme(false)
        }

        // A bound field's range is its kind's: the copter's and the rover's
        // RTL_SPEED differ (cm/s up to 2000, m/s up to 100), PX4 documents
        // its own names, a plane and a sub none (the station's table states
        // no range: any number goes). One page and one binding stay open
        // while the vehicles come one after the other, each after the
        // previous one's Disconnect.
        function test_rangeFollowsTheKind() {
            var vehicles = [
                { kind: "copter", name: "RTL_SPEED", range: "Min 0 - Max 2000", inside: "1500", outside: "2001" },
                { kind: "rover", name: "RTL_SPEED", range: "Min 0 - Max 100", inside: "50", outside: "150" },
                { kind: "px4", name: "MPC_XY_CRUISE", range: "Min 3 - Max 20", inside: "12", outside: "25" },
                { kind: "plane", name: "RTL_SPEED", range: "", inside: "150000", outside: "" },
                { kind: "sub", name: "RTL_SPEED", range: "", inside: "150000", outside: "" },
                // A name the rover does not document has no range there,
                // whatever the copter's says.
                { kind: "rover", name: "RTL_ALT", range: "", inside: "10", outside: "" },
                { kind: "copter", name: "RTL_ALT", range: "Min 30 - Max 300000", inside: "1500", outside: "29" }
            ]
            var p = open(other)
            var binding = createTemporaryQmlObject("import ParamBindingLib 1.0; ParamBinding {}", stage)
            for (var i = 0; i < vehicles.length; ++i) {
                var v = vehicles[i]
                var params = {}
                params[v.name] = 5
                bench.disconnectVehicle()
                verify(bench.connectKindVehicle(v.kind, params), v.kind)
                // The banner's type is no kind: the old copter-only document
                // it picked gave every kind the copter's ranges.
                bench.setVehicleType("QuadCopter")
                binding.name = v.name
                var what = v.kind + " " + v.name
                tryCompare(binding, "present", true, 10000, what)
                compare(binding.rangeText, v.range, what)
                compare(binding.hasRange, v.range !== "", what)
                verify(binding.accepts(v.inside), what + " takes " + v.inside)
                if (v.outside !== "")
                    verify(!binding.accepts(v.outside), what + " refuses " + v.outside)
                var field = findChild(p, "field_" + v.name)
                if (field === null)
                    continue
                tryCompare(field.paramBinding, "present", true, 10000, what)
                compare(field.shownRange, v.range === ""
                        ? "" : LocalStrings.getLocalTextValue("fieldRangeNote").arg(v.range), what)
                field.text = v.inside
                verify(field.check().passed, what + " field takes " + v.inside)
                if (v.outside !== "") {
                    field.text = v.outside
                    var refused = field.check()
                    verify(!refused.passed, what + " field refuses " + v.outside)
                    verify(refused.message.indexOf(v.range) >= 0, refused.message + " states " + v.range)
                }
            }
            // The next case opens on the copter it expects.
            bench.disconnectVehicle()
        }
}
}
