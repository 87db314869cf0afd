import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import ReadDatabaseLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The other-parameters page over the real back end and the simulated vehicle
// on TCP: gaining focus selects the channel holding proximity avoidance; a
// bad field writes nothing; a full update writes in the page's order, moves
// the avoidance channel and logs each change in the drone's action log.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "OtherParams"
        when: windowShown

        property var page: null
        property int caseNumber: 0
        readonly property var vehicleParams: ({
            "LOIT_SPEED": 1250, "LOIT_BRK_ACCEL": 250, "LOIT_BRK_DELAY": 1, "LOIT_ACC_MAX": 500,
            "LOIT_BRK_JERK": 500, "LOIT_ANG_MAX": 0, "WPNAV_SPEED_UP": 250, "WPNAV_SPEED_DN": 150,
            "RTL_SPEED": 0, "PILOT_SPEED_UP": 250, "PILOT_SPEED_DN": 0, "ATC_THR_MIX_MAN": 0.1,
            "FS_CRASH_CHECK": 1, "TERRAIN_ENABLE": 1, "INS_HNTCH_ENABLE": 0, "INS_HNTC2_ENABLE": 0,
            "WP_YAW_BEHAVIOR": 2, "AHRS_ORIENTATION": 0, "AVOID_ALT": 200, "AVOID_DIST_MAX": 5,
            "AVOID_MARGIN": 2, "RC1_OPTION": 0, "RC2_OPTION": 0, "RC3_OPTION": 0, "RC4_OPTION": 0,
            "RC5_OPTION": 0, "RC6_OPTION": 0, "RC7_OPTION": 0, "RC8_OPTION": 0, "RC9_OPTION": 40,
            "RC10_OPTION": 0, "RC11_OPTION": 0, "RC12_OPTION": 0, "RC13_OPTION": 0, "RC14_OPTION": 0,
            "RC15_OPTION": 0, "RC16_OPTION": 0
        })

        // The page's names and every channel's option, which the avoidance
        // channel writes: a name the vehicle never reported would not be
        // sent at all.
        function vehicle() {
            var params = {}
            for (var name in vehicleParams)
                params[name] = vehicleParams[name]
            for (var n = 1; n <= 16; ++n)
                params["RC" + n + "_OPTION"] = n === 9 ? 40 : 0
            return params
        }

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicle()))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            MySerialPort.droneIdProperty = "OTHERPARAMS_" + (++caseNumber) + "_" + Date.now()
            // Every case starts from the vehicle's values.
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            for (var n = 1; n <= 16; ++n)
                tables.updateValueInDatabase("RC" + n + "_OPTION", n === 9 ? 40 : 0)
            var component = Qt.createComponent("qrc:/AdSafety/OtherParams.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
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

        function message() {
            var box = child("otherParamsPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function test_focusSelectsTheChannel_data() {
            return [
                { tag: "channel 12", holders: [12], index: 12 },
                { tag: "the first of two", holders: [7, 9], index: 7 },
                { tag: "none", holders: [], index: 0 }
            ]
        }

        function test_focusSelectsTheChannel(data) {
            compare(child("proximityChannelBox").currentIndex, 9)
            for (var n = 1; n <= 16; ++n)
                tables.updateValueInDatabase("RC" + n + "_OPTION", data.holders.indexOf(n) >= 0 ? 40 : 0)
            page.forceActiveFocus()
            compare(child("proximityChannelBox").currentIndex, data.index)
            compare(page.proximityValue, data.index === 0 ? "0" : "40")
        }

        // The metadata's ranges, stated as the fields state them; the page's
        // own only for AVOID_ALT, which the metadata gives none.
        function test_badField_data() {
            return [
                { tag: "avoid distance no number", field: "field_AVOID_DIST_MAX", text: "abc",
                  message: "Avoid Distance is incorrect. Please enter a value within [Min 1 - Max 30]." },
                { tag: "avoid distance 31", field: "field_AVOID_DIST_MAX", text: "31",
                  message: "Avoid Distance is incorrect. Please enter a value within [Min 1 - Max 30]." },
                { tag: "avoid distance blank", field: "field_AVOID_DIST_MAX", text: "",
                  message: "Avoid Distance is incorrect. Please enter a value within [Min 1 - Max 30]." },
                { tag: "avoid margin 0.5", field: "field_AVOID_MARGIN", text: "0.5",
                  message: "Avoid Margin is incorrect. Please enter a value within [Min 1 - Max 10]." },
                { tag: "avoid altitude 601", field: "field_AVOID_ALT", text: "601",
                  message: "Avoid altitude is incorrect. Please enter a value between 0 and 600 cm." },
                { tag: "loiter speed 19", field: "field_LOIT_SPEED", text: "19",
                  message: "Loiter Max Speed is incorrect. Please enter a value within [Min 20 - Max 3500]." },
                { tag: "loiter speed beyond a float", field: "field_LOIT_SPEED", text: "1e999",
                  message: "Loiter Max Speed is incorrect. Please enter a value within [Min 20 - Max 3500]." },
                { tag: "RTL speed no number", field: "field_RTL_SPEED", text: "abc",
                  message: "RTL Speed is incorrect. Please enter a value within [Min 0 - Max 2000]." }
            ]
        }

        function test_badField(data) {
            child(data.field).text = data.text
            child("updateButton").clicked()
            compare(message(), data.message)
            compare(writes(), [])
            compare(logged(), [])
        }

        function test_fullUpdate() {
            var values = {
                "LOIT_SPEED": "1500", "LOIT_BRK_ACCEL": "200", "LOIT_BRK_DELAY": "0.5", "LOIT_ACC_MAX": "400",
                "LOIT_BRK_JERK": "1000", "LOIT_ANG_MAX": "30", "WPNAV_SPEED_UP": "300", "WPNAV_SPEED_DN": "120",
                "RTL_SPEED": "800", "PILOT_SPEED_UP": "300", "PILOT_SPEED_DN": "200", "ATC_THR_MIX_MAN": "0.5",
                "AVOID_ALT": "300", "AVOID_DIST_MAX": "10", "AVOID_MARGIN": "3"
            }
            for (var name in values)
                child("field_" + name).text = values[name]
            // The crash check turned off leaves only with the operator's yes.
            WriteEffects.consent("FS_CRASH_CHECK", 0)
            child("switch_FS_CRASH_CHECK").checked = false
            child("switch_INS_HNTCH_ENABLE").checked = true
            child("yawBehaviourBox").currentIndex = 3
            child("orientationBox").currentIndex = 2
            var channels = child("proximityChannelBox")
            channels.currentIndex = 5
            channels.activated(5)
            child("updateButton").clicked()
            compare(message(), "Parameters are sent to device")
            compare(writes(), [
                "LOIT_SPEED=1500", "LOIT_BRK_ACCEL=200", "LOIT_BRK_DELAY=0.5", "LOIT_ACC_MAX=400",
                "LOIT_BRK_JERK=1000", "LOIT_ANG_MAX=30", "WPNAV_SPEED_UP=300", "WPNAV_SPEED_DN=120",
                "RTL_SPEED=800", "PILOT_SPEED_UP=300", "PILOT_SPEED_DN=200", "ATC_THR_MIX_MAN=0.5",
                // Terrain following and the second notch were left as the vehicle has them.
                "FS_CRASH_CHECK=0", "INS_HNTCH_ENABLE=1",
                // The proximity channel's new one first; the old one is
                // cleared once the vehicle confirmed it.
                "WP_YAW_BEHAVIOR=3", "AHRS_ORIENTATION=2", "RC5_OPTION=40",
                "AVOID_ALT=300", "AVOID_DIST_MAX=10", "AVOID_MARGIN=3", "RC9_OPTION=0"])
            compare(logged(), [
                "Loiter speed updated", "Loiter breaking accel updated", "Loiter break start delay updated",
                "Loiter max accel updated", "Loiter break jerky updated", "Up speed updated", "Down speed updated",
                "RTL speed updated", "Pilot speed up updated", "Pilot speed down updated",
                "Automatic crash check disable", "Face along GPS course",
                "Proximity avoid altitude updated", "Proximity avoid distance updated", "Proximity avoid margin updated"])
            // Each write the vehicle confirmed has its own row, the crash
            // check's with the consent that sent it.
            var rows = writeRows()
            writes().forEach(function(w) {
                var name = w.split("=")[0]
                verify(rows.some(function(r) { return r.indexOf(name + " changed from ") === 0 }), name + ": " + rows.join(" | "))
            })
            verify(rows.some(function(r) { return r.indexOf("FS_CRASH_CHECK changed from ") === 0
                                                  && r.indexOf(" to 0 ") > 0
                                                  && r.indexOf("with the operator's consent: turns off the crash check (FS_CRASH_CHECK: ") > 0 }),
                   rows.join("\n"))
            // The page reads what it wrote.
            compare(child("proximityChannelBox").currentIndex, 5)
            tables.readFromDatabase("AVOID_DIST_MAX")
            compare(tables.getParamValue(), 10)
        }

        // Unchanged values are not written and nothing is logged; a blank
        // optional field and a blank avoid altitude write nothing; only the
        // proximity channel the operator cleared goes out.
        function test_unchangedUpdate() {
            child("field_LOIT_ANG_MAX").text = ""
            child("field_AVOID_ALT").text = ""
            child("proximityChannelBox").activated(0)
            child("proximityChannelBox").currentIndex = 0
            child("updateButton").clicked()
            compare(message(), "Parameters are sent to device")
            var sent = writes()
            compare(sent.indexOf("LOIT_ANG_MAX=0"), -1)
            compare(sent.filter(function(w) { return w.indexOf("AVOID_ALT") === 0 }), [])
            compare(sent.filter(function(w) { return w.indexOf("_OPTION") > 0 }), ["RC9_OPTION=0"])
            compare(sent, ["RC9_OPTION=0"])
            compare(logged(), [])
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Communication link not established.")
        }

        // Pictures of the page in both themes, when asked for.
        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                page.destroy()
                bench.applyTheme(themes[i])
                page = createTemporaryObject(Qt.createComponent("qrc:/AdSafety/OtherParams.qml"), stage,
                                             { width: stage.width, height: stage.height })
                if (typeof page.refresh === "function")
                    page.refresh()
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/otherparams-" + (themes[i] ? "dark" : "light") + ".png")
            }
            bench.applyTheme(false)
        }

        // Every yaw behaviour reads whole in its box: the box is as wide as
        // its longest choice, the chevron beside it.
        function test_yawChoicesReadWhole() {
            var box = child("yawBehaviourBox")
            var field = box.contentItem
            for (var i = 0; i < box.count; ++i) {
                box.currentIndex = i
                verify(field.contentWidth <= field.width - field.leftPadding - field.rightPadding + 0.5,
                       box.displayText + ": " + field.contentWidth + " in " + (field.width - field.leftPadding - field.rightPadding))
            }
        }
    }
}
