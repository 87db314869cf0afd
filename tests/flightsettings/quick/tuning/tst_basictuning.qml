import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The basic tuning page over the real back end and the simulated vehicle on
// TCP: the ten boxes read from the tables with six decimals; Update writes
// the ten in the set's order, or nothing when one box holds no number.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "BasicTuning"
        when: windowShown

        property var page: null
        readonly property var names: ["ATC_INPUT_TC", "ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_PIT_P",
            "ATC_RAT_PIT_I", "PSC_ACCZ_P", "PSC_ACCZ_I", "PSC_ACCZ_D", "MOT_SPIN_ARM", "MOT_SPIN_MIN"]
        readonly property var vehicleParams: ({
            "ATC_INPUT_TC": 0.15, "ATC_RAT_RLL_P": 0.135, "ATC_RAT_RLL_I": 0.135, "ATC_RAT_PIT_P": 0.135,
            "ATC_RAT_PIT_I": 0.135, "PSC_ACCZ_P": 0.5, "PSC_ACCZ_I": 1, "PSC_ACCZ_D": 0, "MOT_SPIN_ARM": 0.1,
            "MOT_SPIN_MIN": 0.15, "MOT_SPIN_MAX": 0.95
        })

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            var component = Qt.createComponent("qrc:/Tunning/BasicTuning.qml")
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
            var box = child("basicTuningPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        // The values as every field shows them (the Advanced page's too):
        // the float's seven significant digits, no padding.
        function test_refresh() {
            compare(child("box_0").text, "0.15")
            compare(child("box_6").text, "1")
            compare(child("box_9").text, "0.15")
        }

        function test_update() {
            var values = ["0.2", "0.1", "0.11", "0.12", "0.13", "0.6", "1.2", "0.01", "0.08", "0.12"]
            for (var i = 0; i < values.length; ++i)
                child("box_" + i).text = values[i]
            child("updateButton").clicked()
            compare(message(), "Basic Tuning parameters updated successfully.")
            compare(writes(), names.map(function(n, i) { return n + "=" + Number(values[i]) }))
        }

        function test_refused_data() {
            return [{ tag: "abc", box: 4, text: "abc" }, { tag: "blank", box: 4, text: "" },
                    { tag: "beyond a float", box: 4, text: "1e999" }, { tag: "above its range", box: 4, text: "2.01" },
                    { tag: "RC feel 5", box: 0, text: "5" }]
        }

        function test_refused(data) {
            child("box_" + data.box).text = data.text
            child("updateButton").clicked()
            var title = child("box_" + data.box).titleText
            // The range the box states under it, the metadata's.
            compare(message(), title + " is incorrect. Please enter a value within " + child("box_" + data.box).shownRange + ".")
            verify(child("box_" + data.box).shownRange !== "")
            compare(writes(), [])
        }

        // Motor spins the vehicle refuses to arm with (armed above minimum,
        // minimum above maximum) are refused before anything goes out, in
        // words naming both values; the maximum, set on another page, is the
        // vehicle's own, also when another station changed it.
        function test_spinOrder_data() {
            var tail = ": the vehicle does not arm like that. Nothing was sent."
            return [
                { tag: "armed typed above minimum", boxes: { 8: "0.2" },
                  says: "Motor Spin Armed 0.2 would be above Motor Spin Minimum 0.15" + tail },
                { tag: "minimum typed below armed", boxes: { 9: "0.08" },
                  says: "Motor Spin Armed 0.1 would be above Motor Spin Minimum 0.08" + tail },
                { tag: "minimum above a maximum another station lowered", vehicle: { MOT_SPIN_MAX: 0.25 },
                  boxes: { 9: "0.28" },
                  says: "Motor Spin Minimum 0.28 would be above Motor Spin Max 0.25" + tail },
                { tag: "armed equal to minimum", boxes: { 8: "0.15" }, writes: ["MOT_SPIN_ARM=0.15"] },
                { tag: "both moved, in order", boxes: { 8: "0.12", 9: "0.14" },
                  writes: ["MOT_SPIN_ARM=0.12", "MOT_SPIN_MIN=0.14"] }
            ]
        }

        function vehicleHolds(values) {
            for (var name in values)
                verify(bench.changeParameter(name, values[name]), name)
        }

        function test_spinOrder(data) {
            var start = { MOT_SPIN_ARM: vehicleParams.MOT_SPIN_ARM, MOT_SPIN_MIN: vehicleParams.MOT_SPIN_MIN,
                          MOT_SPIN_MAX: vehicleParams.MOT_SPIN_MAX }
            // A vehicle of this suite's (an earlier suite's may lack the maximum).
            if (isNaN(bench.vehicleValue("MOT_SPIN_MAX"))) {
                bench.disconnectVehicle()
                verify(bench.connectVehicle(vehicleParams))
            }
            try {
                vehicleHolds(start)
                vehicleHolds(data.vehicle || {})
                bench.clearReceived()
                for (var b in data.boxes)
                    child("box_" + b).text = data.boxes[b]
                child("updateButton").clicked()
                if (data.says !== undefined) {
                    compare(message(), data.says)
                    compare(writes(), [])
                    // Nothing went: the boxes show the vehicle's values.
                    for (var shown in data.boxes)
                        tryVerify(function() { return child("box_" + shown).holdsVehicleValue }, 5000, shown)
                } else {
                    compare(message(), "Basic Tuning parameters updated successfully.")
                    compare(writes(), data.writes)
                }
            } finally {
                vehicleHolds(start)
            }
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Communication link not established.")
        }
    }
}
