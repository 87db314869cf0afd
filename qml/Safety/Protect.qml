import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import safetyLib 1.0
import PowerSetupLib 1.0
import UIUpdaterLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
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

    // The autopilot's codes by list position (BATT_FS_LOW_ACT, BATT_FS_CRT_ACT
    // and FS_GCS_ENABLE): the position is the value. The battery actions'
    // meanings are the station's one table (FailsafeActions), which the
    // dashboard reads too.
    readonly property var batteryActionKeys: FailsafeActions.batteryActionKeys.slice(0, FailsafeActions.offeredBatteryActions)
    readonly property var gcsActionKeys: ["disable", "autoReturn", "continueMission", "smartRTL", "smartRetLand"]
    // What the action log says for each choice, by value.
    readonly property var lowActionLog: ["Battery low action disable", "Battery low action Auto Land",
        "Battery low action Auto Return", "Battery low action Smart Return/Return",
        "Battery low action Smart Return/Land"]
    readonly property var criticalActionLog: ["Battery critical action disable", "Battery critical action Auto-Land",
        "Battery critical action Auto-Return", "Battery critical action Smart Return/Return",
        "Battery critical action Smart Return/Land"]
    readonly property var gcsActionLog: ["GCS fault protection disable", "GCS fault protection Auto-Return",
        "GCS fault protection Continue Mission", "GCS fault protection Smart Return/Return",
        "GCS fault protection Smart Return/Land"]
    // FS_OPTIONS bits 1, 2, 4, 8, 16, 32 in the controller's argument order.
    readonly property var optionKeys: ["conAutoRCFS", "conAutoGCSFS", "conGuidedRCFS", "conLandingFS",
        "conPilotCntlGCSMode", "releaseGripper"]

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

    // The value of a parameter; NaN when the vehicle lacks it.
    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name && !missing.isMissing(name) ? params.getParamValue() : NaN
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function say(key) {
        show(text(key))
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        // A list, switch or choice of a parameter the vehicle lacks shows no
        // state and writes nothing; a value a list has no entry for is said
        // in it (with the vehicle's meaning) and never written by looking.
        showAction(lowActionBox, param("BATT_FS_LOW_ACT"))
        showAction(criticalActionBox, param("BATT_FS_CRT_ACT"))
        var gcs = param("FS_GCS_ENABLE")
        gcsActionBox.showCode(gcs)
        gcsActionBox.enabled = !isNaN(gcs)
        lowVoltField.hold(param("BATT_LOW_VOLT"))
        criticalVoltField.hold(param("BATT_CRT_VOLT"))
        lowMahField.hold(param("BATT_LOW_MAH"))
        criticalMahField.hold(param("BATT_CRT_MAH"))
        voltOffsetField.hold(param("BATT_VLT_OFFSET"))
        ampOffsetField.hold(param("BATT_AMP_OFFSET"))
        var options = param("FS_OPTIONS")
        for (var i = 0; i < optionKeys.length; ++i) {
            var option = optionSwitches.itemAt(i)
            option.checked = !isNaN(options) && (options & (1 << i)) !== 0
            option.unknown = isNaN(options)
            option.enabled = !isNaN(options)
        }
        var altitude = param("RTL_ALT")
        currentAltitudeChoice.enabled = !isNaN(altitude)
        specificAltitudeChoice.enabled = !isNaN(altitude)
        if (isNaN(altitude)) {
            altitudeChoice.checkedButton = null
            returnAltitudeField.hold(NaN)
        } else if (altitude === 0) {
            currentAltitudeChoice.checked = true
            returnAltitudeField.hold(NaN)
        } else {
            specificAltitudeChoice.checked = true
            returnAltitudeField.hold(altitude)
        }
        landSpeedField.hold(param("LAND_SPEED"))
        readCalibration()
        missing.refresh()
    }

    function showAction(box, value) {
        box.showCode(value, null, FailsafeActions.batteryActionText(value))
        box.enabled = !isNaN(value)
    }

    // The vehicle's battery voltage (V) and current (A), as last sent.
    property real vehicleVoltage: 0
    property real vehicleCurrent: 0

    function readCalibration() {
        sensorTimer.start()
        PowerSetup.getUpdatedPowerSetupValues()
        var multiplier = missing.isMissing("BATT_VOLT_MULT") ? NaN : PowerSetup.getVoltageMultiplierInPowerSetup()
        var ampsPerVolt = missing.isMissing("BATT_AMP_PERVLT") ? NaN : PowerSetup.getAmpsPerVoltsInPowerSetup()
        multiplierField.hold(multiplier, Number(multiplier).toFixed(4))
        ampsPerVoltField.hold(ampsPerVolt, Number(ampsPerVolt).toFixed(4))
    }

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

    function updateVoltageCalibration() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var failure = FieldRules.firstFailure([multiplierField.check(), ampsPerVoltField.check()])
        if (failure !== "") {
            show(failure)
            return
        }
        var multiplier = multiplierField.value()
        var ampsPerVolt = ampsPerVoltField.value()
        outcome.begin()
        PowerSetup.setVoltageMultiplierInPowerSetup(multiplier)
        PowerSetup.setAmpsPerVoltsInPowerSetup(ampsPerVolt)
        ParamEchoRows.logOnEcho("BATT_VOLT_MULT", "current_Voltage " + vehicleVoltage)
        outcome.finish(text("parameterMessage"))
    }

    function updateCurrentCalibration() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var failure = ampsPerVoltField.check()
        if (!failure.passed) {
            show(failure.message)
            return
        }
        var ampsPerVolt = ampsPerVoltField.value()
        outcome.begin()
        PowerSetup.setAmpsPerVoltsInPowerSetup(ampsPerVolt)
        ParamEchoRows.logOnEcho("BATT_AMP_PERVLT", "Amps_Per_Volts_Current " + vehicleCurrent)
        outcome.finish(text("parameterMessage"))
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

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            protect.readCalibration()
        }
    }

    function updateFailsafe() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var fields = [lowVoltField, criticalVoltField, lowMahField, criticalMahField, voltOffsetField, ampOffsetField]
        var failure = FieldRules.firstFailure(fields.map(function(f) { return f.check() }))
        if (failure !== "") {
            show(failure)
            return
        }
        outcome.begin()
        safety.batteryVoltOffset(voltOffsetField.value())
        safety.batteryAmpOffset(ampOffsetField.value())
        // A list showing no entry passes -1: that action is not written.
        var low = lowActionBox.currentIndex
        var critical = criticalActionBox.currentIndex
        var gcs = gcsActionBox.currentIndex
        safety.battery1FailSafeTriggers(low, critical, lowVoltField.value(), criticalVoltField.value(),
                                        lowMahField.value(), criticalMahField.value())
        if (!optionSwitches.itemAt(0).unknown) {
            var bits = []
            for (var b = 0; b < optionKeys.length; ++b)
                bits.push(optionSwitches.itemAt(b).checked)
            safety.setFailsafeOptions(bits[0], bits[1], bits[2], bits[3], bits[4], bits[5])
        }
        if (gcs >= 0)
            safety.generalFailsafeTrigger(gcs)
        // The action log names only what the vehicle took (its echo).
        if (low >= 0)
            ParamEchoRows.logOnEcho("BATT_FS_LOW_ACT", lowActionLog[low])
        if (critical >= 0)
            ParamEchoRows.logOnEcho("BATT_FS_CRT_ACT", criticalActionLog[critical])
        if (gcs >= 0)
            ParamEchoRows.logOnEcho("FS_GCS_ENABLE", gcsActionLog[gcs])
        outcome.finish(text("parameterMessage"))
    }

    function updateReturn() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var specific = specificAltitudeChoice.checked
        var checks = [landSpeedField.check(text("landWithDescendMsg"))]
        if (specific)
            checks.unshift(returnAltitudeField.check(text("returnSpecificAltitudeMsg")))
        var failure = FieldRules.firstFailure(checks)
        if (failure !== "") {
            show(failure)
            return
        }
        outcome.begin()
        if (currentAltitudeChoice.checked)
            safety.returnCurrentAltitude()
        if (specific) {
            safety.returnSpecificAltitude(returnAltitudeField.value())
            ParamEchoRows.logOnEcho("RTL_ALT", "Return altitude updated")
        }
        safety.landWithDescend(landSpeedField.value())
        ParamEchoRows.logOnEcho("LAND_SPEED", "Land speed updated")
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: protect.show(message)
    }

    ReadDatabase { id: params }
    SafetyController { id: safety }

    // A field of a number that may have a sign and a fraction; Update
    // judges it against its range.
    component NumberField: GenericRectangle {
        allowValidation: false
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
                names: ["BATT_FS_LOW_ACT", "BATT_FS_CRT_ACT", "BATT_LOW_VOLT", "BATT_CRT_VOLT", "BATT_LOW_MAH",
                    "BATT_CRT_MAH", "BATT_VLT_OFFSET", "BATT_AMP_OFFSET", "FS_GCS_ENABLE", "FS_OPTIONS", "RTL_ALT",
                    "LAND_SPEED", "BATT_VOLT_MULT", "BATT_AMP_PERVLT"]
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
                        titleText: protect.text("lowActi")
                        model: protect.batteryActionKeys.map(function(k) { return protect.text(k) })
                        currentIndex: -1
                    }
                    GenericComboBox {
                        id: criticalActionBox
                        objectName: "criticalActionBox"
                        titleText: protect.text("criticalActi")
                        model: protect.batteryActionKeys.map(function(k) { return protect.text(k) })
                        currentIndex: -1
                    }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: lowVoltField; rangeText: boundsText; minimum: 0; maximum: protect.highestVolts; objectName: "lowVoltField"; titleText: protect.text("lowV"); unitText: protect.text("voltUnit") }
                    NumberField { id: criticalVoltField; rangeText: boundsText; minimum: 0; maximum: protect.highestVolts; objectName: "criticalVoltField"; titleText: protect.text("criticalV"); unitText: protect.text("voltUnit") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: lowMahField; rangeText: boundsText; minimum: 0; maximum: protect.highestMah; objectName: "lowMahField"; titleText: protect.text("lowMah"); unitText: protect.text("mahUnit") }
                    NumberField { id: criticalMahField; rangeText: boundsText; minimum: 0; maximum: protect.highestMah; objectName: "criticalMahField"; titleText: protect.text("criticalMah"); unitText: protect.text("mahUnit") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: voltOffsetField; rangeText: boundsText; minimum: -protect.highestVolts; maximum: protect.highestVolts; objectName: "voltOffsetField"; titleText: protect.text("voltOffset"); unitText: protect.text("voltUnit") }
                    NumberField { id: ampOffsetField; rangeText: boundsText; minimum: -protect.highestVolts; maximum: protect.highestVolts; objectName: "ampOffsetField"; titleText: protect.text("ampOffset"); unitText: protect.text("voltUnit") }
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
                        titleText: protect.text("gcsFaultProtection")
                        model: protect.gcsActionKeys.map(function(k) { return protect.text(k) })
                        currentIndex: -1
                    }
                }
                Caption { text: protect.text("failsafeOptions") }
                Repeater {
                    id: optionSwitches
                    model: protect.optionKeys.length
                    delegate: GCSCheckbox {
                        objectName: "option_" + (1 << index)
                        text: protect.text(protect.optionKeys[index])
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
                    text: protect.text("returnCurrentAltitude")
                    ButtonGroup.group: altitudeChoice
                }
                GenericRadioButton {
                    id: specificAltitudeChoice
                    objectName: "specificAltitudeChoice"
                    text: protect.text("returnSpecificAltitude")
                    ButtonGroup.group: altitudeChoice
                }
                NumberField {
                    id: returnAltitudeField
                    objectName: "returnAltitudeField"
                    minimum: 0
                    maximum: 8000
                    enabled: specificAltitudeChoice.checked
                    titleText: protect.text("returnAlt")
                    rangeText: protect.text("returnAltitudeRange")
                    unitText: protect.text("cmUnit")
                }
                NumberField {
                    id: landSpeedField
                    objectName: "landSpeedField"
                    minimum: 30
                    maximum: 200
                    titleText: protect.text("landSpeed")
                    rangeText: protect.text("landSpeedRange")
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
                    text: protect.text("vehicleVoltage") + ": " + protect.vehicleVoltage.toFixed(2) + " " + protect.text("voltUnit")
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: measuredVoltageField; objectName: "measuredVoltageField"; titleText: protect.text("measuredVoltage"); unitText: protect.text("voltUnit") }
                    NumberField { id: multiplierField; rangeText: boundsText; minimum: protect.smallestFactor; maximum: protect.largestFactor; objectName: "multiplierField"; titleText: protect.text("voltageMultiplier") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                    GenericRoundButton {
                        objectName: "calculateVoltageButton"
                        textBtn: protect.text("calculate")
                        Component.onCompleted: setActive(true)
                        onClicked: protect.calculate(measuredVoltageField, multiplierField, protect.vehicleVoltage,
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
                    text: protect.text("vehicleCurrent") + ": " + protect.vehicleCurrent.toFixed(2) + " A"
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    NumberField { id: measuredCurrentField; objectName: "measuredCurrentField"; titleText: protect.text("measuredCurrent") }
                    NumberField { id: ampsPerVoltField; rangeText: boundsText; minimum: protect.smallestFactor; maximum: protect.largestFactor; objectName: "ampsPerVoltField"; titleText: protect.text("ampsPerVoltCal") }
                }
                Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                    GenericRoundButton {
                        objectName: "calculateCurrentButton"
                        textBtn: protect.text("calculate")
                        Component.onCompleted: setActive(true)
                        onClicked: protect.calculate(measuredCurrentField, ampsPerVoltField, protect.vehicleCurrent,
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
