import QtQuick 2.15
import QtTest 1.15
import QtPositioning 5.15
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import SettingsHandlerLib 1.0
import FlightStatesticsLib 1.0
import CommandSenderLib 1.0
import LocalStringsLib 1.0
import "../../../connection/Driver.js" as Driver
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The fly view over the real back end and the simulated vehicle on TCP: the
// Arm and Disarm questions in the three link and arm states and what their
// answers send; the mode selector following the vehicle's heartbeat (one
// announcement and one notification per shown change) and commanding only
// the operator's pick; the flight figures from arming to disarming, in
// metres and feet, with the operations clock held by the bench; the
// connection question's Yes in the root window; a refused arming shown,
// with the vehicle's own reason beside Arm.
// The pages sit on a visible stage: a TestCase is not shown itself.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "FlyView"
        when: windowShown

        readonly property int kArmDisarm: 400
        readonly property int kSetMode: 11
        readonly property int kCommandLong: 76
        property var page: null

        function initTestCase() {
            verify(bench.connectVehicle({ "FRAME_CLASS": 1 }))
        }

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle({ "FRAME_CLASS": 1 }))
            bench.setVehicleType("QuadCopter")
            // Disarmed, in STABILIZE, before the page exists, and proven:
            // no doubt an earlier case's silence or swap left stands over
            // this one.
            bench.sendHeartbeat(0x51, 0)
            tryCompare(UIUpdater, "vehicleArmingStatus", "DISARMED")
            Waits.until(testCase, function() { return !MySerialPort.vehicleIdentifying }, 10000,
                        "the vehicle identified", function() { return bench.linkReport() })
            var component = Qt.createComponent("qrc:/Flyview/Flyview.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            // No flight of an earlier case stands.
            child("flightFigures").forgetLastFlight()
            verify(bench.drain())
            bench.clearReceived()
            bench.clearSaid()
        }

        function makePage() {
            var component = Qt.createComponent("qrc:/Flyview/Flyview.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function sent(msgId) {
            verify(bench.drain())
            return bench.received().filter(function(r) { return r.msgId === msgId })
        }

        function armState(armed) {
            bench.sendHeartbeat(armed ? 0xD1 : 0x51, 0)
            tryCompare(UIUpdater, "vehicleArmingStatus", armed ? "ARMED" : "DISARMED")
        }

        function press(name) {
            Driver.pause(testCase)
            mouseClick(child(name))
        }

        // A question's Yes (or Ok), as the operator answers it: a click.
        function yes(box) {
            Driver.pause(testCase)
            mouseClick(findChild(box, "messageOkButton"))
        }

        // Which box a button opens, by link and arm state.
        function test_questions_data() {
            return [
                { tag: "arm, no link", link: false, armed: false, button: "armButton",
                  box: "flyviewNotConnectedMessagebox", text: "Drone is not connected! Do you want to connect the drone?" },
                { tag: "disarm, no link", link: false, armed: true, button: "disarmButton",
                  box: "flyviewNotConnectedMessagebox", text: "Drone is not connected! Do you want to connect the drone?" },
                { tag: "arm, disarmed", link: true, armed: false, button: "armButton",
                  box: "armConfirmationMessagebox", text: "Would you like to confirm arm the vehicle?" },
                { tag: "disarm, armed", link: true, armed: true, button: "disarmButton",
                  box: "disarmConfirmationMessagebox", text: "Are you sure you want to disarm the vehicle?" },
                { tag: "arm, already armed", link: true, armed: true, button: "armButton", box: "" },
                { tag: "disarm, already disarmed", link: true, armed: false, button: "disarmButton", box: "" }
            ]
        }

        function test_questions(data) {
            armState(data.armed)
            if (!data.link)
                bench.disconnectVehicle()
            press(data.button)
            var boxes = ["flyviewNotConnectedMessagebox", "armConfirmationMessagebox", "disarmConfirmationMessagebox"]
            for (var i = 0; i < boxes.length; ++i) {
                var box = child(boxes[i])
                if (boxes[i] === data.box) {
                    tryCompare(box, "opened", true)
                    compare(box.messageDescription, data.text)
                    compare(findChild(box.contentItem, "messageDescriptionText").text, data.text)
                } else {
                    wait(50)
                    compare(box.visible, false, boxes[i])
                }
            }
            if (data.box === "")
                return
            // "No" closes and sends nothing.
            var opened = child(data.box)
            opened.cancelButtonClickSignal()
            tryCompare(opened, "visible", false)
            if (data.link)
                compare(sent(kCommandLong).length, 0)
        }

        function test_answers_data() {
            return [
                { tag: "arm", armed: false, button: "armButton", box: "armConfirmationMessagebox", param1: 1, after: "ARMED" },
                { tag: "disarm", armed: true, button: "disarmButton", box: "disarmConfirmationMessagebox", param1: 0, after: "DISARMED" }
            ]
        }

        function test_answers(data) {
            armState(data.armed)
            bench.clearReceived()
            press(data.button)
            var box = child(data.box)
            tryCompare(box, "opened", true)
            yes(box) // Yes, clicked: no key answers it
            tryCompare(box, "visible", false)
            var commands = sent(kCommandLong)
            compare(commands.length, 1)
            compare(commands[0].command, kArmDisarm)
            compare(commands[0].param1, data.param1)
            compare(bench.vehicleArmed(), data.param1 === 1)
            // The next heartbeat tells the page.
            bench.sendHeartbeat(data.param1 === 1 ? 0xD1 : 0x51, 0)
            tryCompare(UIUpdater, "vehicleArmingStatus", data.after)
            // And the store keeps the event as a "Flight" notification.
            var event = data.param1 === 1 ? "Vehicle armed" : "Vehicle disarmed"
            tryVerify(function() {
                var texts = bench.notifications("Flight")
                return texts.length > 0 && texts[texts.length - 1] === event
            })
            // Accepted: the outcome line says so; the page has no box of its own.
            verify(findChild(page, "commandRefusedMessagebox") === null)
        }

        // A question holds only for the state it was asked in: the vehicle
        // arming (or disarming) by itself or from another station while
        // Arm's (Disarm's) question is open ends it in words, with Ok
        // only; nothing is sent, and no Yes is credited with it.
        function test_questionEndsWhenTheVehicleMoves_data() {
            return [
                { tag: "armed meanwhile", armed: false, button: "armButton", box: "armConfirmationMessagebox",
                  words: "questionVehicleArmed" },
                { tag: "disarmed meanwhile", armed: true, button: "disarmButton", box: "disarmConfirmationMessagebox",
                  words: "questionVehicleDisarmed" }
            ]
        }

        function test_questionEndsWhenTheVehicleMoves(data) {
            armState(data.armed)
            bench.clearReceived()
            press(data.button)
            var box = child(data.box)
            tryCompare(box, "opened", true)
            armState(!data.armed)
            var said = LocalStrings.getLocalTextValue(data.words)
            tryVerify(function() { return box.shownText.indexOf(said) >= 0 }, 5000, box.shownText)
            compare(child(data.box).endedWithLink, true)
            yes(box) // Ok: it only closes now
            tryCompare(box, "visible", false)
            compare(sent(kCommandLong).filter(function(c) { return c.command === kArmDisarm }).length, 0)
        }

        // A vehicle that refuses: its answer in words naming the command,
        // once, on the outcome line; no generic box of the page beside it.
        function test_refusedArming_data() {
            return [
                { tag: "denied", result: 2, text: "denied" },
                { tag: "temporarily rejected", result: 1, text: "not now, try again later" },
                { tag: "unsupported", result: 3, text: "not supported by this vehicle" },
                { tag: "failed", result: 4, text: "it could not carry it out" }
            ]
        }

        function test_refusedArming(data) {
            armState(false)
            bench.setCommandResult(data.result)
            press("armButton")
            var box = child("armConfirmationMessagebox")
            tryCompare(box, "opened", true)
            CommandSender.dismissEnds()
            yes(box)
            var said = "The vehicle refused: arm. Its answer: " + data.text + "."
            tryVerify(function() {
                return CommandSender.shownEnds.filter(function(e) { return e.text === said }).length === 1
            }, 5000, JSON.stringify(CommandSender.shownEnds))
            verify(findChild(page, "commandRefusedMessagebox") === null)
            bench.setCommandResult(0)
            compare(bench.vehicleArmed(), false)
        }

        // A vehicle whose checks fail names the failed check in a status
        // text sent before or after its refusal: the refusal beside Arm and
        // on the outcome line carries that reason; a text of another kind
        // is no reason; the vehicle arming at last clears the words.
        function test_refusedArmingGivesTheVehicleReason_data() {
            return [
                { tag: "reason before the answer", reason: "PreArm: Compass not calibrated", after: false,
                  said: "The vehicle refused: arm. Its answer: PreArm: Compass not calibrated." },
                { tag: "reason after the answer", reason: "PreArm: Throttle below failsafe", after: true,
                  said: "The vehicle refused: arm. Its answer: PreArm: Throttle below failsafe." },
                { tag: "arming check", reason: "Arm: Safety switch", after: true,
                  said: "The vehicle refused: arm. Its answer: Arm: Safety switch." },
                { tag: "no reason given", reason: "Battery 1 low", after: false,
                  said: "The vehicle refused: arm. Its answer: it could not carry it out." },
                // A gimbal's own check is not why the autopilot refused.
                { tag: "another component's reason", reason: "PreArm: Gimbal not level", after: false,
                  component: 154, said: "The vehicle refused: arm. Its answer: it could not carry it out." }
            ]
        }

        function test_refusedArmingGivesTheVehicleReason(data) {
            armState(false)
            bench.refuseArming(data.reason, data.after, data.component || 0)
            var words = child("armRefusalText")
            compare(words.visible, false)
            CommandSender.dismissEnds()
            answer("armButton", "armConfirmationMessagebox")
            tryCompare(words, "text", data.said)
            verify(words.visible)
            // Placed under the buttons once the column has laid it out.
            var arm = child("armButton")
            tryVerify(function() {
                return words.mapToItem(page, 0, 0).y >= arm.mapToItem(page, 0, 0).y + arm.height
            }, 5000, "under the Arm button")
            tryVerify(function() {
                return CommandSender.shownEnds.filter(function(e) { return e.text === data.said }).length === 1
            }, 5000, JSON.stringify(CommandSender.shownEnds))
            compare(bench.vehicleArmed(), false)
            // Its checks pass now: the next Arm is taken, and the words go.
            bench.refuseArming("", false)
            answer("armButton", "armConfirmationMessagebox")
            compare(words.text, "")
            bench.sendHeartbeat(0xD1, 0)
            tryCompare(UIUpdater, "vehicleArmingStatus", "ARMED")
            compare(words.visible, false)
        }

        function test_selectorFollowsAndCommands() {
            var selector = child("flightModeSelector")
            // The copter's 26 modes (0 to 28 but the dropped 8, 10 and 12).
            compare(selector.count, 26)
            compare(selector.currentIndex, 0)
            compare(selector.currentText, "STABILIZE")
            // The same mode again: nothing announced, nothing recorded.
            var recorded = bench.notifications("Flight").length
            bench.sendHeartbeat(0x51, 0)
            verify(bench.drain())
            wait(50)
            compare(bench.said(), [])
            compare(bench.notifications("Flight").length, recorded)

            // The operator picks LOITER: one SET_MODE. The pick is said as
            // asked; the entry stays the mode the vehicle reports.
            var asking = child("modeAskingText")
            compare(asking.visible, false)
            Driver.choose(testCase, selector, 5)
            tryCompare(testCase, "vehicleMode", 5)
            var modes = sent(kSetMode)
            compare(modes.length, 1)
            compare(modes[0].customMode, 5)
            compare(modes[0].baseMode, 0x59)
            bench.clearReceived()
            compare(selector.currentIndex, 0)
            compare(selector.displayText, "STABILIZE")
            compare(asking.text, "Asking the vehicle for LOITER…")
            verify(asking.visible)
            // Accepted, but its heartbeat still says STABILIZE: so does the selector.
            bench.sendHeartbeat(0x51, 0)
            verify(bench.drain())
            compare(selector.currentIndex, 0)
            compare(selector.displayText, "STABILIZE")

            // The vehicle's heartbeat in LOITER: shown, announced and recorded once.
            bench.sendHeartbeat(0x59, 5)
            tryCompare(UIUpdater, "knownMode", "LOITER")
            compare(selector.currentIndex, 5)
            compare(asking.visible, false)
            compare(bench.said(), ["LOITERflight mode"])
            var texts = bench.notifications("Flight")
            compare(texts.length, recorded + 1)
            compare(texts[texts.length - 1], "Mode change to LOITER")
            bench.sendHeartbeat(0x59, 5)
            verify(bench.drain())
            wait(50)
            compare(bench.said(), ["LOITERflight mode"])
            compare(bench.notifications("Flight").length, recorded + 1)
            // Following the vehicle commanded nothing.
            compare(sent(kSetMode).length, 0)
        }

        // The closed selector with the keyboard focus: arrow keys, Home,
        // End, the page keys, a typed letter and the wheel each used to pick
        // (and command) the next mode; they command nothing now, and the
        // selector stays on the vehicle's mode.
        function test_closedSelectorCommandsNothing_data() {
            return [
                { tag: "ten downs", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down,
                                           Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down] },
                { tag: "up from RTL", start: 6, keys: [Qt.Key_Up, Qt.Key_Up] },
                { tag: "right and left", start: 6, keys: [Qt.Key_Right, Qt.Key_Left] },
                { tag: "home and end", start: 6, keys: [Qt.Key_Home, Qt.Key_End] },
                { tag: "page keys", start: 6, keys: [Qt.Key_PageDown, Qt.Key_PageUp] },
                { tag: "typed L", keys: [Qt.Key_L] },
                { tag: "wheel", wheel: [-120, -120, 120] }
            ]
        }

        function test_closedSelectorCommandsNothing(data) {
            var mode = data.start !== undefined ? data.start : 0
            bench.sendHeartbeat(0x51, mode)
            var selector = child("flightModeSelector")
            tryCompare(selector, "currentIndex", mode)
            var shown = selector.currentText
            bench.clearReceived()
            selector.forceActiveFocus()
            verify(selector.activeFocus)
            var keys = data.keys || []
            for (var i = 0; i < keys.length; ++i)
                keyClick(keys[i])
            var wheel = data.wheel || []
            for (var w = 0; w < wheel.length; ++w)
                mouseWheel(selector, selector.width / 2, selector.height / 2, 0, wheel[w])
            compare(selector.popup.visible, false)
            compare(sent(kSetMode).length, 0)
            compare(selector.currentText, shown)
            compare(selector.displayText, shown)
            compare(bench.vehicleCustomMode(), mode)
        }

        // An explicit choice in the opened list commands once: a click (see
        // test_selectorFollowsAndCommands), or Enter on the entry the arrows
        // led to while the list is open. Escape closes it without a command.
        function test_enterInOpenListCommandsOnce_data() {
            return [
                { tag: "enter on LOITER", downs: 5, key: Qt.Key_Return, sends: [5] },
                { tag: "enter on SPORT, past the numbers the copter lacks", downs: 10, key: Qt.Key_Enter, sends: [13] },
                { tag: "escape", downs: 3, key: Qt.Key_Escape, sends: [] }
            ]
        }

        function test_enterInOpenListCommandsOnce(data) {
            var selector = child("flightModeSelector")
            compare(selector.currentText, "STABILIZE")
            selector.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(selector.popup, "opened", true)
            for (var i = 0; i < data.downs; ++i)
                keyClick(Qt.Key_Down)
            // Moving in the open list is no choice yet.
            compare(sent(kSetMode).length, 0)
            keyClick(data.key)
            tryCompare(selector.popup, "visible", false)
            var modes = sent(kSetMode)
            compare(modes.map(function(m) { return m.customMode }), data.sends)
        }

        // Numbers the kind's table lacks and states no one can ask for are
        // no choice, but the vehicle's mode is named whatever it is ("Mode
        // N" where the table has no name); a pick past them commands the
        // mode it names.
        function test_placeholdersAreNoChoice_data() {
            return [
                { tag: "copter", type: "QuadCopter", count: 26,
                  notOffered: ["POSITION", "OF LOITER", "RESERVED 12", ""], reported: 12,
                  shown: "Mode 12", pick: "SPORT", mode: 13 },
                { tag: "plane", type: "Plane", count: 24,
                  notOffered: ["RESEVED", "INITIALISING", "LOITER ALT QLAND", ""], reported: 16,
                  shown: "INITIALISING", pick: "QSTABILIZE", mode: 17 }
            ]
        }

        function test_placeholdersAreNoChoice(data) {
            bench.setVehicleType(data.type)
            var selector = child("flightModeSelector")
            tryCompare(selector, "count", data.count)
            var offered = []
            for (var i = 0; i < selector.count; ++i)
                offered.push(selector.textAt(i))
            data.notOffered.forEach(function(name) {
                verify(offered.indexOf(name) < 0, name + " offered")
            })
            // The vehicle reports a mode no one can pick: named, and no
            // entry chosen.
            bench.sendHeartbeat(0x51, data.reported)
            tryCompare(selector, "displayText", data.shown)
            compare(selector.currentIndex, -1)
            bench.clearReceived()
            Driver.choose(testCase, selector, offered.indexOf(data.pick))
            tryCompare(testCase, "vehicleMode", data.mode)
            // Still the vehicle's own mode until its heartbeat says otherwise.
            compare(selector.currentIndex, -1)
            compare(selector.displayText, data.shown)
            var modes = sent(kSetMode)
            compare(modes.length, 1)
            compare(modes[0].customMode, data.mode)
            bench.sendHeartbeat(0x51, data.mode)
            tryCompare(selector, "displayText", data.pick)
            bench.setVehicleType("QuadCopter")
        }

        // The selector shows the vehicle's mode, never the pick alone: a
        // refused SET_MODE leaves it on the heartbeat's mode, and the root
        // window's outcome line says so, naming the mode asked for.
        function test_refusedModeChangeShowsTheVehicleMode() {
            var selector = child("flightModeSelector")
            compare(selector.currentText, "STABILIZE")
            bench.setCommandResult(4)
            Driver.choose(testCase, selector, 5)
            tryCompare(CommandSender, "lastText",
                       "The vehicle refused: flight mode LOITER. Its answer: it could not carry it out.")
            compare(sent(kSetMode).length, 1)
            compare(child("modeAskingText").visible, false)
            bench.sendHeartbeat(0x51, 0)
            verify(bench.drain())
            compare(selector.currentIndex, 0)
            compare(selector.currentText, "STABILIZE")
            compare(bench.vehicleCustomMode(), 0)
        }

        // The vehicle falls silent while its word on a mode is awaited: the
        // end is the silence's, never a green yes, and the selector stays on
        // the mode it last reported. Accepted, its yes gives way to the
        // silence's words until its heartbeat shows the mode after all;
        // not yet answered, the command ends in the silence's words.
        function test_silenceEndsTheModeVerdict_data() {
            return [
                { tag: "accepted, then silent", answers: true,
                  words: "The vehicle accepted flight mode LOITER, then stopped answering: nothing it reported shows it done." },
                { tag: "silent before its answer", answers: false,
                  words: "The vehicle stopped answering before it answered: flight mode LOITER." }
            ]
        }

        function test_silenceEndsTheModeVerdict(data) {
            var selector = child("flightModeSelector")
            compare(selector.currentText, "STABILIZE")
            bench.ignoreModeChanges(!data.answers)
            bench.keepModeOnSetMode(true)
            // A vehicle that beats quickly is silent soon.
            bench.setSilenceMs(300)
            bench.beatEvery(50)
            Waits.until(testCase, function() { return !MySerialPort.vehicleIdentifying }, 5000,
                        "the vehicle identified", function() { return bench.linkReport() })
            CommandSender.dismissEnds()
            Driver.choose(testCase, selector, 5)
            tryVerify(function() { return sent(kSetMode).length === 1 })
            var yes = "The vehicle accepted: flight mode LOITER."
            if (data.answers)
                tryVerify(function() { return CommandSender.lastText === yes }, 5000, CommandSender.lastText)
            // Nothing more is heard of it.
            bench.beatEvery(0)
            tryCompare(CommandSender, "lastText", data.words, 10000)
            compare(CommandSender.lastGood, false)
            compare(CommandSender.shownEnds.filter(function(e) { return e.good }).length, 0,
                    JSON.stringify(CommandSender.shownEnds))
            compare(selector.currentIndex, 0)
            compare(selector.displayText, "STABILIZE")
            compare(child("modeAskingText").visible, false)
            if (!data.answers)
                return
            compare(child("modeNotShownText").text, data.words)
            // Its heartbeat in LOITER at last: the yes stands again.
            bench.sendHeartbeat(0x59, 5)
            tryCompare(selector, "currentText", "LOITER")
            tryCompare(child("modeNotShownText"), "visible", false)
            tryCompare(CommandSender, "lastText", yes)
            compare(CommandSender.lastGood, true)
        }

        // Two vehicles spoke as system id 1 and one is left: the selector
        // shows the mode the one left reports again, not the blank the
        // sharing's start left in it.
        function test_modeShownWhenSharingEnds() {
            var selector = child("flightModeSelector")
            compare(selector.currentText, "STABILIZE")
            CommandSender.dismissEnds()
            verify(bench.shareSystemId(true))
            verify(bench.shareSystemId(false))
            var ended = LocalStrings.getLocalTextValue("vehiclesShareSystemIdEnded").arg(1)
            tryVerify(function() {
                return CommandSender.shownEnds.some(function(e) { return e.text === ended })
            }, 10000, JSON.stringify(CommandSender.shownEnds))
            bench.sendHeartbeat(0x51, 0)
            tryCompare(selector, "currentIndex", 0)
            compare(selector.displayText, "STABILIZE")
        }

        // The vehicle beats on as it did until the page's line says `text`:
        // a verdict is judged from heartbeats after the wait, three at
        // least, never from the wait alone.
        function beatUntil(item, text, baseMode, customMode) {
            tryVerify(function() {
                bench.sendHeartbeat(baseMode, customMode)
                return item.text === text
            }, 5000, item.text)
        }

        // A mode the vehicle accepted but its heartbeats do not show: the
        // selector is back on the heartbeat's mode after the wait, and the
        // page says so, naming both modes; another mode of the vehicle's own
        // is named where it went; the mode asked, flown at last, ends it.
        function test_acceptedModeNotFlown() {
            bench.setModeWaitMs(200)
            var selector = child("flightModeSelector")
            compare(selector.currentText, "STABILIZE")
            Driver.choose(testCase, selector, 5)
            tryCompare(testCase, "vehicleMode", 5)
            var words = child("modeNotShownText")
            beatUntil(words, "The vehicle accepted LOITER but stays in STABILIZE", 0x51, 0)
            compare(words.visible, true)
            compare(selector.currentText, "STABILIZE")
            bench.sendHeartbeat(0x51, 6)
            tryCompare(words, "text", "The vehicle accepted LOITER but went to RTL")
            tryCompare(selector, "currentText", "RTL")
            bench.sendHeartbeat(0x59, 5)
            tryCompare(words, "visible", false)
            tryCompare(selector, "currentText", "LOITER")
            bench.setModeWaitMs(3000)
        }

        // An arming or disarming the vehicle accepted but its heartbeats do
        // not show: the page keeps the vehicle's state and says so after the
        // wait, naming the command and the state; the vehicle's own change
        // ends the words.
        function test_acceptedArmingNotShown_data() {
            return [
                { tag: "arm", armed: false, button: "armButton", box: "armConfirmationMessagebox",
                  state: "DISARMED", words: "The vehicle accepted arm but stays disarmed" },
                { tag: "disarm", armed: true, button: "disarmButton", box: "disarmConfirmationMessagebox",
                  state: "ARMED", words: "The vehicle accepted disarm but stays armed" }
            ]
        }

        function test_acceptedArmingNotShown(data) {
            bench.setModeWaitMs(200)
            armState(data.armed)
            var words = child("commandNotShownText")
            compare(words.visible, false)
            answer(data.button, data.box)
            compare(sent(kCommandLong).length, 1)
            // The vehicle answered yes, and its heartbeats go on as before.
            tryVerify(function() { return CommandSender.lastText === "The vehicle accepted: " + data.tag + "." })
            beatUntil(words, data.words, data.armed ? 0xD1 : 0x51, 0)
            compare(words.visible, true)
            compare(UIUpdater.vehicleArmingStatus, data.state)
            tryCompare(CommandSender, "lastText", data.words)
            // The vehicle does it after all: the words go.
            armState(!data.armed)
            tryCompare(words, "visible", false)
            bench.setModeWaitMs(3000)
        }

        // ---- flight figures ----

        function figureText(name) {
            return child(name).text
        }

        // Waits for a tick of the arm timer that began after this call.
        function nextTick(figures) {
            var seen = figures.ticks
            tryVerify(function() { return figures.ticks > seen + 1 })
        }

        function answer(button, box) {
            press(button)
            tryCompare(child(box), "opened", true)
            yes(child(box)) // Yes, clicked: no key answers it
            tryCompare(child(box), "visible", false)
            verify(bench.drain())
        }

        // The clock, unit and home of the figures back as every case finds them.
        function cleanup() {
            bench.setCommandResult(0)
            bench.ignoreModeChanges(false)
            bench.keepModeOnSetMode(false)
            bench.beatEvery(0)
            bench.setSilenceMs(0)
            bench.refuseArming("", false)
            bench.releaseClock()
            bench.setDistanceUnit("Meters")
            SettingsHandler.setHomeLatLongAlt(0, 0, 0)
        }

        // Armed from the page: the vehicle sets home where it stands, the
        // four figures move with its positions and altitude, in metres and
        // then in feet; the disarm stops them.
        function test_figuresFromArmToDisarm() {
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            bench.setDistanceUnit("Meters")
            SettingsHandler.setHomeLatLongAlt(0, 0, 0)
            verify(bench.moveVehicle(48.1, 11.5, 0))
            compare(figureText("homeDistanceValue"), "No home position yet")

            answer("armButton", "armConfirmationMessagebox")
            verify(bench.vehicleArmed())
            tryCompare(SettingsHandler, "homeLatitude", 48.1)
            compare(SettingsHandler.homeLongitude, 11.5)
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(1)
            nextTick(figures)
            compare(figureText("flightTimeValue"), "00:00:01")
            compare(figureText("coveredDistanceValue"), "0.00 m")
            compare(figureText("homeDistanceValue"), "0.00 m")
            compare(figureText("altitudeValue"), "0.00 m")

            // Two seconds in, 0.001 degree north and 25 m up.
            bench.advanceClock(1)
            verify(bench.moveVehicle(48.101, 11.5, 25000))
            nextTick(figures)
            var stepMetres = FlightStatestics.calculateDistanceBetweenTwoGeoLocation(48.1, 11.5, 48.101, 11.5) * 1000
            var homeMetres = FlightStatestics.calcDistanceBetweenTwoWaypoint(
                        QtPositioning.coordinate(48.1, 11.5), QtPositioning.coordinate(48.101, 11.5))
            verify(Math.abs(homeMetres - 111.19) < 0.01, homeMetres)
            compare(figureText("flightTimeValue"), "00:00:02")
            compare(figureText("coveredDistanceValue"), stepMetres.toFixed(2) + " m")
            compare(figureText("homeDistanceValue"), homeMetres.toFixed(2) + " m")
            compare(figureText("altitudeValue"), "25.00 m")

            // The operator's unit turns to feet: each figure by its factor.
            bench.setDistanceUnit("Feets")
            bench.advanceClock(3723)
            nextTick(figures)
            compare(figureText("flightTimeValue"), "01:02:05")
            compare(figureText("coveredDistanceValue"), (stepMetres * 3.281).toFixed(2) + " ft")
            compare(figureText("homeDistanceValue"), (homeMetres * 3.281).toFixed(2) + " ft")
            compare(figureText("altitudeValue"), (25000 * 0.00328084).toFixed(2) + " ft")

            // Disarmed: the timer stops and the last figures stay.
            answer("disarmButton", "disarmConfirmationMessagebox")
            armState(false)
            tryCompare(figures, "running", false)
            var ticks = figures.ticks
            var shown = [figureText("flightTimeValue"), figureText("coveredDistanceValue"),
                         figureText("homeDistanceValue"), figureText("altitudeValue")]
            bench.advanceClock(60)
            verify(bench.moveVehicle(48.2, 11.5, 0))
            wait(100)
            compare(figures.ticks, ticks)
            compare([figureText("flightTimeValue"), figureText("coveredDistanceValue"),
                     figureText("homeDistanceValue"), figureText("altitudeValue")], shown)
        }

        // Armed without a home position (no HOME_POSITION from the vehicle):
        // the other figures run, the distance from home waits for one.
        function test_figuresWithoutHome() {
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            SettingsHandler.setHomeLatLongAlt(0, 0, 0)
            verify(bench.moveVehicle(48.1, 11.5, 4000))
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(5)
            nextTick(figures)
            compare(figureText("flightTimeValue"), "00:00:05")
            compare(figureText("homeDistanceValue"), "No home position yet")
            compare(figureText("altitudeValue"), "4.00 m")
            // Home arrives in flight.
            SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
            nextTick(figures)
            compare(figureText("homeDistanceValue"), "0.00 m")
            armState(false)
            tryCompare(figures, "running", false)
        }

        // In flight when the link closes: the figures, the home and the
        // failsafe state were that vehicle's and go with it.
        function test_closedLinkEmptiesTheFlight() {
            var figures = child("flightFigures")
            var warnings = child("failsafeWarnings")
            figures.tickIntervalMs = 20
            bench.holdClock()
            SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
            verify(bench.moveVehicle(48.101, 11.5, 4000))
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(5)
            nextTick(figures)
            compare(figureText("flightTimeValue"), "00:00:05")
            warnings.rcChannelsSeen = true
            warnings.batteryFailsafeActive = true

            bench.disconnectVehicle()
            tryVerify(function() { return !MySerialPort.isSerialPortOpen() })
            compare(figures.running, false)
            compare(figureText("flightTimeValue"), "00:00:00")
            compare(figureText("coveredDistanceValue"), "0.00 m")
            compare(figureText("homeDistanceValue"), "No home position yet")
            compare(figureText("altitudeValue"), "0.00 m")
            compare(SettingsHandler.homeLatitude, 0)
            compare(UIUpdater.vehicleArmingStatus, "")
            verify(!warnings.rcChannelsSeen)
            verify(!warnings.batteryFailsafeActive)
            // A fly view made anew shows no flight of the closed link either.
            page.destroy()
            tryVerify(function() { return findChild(stage, "flightFigures") === null })
            makePage()
            compare(figureText("flightTimeValue"), "00:00:00")
            compare(figureText("coveredDistanceValue"), "0.00 m")
        }

        // The telemetry stopped in flight and a vehicle came back on the
        // link: the same one goes on with its home and its flight time,
        // another starts clean.
        function test_returnAfterTelemetryLoss_data() {
            return [
                { tag: "the same vehicle", same: true, flightTime: "00:00:07", home: 48.1 },
                { tag: "another vehicle", same: false, flightTime: "00:00:02", home: 0 }
            ]
        }
        function test_returnAfterTelemetryLoss(data) {
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
            verify(bench.moveVehicle(48.101, 11.5, 4000))
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(5)
            nextTick(figures)
            compare(figureText("flightTimeValue"), "00:00:05")

            compare(bench.returnAfterTelemetryLoss(data.same), "")
            armState(true)
            tryCompare(figures, "running", true)
            compare(SettingsHandler.homeLatitude, data.home)
            bench.advanceClock(2)
            nextTick(figures)
            compare(figureText("flightTimeValue"), data.flightTime)
            armState(false)
            tryCompare(figures, "running", false)
        }

        // The link closed with the vehicle in the air, and opened again: the
        // vehicle's first heartbeat says it is armed, and the figures run
        // from there (a vehicle known only from the last link would keep
        // them at zero for the whole flight).
        function test_armedVehicleAfterReconnect() {
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            armState(true)
            tryCompare(figures, "running", true)
            bench.disconnectVehicle()
            tryVerify(function() { return !MySerialPort.isSerialPortOpen() })
            compare(figures.running, false)

            verify(bench.connectVehicle({ "FRAME_CLASS": 1 }))
            verify(bench.moveVehicle(48.101, 11.5, 20000))
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(3)
            nextTick(figures)
            compare(figureText("flightTimeValue"), "00:00:03")
            tryCompare(figures, "altitude", "20.00")
            armState(false)
            tryCompare(figures, "running", false)
            bench.releaseClock()
        }

        // A home, but no fix yet (the autopilot reports 0, 0): no distance is
        // measured from there until the vehicle has a position.
        function test_homeDistanceWaitsForAPosition() {
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
            verify(bench.moveVehicle(0, 0, 0))
            armState(true)
            tryCompare(figures, "running", true)
            nextTick(figures)
            compare(figureText("homeDistanceValue"), "No position yet")
            verify(bench.moveVehicle(48.1, 11.5, 0))
            nextTick(figures)
            compare(figureText("homeDistanceValue"), "0.00 m")
            armState(false)
            tryCompare(figures, "running", false)
        }

        // The way flown between arming and the first tick is covered distance.
        function test_firstStepAfterArming() {
            var figures = child("flightFigures")
            // No tick of its own: the case ticks by hand.
            figures.tickIntervalMs = 3600000
            bench.holdClock()
            SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
            verify(bench.moveVehicle(48.1, 11.5, 0))
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(1)
            verify(bench.moveVehicle(48.101, 11.5, 0))
            figures.tick()
            var stepMetres = FlightStatestics.calculateDistanceBetweenTwoGeoLocation(48.1, 11.5, 48.101, 11.5) * 1000
            compare(figureText("coveredDistanceValue"), stepMetres.toFixed(2) + " m")
            armState(false)
            tryCompare(figures, "running", false)
        }

        // Leaving the fly view and coming back: the last flight's figures stay.
        function test_lastFlightStaysOnReturn() {
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
            verify(bench.moveVehicle(48.1, 11.5, 0))
            armState(true)
            tryCompare(figures, "running", true)
            bench.advanceClock(65)
            verify(bench.moveVehicle(48.101, 11.5, 12000))
            nextTick(figures)
            armState(false)
            tryCompare(figures, "running", false)
            var names = ["flightTimeValue", "coveredDistanceValue", "homeDistanceValue", "altitudeValue"]
            var shown = names.map(figureText)
            compare(shown[0], "00:01:05")
            page.destroy()
            tryVerify(function() { return findChild(stage, "flightFigures") === null })
            makePage()
            compare(names.map(figureText), shown)
        }

        // The fly view reads the operator's units from the settings file.
        function test_unitsFromSettings() {
            bench.setDistanceUnit("Meters")
            bench.writeDistanceUnit("Feets")
            page.destroy()
            tryVerify(function() { return findChild(stage, "flightFigures") === null })
            makePage()
            var figures = child("flightFigures")
            figures.tickIntervalMs = 20
            bench.holdClock()
            verify(bench.moveVehicle(48.1, 11.5, 10000))
            armState(true)
            tryCompare(figures, "running", true)
            nextTick(figures)
            compare(figureText("altitudeValue"), (10000 * 0.00328084).toFixed(2) + " ft")
            compare(figureText("coveredDistanceValue"), "0.00 ft")
            armState(false)
            tryCompare(figures, "running", false)
        }

        // In the root window, the connection question's Yes opens its
        // connection dialog.
        function test_connectionQuestionInRootWindow() {
            var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
            compare(component.status, Component.Ready, component.errorString())
            var window = createTemporaryObject(component, testCase)
            verify(window !== null)
            findChild(window, "LoginPage").sendPush()
            tryCompare(window.navBar, "visible", true)
            Driver.pause(testCase)
            mouseClick(findChild(window.navBar, "navAction_Flyview"))
            tryVerify(function() { return window.getCurrentViewName() === "Flyview" })
            // The stack takes no input while the page slides in.
            tryCompare(findChild(window, "mainStackView"), "busy", false)
            var flyview = findChild(window, "Flyview")
            bench.disconnectVehicle()
            Driver.pause(testCase)
            mouseClick(findChild(flyview, "armButton"))
            var question = findChild(flyview, "flyviewNotConnectedMessagebox")
            tryCompare(question, "opened", true)
            compare(question.messageDescription, "Drone is not connected! Do you want to connect the drone?")
            yes(question) // Yes, clicked: no key answers it
            tryCompare(question, "visible", false)
            tryCompare(findChild(window, "mainWindowSerialPort"), "opened", true)
            findChild(window, "mainWindowSerialPort").close()
        }

        property int vehicleMode: -1
        Timer {
            interval: 20
            running: true
            repeat: true
            onTriggered: testCase.vehicleMode = bench.vehicleCustomMode()
        }

        // Pictures of the page in both themes, when asked for.
        function test_zz_shots() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                page.destroy()
                bench.applyTheme(themes[i])
                var component = Qt.createComponent("qrc:/Flyview/Flyview.qml")
                page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
                // Figures of a flight under way.
                bench.holdClock()
                SettingsHandler.setHomeLatLongAlt(48.1, 11.5, 500)
                verify(bench.moveVehicle(48.1, 11.5, 0))
                var figures = child("flightFigures")
                figures.start()
                figures.stop()
                verify(bench.moveVehicle(48.1012, 11.5007, 23500))
                bench.advanceClock(754)
                figures.tick()
                press("armButton")
                tryCompare(child("armConfirmationMessagebox"), "opened", true)
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/flyview-" + (themes[i] ? "dark" : "light") + ".png")
                child("armConfirmationMessagebox").hide()
                tryCompare(child("armConfirmationMessagebox"), "visible", false)
            }
            bench.applyTheme(false)
        }
    }
}
