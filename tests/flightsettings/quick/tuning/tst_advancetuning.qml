import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The advanced tuning page over the real back end and the simulated vehicle
// on TCP: the 49 boxes read from the tables; Update writes all 49 in step
// order, or none when one box holds no number within its range or a pair
// the vehicle refuses to arm with.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "AdvanceTuning"
        when: windowShown

        property var page: null
        // The 49 parameters in the steps' order.
        readonly property var steps: [
            "ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_RLL_D", "ATC_RAT_RLL_FLTE", "ATC_RAT_RLL_FLTD",
            "ATC_RAT_RLL_FLTT", "ATC_RAT_RLL_IMAX", "ATC_RAT_PIT_P", "ATC_RAT_PIT_I", "ATC_RAT_PIT_D",
            "ATC_RAT_PIT_FLTE", "ATC_RAT_PIT_FLTD", "ATC_RAT_PIT_FLTT", "ATC_RAT_PIT_IMAX", "ATC_RAT_YAW_P",
            "ATC_RAT_YAW_I", "ATC_RAT_YAW_D", "ATC_RAT_YAW_FLTE", "ATC_RAT_YAW_FLTD", "ATC_RAT_YAW_FLTT",
            "ATC_RAT_YAW_IMAX", "PSC_VELZ_P", "PSC_VELZ_I", "PSC_VELZ_D", "PSC_VELZ_FLTE", "PSC_VELZ_FLTD",
            "PSC_VELXY_P", "PSC_VELXY_I", "PSC_VELXY_D", "ATC_ACCEL_P_MAX", "ATC_ACCEL_R_MAX", "ATC_ACCEL_Y_MAX",
            "ACRO_Y_RATE", "ATC_SLEW_YAW", "ATC_RATE_P_MAX", "ATC_RATE_R_MAX", "ATC_RATE_Y_MAX", "ATC_ANG_RLL_P",
            "ATC_ANG_PIT_P", "ATC_ANG_YAW_P", "PSC_POSZ_P", "PSC_POSXY_P", "MOT_THST_EXPO", "MOT_BAT_VOLT_MAX",
            "MOT_BAT_VOLT_MIN", "MOT_SPIN_MAX", "MOT_PWM_MIN", "MOT_PWM_MAX", "MOT_THST_HOVER"]

        function init() {
            if (!MySerialPort.isSerialPortOpen()) {
                var params = {}
                for (var i = 0; i < steps.length; ++i)
                    params[steps[i]] = i + 1
                verify(bench.connectVehicle(params))
            }
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var s = 0; s < steps.length; ++s)
                tables.updateValueInDatabase(steps[s], s + 1)
            var component = Qt.createComponent("qrc:/Tunning/AdvanceTuning.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function message() {
            var box = child("advanceTuningPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function test_refresh() {
            compare(child("field_ATC_RAT_RLL_P").text, "1")
            compare(child("field_MOT_THST_HOVER").text, "49")
        }

        // A distinct value inside each box's range (the one it enforces and
        // states: the metadata's, the page's for MOT_SPIN_MAX), as text (six
        // digits: a float holds it exactly enough to read back).
        function inRangeTexts() {
            return steps.map(function(n, i) {
                var box = child("field_" + n)
                var low = box.lowest
                var high = box.highest
                return String(Number((low + (high - low) * (i + 1) / 100).toPrecision(6)))
            })
        }

        function test_stepOrder() {
            compare(page.steps.map(function(s) { return s[0] }), steps)
            var texts = inRangeTexts()
            for (var i = 0; i < steps.length; ++i)
                child("field_" + steps[i]).text = texts[i]
            child("updateButton").clicked()
            compare(message(), "Parameters are sent to device")
            // In step order; a box typed to the vehicle's own value (i + 1) is not sent.
            compare(writes(), steps.filter(function(n, i) { return Number(texts[i]) !== i + 1 })
                                   .map(function(n) { return n + "=" + Number(texts[steps.indexOf(n)]) }))
        }

        function test_refused_data() {
            return [{ tag: "abc in the last", field: "MOT_THST_HOVER", text: "abc",
                      says: "MOT_THST_HOVER is incorrect. Please enter a value within [Min 0.2 - Max 0.8]." },
                    { tag: "blank in the first", field: "ATC_RAT_RLL_P", text: "",
                      says: "ATC_RAT_RLL_P is incorrect. Please enter a value within [Min 0.01 - Max 0.5]." },
                    { tag: "above the metadata range", field: "ATC_SLEW_YAW", text: "18001",
                      says: "ATC_SLEW_YAW is incorrect. Please enter a value within [Min 500 - Max 18000]." },
                    { tag: "the page's own range", field: "MOT_SPIN_MAX", text: "1.01",
                      says: "MOT_SPIN_MAX is incorrect. Please enter a value within [Min 0 - Max 1]." }]
        }

        function test_refused(data) {
            var texts = inRangeTexts()
            for (var i = 0; i < steps.length; ++i)
                child("field_" + steps[i]).text = texts[i]
            child("field_" + data.field).text = data.text
            child("updateButton").clicked()
            compare(message(), data.says)
            compare(writes(), [])
        }

        // What the vehicle refuses to arm with is refused before anything
        // goes out, in words naming both values: a spin maximum below the
        // vehicle's minimum spin (set on another page), a PWM minimum above
        // the maximum. 0 leaves the PWM range to the autopilot.
        function test_armingOrders_data() {
            return [
                { tag: "spin max below the vehicle's spin min", edits: { "MOT_SPIN_MAX": "0.1" },
                  says: "MOT_SPIN_MIN 0.15 would be above MOT_SPIN_MAX 0.1: the vehicle does not arm like that. Nothing was sent." },
                { tag: "PWM min above max", edits: { "MOT_PWM_MIN": "1900", "MOT_PWM_MAX": "1100" },
                  says: "MOT_PWM_MIN 1900 would be above MOT_PWM_MAX 1100: the vehicle does not arm like that. Nothing was sent." },
                { tag: "in order", edits: { "MOT_SPIN_MAX": "0.9", "MOT_PWM_MIN": "1100", "MOT_PWM_MAX": "1900" },
                  written: ["MOT_SPIN_MAX=0.9", "MOT_PWM_MIN=1100", "MOT_PWM_MAX=1900"] },
                { tag: "PWM max 0", edits: { "MOT_PWM_MIN": "1100", "MOT_PWM_MAX": "0" },
                  written: ["MOT_PWM_MIN=1100", "MOT_PWM_MAX=0"] }
            ]
        }

        function test_armingOrders(data) {
            bench.disconnectVehicle()
            var params = { "MOT_SPIN_MIN": 0.15 }
            for (var i = 0; i < steps.length; ++i)
                params[steps[i]] = i + 1
            params["MOT_SPIN_MAX"] = 0.95
            params["MOT_PWM_MIN"] = 1000
            params["MOT_PWM_MAX"] = 2000
            verify(bench.connectVehicle(params))
            bench.setVehicleType("QuadCopter")
            page = createTemporaryObject(Qt.createComponent("qrc:/Tunning/AdvanceTuning.qml"), stage,
                                         { width: stage.width, height: stage.height })
            verify(page !== null)
            tryCompare(child("field_MOT_SPIN_MAX"), "text", "0.95")
            bench.clearReceived()
            for (var name in data.edits)
                child("field_" + name).text = data.edits[name]
            child("updateButton").clicked()
            if (data.says !== undefined) {
                compare(message(), data.says)
                compare(writes(), [])
            } else {
                compare(message(), "Parameters are sent to device")
                compare(writes(), data.written)
            }
            bench.disconnectVehicle()
        }

        // In the height a 1366 x 768 window leaves the page, the boxes scroll
        // under a bar in sight, the last box can be scrolled to whole and
        // Update stands within the page without scrolling.
        function test_fitsA1366By768Window() {
            page.width = 1366 - 260
            page.height = 768 - 230
            var view = child("advanceTuningBoxes")
            var bar = child("advanceTuningScrollBar")
            // Laid out again for the new width on the next polish.
            var underBar = function() {
                var barX = bar.mapToItem(view, 0, 0).x
                for (var i = 0; i < steps.length; ++i) {
                    var box = child("field_" + steps[i])
                    if (box.mapToItem(view, 0, 0).x + box.width > barX)
                        return steps[i]
                }
                return ""
            }
            tryVerify(function() { return underBar() === "" }, 2000, "a box under the bar")
            verify(view.contentHeight > view.height, "the boxes are taller than the page here")
            tryVerify(function() { return bar.visible && bar.opacity > 0 }, 2000, "scroll bar in sight")
            var update = child("updateButton")
            var at = update.mapToItem(page, 0, 0)
            verify(at.y >= 0 && at.y + update.height <= page.height, "Update at " + at.y)
            view.contentY = view.contentHeight - view.height
            var last = child("field_MOT_THST_HOVER")
            var lastAt = last.mapToItem(view, 0, 0)
            verify(lastAt.y >= 0 && lastAt.y + last.height <= view.height, "last box at " + lastAt.y)
        }

        function test_closedLink() {
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message(), "Serial Port is Not Connected. Please Connect Serial port.")
        }
    }
}
