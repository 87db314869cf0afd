import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamBindingLib 1.0
import BasictuningLib 1.0
import ParamConfirmationLib 1.0
import ResourceClaimsLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."
import WriteEffectsLib 1.0

// AutoTune and the in-flight tuning knob: the axes AutoTune adjusts
// (AUTOTUNE_AXES), the gain the knob on RC channel 6 adjusts and its limits
// (TUNE, TUNE_MIN, TUNE_MAX), and the channel, 7 to 12, of the AutoTune
// switch, where the vehicle's option parameters have it. The switch moves
// with the shared radio-option move: the new channel first, the old one
// cleared once the vehicle confirmed it. A channel that holds another
// function or carries a stick, and an option typed other than AutoTune's
// (17) or none (0), is written only after a question naming what is lost.
// The axes, the
// knob and its limits are bound to their parameters and follow the vehicle;
// Update checks what the operator changed first (nothing written on a
// refusal) and sends only that. Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "AutoTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The knob's choices in index order (BasicTuning holds their TUNE values).
    readonly property var tuningKeys: ["none", "stabRollPitchKP", "rateRollPitchKP", "rateRollPitchKI",
        "rateRollPitchKD", "stabYawKP", "rateYawKP", "rateYawKD", "rateYawFilter", "motorYawHeadroom",
        "altHoldKP", "throttleRateKP", "throttleAccelKP", "throttleAccelKI", "throttleAccelKD", "loiterPosKP",
        "velocityXYKP", "velocityXYKI", "wPSpeed", "acroRollPitchDegS", "acroYawDegS", "rCFeel", "heliExtGyro",
        "declination", "circleRate", "ratePitchKP", "ratePitchKI", "ratePitchKD", "rateRollKP", "rateRollKI",
        "rateRollKD", "ratePitchFF", "rateRollFF", "rateYawFF", "sysIDMagnitude", "pSCAngleMax"]
    readonly property var switchKeys: ["none", "chan7", "chan8", "chan9", "chan10", "chan11", "chan12"]
    property string optionTitle: text("none")
    // AutoTune's radio channel function.
    readonly property int autoTuneFunction: 17

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // TUNE of each entry of the knob list.
    readonly property var tuneCodes: {
        var codes = []
        for (var i = 0; i < tuningKeys.length; ++i)
            codes.push(BasicTuning.tuningOptionValue(i))
        return codes
    }

    // The switch channel (its entry) as last shown. It is no single bound
    // parameter: the switch is wherever the vehicle has the AutoTune
    // function (its option parameters, the one source; never a station
    // setting), and a write moves the function from one channel's option to
    // another's (the shared radio-option move). So the page reads it here
    // and writes it only when the operator picked a channel or typed a value
    // (the box's or the field's touched) other than the vehicle's at the
    // press (ParamBindings.ownChoiceChanged).
    property int loadedSwitch: 0

    // The vehicle's AutoTune channel now (0: none) and its entry in the list
    // (0: none, -1: a channel outside 7 to 12).
    function channelOfVehicle() {
        return Math.max(0, BasicTuning.findAutoTuneChannel())
    }
    function entryOf(channel) {
        return channel <= 0 ? 0 : channel >= 7 && channel <= 12 ? channel - 6 : -1
    }
    readonly property bool switchTouched: switchBox.touched || optionField.touched

    // The radio options are ArduPilot's: a vehicle without them (PX4) shows
    // no channel, closed, and says why.
    ParamBinding {
        id: firstOption
        name: "RC1_OPTION"
        // A move held and answered No, or dropped: the vehicle's channel,
        // whatever the operator picked.
        onWriteNotTaken: {
            if (/^RC[0-9]+_OPTION$/.test(paramId))
                Qt.callLater(page.refreshSwitch)
        }
    }
    readonly property bool optionsReported: firstOption.present

    // Called by the tab container each time it shows the page, and after
    // each parameter download. The axes, the knob and its limits follow the
    // vehicle by themselves (their bindings).
    function refresh() {
        refreshSwitch()
        missing.refresh()
    }

    function refreshSwitch() {
        var channel = channelOfVehicle()
        // Channels 7 to 12 are the list's; one elsewhere is shown by name.
        var index = entryOf(channel)
        switchBox.showVehicleIndex(optionsReported ? index : -1)
        switchBox.unlistedText = !optionsReported ? text("notAvailableForVehicle")
                                                  : index < 0 ? text("chan" + channel) : ""
        loadedSwitch = switchBox.currentIndex
        var held = optionsReported && channel > 0
        optionTitle = held ? "RC" + channel + " Option" : text("none")
        optionBinding.name = held ? "RC" + channel + "_OPTION" : ""
        optionField.hold(held ? optionBinding.value : optionsReported ? 0 : NaN)
    }

    // The switch follows the vehicle: an option reported while the page is
    // open (another station, a move the vehicle took only in part) shows
    // where the function is, unless the operator has picked a channel or
    // typed a value since and the vehicle's channel stays the one shown.
    function followSwitch() {
        if (ParamBindings.ownChoiceFollows(switchTouched, loadedSwitch, entryOf(channelOfVehicle())))
            refreshSwitch()
    }
    function followOption(name) {
        if (/^RC[0-9]+_OPTION$/.test(name))
            Qt.callLater(followSwitch)
    }
    Connections {
        target: MySerialPort
        function onParamUpdated(paramId, paramVal) { page.followOption(paramId) }
        function onParamWriteUndone(paramId) { page.followOption(paramId) }
    }

    ParamBinding { id: optionBinding }

    function chooseSwitch(index) {
        if (index <= 0) {
            optionTitle = text("none")
            optionField.text = "0"
        } else {
            optionTitle = "RC" + (index + 6) + " Option"
            optionField.text = String(autoTuneFunction)
        }
    }

    // confirmed: the losses the operator said Yes to (see takeQuestion).
    function update(confirmed) {
        if (!MySerialPort.isSerialPortOpen()) {
            show(text("portDisconnected"))
            return
        }
        var controls = ParamBindings.controlsIn(column)
        // The switch is the operator's only once picked or typed into, and
        // judged against where the vehicle holds AutoTune now, with its
        // option (AutoTune's, or none).
        var held = channelOfVehicle()
        var target = switchBox.currentIndex > 0 ? switchBox.currentIndex + 6 : 0
        var switchChanged = optionsReported && switchBox.currentIndex >= 0
                && (ParamBindings.ownChoiceChanged(switchTouched, target, held)
                    || (switchTouched && optionField.value() !== (held > 0 ? autoTuneFunction : 0)))
        var failure = switchChanged ? FieldRules.firstFailure([optionField.check()]) : ""
        if (failure === "")
            failure = ParamBindings.failure(controls)
        if (failure !== "") {
            show(failure)
            return
        }
        // A move needing a channel the vehicle lacks is refused like a
        // field out of range: nothing at all is written, and the box shows
        // the vehicle's channel again.
        var lacking = switchChanged ? outcome.missingLine(ParamBindings.optionMoveNames(held, target)) : ""
        if (lacking !== "") {
            show(lacking)
            refreshSwitch()
            return
        }
        var lost = switchChanged && target > 0
                ? ResourceClaims.optionLoss(target, optionField.value(), autoTuneFunction) : ""
        if (lost !== "" && confirmed !== lost) {
            takeQuestion.losses = lost
            takeQuestion.names = ParamBindings.optionMoveNames(held, target)
            takeQuestion.ask(ResourceClaims.question(lost))
            return
        }
        // The operator's yes to the losses named is the one write's consent.
        if (lost !== "")
            WriteEffects.consent("RC" + target + "_OPTION", optionField.value(), takeQuestion.askedIn)
        outcome.begin()
        var sent = ParamBindings.send(controls)
        if (switchChanged) {
            // The number the field's check read, not its text a second time.
            BasicTuning.setAutoTuneRCOptionValue(switchBox.currentIndex, String(optionField.value()))
        }
        outcome.finish(ParamBindings.finishText(switchChanged ? ["RC_OPTION"] : sent, text("parameterMessage")))
    }

    ParamConfirmation {
        id: outcome
        onReported: {
            page.show(message)
            page.refreshSwitch()
        }
    }


    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            page.refresh()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentHeight: column.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

            MissingParamsLine {
                id: missing
                scopes: [column]
                maxWidth: page.width * 0.9
            }
            GenericRPAHeader { text: page.text("autoTuneAxes") }
            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                // Bits 1, 2 and 4 of AUTOTUNE_AXES; any other bit (8, yaw D)
                // stays as the vehicle has it.
                GCSCheckbox { id: rollBox; objectName: "rollBox"; text: page.text("roll"); param: "AUTOTUNE_AXES"; paramBit: 1 }
                GCSCheckbox { id: pitchBox; objectName: "pitchBox"; text: page.text("pitch"); param: "AUTOTUNE_AXES"; paramBit: 2 }
                GCSCheckbox { id: yawBox; objectName: "yawBox"; text: page.text("yaw"); param: "AUTOTUNE_AXES"; paramBit: 4 }
            }
            Row {
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: switchBox
                    objectName: "switchChannelBox"
                    titleText: page.text("autoTuneSwitch")
                    // Its title is wider than the box: the field beside it
                    // keeps clear of it.
                    comboboxWidth: Math.max(StyleGlobalConsts.defaultButtonWidth() * 1.6,
                                            switchTitle.advanceWidth + StyleGlobalConsts.defaultButtonRadius())
                    TextMetrics {
                        id: switchTitle
                        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                        font.family: switchBox.fontFamily
                        text: switchBox.titleText
                    }
                    model: page.switchKeys.map(function(k) { return page.text(k) })
                    currentIndex: 0
                    enabled: page.optionsReported
                    opacity: enabled ? 1 : 0.5
                    onActivated: page.chooseSwitch(index)
                }
                GenericRectangle {
                    id: optionField
                    objectName: "optionValueField"
                    anchors.bottom: switchBox.bottom
                    allowValidation: false
                    titleText: page.optionTitle
                    // A vehicle without radio options has no value to show
                    // or take.
                    field.enabled: page.optionsReported
                    field.opacity: field.enabled ? 1 : 0.5
                    // A radio channel function code: a 16-bit option parameter.
                    minimum: 0
                    maximum: 32767
                }
            }
            GenericRPAHeader { text: page.text("tuningKnob") }
            Row {
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: tuneBox
                    objectName: "tuningOptionBox"
                    param: "TUNE"
                    paramCodes: page.tuneCodes
                    titleText: page.text("tuningKnob")
                    comboboxWidth: Math.max(StyleGlobalConsts.defaultButtonWidth() * 1.6,
                                            tuneTitle.advanceWidth + StyleGlobalConsts.defaultButtonRadius())
                    TextMetrics {
                        id: tuneTitle
                        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                        font.family: tuneBox.fontFamily
                        text: tuneBox.titleText
                    }
                    model: page.tuningKeys.map(function(k) { return page.text(k) })
                    currentIndex: -1
                }
                GenericRectangle {
                    id: tuneMinField
                    objectName: "tuneMinField"
                    param: "TUNE_MIN"
                    anchors.bottom: tuneBox.bottom
                    allowValidation: false
                    titleText: page.text("tuneMin")
                }
                GenericRectangle {
                    id: tuneMaxField
                    objectName: "tuneMaxField"
                    param: "TUNE_MAX"
                    anchors.bottom: tuneBox.bottom
                    allowValidation: false
                    titleText: page.text("tuneMax")
                }
            }
            GenericRoundButton {
                objectName: "updateButton"
                textBtn: page.text("update")
                Component.onCompleted: setActive(true)
                onClicked: page.update("")
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "autoTuningPageMessage"
        onOkButtonClickSignal: hide()
    }

    // Yes sends the Update it was asked for; No leaves the page as it is,
    // nothing sent.
    // No sends nothing of the Update: the page shows the vehicle's values
    // and switch channel again, and says so.
    ParamQuestion {
        id: takeQuestion
        objectName: "autoTuneTakeQuestion"
        scope: column
        say: page.show
        onAccepted: page.update(losses)
        onDeclined: page.refreshSwitch()
    }
}
