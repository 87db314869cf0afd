import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import MavlinkAdapterLib 1.0
import UIUpdaterLib 1.0
import SensorComponentControllerLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import PowerSetupLib 1.0
import "../GenericComp"
import "../GenericComp/ParamBindings.js" as ParamBindings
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
// monitor type takes effect only after the vehicle restarts; Reboot offers
// that, asked first.
//
// Each Update's message says what the vehicle confirmed (ParamConfirmation);
// a setting the vehicle lacks shows empty and is named in one line on top.
Rectangle {
    id: power
    objectName: "BatteryPowerSetup"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The monitor list, in PowerSetup's order of positions, worded by the
    // station's one table of monitor meanings (the smart-battery rows and
    // the external sensors read it too).
    readonly property var monitorTexts: PowerSetup.monitorTexts()
    // BATT_MONITOR of each entry.
    readonly property var monitorCodes: PowerSetup.monitorCodes()
    readonly property int smbusIndex: 5
    readonly property bool canShown: monitorBox.currentIndex === 11 || monitorBox.currentIndex === 12
    // The first battery as the link last reported it: cell voltages in mV
    // (real readings only), current in A, and its smart-battery figures.
    property var canCells: []
    property real canCurrent: 0
    property var canInfo: null
    property bool canHeard: false
    property real vehicleVoltage: 0
    property real vehicleCurrent: 0

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function paintMonitor(index) {
        monitorBox.disabledWarning = index === 0
    }

    // The monitor list, the capacity, the I2C fields and the CAN drivers and
    // bit rates follow the vehicle by themselves (their bindings); the CAN
    // port is the station's own setting, read here.
    function loadStep() {
        sensorTimer.start()
        canPortBox.currentIndex = flight.getCANIndex() === 1 ? 1 : 0
        paintMonitor(monitorBox.currentIndex)
        missing.refresh()
    }

    // Judges and sends the changed ones of these bound controls.
    function send(controls) {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return null
        }
        return ParamBindings.update(controls, outcome, text("parameterMessage"), say)
    }

    // Every entry is checked before the first write: a bad one leaves the
    // vehicle and the stored port as they were. A bit rate the vehicle does
    // not show until its driver is set (and the vehicle restarted) is not
    // judged: the driver goes out alone and the message says so.
    function updateCan() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        var controls = [can1DriverBox, can2DriverBox, bitRate1Field, bitRate2Field]
        var failure = ParamBindings.failure(controls)
        if (failure !== "") {
            say(failure)
            return
        }
        flight.storeCANIndex(canPortBox.currentIndex)
        var pending = [[can1DriverBox, bitRate1Field], [can2DriverBox, bitRate2Field]].filter(function(pair) {
            return pair[0].edited && !pair[1].paramBinding.present
        })
        if (pending.length > 0) {
            var names = pending.map(function(pair) { return pair[0].param })
            outcome.begin()
            ParamBindings.send(pending.map(function(pair) { return pair[0] }))
            outcome.finish(text("paramAfterEnable").arg(names.join(", ")).arg(text("paramAfterEnableReboot")))
            MavlinkAdapter.refreshParameters()
            return
        }
        outcome.begin()
        var sent = ParamBindings.send(controls)
        outcome.finish(ParamBindings.finishText(sent, text("parameterMessage")))
    }

    // BATTERY_STATUS marks a missing cell with 65535 (cells 1 to 10) or 0
    // (cells 11 to 14): only real readings are shown.
    function realCells(cells) {
        return cells.filter(function(mv, i) { return i < 10 ? mv !== 65535 : mv !== 0 })
    }

    // A figure the vehicle marked unknown (NaN here) reads "Not available".
    function figureText(value, digits, unit) {
        return value === undefined || value === null || isNaN(value) ? text("battNotAvailable")
                                                                      : Number(value).toFixed(digits) + unit
    }

    function canBatteryText() {
        if (!canHeard)
            return text("noBatteryData")
        var lines = [text("battCells") + ": " + (canCells.length > 0 ? canCells.length : text("battNotAvailable")) + "    "
                     + text("battCurrent") + ": " + figureText(canCurrent, 2, " A") + "    "
                     + text("battTemperature") + ": " + figureText(MySerialPort.batteryTemp, 1, " \u00B0C")]
        if (canCells.length > 0)
            lines.push(canCells.map(function(mv, i) { return (i + 1) + ": " + (mv / 1000).toFixed(3) + " V" }).join("   "))
        if (canInfo !== null)
            lines.push(text("battSoc") + ": " + canInfo.soc + " %    " + text("battSoh") + ": " + canInfo.soh + " %    "
                       + text("battCycles") + ": " + canInfo.cycles + "    " + text("battDod") + ": " + canInfo.dod + " %")
        return lines.join("\n")
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        loadStep()
        if (smartList.visible)
            smartList.refresh()
    }

    // The capacity is whole milliampere-hours; what is sent is the number
    // the field's check read ("5e3" is 5000). A monitor the list has no
    // entry for (BATT_MONITOR 13, say) is said in it and never rewritten.
    function update() {
        send([monitorBox, capacityField])
    }

    function updateI2C() {
        send([i2cAddressField, i2cBusField])
    }

    ParamConfirmation {
        id: outcome
        onReported: power.say(message)
    }

    // A restart is asked first, and refused while the vehicle is armed,
    // as on the sensors page.
    function reboot() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        rebootQuestion.ask()
    }

    RebootQuestion {
        id: rebootQuestion
        sender: controller
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            power.loadStep()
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
            // All zeros is the link's "no charge figures in this message".
            power.canInfo = soc === 0 && soh === 0 && cycleCount === 0 && dod === 0 ? null
                          : { cycles: cycleCount, soc: soc, soh: soh, dod: dod }
            power.canHeard = true
        }
    }

    SensorComponentController { id: controller }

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
        // The sections follow the page's width (the CAN row wraps in it).
        contentWidth: width
        contentHeight: sections.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

            MissingParamsLine {
                id: missing
                scopes: [sections]
                maxWidth: sections.width
            }
            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: monitorBox
                    objectName: "monitorBox"
                    param: "BATT_MONITOR"
                    paramCodes: power.monitorCodes
                    paramMeaning: PowerSetup.monitorMeaning
                    property bool disabledWarning: false
                    // Its title stands above it: level with the field's box.
                    y: capacityField.field.y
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
                    param: "BATT_CAPACITY"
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
                    y: capacityField.field.y
                    textBtn: power.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: power.update()
                }
                GenericRoundButton {
                    objectName: "rebootButton"
                    y: capacityField.field.y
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
                // Blank until the vehicle reported them: 0.00 would read as its word.
                text: power.text("vehicleVoltage") + ": "
                      + (UIUpdater.systemStatusHeard ? power.vehicleVoltage.toFixed(2) + " " + power.text("voltUnit") : "")
                      + "    " + power.text("vehicleCurrent") + ": "
                      + (UIUpdater.batteryStatusHeard ? power.vehicleCurrent.toFixed(2) + " A" : "")
            }

            // The first monitor's SMBus address and bus.
            Row {
                objectName: "i2cSection"
                visible: monitorBox.currentIndex === power.smbusIndex
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericRectangle {
                    id: i2cAddressField
                    objectName: "i2cAddressField"
                    param: "BATT_I2C_ADDR"
                    titleText: power.text("battI2CAddress")
                    whole: true
                    allowValidation: false
                }
                GenericRectangle {
                    id: i2cBusField
                    objectName: "i2cBusField"
                    param: "BATT_I2C_BUS"
                    titleText: power.text("battI2CBus")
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
            // titles above them as the fields' own. Six controls and two
            // buttons are wider than a 1366 screen's page: the row wraps.
            Flow {
                objectName: "canSection"
                visible: power.canShown
                width: parent.width
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                AtField {
                    width: canPortBox.width
                    CanBox {
                        id: canPortBox
                        objectName: "canPortBox"
                        y: bitRate1Field.field.y
                        titleText: power.text("intFace")
                        model: ["CAN 1", "CAN 2"]
                    }
                }
                AtField {
                    width: can1DriverBox.width
                    CanBox {
                        id: can1DriverBox
                        objectName: "can1DriverBox"
                        param: "CAN_P1_DRIVER"
                        y: bitRate1Field.field.y
                        titleText: power.text("can1Driver")
                        model: Labels.driverNames
                    }
                }
                CanField { id: bitRate1Field; objectName: "bitRate1Field"; param: "CAN_P1_BITRATE"; titleText: power.text("can1BitRate") }
                AtField {
                    width: can2DriverBox.width
                    CanBox {
                        id: can2DriverBox
                        objectName: "can2DriverBox"
                        param: "CAN_P2_DRIVER"
                        y: bitRate1Field.field.y
                        titleText: power.text("can2Driver")
                        model: Labels.driverNames
                    }
                }
                CanField { id: bitRate2Field; objectName: "bitRate2Field"; param: "CAN_P2_BITRATE"; titleText: power.text("can2BitRate") }
                AtField {
                    width: canButtons.width
                    Row {
                        id: canButtons
                        y: bitRate1Field.field.y
                        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                        GenericRoundButton {
                            objectName: "updateCanButton"
                            textBtn: power.text("update")
                            Component.onCompleted: setActive(true)
                            onClicked: power.updateCan()
                        }
                        GenericRoundButton {
                            objectName: "rebootCanButton"
                            textBtn: power.text("reboot")
                            Component.onCompleted: setActive(true)
                            onClicked: power.reboot()
                        }
                    }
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

    // A cell of the CAN row as tall as a field with its title: a list or
    // button in it stands at the field's box.
    component AtField: Item {
        height: bitRate1Field.height
    }
    component CanBox: GenericComboBox {
        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 1.5
    }
    component CanField: NumberField {
        narrow: true
        whole: true
    }

    MessageBox {
        id: pageMessage
        objectName: "powerPageMessage"
        onOkButtonClickSignal: hide()
    }
}
