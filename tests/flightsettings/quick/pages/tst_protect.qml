import QtQuick 2.15
import QtTest 1.15
import QtQuick.Controls 2.15
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import ReadDatabaseLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The protection page over the real back end and the simulated vehicle on
// TCP: fields that hold no number or lie out of range write nothing; valid
// input writes in the controller's order and logs the chosen actions and the
// return settings in the drone's action log; a closed link writes nothing.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "Protect"
        when: windowShown

        property var page: null
        property int caseNumber: 0
        readonly property var vehicleParams: ({
            "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 1, "BATT_LOW_VOLT": 14.4, "BATT_CRT_VOLT": 13.8,
            "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0, "BATT_VLT_OFFSET": 0, "BATT_AMP_OFFSET": 0,
            "FS_GCS_ENABLE": 1, "FS_OPTIONS": 5, "RTL_ALT": 1500, "LAND_SPEED": 50,
            "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17
        })

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            // A drone of its own: the case's action log starts empty.
            MySerialPort.droneIdProperty = "PROTECT_" + (++caseNumber) + "_" + Date.now()
            // Every case starts from the vehicle's values.
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            var component = Qt.createComponent("qrc:/Safety/Protect.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function types() {
            return bench.paramSets().map(function(p) { return p.type })
        }

        function logged() {
            return GCSLogs.readLogEntriesForCurrentDrone().map(function(e) { return e.action })
                    .filter(function(a) { return !isWriteRow(a) })
        }

        // The rows every confirmed write has, whatever page sent it (the
        // one sender's, from the echo): "NAME changed from OLD to NEW ...".
        function isWriteRow(action) {
            var template = LocalStrings.getLocalTextValue("actionParamChanged")
            return action.indexOf(template.substring(template.indexOf("%3") + 2)) > 0
        }

        function writeRows() {
            return GCSLogs.readLogEntriesForCurrentDrone().map(function(e) { return e.action })
                    .filter(isWriteRow)
        }

        function message(name) {
            var box = child(name)
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function test_pageReadsTheVehicle() {
            compare(child("lowActionBox").currentIndex, 2)
            compare(child("criticalActionBox").currentIndex, 1)
            compare(child("gcsActionBox").currentIndex, 1)
            compare(child("lowVoltField").text, "14.4")
            compare(child("option_1").checked, true)
            compare(child("option_2").checked, false)
            compare(child("option_4").checked, true)
            compare(child("specificAltitudeChoice").checked, true)
        }

        // The return altitude's range is the metadata's (30 - 300000 cm),
        // not a page's own 0 - 8000.
        function test_badReturnAltitude_data() {
            return [
                { tag: "blank", text: "" },
                { tag: "no number", text: "abc" },
                { tag: "beyond a float", text: "1e999" },
                { tag: "above 300000", text: "300001" },
                { tag: "below 30", text: "29" },
                { tag: "below 0", text: "-1" }
            ]
        }

        function test_badReturnAltitude(data) {
            child("specificAltitudeChoice").checked = true
            child("returnAltitudeField").text = data.text
            child("landSpeedField").text = "60"
            child("updateReturnButton").clicked()
            compare(message("protectPageMessage"),
                    "Return Altitude is incorrect. Please enter a value within [Min 30 - Max 300000].")
            compare(writes(), [])
            compare(logged(), [])
        }

        function test_badLandSpeed_data() {
            return [{ tag: "no number", text: "abc" }, { tag: "below 30", text: "29" }, { tag: "above 200", text: "200.5" }]
        }

        // Checked before the altitude is written: nothing goes out.
        function test_badLandSpeed(data) {
            child("specificAltitudeChoice").checked = true
            child("returnAltitudeField").text = "500"
            child("landSpeedField").text = data.text
            child("updateReturnButton").clicked()
            compare(message("protectPageMessage"), "Land Speed is incorrect. Please enter a value within [Min 30 - Max 200].")
            compare(writes(), [])
            compare(logged(), [])
        }

        function test_returnSettings_data() {
            return [
                { tag: "specific altitude", specific: true, altitude: "500", speed: "60",
                  writes: ["RTL_ALT=500", "LAND_SPEED=60"], logs: ["Return altitude updated", "Land speed updated"] },
                { tag: "current altitude", specific: false, altitude: "abc", speed: "30",
                  writes: ["RTL_ALT=0", "LAND_SPEED=30"], logs: ["Land speed updated"] },
                { tag: "highest altitude and speed", specific: true, altitude: " 8000 ", speed: "200",
                  writes: ["RTL_ALT=8000", "LAND_SPEED=200"], logs: ["Return altitude updated", "Land speed updated"] }
            ]
        }

        function test_returnSettings(data) {
            child(data.specific ? "specificAltitudeChoice" : "currentAltitudeChoice").checked = true
            child("returnAltitudeField").text = data.altitude
            child("landSpeedField").text = data.speed
            child("updateReturnButton").clicked()
            compare(message("protectPageMessage"), "Parameters are sent to device")
            compare(writes(), data.writes)
            // No type given: each carries the vehicle's own (REAL32 on this bench).
            compare(types(), [9, 9])
            compare(logged(), data.logs)
            tables.readFromDatabase("RTL_ALT")
            compare(tables.getParamValue(), Number(data.writes[0].split("=")[1]))
        }

        // The choices are the copter documentation's, in its words; the
        // ground-station failsafe's removed value (2) is not among them.
        function test_failsafeActions_data() {
            return [
                { tag: "low land, critical return, GCS land", low: 1, critical: 2, gcs: 5,
                  logs: ["Battery low action Land", "Battery critical action RTL", "GCS fault protection Land"] },
                { tag: "all disabled", low: 0, critical: 0, gcs: 0,
                  logs: ["Battery low action None", "Battery critical action None", "GCS fault protection Disabled/NoAction"] },
                { tag: "smart returns", low: 3, critical: 4, gcs: 4,
                  logs: ["Battery low action SmartRTL or RTL", "Battery critical action SmartRTL or Land", "GCS fault protection SmartRTL or Land"] },
                { tag: "return, land, smart return", low: 2, critical: 1, gcs: 3,
                  logs: ["Battery low action RTL", "Battery critical action Land", "GCS fault protection SmartRTL or RTL"] },
                { tag: "smart land, smart return, return", low: 4, critical: 3, gcs: 1,
                  logs: ["Battery low action SmartRTL or Land", "Battery critical action SmartRTL or RTL", "GCS fault protection RTL"] }
            ]
        }

        // The entry of a box that stands for the value.
        function choose(name, value) {
            var box = child(name)
            var at = box.paramCodes.indexOf(value)
            verify(at >= 0, name + " offers " + value)
            box.currentIndex = at
        }

        function test_failsafeActions(data) {
            // An action turned off leaves only with the operator's yes.
            if (data.low === 0)
                WriteEffects.consent("BATT_FS_LOW_ACT", 0)
            if (data.critical === 0)
                WriteEffects.consent("BATT_FS_CRT_ACT", 0)
            if (data.gcs === 0)
                WriteEffects.consent("FS_GCS_ENABLE", 0)
            choose("lowActionBox", data.low)
            choose("criticalActionBox", data.critical)
            choose("gcsActionBox", data.gcs)
            child("lowVoltField").text = "14.2"
            child("criticalVoltField").text = "13.6"
            child("lowMahField").text = "1200"
            child("criticalMahField").text = "600"
            child("voltOffsetField").text = "0.3"
            child("ampOffsetField").text = "-0.1"
            child("option_1").checked = true
            child("option_2").checked = false
            child("option_4").checked = false
            child("option_32").checked = true
            child("updateFailsafeButton").clicked()
            compare(message("protectPageMessage"), "Parameters are sent to device")
            // Only what differs from the vehicle's value goes out (and is logged).
            var chosen = [["BATT_VLT_OFFSET", 0.3], ["BATT_AMP_OFFSET", -0.1], ["BATT_FS_LOW_ACT", data.low],
                          ["BATT_FS_CRT_ACT", data.critical], ["BATT_LOW_VOLT", 14.2], ["BATT_CRT_VOLT", 13.6],
                          ["BATT_LOW_MAH", 1200], ["BATT_CRT_MAH", 600], ["FS_OPTIONS", 33], ["FS_GCS_ENABLE", data.gcs]]
            compare(writes(), chosen.filter(function(c) { return c[1] !== vehicleParams[c[0]] })
                                    .map(function(c) { return c[0] + "=" + c[1] }))
            var actions = [data.low !== vehicleParams["BATT_FS_LOW_ACT"], data.critical !== vehicleParams["BATT_FS_CRT_ACT"],
                           data.gcs !== vehicleParams["FS_GCS_ENABLE"]]
            compare(logged(), data.logs.filter(function(l, i) { return actions[i] }))
        }

        function test_badFailsafeField_data() {
            return [
                { tag: "blank voltage", field: "lowVoltField", text: "",
                  says: "Low (Volts) is incorrect. Please enter a value within [Min 0 - Max 53]." },
                { tag: "no number", field: "criticalVoltField", text: "abc",
                  says: "Critical (Volts) is incorrect. Please enter a value within [Min 0 - Max 53]." },
                { tag: "beyond a float", field: "criticalMahField", text: "1e999",
                  says: "Critical (mAh) is incorrect. Please enter a value within [Min 0 - Max 1000000]." },
                { tag: "blank offset", field: "ampOffsetField", text: "  ",
                  says: "Current Offset is incorrect. Please enter a value within [Min -53 - Max 53]." },
                { tag: "1999 volts", field: "lowVoltField", text: "1999",
                  says: "Low (Volts) is incorrect. Please enter a value within [Min 0 - Max 53]." }
            ]
        }

        function test_badFailsafeField(data) {
            child(data.field).text = data.text
            child("updateFailsafeButton").clicked()
            compare(message("protectPageMessage"), data.says)
            compare(writes(), [])
            compare(logged(), [])
        }

        // Thresholds the vehicle refuses to arm with (critical above low) are
        // refused before anything goes out, in words naming both values: the
        // value typed, and the vehicle's own for the other (also when another
        // station changed it while the page was open). 0 turns a threshold
        // off; equal values and a pair neither of whose fields changed are
        // not this Update's to refuse.
        function test_batteryThresholdOrder_data() {
            var tail = ": the vehicle does not arm like that. Nothing was sent."
            return [
                { tag: "critical volts typed above low", fields: { criticalVoltField: "14.5" },
                  says: "Critical (Volts) 14.5 V would be above Low (Volts) 14.4 V" + tail },
                { tag: "low volts typed below critical", fields: { lowVoltField: "13" },
                  says: "Critical (Volts) 13.8 V would be above Low (Volts) 13 V" + tail },
                { tag: "critical mAh above low", fields: { lowMahField: "1000", criticalMahField: "1500" },
                  says: "Critical (mAh) 1500 mAh would be above Low (mAh) 1000 mAh" + tail },
                { tag: "low lowered by another station", vehicle: { BATT_LOW_VOLT: 13.5 },
                  fields: { criticalVoltField: "13.6" },
                  says: "Critical (Volts) 13.6 V would be above Low (Volts) 13.5 V" + tail },
                { tag: "equal volts", fields: { criticalVoltField: "14.4" }, writes: ["BATT_CRT_VOLT=14.4"] },
                { tag: "both moved, in order", fields: { lowVoltField: "15", criticalVoltField: "14.6" },
                  writes: ["BATT_LOW_VOLT=15", "BATT_CRT_VOLT=14.6"] },
                { tag: "low capacity off", fields: { criticalMahField: "1500" }, writes: ["BATT_CRT_MAH=1500"] },
                { tag: "the vehicle's own contradiction, another field changed", vehicle: { BATT_CRT_VOLT: 15 },
                  fields: { voltOffsetField: "0.3" }, writes: ["BATT_VLT_OFFSET=0.3"] }
            ]
        }

        // The vehicle holds these values (as another station's writes would
        // leave them), each reported and handled before this returns.
        function vehicleHolds(values) {
            for (var name in values)
                verify(bench.changeParameter(name, values[name]), name)
        }

        function test_batteryThresholdOrder(data) {
            var names = ["BATT_LOW_VOLT", "BATT_CRT_VOLT", "BATT_LOW_MAH", "BATT_CRT_MAH", "BATT_VLT_OFFSET"]
            var start = {}
            names.forEach(function(n) { start[n] = vehicleParams[n] })
            try {
                vehicleHolds(start)
                vehicleHolds(data.vehicle || {})
                bench.clearReceived()
                for (var f in data.fields)
                    child(f).text = data.fields[f]
                child("updateFailsafeButton").clicked()
                if (data.says !== undefined) {
                    compare(message("protectPageMessage"), data.says)
                    compare(writes(), [])
                    // Nothing went: the fields show the vehicle's values.
                    for (var shown in data.fields)
                        tryVerify(function() { return child(shown).holdsVehicleValue }, 5000, shown)
                } else {
                    compare(message("protectPageMessage"), "Parameters are sent to device")
                    compare(writes(), data.writes)
                }
            } finally {
                vehicleHolds(start)
            }
        }

        // A new vehicle's voltage and current are blank until it reports
        // them, not 0.00; the voltage calculation refuses without one.
        function test_readingsBlankUntilReported() {
            bench.disconnectVehicle()
            verify(bench.connectVehicle(vehicleParams))
            var volts = child("vehicleVoltageLabel")
            var amps = child("vehicleCurrentLabel")
            compare(volts.text, page.text("vehicleVoltage") + ": ")
            compare(amps.text, page.text("vehicleCurrent") + ": ")
            child("measuredVoltageField").text = "12.6"
            child("calculateVoltageButton").clicked()
            compare(message("protectPageMessage"), "Please check vehicle voltage and voltage multiplier value.")
            verify(bench.sendSystemVoltage(12000))
            tryCompare(volts, "text", page.text("vehicleVoltage") + ": 12.00 " + page.text("voltUnit"))
            verify(bench.sendBatteryStatus(0, [4000, 4000, 4000], 250, 32767))
            tryCompare(amps, "text", page.text("vehicleCurrent") + ": 2.50 A")
        }

        // The voltage sensor calibration: 12.6 V on the meter, multiplier
        // 10.1 and 12.0 V from the vehicle give 10.6050; Update writes both
        // factors and logs the vehicle's voltage.
        function test_voltageCalibration() {
            verify(bench.sendSystemVoltage(12000))
            tryCompare(page, "vehicleVoltage", 12)
            compare(child("multiplierField").text, "10.1000")
            compare(child("ampsPerVoltField").text, "17.0000")
            child("measuredVoltageField").text = "12.6"
            child("calculateVoltageButton").clicked()
            compare(child("multiplierField").text, "10.6050")
            compare(writes(), [])
            child("updateVoltageButton").clicked()
            compare(message("protectPageMessage"), "Parameters are sent to device")
            // The amps per volt the vehicle holds is not written again.
            compare(writes(), ["BATT_VOLT_MULT=10.605"])
            compare(logged(), ["current_Voltage 12"])
        }

        function test_currentCalibration() {
            verify(bench.sendSystemVoltage(12000))
            tryCompare(page, "vehicleVoltage", 12)
            // No current from the vehicle yet: the factor cannot be computed.
            child("measuredCurrentField").text = "5"
            child("calculateCurrentButton").clicked()
            if (page.vehicleCurrent > 0)
                skip("the vehicle has sent a battery current")
            compare(message("protectPageMessage"), "Please check vehicle current and amps per volt value.")
            child("ampsPerVoltField").text = "18.5"
            child("updateCurrentButton").clicked()
            compare(message("protectPageMessage"), "Parameters are sent to device")
            compare(writes(), ["BATT_AMP_PERVLT=18.5"])
            compare(logged(), ["Amps_Per_Volts_Current 0"])
        }

        function test_calibrationRefused_data() {
            return [
                { tag: "no measured voltage", measured: "", millivolts: 12000,
                  message: "Please enter measured voltage value." },
                { tag: "measured voltage no number", measured: "abc", millivolts: 12000,
                  message: "Please enter measured voltage value." },
                { tag: "vehicle at 0 V", measured: "12.6", millivolts: 0,
                  message: "Please check vehicle voltage and voltage multiplier value." }
            ]
        }

        function test_calibrationRefused(data) {
            verify(bench.sendSystemVoltage(data.millivolts))
            tryCompare(page, "vehicleVoltage", data.millivolts / 1000)
            child("measuredVoltageField").text = data.measured
            child("calculateVoltageButton").clicked()
            compare(message("protectPageMessage"), data.message)
            compare(child("multiplierField").text, "10.1000")
            compare(writes(), [])
        }

        function test_calibrationUpdateRefused() {
            child("multiplierField").text = "abc"
            child("updateVoltageButton").clicked()
            compare(message("protectPageMessage"), "Voltage Multiplier is incorrect. Please enter a value within [Min 0.0001 - Max 1000].")
            compare(writes(), [])
            compare(logged(), [])
        }

        function test_closedLink_data() {
            return [{ tag: "failsafe", button: "updateFailsafeButton" }, { tag: "return", button: "updateReturnButton" }]
        }

        function test_closedLink(data) {
            child("returnAltitudeField").text = "500"
            child("landSpeedField").text = "60"
            bench.disconnectVehicle()
            child(data.button).clicked()
            compare(message("protectPageMessage"), "Communication link not established.")
            compare(logged(), [])
        }

        // Pictures of the page in both themes, when asked for.
        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                page.destroy()
                bench.applyTheme(themes[i])
                page = createTemporaryObject(Qt.createComponent("qrc:/Safety/Protect.qml"), stage,
                                             { width: stage.width, height: stage.height })
                if (typeof page.refresh === "function")
                    page.refresh()
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/protect-" + (themes[i] ? "dark" : "light") + ".png")
            }
            bench.applyTheme(false)
        }

        // On a page shorter than its sections the scroll bar says there is
        // more below, before the operator scrolls.
        function test_scrollBarShownWhenTheSectionsDoNotFit() {
            var small = createTemporaryObject(Qt.createComponent("qrc:/Safety/Protect.qml"), stage,
                                              { width: 1366 * 0.8, height: 768 * 0.6 })
            verify(small !== null)
            var bar = findChild(small, "protectScrollBar")
            verify(bar !== null)
            verify(bar.size < 1, "content longer than the page: " + bar.size)
            compare(bar.policy, ScrollBar.AlwaysOn)
            verify(bar.visible)
        }
    }
}
