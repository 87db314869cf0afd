import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import CommandSenderLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The motor test page over the real back end and the simulated vehicle on
// TCP: four or six motor buttons by FRAME_CLASS and FRAME_TYPE, each where
// its test number spins; a press sends one DO_MOTOR_TEST for that motor;
// "Off" and a press while a motor spins send nothing; a refused test ends
// once, on the outcome line naming it, with no box of the page beside it;
// the emergency-stop channel moves option 31, its removal only after a yes
// to the question naming it, never on keys of the closed box, and the
// channel shown ends with the link.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "MotorTest"
        when: windowShown

        property var page: null
        readonly property int motorTestCommand: 209
        readonly property var vehicleParams: withChannelOptions({
            "FRAME_CLASS": 1, "FRAME_TYPE": 1, "SERVO1_MIN": 1000, "SERVO1_MAX": 2000
        }, 8, 31)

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
                tables.updateValueInDatabase("RC" + n + "_OPTION", n === 8 ? 31 : 0)
            makePage()
            bench.clearReceived()
        }

        // A vehicle that holds the stop on channel 8 again, whatever an
        // earlier case moved.
        function freshVehicle() {
            bench.disconnectVehicle()
            verify(bench.connectVehicle(vehicleParams))
            makePage()
            bench.clearReceived()
        }

        function makePage() {
            var component = Qt.createComponent("qrc:/Base/MotorTestFail/motorTestFile.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function motorButtons() {
            var list = []
            for (var i = 1; i <= 8; ++i) {
                var b = findChild(page, "motor_" + i)
                if (b !== null)
                    list.push(b)
            }
            return list
        }

        function message() {
            var box = child("motorTestPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function motorCommands() {
            return bench.commands().filter(function(c) { return c.command === motorTestCommand })
        }

        // Where a button stands, as an angle clockwise from the nose (up).
        function angleOf(button) {
            var drawing = child("motorDrawing")
            var dx = button.x + button.width / 2 - drawing.width / 2
            var dy = button.y + button.height / 2 - drawing.height / 2
            var a = Math.atan2(dx, -dy) * 180 / Math.PI
            return Math.round((a + 360) % 360)
        }

        function test_layout_data() {
            return [
                { tag: "quad X", frameClass: 1, frameType: 1, angles: [45, 135, 225, 315],
                  clockwise: [false, true, false, true] },
                { tag: "quad plus", frameClass: 1, frameType: 0, angles: [0, 90, 180, 270],
                  clockwise: [true, false, true, false] },
                { tag: "hexa X", frameClass: 2, frameType: 1, angles: [30, 90, 150, 210, 270, 330],
                  clockwise: [false, true, false, true, false, true] },
                { tag: "hexa plus", frameClass: 2, frameType: 0, angles: [0, 60, 120, 180, 240, 300],
                  clockwise: [true, false, true, false, true, false] },
                { tag: "no frame class", frameClass: 0, frameType: 1, angles: [], clockwise: [] }
            ]
        }

        function test_layout(data) {
            tables.updateValueInDatabase("FRAME_CLASS", data.frameClass)
            tables.updateValueInDatabase("FRAME_TYPE", data.frameType)
            page.refresh()
            var buttons = motorButtons()
            compare(buttons.length, data.angles.length)
            for (var i = 0; i < buttons.length; ++i) {
                compare(buttons[i].number, i + 1)
                compare(angleOf(buttons[i]), data.angles[i], "motor " + (i + 1))
                compare(buttons[i].clockwise, data.clockwise[i], "motor " + (i + 1))
            }
        }

        function test_pressSendsOneCommand_data() {
            return [
                { tag: "motor 1 very slow", motor: 1, speed: 1, percent: 5 },
                { tag: "motor 3 slow", motor: 3, speed: 2, percent: 10 },
                { tag: "motor 4 fast", motor: 4, speed: 4, percent: 20 },
                { tag: "hexa motor 6 medium", motor: 6, speed: 3, percent: 15, hexa: true }
            ]
        }

        function test_pressSendsOneCommand(data) {
            if (data.hexa) {
                tables.updateValueInDatabase("FRAME_CLASS", 2)
                page.refresh()
            }
            page.spinMs = 200
            child("speed_" + data.speed).clicked()
            mouseClick(child("motor_" + data.motor))
            var sent = motorCommands()
            compare(sent.length, 1)
            compare(sent[0].param1, data.motor)
            compare(sent[0].param2, 0)
            compare(sent[0].param3, data.percent)
            compare(sent[0].param4, 2)
            compare(sent[0].param5, 1)
            // One motor at a time: the next press waits for the first to stop.
            mouseClick(child("motor_" + (data.motor === 1 ? 2 : 1)))
            compare(message(), "Let the previous motor stop before pressing the next one.")
            compare(motorCommands().length, 1)
            tryCompare(page, "spinning", false)
            mouseClick(child("motor_2"))
            compare(motorCommands().length, 2)
        }

        function cleanup() {
            bench.setArmed(false)
        }

        function endsSaid(said) {
            return CommandSender.shownEnds.filter(function(e) { return e.text === said }).length
        }

        // An armed vehicle answers the test with FAILED: the outcome line
        // says so once, naming the test, and the page opens no box of its
        // own; a refused test spins nothing, so the next press need not
        // wait. The accepted press before it said nothing on the page.
        function test_refusalShown() {
            CommandSender.dismissEnds()
            page.spinMs = 200
            child("speed_1").clicked()
            mouseClick(child("motor_1"))
            compare(motorCommands().length, 1)
            tryCompare(CommandSender, "lastText", "The vehicle accepted: motor test of motor 1.")
            tryCompare(page, "spinning", false)
            verify(!child("motorTestPageMessage").opened)
            bench.setArmed(true)
            page.spinMs = 60000
            var refusal = "The vehicle refused: motor test of motor %1. Its answer: it could not carry it out."
            mouseClick(child("motor_2"))
            compare(motorCommands().length, 2)
            tryVerify(function() { return endsSaid(refusal.arg(2)) === 1 }, 5000,
                      JSON.stringify(CommandSender.shownEnds))
            tryCompare(page, "spinning", false)
            verify(!child("motorTestPageMessage").opened)
            // The next press goes out at once; its refusal is a line of its
            // own, naming its motor, beside the first.
            var serial = CommandSender.lastSerial
            mouseClick(child("motor_3"))
            compare(motorCommands().length, 3)
            tryVerify(function() { return CommandSender.lastSerial > serial })
            compare(CommandSender.lastText, refusal.arg(3))
            compare(endsSaid(refusal.arg(3)), 1)
            compare(endsSaid(refusal.arg(2)), 1)
            verify(!child("motorTestPageMessage").opened)
        }

        function test_offSendsNothing() {
            child("speed_0").clicked()
            mouseClick(child("motor_1"))
            compare(message(), "Choose a speed other than Off to spin a motor.")
            compare(motorCommands(), [])
        }

        // Each level is labelled with the throttle percentage its press sends.
        function test_levelLabelsSayWhatIsSent_data() {
            return [
                { tag: "very slow", index: 1, label: "5 %" },
                { tag: "medium", index: 3, label: "15 %" },
                { tag: "fast", index: 4, label: "20 %" }
            ]
        }
        function test_levelLabelsSayWhatIsSent(data) {
            compare(child("pwm_" + data.index).text, data.label)
            page.spinMs = 200
            child("speed_" + data.index).clicked()
            mouseClick(child("motor_1"))
            compare(motorCommands().length, 1)
            compare(motorCommands()[0].param3, Number(data.label.split(" ")[0]))
            tryCompare(page, "spinning", false)
        }

        function test_emergencyStop_data() {
            return [
                { tag: "to channel 5: set first, the old one cleared once confirmed", index: 5,
                  writes: ["RC5_OPTION=31", "RC8_OPTION=0"] },
                { tag: "no channel, asked: the stop is removed", index: 0, writes: ["RC8_OPTION=0"],
                  asked: true }
            ]
        }

        function test_emergencyStop(data) {
            if (data.asked)
                freshVehicle()
            var box = child("emergencyStopBox")
            compare(box.currentIndex, 8)
            box.currentIndex = data.index
            box.activated(data.index)
            if (data.asked) {
                // Nothing leaves before the operator's yes to the question
                // naming the stop's removal.
                var question = child("emergencyStopTakeQuestion")
                tryCompare(question, "opened", true)
                verify(question.messageDescription.indexOf("emergency stop") >= 0, question.messageDescription)
                compare(bench.paramSets(), [])
                question.answerOk()
            }
            // The outcome comes once the vehicle had its say on every step.
            compare(message(), "Motor emergency stop channel updated.")
            compare(bench.paramSets().map(function(p) { return p.name + "=" + p.value }), data.writes)
        }

        // The removal asked and answered No: nothing leaves, the box shows
        // the vehicle's channel, and the page says that nothing was sent.
        function test_emergencyStopRemovalRefused() {
            freshVehicle()
            var box = child("emergencyStopBox")
            box.currentIndex = 0
            box.activated(0)
            var question = child("emergencyStopTakeQuestion")
            tryCompare(question, "opened", true)
            question.cancelButtonClickSignal()
            tryCompare(question, "opened", false)
            compare(message(), "Nothing was sent: you answered No. The page shows the vehicle's values again.")
            compare(box.currentIndex, 8)
            compare(bench.paramSets(), [])
        }

        // The closed box does not choose on keys: Escape, then the arrows,
        // Home and End write nothing and leave the vehicle's channel shown.
        function test_emergencyStopClosedBoxKeys() {
            freshVehicle()
            var box = child("emergencyStopBox")
            box.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            for (var key of [Qt.Key_Down, Qt.Key_Up, Qt.Key_Home, Qt.Key_End, Qt.Key_PageDown])
                keyClick(key)
            compare(box.currentIndex, 8)
            compare(bench.paramSets(), [])
        }

        // The channel shown was the vehicle's: it goes with the link.
        function test_emergencyStopEndsWithLink() {
            var box = child("emergencyStopBox")
            compare(box.currentIndex, 8)
            bench.disconnectVehicle()
            tryCompare(box, "currentIndex", -1)
            compare(box.displayText, "")
        }

        // The box shows the vehicle's channel, not the operator's pick: a
        // move the vehicle never took or answered otherwise goes back in
        // sight, and the page says what came of it.
        function test_emergencyStopFollowsTheVehicle_data() {
            return [
                { tag: "takes it", how: "connectVehicle", shown: 5, said: "Motor emergency stop channel updated." },
                { tag: "never echoes", how: "connectSilentVehicle", shown: 8, said: "The vehicle did not confirm" },
                { tag: "ignores writes", how: "ignore", shown: 8, said: "The vehicle did not confirm" }
            ]
        }

        function test_emergencyStopFollowsTheVehicle(data) {
            bench.disconnectVehicle()
            bench.setEchoWaitMs(300)
            verify(data.how === "ignore" ? bench.connectVehicle(vehicleParams) : bench[data.how](vehicleParams))
            if (data.how === "ignore")
                bench.ignoreWrites()
            makePage()
            var box = child("emergencyStopBox")
            compare(box.currentIndex, 8)
            var message = child("motorTestPageMessage")
            box.currentIndex = 5
            box.activated(5)
            tryVerify(function() { return message.visible }, 5000)
            bench.setEchoWaitMs(2000)
            verify(message.messageDescription.indexOf(data.said) === 0, message.messageDescription)
            tryCompare(box, "currentIndex", data.shown, 5000)
            compare(bench.vehicleValue("RC8_OPTION"), data.shown === 8 ? 31 : 0)
            message.hide()
            bench.disconnectVehicle()
        }

        function test_directionsApartInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }

        // The two turning directions have colours of their own in either
        // theme (the dark theme's accent is green, like counter-clockwise).
        function test_directionsApartInBothThemes(data) {
            bench.applyTheme(data.dark)
            page.destroy()
            makePage()
            var buttons = motorButtons()
            compare(buttons.length, 4)
            for (var i = 0; i < buttons.length; ++i)
                compare(buttons[i].border.color, buttons[i % 2].border.color, "motor " + (i + 1))
            compare(buttons[0].clockwise, !buttons[1].clockwise)
            // Not two shades of one colour: hues a tenth of the circle apart.
            var apart = Math.abs(buttons[0].border.color.hslHue - buttons[1].border.color.hslHue)
            verify(apart > 0.1, "hues " + buttons[0].border.color + " and " + buttons[1].border.color)
            bench.applyTheme(false)
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            page.speedIndex = 1
            mouseClick(child("motor_1"))
            compare(message(), "Communication link not established.")
        }

        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            bench.applyTheme(false)
            page.destroy()
            makePage()
            wait(300)
            grabImage(stage.parent).save(bench.shotDir() + "/motortest.png")
        }
    }
}
