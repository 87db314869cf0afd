import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import VehicleTypeManagerLib 1.0
import WriteEffectsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The airframe page over the real back end and the simulated vehicle on
// TCP: what it shows and what Update writes for a copter, a quad-plane and
// a plane, and the not-connected box.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "AirFrame"
        when: windowShown

        property var page: null
        readonly property var vehicleParams: ({ "FRAME_CLASS": 1, "FRAME_TYPE": 1, "Q_ENABLE": 0 })

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
        }

        // A test that connected a vehicle of its own leaves the next one
        // the usual vehicle.
        property bool ownVehicle: false

        function cleanup() {
            VehicleTypeManager.setVehicleTypeFromUI(0)
            if (ownVehicle) {
                bench.setEchoWaitMs(2000)
                bench.disconnectVehicle()
                ownVehicle = false
            }
        }

        function makePage(vehicle) {
            VehicleTypeManager.setVehicleTypeFromUI(vehicle)
            var component = Qt.createComponent("qrc:/Base/AirFrame/AirFrameTabbar.qml")
            compare(component.status, Component.Ready, component.errorString())
            var tabbar = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(tabbar !== null)
            page = tabbar.tabbar.stack.currentItem
            compare(page.objectName, "AirFrame")
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function message() {
            var box = child("airFramePageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + p.value })
        }

        function value(name) {
            tables.readFromDatabase(name)
            return tables.getParamValue()
        }

        function test_update_data() {
            return [
                { tag: "QuadCopter: hexa plus", vehicle: 0, qEnable: 0, shownClass: "Quadcopter", shownType: "X",
                  classIndex: 1, typeIndex: 0, writes: ["FRAME_CLASS=2", "FRAME_TYPE=0"], tableClass: 2,
                  asked: ["FRAME_CLASS = 2 changes the frame (FRAME_CLASS from 1 to 2)",
                          "FRAME_TYPE = 0 changes the frame (FRAME_TYPE from 1 to 0)"] },
                { tag: "QuadPlane: to plane", vehicle: 2, qEnable: 1, shownClass: "QuadPlane", shownType: "",
                  classIndex: 1, typeIndex: -1, writes: ["Q_ENABLE=0"], tableClass: 4,
                  asked: ["Q_ENABLE = 0 changes the frame (Q_ENABLE from 1 to 0)"] },
                { tag: "QuadPlane: stays quad-plane", vehicle: 2, qEnable: 1, shownClass: "QuadPlane", shownType: "",
                  classIndex: 0, typeIndex: -1, writes: ["Q_ENABLE=1"], tableClass: 3 },
                { tag: "Plane: stays plane", vehicle: 1, qEnable: 0, shownClass: "Plane", shownType: "",
                  classIndex: 1, typeIndex: -1, writes: ["Q_ENABLE=0"], tableClass: 4 }
            ]
        }

        function test_update(data) {
            // The vehicle's own value, which its tables then follow.
            verify(bench.changeParameter("Q_ENABLE", data.qEnable))
            makePage(data.vehicle)
            // The class shown; for a plane the class is in the tables only.
            compare(child("frameClassBox").currentText, data.shownClass)
            if (data.shownType !== "")
                compare(child("frameTypeBox").currentText, data.shownType)
            verify(child("frameTypeBox").visible === (data.vehicle === 0))
            compare(writes(), [])
            child("frameClassBox").currentIndex = data.classIndex
            if (data.typeIndex >= 0)
                child("frameTypeBox").currentIndex = data.typeIndex
            child("updateButton").clicked()
            if (data.asked !== undefined) {
                // Another frame mixes the outputs for other motors: the
                // station's question names each change, the one box until
                // it is answered, and only its Yes sends them; the page's
                // outcome follows the vehicle's echo.
                compare(child("airFramePageMessage").opened, false)
                compare(writes(), [])
                var question = WriteEffects.heldQuestion()
                data.asked.forEach(function(line) { verify(question.indexOf(line) >= 0, question) })
                WriteEffects.sendHeld()
                tryVerify(function() { return writes().length === data.writes.length }, 3000)
                compare(message(), "Parameters are sent to device")
            } else {
                compare(message(), "Parameters are sent to device")
            }
            compare(writes(), data.writes)
            compare(value("FRAME_CLASS"), data.tableClass)
        }

        // A plane's class is the vehicle's Q_ENABLE: only a write the
        // vehicle confirmed moves it; a write it never took (not echoed, a
        // name it lacks) leaves the box and the tables at the vehicle's
        // class, and the words say what came of it.
        function test_planeClassFollowsTheVehicle_data() {
            return [
                { tag: "quad-plane to plane, echoed", vehicle: 2, qEnable: 1, pick: 1, how: "echo", answer: true,
                  shownBefore: "QuadPlane", writes: ["Q_ENABLE=0"], said: "Parameters are sent to device",
                  shownAfter: "Plane", tableClass: 4, held: 0 },
                { tag: "quad-plane to plane, answered No", vehicle: 2, qEnable: 1, pick: 1, how: "echo", answer: false,
                  shownBefore: "QuadPlane", writes: [], said: "Q_ENABLE = 0 was not sent: you answered No.",
                  shownAfter: "QuadPlane", tableClass: 3, held: 1 },
                { tag: "quad-plane to plane, never echoed", vehicle: 2, qEnable: 1, pick: 1, how: "ignore", answer: true,
                  shownBefore: "QuadPlane", writes: ["Q_ENABLE=0"], said: "The vehicle did not confirm: Q_ENABLE",
                  shownAfter: "QuadPlane", tableClass: 3, held: 1 },
                { tag: "plane to quad-plane, never echoed", vehicle: 1, qEnable: 0, pick: 0, how: "ignore", answer: true,
                  shownBefore: "Plane", writes: ["Q_ENABLE=1"], said: "The vehicle did not confirm: Q_ENABLE",
                  shownAfter: "Plane", tableClass: 4, held: 0 },
                { tag: "plane to quad-plane, the vehicle lacks Q_ENABLE", vehicle: 1, pick: 0, how: "echo",
                  shownBefore: "Plane", writes: [], said: "This vehicle does not have: Q_ENABLE",
                  shownAfter: "Plane", tableClass: 4 }
            ]
        }

        function test_planeClassFollowsTheVehicle(data) {
            bench.disconnectVehicle()
            ownVehicle = true
            bench.setEchoWaitMs(300)
            var params = { "FRAME_CLASS": 1, "FRAME_TYPE": 1 }
            if (data.qEnable !== undefined)
                params["Q_ENABLE"] = data.qEnable
            verify(bench.connectVehicle(params))
            if (data.how === "ignore")
                bench.ignoreWrites()
            makePage(data.vehicle)
            var box = child("frameClassBox")
            compare(box.currentText, data.shownBefore)
            compare(value("FRAME_CLASS"), data.shownBefore === "Plane" ? 4 : 3)

            box.currentIndex = data.pick
            child("updateButton").clicked()
            if (data.answer !== undefined) {
                // The VTOL motors switched on or off: the one question first,
                // and only its Yes sends the write.
                compare(child("airFramePageMessage").opened, false)
                compare(writes(), [])
                verify(WriteEffects.heldQuestion().indexOf("changes the frame (Q_ENABLE from") >= 0,
                       WriteEffects.heldQuestion())
                if (data.answer)
                    WriteEffects.sendHeld()
                else
                    WriteEffects.refuseHeld()
            }
            var said = message()
            verify(said.indexOf(data.said) >= 0, said)
            if (data.how !== "echo")
                verify(said.indexOf("Parameters are sent to device") < 0, said)
            compare(writes(), data.writes)
            compare(box.currentText, data.shownAfter)
            compare(value("FRAME_CLASS"), data.tableClass)
            if (data.held !== undefined)
                compare(bench.vehicleValue("Q_ENABLE"), data.held)
        }

        function test_drawingFollowsTheChoice() {
            makePage(0)
            compare(child("frameDrawing").motors.length, 4)
            child("frameClassBox").currentIndex = 1
            compare(child("frameDrawing").motors.length, 6)
            // Whoever wires from the drawing is told its numbers are not outputs.
            verify(child("frameNumbersNote").visible)
            verify(child("frameNumbersNote").text.indexOf("not the autopilot's output numbers") > 0)
        }

        function test_armsStandOutInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }

        // The arms stand out from the page in either theme.
        function test_armsStandOutInBothThemes(data) {
            bench.applyTheme(data.dark)
            makePage(0)
            var arms = child("frameDrawing").armColor
            var ground = page.color
            bench.applyTheme(false)
            verify(Math.abs(arms.hslLightness - ground.hslLightness) > 0.4, arms + " on " + ground)
        }

        function test_notConnected() {
            makePage(0)
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Communication link not established.")
        }

        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            bench.applyTheme(false)
            makePage(0)
            wait(300)
            grabImage(stage.parent).save(bench.shotDir() + "/airframe.png")
        }
    }
}
