import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import StyleGlobalConstsLib 1.0
import "../../../connection/Driver.js" as Driver
import "../../../qml"

// The radio page's flight-mode section over the real back end and the
// simulated vehicle on TCP with FLTMODE1..6 = 0, 1, 2, 5, 6, 9: what the
// three selectors show after refresh, the highlight of the switch position
// from the vehicle's RC_CHANNELS, and what Update writes without and with an
// operator's change (and without a link).
// The pages sit on a visible stage: a TestCase is not shown itself.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "FlightModeSection"
        when: windowShown

        readonly property int kParamSet: 23
        property var page: null

        function connect() {
            verify(bench.connectVehicle({ "FRAME_CLASS": 1, "FLTMODE1": 0, "FLTMODE2": 1, "FLTMODE3": 2,
                                          "FLTMODE4": 5, "FLTMODE5": 6, "FLTMODE6": 9,
                                          "FLTMODE_CH": 5, "SIMPLE": 0 }))
        }

        function init() {
            // Every case starts from the vehicle's own values.
            connect()
            verify(bench.sendChannels([1500, 1500, 1000, 1500, 1100, 1100, 1100, 1100]))
            var component = Qt.createComponent("qrc:/Base/RcCalibration/AttitudeChannelSettings.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            verify(bench.drain())
            bench.clearReceived()
        }

        function selector(n) {
            var item = findChild(page, "flightModeSelector" + n)
            verify(item !== null)
            return item
        }

        function writes() {
            verify(bench.drain())
            return bench.received().filter(function(r) { return r.msgId === kParamSet })
                .map(function(r) { return r.name + "=" + r.value })
        }

        // The page's other settings are written on Update too; the section's
        // concern is the flight-mode slots.
        function modeWrites() {
            return writes().filter(function(w) { return w.indexOf("FLTMODE") === 0 })
        }

        function pressUpdate() {
            Driver.pause(testCase)
            mouseClick(findChild(page, "updateButton"))
            var box = findChild(page, "attitudePageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            tryCompare(box, "visible", false)
            return text
        }

        function test_shown() {
            // Pairs (0, 1), (2, 5), (6, 9): each slot by the copter's own name,
            // none of them one of the three alone; the vehicle's pair is an
            // extra entry after Loiter, RTL and Land, all by the one table
            // of the copter's names.
            bench.setVehicleType("QuadCopter")
            page.refresh()
            compare(selector(1).currentIndex, 3)
            compare(selector(1).displayText, "STABILIZE / ACRO")
            compare(selector(2).currentIndex, 3)
            compare(selector(2).displayText, "ALT HOLD / LOITER")
            compare(selector(3).currentIndex, 3)
            compare(selector(3).displayText, "RTL / LAND")
            compare(selector(1).model, ["LOITER", "RTL", "LAND", "STABILIZE / ACRO"])
            compare(selector(2).titleText, "Flight Mode 2")
            compare(page.flightModeChanged, false)
        }

        function test_highlight_data() {
            return [
                { tag: "position 1", pwm: 1100, lit: 1 },
                { tag: "position 4", pwm: 1500, lit: 2 },
                { tag: "position 5", pwm: 1700, lit: 3 },
                { tag: "position 6", pwm: 1900, lit: 3 }
            ]
        }

        function test_highlight(data) {
            verify(bench.sendChannels([1500, 1500, 1000, 1500, data.pwm, 1100, 1100, 1100]))
            var theme = StyleGlobalConsts.getThemeColor()
            tryVerify(function() { return selector(data.lit).borderColor === theme }, 2000)
            for (var n = 1; n <= 3; ++n)
                if (n !== data.lit)
                    compare(selector(n).borderColor, StyleGlobalConsts.getGenericBorderColor())
        }

        function test_updateWithoutChange() {
            compare(pressUpdate(), "Nothing was changed: nothing was sent to the vehicle.")
            compare(writes(), [])
        }

        function test_updateOneChange() {
            Driver.pick(testCase, selector(2), 1) // RTL for positions 3 and 4
            compare(page.flightModeEdited, [false, true, false])
            compare(pressUpdate(), "Parameters are sent to device")
            compare(modeWrites(), ["FLTMODE3=6", "FLTMODE4=6"])
            compare(page.flightModeChanged, false)
            // Nothing more on a second Update.
            bench.clearReceived()
            pressUpdate()
            compare(modeWrites(), [])
        }

        function test_updateFirstPairChosen() {
            // The pair showing no entry is written once the operator picks for it.
            Driver.pick(testCase, selector(1), 2)
            pressUpdate()
            compare(modeWrites(), ["FLTMODE1=9", "FLTMODE2=9"])
        }

        function test_updateWithoutLink() {
            Driver.pick(testCase, selector(3), 0)
            bench.disconnectVehicle()
            compare(pressUpdate(), "Communication link not established.")
            compare(page.flightModeEdited, [false, false, true])
        }

        // Pictures of the section in both themes, when asked for.
        function test_zz_shots() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var themes = [false, true]
            for (var i = 0; i < themes.length; ++i) {
                page.destroy()
                bench.applyTheme(themes[i])
                var component = Qt.createComponent("qrc:/Base/RcCalibration/AttitudeChannelSettings.qml")
                page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
                page.refresh()
                verify(bench.sendChannels([1500, 1500, 1000, 1500, 1500, 1100, 1100, 1100]))
                wait(700)
                grabImage(stage.parent).save(bench.shotDir() + "/flightmodes-" + (themes[i] ? "dark" : "light") + ".png")
            }
            bench.applyTheme(false)
        }
    }
}
