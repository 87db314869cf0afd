import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import "../../../connection/Driver.js" as Driver
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The "RC Settings" tab over the real back end and the simulated vehicle on
// TCP: what refresh shows, what Update writes (only what the operator
// changed, in the page's order: dead zone, safety switch, signal strength,
// failsafe, flight modes), the dead-zone check that writes nothing at all,
// and the attitude bars.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "RcSettings"
        when: windowShown

        readonly property int kParamSet: 23
        property var page: null
        readonly property var vehicle: ({ "FRAME_CLASS": 1, "THR_DZ": 100, "PILOT_THR_BHV": 0,
                                          "FS_THR_ENABLE": 4, "RSSI_TYPE": 2, "RSSI_CHANNEL": 5,
                                          "RSSI_CHAN_LOW": 1000, "RSSI_CHAN_HIGH": 2000,
                                          "FLTMODE1": 0, "FLTMODE2": 5, "FLTMODE3": 6,
                                          "FLTMODE4": 6, "FLTMODE5": 9, "FLTMODE6": 9,
                                          "FLTMODE_CH": 5, "RCMAP_ROLL": 1, "RCMAP_PITCH": 2,
                                          "RCMAP_THROTTLE": 3, "RCMAP_YAW": 4 })

        // The page over a vehicle with these values in place of the defaults.
        function open(changes) {
            var params = {}
            for (var k in vehicle)
                params[k] = vehicle[k]
            // null: the vehicle lacks the name.
            for (var c in changes) {
                if (changes[c] === null)
                    delete params[c]
                else
                    params[c] = changes[c]
            }
            verify(bench.connectVehicle(params))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            var component = Qt.createComponent("qrc:/Base/RcCalibration/AttitudeChannelSettings.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            verify(bench.drain())
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            verify(bench.drain())
            return bench.received().filter(function(r) { return r.msgId === kParamSet })
                .map(function(r) { return r.name + "=" + r.value })
        }

        function pressUpdate() {
            Driver.pause(testCase)
            mouseClick(child("updateButton"))
            var box = child("attitudePageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            tryCompare(box, "visible", false)
            return text
        }

        // Opens the chooser and clicks the entry, scrolled into view.
        function pickEntry(chooser, index) {
            Driver.pause(testCase)
            mouseClick(chooser, chooser.width - chooser.height * 0.4, chooser.height / 2)
            tryCompare(chooser.popup, "opened", true)
            var list = chooser.popup.contentItem
            list.positionViewAtIndex(index, ListView.Contain)
            tryVerify(function() { return list.itemAtIndex(index) !== null })
            Driver.pause(testCase)
            mouseClick(list.itemAtIndex(index))
            tryCompare(chooser.popup, "visible", false)
            compare(chooser.currentIndex, index)
        }

        function test_refreshShows() {
            open({ "FS_THR_ENABLE": 1 })
            compare(child("deadZoneField").text, "100")
            compare(child("safetySwitch").checked, false)
            verify(child("failsafe_1").checked)
            compare(child("rssiTypeBox").currentIndex, 2)
            compare(child("rssiTypeBox").displayText, "RCChannelPwmValue")
            compare(child("rssiChannelBox").displayText, "Channel 5")
            compare(child("rssiLowField").text, "1000")
            compare(child("rssiHighField").text, "2000")
            // The metadata's ranges, stated under the fields.
            compare(child("deadZoneField").shownRange, "[Min 0 - Max 300]")
            compare(child("rssiLowField").shownRange, "[Min 0 - Max 2000]")
            // PWM widths are microseconds.
            compare(child("rssiLowField").unitText, "\u00b5s")
            compare(child("rssiHighField").unitText, "\u00b5s")
            compare(page.throttleChannel, 3)
            compare(page.rollChannel, 1)
        }

        function test_deadZone_data() {
            return [
                { tag: "300 accepted", text: "300", ok: true },
                { tag: "301", text: "301", ok: false },
                { tag: "-1", text: "-1", ok: false },
                { tag: "empty", text: "", ok: false },
                { tag: "a fraction", text: "10.5", ok: false,
                  said: "Mid Deadzone Throttle is incorrect: it takes a whole number, and 10.5 is not one." },
                { tag: "0 accepted", text: "0", ok: true }
            ]
        }

        function test_deadZone(data) {
            open({})
            Driver.typeInto(testCase, child("deadZoneField"), data.text)
            compare(child("deadZoneField").text, data.text)
            if (data.ok) {
                compare(pressUpdate(), "Parameters are sent to device")
                compare(writes(), data.text === "100" ? [] : ["THR_DZ=" + data.text])
            } else {
                compare(pressUpdate(), data.said !== undefined ? data.said
                                                       : "Mid Deadzone Throttle is incorrect. Please enter a value within [Min 0 - Max 300].")
                compare(writes(), [])
            }
        }

        function test_failsafe_data() {
            return [
                // 2 is documented as removed from current copter firmware:
                // not offered; a vehicle holding it is said, never rewritten.
                { tag: "2 removed: checks nothing and is said", value: 2, checked: "", written: [],
                  said: "Vehicle: 2 (Enabled Continue with Mission in Auto Mode (Removed in 4.0+))" },
                { tag: "4 is SmartRTL or RTL", value: 4, checked: "failsafe_4", written: [], said: "",
                  text: "Enabled always SmartRTL or RTL" },
                { tag: "5 is SmartRTL or Land", value: 5, checked: "failsafe_5", written: [], said: "",
                  text: "Enabled always SmartRTL or Land" },
                { tag: "7 is Brake or Land", value: 7, checked: "failsafe_7", written: [], said: "",
                  text: "Enabled always Brake or Land" }
            ]
        }

        // The choices are the copter documentation's, in its words, but the
        // removed one.
        function test_failsafe(data) {
            open({ "FS_THR_ENABLE": data.value })
            bench.setVehicleType("QuadCopter")
            var codes = [0, 1, 3, 4, 5, 6, 7]
            for (var i = 0; i < codes.length; ++i)
                compare(child("failsafe_" + codes[i]).checked, "failsafe_" + codes[i] === data.checked)
            compare(findChild(page, "failsafe_2"), null)
            compare(page.failsafeChanged, false)
            compare(child("failsafeVehicleText").text, data.said)
            compare(child("failsafeVehicleText").visible, data.said !== "")
            if (data.checked !== "")
                compare(child(data.checked).text, data.text)
            pressUpdate()
            compare(writes().filter(function(w) { return w.indexOf("FS_THR_ENABLE") === 0 }), data.written)
        }

        function test_failsafeChosen() {
            open({ "FS_THR_ENABLE": 4 })
            Driver.pause(testCase)
            mouseClick(child("failsafe_3"))
            pressUpdate()
            compare(writes().filter(function(w) { return w.indexOf("FS_THR_ENABLE") === 0 }), ["FS_THR_ENABLE=3"])
        }

        function test_safety_data() {
            return [
                { tag: "0 untouched", value: 0, toggle: false, written: [] },
                { tag: "1 untouched", value: 1, toggle: false, written: [] },
                { tag: "0 switched on", value: 0, toggle: true, written: ["PILOT_THR_BHV=1"] },
                // Switching off the mid-stick feedback is asked first: the
                // one question, no notice before it; Yes sends it and the
                // page reports after the answer, No sends nothing and the
                // switch shows the vehicle's value again.
                { tag: "1 switched off", value: 1, toggle: true, asked: "yes", written: ["PILOT_THR_BHV=0"],
                  said: "Parameters are sent to device", checked: false },
                { tag: "1 switched off, No", value: 1, toggle: true, asked: "no", written: [],
                  said: "PILOT_THR_BHV = 0 was not sent: you answered No.", checked: true }
            ]
        }

        function test_safety(data) {
            open({ "PILOT_THR_BHV": data.value })
            compare(child("safetySwitch").checked, data.value === 1)
            if (data.toggle) {
                Driver.pause(testCase)
                mouseClick(child("safetySwitch"))
            }
            if (data.asked !== undefined) {
                Driver.pause(testCase)
                mouseClick(child("updateButton"))
                tryVerify(function() { return WriteEffects.heldQuestion().indexOf("PILOT_THR_BHV = 0") === 0 },
                          5000, WriteEffects.heldQuestion())
                compare(child("attitudePageMessage").opened, false)
                compare(writes().filter(function(w) { return w.indexOf("PILOT_THR_BHV") === 0 }), [])
                if (data.asked === "yes")
                    WriteEffects.sendHeld()
                else
                    WriteEffects.refuseHeld()
                var box = child("attitudePageMessage")
                tryCompare(box, "opened", true)
                verify(box.messageDescription.indexOf(data.said) === 0, box.messageDescription)
                box.hide()
                tryCompare(box, "visible", false)
                compare(writes().filter(function(w) { return w.indexOf("PILOT_THR_BHV") === 0 }), data.written)
                tryCompare(child("safetySwitch"), "checked", data.checked)
                return
            }
            pressUpdate()
            compare(writes().filter(function(w) { return w.indexOf("PILOT_THR_BHV") === 0 }), data.written)
        }

        function test_rssiChannel_data() {
            return [
                { tag: "No Channel", index: 0, written: "RSSI_CHANNEL=0" },
                { tag: "Channel 16", index: 16, written: "RSSI_CHANNEL=16" }
            ]
        }

        function test_rssiChannel(data) {
            open({})
            pickEntry(child("rssiChannelBox"), data.index)
            pressUpdate()
            compare(writes(), data.index === 5 ? [] : [data.written])
        }

        // The RSSI fields take what their range hint shows, and nothing is
        // written while one holds anything else.
        function test_badRssiField_data() {
            return [
                { tag: "empty low", field: "rssiLowField", text: "", title: "RSSI PWM Low Value" },
                { tag: "low above 2000", field: "rssiLowField", text: "2001", title: "RSSI PWM Low Value" },
                { tag: "high 1e999", field: "rssiHighField", text: "1e999", title: "RSSI PWM High Value" },
                // Whole microseconds: a fraction is refused, never cut to 1500.
                { tag: "low 1500.7", field: "rssiLowField", text: "1500.7", title: "RSSI PWM Low Value",
                  said: "RSSI PWM Low Value is incorrect: it takes a whole number, and 1500.7 is not one." }
            ]
        }

        function test_badRssiField(data) {
            open({})
            Driver.typeInto(testCase, child(data.field), data.text)
            compare(child(data.field).text, data.text)
            compare(pressUpdate(), data.said !== undefined ? data.said
                                   : data.title + " is incorrect. Please enter a value within [Min 0 - Max 2000].")
            compare(writes(), [])
        }

        // Several changes at once: only they are written, in the page's order.
        function test_updateOrder() {
            open({ "PILOT_THR_BHV": 1, "FS_THR_ENABLE": 2 })
            Driver.pick(testCase, child("flightModeSelector1"), 1)
            pickEntry(child("rssiTypeBox"), 5)
            Driver.typeInto(testCase, child("rssiHighField"), "1900")
            Driver.pause(testCase)
            mouseClick(child("failsafe_1"))
            compare(pressUpdate(), "Parameters are sent to device")
            compare(writes(), ["RSSI_TYPE=5", "RSSI_CHAN_HIGH=1900", "FS_THR_ENABLE=1", "FLTMODE1=6", "FLTMODE2=6"])
        }

        // A write the vehicle never took goes back to its value in sight.
        function test_notTakenGoesBack() {
            bench.setEchoWaitMs(300)
            open({})
            bench.ignoreWrites()
            Driver.typeInto(testCase, child("deadZoneField"), "120")
            var said = pressUpdate()
            verify(said.indexOf("The vehicle did not confirm") === 0, said)
            tryCompare(child("deadZoneField"), "text", "100")
            bench.setEchoWaitMs(2000)
        }

        // Each slot against the copter's mode table: a pair shows what both of
        // its slots hold, by the vehicle's own names, and looking writes nothing.
        function test_flightModePairs_data() {
            var rows = []
            for (var slot = 1; slot <= 6; ++slot)
                rows.push({ tag: "FLTMODE" + slot + " 7", slot: slot, value: 7 })
            rows.push({ tag: "FLTMODE1 9", slot: 1, value: 9 })
            rows.push({ tag: "FLTMODE4 0", slot: 4, value: 0 })
            return rows
        }

        function test_flightModePairs(data) {
            var changes = { "FLTMODE1": 5, "FLTMODE2": 5, "FLTMODE3": 5, "FLTMODE4": 5, "FLTMODE5": 5,
                            "FLTMODE6": 5 }
            changes["FLTMODE" + data.slot] = data.value
            open(changes)
            // The vehicle's kind names its modes (a connect starts it anew).
            bench.setVehicleType("QuadCopter")
            page.refresh()
            var names = { 0: "STABILIZE", 7: "CIRCLE", 9: "LAND" }
            for (var pair = 0; pair < 3; ++pair) {
                var box = child("flightModeSelector" + (pair + 1))
                var first = changes["FLTMODE" + (pair * 2 + 1)] === 5 ? "LOITER" : names[changes["FLTMODE" + (pair * 2 + 1)]]
                var second = changes["FLTMODE" + (pair * 2 + 2)] === 5 ? "LOITER" : names[changes["FLTMODE" + (pair * 2 + 2)]]
                compare(box.displayText, first === second ? first : first + " / " + second, "pair " + (pair + 1))
            }
            compare(pressUpdate(), "Nothing was changed: nothing was sent to the vehicle.")
            compare(writes(), [])
        }

        // A pair the vehicle holds as one mode of the three shows that mode;
        // picking an offered one writes both slots.
        function test_flightModePairOfOwnMode() {
            open({ "FLTMODE1": 7, "FLTMODE2": 7 })
            bench.setVehicleType("QuadCopter")
            page.refresh()
            var box = child("flightModeSelector1")
            compare(box.displayText, "CIRCLE")
            compare(child("flightModeSelector2").displayText, "RTL")
            compare(child("flightModeSelector3").displayText, "LAND")
            Driver.pick(testCase, box, 2)
            pressUpdate()
            compare(writes().filter(function(w) { return w.indexOf("FLTMODE") === 0 }), ["FLTMODE1=9", "FLTMODE2=9"])
        }

        function test_updateWithoutLink() {
            open({})
            bench.disconnectVehicle()
            compare(pressUpdate(), "Communication link not established.")
        }

        function test_attitudeBars() {
            open({})
            verify(bench.sendChannels([1101, 1202, 1303, 1404, 1500, 1500, 1500, 1500]))
            tryCompare(child("rollBar"), "value", 1101)
            compare(child("pitchBar").value, 1202)
            compare(child("throttleBar").value, 1303)
            compare(child("yawBar").value, 1404)
        }

        // The sticks as the vehicle maps them (ArduPilot's RCMAP_*, PX4's
        // RC_MAP_*); before its first RC_CHANNELS, or with no map, the bars
        // show no figure, never 0.
        function test_attitudeBarsFromTheVehicle_data() {
            var noArduMap = { "RCMAP_ROLL": null, "RCMAP_PITCH": null, "RCMAP_THROTTLE": null, "RCMAP_YAW": null }
            var px4 = { "RC_MAP_ROLL": 2, "RC_MAP_PITCH": 1, "RC_MAP_THROTTLE": 3, "RC_MAP_YAW": 4 }
            for (var n in noArduMap)
                px4[n] = null
            return [
                { tag: "px4 names", changes: px4, bars: [1490, 1510, 1520, 1150], channels: ["Channel 2", "Channel 1"] },
                { tag: "no map", changes: noArduMap, bars: [-1, -1, -1, -1], channels: ["", ""] }
            ]
        }

        function test_attitudeBarsFromTheVehicle(data) {
            open(data.changes)
            var names = ["rollBar", "pitchBar", "throttleBar", "yawBar"]
            names.forEach(function(n) {
                compare(child(n).value, -1, n)
                compare(findChild(child(n), "barValue").text, "", n)
            })
            verify(bench.sendChannels([1510, 1490, 1520, 1150, 1500, 1500, 1500, 1500]))
            tryCompare(child("rollBar"), "value", data.bars[0])
            for (var i = 0; i < names.length; ++i)
                compare(child(names[i]).value, data.bars[i], names[i])
            compare(child("rollBar").functionName, data.channels[0])
            compare(child("pitchBar").functionName, data.channels[1])
        }

        // Pictures of the page in both themes, when asked for.
        function test_zz_shots() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                bench.applyTheme(themes[i])
                open({ "FS_THR_ENABLE": 3 })
                verify(bench.sendChannels([1300, 1600, 1100, 1700, 1500, 1100, 1100, 1100]))
                wait(700)
                grabImage(stage.parent).save(bench.shotDir() + "/rcsettings-" + (themes[i] ? "dark" : "light") + ".png")
            }
            bench.applyTheme(false)
        }
    }
}
