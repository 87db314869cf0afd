import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import safetyLib 1.0
import ParamBindingLib 1.0
import ParamConfirmationLib 1.0
import ResourceClaimsLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."
import WriteEffectsLib 1.0

// "Other parameters": loiter speed and braking, the automatic crash check,
// the yaw behaviour in missions, waypoint, pilot and return speeds, the
// board orientation, terrain following, manual throttle mixing, the
// harmonic notch filters, and obstacle avoidance (its switch channel, the
// altitude it starts at, the distance it keeps and its margin). Values are
// the autopilot's own units. Texts from LocalStrings, sizes and colours from
// the theme.
//
// Every field, switch and list is bound to its parameter and follows the
// vehicle; a value the vehicle lacks shows blank and takes no typing. Update
// checks every field the operator changed first (FieldRules): loiter speed,
// avoid distance and avoid margin must hold a number in their range; any
// other field may be left blank (nothing is written for it) but must
// otherwise hold one. A bad field shows its message and nothing at all is
// written. Then what changed goes out in the page's order, the avoidance
// channel and limits last, and each change is logged with its text in the
// drone's action log; the message says what the vehicle confirmed
// (ParamConfirmation). Once the download is complete, the names this vehicle
// does not have are listed in one line under the title.
Rectangle {
    id: otherParams
    objectName: "OtherParams"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The number fields in write order: parameter, title key, unit key,
    // whether blank is refused, and the action-log text of a change (""
    // for none); a range (min, max) and its message key only for a name the
    // metadata gives no range.
    readonly property var numberFields: [
        { name: "LOIT_SPEED", title: "loiterMaxSpeed", unit: "cmPerSecUnit", required: true, log: "Loiter speed updated" },
        { name: "LOIT_BRK_ACCEL", title: "loiterBrakeAccel", unit: "cmPerSecSqUnit", log: "Loiter breaking accel updated" },
        { name: "LOIT_BRK_DELAY", title: "loiterBrakeDelay", unit: "secUnit", log: "Loiter break start delay updated" },
        { name: "LOIT_ACC_MAX", title: "loiterMaxAccel", unit: "cmPerSecSqUnit", log: "Loiter max accel updated" },
        { name: "LOIT_BRK_JERK", title: "loiterBrakeJerk", unit: "cmPerSecCuUnit", log: "Loiter break jerky updated" },
        { name: "LOIT_ANG_MAX", title: "loiterMaxAngle", unit: "degUnit", log: "" },
        { name: "WPNAV_SPEED_UP", title: "wpClimbSpeed", unit: "cmPerSecUnit", log: "Up speed updated" },
        { name: "WPNAV_SPEED_DN", title: "wpDescentSpeed", unit: "cmPerSecUnit", log: "Down speed updated" },
        { name: "RTL_SPEED", title: "rtlSpeedLabel", unit: "cmPerSecUnit", log: "RTL speed updated" },
        { name: "PILOT_SPEED_UP", title: "pilotMaxUpSpeed", unit: "cmPerSecUnit", log: "Pilot speed up updated" },
        { name: "PILOT_SPEED_DN", title: "pilotMaxDownSpeed", unit: "cmPerSecUnit", log: "Pilot speed down updated" },
        { name: "ATC_THR_MIX_MAN", title: "throttleMixManual", unit: "", log: "" }
    ]
    // Avoidance, after the channel: AVOID_ALT may stay blank. The metadata
    // gives AVOID_ALT no range: the page gives the one it is judged by.
    readonly property var avoidFields: [
        { name: "AVOID_ALT", title: "avoidAltitude", unit: "cmUnit", min: 0, max: 600,
          message: "avoidAltitudeMsg",
          log: "Proximity avoid altitude updated" },
        { name: "AVOID_DIST_MAX", title: "avoidDistance", unit: "mUnit", required: true,
          log: "Proximity avoid distance updated" },
        { name: "AVOID_MARGIN", title: "avoidMargin", unit: "mUnit", required: true,
          log: "Proximity avoid margin updated" }
    ]
    // On/off parameters: parameter, title key, log texts off/on.
    readonly property var switches: [
        { name: "FS_CRASH_CHECK", title: "autoCrashCheck",
          logs: ["Automatic crash check disable", "Automatic crash check enable"] },
        { name: "TERRAIN_ENABLE", title: "terrainFollow" },
        { name: "INS_HNTCH_ENABLE", title: "harmonicNotch1" },
        { name: "INS_HNTC2_ENABLE", title: "harmonicNotch2" }
    ]
    // AHRS_ORIENTATION 0 to 7 by position: the board's yaw in steps of 45°.
    readonly property var orientationKeys: ["orientNone", "orientYaw45", "orientYaw90", "orientYaw135",
        "orientYaw180", "orientYaw225", "orientYaw270", "orientYaw315"]

    // The proximity function's option value for the chosen channel: 40 when
    // the vehicle has one, else 0 (as read; a pick makes it 40).
    property string proximityValue: "0"

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // The proximity channel as last shown: a write moves the function from
    // one channel's option to another's (RcOption), so it is no single bound
    // parameter; it is written only when the operator picked another channel
    // than the vehicle holds at the press (ParamBindings.ownChoiceChanged).
    property int loadedChannel: 0
    // The vehicle's proximity channel now (0: none).
    function channelOfVehicle() {
        return Math.max(0, safety.findRCChannelWithValue40())
    }

    // Every field, switch and list follows the vehicle by itself; the
    // proximity channel is read here.
    function refresh() {
        refreshChannel()
        missing.refresh()
    }

    // The radio options are ArduPilot's: a vehicle without them (PX4) shows
    // no channel, closed, and says why.
    ParamBinding {
        id: firstOption
        name: "RC1_OPTION"
        // A move held and answered No, or dropped: the vehicle's channel,
        // whatever the operator picked.
        onWriteNotTaken: {
            if (/^RC[0-9]+_OPTION$/.test(paramId))
                Qt.callLater(otherParams.refreshChannel)
        }
    }
    readonly property bool optionsReported: firstOption.present

    function refreshChannel() {
        var channel = safety.findRCChannelWithValue40()
        loadedChannel = channel < 0 ? 0 : channel
        channelBox.showVehicleIndex(optionsReported ? loadedChannel : -1)
        channelBox.unlistedText = optionsReported ? "" : text("notAvailableForVehicle")
        proximityValue = channel < 0 ? "0" : "40"
    }

    // The channel follows the vehicle: an option reported while the page is
    // open shows where the function is, unless the operator has picked a
    // channel since and the vehicle's stays the one shown.
    function followChannel() {
        if (ParamBindings.ownChoiceFollows(channelBox.touched, loadedChannel, channelOfVehicle()))
            refreshChannel()
    }
    function followOption(name) {
        if (/^RC[0-9]+_OPTION$/.test(name))
            Qt.callLater(followChannel)
    }
    Connections {
        target: MySerialPort
        function onParamUpdated(paramId, paramVal) { otherParams.followOption(paramId) }
        function onParamWriteUndone(paramId) { otherParams.followOption(paramId) }
    }

    function entryOf(list, name) {
        for (var i = 0; i < list.length; ++i)
            if (list[i].name === name)
                return list[i]
        return null
    }

    // The action-log texts of what was sent, written once the vehicle
    // echoed the value (ParamEchoRows).
    function logSent(sent) {
        sent.forEach(function(name) {
            var field = entryOf(numberFields.concat(avoidFields), name)
            if (field !== null && field.log)
                ParamEchoRows.logOnEcho(name, field.log)
            var toggle = entryOf(switches, name)
            if (toggle !== null && toggle.logs)
                ParamEchoRows.logOnEcho(name, toggle.logs[switchItem(name).checked ? 1 : 0])
            if (name === "WP_YAW_BEHAVIOR")
                ParamEchoRows.logOnEcho(name, yawBox.currentText)
        })
    }

    function switchItem(name) {
        for (var i = 0; i < switchRepeater.count; ++i)
            if (switchRepeater.itemAt(i).paramName === name)
                return switchRepeater.itemAt(i)
        return null
    }

    // confirmed: the losses the operator said Yes to; a channel that holds
    // another function or carries a stick is taken only after the question.
    function update(confirmed) {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        // The avoidance limits go out after the channel.
        var avoid = ParamBindings.controlsIn(avoidFlow)
        var controls = ParamBindings.controlsIn(content).filter(function(c) { return avoid.indexOf(c) < 0 })
        var failure = ParamBindings.failure(controls.concat(avoid))
        // The channel is the operator's only once picked, and moves from
        // where the vehicle holds the function now.
        var held = channelOfVehicle()
        var switchMoved = ParamBindings.ownChoiceChanged(channelBox.touched, channelBox.currentIndex, held)
        if (failure !== "") {
            say(failure)
            return
        }
        // A move needing a channel the vehicle lacks is refused like a
        // field out of range: nothing at all is written, and the box shows
        // the vehicle's channel again.
        var lacking = switchMoved ? outcome.missingLine(ParamBindings.optionMoveNames(held, channelBox.currentIndex))
                                  : ""
        if (lacking !== "") {
            say(lacking)
            refreshChannel()
            return
        }
        var lost = switchMoved && channelBox.currentIndex > 0
                ? ResourceClaims.optionLoss(channelBox.currentIndex, Number(proximityValue), 40) : ""
        if (lost !== "" && confirmed !== lost) {
            takeQuestion.losses = lost
            takeQuestion.names = ParamBindings.optionMoveNames(held, channelBox.currentIndex)
            takeQuestion.ask(ResourceClaims.question(lost))
            return
        }
        // The operator's yes to the losses named is the one write's consent.
        if (lost !== "")
            WriteEffects.consent("RC" + channelBox.currentIndex + "_OPTION", Number(proximityValue), takeQuestion.askedIn)
        outcome.begin()
        var sent = ParamBindings.send(controls)
        // Sent, the pick is no longer the operator's alone: the box follows
        // the vehicle's channel (the write shown, then its echo or undoing).
        if (switchMoved) {
            safety.setProximityAvoidanceEnable(channelBox.currentIndex, proximityValue)
            refreshChannel()
        }
        sent = sent.concat(ParamBindings.send(avoid))
        logSent(sent)
        outcome.finish(ParamBindings.finishText(switchMoved ? ["RC_OPTION"] : sent, text("parameterMessage")))
    }

    ParamConfirmation {
        id: outcome
        onReported: otherParams.say(message)
    }

    SafetyController { id: safety }

    Component.onCompleted: refresh()
    onActiveFocusChanged: if (activeFocus) refresh()

    // One row of numberFields or avoidFields; the range is the metadata's
    // unless the row gives one (a name the metadata gives none).
    component ParamField: NumberField {
        property var entry: ({})
        property string paramName: ""
        param: paramName
        narrow: true
        minimum: entry.min !== undefined ? entry.min : -FieldRules.floatMax
        maximum: entry.max !== undefined ? entry.max : FieldRules.floatMax
        blankKeeps: !entry.required
        checkMessage: entry.message ? otherParams.text(entry.message) : ""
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
                scopes: [content]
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
                        entry: modelData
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
                            param: modelData.name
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
                    param: "WP_YAW_BEHAVIOR"
                    // The yaw behaviours the vehicle's kind documents.
                    paramDocumented: true
                    titleText: otherParams.text("yawBehaviourAuto")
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
                    param: "AHRS_ORIENTATION"
                    titleText: otherParams.text("boardOrientation")
                    model: otherParams.orientationKeys.map(function(k) { return otherParams.text(k) })
                    currentIndex: -1
                }
                GenericComboBox {
                    id: channelBox
                    objectName: "proximityChannelBox"
                    enabled: otherParams.optionsReported
                    opacity: enabled ? 1 : 0.5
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
                id: avoidFlow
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
                        entry: modelData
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
        onClicked: otherParams.update("")
    }

    MessageBox {
        id: pageMessage
        objectName: "otherParamsPageMessage"
        onOkButtonClickSignal: hide()
    }

    // Yes sends the Update it was asked for; No sends nothing.
    // No sends nothing of the Update: the page shows the vehicle's values
    // and channel again, and says so.
    ParamQuestion {
        id: takeQuestion
        objectName: "proximityTakeQuestion"
        scope: content
        say: otherParams.say
        onAccepted: otherParams.update(losses)
        onDeclined: otherParams.refreshChannel()
    }
}
