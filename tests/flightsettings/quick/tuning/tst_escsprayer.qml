import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import UIUpdaterLib 1.0
import CommandSenderLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The ESC calibration and sprayer pages over the real back end and the
// simulated vehicle on TCP: Calibrate with and without a link; the live flow
// counter; the flow-meter calibration written only when sound; the sprayer
// settings checked before their first write; what of Pump On's and Off's
// writes the vehicle did not take, said on the page and the station's line.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "EscAndSprayer"
        when: windowShown

        property var page: null
        readonly property var vehicleParams: ({
            "ESC_CALIBRATION": 0, "BATT2_AMP_PERVLT": 17, "SPRAY_ENABLE": 0, "SERVO9_FUNCTION": 0,
            "SERVO9_MIN": 1000, "SERVO9_MAX": 2000, "SERVO10_FUNCTION": 0, "SERVO10_MIN": 1000,
            "SERVO10_MAX": 2000, "SPRAY_SPINNER": 1500, "SPRAY_SPEED_MIN": 100, "RC7_OPTION": 15, "RC9_OPTION": 0,
            "SPRAY_PUMP_RATE": 35, "SPRAY_PUMP_MIN": 5
        })

        // The same vehicle with spraying switched on: Pump On writes its
        // test rate only where the sprayer can run.
        function sprayingOn() {
            var params = {}
            for (var name in vehicleParams)
                params[name] = vehicleParams[name]
            params["SPRAY_ENABLE"] = 1
            return params
        }

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            for (var n = 1; n <= 16; ++n)
                tables.updateValueInDatabase("RC" + n + "_OPTION", n === 7 ? 15 : 0)
            bench.clearReceived()
        }

        function makePage(url) {
            var component = Qt.createComponent(url)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            if (typeof page.refresh === "function")
                page.refresh()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function message(box) {
            var b = child(box)
            tryCompare(b, "opened", true)
            var text = b.messageDescription
            b.hide()
            return text
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function test_escCalibrate() {
            makePage("qrc:/Base/MotorTestFail/EscCalibration.qml")
            child("calibrateButton").clicked()
            compare(message("escPageMessage"),
                    "ESC calibration is set for the next start. Disconnect the battery, then connect it again.")
            compare(writes(), ["ESC_CALIBRATION=3"])
        }

        // Set only when the vehicle took it: a PX4 vehicle lacks the name
        // and is sent nothing; a copter that never echoes is said so.
        function test_escCalibrateUnconfirmed_data() {
            return [
                { tag: "PX4", vehicle: "px4", message: "This vehicle does not have: ESC_CALIBRATION", writes: [] },
                { tag: "never echoes", vehicle: "silent", message: "The vehicle did not confirm: ESC_CALIBRATION.",
                  writes: ["ESC_CALIBRATION=3"] }
            ]
        }

        function test_escCalibrateUnconfirmed(data) {
            if (data.vehicle === "px4") {
                verify(bench.connectPx4Vehicle())
            } else {
                verify(bench.connectVehicle(vehicleParams))
                bench.ignoreWrites()
            }
            bench.clearReceived()
            bench.setEchoWaitMs(300)
            makePage("qrc:/Base/MotorTestFail/EscCalibration.qml")
            bench.setEchoWaitMs(2000)
            child("calibrateButton").clicked()
            compare(message("escPageMessage"), data.message)
            compare(writes(), data.writes)
            bench.disconnectVehicle()
        }

        function test_escCalibrateWithoutLink() {
            makePage("qrc:/Base/MotorTestFail/EscCalibration.qml")
            bench.disconnectVehicle()
            child("calibrateButton").clicked()
            compare(message("escPageMessage"), "Communication link not established.")
        }

        // No count before the vehicle sent one on this link (never "0"),
        // then the vehicle's count as it comes.
        function test_flowCounterIsLive() {
            bench.disconnectVehicle()
            verify(bench.connectVehicle(vehicleParams))
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            compare(child("flowCounterLabel").text, "Flow counter: ")
            verify(bench.sendFlowCounter(4321))
            compare(child("flowCounterLabel").text, "Flow counter: 4321")
        }

        function test_flowCalibration_data() {
            return [
                { tag: "5 L over 5000 counts", litres: 5, atOn: 1200, atOff: 6200,
                  message: "Flow meter calibrated.", writes: ["BATT2_AMP_PERVLT=17"], shown: "17" },
                { tag: "2 L over 1000 counts", litres: 2, atOn: 0, atOff: 1000,
                  message: "Flow meter calibrated.", writes: ["BATT2_AMP_PERVLT=34"], shown: "34" },
                { tag: "never echoed", litres: 2, atOn: 0, atOff: 1000, silent: true,
                  message: "The vehicle did not confirm: BATT2_AMP_PERVLT.", writes: ["BATT2_AMP_PERVLT=34"],
                  shown: "17" },
                { tag: "equal readings", litres: 5, atOn: 1200, atOff: 1200,
                  message: "Flow meter not calibrated: run the pump between Pump On and Pump Off with the chosen litres; the flow scale must be above 0. The stored value is unchanged.",
                  writes: [], shown: "17" },
                { tag: "off below on", litres: 5, atOn: 6200, atOff: 1200,
                  message: "Flow meter not calibrated: run the pump between Pump On and Pump Off with the chosen litres; the flow scale must be above 0. The stored value is unchanged.",
                  writes: [], shown: "17" }
            ]
        }

        function test_flowCalibration(data) {
            bench.disconnectVehicle()
            verify(bench.connectVehicle(sprayingOn()))
            bench.clearReceived()
            if (data.silent)
                bench.setEchoWaitMs(300)
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            bench.setEchoWaitMs(2000)
            child("litresBox").currentIndex = data.litres - 1
            verify(bench.sendFlowCounter(data.atOn))
            child("pumpOnButton").clicked()
            verify(bench.sendFlowCounter(data.atOff))
            child("pumpOffButton").clicked()
            // Full rate for the measurement, then the vehicle's own settings back.
            compare(writes(), ["SPRAY_PUMP_RATE=100", "SPRAY_PUMP_MIN=100", "SPRAY_PUMP_RATE=35", "SPRAY_PUMP_MIN=5"])
            compare(bench.commands().map(function(c) { return c.command + ":" + c.param1 }), ["216:1", "216:0"])
            bench.clearReceived()
            if (data.silent)
                bench.ignoreWrites()
            child("calculateButton").clicked()
            compare(message("sprayerPageMessage"), data.message)
            compare(writes(), data.writes)
            compare(child("ampsField").text, data.shown)
            bench.disconnectVehicle()
        }

        // Pump On's test values are the vehicle's until Pump Off: the
        // operator's rate and minimum are kept for the drone by the station
        // and shown, and given back after a reconnect, once the vehicle
        // holds the test values still; kept no longer once it reported them.
        function test_pumpSettingsGivenBackAfterReconnect() {
            var drone = "SPRAYER_KEEP_1"
            bench.disconnectVehicle()
            verify(bench.connectVehicle(sprayingOn()))
            MySerialPort.droneIdProperty = drone
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            var note = child("pumpKeptNote")
            compare(note.text, "")
            child("pumpOnButton").clicked()
            compare(writes(), ["SPRAY_PUMP_RATE=100", "SPRAY_PUMP_MIN=100"])
            tryCompare(note, "text", "Your pump rate 35 and minimum 5 are kept by the station: Pump Off gives them back."
                       + " The vehicle still holds the test values (rate 100, minimum 100).")

            // The same drone again, as Pump On left it.
            bench.disconnectVehicle()
            var left = sprayingOn()
            left["SPRAY_PUMP_RATE"] = 100
            left["SPRAY_PUMP_MIN"] = 100
            verify(bench.connectVehicle(left))
            MySerialPort.droneIdProperty = drone
            page.destroy()
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            note = child("pumpKeptNote")
            tryCompare(note, "text", "Your pump rate 35 and minimum 5 are kept by the station: Pump Off gives them back."
                       + " The vehicle still holds the test values (rate 100, minimum 100).")
            bench.clearReceived()
            child("pumpOffButton").clicked()
            compare(writes(), ["SPRAY_PUMP_RATE=35", "SPRAY_PUMP_MIN=5"])
            tryCompare(note, "text", "")
            compare(bench.vehicleValue("SPRAY_PUMP_RATE"), 35)
            compare(bench.vehicleValue("SPRAY_PUMP_MIN"), 5)
            // Given back: a later Pump Off gives nothing again.
            bench.clearReceived()
            child("pumpOffButton").clicked()
            compare(writes(), [])
            bench.disconnectVehicle()
        }

        // Pump On and Off each write the pump's rate and minimum beside
        // DO_SPRAYER: what of those writes the vehicle did not take is named
        // on the station's line after the command's yes and under the
        // buttons, and the page's line names the settings it lacks. With
        // spraying switched off, Pump On writes nothing and says so.
        function test_pumpWritesNotTaken_data() {
            var noPumpSettings = {}
            for (var name in vehicleParams)
                if (name.indexOf("SPRAY_PUMP_") !== 0)
                    noPumpSettings[name] = vehicleParams[name]
            return [
                { tag: "Pump On, spraying off: no rate nor minimum", params: noPumpSettings, press: "pumpOnButton",
                  lacking: true, writes: [],
                  said: "Pump On: spraying is off on the vehicle (SPRAY_ENABLE is 0): the pump does not run." },
                { tag: "Pump On, writes not taken", params: sprayingOn(), press: "pumpOnButton", silent: true,
                  writes: ["SPRAY_PUMP_RATE=100", "SPRAY_PUMP_MIN=100"],
                  said: "Pump On did not set the test rate: The vehicle answered with another value:"
                        + " SPRAY_PUMP_RATE 35, SPRAY_PUMP_MIN 5. The pump rate is the one the vehicle holds,"
                        + " not the test rate." },
                { tag: "Pump Off, writes not taken", params: sprayingOn(), first: "pumpOnButton", press: "pumpOffButton",
                  silent: true, writes: ["SPRAY_PUMP_RATE=35", "SPRAY_PUMP_MIN=5"], again: true,
                  said: "Pump Off did not give back your pump rate and minimum: The vehicle answered with another"
                        + " value: SPRAY_PUMP_RATE 100, SPRAY_PUMP_MIN 100. The station keeps them for the next"
                        + " Pump Off." },
                { tag: "Pump On, all taken", params: sprayingOn(), press: "pumpOnButton", taken: true,
                  writes: ["SPRAY_PUMP_RATE=100", "SPRAY_PUMP_MIN=100"],
                  said: "Pump On: the vehicle holds the test rate (SPRAY_PUMP_RATE 100, SPRAY_PUMP_MIN 100)." }
            ]
        }

        function test_pumpWritesNotTaken(data) {
            bench.disconnectVehicle()
            bench.setEchoWaitMs(data.silent ? 300 : 2000)
            verify(bench.connectVehicle(data.params))
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            var lacking = child("missingParamsLine")
            tryVerify(function() {
                return (lacking.text.indexOf("SPRAY_PUMP_RATE") >= 0 && lacking.text.indexOf("SPRAY_PUMP_MIN") >= 0)
                        === !!data.lacking
            }, 5000, "the page names the pump settings the vehicle lacks: " + lacking.text)
            if (data.first) {
                child(data.first).clicked()
                tryVerify(function() { return bench.vehicleValue("SPRAY_PUMP_RATE") === 100 })
                tryCompare(child("pumpOutcome"), "visible", true)
            }
            if (data.silent)
                bench.ignoreWrites()
            bench.clearReceived()
            CommandSender.dismissEnds()
            child(data.press).clicked()
            var note = child("pumpOutcome")
            tryCompare(note, "text", data.said, 10000)
            compare(writes(), data.writes)
            // The sprayer is switched all the same, and its yes is its own.
            tryVerify(function() {
                return CommandSender.shownEnds.some(function(e) { return e.good && /sprayer/.test(e.text) })
            }, 5000, JSON.stringify(CommandSender.shownEnds))
            var refusals = CommandSender.shownEnds.filter(function(e) { return !e.good })
                    .map(function(e) { return e.text })
            compare(refusals, data.taken ? [] : [data.said])
            if (data.again) {
                // Not taken: the next Pump Off gives them back again.
                bench.clearReceived()
                child(data.press).clicked()
                compare(writes(), data.writes)
            }
            bench.setEchoWaitMs(2000)
            bench.disconnectVehicle()
        }

        function test_sprayerUpdate() {
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            compare(child("sprayerChannelBox").currentIndex, 7)
            child("enableSwitch").checked = true
            child("pumpSwitch").checked = true
            child("spinnerSwitch").checked = true
            child("pumpMinField").text = "1100"
            child("sprayerChannelBox").currentIndex = 9
            child("updateButton").clicked()
            compare(message("sprayerPageMessage"), "Parameters are sent to device")
            // Only what the operator changed.
            compare(writes(), ["SPRAY_ENABLE=1", "SERVO9_FUNCTION=22", "SERVO9_MIN=1100",
                               "SERVO10_FUNCTION=23", "RC9_OPTION=15", "RC7_OPTION=0"])
        }

        // The switch channel is the vehicle's: once its link closed the box
        // shows none and takes no choice; a PX4 vehicle, which has no
        // sprayer function, is said so in the disabled box.
        function test_sprayerChannelFollowsTheLink_data() {
            return [{ tag: "link closed" }, { tag: "PX4", px4: true }]
        }

        function test_sprayerChannelFollowsTheLink(data) {
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            var box = child("sprayerChannelBox")
            compare(box.currentIndex, 7)
            compare(box.displayText, "Channel 7")
            verify(box.enabled)
            bench.disconnectVehicle()
            tryCompare(box, "currentIndex", -1)
            compare(box.displayText, "")
            verify(!box.enabled)
            if (data.px4) {
                verify(bench.connectPx4Vehicle())
                makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
                box = child("sprayerChannelBox")
                tryCompare(box, "displayText", "Not available for this vehicle")
                compare(box.currentIndex, -1)
                verify(!box.enabled)
                bench.disconnectVehicle()
            }
        }

        // Turning spraying on where the vehicle has not made the sprayer's
        // own settings yet sends the switch alone and says the rest comes
        // once the vehicle has taken it.
        function test_sprayerEnableAlone() {
            bench.disconnectVehicle()
            verify(bench.connectVehicle({ "SPRAY_ENABLE": 0, "SERVO9_FUNCTION": 0, "RC7_OPTION": 15 }))
            bench.clearReceived()
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            verify(!child("spinnerField").field.enabled)
            child("enableSwitch").checked = true
            child("pumpSwitch").checked = true
            child("updateButton").clicked()
            var said = message("sprayerPageMessage")
            verify(said.indexOf("Sent SPRAY_ENABLE alone") === 0, said)
            compare(writes(), ["SPRAY_ENABLE=1"])
            bench.disconnectVehicle()
        }

        function test_switchLabelsReadInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }

        // The switches' labels stand out from the page in either theme.
        function test_switchLabelsReadInBothThemes(data) {
            bench.applyTheme(data.dark)
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            var names = [["enableSwitch", "Spraying enabled"], ["pumpSwitch", "Pump on output 9"],
                         ["spinnerSwitch", "Spinner on output 10"]]
            for (var i = 0; i < names.length; ++i) {
                var label = child(names[i][0]).contentItem
                compare(label.text, names[i][1])
                var apart = Math.abs(label.color.hslLightness - page.color.hslLightness)
                verify(apart > 0.4, names[i][0] + ": " + label.color + " on " + page.color)
            }
            bench.applyTheme(false)
        }

        // A switch that is on shows a track apart from the page and from the
        // off state, its knob apart from the track, in either theme.
        function test_switchStatesReadInBothThemes(data) {
            bench.applyTheme(data.dark)
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            var toggle = child("enableSwitch")
            toggle.checked = false
            var off = Qt.lighter(toggle.indicator.color, 1)
            toggle.checked = true
            var on = toggle.indicator.color
            var knob = findChild(toggle.indicator, "switchKnob").color
            function apart(a, b) {
                return Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b)
            }
            verify(apart(on, page.color) > 0.5, "on track " + on + " on " + page.color)
            verify(apart(on, off) > 0.5, "on " + on + " against off " + off)
            verify(apart(knob, on) > 0.5, "knob " + knob + " on " + on)
            bench.applyTheme(false)
        }

        function test_switchStatesReadInBothThemes_data() {
            return test_switchLabelsReadInBothThemes_data()
        }

        function test_sprayerRefused() {
            makePage("qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml")
            child("spinnerField").text = "abc"
            child("updateButton").clicked()
            compare(message("sprayerPageMessage"), "Spinner Speed is incorrect. Please enter a value within [Min 1000 - Max 2000].")
            compare(writes(), [])
        }
    }
}
