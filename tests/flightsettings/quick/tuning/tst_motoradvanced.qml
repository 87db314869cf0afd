import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The advanced motor settings page over the real back end and the simulated
// vehicle on TCP: a passing check writes the values the operator changed, in
// order; a field that is blank or holds no number, or a value out of range,
// shows the check's text and writes none, as does a pair the vehicle
// refuses to arm with; 0 is a value.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "MotorAdvanced"
        when: windowShown

        property var page: null
        readonly property var names: ["MOT_THST_EXPO", "MOT_BAT_VOLT_MAX", "MOT_BAT_VOLT_MIN", "MOT_SPIN_MAX",
                                      "MOT_PWM_MIN", "MOT_PWM_MAX", "MOT_THST_HOVER"]
        readonly property var vehicleParams: ({
            "MOT_THST_EXPO": 0.65, "MOT_BAT_VOLT_MAX": 0, "MOT_BAT_VOLT_MIN": 0, "MOT_SPIN_MAX": 0.95,
            "MOT_PWM_MIN": 0, "MOT_PWM_MAX": 0, "MOT_THST_HOVER": 0.35
        })

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            var component = Qt.createComponent("qrc:/Base/MotorTestFail/MotorAdvanced.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function fill(values) {
            for (var i = 0; i < names.length; ++i)
                child("field_" + names[i]).text = values[i]
        }

        function message() {
            var box = child("motorAdvancedPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function test_refresh() {
            compare(child("field_MOT_THST_EXPO").text, "0.65")
            compare(child("field_MOT_PWM_MIN").text, "0")
        }

        function test_sevenWrites_data() {
            return [
                { tag: "set", values: ["0.5", "25.2", "19.8", "0.9", "1100", "1900", "0.4"] },
                { tag: "expo 0 and PWM 0/0", values: ["0", "25.2", "19.8", "0.9", "0", "0", "0.4"] }
            ]
        }

        // Only the fields the operator changed from what the vehicle holds
        // are written, in the page's order.
        function test_sevenWrites(data) {
            var expected = []
            for (var i = 0; i < names.length; ++i)
                if (child("field_" + names[i]).text !== data.values[i])
                    expected.push(names[i] + "=" + Number(data.values[i]))
            verify(expected.length > 0)
            fill(data.values)
            child("updateButton").clicked()
            compare(message(), "Other parameters settings updated successfully.")
            compare(writes(), expected)
        }

        // A field emptied is MotorTest's word; every other refusal is the
        // field's, naming the range it states: the metadata's, and for
        // MOT_SPIN_MAX, which the metadata gives none, MotorTest's.
        function test_refused_data() {
            return [
                { tag: "abc in one field", field: 3, text: "abc",
                  message: "Motor Spin Max (MOT_SPIN_MAX) is incorrect. Please enter a value within [Min 0 - Max 1]." },
                { tag: "nan", field: 6, text: "nan",
                  message: "Motor Thrust Hover (MOT_THST_HOVER) is incorrect. Please enter a value within [Min 0.2 - Max 0.8]." },
                { tag: "blank", field: 0, text: " ", message: "Motor Thrust Expo value cannot be empty." },
                { tag: "beyond a float", field: 5, text: "1e999",
                  message: "Motor Max PWM (MOT_PWM_MAX) is incorrect. Please enter a value within [Min 0 - Max 2000]." },
                { tag: "out of range", field: 1, text: "60",
                  message: "Max Volt Compensation (MOT_BAT_VOLT_MAX) is incorrect. Please enter a value within [Min 6 - Max 53]." }
            ]
        }

        function test_refused(data) {
            fill(["0.5", "25.2", "19.8", "0.9", "1100", "1900", "0.4"])
            child("field_" + names[data.field]).text = data.text
            child("updateButton").clicked()
            compare(message(), data.message)
            compare(writes(), [])
        }

        // What the vehicle refuses to arm with is refused before anything
        // goes out, in words naming both values: a spin maximum below the
        // vehicle's minimum spin (set on another page), a PWM minimum above
        // the maximum. 0 leaves the PWM range to the autopilot.
        function test_armingOrders_data() {
            return [
                { tag: "spin max below the vehicle's spin min", field: 3, text: "0.1",
                  says: "Motor Spin Minimum (MOT_SPIN_MIN) 0.15 would be above Motor Spin Max (MOT_SPIN_MAX) 0.1: "
                        + "the vehicle does not arm like that. Nothing was sent." },
                { tag: "PWM min above max", field: 4, text: "1950",
                  says: "Motor Min PWM (MOT_PWM_MIN) 1950 would be above Motor Max PWM (MOT_PWM_MAX) 1900: "
                        + "the vehicle does not arm like that. Nothing was sent." },
                { tag: "in order", field: 3, text: "0.5", written: true }
            ]
        }

        function test_armingOrders(data) {
            bench.disconnectVehicle()
            var params = { "MOT_SPIN_MIN": 0.15 }
            for (var name in vehicleParams)
                params[name] = vehicleParams[name]
            verify(bench.connectVehicle(params))
            page = createTemporaryObject(Qt.createComponent("qrc:/Base/MotorTestFail/MotorAdvanced.qml"), stage,
                                         { width: stage.width, height: stage.height })
            tryCompare(child("field_MOT_SPIN_MAX"), "text", "0.95")
            bench.clearReceived()
            fill(["0.5", "25.2", "19.8", "0.9", "1100", "1900", "0.4"])
            child("field_" + names[data.field]).text = data.text
            child("updateButton").clicked()
            if (data.written) {
                compare(message(), "Other parameters settings updated successfully.")
                verify(writes().indexOf("MOT_SPIN_MAX=0.5") >= 0, writes())
            } else {
                compare(message(), data.says)
                compare(writes(), [])
            }
            bench.disconnectVehicle()
        }

        // The vehicle's own values, untouched, are neither judged (its
        // battery compensation 0, "off", lies below the 6 V offered) nor
        // written again; one changed field goes alone.
        function test_vehicleOwnValues() {
            bench.disconnectVehicle()
            verify(bench.connectVehicle(vehicleParams))
            page = createTemporaryObject(Qt.createComponent("qrc:/Base/MotorTestFail/MotorAdvanced.qml"), stage,
                                         { width: stage.width, height: stage.height })
            bench.clearReceived()
            child("updateButton").clicked()
            compare(message(), "Nothing was changed: nothing was sent to the vehicle.")
            compare(writes(), [])
            child("field_MOT_SPIN_MAX").text = "0.9"
            child("updateButton").clicked()
            compare(message(), "Other parameters settings updated successfully.")
            compare(writes(), ["MOT_SPIN_MAX=0.9"])
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Communication link not established.")
        }

        function test_titlesKeepApart_data() {
            return [{ tag: "1920 x 1080", width: 1920, height: 1080 },
                    { tag: "1366 x 768", width: 1366, height: 768 }]
        }

        // No title runs into the field beside it: each title ends before the
        // next column starts, with the sizes of either screen.
        function test_titlesKeepApart(data) {
            bench.setScreen(data.width, data.height)
            page = createTemporaryObject(Qt.createComponent("qrc:/Base/MotorTestFail/MotorAdvanced.qml"), stage,
                                         { width: stage.width, height: stage.height })
            waitForRendering(page)
            for (var i = 0; i + 1 < names.length; i += 2) {
                var left = child("field_" + names[i])
                var right = child("field_" + names[i + 1])
                var title = findChild(left, "rectTitle")
                var end = title.mapToItem(page, title.contentWidth, 0).x
                var start = right.mapToItem(page, 0, 0).x
                verify(end < start, names[i] + " ends at " + end + ", " + names[i + 1] + " starts at " + start)
            }
            bench.setScreen(0, 0)
            if (bench.shotDir() !== "")
                grabImage(page).save(bench.shotDir() + "/motor-advanced-" + data.width + ".png")
        }
    }
}
