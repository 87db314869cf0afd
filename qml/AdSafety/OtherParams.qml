import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import SetFlightParametersLib 1.0
import SafetySettingsLib 1.0
import safetyLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// "Other parameters": loiter speed and braking, the automatic crash check,
// the yaw behaviour in missions, waypoint, pilot and return speeds, the
// board orientation, terrain following, manual throttle mixing, the
// harmonic notch filters, and obstacle avoidance (its switch channel, the
// altitude it starts at, the distance it keeps and its margin). Values are
// the autopilot's own units. Texts from LocalStrings, sizes and colours from
// the theme.
//
// The page reads the vehicle's values each time it gains focus; a value the
// vehicle lacks shows blank. Update checks every field first (FieldRules):
// loiter speed, avoid distance and avoid margin must hold a number in their
// range; any other field may stay blank (nothing is written for it) but
// must otherwise hold one. A bad field shows its message and nothing at all
// is written. Then the values go out in the table's order, the avoidance
// channel and limits last, and each change the operator made is logged with
// its text in the drone's action log; the message says what the vehicle
// confirmed (ParamConfirmation). Once the download is complete, the names
// this vehicle does not have are listed in one line under the title.
Rectangle {
    id: otherParams
    objectName: "OtherParams"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The number fields in write order: parameter, title key, unit key,
    // range, whether blank is refused, message key when bad, the write and
    // the action-log text of a change ("" for none).
    readonly property var numberFields: [
        { name: "LOIT_SPEED", title: "loiterMaxSpeed", unit: "cmPerSecUnit", min: 20, max: 3500, required: true,
          message: "loiterSpeedMsg", write: function(v) { safety.loiterSpeed(v) }, log: "Loiter speed updated" },
        { name: "LOIT_BRK_ACCEL", title: "loiterBrakeAccel", unit: "cmPerSecSqUnit", min: 25, max: 250,
          write: function(v) { flightParameters.loitBrkAccel(v) }, log: "Loiter breaking accel updated" },
        { name: "LOIT_BRK_DELAY", title: "loiterBrakeDelay", unit: "secUnit", min: 0, max: 2,
          write: function(v) { flightParameters.loitBrkDelay(v) }, log: "Loiter break start delay updated" },
        { name: "LOIT_ACC_MAX", title: "loiterMaxAccel", unit: "cmPerSecSqUnit", min: 100, max: 981,
          write: function(v) { flightParameters.loitMaxAccel(v) }, log: "Loiter max accel updated" },
        { name: "LOIT_BRK_JERK", title: "loiterBrakeJerk", unit: "cmPerSecCuUnit", min: 500, max: 5000,
          write: function(v) { flightParameters.loitBrkJerk(v) }, log: "Loiter break jerky updated" },
        { name: "LOIT_ANG_MAX", title: "loiterMaxAngle", unit: "degUnit", min: 0, max: 45,
          write: function(v) { flightParameters.setLoitAngMax(v) }, log: "" },
        { name: "WPNAV_SPEED_UP", title: "wpClimbSpeed", unit: "cmPerSecUnit", min: 10, max: 1000,
          write: function(v) { flightParameters.wpSpeedUp(v) }, log: "Up speed updated" },
        { name: "WPNAV_SPEED_DN", title: "wpDescentSpeed", unit: "cmPerSecUnit", min: 10, max: 500,
          write: function(v) { flightParameters.wpSpeedDwn(v) }, log: "Down speed updated" },
        { name: "RTL_SPEED", title: "rtlSpeedLabel", unit: "cmPerSecUnit", min: 0, max: 2000,
          write: function(v) { flightParameters.rtlSpeed(v) }, log: "RTL speed updated" },
        { name: "PILOT_SPEED_UP", title: "pilotMaxUpSpeed", unit: "cmPerSecUnit", min: 50, max: 500,
          write: function(v) { flightParameters.pilotSpeedUP(v) }, log: "Pilot speed up updated" },
        { name: "PILOT_SPEED_DN", title: "pilotMaxDownSpeed", unit: "cmPerSecUnit", min: 0, max: 500,
          write: function(v) { flightParameters.pilotSpeedDwn(v) }, log: "Pilot speed down updated" },
        { name: "ATC_THR_MIX_MAN", title: "throttleMixManual", unit: "", min: 0.1, max: 0.9,
          write: function(v) { flightParameters.setTrottleMixingInManualMode(v) }, log: "" }
    ]
    // Avoidance, after the channel: AVOID_ALT may stay blank.
    readonly property var avoidFields: [
        { name: "AVOID_ALT", title: "avoidAltitude", unit: "cmUnit", min: 0, max: 600,
          message: "avoidAltitudeMsg", write: function(v) { SafetySettings.setAvoidAltitude(v) },
          log: "Proximity avoid altitude updated" },
        { name: "AVOID_DIST_MAX", title: "avoidDistance", unit: "mUnit", min: 1, max: 30, required: true,
          message: "avoidDistMsg", write: function(v) { SafetySettings.setAvoidanceDistance(v) },
          log: "Proximity avoid distance updated" },
        { name: "AVOID_MARGIN", title: "avoidMargin", unit: "mUnit", min: 1, max: 10, required: true,
          message: "avoidMrgMsg", write: function(v) { SafetySettings.setAvoidanceMargin(v) },
          log: "Proximity avoid margin updated" }
    ]
    // On/off parameters: parameter, title key, the write, log texts off/on.
    readonly property var switches: [
        { name: "FS_CRASH_CHECK", title: "autoCrashCheck", write: function(v) { flightParameters.fsCrashCheck(v) },
          logs: ["Automatic crash check disable", "Automatic crash check enable"] },
        { name: "TERRAIN_ENABLE", title: "terrainFollow", write: function(v) { flightParameters.setTerrainEnable(v) } },
        { name: "INS_HNTCH_ENABLE", title: "harmonicNotch1", write: function(v) { flightParameters.setEnableHarmonicNFilterForPrimary(v) } },
        { name: "INS_HNTC2_ENABLE", title: "harmonicNotch2", write: function(v) { flightParameters.setEnableHarmonicNFilterForSecondary(v) } }
    ]
    // WP_YAW_BEHAVIOR by position, and what the log says of each.
    readonly property var yawKeys: ["neverChangeYaw", "faceNextWaypoint", "faceNextWaypointExceptRtl", "faceAlongGpsCourse"]
    readonly property var yawLogs: ["Never change yaw", "Face next waypoint", "Face next waypoint except RTL", "Face along GPS course"]
    // AHRS_ORIENTATION 0 to 7 by position: the board's yaw in steps of 45°.
    readonly property var orientationKeys: ["orientNone", "orientYaw45", "orientYaw90", "orientYaw135",
        "orientYaw180", "orientYaw225", "orientYaw270", "orientYaw315"]

    // What the page read, to tell the operator's changes: parameter -> text
    // (fields), state (switches) or position (lists).
    property var loaded: ({})
    // The proximity function's option value for the chosen channel: 40 when
    // the vehicle has one, else 0 (as read; a pick makes it 40).
    property string proximityValue: "0"

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name && !missing.isMissing(name) ? params.getParamValue() : NaN
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function fieldItem(name) {
        var all = [numberRepeater, avoidRepeater]
        for (var r = 0; r < all.length; ++r)
            for (var i = 0; i < all[r].count; ++i)
                if (all[r].itemAt(i).paramName === name)
                    return all[r].itemAt(i)
        return null
    }

    function switchItem(name) {
        for (var i = 0; i < switchRepeater.count; ++i)
            if (switchRepeater.itemAt(i).paramName === name)
                return switchRepeater.itemAt(i)
        return null
    }

    function refresh() {
        var seen = {}
        var fields = numberFields.concat(avoidFields)
        for (var i = 0; i < fields.length; ++i) {
            var item = fieldItem(fields[i].name)
            item.hold(param(fields[i].name))
            seen[fields[i].name] = item.text
        }
        // A switch or list of a parameter the vehicle lacks shows no state
        // and writes nothing; nor does one showing a value it cannot show.
        for (var s = 0; s < switches.length; ++s) {
            var value = param(switches[s].name)
            var control = switchItem(switches[s].name)
            control.checked = value === 1
            control.unknown = value !== 0 && value !== 1
            control.enabled = !isNaN(value)
            control.unlistedText = control.unknown && !isNaN(value) ? text("vehicleChoice").arg(String(value)) : ""
            seen[switches[s].name] = value === 1
        }
        var yaw = param("WP_YAW_BEHAVIOR")
        yawBox.showCode(yaw)
        yawBox.enabled = !isNaN(yaw)
        seen["WP_YAW_BEHAVIOR"] = yawBox.currentIndex
        var orientation = param("AHRS_ORIENTATION")
        orientationBox.showCode(orientation)
        orientationBox.enabled = !isNaN(orientation)
        seen["AHRS_ORIENTATION"] = orientationBox.currentIndex
        var channel = safety.findRCChannelWithValue40()
        channelBox.currentIndex = channel < 0 ? 0 : channel
        proximityValue = channel < 0 ? "0" : "40"
        loaded = seen
        missing.refresh()
    }

    // Messages: the field's own key, else its title and range.
    function checksOf(fields) {
        var checks = []
        for (var i = 0; i < fields.length; ++i) {
            var f = fields[i]
            var item = fieldItem(f.name)
            var t = item.text
            // The vehicle's own value is not judged.
            var ok = item.holdsVehicleValue || (FieldRules.isBlank(t) ? !f.required : FieldRules.inRange(t, f.min, f.max))
            var message = f.message ? text(f.message)
                                    : text("fieldRangeMsg").arg(text(f.title)).arg(fieldItem(f.name).rangeText)
            checks.push(FieldRules.check(ok, message))
        }
        return checks
    }

    function writeFields(fields) {
        for (var i = 0; i < fields.length; ++i) {
            var item = fieldItem(fields[i].name)
            var t = item.text
            if (FieldRules.isBlank(t))
                continue
            fields[i].write(item.value())
            if (fields[i].log !== "" && FieldRules.number(t) !== FieldRules.number(loaded[fields[i].name]))
                ParamEchoRows.logOnEcho(fields[i].name, fields[i].log)
        }
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var failure = FieldRules.firstFailure(checksOf(numberFields).concat(checksOf(avoidFields)))
        if (failure !== "") {
            say(failure)
            return
        }
        outcome.begin()
        writeFields(numberFields)
        for (var s = 0; s < switches.length; ++s) {
            if (switchItem(switches[s].name).unknown)
                continue
            var on = switchItem(switches[s].name).checked
            switches[s].write(on ? 1 : 0)
            if (switches[s].logs && on !== loaded[switches[s].name])
                ParamEchoRows.logOnEcho(switches[s].name, switches[s].logs[on ? 1 : 0])
        }
        if (yawBox.currentIndex >= 0) {
            flightParameters.wpYawBehavior(yawBox.currentIndex)
            if (yawBox.currentIndex !== loaded["WP_YAW_BEHAVIOR"])
                ParamEchoRows.logOnEcho("WP_YAW_BEHAVIOR", yawLogs[yawBox.currentIndex])
        }
        if (orientationBox.currentIndex >= 0)
            flightParameters.setAHRSOrient(orientationBox.currentIndex)
        safety.setProximityAvoidanceEnable(channelBox.currentIndex, proximityValue)
        writeFields(avoidFields)
        refresh()
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: otherParams.say(message)
    }

    ReadDatabase { id: params }
    SafetyController { id: safety }
    SetFlightParameters { id: flightParameters }

    Component.onCompleted: refresh()
    onActiveFocusChanged: if (activeFocus) refresh()

    component ParamField: GenericRectangle {
        property string paramName: ""
        allowValidation: false
        textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        anchors.bottomMargin: StyleGlobalConsts.defaultButtonHeight() * 2
        contentWidth: width
        contentHeight: content.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

            GenericRPAHeader {
                objectName: "pageTitle"
                text: otherParams.text("otherParameters")
            }
            MissingParamsLine {
                id: missing
                names: otherParams.numberFields.concat(otherParams.avoidFields, otherParams.switches)
                       .map(function(f) { return f.name }).concat(["WP_YAW_BEHAVIOR", "AHRS_ORIENTATION"])
                maxWidth: content.width
            }
            Flow {
                width: parent.width
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                Repeater {
                    id: numberRepeater
                    model: otherParams.numberFields
                    delegate: ParamField {
                        paramName: modelData.name
                        objectName: "field_" + modelData.name
                        titleText: otherParams.text(modelData.title)
                        unitText: modelData.unit !== "" ? otherParams.text(modelData.unit) : ""
                        rangeText: "[" + modelData.min + " - " + modelData.max + "]"
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                Repeater {
                    id: switchRepeater
                    model: otherParams.switches
                    delegate: Row {
                        property string paramName: modelData.name
                        property alias checked: toggle.checked
                        property alias unknown: toggle.unknown
                        property alias unlistedText: toggle.unlistedText
                        spacing: StyleGlobalConsts.defaultButtonRadius()
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: otherParams.text(modelData.title)
                            textFormat: Text.PlainText
                            color: StyleGlobalConsts.getTextSecondaryColor()
                            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                        }
                        GCSSwitch {
                            id: toggle
                            objectName: "switch_" + modelData.name
                        }
                    }
                }
            }
            Row {
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: yawBox
                    objectName: "yawBehaviourBox"
                    titleText: otherParams.text("yawBehaviourAuto")
                    model: otherParams.yawKeys.map(function(k) { return otherParams.text(k) })
                    currentIndex: -1
                    // Wide enough for its longest choice with the chevron beside it.
                    comboboxWidth: Math.max(StyleGlobalConsts.defaultButtonWidth() * 1.6,
                                            longestYaw.advanceWidth + indicatorWidth + comboboxHeight
                                            + leftPadding + rightPadding)
                    TextMetrics {
                        id: longestYaw
                        font: yawBox.font
                        text: yawBox.model.reduce(function(a, b) { return b.length > a.length ? b : a }, "")
                    }
                }
                GenericComboBox {
                    id: orientationBox
                    objectName: "orientationBox"
                    titleText: otherParams.text("boardOrientation")
                    model: otherParams.orientationKeys.map(function(k) { return otherParams.text(k) })
                    currentIndex: -1
                }
                GenericComboBox {
                    id: channelBox
                    objectName: "proximityChannelBox"
                    titleText: otherParams.text("proximityAvoidanceChannel")
                    model: {
                        var names = [otherParams.text("noassign")]
                        for (var n = 1; n <= 16; ++n)
                            names.push(otherParams.text("chan" + n))
                        return names
                    }
                    onActivated: otherParams.proximityValue = index === 0 ? "0" : "40"
                }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.3
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                Repeater {
                    id: avoidRepeater
                    model: otherParams.avoidFields
                    delegate: ParamField {
                        paramName: modelData.name
                        objectName: "field_" + modelData.name
                        titleText: otherParams.text(modelData.title)
                        unitText: otherParams.text(modelData.unit)
                        rangeText: "[" + modelData.min + " - " + modelData.max + "]"
                    }
                }
            }
        }
    }

    GenericRoundButton {
        objectName: "updateButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        textBtn: otherParams.text("update")
        Component.onCompleted: setActive(true)
        onClicked: otherParams.update()
    }

    MessageBox {
        id: pageMessage
        objectName: "otherParamsPageMessage"
        onOkButtonClickSignal: hide()
    }
}
