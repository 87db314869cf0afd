import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import UIUpdaterLib 1.0
import SprayingConfigurationLib 1.0
import ParamConfirmationLib 1.0
import CommandOutcomeLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// The sprayer: spraying on or off, the pump on output 9 and the spinner on
// output 10 with their PWM limits, the spinner speed and the minimum ground
// speed, the sprayer switch channel (function 15, moved with the shared
// radio-option move), and the flow meter: its live counter (the vehicle's
// second battery monitor), the calibration over 1 to 10 litres (Pump On, let
// exactly that volume through, Pump Off, Calculate) and its scale. Every
// Update checks all its fields before its first write. Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "SprayingPumpConfiguration"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The autopilot's output functions of the sprayer.
    readonly property int pumpFunction: 22
    readonly property int spinnerFunction: 23
    readonly property int sprayerOption: 15
    property int flowCounter: UIUpdater.getConsumedVolume()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name && !missing.isMissing(name) ? params.getParamValue() : NaN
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

    // A switch is on for the value `on`, off for 0; any other value (an
    // output that drives something else, say) shows no position and is not
    // written until the operator turns the switch; a parameter the vehicle
    // lacks shows none and cannot be turned.
    function showSwitch(control, value, on) {
        control.checked = value === on
        control.unknown = value !== on && value !== 0
        control.enabled = !isNaN(value)
        control.unlistedText = control.unknown && !isNaN(value) ? text("vehicleChoice").arg(String(value)) : ""
    }

    // Called by the tab container or the window each time it shows the page.
    function refresh() {
        showSwitch(enableSwitch, param("SPRAY_ENABLE"), 1)
        showSwitch(pumpSwitch, param("SERVO9_FUNCTION"), pumpFunction)
        showSwitch(spinnerSwitch, param("SERVO10_FUNCTION"), spinnerFunction)
        pumpMinField.hold(param("SERVO9_MIN"))
        pumpMaxField.hold(param("SERVO9_MAX"))
        spinnerMinField.hold(param("SERVO10_MIN"))
        spinnerMaxField.hold(param("SERVO10_MAX"))
        spinnerField.hold(param("SPRAY_SPINNER"))
        speedMinField.hold(param("SPRAY_SPEED_MIN"))
        ampsField.hold(param("BATT2_AMP_PERVLT"))
        missing.refresh()
        // A vehicle without the radio options (RCn_OPTION) has no switch
        // channel to show or set.
        var options = false
        for (var n = 1; n <= 16 && !options; ++n)
            options = !missing.isMissing("RC" + n + "_OPTION")
        var channel = SprayingConfiguration.findRCChannelWithValue15()
        channelBox.currentIndex = !options ? -1 : channel >= 1 && channel <= 16 ? channel : 0
        channelBox.enabled = options
        flowCounter = UIUpdater.getConsumedVolume()
    }

    function update() {
        if (!linkOpen())
            return
        var fields = [pumpMinField, pumpMaxField, spinnerMinField, spinnerMaxField, spinnerField, speedMinField]
        var checks = fields.map(function(f) { return f.check() })
        var failure = FieldRules.firstFailure(checks)
        if (failure !== "") {
            show(failure)
            return
        }
        outcome.begin()
        if (!enableSwitch.unknown)
            SprayingConfiguration.setParamToEnableSpray(enableSwitch.checked ? 1 : 0)
        if (!pumpSwitch.unknown)
            SprayingConfiguration.setServoAsPump(pumpSwitch.checked ? pumpFunction : 0)
        SprayingConfiguration.setServoAsSprayingPumpMinValue(pumpMinField.value())
        SprayingConfiguration.setServoAsSprayingPumpMaxValue(pumpMaxField.value())
        if (!spinnerSwitch.unknown)
            SprayingConfiguration.setServoAsSpinner(spinnerSwitch.checked ? spinnerFunction : 0)
        SprayingConfiguration.setServoAsSprayingSpinnerMinValue(spinnerMinField.value())
        SprayingConfiguration.setServoAsSprayingSpinnerMaxValue(spinnerMaxField.value())
        SprayingConfiguration.setSpraySpinner(spinnerField.value())
        SprayingConfiguration.setSpraySpeedMin(speedMinField.value())
        var channel = channelBox.currentIndex
        if (channel >= 0)
            SprayingConfiguration.setRCOptionValue(channel, channel === 0 ? "0" : String(sprayerOption))
        outcome.finish(text("parameterMessage"))
    }

    function pump(on) {
        if (!linkOpen())
            return
        SprayingConfiguration.setSelectedLitre(litresBox.currentIndex + 1)
        SprayingConfiguration.makeSprayerOnOff(on ? 1 : 0)
        commands.expect(216) // MAV_CMD_DO_SPRAYER
    }

    // The vehicle's refusal of the sprayer command, shown once.
    CommandOutcome {
        id: commands
        onRefused: page.show(message)
    }

    function calculate() {
        if (!linkOpen())
            return
        SprayingConfiguration.setSelectedLitre(litresBox.currentIndex + 1)
        // "Calibrated" only once the vehicle echoed the new scale; a refused
        // calculation writes nothing and says so at once.
        outcome.begin()
        if (SprayingConfiguration.calculateAmpPerVolt()) {
            ampsField.text = FieldRules.shown(SprayingConfiguration.getNewAmpperVolt())
            outcome.finish(text("flowCalibrated"))
        } else {
            outcome.finish(text("flowCalibrationRefused"))
        }
    }

    function updateAmps() {
        if (!linkOpen())
            return
        var failure = ampsField.check()
        if (!failure.passed) {
            show(failure.message)
            return
        }
        var v = ampsField.value()
        outcome.begin()
        SprayingConfiguration.setBattAmp(v)
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.show(message)
    }

    ReadDatabase { id: params }

    Connections {
        target: UIUpdater
        function onChangePulseCount() {
            page.flowCounter = UIUpdater.getConsumedVolume()
        }
    }

    component NumberField: GenericRectangle {
        allowValidation: false
        rangeText: boundsText
    }
    // A servo output's pulse width (SERVOn_MIN/MAX metadata range).
    component PulseField: NumberField {
        minimum: 800
        maximum: 2200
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
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.25
                GenericRPAHeader { text: page.text("sprayerSetup") }
                MissingParamsLine {
                    id: missing
                    names: ["SPRAY_ENABLE", "SERVO9_FUNCTION", "SERVO9_MIN", "SERVO9_MAX", "SERVO10_FUNCTION",
                            "SERVO10_MIN", "SERVO10_MAX", "SPRAY_SPINNER", "SPRAY_SPEED_MIN", "BATT2_AMP_PERVLT",
                            "RC1_OPTION"]
                    maxWidth: page.width * 0.4
                }
                GCSSwitch { id: enableSwitch; objectName: "enableSwitch"; text: page.text("sprayEnable") }
                GCSSwitch { id: pumpSwitch; objectName: "pumpSwitch"; text: page.text("sprayPumpOutput") }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    PulseField { id: pumpMinField; objectName: "pumpMinField"; titleText: page.text("sprayPumpMin") }
                    PulseField { id: pumpMaxField; objectName: "pumpMaxField"; titleText: page.text("sprayPumpMax") }
                }
                GCSSwitch { id: spinnerSwitch; objectName: "spinnerSwitch"; text: page.text("spraySpinnerOutput") }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    PulseField { id: spinnerMinField; objectName: "spinnerMinField"; titleText: page.text("spraySpinnerMin") }
                    PulseField { id: spinnerMaxField; objectName: "spinnerMaxField"; titleText: page.text("spraySpinnerMax") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    NumberField { id: spinnerField; minimum: 1000; maximum: 2000; objectName: "spinnerField"; titleText: page.text("spraySpinner") }
                    NumberField { id: speedMinField; minimum: 0; maximum: 1000; objectName: "speedMinField"; titleText: page.text("spraySpeedMin") }
                }
                Item { width: 1; height: StyleGlobalConsts.defaultButtonHeight() * 0.4 }
                GenericComboBox {
                    id: channelBox
                    objectName: "sprayerChannelBox"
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
                    onClicked: page.update()
                }
            }

            Column {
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
                NumberField { id: ampsField; minimum: 0.0001; maximum: 1000; objectName: "ampsField"; titleText: page.text("sprayAmpsPerVolt") }
                GenericRoundButton {
                    objectName: "updateAmpsButton"
                    textBtn: page.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: page.updateAmps()
                }
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "sprayerPageMessage"
        onOkButtonClickSignal: hide()
    }
}
