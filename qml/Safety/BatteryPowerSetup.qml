import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import PowerSetupLib 1.0
import UIUpdaterLib 1.0
import SensorComponentControllerLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "../ExternalSensors/SensorLabels.js" as Labels
import ".."

// The "Power" tab: the first battery monitor's type and capacity, the
// vehicle's voltage and current (read every 500 ms while the page is
// shown), and, for an SMBus-Generic monitor, the first monitor's I2C
// address and bus and the smart-battery list of the nine monitors; for a
// CAN battery-management monitor, the CAN port it hangs on, both ports'
// drivers and bit rates, and what the first battery reports over the link.
//
// "Disabled" draws the monitor list in the warning colour: the vehicle then
// measures no battery at all and every battery failsafe is blind. A new
// monitor type takes effect only after the vehicle restarts; Reboot asks
// for that.
//
// Each Update's message says what the vehicle confirmed (ParamConfirmation);
// a setting the vehicle lacks shows empty and is named in one line on top.
Rectangle {
    id: power
    objectName: "BatteryPowerSetup"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The monitor list, in PowerSetup's order of positions.
    readonly property var monitorTexts: ["Disabled", "Analog Voltage only", "Analog V and I", "Solo", "Bebop",
        "SMBus-Generic", "UAVCAN-BatteryInfo", "BLHeil ESC", "SumOfFollowing", "FuelFlow", "FuelLevelPWM",
        "CAN-BMS", "CAN-BMS-NEXUS"]
    readonly property int smbusIndex: 5
    readonly property bool canShown: monitorBox.currentIndex === 11 || monitorBox.currentIndex === 12
    // The first battery as the link last reported it: cell voltages in mV
    // (real readings only), current in A, and its smart-battery figures.
    property var canCells: []
    property real canCurrent: 0
    property var canInfo: null
    property bool canHeard: false
    property int previousIndex: 0
    property real vehicleVoltage: 0
    property real vehicleCurrent: 0

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // The value of a parameter; NaN when the vehicle lacks it.
    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name && !missing.isMissing(name) ? params.getParamValue() : NaN
    }

    // Empty for a monitor setting this vehicle does not have, not a made-up 0.
    function monitorValues() {
        capacityField.hold(missing.isMissing("BATT_CAPACITY") ? NaN : PowerSetup.getBatteryCapacityInPowerSetup())
        monitorBox.currentIndex = missing.isMissing("BATT_MONITOR") ? -1 : PowerSetup.getBatteryMonitorIndexInPowerSetup()
        monitorBox.enabled = !missing.isMissing("BATT_MONITOR")
        missing.refresh()
    }

    function paintMonitor(index) {
        monitorBox.disabledWarning = index === 0
    }

    function checkStep() {
        sensorTimer.start()
        PowerSetup.getUpdatedPowerSetupValues()
        monitorValues()
        paintMonitor(monitorBox.currentIndex)
    }

    function loadStep() {
        sensorTimer.start()
        PowerSetup.getUpdatedPowerSetupValues()
        monitorValues()
        previousIndex = monitorBox.currentIndex
        i2cAddressField.hold(param("BATT_I2C_ADDR"))
        i2cBusField.hold(param("BATT_I2C_BUS"))
        loadCan()
    }

    // A driver list position, -1 (nothing selected) for a value the list
    // lacks or a parameter the vehicle lacks.
    function driverPosition(value) {
        var v = Math.trunc(value)
        return isNaN(value) || v < 0 || v >= Labels.driverNames.length ? -1 : v
    }

    function loadCan() {
        canPortBox.currentIndex = flight.getCANIndex() === 1 ? 1 : 0
        can1DriverBox.currentIndex = driverPosition(param("CAN_P1_DRIVER"))
        can2DriverBox.currentIndex = driverPosition(param("CAN_P2_DRIVER"))
        bitRate1Field.hold(param("CAN_P1_BITRATE"))
        bitRate2Field.hold(param("CAN_P2_BITRATE"))
    }

    function canChecks() {
        return [
            FieldRules.check(can1DriverBox.currentIndex >= 0 && can2DriverBox.currentIndex >= 0, text("enterInput")),
            bitRate1Field.check(),
            bitRate2Field.check()
        ]
    }

    // Every entry is checked before the first write: a bad one leaves the
    // vehicle and the stored port as they were.
    function updateCan() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        var failure = FieldRules.firstFailure(canChecks())
        if (failure !== "") {
            say(failure)
            return
        }
        outcome.begin()
        flight.storeCANIndex(canPortBox.currentIndex)
        flight.setCan1Value(can1DriverBox.currentIndex)
        flight.setCan2Value(can2DriverBox.currentIndex)
        flight.setCANP1BITRATE(bitRate1Field.value())
        flight.setCANP2BITRATE(bitRate2Field.value())
        outcome.finish(text("parameterMessage"))
    }

    // BATTERY_STATUS marks a missing cell with 65535 (cells 1 to 10) or 0
    // (cells 11 to 14): only real readings are shown.
    function realCells(cells) {
        return cells.filter(function(mv, i) { return i < 10 ? mv !== 65535 : mv !== 0 })
    }

    function canBatteryText() {
        if (!canHeard)
            return text("noBatteryData")
        var lines = [text("battCells") + ": " + canCells.length + "    "
                     + text("battCurrent") + ": " + canCurrent.toFixed(2) + " A    "
                     + text("battTemperature") + ": " + Number(MySerialPort.batteryTemp).toFixed(1) + " \u00B0C"]
        lines.push(canCells.map(function(mv, i) { return (i + 1) + ": " + (mv / 1000).toFixed(3) + " V" }).join("   "))
        if (canInfo !== null)
            lines.push(text("battSoc") + ": " + canInfo.soc + " %    " + text("battSoh") + ": " + canInfo.soh + " %    "
                       + text("battCycles") + ": " + canInfo.cycles + "    " + text("battDod") + ": " + canInfo.dod + " %")
        return lines.join("\n")
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        checkStep()
        loadStep()
        if (smartList.visible)
            smartList.refresh()
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        // The capacity is whole milliampere-hours; what is sent is the number
        // the field's check read ("5e3" is 5000).
        var capacity = capacityField.check()
        if (!capacity.passed) {
            say(capacity.message)
            return
        }
        outcome.begin()
        // A monitor list showing no entry (the vehicle lacks BATT_MONITOR)
        // writes nothing.
        if (monitorBox.currentIndex >= 0) {
            PowerSetup.setBatteryMonitor(monitorBox.currentIndex)
            previousIndex = monitorBox.currentIndex
        }
        PowerSetup.setBatteryCapacity(capacityField.value())
        outcome.finish(text("parameterMessage"))
    }

    function updateI2C() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        var failure = FieldRules.firstFailure([i2cAddressField.check(), i2cBusField.check()])
        if (failure !== "") {
            say(failure)
            return
        }
        var address = i2cAddressField.value()
        var bus = i2cBusField.value()
        outcome.begin()
        PowerSetup.setBattI2CAdderess(address)
        PowerSetup.setBattI2CBus(bus)
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: power.say(message)
    }

    function reboot() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        controller.rebootVehicle()
        paintMonitor(PowerSetup.getBatteryMonitorIndexInPowerSetup())
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            power.loadStep()
            power.checkStep()
        }
        function onBatteryCellSignal(battNo, cell1, cell2, cell3, cell4, cell5, cell6, cell7, cell8, cell9,
                                     cell10, cell11, cell12, cell13, cell14, current) {
            power.canCells = power.realCells([cell1, cell2, cell3, cell4, cell5, cell6, cell7, cell8, cell9,
                                              cell10, cell11, cell12, cell13, cell14])
            power.canCurrent = current
            power.canHeard = true
        }
        function onBatteryInfoSignal(battId, cycleCount, soc, soh, temp, dod) {
            if (battId !== 0)
                return
            power.canInfo = { cycles: cycleCount, soc: soc, soh: soh, dod: dod }
            power.canHeard = true
        }
    }

    ReadDatabase { id: params }
    SensorComponentController { id: controller }

    // The vehicle's refusal of the reboot, in words.
    Connections {
        target: controller.commandOutcome()
        function onRefused(message) { power.say(message) }
    }
    SetFlightParameters { id: flight }

    Timer {
        id: sensorTimer
        interval: 500
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            power.vehicleVoltage = Number(UIUpdater.getSystemBatteryVoltage().toFixed(2))
            power.vehicleCurrent = Number(UIUpdater.getBatteryCurrentValue().toFixed(2))
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentHeight: sections.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

            MissingParamsLine {
                id: missing
                names: ["BATT_MONITOR", "BATT_CAPACITY"]
                maxWidth: sections.width
            }
            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: monitorBox
                    objectName: "monitorBox"
                    property bool disabledWarning: false
                    // Its title stands above it: level with the field's box.
                    anchors.bottom: parent.bottom
                    titleText: power.text("batteryMonitor")
                    model: power.monitorTexts
                    currnetComboboxColr: disabledWarning ? StyleGlobalConsts.redColor()
                                                         : StyleGlobalConsts.getTextPrimaryColor()
                    borderColor: disabledWarning ? StyleGlobalConsts.redColor()
                                                 : StyleGlobalConsts.getGenericBorderColor()
                    onCurrentIndexChanged: power.paintMonitor(currentIndex)
                }
                GenericRectangle {
                    id: capacityField
                    objectName: "capacityField"
                    titleText: power.text("batteryCapacity")
                    unitText: power.text("mahUnit")
                    // No range in the metadata: up to 1000 Ah, as the
                    // protection page's capacity thresholds.
                    minimum: 0
                    maximum: 1000000
                    whole: true
                    enabled: monitorBox.currentIndex !== 0
                    opacity: enabled ? 1 : 0.5
                }
                GenericRoundButton {
                    objectName: "updateButton"
                    anchors.bottom: parent.bottom
                    textBtn: power.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: power.update()
                }
                GenericRoundButton {
                    objectName: "rebootButton"
                    anchors.bottom: parent.bottom
                    textBtn: power.text("reboot")
                    Component.onCompleted: setActive(true)
                    onClicked: power.reboot()
                }
            }
            Caption {
                objectName: "rebootNote"
                text: power.text("rebootNote")
            }
            Caption {
                objectName: "vehicleReadings"
                text: power.text("vehicleVoltage") + ": " + power.vehicleVoltage.toFixed(2) + " "
                      + power.text("voltUnit") + "    " + power.text("vehicleCurrent") + ": "
                      + power.vehicleCurrent.toFixed(2) + " A"
            }

            // The first monitor's SMBus address and bus.
            Row {
                objectName: "i2cSection"
                visible: monitorBox.currentIndex === power.smbusIndex
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericRectangle {
                    id: i2cAddressField
                    objectName: "i2cAddressField"
                    titleText: power.text("battI2CAddress")
                    rangeText: "[Min 0 - Max 127]"
                    minimum: 0
                    maximum: 127
                    whole: true
                    allowValidation: false
                }
                GenericRectangle {
                    id: i2cBusField
                    objectName: "i2cBusField"
                    titleText: power.text("battI2CBus")
                    rangeText: "[Min 0 - Max 3]"
                    minimum: 0
                    maximum: 3
                    whole: true
                    allowValidation: false
                }
                GenericRoundButton {
                    objectName: "updateI2CButton"
                    anchors.verticalCenter: parent.verticalCenter
                    textBtn: power.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: power.updateI2C()
                }
            }

            // The CAN battery-management monitors: where they are attached.
            // The lists and buttons stand level with the fields' boxes, their
            // titles above them as the fields' own.
            Row {
                objectName: "canSection"
                visible: power.canShown
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                CanBox {
                    id: canPortBox
                    objectName: "canPortBox"
                    y: bitRate1Field.field.y
                    titleText: power.text("intFace")
                    model: ["CAN 1", "CAN 2"]
                }
                CanBox {
                    id: can1DriverBox
                    objectName: "can1DriverBox"
                    y: bitRate1Field.field.y
                    titleText: power.text("can1Driver")
                    model: Labels.driverNames
                }
                CanField { id: bitRate1Field; objectName: "bitRate1Field"; titleText: power.text("can1BitRate") }
                CanBox {
                    id: can2DriverBox
                    objectName: "can2DriverBox"
                    y: bitRate1Field.field.y
                    titleText: power.text("can2Driver")
                    model: Labels.driverNames
                }
                CanField { id: bitRate2Field; objectName: "bitRate2Field"; titleText: power.text("can2BitRate") }
                GenericRoundButton {
                    objectName: "updateCanButton"
                    y: bitRate1Field.field.y
                    textBtn: power.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: power.updateCan()
                }
                GenericRoundButton {
                    objectName: "rebootCanButton"
                    y: bitRate1Field.field.y
                    textBtn: power.text("reboot")
                    Component.onCompleted: setActive(true)
                    onClicked: power.reboot()
                }
            }
            Column {
                objectName: "canBatteryPanel"
                visible: power.canShown
                width: parent.width
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.2
                Text {
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextPrimaryColor()
                    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                    font.bold: true
                    text: power.text("canBatteryStatus")
                }
                Caption {
                    objectName: "canBatteryText"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: power.canBatteryText()
                }
            }

            I2CSmartBatt {
                id: smartList
                objectName: "smartBatteryList"
                visible: monitorBox.currentIndex === power.smbusIndex
                width: parent.width
                height: visible ? power.height * 0.75 : 0
                onVisibleChanged: if (visible) refresh()
            }
        }
    }

    component CanBox: GenericComboBox {
        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 1.5
    }
    component CanField: GenericRectangle {
        allowValidation: false
        textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
        rangeText: "[10000 - 1000000]"
        minimum: 10000
        maximum: 1000000
        whole: true
    }

    MessageBox {
        id: pageMessage
        objectName: "powerPageMessage"
        onOkButtonClickSignal: hide()
    }
}
