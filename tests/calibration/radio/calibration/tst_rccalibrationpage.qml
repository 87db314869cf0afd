import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import "../../../connection/Driver.js" as Driver
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The "RC Calibration" tab over the real back end and the simulated vehicle
// on TCP: the status line, the sixteen captioned bars, and the calibration's
// message boxes from Calibrate to the outcome with what it wrote and the
// detected-values text (nothing written for sticks left alone, nothing
// written twice); and the tab container around it.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "RcCalibrationPage"
        when: windowShown

        readonly property int kParamSet: 23
        property var page: null

        function open(changes) {
            var params = { "FRAME_CLASS": 1, "RC6_OPTION": 15, "RC8_OPTION": 56, "RCMAP_ROLL": 1,
                           "RCMAP_PITCH": 2, "RCMAP_THROTTLE": 3, "RCMAP_YAW": 4 }
            openWith(params, changes, false)
        }

        // A PX4 vehicle: its sticks and switches by RC_MAP_*, no RCn_OPTION.
        function openPx4(changes) {
            var params = { "RC_MAP_ROLL": 1, "RC_MAP_PITCH": 2, "RC_MAP_THROTTLE": 3, "RC_MAP_YAW": 4,
                           "RC_MAP_KILL_SW": 5, "RC_MAP_AUX1": 6, "RC_MAP_ARM_SW": 7, "RC_MAP_RETURN_SW": 8 }
            openWith(params, changes, true)
        }

        function openWith(params, changes, px4) {
            // The calibration writes each channel's trim too: a name the
            // vehicle never reported would not be sent at all.
            for (var n = 1; n <= 8; ++n) {
                params["RC" + n + "_MIN"] = 1000
                params["RC" + n + "_MAX"] = 2000
                params["RC" + n + "_TRIM"] = 1500
            }
            for (var c in changes)
                params[c] = changes[c]
            verify(px4 ? bench.connectPx4Vehicle(params) : bench.connectVehicle(params))
            verify(bench.sendChannels(centred()))
            var component = Qt.createComponent("qrc:/Base/RcCalibration/RcChannelMonitor.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            verify(bench.drain())
            bench.clearReceived()
        }

        function centred() { return [1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500] }
        function ends(low) {
            var pwm = []
            for (var n = 1; n <= 8; ++n)
                pwm.push(low ? 1000 + n : 2000 - n)
            return pwm
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            verify(bench.drain())
            return bench.received().filter(function(r) { return r.msgId === kParamSet })
                .map(function(r) { return r.name + "=" + r.value })
        }

        // The visible button of an item's tree whose text is this.
        function buttonWithText(item, text) {
            if (item.visible && item.text === text && item.clicked !== undefined)
                return item
            var kids = item.children
            for (var i = 0; i < kids.length; ++i) {
                var found = buttonWithText(kids[i], text)
                if (found)
                    return found
            }
            return null
        }

        // The box's text, then its OK as the operator presses it.
        function acceptBox() {
            var box = child("rcCalMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            var ok = buttonWithText(box.contentItem, "Ok")
            verify(ok !== null, "no OK under: " + text)
            Driver.pause(testCase)
            mouseClick(ok)
            return text
        }

        function test_status_data() {
            return [
                { tag: "calibrated", changes: {}, text: "Radio is calibrated", required: false },
                { tag: "frame class 0", changes: { "FRAME_CLASS": 0 }, text: "Radio calibration required", required: true },
                { tag: "a minimum and a maximum out", changes: { "RC2_MIN": 1400, "RC7_MAX": 1600 },
                  text: "Radio calibration required", required: true }
            ]
        }

        function test_status(data) {
            open(data.changes)
            compare(child("rcStatusText").text, data.text)
            compare(page.statusRequired, data.required)
            verify(page.statusTimer.running)
        }

        function test_bars() {
            open({ "RC7_OPTION": 0 })
            verify(bench.sendChannels([1101, 1202, 1303, 1404, 1505, 1606, 1707, 1808]))
            tryCompare(child("channelBar1"), "value", 1101)
            compare(child("channelBar6").value, 1606)
            compare(child("channelBar8").value, 1808)
            // Beyond the receiver's eight channels: no value.
            compare(child("channelBar16").value, -1)
            compare(findChild(child("channelBar16"), "barValue").text, "")
            compare(child("channelBar1").caption, "Channel 1")
            compare(child("channelBar16").caption, "Channel 16")
            compare(child("channelBar6").functionName, "Sprayer Enable")
            compare(child("channelBar8").functionName, "LOITER Mode")
            // A channel the vehicle gives no function repeats no other's.
            compare(child("channelBar7").functionName, "Not Assigned")
            // One whose option the vehicle never reported is named by
            // nothing: no "Not Assigned" the vehicle never said.
            compare(child("channelBar9").functionName, "")
        }

        // The sticks and the mode switch are named as the dashboard and the
        // radio settings name them: by the channels the vehicle reads them from.
        function test_roleNames_data() {
            return [
                { tag: "stock map", changes: { "FLTMODE_CH": 5 },
                  names: ["Roll", "Pitch", "Throttle", "Yaw", "Flight Modes", "Sprayer Enable"] },
                { tag: "moved", changes: { "RCMAP_ROLL": 2, "RCMAP_PITCH": 1, "FLTMODE_CH": 7 },
                  names: ["Pitch", "Roll", "Throttle", "Yaw", "", "Sprayer Enable", "Flight Modes"] }
            ]
        }

        function test_roleNames(data) {
            open(data.changes)
            for (var n = 0; n < data.names.length; ++n)
                tryCompare(child("channelBar" + (n + 1)), "functionName", data.names[n])
        }

        // PX4 names its switches by RC_MAP_*: each channel says the switch
        // the vehicle reads from it, and a channel it maps nothing to says
        // nothing.
        function test_px4SwitchNames() {
            openPx4({})
            var names = ["Roll", "Pitch", "Throttle", "Yaw", "Kill Switch", "AUX 1", "Arm Switch", "Return Switch", ""]
            for (var n = 0; n < names.length; ++n)
                tryCompare(child("channelBar" + (n + 1)), "functionName", names[n])
        }

        // A calibration of channels 1 to 8 with only these moved to both
        // ends, the rest left at 1510: the words at its end (the last
        // box of a run that writes is the detected values).
        function calibrateMoving(moved) {
            var low = [], high = []
            for (var n = 1; n <= 8; ++n) {
                low.push(moved.indexOf(n) >= 0 ? 1000 : 1510)
                high.push(moved.indexOf(n) >= 0 ? 2000 : 1510)
            }
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            acceptBox()
            acceptBox()
            verify(bench.sendChannels(low))
            verify(bench.sendChannels(high))
            verify(bench.sendChannels([1510, 1510, 1510, 1510, 1510, 1510, 1510, 1510]))
            Driver.pause(testCase)
            mouseClick(child("clickWhenDoneButton"))
            acceptBox()
            return acceptBox()
        }

        // The sticks asked for are those the PX4 vehicle maps: a stick it
        // maps to no channel (RC_MAP_THROTTLE 0) is not demanded, one it
        // maps is.
        function test_px4StickMap_data() {
            return [
                { tag: "throttle on no channel", changes: { "RC_MAP_THROTTLE": 0 }, written: [1, 2, 4],
                  says: "RC calibration completed. Detected channel count is 8\n"
                        + LocalStrings.getLocalTextValue("rcCalChannelsKept").arg("3, 5, 6, 7, 8") },
                { tag: "throttle on channel 3, left alone", changes: {}, written: [],
                  says: LocalStrings.getLocalTextValue("rcCalSticksNotMoved").arg("3") }
            ]
        }

        function test_px4StickMap(data) {
            openPx4(data.changes)
            compare(calibrateMoving([1, 2, 4]), data.says)
            if (data.written.length > 0)
                acceptBox()
            tryCompare(page, "calibrationStep", 0)
            var expected = []
            data.written.forEach(function(n) {
                expected.push("RC" + n + "_MIN=1000", "RC" + n + "_MAX=2000", "RC" + n + "_TRIM=1510")
            })
            compare(writes(), expected)
        }

        // Another station changes the vehicle's map while the page is open:
        // the channels' names follow at once, and the calibration asks for
        // the sticks where the vehicle has them at the click.
        function test_followsTheVehicleMap() {
            openPx4({})
            tryCompare(child("channelBar3"), "functionName", "Throttle")
            verify(bench.reportVehicleValue("RC_MAP_THROTTLE", 0))
            tryCompare(child("channelBar3"), "functionName", "")
            verify(bench.reportVehicleValue("RC_MAP_KILL_SW", 3))
            tryCompare(child("channelBar3"), "functionName", "Kill Switch")
            tryCompare(child("channelBar5"), "functionName", "")
            verify(bench.reportVehicleValue("RC_MAP_ROLL", 5))
            tryCompare(child("channelBar5"), "functionName", "Roll")
            compare(child("channelBar1").functionName, "")
            // Roll now on 5, throttle on none: 2, 4 and 5 are the sticks.
            compare(calibrateMoving([2, 4, 5]), "RC calibration completed. Detected channel count is 8\n"
                    + LocalStrings.getLocalTextValue("rcCalChannelsKept").arg("1, 3, 6, 7, 8"))
            acceptBox()
            tryCompare(page, "calibrationStep", 0)
            compare(writes().length, 9)
        }

        function test_calibration() {
            open({})
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            compare(child("calibrateButton").visible, false)
            compare(child("rcStatusText").text, "")
            verify(page.samplingTimer.running)
            verify(!page.statusTimer.running)
            compare(acceptBox(), "Ensure your transmitter is on and receiver is powered and connected.\n"
                                 + "Ensure your motor does not have power no props.")
            compare(acceptBox(), "Click ok and move all RC sticks and switches to their extreme position. \n"
                                 + "Reset all transmitter trims to center.")
            // The sticks to their ends and back, quicker than the page's ticks.
            verify(bench.sendChannels(ends(true)))
            verify(bench.sendChannels(ends(false)))
            verify(bench.sendChannels([1490, 1491, 1492, 1493, 1494, 1495, 1496, 1497]))
            var done = child("clickWhenDoneButton")
            tryCompare(done, "visible", true)
            compare(done.textBtn, "Click When Done")
            Driver.pause(testCase)
            mouseClick(done)
            compare(acceptBox(), "Ensure all your sticks are centered and throttle is down, click Ok to continue.")
            compare(acceptBox(), "RC calibration completed. Detected channel count is 8")
            var expected = []
            for (var n = 1; n <= 8; ++n)
                expected.push("RC" + n + "_MIN=" + (1000 + n), "RC" + n + "_MAX=" + (2000 - n),
                              "RC" + n + "_TRIM=" + (1489 + n))
            compare(writes(), expected)
            var detected = "Here are the detected RC values of following channels:<br> Channel No : <\t>Min | Max<br>"
            for (var r = 1; r <= 8; ++r)
                detected += "<br>Channel - " + r + " : <\t>" + (1000 + r) + " | " + (2000 - r) + (r === 1 ? "   " : "")
                            + "            Channel - " + (r + 8) + " : <\t>"
            compare(acceptBox(), detected)
            tryCompare(child("rcCalMessage"), "visible", false)
            verify(!page.samplingTimer.running)
            // The run is over and says so; another write needs a new run.
            compare(page.calibrationStep, 0)
            compare(child("rcCalOutcomeText").text, LocalStrings.getLocalTextValue("rcCalSaved"))
            verify(!done.visible)
            verify(child("calibrateButton").visible)
            verify(page.statusTimer.running)
            compare(writes().length, 24, "written once")
        }

        // A receiver streaming the same values (the sticks never moved):
        // nothing is written, the vehicle keeps its calibration, the words
        // name the channels that did not move, and only a new Calibrate
        // starts again. With the sticks moved and a switch left alone, the
        // switch keeps the vehicle's values and is named.
        function test_noTravel_data() {
            var still = [1510, 1510, 1510, 1510, 1510, 1510, 1510, 1510]
            var sticks = [1000, 1000, 1000, 1000, 1510, 1510, 1510, 1510]
            var sticksHigh = [2000, 2000, 2000, 2000, 1510, 1510, 1510, 1510]
            return [
                { tag: "constant channels", low: still, high: still, written: [],
                  says: LocalStrings.getLocalTextValue("rcCalSticksNotMoved").arg("1, 2, 3, 4") },
                { tag: "switches left alone", low: sticks, high: sticksHigh,
                  written: [1, 2, 3, 4],
                  says: "RC calibration completed. Detected channel count is 8\n"
                        + LocalStrings.getLocalTextValue("rcCalChannelsKept").arg("5, 6, 7, 8") }
            ]
        }

        function test_noTravel(data) {
            open({})
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            acceptBox()
            acceptBox()
            verify(bench.sendChannels(data.low))
            verify(bench.sendChannels(data.high))
            verify(bench.sendChannels([1510, 1510, 1510, 1510, 1510, 1510, 1510, 1510]))
            Driver.pause(testCase)
            mouseClick(child("clickWhenDoneButton"))
            acceptBox()
            compare(acceptBox(), data.says)
            if (data.written.length > 0)
                acceptBox()
            tryCompare(page, "calibrationStep", 0)
            var expected = []
            data.written.forEach(function(n) {
                expected.push("RC" + n + "_MIN=1000", "RC" + n + "_MAX=2000", "RC" + n + "_TRIM=1510")
            })
            // The vehicle is sent nothing of the channels that did not move.
            compare(writes(), expected)
            verify(child("rcCalOutcomeText").text !== "")
            verify(child("calibrateButton").visible)
            verify(!child("clickWhenDoneButton").visible)
            if (bench.shotDir() !== "" && data.written.length === 0) {
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/rccalibration-no-travel.png")
            }
        }

        // A vehicle that takes none of the values: no "completed", the
        // values not confirmed named, and the next OK ends the calibration.
        function test_calibrationNotConfirmed() {
            bench.setEchoWaitMs(300)
            open({})
            bench.setEchoWaitMs(3000)
            bench.ignoreWrites()
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            acceptBox()
            acceptBox()
            verify(bench.sendChannels(ends(true)))
            verify(bench.sendChannels(ends(false)))
            verify(bench.sendChannels(centred()))
            var done = child("clickWhenDoneButton")
            tryCompare(done, "visible", true)
            Driver.pause(testCase)
            mouseClick(done)
            acceptBox()
            var said = acceptBox()
            verify(said.indexOf("The vehicle did not confirm: RC1_MIN, RC1_MAX, RC1_TRIM") === 0, said)
            verify(said.indexOf("RC calibration completed") < 0, said)
            tryCompare(child("rcCalMessage"), "visible", false)
            verify(!page.samplingTimer.running)
            // The page says what happened, and no button writes the same
            // capture again: only a new Calibrate, from its first box.
            compare(page.calibrationStep, 0)
            compare(child("rcCalOutcomeText").text, LocalStrings.getLocalTextValue("rcCalNotConfirmed"))
            verify(child("calibrateButton").visible)
            verify(!done.visible)
            var sent = writes().length
            compare(sent, 24)
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            compare(child("rcCalOutcomeText").text, "")
            acceptBox()
            acceptBox()
            compare(writes().length, sent, "a new run writes nothing before its own Click When Done")
            Driver.pause(testCase)
            mouseClick(child("rcCalCancelButton"))
        }

        // Cancel after Calibrate: the calibration stops, nothing is written
        // and the page says so; the next Calibrate starts over.
        function test_cancelWritesNothing() {
            open({})
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            acceptBox()
            acceptBox()
            verify(bench.sendChannels(ends(true)))
            verify(bench.sendChannels(ends(false)))
            tryCompare(child("rcCalCancelButton"), "visible", true)
            Driver.pause(testCase)
            mouseClick(child("rcCalCancelButton"))
            compare(page.calibrationStep, 0)
            compare(child("rcStatusText").text, LocalStrings.getLocalTextValue("rcCalCancelled"))
            verify(!page.samplingTimer.running)
            verify(child("calibrateButton").visible)
            verify(!child("rcCalCancelButton").visible)
            compare(writes(), [])
        }

        // The link goes before the write: the calibration stops unwritten
        // and says why, and the next vehicle's calibration starts from its
        // own sticks, nothing of the last one's capture.
        function test_linkLostBeforeTheWrite() {
            open({})
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            acceptBox()
            acceptBox()
            verify(bench.sendChannels(ends(true)))
            verify(bench.sendChannels(ends(false)))
            tryCompare(child("clickWhenDoneButton"), "visible", true)
            bench.disconnectVehicle()
            tryCompare(page, "calibrationStep", 0)
            compare(child("rcStatusText").text, LocalStrings.getLocalTextValue("rcCalLinkLost"))
            verify(page.statusRequired)
            verify(!page.samplingTimer.running)
            verify(!child("rcCalMessage").visible)
            verify(child("calibrateButton").visible)
            verify(!child("clickWhenDoneButton").visible)
            // Nor do the bars keep the values of the vehicle that left.
            compare(child("channelBar1").value, -1)
            compare(child("channelBar8").value, -1)
            if (bench.shotDir() !== "") {
                // The same state in each theme, on a page made in it.
                var themes = [false, true]
                for (var i = 0; i < themes.length; ++i) {
                    bench.applyTheme(themes[i])
                    open({})
                    mouseClick(child("calibrateButton"))
                    acceptBox()
                    acceptBox()
                    bench.disconnectVehicle()
                    tryCompare(page, "calibrationStep", 0)
                    wait(300)
                    grabImage(stage.parent).save(bench.shotDir() + "/rccalibration-link-lost-"
                                                 + (themes[i] ? "dark" : "light") + ".png")
                }
                bench.applyTheme(false)
            }

            // A second run on the next vehicle: only its own sticks count.
            open({})
            Driver.pause(testCase)
            mouseClick(child("calibrateButton"))
            acceptBox()
            acceptBox()
            verify(bench.sendChannels([1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100]))
            verify(bench.sendChannels([1900, 1900, 1900, 1900, 1900, 1900, 1900, 1900]))
            verify(bench.sendChannels(centred()))
            Driver.pause(testCase)
            mouseClick(child("clickWhenDoneButton"))
            acceptBox()
            tryCompare(child("rcCalMessage"), "opened", true)
            var expected = []
            for (var n = 1; n <= 8; ++n)
                expected.push("RC" + n + "_MIN=1100", "RC" + n + "_MAX=1900", "RC" + n + "_TRIM=1500")
            compare(writes(), expected)
        }

        // The tab container: the calibration first, each tab a new page
        // that has read its values.
        function test_tabs() {
            verify(bench.connectVehicle({ "FRAME_CLASS": 1, "THR_DZ": 42 }))
            var component = Qt.createComponent("qrc:/Base/RcCalibration/RcCalibrationSetup.qml")
            compare(component.status, Component.Ready, component.errorString())
            var setup = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            var stack = setup.tabbar.stack
            tryVerify(function() { return stack.currentItem && stack.currentItem.objectName === "RcChannelMonitor" })
            var first = stack.currentItem
            verify(first.statusTimer.running)
            compare(setup.tabbar.modelData.map(function(t) { return t.name }), ["RC Calibration", "RC Settings"])
            Driver.pause(testCase)
            mouseClick(findChild(setup, "tab_1"))
            tryVerify(function() { return stack.currentItem.objectName === "AttitudeChannelSettings" })
            compare(findChild(stack.currentItem, "deadZoneField").text, "42")
            compare(stack.depth, 1)
            Driver.pause(testCase)
            mouseClick(findChild(setup, "tab_0"))
            tryVerify(function() { return stack.currentItem.objectName === "RcChannelMonitor" })
            verify(stack.currentItem !== first)
        }

        // The channel pop-up: channels 5 to 16 with their functions as the
        // vehicle has them when it opens.
        function test_channelPopup() {
            open({})
            var component = Qt.createComponent("qrc:/GenericComp/GenericRCChannSelect.qml")
            compare(component.status, Component.Ready, component.errorString())
            var popup = createTemporaryObject(component, stage)
            var chosen = createTemporaryObject(spyComponent, testCase, { target: popup, signalName: "channelChosen" })
            popup.showRcChan()
            tryCompare(popup, "opened", true)
            compare(findChild(popup.contentItem, "rcChannel_4"), null)
            compare(findChild(popup.contentItem, "rcChannel_6").textBtn, "Channel 6")
            compare(findChild(popup.contentItem, "rcFunction_6").text, "Sprayer Enable")
            compare(findChild(popup.contentItem, "rcFunction_8").text, "LOITER Mode")
            compare(findChild(popup.contentItem, "rcFunction_16").text, "")
            Driver.pause(testCase)
            mouseClick(findChild(popup.contentItem, "rcChannel_8"))
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], 8)
            tryCompare(popup, "visible", false)
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function test_zz_shots() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                bench.applyTheme(themes[i])
                open({})
                verify(bench.sendChannels([1101, 1202, 1303, 1404, 1505, 1606, 1707, 1808]))
                wait(300)
                grabImage(stage.parent).save(bench.shotDir() + "/rcmonitor-" + (themes[i] ? "dark" : "light") + ".png")
                child("rcCalMessage").messageDescription = page.detectedValues()
                child("rcCalMessage").show()
                wait(500)
                grabImage(stage.parent).save(bench.shotDir() + "/rcdetected-" + (themes[i] ? "dark" : "light") + ".png")
                child("rcCalMessage").hide()
            }
            bench.applyTheme(false)
        }
    }
}
