import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The geofence page over the real back end and the simulated vehicle on TCP:
// what it shows of the vehicle's fence, a bad altitude or radius writes
// nothing at all (FENCE_ENABLE included), valid input writes FENCE_ENABLE,
// FENCE_ACTION, FENCE_ALT_MAX and FENCE_RADIUS in that order.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "GeoFence"
        when: windowShown

        property var page: null

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle({ "FENCE_ENABLE": 0, "FENCE_ACTION": 9, "FENCE_ALT_MAX": 100,
                                              "FENCE_RADIUS": 300 }))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            var component = Qt.createComponent("qrc:/Safety/GeoFence.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + p.value })
        }

        function message() {
            var box = child("geoFencePageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function test_shownAsStored() {
            compare(child("fenceSwitch").checked, false)
            // An action the copter's documentation does not list (9) is
            // said as its number, not shown as another entry.
            compare(child("fenceActionBox").currentIndex, -1)
            compare(child("fenceActionBox").displayText, "Vehicle: 9")
            compare(child("fenceAltitudeField").text, "100")
            compare(child("fenceRadiusField").text, "300")
        }

        // The ranges are the metadata's, stated as the fields state them.
        function test_badInput_data() {
            return [
                { tag: "radius 20", altitude: "100", radius: "20", text: "Max Radius is incorrect. Please enter a value within [Min 30 - Max 10000]." },
                { tag: "radius no number", altitude: "100", radius: "abc", text: "Max Radius is incorrect. Please enter a value within [Min 30 - Max 10000]." },
                { tag: "radius beyond a float", altitude: "100", radius: "1e999", text: "Max Radius is incorrect. Please enter a value within [Min 30 - Max 10000]." },
                { tag: "altitude 5", altitude: "5", radius: "300", text: "Max Altitude is incorrect. Please enter a value within [Min 10 - Max 1000]." },
                { tag: "altitude blank", altitude: "", radius: "300", text: "Max Altitude is incorrect. Please enter a value within [Min 10 - Max 1000]." }
            ]
        }

        function test_badInput(data) {
            child("fenceSwitch").checked = true
            child("fenceAltitudeField").text = data.altitude
            child("fenceRadiusField").text = data.radius
            child("updateButton").clicked()
            compare(message(), data.text)
            compare(writes(), [])
        }

        function test_update_data() {
            return [
                { tag: "on, return or land", enable: true, action: 1, altitude: "120", radius: "500",
                  writes: ["FENCE_ENABLE=1", "FENCE_ACTION=1", "FENCE_ALT_MAX=120", "FENCE_RADIUS=500"] },
                { tag: "off, report only, the limits", enable: false, action: 0, altitude: "10", radius: "10000",
                  writes: ["FENCE_ENABLE=0", "FENCE_ACTION=0", "FENCE_ALT_MAX=10", "FENCE_RADIUS=10000"] }
            ]
        }

        function test_update(data) {
            // The fence turned off, and its action set to report only,
            // leave only with the operator's yes to the question naming each.
            if (!data.enable) {
                var question = WriteEffects.question("FENCE_ACTION", 0)
                verify(question.indexOf("FENCE_ACTION = 0 turns off the fence's breach action") === 0, question)
                WriteEffects.consent("FENCE_ENABLE", 0)
                WriteEffects.consent("FENCE_ACTION", 0)
            }
            child("fenceSwitch").checked = data.enable
            child("fenceActionBox").currentIndex = data.action
            child("fenceAltitudeField").text = data.altitude
            child("fenceRadiusField").text = data.radius
            child("updateButton").clicked()
            compare(message(), "Parameters are sent to device")
            compare(writes(), data.writes)
        }

        SignalSpy {
            id: consentSpy
            target: WriteEffects
            signalName: "consentWanted"
        }

        // The fence turned off waits for the station's question, the one
        // box until it is answered; after No, or a question whose vehicle
        // changed meanwhile, nothing is sent, the switch shows the
        // vehicle's fence on again and the page says the write did not go;
        // Yes sends it, and the page's success follows its echo.
        function test_heldAnswered_data() {
            return [
                { tag: "No", answer: "no", writes: [], checked: true,
                  said: "FENCE_ENABLE = 0 was not sent: you answered No." },
                { tag: "the vehicle changed", answer: "moved", writes: [], checked: true,
                  said: "FENCE_ENABLE = 0 was not sent: the vehicle changed after the question" },
                { tag: "Yes", answer: "yes", writes: ["FENCE_ENABLE=0"], checked: false,
                  said: "Parameters are sent to device" }
            ]
        }

        function test_heldAnswered(data) {
            verify(bench.changeParameter("FENCE_ENABLE", 1))
            tryCompare(child("fenceSwitch"), "checked", true)
            bench.clearReceived()
            consentSpy.clear()
            child("fenceSwitch").checked = false
            child("updateButton").clicked()
            compare(consentSpy.count, 1)
            verify(WriteEffects.heldQuestion().indexOf("FENCE_ENABLE = 0") === 0, WriteEffects.heldQuestion())
            // No notice before the question.
            compare(child("geoFencePageMessage").opened, false)
            if (data.answer === "no")
                WriteEffects.refuseHeld()
            else if (data.answer === "moved")
                WriteEffects.endHeld()
            else
                WriteEffects.sendHeld()
            var said = message()
            verify(said.indexOf(data.said) === 0, said)
            compare(writes(), data.writes)
            compare(child("fenceSwitch").checked, data.checked)
            verify(bench.changeParameter("FENCE_ENABLE", 0))
        }

        // Pictures of the page in both themes, when asked for.
        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                page.destroy()
                bench.applyTheme(themes[i])
                page = createTemporaryObject(Qt.createComponent("qrc:/Safety/GeoFence.qml"), stage,
                                             { width: stage.width, height: stage.height })
                if (typeof page.refresh === "function")
                    page.refresh()
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/geofence-" + (themes[i] ? "dark" : "light") + ".png")
            }
            bench.applyTheme(false)
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Communication link not established.")
        }
    }
}
