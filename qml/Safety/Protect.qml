import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import UIUpdaterLib 1.0
import ParamConfirmationLib 1.0
import ParamBindingLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "../GenericComp/ParamBindings.js" as ParamBindings
import "../GenericComp/ValueMeanings.js" as ValueMeanings
import ".."

// The protection page: the battery failsafe (low and critical actions,
// voltage and capacity thresholds), the voltage and current offsets, the
// ground-station failsafe and the failsafe options, and the return settings
// (return at the current or at a chosen altitude, land speed). Values are
// the autopilot's own units: volts, milliampere-hours, centimetres and
// centimetres per second. Texts from LocalStrings, sizes and colours from
// the theme.
//
// The voltage and current sensor calibration: the vehicle's voltage and
// current (read every 500 ms) against the operator's meter give a new
// voltage multiplier (BATT_VOLT_MULT) or amps per volt (BATT_AMP_PERVLT);
// their Updates log the vehicle's reading in the action log.
//
// Each Update checks every field it will write first (FieldRules): a field
// without a finite number, or out of its range, shows its message and
// nothing at all is written. Then the writes go out in the controller's
// order and the page logs what it set in the drone's action log; the
// message says what the vehicle confirmed (ParamConfirmation). A parameter
// the vehicle lacks shows empty and is named in one line above the sections.
Rectangle {
    id: protect
    objectName: "Protect"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The battery and ground-station failsafe actions and the failsafe
    // options mean different things on each kind of vehicle: their choices
    // are the connected kind's documented ones, in its words (the boxes'
    // and check boxes' ParamBinding), never a list of the station's. The
    // actions that end the flight on the spot are said, never offered
    // (FailsafeActions).
    readonly property var withheldActions: FailsafeActions.endsFlight

    // What the action log says for a choice sent: the action in the
    // kind's words.
    function actionLog(what, box) {
        return what + " " + box.currentText
    }

    // Ranges of the fields whose parameters have none in the metadata. A
    // battery voltage (threshold or offset) lies within the highest battery
    // voltage the metadata knows (MOT_BAT_VOLT_MAX: 6 - 53 V); a capacity
    // threshold within 1000 Ah; a sensor factor is positive and as shown
    // (four decimals) up to 1000.
    readonly property real highestVolts: 53
    readonly property real highestMah: 1000000
    readonly property real smallestFactor: 0.0001
    readonly property real largestFactor: 1000

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function say(key) {
        show(text(key))
    }

    function fourDecimals(value) {
        return Number(value).toFixed(4)
    }

    // Called by the tab container each time it shows the page. Every field,
    // list and option follows the vehicle by itself (its parameter binding);
    // the return choice follows RTL_ALT here.
    function refresh() {
        showAltitudeChoice()
        sensorTimer.start()
        missing.refresh()
    }

    // RTL_ALT 0 is a return at the current altitude; any other value the
    // altitude to climb to; a name the vehicle lacks chooses nothing.
    function showAltitudeChoice() {
        showingAltitude = true
        var altitude = returnAltitudeField.paramBinding.value
        if (isNaN(altitude))
            altitudeChoice.checkedButton = null
        else if (altitude === 0)
            currentAltitudeChoice.checked = true
        else
            specificAltitudeChoice.checked = true
        showingAltitude = false
        altitudeChoiceTouched = false
    }
    property bool showingAltitude: false

    // The operator chose a return (a click, or anything but the page's
    // showing of the vehicle's) since the page last showed the vehicle's:
    // only then is "current altitude" the operator's change.
    property bool altitudeChoiceTouched: false

    Connections {
        target: returnAltitudeField.paramBinding
        function onChanged() {
            protect.showAltitudeChoice()
        }
    }

    // The vehicle's battery voltage (V) and current (A), as last sent.
    property real vehicleVoltage: 0
    property real vehicleCurrent: 0

    // measured x shown factor / vehicle reading, when all make sense.
    function calculate(measuredField, factorField, reading, emptyKey, checkKey) {
        var measured = FieldRules.number(measuredField.text)
        if (isNaN(measured)) {
            say(emptyKey)
            return
        }
        var factor = FieldRules.number(factorField.text)
        if (!(factor > 0) || !(reading > 0)) {
            say(checkKey)
            return
        }
        factorField.text = (measured * factor / reading).toFixed(4)
    }

    // Judges and sends the changed ones of these bound controls; the names
    // sent (null: refused, nothing sent). orders: the thresholds the vehicle
    // needs in order (ParamBindings.orderFailure).
    function update(controls, orders) {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return null
        }
        return ParamBindings.update(controls, outcome, text("parameterMessage"), show, orders)
    }

    // The battery failsafe fires the critical action after the low one: a
    // critical voltage above the low voltage, or a critical capacity above
    // the low capacity, is a setting the vehicle refuses to arm with. 0
    // turns a threshold off.
    readonly property var batteryOrders: [
        { lower: criticalVoltField, higher: lowVoltField, zeroOff: true },
        { lower: criticalMahField, higher: lowMahField, zeroOff: true }
    ]

    function updateVoltageCalibration() {
        var sent = update([multiplierField, ampsPerVoltField])
        if (sent !== null && sent.length > 0)
            ParamEchoRows.logOnEcho("BATT_VOLT_MULT", "current_Voltage " + vehicleVoltage)
    }

    function updateCurrentCalibration() {
        var sent = update([ampsPerVoltField])
        if (sent !== null && sent.length > 0)
            ParamEchoRows.logOnEcho("BATT_AMP_PERVLT", "Amps_Per_Volts_Current " + vehicleCurrent)
    }

    Timer {
        id: sensorTimer
        interval: 500
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            protect.vehicleVoltage = UIUpdater.getSystemBatteryVoltage()
            protect.vehicleCurrent = UIUpdater.getBatteryCurrentValue()
        }
    }

    function updateFailsafe() {
        var options = []
        for (var i = 0; i < optionSwitches.count; ++i)
            options.push(optionSwitches.itemAt(i))
        var sent = update([voltOffsetField, ampOffsetField, lowActionBox, criticalActionBox, lowVoltField,
                           criticalVoltField, lowMahField, criticalMahField].concat(options).concat([gcsActionBox]),
                          batteryOrders)
        if (sent === null)
            return
        // The action log names only what the vehicle took (its echo).
        if (sent.indexOf("BATT_FS_LOW_ACT") >= 0)
            ParamEchoRows.logOnEcho("BATT_FS_LOW_ACT", actionLog("Battery low action", lowActionBox))
        if (sent.indexOf("BATT_FS_CRT_ACT") >= 0)
            ParamEchoRows.logOnEcho("BATT_FS_CRT_ACT", actionLog("Battery critical action", criticalActionBox))
        if (sent.indexOf("FS_GCS_ENABLE") >= 0)
            ParamEchoRows.logOnEcho("FS_GCS_ENABLE", actionLog("GCS fault protection", gcsActionBox))
    }

    // The altitude field counts only with the chosen altitude; the current
    // altitude is RTL_ALT 0, sent when the vehicle holds another.
    function updateReturn() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var specific = specificAltitudeChoice.checked
        var controls = specific ? [returnAltitudeField, landSpeedField] : [landSpeedField]
        var refusal = ParamBindings.failure(controls)
        if (refusal !== "") {
            show(refusal)
            return
        }
        var altitude = returnAltitudeField.paramBinding
        outcome.begin()
        var sent = altitudeChoiceTouched && currentAltitudeChoice.checked && altitude.present && altitude.value !== 0
                   && altitude.write(0)
                   ? ["RTL_ALT"] : []
        sent = sent.concat(ParamBindings.send(controls))
        outcome.finish(ParamBindings.finishText(sent, text("parameterMessage")))
        if (sent.indexOf("RTL_ALT") >= 0 && specific)
            ParamEchoRows.logOnEcho("RTL_ALT", "Return altitude updated")
        if (sent.indexOf("LAND_SPEED") >= 0)
            ParamEchoRows.logOnEcho("LAND_SPEED", "Land speed updated")
    }

    ParamConfirmation {
        id: outcome
        onReported: protect.show(message)
    }


    component Caption: Text {
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentWidth: sections.width
        contentHeight: sections.height
        clip: true
        // Shown for as long as there is more below: the style's own bar
        // shows only while the page moves, and the page seemed to end.
        ScrollBar.vertical: ScrollBar {
            objectName: "protectScrollBar"
            policy: parent.contentHeight > parent.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        // The sections side by side, wrapping to a new line where the page
        // is too narrow.
        Flow {
            id: sections
            width: protect.width - StyleGlobalConsts.defaultButtonHeight() * 1.2
            spacing: StyleGlobalConsts.defaultButtonHeight()

            MissingParamsLine {
                id: missing
                scopes: [batterySection, gcsSection, returnSection, calibrationSection]
                // The options' check boxes are the bits the vehicle's kind
                // documents: none for a vehicle without the name.
                names: ["FS_OPTIONS"]
                maxWidth: sections.width
            }

            // The battery failsafe and the offsets.
            Column {
                id: batterySection
                objectName: "batterySection"
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

                GenericRPAHeader { text: protect.text("batteryFailsafe") }
                Row {
                    topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    GenericComboBox {
                        id: lowActionBox
                        objectName: "lowActionBox"
                        param: "BATT_FS_LOW_ACT"
                        paramDocumented: true
                        paramWithheld: protect.withheldActions
                        titleText: protect.text("lowActi")
                        currentIndex: -1
                    }
                    GenericComboBox {
                        id: criticalActionBox
                        objectName: "criticalActionBox"
                        param: "BATT_FS_CRT_ACT"
                        paramDocumented: true
                        paramWithheld: protect.withheldActions
                        titleText: protect.text("criticalActi")
                        currentIndex: -1
                    }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: lowVoltField; param: "BATT_LOW_VOLT"; minimum: 0; maximum: protect.highestVolts; objectName: "lowVoltField"; titleText: protect.text("lowV"); unitText: protect.text("voltUnit") }
                    NumberField { id: criticalVoltField; param: "BATT_CRT_VOLT"; minimum: 0; maximum: protect.highestVolts; objectName: "criticalVoltField"; titleText: protect.text("criticalV"); unitText: protect.text("voltUnit") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: lowMahField; param: "BATT_LOW_MAH"; minimum: 0; maximum: protect.highestMah; objectName: "lowMahField"; titleText: protect.text("lowMah"); unitText: protect.text("mahUnit") }
                    NumberField { id: criticalMahField; param: "BATT_CRT_MAH"; minimum: 0; maximum: protect.highestMah; objectName: "criticalMahField"; titleText: protect.text("criticalMah"); unitText: protect.text("mahUnit") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: voltOffsetField; param: "BATT_VLT_OFFSET"; minimum: -protect.highestVolts; maximum: protect.highestVolts; objectName: "voltOffsetField"; titleText: protect.text("voltOffset"); unitText: protect.text("voltUnit") }
                    NumberField { id: ampOffsetField; param: "BATT_AMP_OFFSET"; minimum: -protect.highestVolts; maximum: protect.highestVolts; objectName: "ampOffsetField"; titleText: protect.text("ampOffset"); unitText: protect.text("voltUnit") }
                }
            }

            // The ground-station failsafe and the options, with their Update.
            Column {
                id: gcsSection
                objectName: "gcsSection"
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

                GenericRPAHeader { text: protect.text("gcsFailsafe") }
                Row {
                    // Room for the selector's title, drawn above it.
                    topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                    GenericComboBox {
                        id: gcsActionBox
                        objectName: "gcsActionBox"
                        param: "FS_GCS_ENABLE"
                        paramDocumented: true
                        paramWithheld: protect.withheldActions
                        titleText: protect.text("gcsFaultProtection")
                        currentIndex: -1
                    }
                }
                Caption { text: protect.text("failsafeOptions") }
                // The options' bits as the vehicle's kind documents them.
                ParamBinding {
                    id: optionsParam
                    name: "FS_OPTIONS"
                }
                Repeater {
                    id: optionSwitches
                    model: optionsParam.bits
                    delegate: GCSCheckbox {
                        objectName: "option_" + modelData.bit
                        param: "FS_OPTIONS"
                        paramBit: modelData.bit
                        text: modelData.label
                    }
                }
                GenericRoundButton {
                    objectName: "updateFailsafeButton"
                    textBtn: protect.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: protect.updateFailsafe()
                }
            }

            // Where and how the vehicle returns.
            Column {
                id: returnSection
                objectName: "returnSection"
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

                GenericRPAHeader { text: protect.text("rtlReturn") }
                ButtonGroup { id: altitudeChoice }
                GenericRadioButton {
                    id: currentAltitudeChoice
                    objectName: "currentAltitudeChoice"
                    enabled: returnAltitudeField.paramBinding.present
                    text: ValueMeanings.currentAltitudeText()
                    ButtonGroup.group: altitudeChoice
                    onCheckedChanged: {
                        if (!protect.showingAltitude)
                            protect.altitudeChoiceTouched = true
                    }
                }
                GenericRadioButton {
                    id: specificAltitudeChoice
                    objectName: "specificAltitudeChoice"
                    enabled: returnAltitudeField.paramBinding.present
                    text: protect.text("returnSpecificAltitude")
                    ButtonGroup.group: altitudeChoice
                    onCheckedChanged: {
                        if (!protect.showingAltitude)
                            protect.altitudeChoiceTouched = true
                    }
                }
                NumberField {
                    id: returnAltitudeField
                    objectName: "returnAltitudeField"
                    param: "RTL_ALT"
                    // 0 is the current altitude, said by the choice above.
                    paramFormat: function(v) { return v === 0 ? "" : FieldRules.shown(v) }
                    enabled: specificAltitudeChoice.checked
                    titleText: protect.text("returnAlt")
                    unitText: protect.text("cmUnit")
                }
                NumberField {
                    id: landSpeedField
                    objectName: "landSpeedField"
                    param: "LAND_SPEED"
                    titleText: protect.text("landSpeed")
                    unitText: protect.text("cmPerSecUnit")
                }
                GenericRoundButton {
                    objectName: "updateReturnButton"
                    textBtn: protect.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: protect.updateReturn()
                }
            }
            // The voltage and current sensor calibration.
            Column {
                id: calibrationSection
                objectName: "calibrationSection"
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

                GenericRPAHeader { text: protect.text("sensorCalibration") }
                Caption {
                    objectName: "vehicleVoltageLabel"
                    // Blank until the vehicle reported it: 0.00 would read as its word.
                    text: protect.text("vehicleVoltage") + ": "
                          + (UIUpdater.systemStatusHeard ? protect.vehicleVoltage.toFixed(2) + " " + protect.text("voltUnit") : "")
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: measuredVoltageField; objectName: "measuredVoltageField"; titleText: protect.text("measuredVoltage"); unitText: protect.text("voltUnit") }
                    NumberField { id: multiplierField; param: "BATT_VOLT_MULT"; paramFormat: protect.fourDecimals; minimum: protect.smallestFactor; maximum: protect.largestFactor; objectName: "multiplierField"; titleText: protect.text("voltageMultiplier") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                    GenericRoundButton {
                        objectName: "calculateVoltageButton"
                        textBtn: protect.text("calculate")
                        Component.onCompleted: setActive(true)
                        onClicked: protect.calculate(measuredVoltageField, multiplierField,
                                                     UIUpdater.systemStatusHeard ? protect.vehicleVoltage : NaN,
                                                     "enterMeasuredVoltage", "checkVoltageMultiplier")
                    }
                    GenericRoundButton {
                        objectName: "updateVoltageButton"
                        textBtn: protect.text("update")
                        Component.onCompleted: setActive(true)
                        onClicked: protect.updateVoltageCalibration()
                    }
                }
                Caption {
                    objectName: "vehicleCurrentLabel"
                    text: protect.text("vehicleCurrent") + ": "
                          + (UIUpdater.batteryStatusHeard ? protect.vehicleCurrent.toFixed(2) + " A" : "")
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: measuredCurrentField; objectName: "measuredCurrentField"; titleText: protect.text("measuredCurrent") }
                    NumberField { id: ampsPerVoltField; param: "BATT_AMP_PERVLT"; paramFormat: protect.fourDecimals; minimum: protect.smallestFactor; maximum: protect.largestFactor; objectName: "ampsPerVoltField"; titleText: protect.text("ampsPerVoltCal") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                    GenericRoundButton {
                        objectName: "calculateCurrentButton"
                        textBtn: protect.text("calculate")
                        Component.onCompleted: setActive(true)
                        onClicked: protect.calculate(measuredCurrentField, ampsPerVoltField, UIUpdater.batteryStatusHeard ? protect.vehicleCurrent : NaN,
                                                     "enterMeasuredCurrent", "checkAmpsPerVolt")
                    }
                    GenericRoundButton {
                        objectName: "updateCurrentButton"
                        textBtn: protect.text("update")
                        Component.onCompleted: setActive(true)
                        onClicked: protect.updateCurrentCalibration()
                    }
                }
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "protectPageMessage"
        onOkButtonClickSignal: hide()
    }
}
