import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import SerialPortLib 1.0
import "../../../qml"

// Every chooser the QML source declares, page by page as the source scan
// finds them, against the simulated vehicle on TCP: each one that shows a
// vehicle's choice shows none once the link has ended, also when the page
// shows its values again from the forgotten tables, and the next vehicle
// starts from nothing; a chooser that belongs to no vehicle says so and is
// one of the few the walk knows.
Item {
    id: stage
    width: 1366
    height: 768

    StationCase {
        id: walk
        name: "ChooserWalk"
        when: windowShown

        property var page: null

        // The boxes that belong to no vehicle: the connection's settings, the
        // station's own lists, a quantity the operator measures with. One
        // added later fails here until it is looked at.
        readonly property var noVehicle: [
            "qml/MyserilPort.qml:kindSelector", "qml/MyserilPort.qml:serialPortSelector",
            "qml/MyserilPort.qml:baudRateSelector", "qml/MyserilPort.qml:flowControlSelector",
            "qml/Notification.qml:droneSelector", "qml/SerialPortAdvancedSettings.qml:rateChooser",
            "qml/Setup/FirmwareFlasher/FirmwareChoice.qml:firmwareChoiceBox",
            "qml/SprayingConfiguration/SprayingPumpConfiguration.qml:litresBox"
        ]

        // A vehicle every page finds its names in: channels with functions,
        // monitors, failsafes, the frame, the sprayer and the receivers.
        function vehicle(extra) {
            var params = { "RCMAP_ROLL": 1, "RCMAP_PITCH": 2, "RCMAP_THROTTLE": 3, "RCMAP_YAW": 4,
                           "FRAME_CLASS": 1, "FRAME_TYPE": 1, "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 22,
                           "SERVO10_FUNCTION": 23, "AUTOTUNE_AXES": 7, "TUNE": 0, "TUNE_MIN": 0, "TUNE_MAX": 0,
                           "BATT_MONITOR": 4, "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 1, "FS_GCS_ENABLE": 1,
                           "FS_THR_ENABLE": 1, "FENCE_ENABLE": 1, "FENCE_TYPE": 7, "FENCE_ACTION": 1,
                           "WP_YAW_BEHAVIOR": 2, "COMPASS_CAL_FIT": 16, "RSSI_TYPE": 2, "RSSI_CHANNEL": 8,
                           "FLTMODE_CH": 5, "FLTMODE1": 0, "FLTMODE2": 5, "FLTMODE3": 6, "FLTMODE4": 2,
                           "FLTMODE5": 3, "FLTMODE6": 9, "GPS_TYPE": 1, "GPS_TYPE2": 0, "PRX1_TYPE": 0,
                           "RNGFND1_TYPE": 0, "BATT2_MONITOR": 0, "BATT3_MONITOR": 0,
                           "FS_CRASH_CHECK": 1, "SERIAL1_PROTOCOL": 2, "SERIAL3_PROTOCOL": 5 }
            var functions = { 7: 17, 8: 31, 9: 15, 11: 40 }
            for (var n = 1; n <= 16; ++n)
                params["RC" + n + "_OPTION"] = functions[n] !== undefined ? functions[n] : 0
            for (var name in extra)
                params[name] = extra[name]
            return params
        }

        function isChooser(item) {
            return item && item.ofVehicle !== undefined && typeof item.forgetVehicleChoice === "function"
        }

        // Every chooser of the page, in its tree of items.
        function choosers(root) {
            var out = []
            var seen = []
            function visit(item) {
                if (!item || seen.indexOf(item) >= 0)
                    return
                seen.push(item)
                if (isChooser(item))
                    out.push(item)
                var kids = item.children || []
                for (var i = 0; i < kids.length; ++i)
                    visit(kids[i])
                if (item.contentItem)
                    visit(item.contentItem)
            }
            visit(root)
            return out
        }

        function label(box) {
            return (box.objectName || box.titleText || "box") + " (" + box.displayText + ")"
        }

        function shown(boxes) {
            return boxes.filter(function(b) {
                return b.ofVehicle && (b.currentIndex >= 0 || b.unlistedText !== "")
            }).map(label)
        }

        function cleanup() {
            bench.disconnectVehicle()
        }

        // The source's choosers: every one that belongs to no vehicle is
        // known here, and every one that does is on a page the walk opens.
        function test_sourceChoosersAreKnown() {
            var found = bench.choosersInSource()
            verify(found.length > 0, "the scan found nothing")
            var unknown = found.filter(function(c) {
                return !c.ofVehicle && noVehicle.indexOf(c.file + ":" + c.name) < 0
            }).map(function(c) { return c.file + ":" + c.name })
            compare(unknown, [])
            var gone = noVehicle.filter(function(n) {
                return !found.some(function(c) { return !c.ofVehicle && c.file + ":" + c.name === n })
            })
            compare(gone, [])
        }

        function test_choiceEndsWithTheLink_data() {
            var files = []
            bench.choosersInSource().forEach(function(c) {
                if (c.ofVehicle && files.indexOf(c.file) < 0)
                    files.push(c.file)
            })
            files.sort()
            var rows = []
            files.forEach(function(f) {
                rows.push({ tag: f, file: f, url: "qrc:/" + f.substring(4) })
            })
            verify(rows.length > 0)
            return rows
        }

        function test_choiceEndsWithTheLink(data) {
            verify(bench.connectVehicle(vehicle({})))
            bench.setVehicleType("QuadCopter")
            var component = Qt.createComponent(data.url)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            if (typeof page.refresh === "function")
                page.refresh()
            var boxes = choosers(page)
            var mine = boxes.filter(function(b) { return b.ofVehicle })
            verify(mine.length > 0, "no chooser of the vehicle made on " + data.file)
            // Each shows a choice of this vehicle: its own, or one given here.
            mine.forEach(function(b) {
                if (b.count > 0 && b.currentIndex < 0)
                    b.currentIndex = Math.min(1, b.count - 1)
            })
            verify(mine.some(function(b) { return b.currentIndex >= 0 }))

            bench.disconnectVehicle()
            compare(shown(boxes), [])
            // The page shows its values again, from the tables the end forgot.
            if (typeof page.refresh === "function")
                page.refresh()
            wait(0)
            compare(shown(boxes), [])

            // The next vehicle starts from nothing: only what it reports shows.
            verify(bench.connectVehicle(vehicle({ "FRAME_CLASS": 2, "BATT_MONITOR": 3, "WP_YAW_BEHAVIOR": 1 })))
            mine.forEach(function(b) {
                if (b.param === "" || !b.paramBinding.present)
                    return
                var code = b.currentIndex >= 0 ? b.codeAt(b.currentIndex) : NaN
                verify(b.currentIndex < 0 || code === b.paramBinding.value,
                       label(b) + " shows " + code + ", the vehicle holds " + b.paramBinding.value)
            })
        }
    }
}
