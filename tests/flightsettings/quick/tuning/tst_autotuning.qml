import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import BasictuningLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The AutoTune page over the real back end and the simulated vehicle on TCP:
// its refresh from the vehicle's values (the switch channel where the
// vehicle's options have AutoTune, whatever the settings file remembers), the
// switch following another station's change, the Update order, the switch
// moved (the new channel first, never copied), and Min and Max that hold no
// number.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "AutoTuning"
        when: windowShown

        property var page: null
        readonly property var vehicleParams: withChannelOptions({
            "AUTOTUNE_AXES": 5, "TUNE": 26, "TUNE_MIN": 0.1, "TUNE_MAX": 0.4
        }, 9, 17)

        // With every channel's option, the one given holding `option`: a
        // move of the channel writes two of them, and a name the vehicle
        // never reported would not be sent at all.
        function withChannelOptions(params, channel, option) {
            var all = {}
            for (var name in params)
                all[name] = params[name]
            for (var n = 1; n <= 16; ++n)
                all["RC" + n + "_OPTION"] = n === channel ? option : 0
            return all
        }

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            for (var n = 1; n <= 16; ++n)
                tables.updateValueInDatabase("RC" + n + "_OPTION", n === 9 ? 17 : 0)
            var component = Qt.createComponent("qrc:/Tunning/AutoTuning.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function message() {
            var box = child("autoTuningPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function test_refresh() {
            compare(child("switchChannelBox").currentIndex, 3)
            compare(child("optionValueField").text, "17")
            compare(child("rollBox").checked, true)
            compare(child("pitchBox").checked, false)
            compare(child("yawBox").checked, true)
            // TUNE 26 is "Rate Yaw kD", the seventh choice.
            compare(child("tuningOptionBox").currentIndex, 7)
            compare(child("tuningOptionBox").currentText, "Rate Yaw kD")
            compare(child("tuneMinField").text, "0.1")
            compare(child("tuneMaxField").text, "0.4")
        }

        // The settings file is no source of the switch: whatever an older
        // station remembered there, the page shows where the vehicle has it.
        function test_storedSwitchIsNoSource_data() {
            return [{ tag: "file says none", stored: 0 }, { tag: "file says channel 8", stored: 2 }]
        }

        function test_storedSwitchIsNoSource(data) {
            BasicTuning.storeAutoTuneRCxOption(data.stored)
            page.refresh()
            compare(child("switchChannelBox").currentIndex, 3)
            compare(child("switchChannelBox").displayText, "Channel 9")
            compare(child("optionValueField").text, "17")
        }

        // Another station changes the vehicle's options while the page is
        // open: the switch shows where the vehicle has AutoTune now.
        function test_followsAnotherStation() {
            var box = child("switchChannelBox")
            compare(box.currentIndex, 3)
            verify(bench.changeParameter("RC9_OPTION", 163))
            tryCompare(box, "currentIndex", 0)
            compare(child("optionValueField").text, "0")
            verify(bench.changeParameter("RC8_OPTION", 17))
            tryCompare(box, "currentIndex", 2)
            compare(child("optionValueField").text, "17")
            // The next case's vehicle.
            bench.disconnectVehicle()
        }

        function test_update_data() {
            return [
                // The new channel first, the old one cleared once the vehicle
                // confirmed it.
                { tag: "switch to channel 11", channel: 5,
                  writes: ["AUTOTUNE_AXES=3", "TUNE=4", "TUNE_MIN=0.2", "TUNE_MAX=0.5", "RC11_OPTION=17", "RC9_OPTION=0"],
                  index: 5 },
                { tag: "switch off", channel: 0,
                  writes: ["AUTOTUNE_AXES=3", "TUNE=4", "TUNE_MIN=0.2", "TUNE_MAX=0.5", "RC9_OPTION=0"],
                  index: 0 }
            ]
        }

        function test_update(data) {
            child("pitchBox").checked = true
            child("yawBox").checked = false
            child("tuningOptionBox").currentIndex = 2
            child("tuneMinField").text = "0.2"
            child("tuneMaxField").text = "0.5"
            var box = child("switchChannelBox")
            box.currentIndex = data.channel
            box.activated(data.channel)
            compare(child("optionValueField").text, data.channel === 0 ? "0" : "17")
            child("updateButton").clicked()
            compare(message(), "Parameters are sent to device")
            compare(writes(), data.writes)
            // The switch is where the vehicle has it now.
            tryCompare(box, "currentIndex", data.index)
            // One switch left on the vehicle at most.
            var holders = 0
            for (var n = 1; n <= 16; ++n) {
                tables.readFromDatabase("RC" + n + "_OPTION")
                if (tables.getParamValue() === 17)
                    ++holders
            }
            compare(holders, data.channel === 0 ? 0 : 1)
        }

        function test_refused_data() {
            return [{ tag: "min abc", field: "tuneMinField", text: "abc", says: "Min is incorrect. Please enter a number." },
                    { tag: "max blank", field: "tuneMaxField", text: "", says: "Max is incorrect. Please enter a number." }]
        }

        function test_refused(data) {
            child(data.field).text = data.text
            child("updateButton").clicked()
            compare(message(), data.says)
            compare(writes(), [])
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Communication link not established.")
        }
    }
}
