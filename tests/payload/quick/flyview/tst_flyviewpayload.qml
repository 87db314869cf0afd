import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import CommandSenderLib 1.0
import CameraGimbleControllerLib 1.0
import StyleGlobalConstsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The fly view's payload over the real back end and the simulated vehicle on
// TCP (gimbal on outputs 10 and 11 and RC channels 9 and 10, obstacle
// sensors, radio): the obstacle markers moving and hiding with DISTANCE_SENSOR
// readings, the capture and drone-video buttons' commands in order, the gimbal
// panel's switch and slider bounds, and a slider drag ending with its last
// value on the wire. Screenshots in both themes when SKYHOLD_SHOT_DIR is set.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "FlyViewPayload"
        when: windowShown

        readonly property int kCommandLong: 76
        readonly property int kOverride: 70
        readonly property int kVideoStart: 2500
        readonly property int kDigicam: 203
        readonly property int kCaptureStatus: 527
        property var page: null

        function connect() {
            verify(bench.connectVehicle({
                "FRAME_CLASS": 1,
                "SERVO10_FUNCTION": 7, "SERVO10_MIN": 1000, "SERVO10_MAX": 2000,
                "SERVO11_FUNCTION": 6, "SERVO11_MIN": 1050, "SERVO11_MAX": 1800,
                "RC9_OPTION": 213, "RC10_OPTION": 214
            }))
            // The gimbal's values come from the second RC_CHANNELS on.
            verify(bench.sendChannels(0))
            verify(bench.sendChannels(0))
        }

        function initTestCase() {
            connect()
        }

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                connect()
            bench.setScreen(1920, 1080)
            bench.holdOverrides(0)
            var component = Qt.createComponent("qrc:/Flyview/Flyview.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            verify(bench.drain())
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function sent(msgId) {
            verify(bench.drain())
            return bench.received().filter(function(r) { return r.msgId === msgId })
        }

        function switchOn() {
            var toggle = child("gimbalSwitch")
            if (!toggle.checked)
                mouseClick(toggle)
            verify(toggle.checked)
            tryCompare(child("gimbalSliders"), "visible", true)
        }

        function test_markersMoveAndHide() {
            for (var i = 0; i < 8; ++i) {
                verify(!child("obstacleMarker" + i).visible)
                compare(child("obstacleMarker" + i).status, Image.Ready)
            }
            verify(bench.sendDistance(2, 300))
            var right = child("obstacleMarker2")
            verify(right.visible)
            fuzzyCompare(right.x, 135.72, 0.01)
            fuzzyCompare(right.y, 117.45, 0.01)
            fuzzyCompare(right.rotation, 100, 0.001)
            verify(bench.sendDistance(0, 300))
            var ahead = child("obstacleMarker0")
            verify(ahead.visible)
            fuzzyCompare(ahead.y, 49.95, 0.01)
            // Closer: the marker moves towards the vehicle.
            verify(bench.sendDistance(2, 150))
            verify(right.x < 135.72)
            // A reading nothing answers: only its own sector's marker goes.
            verify(bench.sendDistance(2, 1200))
            verify(!right.visible)
            verify(ahead.visible)
            // A downward sensor is not an obstacle around the vehicle.
            verify(bench.sendDistance(25, 300))
            for (var k = 1; k < 8; ++k)
                verify(!child("obstacleMarker" + k).visible)
        }

        // The farthest reading of every sector draws its arc inside the
        // radar's frame, however the arc is turned.
        function test_arcsInsideTheFrame() {
            var frame = child("obstacleArea")
            for (var sector = 0; sector < 8; ++sector) {
                verify(bench.sendDistance(sector, 999))
                verify(child("obstacleMarker" + sector).visible)
                var arc = child("obstacleArc" + sector)
                var corners = [[0, 0], [arc.width, 0], [0, arc.height], [arc.width, arc.height]]
                for (var c = 0; c < 4; ++c) {
                    var p = arc.mapToItem(frame, corners[c][0], corners[c][1])
                    verify(p.x >= 0 && p.x <= frame.width && p.y >= 0 && p.y <= frame.height,
                           "sector " + sector + " corner " + c + " at " + p.x + "," + p.y
                           + " of " + frame.width + "x" + frame.height)
                }
            }
            for (var k = 0; k < 8; ++k)
                verify(bench.sendDistance(k, 1200))
        }

        function test_captureButton() {
            mouseClick(child("cameraCaptureButton"))
            var commands = sent(kCommandLong)
            compare(commands.length, 1)
            compare(commands[0].command, kDigicam)
            compare(commands[0].compid, 0)
        }

        // A refusal of the camera's commands is said once, naming the
        // command, by the outcome line; the page opens no generic box beside it.
        function test_cameraRefusalShown_data() {
            return [{ tag: "capture", button: "cameraCaptureButton", what: "camera control" },
                    { tag: "drone video", button: "droneVideoButton", what: "start video recording" }]
        }

        function test_cameraRefusalShown(data) {
            CommandSender.dismissEnds()
            bench.setCommandResult(3)
            mouseClick(child(data.button))
            var said = "The vehicle refused: " + data.what + ". Its answer: not supported by this vehicle."
            tryVerify(function() {
                return CommandSender.shownEnds.some(function(e) { return e.text === said })
            }, 5000, JSON.stringify(CommandSender.shownEnds))
            verify(findChild(page, "payloadRefusedMessage") === null)
            bench.setCommandResult(0)
        }

        function test_videoButtonThreeCommandsInOrder() {
            mouseClick(child("droneVideoButton"))
            var commands = sent(kCommandLong)
            compare(commands.map(function(c) { return c.command }), [kVideoStart, kDigicam, kCaptureStatus])
            compare(commands.map(function(c) { return c.compid }), [190, 190, 190])
        }

        function test_gimbalPanel() {
            verify(bench.sendChannels(0)) // whatever an earlier override left
            var toggle = child("gimbalSwitch")
            verify(!toggle.checked)
            verify(!child("gimbalSliders").visible)
            switchOn()
            var pitch = child("gimbalPitchSlider")
            var yaw = child("gimbalYawSlider")
            compare(pitch.from, 1000)
            compare(pitch.to, 2000)
            compare(yaw.from, 1050)
            compare(yaw.to, 1800)
            // The gimbal channels' values as the vehicle reports them.
            compare(Math.round(pitch.value), 1090)
            compare(Math.round(yaw.value), 1100)
            compare(pitch.sliderValueText, "1090")
            // The vehicle gives the roll no RC channel: no value, no handle to read.
            var roll = child("gimbalRollSlider")
            compare(roll.sliderValueText, "No RC channel")
            compare(roll.handlerColor, StyleGlobalConsts.getTransparentColor())
            verify(bench.sendChannels(7))
            tryCompare(pitch, "value", 1097)
            compare(sent(kOverride).length, 0)
        }

        // The vehicle's meanings of the mount functions: 212 puts the roll
        // on a channel (its value shown), 163 is the mount's lock and gives
        // the roll no channel.
        function test_rollChannelFollowsTheVehicle_data() {
            return [
                { tag: "212 Mount1 Roll", option: 212, shown: "1110" },
                { tag: "163 Mount Lock", option: 163, shown: "No RC channel" }
            ]
        }

        function test_rollChannelFollowsTheVehicle(data) {
            verify(bench.connectVehicle({
                "FRAME_CLASS": 1,
                "SERVO9_FUNCTION": 8, "SERVO9_MIN": 1000, "SERVO9_MAX": 2000,
                "SERVO10_FUNCTION": 7, "SERVO10_MIN": 1000, "SERVO10_MAX": 2000,
                "SERVO11_FUNCTION": 6, "SERVO11_MIN": 1050, "SERVO11_MAX": 1800,
                "RC9_OPTION": 213, "RC10_OPTION": 214, "RC11_OPTION": data.option
            }))
            verify(bench.sendChannels(0))
            verify(bench.sendChannels(0))
            switchOn()
            var roll = child("gimbalRollSlider")
            tryCompare(roll, "sliderValueText", data.shown)
            compare(roll.hasChannel, data.option === 212)
            // The next cases' vehicle.
            connect()
        }

        // The open panel follows the vehicle's channel functions: another
        // station taking the roll function off its channel (or putting it
        // on) shows at once, without the panel being switched off and on.
        function test_openPanelFollowsRollOption() {
            verify(bench.connectVehicle({
                "FRAME_CLASS": 1,
                "SERVO9_FUNCTION": 8, "SERVO9_MIN": 1000, "SERVO9_MAX": 2000,
                "SERVO10_FUNCTION": 7, "SERVO10_MIN": 1000, "SERVO10_MAX": 2000,
                "SERVO11_FUNCTION": 6, "SERVO11_MIN": 1050, "SERVO11_MAX": 1800,
                "RC6_OPTION": 212, "RC9_OPTION": 213, "RC10_OPTION": 214
            }))
            verify(bench.sendChannels(0))
            verify(bench.sendChannels(0))
            switchOn()
            var roll = child("gimbalRollSlider")
            tryCompare(roll, "hasChannel", true)
            verify(bench.changeParameter("RC6_OPTION", 0))
            tryCompare(roll, "hasChannel", false)
            tryCompare(roll, "sliderValueText", "No RC channel")
            verify(bench.changeParameter("RC6_OPTION", 212))
            tryCompare(roll, "hasChannel", true)
            // The next cases' vehicle.
            connect()
        }

        function test_sliderDragEndsWithItsLastValue() {
            switchOn()
            var pitch = child("gimbalPitchSlider")
            var y = pitch.height / 2
            var started = Date.now()
            mousePress(pitch, pitch.leftPadding + 2, y)
            for (var x = pitch.width * 0.1; x <= pitch.width * 0.8; x += pitch.width * 0.02)
                mouseMove(pitch, x, y)
            mouseRelease(pitch, pitch.width * 0.8, y)
            var elapsed = Date.now() - started
            var last = Math.round(pitch.value)
            verify(last > 1500)
            var overrides = sent(kOverride)
            verify(overrides.length >= 1)
            // At most one per 100 ms while dragging, and the release's.
            verify(overrides.length <= Math.floor(elapsed / 100) + 2, overrides.length + " in " + elapsed + " ms")
            compare(overrides[overrides.length - 1].chan9, last)
            compare(overrides[overrides.length - 1].chan10, Math.round(child("gimbalYawSlider").value))
        }

        // While the pitch slider is dragged the radio's pan stick moves: the
        // override carries the pan slider's own value all the same.
        function test_dragKeepsThePanSliderValue() {
            verify(bench.sendChannels(0))
            switchOn()
            var pitch = child("gimbalPitchSlider")
            var yaw = child("gimbalYawSlider")
            tryCompare(yaw, "value", 1100)
            var y = pitch.height / 2
            mousePress(pitch, pitch.leftPadding + 2, y)
            mouseMove(pitch, pitch.width * 0.2, y)
            // The drag's first override waits for the vehicle's proof; the
            // rest of the drag follows it.
            tryVerify(function() { return sent(kOverride).length >= 1 }, 5000)
            verify(bench.sendChannels(300))
            for (var x = pitch.width * 0.25; x <= pitch.width * 0.7; x += pitch.width * 0.05)
                mouseMove(pitch, x, y)
            mouseRelease(pitch, pitch.width * 0.7, y)
            tryVerify(function() {
                var o = sent(kOverride)
                return o.length >= 2 && o[o.length - 1].chan9 === Math.round(pitch.value)
            }, 5000)
            var overrides = sent(kOverride)
            verify(overrides.length >= 2, overrides.length)
            compare(overrides.map(function(o) { return o.chan10 }).filter(function(v) { return v !== 1100 }), [])
            compare(overrides[overrides.length - 1].chan9, Math.round(pitch.value))
        }

        // The simulated mount follows the override on its tilt channel as a
        // stock one does; the vehicle's next RC_CHANNELS carry the override,
        // so the released slider stays where the operator left it.
        function test_dragTurnsTheGimbal() {
            bench.holdOverrides(3000)
            verify(bench.sendChannels(0))
            switchOn()
            var pitch = child("gimbalPitchSlider")
            var y = pitch.height / 2
            mousePress(pitch, pitch.leftPadding + 2, y)
            for (var x = pitch.width * 0.1; x <= pitch.width * 0.6; x += pitch.width * 0.05)
                mouseMove(pitch, x, y)
            mouseRelease(pitch, pitch.width * 0.6, y)
            var last = Math.round(pitch.value)
            var expected = -90 + Math.max(0, Math.min(1, (last - 1100) / 800)) * 110
            tryVerify(function() { return Math.abs(bench.gimbalPitch() - expected) < 0.01 }, 5000,
                      bench.gimbalPitch() + " for " + last)
            tryVerify(function() { return Math.abs(CameraGimbleController.gimbalPitch - expected) < 0.6 }, 5000,
                      CameraGimbleController.gimbalPitch + " for " + last)
            verify(bench.sendChannels(0))
            compare(Math.round(pitch.value), last)
        }

        // The streaming side is reachable from QML; no page starts a stream,
        // and without a stream key a start is refused.
        function test_streamingInterface() {
            compare(CameraGimbleController.isFFMPEGStreamingRunning(), 0)
            compare(CameraGimbleController.getDroneVideoStreamKey(), "")
            compare(CameraGimbleController.startFFMPEGStreaming("/dev/video0"), -1)
            compare(CameraGimbleController.isFFMPEGStreamingRunning(), 0)
            CameraGimbleController.setCameraId("/dev/video0", 0)
            compare(CameraGimbleController.getCameraId(), "/dev/video0")
            compare(CameraGimbleController.getCameraCurretIndex(), 0)
        }

        function test_screenshots() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            var sizes = [[1920, 1080], [1366, 768]]
            for (var z = 0; z < sizes.length; ++z) {
                bench.setScreen(sizes[z][0], sizes[z][1])
                for (var t = 0; t < themes.length; ++t) {
                    bench.applyTheme(themes[t])
                    var component = Qt.createComponent("qrc:/Flyview/Flyview.qml")
                    var shown = createTemporaryObject(component, stage, { width: sizes[z][0], height: sizes[z][1] - 80 })
                    page = shown
                    switchOn()
                    verify(bench.sendDistance(0, 300))
                    verify(bench.sendDistance(2, 500))
                    verify(bench.sendDistance(5, 200))
                    wait(50)
                    // The item drawn whole, whatever the test window's size.
                    var saved = false
                    var file = bench.shotDir() + "/flyview-payload-" + sizes[z][0] + "-"
                               + (themes[t] ? "dark" : "light") + ".png"
                    shown.grabToImage(function(result) { result.saveToFile(file); saved = true })
                    tryVerify(function() { return saved }, 5000)
                    shown.destroy()
                }
            }
            bench.setScreen(1920, 1080)
            bench.applyTheme(false)
        }
    }
}
