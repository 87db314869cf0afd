import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import safetyLib 1.0
import "../../../qml"

// The fly view's failsafe warnings over the real back end, with RC_CHANNELS
// and SYS_STATUS sent by the simulated vehicle on TCP: one "Flight"
// notification when a failsafe condition starts, none while it lasts, one
// more when it starts again after it ended, none before the first
// RC_CHANNELS; the battery failsafe on the view itself while it lasts; the
// failsafe settings read again after a parameter download; no warning from
// failsafe settings the vehicle does not have or has not confirmed.
// Each step waits for the page's own checks, not for time.
Item {
    id: stage
    width: 1280
    height: 800

    SafetyController { id: writer }

    StationCase {
        name: "FailsafeWarnings"
        when: windowShown

        readonly property string rcText: "No RC receiver signal, RC Failsafe"
        readonly property string batteryText: "Voltage below threshold, Battery Failsafe"
        readonly property var rcFailsafe: ({ "FS_THR_ENABLE": 1, "FS_THR_VALUE": 975, "RCMAP_THROTTLE": 3,
                                             "BATT_FS_LOW_ACT": 0, "BATT_LOW_VOLT": 14.4 })
        readonly property var batteryFailsafe: ({ "FS_THR_ENABLE": 0, "FS_THR_VALUE": 975, "RCMAP_THROTTLE": 3,
                                                  "BATT_FS_LOW_ACT": 2, "BATT_LOW_VOLT": 14.4 })
        property var page: null
        property var warnings: null
        property int caseNumber: 0

        function makePage() {
            // A drone of its own: no row of another case is taken for a repeat.
            MySerialPort.droneIdProperty = "FAILSAFE_" + (++caseNumber) + "_" + Date.now()
            var component = Qt.createComponent("qrc:/Flyview/Flyview.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            warnings = findChild(page, "failsafeWarnings")
            verify(warnings !== null)
        }

        // The count of a text after the page checked at least once more.
        function countAfterCheck(text) {
            var before = warnings.checks
            tryVerify(function() { return warnings.checks > before }, 5000)
            return bench.notifications("Flight").filter(function(t) { return t === text }).length
        }

        // Steps: {rc: throttle PWM} or {volts: millivolts}, then the count expected.
        function test_warnings_data() {
            return [
                { tag: "RC: none before the first RC_CHANNELS", params: rcFailsafe, text: rcText,
                  steps: [{ none: true, count: 0 }, { none: true, count: 0 }] },
                { tag: "RC: once per start", params: rcFailsafe, text: rcText,
                  steps: [{ rc: 1500, count: 0 }, { rc: 900, count: 1 }, { rc: 900, count: 1 },
                          { rc: 1500, count: 1 }, { rc: 974, count: 2 }, { rc: 975, count: 2 }] },
                { tag: "RC: failsafe off", params: batteryFailsafe, text: rcText,
                  steps: [{ rc: 900, count: 0 }, { rc: 900, count: 0 }] },
                { tag: "battery: once per start", params: batteryFailsafe, text: batteryText,
                  steps: [{ volts: 15000, count: 0 }, { volts: 14000, count: 1 }, { volts: 13000, count: 1 },
                          { volts: 14400, count: 1 }, { volts: 14300, count: 2 }] },
                { tag: "battery: no reading is no failsafe", params: batteryFailsafe, text: batteryText,
                  steps: [{ volts: 0, count: 0 }, { volts: 0, count: 0 }] },
                { tag: "battery: failsafe off", params: rcFailsafe, text: batteryText,
                  steps: [{ volts: 12000, count: 0 }, { volts: 12000, count: 0 }] }
            ]
        }

        function test_warnings(data) {
            verify(bench.connectVehicle(data.params))
            // No reading of an earlier case stands.
            verify(bench.sendSystemVoltage(0))
            makePage()
            var start = bench.notifications("Flight").filter(function(t) { return t === data.text }).length
            for (var i = 0; i < data.steps.length; ++i) {
                var step = data.steps[i]
                if (step.rc !== undefined)
                    verify(bench.sendChannels([1500, 1500, step.rc, 1500]))
                if (step.volts !== undefined)
                    verify(bench.sendSystemVoltage(step.volts))
                compare(countAfterCheck(data.text) - start, step.count, "step " + i)
                // A battery failsafe also stands on the view while it lasts.
                var banner = findChild(page, "batteryFailsafeBanner")
                var low = step.volts !== undefined && data.params.BATT_FS_LOW_ACT !== 0
                          && step.volts > 0 && step.volts < data.params.BATT_LOW_VOLT * 1000
                if (step.volts !== undefined)
                    compare(banner.visible, low, "banner at step " + i)
                if (low)
                    compare(findChild(banner, "batteryFailsafeText").text, batteryText)
            }
        }

        // Protect's battery failsafe (low action 2 at 16.0 V) written to a
        // vehicle at 15.8 V: a warning only once the vehicle took it. PX4
        // has none of the names: each is refused where the write leaves,
        // and nothing is sent.
        function test_onlyConfirmedSettingsWarn_data() {
            return [
                { tag: "PX4 lacks the names", vehicle: "px4", count: 0 },
                { tag: "copter never echoes", vehicle: "silent", count: 0 },
                { tag: "copter echoes", vehicle: "echoes", count: 1 }
            ]
        }

        function test_onlyConfirmedSettingsWarn(data) {
            if (data.vehicle === "px4") {
                verify(bench.connectPx4Vehicle())
            } else {
                // The copter has every name the failsafe writes: one it
                // never reported would not be sent at all.
                var params = { "BATT_FS_CRT_ACT": 0, "BATT_CRT_VOLT": 0, "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0 }
                for (var name in rcFailsafe)
                    params[name] = rcFailsafe[name]
                verify(bench.connectVehicle(params))
                if (data.vehicle === "silent")
                    bench.ignoreWrites()
            }
            verify(bench.sendSystemVoltage(0))
            writer.battery1FailSafeTriggers(2, 0, 16.0, 0, 0, 0)
            if (data.vehicle === "echoes")
                verify(bench.paramSets().length > 0)
            if (data.vehicle === "px4")
                compare(bench.paramSets(), [])
            makePage()
            var start = bench.notifications("Flight").filter(function(t) { return t === batteryText }).length
            verify(bench.sendSystemVoltage(15800))
            compare(countAfterCheck(batteryText) - start, data.count)
            compare(findChild(page, "batteryFailsafeBanner").visible, data.count > 0)
        }

        // A fly view shown before the download judges by the settings the
        // download brought, not by the zeros it found.
        function test_settingsAfterDownload() {
            bench.disconnectVehicle()
            makePage()
            verify(bench.connectVehicle(rcFailsafe))
            var start = bench.notifications("Flight").filter(function(t) { return t === rcText }).length
            verify(bench.sendChannels([1500, 1500, 900, 1500]))
            compare(countAfterCheck(rcText) - start, 1)
        }
    }
}
