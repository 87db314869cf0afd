import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamBindingLib 1.0
import MavlinkAdapterLib 1.0
import UIUpdaterLib 1.0
import SprayingConfigurationLib 1.0
import ParamConfirmationLib 1.0
import ResourceClaimsLib 1.0
import "../GenericComp"
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."
import WriteEffectsLib 1.0
import LinkLifetimeLib 1.0

// The sprayer: spraying on or off, the pump on output 9 and the spinner on
// output 10 with their PWM limits, the spinner speed and the minimum ground
// speed, the sprayer switch channel (function 15, moved with the shared
// radio-option move), and the flow meter: its live counter (the vehicle's
// second battery monitor), the calibration over 1 to 10 litres (Pump On, let
// exactly that volume through, Pump Off, Calculate) and its scale. Texts from
// LocalStrings, sizes and colours from the theme. What Pump On or Off came
// to (a setting that keeps the sprayer off, its own writes) is said under the
// buttons while it holds, for the vehicle it was said of only.
//
// The switches and fields are bound to the vehicle's parameters: they show
// its values (no state, and no typing, for a name it lacks) and follow its
// answers. Every Update judges the fields the operator changed before its
// first write, then sends only those.
Rectangle {
    id: page
    objectName: "SprayingPumpConfiguration"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The autopilot's output functions of the sprayer.
    readonly property int pumpFunction: 22
    readonly property int spinnerFunction: 23
    readonly property int sprayerOption: 15
    // The vehicle's flow count; empty until the vehicle sent one.
    property string flowCounter: flowCount()
    function flowCount() {
        return UIUpdater.consumedVolumeHeard() ? String(UIUpdater.getConsumedVolume()) : ""
    }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function linkOpen() {
        if (MySerialPort.isSerialPortOpen())
            return true
        show(text("portDisconnected"))
        return false
    }

    // The configuration window opens the page on its own, with no tab
    // container to refresh it: it shows the vehicle's values from the start.
    Component.onCompleted: refresh()

    // The switch channel sits where the vehicle says: the box shows it
    // again whenever an option parameter is reported or a write of one is
    // undone, unless the operator picked a channel since and the vehicle's
    // stays the one shown (ParamBindings.ownChoiceFollows). A vehicle without
    // the radio options (RCn_OPTION) has no channel to show or set.
    ParamBinding {
        id: option
        // A move held and answered No, or dropped: the vehicle's channel,
        // whatever the operator picked.
        onWriteNotTaken: {
            if (/^RC[0-9]+_OPTION$/.test(paramId))
                Qt.callLater(page.showChannel)
        }
    }
    property bool hasOptions: false
    // The channel last shown as the vehicle's (-1: none, 0: no channel).
    property int vehicleChannel: -1

    // The vehicle's sprayer channel now: -1 without radio options, 0 on no
    // channel.
    function channelOfVehicle() {
        var present = false
        for (var n = 1; n <= 16 && !present; ++n) {
            option.name = "RC" + n + "_OPTION"
            present = option.present
        }
        hasOptions = present
        var channel = SprayingConfiguration.findRCChannelWithValue15()
        return !present ? -1 : channel >= 1 && channel <= 16 ? channel : 0
    }

    function showChannel() {
        vehicleChannel = channelOfVehicle()
        channelBox.showVehicleIndex(vehicleChannel)
        // A PX4 vehicle has no sprayer function: the box says so rather
        // than stand empty.
        channelBox.unlistedText = MySerialPort.px4Vehicle ? text("notAvailableForVehicle") : ""
    }

    function followChannel() {
        if (ParamBindings.ownChoiceFollows(channelBox.touched, vehicleChannel, channelOfVehicle()))
            showChannel()
    }

    function followOption(name) {
        if (/^RC[0-9]+_OPTION$/.test(name))
            Qt.callLater(followChannel)
    }

    // The channel was the vehicle's: none is shown once its link closed, and
    // the next vehicle's kind decides what the box says.
    Connections {
        target: MySerialPort
        function onParamUpdated(paramId, paramVal) { page.followOption(paramId) }
        function onParamWriteUndone(paramId) { page.followOption(paramId) }
        function onVehicleLinkClosed() { page.showChannel() }
        function onAutopilotKindChanged() { page.showChannel() }
    }

    // Called by the tab container or the window each time it shows the page.
    // The switches and fields are bound to the vehicle's values and follow
    // them by themselves.
    function refresh() {
        showChannel()
        flowCounter = flowCount()
    }

    // What the operator's changes take from other functions: the pump's
    // and spinner's outputs, the switch's channel (moved: the operator's
    // pick, judged against the vehicle's channel at the click). Judged from
    // the vehicle's values at the click.
    function losses(moved) {
        var found = []
        var outputs = [[pumpSwitch, 9], [spinnerSwitch, 10]]
        outputs.forEach(function(o) {
            if (o[0].edited)
                found.push(ResourceClaims.outputLoss(o[1], o[0].pendingValue(o[0].paramBinding.value)))
        })
        var channel = channelBox.currentIndex
        if (moved && channel > 0)
            found.push(ResourceClaims.optionLoss(channel, sprayerOption, sprayerOption))
        return found.filter(function(l) { return l !== "" }).join("\n")
    }

    // Sends what the operator changed and nothing else. Turning spraying on
    // where the vehicle has not made the sprayer's own settings yet (they
    // appear once SPRAY_ENABLE is 1) sends the switch alone and reads the
    // list again. A change that takes an output or a channel from another
    // function asks first (confirmed: the operator said Yes to what it
    // names); No sends nothing.
    function update(confirmed) {
        if (!linkOpen())
            return
        var controls = ParamBindings.controlsIn(setup)
        var failure = ParamBindings.failure(controls)
        if (failure !== "") {
            show(failure)
            return
        }
        // The channel is the operator's only once picked, and moves from
        // where the vehicle holds the sprayer now.
        var held = Math.max(0, channelOfVehicle())
        var moved = ParamBindings.ownChoiceChanged(channelBox.touched, channelBox.currentIndex, held)
        var lost = losses(moved)
        if (lost !== "" && confirmed !== lost) {
            takeQuestion.losses = lost
            takeQuestion.names = ParamBindings.optionMoveNames(held,
                                                               channelBox.currentIndex > 0 ? channelBox.currentIndex : 0)
            takeQuestion.ask(ResourceClaims.question(lost))
            return
        }
        // The operator's yes to the losses named is the one write's consent
        // for each write they name.
        if (lost !== "") {
            [[pumpSwitch, 9], [spinnerSwitch, 10]].forEach(function(o) {
                if (o[0].edited)
                    WriteEffects.consent("SERVO" + o[1] + "_FUNCTION", o[0].pendingValue(o[0].paramBinding.value), takeQuestion.askedIn)
            })
            if (moved && channelBox.currentIndex > 0)
                WriteEffects.consent("RC" + channelBox.currentIndex + "_OPTION", sprayerOption, takeQuestion.askedIn)
        }
        if (enableSwitch.edited && enableSwitch.checked && !spinnerField.paramBinding.present) {
            outcome.begin()
            ParamBindings.send([enableSwitch])
            outcome.finish(text("paramAfterEnable").arg("SPRAY_ENABLE").arg(""))
            MavlinkAdapter.refreshParameters()
            return
        }
        outcome.begin()
        var sent = ParamBindings.send(controls)
        var channel = channelBox.currentIndex
        if (moved) {
            SprayingConfiguration.setRCOptionValue(channel, channel === 0 ? "0" : String(sprayerOption))
            sent.push("RC_OPTION")
        }
        outcome.finish(ParamBindings.finishText(sent, text("parameterMessage")))
        showChannel()
    }

    // What Pump On writes beside switching the sprayer.
    readonly property var pumpTestNames: ["SPRAY_PUMP_RATE", "SPRAY_PUMP_MIN"]

    // What the last Pump On or Off came to, the vehicle's word, for as long
    // as it holds (the station's line says it too when not all was taken).
    property bool pumpWritesTaken: true
    Connections {
        target: SprayingConfiguration
        function onPumpOutcome(words, taken) {
            page.pumpWritesTaken = taken
            pumpOutcomeNote.say(words)
        }
    }

    // The operator's own rate and minimum while the vehicle runs the pump
    // test, and whether it still holds the test values.
    property var keptPump: SprayingConfiguration.keptPumpSettings()
    property bool pumpTestHeld: SprayingConfiguration.vehicleHoldsPumpTest()
    // What the station's store holds but cannot give back, in words.
    property string keptPumpProblem: SprayingConfiguration.keptPumpProblem()
    function followKeptPump() {
        keptPump = SprayingConfiguration.keptPumpSettings()
        pumpTestHeld = SprayingConfiguration.vehicleHoldsPumpTest()
        keptPumpProblem = SprayingConfiguration.keptPumpProblem()
    }
    Connections {
        target: SprayingConfiguration
        function onKeptPumpChanged() { page.followKeptPump() }
    }
    readonly property string keptPumpText: {
        var rate = keptPump["SPRAY_PUMP_RATE"]
        var min = keptPump["SPRAY_PUMP_MIN"]
        // A store found broken or another drone's promises nothing: its
        // problem is said instead.
        var kept = (rate !== undefined || min !== undefined) && keptPumpProblem === ""
        var words = kept ? text("pumpKeptValues").arg(rate !== undefined ? rate : "-").arg(min !== undefined ? min : "-") : ""
        if (pumpTestHeld)
            words += (words !== "" ? " " : "") + text(kept ? "pumpTestHeld" : "pumpTestHeldNoneKept")
        if (keptPumpProblem !== "")
            words += (words !== "" ? " " : "") + keptPumpProblem
        return words
    }

    function pump(on) {
        if (!linkOpen())
            return
        SprayingConfiguration.setSelectedLitre(litresBox.currentIndex + 1)
        // An armed vehicle's pump is switched only on a Yes given armed;
        // the question ends unanswered if the vehicle changes meanwhile.
        if (LinkLifetime.armed === 1) {
            pumpQuestion.on = on
            pumpQuestion.askedIn = WriteEffects.questionState()
            pumpQuestion.messageDescription = text("pumpArmedQuestion").arg(text(on ? "pumpOn" : "pumpOff"))
            pumpQuestion.messageDetails = text("yes")
            pumpQuestion.show()
            return
        }
        // Its end, a refusal included, is said once by the outcome line,
        // naming the sprayer.
        SprayingConfiguration.makeSprayerOnOff(on ? 1 : 0, WriteEffects.questionState())
    }

    function calculate() {
        if (!linkOpen())
            return
        SprayingConfiguration.setSelectedLitre(litresBox.currentIndex + 1)
        // "Calibrated" only once the vehicle echoed the new scale; a refused
        // calculation writes nothing and says so at once.
        outcome.begin()
        // The scale field shows the write at once and the vehicle's word after.
        if (SprayingConfiguration.calculateAmpPerVolt()) {
            outcome.finish(text("flowCalibrated"))
        } else {
            // Nothing went out: the refusal, not the outcome of an Update.
            outcome.abandon()
            page.show(text("flowCalibrationRefused"))
        }
    }

    function updateAmps() {
        if (!linkOpen())
            return
        ParamBindings.update([ampsField], outcome, text("parameterMessage"), page.show)
    }

    ParamConfirmation {
        id: outcome
        onReported: page.show(message)
    }

    Connections {
        target: UIUpdater
        function onChangePulseCount() {
            page.flowCounter = page.flowCount()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentWidth: sections.width
        contentHeight: sections.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Row {
            id: sections
            spacing: StyleGlobalConsts.defaultButtonHeight()

            Column {
                id: setup
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.25
                GenericRPAHeader { text: page.text("sprayerSetup") }
                MissingParamsLine {
                    id: missing
                    scopes: [setup, flowSection]
                    // Pump On's test rate and minimum, written without a
                    // field of their own; the switch channel named only when
                    // the vehicle has no radio option at all.
                    names: (page.hasOptions ? [] : ["RC1_OPTION"]).concat(page.pumpTestNames)
                    maxWidth: page.width * 0.4
                }
                GCSSwitch { id: enableSwitch; objectName: "enableSwitch"; text: page.text("sprayEnable"); param: "SPRAY_ENABLE" }
                GCSSwitch {
                    id: pumpSwitch
                    objectName: "pumpSwitch"
                    text: page.text("sprayPumpOutput")
                    param: "SERVO9_FUNCTION"
                    paramOn: page.pumpFunction
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    NumberField { id: pumpMinField; objectName: "pumpMinField"; titleText: page.text("sprayPumpMin"); param: "SERVO9_MIN" }
                    NumberField { id: pumpMaxField; objectName: "pumpMaxField"; titleText: page.text("sprayPumpMax"); param: "SERVO9_MAX" }
                }
                GCSSwitch {
                    id: spinnerSwitch
                    objectName: "spinnerSwitch"
                    text: page.text("spraySpinnerOutput")
                    param: "SERVO10_FUNCTION"
                    paramOn: page.spinnerFunction
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    NumberField { id: spinnerMinField; objectName: "spinnerMinField"; titleText: page.text("spraySpinnerMin"); param: "SERVO10_MIN" }
                    NumberField { id: spinnerMaxField; objectName: "spinnerMaxField"; titleText: page.text("spraySpinnerMax"); param: "SERVO10_MAX" }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    NumberField { id: spinnerField; objectName: "spinnerField"; titleText: page.text("spraySpinner"); param: "SPRAY_SPINNER" }
                    NumberField { id: speedMinField; objectName: "speedMinField"; titleText: page.text("spraySpeedMin"); param: "SPRAY_SPEED_MIN" }
                }
                Item { width: 1; height: StyleGlobalConsts.defaultButtonHeight() * 0.4 }
                GenericComboBox {
                    id: channelBox
                    objectName: "sprayerChannelBox"
                    enabled: page.hasOptions
                    titleText: page.text("sprayerChannel")
                    model: {
                        var list = [page.text("noassign")]
                        for (var n = 1; n <= 16; ++n)
                            list.push(page.text("chan" + n))
                        return list
                    }
                }
                GenericRoundButton {
                    objectName: "updateButton"
                    textBtn: page.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: page.update("")
                }
            }

            Column {
                id: flowSection
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                GenericRPAHeader { text: page.text("flowMeter") }
                Text {
                    objectName: "flowCounterLabel"
                    textFormat: Text.PlainText
                    text: page.text("flowCounter") + ": " + page.flowCounter
                    color: StyleGlobalConsts.getTextPrimaryColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
                Item { width: 1; height: StyleGlobalConsts.defaultButtonHeight() * 0.3 }
                GenericComboBox {
                    id: litresBox
                    objectName: "litresBox"
                    // The quantity the operator measures with, not the vehicle's.
                    ofVehicle: false
                    titleText: page.text("flowLitres")
                    model: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                    GenericRoundButton {
                        objectName: "pumpOnButton"
                        textBtn: page.text("pumpOn")
                        Component.onCompleted: setActive(true)
                        onClicked: page.pump(true)
                    }
                    GenericRoundButton {
                        objectName: "pumpOffButton"
                        textBtn: page.text("pumpOff")
                        Component.onCompleted: setActive(true)
                        onClicked: page.pump(false)
                    }
                    GenericRoundButton {
                        objectName: "calculateButton"
                        textBtn: page.text("calculate")
                        Component.onCompleted: setActive(true)
                        onClicked: page.calculate()
                    }
                }
                Text {
                    objectName: "pumpKeptNote"
                    visible: text !== ""
                    width: StyleGlobalConsts.defaultButtonWidth() * 3.5
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: page.keptPumpText
                    color: page.pumpTestHeld ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getTextSecondaryColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
                // No range in the metadata for the second battery's factor: positive
                // and as shown up to 1000, as the protection page's.
                NumberField { id: ampsField; minimum: 0.0001; maximum: 1000; objectName: "ampsField"; titleText: page.text("sprayAmpsPerVolt"); param: "BATT2_AMP_PERVLT" }
                GenericRoundButton {
                    objectName: "updateAmpsButton"
                    textBtn: page.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: page.updateAmps()
                }
                // Last in its column: words that come move no control.
                VehicleNote {
                    id: pumpOutcomeNote
                    objectName: "pumpOutcome"
                    width: StyleGlobalConsts.defaultButtonWidth() * 3.5
                    color: page.pumpWritesTaken ? StyleGlobalConsts.getTextSecondaryColor() : StyleGlobalConsts.redColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "sprayerPageMessage"
        onOkButtonClickSignal: hide()
    }

    // Pump On or Off on an armed vehicle: its Yes, in the state it was
    // asked in, switches it (the sprayer checks the state again).
    MessageBox {
        id: pumpQuestion
        objectName: "pumpArmedQuestion"
        plainDescription: true
        property bool on: false
        property string askedIn: ""
        onOkButtonClickSignal: {
            hide()
            SprayingConfiguration.makeSprayerOnOff(on ? 1 : 0, askedIn)
        }
        onCancelButtonClickSignal: hide()
    }

    // Yes sends the Update it was asked for, with the losses it named.
    // No sends nothing of the Update: the page shows the vehicle's values
    // and channel again, and says so.
    ParamQuestion {
        id: takeQuestion
        objectName: "sprayerTakeQuestion"
        scope: setup
        say: page.show
        onAccepted: page.update(losses)
        onDeclined: page.showChannel()
    }
}
