import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import PowerSetupLib 1.0
import UIUpdaterLib 1.0
import SensorComponentControllerLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// The "Power" tab: the first battery monitor's type and capacity, the
// vehicle's voltage and current (read every 500 ms while the page is
// shown), and, for an SMBus-Generic monitor, the first monitor's I2C
// address and bus and the smart-battery list of the nine monitors.
//
// "Disabled" draws the monitor list in the warning colour: the vehicle then
// measures no battery at all and every battery failsafe is blind. A new
// monitor type takes effect only after the vehicle restarts; Reboot asks
// for that.
Rectangle {
    id: power
    objectName: "BatteryPowerSetup"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The monitor list, in PowerSetup's order of positions.
    readonly property var monitorTexts: ["Disabled", "Analog Voltage only", "Analog V and I", "Solo", "Bebop",
        "SMBus-Generic", "UAVCAN-BatteryInfo", "BLHeil ESC", "SumOfFollowing", "FuelFlow", "FuelLevelPWM",
        "CAN-BMS", "CAN-BMS-NEXUS"]
    readonly property int smbusIndex: 5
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
        return params.getParamId() === name ? params.getParamValue() : NaN
    }

    function paintMonitor(index) {
        monitorBox.disabledWarning = index === 0
    }

    function checkStep() {
        sensorTimer.start()
        PowerSetup.getUpdatedPowerSetupValues()
        capacityField.text = PowerSetup.getBatteryCapacityInPowerSetup()
        var index = PowerSetup.getBatteryMonitorIndexInPowerSetup()
        paintMonitor(index)
        monitorBox.currentIndex = index
    }

    function loadStep() {
        sensorTimer.start()
        PowerSetup.getUpdatedPowerSetupValues()
        monitorBox.currentIndex = PowerSetup.getBatteryMonitorIndexInPowerSetup()
        previousIndex = monitorBox.currentIndex
        capacityField.text = PowerSetup.getBatteryCapacityInPowerSetup()
        i2cAddressField.text = FieldRules.shown(param("BATT_I2C_ADDR"))
        i2cBusField.text = FieldRules.shown(param("BATT_I2C_BUS"))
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
        // Digits only: the capacity is whole milliampere-hours.
        if (!/^[0-9]+$/.test(capacityField.text) || monitorBox.currentIndex < 0) {
            say(text("enterInput"))
            return
        }
        PowerSetup.setBatteryMonitor(monitorBox.currentIndex)
        PowerSetup.setBatteryCapacity(parseInt(capacityField.text, 10))
        previousIndex = monitorBox.currentIndex
        say(text("parameterMessage"))
    }

    function updateI2C() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("advanceTuningNoLink"))
            return
        }
        var address = FieldRules.number(i2cAddressField.text)
        var bus = FieldRules.number(i2cBusField.text)
        if (isNaN(address) || isNaN(bus)) {
            say(text("enterInput"))
            return
        }
        PowerSetup.setBattI2CAdderess(address)
        PowerSetup.setBattI2CBus(bus)
        say(text("parameterMessage"))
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
    }

    ReadDatabase { id: params }
    SensorComponentController { id: controller }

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
                    valid1: RegularExpressionValidator { regularExpression: /[0-9]+/ }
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
                    allowValidation: false
                }
                GenericRectangle {
                    id: i2cBusField
                    objectName: "i2cBusField"
                    titleText: power.text("battI2CBus")
                    rangeText: "[Min 0 - Max 3]"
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

    MessageBox {
        id: pageMessage
        objectName: "powerPageMessage"
        onOkButtonClickSignal: hide()
    }
}
