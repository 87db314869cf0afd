import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// Every settings page whose Update can hold a write for the station's
// question, over the real back end and the simulated vehicle on TCP: the
// operator's change that turns a protection off (or changes the frame) is
// held; answered No, or ended because the vehicle changed meanwhile, nothing
// of it is sent, the page says that it was not sent, and its control shows
// the vehicle's value again, not the refused choice.
Item {
    id: stage
    width: 1366
    height: 768

    // One row per page: its file, the vehicle, the control and how the
    // operator changes it (`code`: the entry of that value in a list; `on`:
    // a switch's new state; `click`: a choice clicked), its Update button and
    // message box, the name and value held, and the vehicle type the
    // station takes the vehicle for (its documentation judges the write).
    readonly property var pages: [
        { tag: "geofence, fence off", url: "qrc:/Safety/GeoFence.qml",
          params: { "FENCE_ENABLE": 1, "FENCE_ACTION": 1, "FENCE_ALT_MAX": 100, "FENCE_RADIUS": 300 },
          control: "fenceSwitch", on: false, button: "updateButton", dialog: "geoFencePageMessage",
          name: "FENCE_ENABLE", value: 0 },
        { tag: "protect, low battery action none", url: "qrc:/Safety/Protect.qml",
          params: { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 1, "BATT_LOW_VOLT": 10.5, "BATT_CRT_VOLT": 10,
                    "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0, "FS_GCS_ENABLE": 1, "FS_OPTIONS": 16 },
          control: "lowActionBox", code: 0, button: "updateFailsafeButton", dialog: "protectPageMessage",
          name: "BATT_FS_LOW_ACT", value: 0 },
        { tag: "power, monitor disabled", url: "qrc:/Safety/BatteryPowerSetup.qml",
          params: { "BATT_MONITOR": 4, "BATT_CAPACITY": 3300 },
          control: "monitorBox", code: 0, button: "updateButton", dialog: "powerPageMessage",
          name: "BATT_MONITOR", value: 0 },
        { tag: "smart battery rows, monitor disabled", url: "qrc:/Safety/I2CSmartBatt.qml",
          params: { "BATT_MONITOR": 7, "BATT_I2C_ADDR": 11, "BATT_I2C_BUS": 1 },
          control: "monitorBox_0", code: 0, button: "updateRowsButton", dialog: "smartBatteryMessage",
          name: "BATT_MONITOR", value: 0 },
        { tag: "other parameters, crash check off", url: "qrc:/AdSafety/OtherParams.qml",
          params: { "FS_CRASH_CHECK": 1, "LOIT_SPEED": 1250 },
          control: "switch_FS_CRASH_CHECK", on: false, button: "updateButton", dialog: "otherParamsPageMessage",
          name: "FS_CRASH_CHECK", value: 0 },
        { tag: "radio settings, failsafe disabled", url: "qrc:/Base/RcCalibration/AttitudeChannelSettings.qml",
          params: { "THR_DZ": 100, "PILOT_THR_BHV": 0, "FS_THR_ENABLE": 1, "RSSI_TYPE": 2, "RSSI_CHANNEL": 8 },
          control: "failsafe_0", click: true, shown: "failsafe_1", button: "updateButton",
          dialog: "attitudePageMessage", name: "FS_THR_ENABLE", value: 0 },
        { tag: "frame, hexacopter over a quad", url: "qrc:/Base/AirFrame/AirFrame.qml", vehicleType: "quadCopter",
          params: { "FRAME_CLASS": 1, "FRAME_TYPE": 1 },
          control: "frameClassBox", code: 2, button: "updateButton", dialog: "airFramePageMessage",
          name: "FRAME_CLASS", value: 2 }
    ]

    // How the question ends: the operator's No, or the vehicle's change
    // (armed, a value written elsewhere) before the answer.
    readonly property var answers: [
        { tag: "No", end: "refuseHeld", key: "heldNotSentNo" },
        { tag: "vehicle changed", end: "endHeld", key: "heldNotSentMoved" }
    ]

    StationCase {
        id: walk
        name: "NotSent"
        when: windowShown

        property var page: null

        function cleanupTestCase() {
            bench.disconnectVehicle()
        }

        function child(name) {
            return Waits.child(walk, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name })
        }

        function message(row) {
            var box = child(row.dialog)
            tryCompare(box, "opened", true, 10000)
            var text = box.messageDescription
            box.hide()
            return text
        }

        // The position of a code in a list (its own codes, else the code is
        // the position).
        function indexOf(box, code) {
            return box.paramCodes !== null && box.paramCodes !== undefined ? box.paramCodes.indexOf(code) : code
        }

        // Whether the control shows the vehicle's value of the row's name.
        function showsVehicle(row) {
            var held = bench.vehicleValue(row.name)
            var control = child(row.shown !== undefined ? row.shown : row.control)
            if (row.click)
                return control.checked && !child(row.control).checked
            if (row.code !== undefined)
                return control.currentIndex === indexOf(control, held)
            return control.checked === (held === control.paramOn) && !control.unknown
        }

        function change(row) {
            var control = child(row.control)
            if (row.click) {
                mouseClick(control)
            } else if (row.code !== undefined) {
                control.currentIndex = indexOf(control, row.code)
                control.activated(control.currentIndex)
            } else {
                control.checked = row.on
                control.toggled()
            }
        }

        function test_heldThenNotSent_data() {
            var rows = []
            pages.forEach(function(p) {
                answers.forEach(function(a) {
                    rows.push({ tag: p.tag + ", " + a.tag, row: p, answer: a })
                })
            })
            return rows
        }

        function test_heldThenNotSent(data) {
            var row = data.row
            verify(bench.connectVehicle(row.params), "vehicle connected")
            bench.setVehicleType(row.vehicleType !== undefined ? LocalStrings.getLocalTextValue(row.vehicleType)
                                                               : "QuadCopter")
            var component = Qt.createComponent(row.url)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            if (typeof page.refresh === "function")
                page.refresh()
            tryVerify(function() { return showsVehicle(row) }, 5000, "the page shows the vehicle's value")
            bench.clearReceived()

            change(row)
            verify(!showsVehicle(row), "the operator's choice shows")
            child(row.button).clicked()
            // Held for the station's question: no notice before it.
            var asked = WriteEffects.heldQuestion()
            verify(asked.indexOf(row.name + " = " + row.value) === 0, asked)
            compare(child(row.dialog).opened, false)

            WriteEffects[data.answer.end]()
            var said = message(row)
            var words = LocalStrings.getLocalTextValue(data.answer.key).arg(row.name).arg(row.value)
            verify(said.indexOf(words) >= 0, said)
            // Never said as a write that left and got no echo.
            verify(said.indexOf("did not confirm") < 0, said)
            tryVerify(function() { return showsVehicle(row) }, 5000, "the vehicle's value shows again")
            compare(writes().filter(function(n) { return n === row.name }), [])
        }
    }
}
