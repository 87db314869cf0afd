import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import FlightModesControllerLib 1.0
import UIUpdaterLib 1.0
import ParamBindingLib 1.0
import RCCalibrationControllerLib 1.0
import RCCalibrationSettingsLib 1.0
import ParamConfirmationLib 1.0
import "../../GenericComp"
import "../../GenericComp/ParamBindings.js" as ParamBindings
import "../.."

// The radio settings page: the attitude channels' live PWM, the throttle dead
// zone, the RC safety switch (PILOT_THR_BHV), the RC failsafe
// (FS_THR_ENABLE), the flight-mode slots and the signal strength source.
//
// Its flight-mode section: three selectors, one per pair of switch positions
// (1-2, 3-4, 5-6), offering Loiter, RTL and Land; the selector of the
// position the switch selects now is highlighted. A pair whose slots hold
// another mode, or two different modes, is shown as the vehicle has it (its
// own mode names, "A / B" for two) in an extra entry that writes nothing;
// Update writes only the pairs the operator changed, so a mode the page does
// not offer is never overwritten by looking at it. The same holds for an
// RSSI type or channel the boxes do not list.
//
// The dead zone, safety switch, failsafe and signal-strength controls are
// bound to the vehicle's values and follow them; a failsafe value the page
// offers no choice for is said under the choices. Update judges what the
// operator changed first (a dead zone outside 0 to 300 writes nothing at
// all), then sends only that.
Rectangle {
    id: attitudeChannelSettings
    objectName: "AttitudeChannelSettings"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // One flag per flight-mode selector, raised by an operator's pick only.
    property var flightModeEdited: [false, false, false]
    readonly property bool flightModeChanged: flightModeEdited.indexOf(true) >= 0
    // The switch position (1 to 6) last highlighted.
    property int activeFlightModeSlot: 0
    // Raised by the operator's pick of a failsafe choice only.
    property bool failsafeChanged: false
    // The attitude channels as the controller read them (1-based).
    property int throttleChannel: 0
    property int rollChannel: 0
    property int pitchChannel: 0
    property int yawChannel: 0
    // The failsafe choices (FS_THR_ENABLE): the ones the vehicle's kind
    // documents, in its words ({value, label}), those that end the flight
    // left out; each kind numbers them its own way.
    readonly property var failsafeList: failsafeParam.choices.filter(function(c) {
        return !FailsafeActions.endsFlight(c.label)
    })
    readonly property var failsafeCodes: failsafeList.map(function(c) { return c.value })

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function flightModeSelectors() {
        return [flightModeSelector1, flightModeSelector2, flightModeSelector3]
    }

    function setSubtitle(title) {
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView.navBar)
            mainWindowWithStackView.navBar.onUpdateNavBarSubTitle(title)
    }

    // The value of a parameter as the vehicle reported it (or a write
    // awaiting its echo); NaN when the vehicle lacks it.
    function param(name) {
        lookup.name = name
        return lookup.value
    }
    ParamBinding { id: lookup }

    // The failsafe choices follow the vehicle: the choice of its value is
    // ticked; a value the page offers no choice for ticks none and is said
    // under them with its meaning.
    ParamBinding {
        id: failsafeParam
        name: "FS_THR_ENABLE"
        onChanged: attitudeChannelSettings.showFailsafe()
        // Not sent (No, the vehicle changed, refused): its value again.
        onNotTaken: attitudeChannelSettings.showFailsafe()
    }
    property string failsafeVehicleText: ""

    function showFailsafe() {
        if (failsafeChoices.count < failsafeCodes.length)
            return
        var value = failsafeParam.value
        var index = failsafeCodes.indexOf(value)
        for (var c = 0; c < failsafeCodes.length; ++c) {
            failsafeChoices.itemAt(c).checked = c === index
            failsafeChoices.itemAt(c).enabled = failsafeParam.present
        }
        if (index < 0)
            failsafeGroup.checkedButton = null
        // A value without a choice: the documentation's words, else its number.
        var documented = isNaN(value) ? "" : failsafeParam.meaningOf(value)
        failsafeVehicleText = isNaN(value) || index >= 0 ? ""
                              : text("vehicleChoice").arg(documented !== "" ? documented : String(value))
        failsafeChanged = false
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        setSubtitle(text("rcCalLabel"))
        readChannelMap()
        // The bound fields, switch and boxes follow the vehicle by themselves.
        showFailsafe()
        refreshFlightModes()
        missing.refresh()
    }

    function readChannelMap() {
        for (var i = 0; i < 2; ++i) {
            RCCalibrationController.getRCRollPitchYawUpdatedChannels()
            throttleChannel = RCCalibrationController.getRCThrottleChannels()
            rollChannel = RCCalibrationController.getRCRollChannel()
            pitchChannel = RCCalibrationController.getRCPitchChannel()
            yawChannel = RCCalibrationController.getRCYawChannel()
        }
    }

    // The vehicle left the link: its sticks, its channel map, its slots and
    // its switch position go with it (the reset emptied what they are read
    // from); the next vehicle's values fill them as they come, on this page.
    // A pair the operator picked for stays picked until the next vehicle
    // reports it, its list without the last vehicle's words.
    function forgetVehicle() {
        readChannelMap()
        readAttitudePwm()
        readFlightModes()
        showPairsNotPicked(true)
        showFailsafe()
    }
    Connections {
        target: MySerialPort
        function onVehicleLinkClosed() { attitudeChannelSettings.forgetVehicle() }
    }

    // The channel the vehicle maps a stick to; none: empty.
    function channelText(channel) {
        return channel > 0 ? text("chan" + channel) : ""
    }

    function readAttitudePwm() {
        rollBar.value = UIUpdater.getRCRollPWMValue()
        pitchBar.value = UIUpdater.getRCPitchPWMValue()
        yawBar.value = UIUpdater.getRCYawPWMValue()
        throttleBar.value = UIUpdater.getRCThrottlePWMValue()
    }

    function checkedFailsafe() {
        for (var i = 0; i < failsafeCodes.length; ++i)
            if (failsafeChoices.itemAt(i).checked)
                return i
        return -1
    }

    // 0: none, as when the vehicle sends no mode channel.
    function highlightFlightModeSlot(slot) {
        if (slot < 0 || slot > 6)
            return
        activeFlightModeSlot = slot
    }

    // The position the vehicle's mode switch selects; none while the
    // vehicle sends no PWM on its mode channel (no radio, or no vehicle).
    function switchSlot() {
        var pwm = FlightModesController.flightModeChannelValue()
        return pwm > 0 && pwm < 65535 ? FlightModesController.getRcChannelPwmValue() : 0
    }

    // The modes the three entries stand for (Loiter, RTL, Land).
    readonly property var offeredModes: [5, 6, 9]
    // Their names, from the same table as every other mode's: the vehicle's
    // own list once its kind is known, so that a pair never mixes two
    // spellings ("CIRCLE / LAND", not "CIRCLE / Land").
    property var offeredNames: offeredModes.map(function(m) { return modeName(m) })

    // The one name of a mode number: the vehicle's list by number; before
    // the vehicle's kind is known, the station's words for the three
    // offered modes and the number for any other.
    function modeName(mode) {
        var names = UIUpdater.getCustomeModeList()
        if (mode >= 0 && mode < names.length && names[mode] !== "")
            return names[mode]
        var at = offeredModes.indexOf(mode)
        return at >= 0 ? [text("loit"), text("rtl"), text("land1")][at] : String(mode)
    }

    // What a slot holds as the vehicle reported it (or a write awaiting its
    // echo): its entry among the three offered (-1: none), its mode number
    // (-1: the vehicle lacks the slot) and the name the page shows for it.
    function slotMode(slot) {
        var value = param("FLTMODE" + slot)
        var mode = isNaN(value) ? -1 : Math.trunc(value)
        var index = isNaN(value) ? -1 : offeredModes.indexOf(mode)
        return { index: index, mode: mode, name: isNaN(value) ? "" : modeName(mode) }
    }

    // A pair shows both slots as they are; a slot the vehicle lacks is left
    // out, and a pair it lacks altogether shows nothing and is closed.
    function showPair(selector, first, second) {
        if (first.mode < 0)
            first = second
        else if (second.mode < 0)
            second = first
        selector.present = first.mode >= 0
        var same = first.index === second.index && first.mode === second.mode
        if (same && first.index >= 0) {
            selector.vehicleText = ""
            selector.currentIndex = first.index
            return
        }
        selector.vehicleText = same ? first.name : first.name + " / " + second.name
        selector.currentIndex = selector.present ? selector.offeredCount : -1
    }

    function showFlightModePair(pair) {
        showPair(flightModeSelectors()[pair], slotMode(pair * 2 + 1), slotMode(pair * 2 + 2))
        var edited = flightModeEdited.slice()
        edited[pair] = false
        flightModeEdited = edited
    }

    // The names of the offered modes, the slots and the switch position as
    // the tables and the radio have them now.
    function readFlightModes() {
        offeredNames = offeredModes.map(function(m) { return modeName(m) })
        FlightModesController.getAllUpdatedFlightModesFromDatabase()
        highlightFlightModeSlot(switchSlot())
    }

    // Each pair the operator did not pick for, as the vehicle has it; a
    // picked one keeps the pick, and loses the words of a vehicle that left.
    function showPairsNotPicked(vehicleLeft) {
        for (var pair = 0; pair < 3; ++pair) {
            if (!flightModeEdited[pair])
                showFlightModePair(pair)
            else if (vehicleLeft)
                flightModeSelectors()[pair].vehicleText = ""
        }
    }

    function refreshFlightModes() {
        readFlightModes()
        flightModeTimer.start()
        // Each selector stands for a pair of slots and shows both as they are.
        for (var pair = 0; pair < 3; ++pair)
            showFlightModePair(pair)
        highlightFlightModeSlot(switchSlot())
    }

    // The selectors follow the vehicle: a slot reported while the page is
    // open, or a write of one the vehicle never took, shows what it holds.
    // The pairs reported within one turn are shown together a turn later
    // (Qt.callLater of one function keeps only its last arguments, so one
    // call per pair would show the last pair alone). The stick map follows
    // the vehicle's RCMAP values the same way.
    property var pairsReported: [false, false, false]
    function followSlot(name) {
        var slot = /^FLTMODE([1-6])$/.exec(name)
        if (slot !== null) {
            pairsReported[Math.floor((Number(slot[1]) - 1) / 2)] = true
            Qt.callLater(showReportedPairs)
        } else if (/^RCMAP_/.test(name)) {
            Qt.callLater(readChannelMap)
        }
    }
    function showReportedPairs() {
        var reported = pairsReported
        pairsReported = [false, false, false]
        for (var pair = 0; pair < 3; ++pair)
            if (reported[pair])
                showFlightModePair(pair)
    }
    // The modes are named from the vehicle's own list once its kind is
    // known: a pair the operator did not change is shown again in them.
    Connections {
        target: UIUpdater
        function onModeListChanged() {
            attitudeChannelSettings.readFlightModes()
            attitudeChannelSettings.showPairsNotPicked(false)
        }
    }
    Connections {
        target: MySerialPort
        function onParamUpdated(paramId, paramVal) { attitudeChannelSettings.followSlot(paramId) }
        function onParamWriteUndone(paramId) { attitudeChannelSettings.followSlot(paramId) }
        function onParamWriteShown(paramId) { attitudeChannelSettings.followSlot(paramId) }
    }

    function markFlightModeEdited(selector) {
        var edited = flightModeEdited.slice()
        edited[selector] = true
        flightModeEdited = edited
    }

    // The slots the operator changed that the vehicle has; a selector
    // showing no entry writes nothing. Returns the names sent.
    function updateFlightModes() {
        var selectors = flightModeSelectors()
        var edited = flightModeEdited
        flightModeEdited = [false, false, false]
        var sent = []
        for (var i = 0; i < 3; ++i) {
            var index = selectors[i].currentIndex
            // The vehicle's own entry stands for what is there already.
            if (!edited[i] || index < 0 || index >= selectors[i].offeredCount)
                continue
            for (var slot = i * 2 + 1; slot <= i * 2 + 2; ++slot) {
                var name = "FLTMODE" + slot
                if (isNaN(param(name)) || param(name) === offeredModes[index])
                    continue
                FlightModesController["setFlightMode" + slot](index)
                sent.push(name)
            }
        }
        return sent
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            pageMessage.messageDescription = text("portDisconnected")
            pageMessage.show()
            return
        }
        // Only what the operator changed is judged and sent: a field, switch
        // or box of a name the vehicle lacks stays empty and the rest of the
        // page can still be updated.
        var bound = ParamBindings.controlsIn(inputSection).concat(ParamBindings.controlsIn(rssiSection))
        var failure = ParamBindings.failure(bound)
        if (failure !== "") {
            pageMessage.messageDescription = failure
            pageMessage.show()
            return
        }
        outcome.begin()
        var sent = ParamBindings.send(bound)
        var failsafe = checkedFailsafe()
        if (failsafeChanged && failsafe >= 0 && failsafeCodes[failsafe] !== failsafeParam.value) {
            RCCalibrationController.setRCFailsafeTrigger(failsafeCodes[failsafe])
            sent.push("FS_THR_ENABLE")
        }
        failsafeChanged = false
        sent = sent.concat(updateFlightModes())
        outcome.finish(ParamBindings.finishText(sent, text("parameterMessage")))
    }

    ParamConfirmation {
        id: outcome
        onReported: {
            pageMessage.messageDescription = message
            pageMessage.show()
        }
    }

    Timer {
        id: flightModeTimer
        interval: 500
        repeat: true
        onTriggered: attitudeChannelSettings.highlightFlightModeSlot(attitudeChannelSettings.switchSlot())
    }

    Connections {
        target: MySerialPort
        function onRcPWMChannelSignal() { attitudeChannelSettings.readAttitudePwm() }
    }

    // Left: the attitude channels, dead zone, safety switch and failsafe.
    Column {
        id: inputSection
        objectName: "inputSection"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

        GenericRPAHeader {
            text: attitudeChannelSettings.text("rcAttitudeChannels")
        }
        MissingParamsLine {
            id: missing
            scopes: [inputSection, rssiSection]
            // Written without a bound control: the failsafe choices and the
            // flight-mode slots.
            names: ["FS_THR_ENABLE", "FLTMODE1", "FLTMODE2", "FLTMODE3", "FLTMODE4", "FLTMODE5", "FLTMODE6"]
            maxWidth: rollBar.width
        }
        RcChannelBar {
            id: rollBar
            objectName: "rollBar"
            caption: attitudeChannelSettings.text("roll")
            value: -1
            functionName: attitudeChannelSettings.channelText(attitudeChannelSettings.rollChannel)
        }
        RcChannelBar {
            id: pitchBar
            objectName: "pitchBar"
            caption: attitudeChannelSettings.text("pitch")
            value: -1
            functionName: attitudeChannelSettings.channelText(attitudeChannelSettings.pitchChannel)
        }
        RcChannelBar {
            id: yawBar
            objectName: "yawBar"
            caption: attitudeChannelSettings.text("yaw")
            value: -1
            functionName: attitudeChannelSettings.channelText(attitudeChannelSettings.yawChannel)
        }
        RcChannelBar {
            id: throttleBar
            objectName: "throttleBar"
            caption: attitudeChannelSettings.text("throttle")
            value: -1
            functionName: attitudeChannelSettings.channelText(attitudeChannelSettings.throttleChannel)
        }

        GenericRectangle {
            id: deadZoneField
            objectName: "deadZoneField"
            titleText: attitudeChannelSettings.text("middeadzoneThr")
            unitText: attitudeChannelSettings.text("pwm")
            // Update judges the number as typed: whole microseconds.
            allowValidation: false
            whole: true
            param: "THR_DZ"
        }

        Row {
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: attitudeChannelSettings.text("enableRCSafetySwitch")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: attitudeChannelSettings.text("disable")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
            GCSSwitch {
                id: safetySwitch
                objectName: "safetySwitch"
                param: "PILOT_THR_BHV"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: attitudeChannelSettings.text("enable")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }

        Text {
            text: attitudeChannelSettings.text("rcFailSafe")
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        ButtonGroup { id: failsafeGroup }
        Flow {
            width: rollBar.width
            spacing: StyleGlobalConsts.defaultButtonRadius()
            Repeater {
                id: failsafeChoices
                model: attitudeChannelSettings.failsafeList
                // Another kind's list: its choices show the vehicle's value.
                onItemAdded: Qt.callLater(attitudeChannelSettings.showFailsafe)
                delegate: GenericRadioButton {
                    objectName: "failsafe_" + modelData.value
                    text: modelData.label
                    ButtonGroup.group: failsafeGroup
                    onClicked: attitudeChannelSettings.failsafeChanged = true
                }
            }
        }
        Text {
            objectName: "failsafeVehicleText"
            visible: text !== ""
            width: rollBar.width
            wrapMode: Text.WordWrap
            text: attitudeChannelSettings.failsafeVehicleText
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
    }

    Column {
        id: flightModeSection
        objectName: "flightModeSection"
        anchors.left: inputSection.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            text: attitudeChannelSettings.text("flightModesSection")
        }

        // On a narrow window the selectors that do not fit go to a new line.
        Flow {
            width: parent.width
            // Room for the selectors' titles, drawn above them (also above
            // a wrapped line).
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.7

            FlightModeSelector { id: flightModeSelector1; pair: 0 }
            FlightModeSelector { id: flightModeSelector2; pair: 1 }
            FlightModeSelector { id: flightModeSelector3; pair: 2 }
        }
    }

    // Right, below the flight modes: where the signal strength comes from.
    Column {
        id: rssiSection
        objectName: "rssiSection"
        anchors.left: flightModeSection.left
        anchors.right: flightModeSection.right
        anchors.top: flightModeSection.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            text: attitudeChannelSettings.text("rcInputSection")
        }
        Flow {
            width: parent.width
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.7
            GenericComboBox {
                id: rssiTypeBox
                objectName: "rssiTypeBox"
                titleText: attitudeChannelSettings.text("rssiTyp")
                model: [attitudeChannelSettings.text("disabled"), attitudeChannelSettings.text("rssiAnalogPin"),
                        attitudeChannelSettings.text("rssiRCChannelPwm"), attitudeChannelSettings.text("rssiReceiverProtocol"),
                        attitudeChannelSettings.text("rssiPWMInputPin"), attitudeChannelSettings.text("rssiTelemetryRadio")]
                param: "RSSI_TYPE"
            }
            GenericComboBox {
                id: rssiChannelBox
                objectName: "rssiChannelBox"
                titleText: attitudeChannelSettings.text("rssiChnl")
                model: {
                    var names = [attitudeChannelSettings.text("noassign")]
                    for (var n = 1; n <= 16; ++n)
                        names.push(attitudeChannelSettings.text("chan" + n))
                    return names
                }
                param: "RSSI_CHANNEL"
            }
        }
        Flow {
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
            GenericRectangle {
                id: rssiLowField
                objectName: "rssiLowField"
                whole: true
                param: "RSSI_CHAN_LOW"
                titleText: attitudeChannelSettings.text("rssiPWMLVal")
                unitText: attitudeChannelSettings.text("pwmUnit")
            }
            GenericRectangle {
                id: rssiHighField
                objectName: "rssiHighField"
                whole: true
                param: "RSSI_CHAN_HIGH"
                titleText: attitudeChannelSettings.text("rssiPWMHVal")
                unitText: attitudeChannelSettings.text("pwmUnit")
            }
        }
    }

    // A selector for one pair of switch positions.
    component FlightModeSelector: GenericComboBox {
        property int pair: 0
        objectName: "flightModeSelector" + (pair + 1)
        titleText: attitudeChannelSettings.text("flightMode" + (pair + 1))
        // The pair as the vehicle has it, when that is not one of the three.
        property string vehicleText: ""
        // Whether the vehicle has either slot of the pair.
        property bool present: true
        enabled: present
        opacity: present ? 1 : 0.5
        readonly property int offeredCount: 3
        model: attitudeChannelSettings.offeredNames.concat(vehicleText !== "" ? [vehicleText] : [])
        currentIndex: -1
        borderColor: Math.floor((attitudeChannelSettings.activeFlightModeSlot - 1) / 2) === pair
                     ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getGenericBorderColor()
        onActivated: attitudeChannelSettings.markFlightModeEdited(pair)
    }

    Button {
        id: updateButton
        objectName: "updateButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        width: StyleGlobalConsts.defaultButtonWidth()
        height: StyleGlobalConsts.defaultButtonHeight()
        text: attitudeChannelSettings.text("update")
        font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
        onClicked: attitudeChannelSettings.update()
        contentItem: Text {
            text: updateButton.text
            font: updateButton.font
            color: StyleGlobalConsts.whiteColor()
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: StyleGlobalConsts.defaultButtonRadius()
            color: updateButton.hovered ? StyleGlobalConsts.buttonHovrColor()
                                        : StyleGlobalConsts.getThemeColor()
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "attitudePageMessage"
        onOkButtonClickSignal: hide()
    }
}
