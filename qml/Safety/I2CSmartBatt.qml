import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import BatteryModelLib 1.0
import PowerSetupLib 1.0
import SensorComponentControllerLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// The nine battery monitors' SMBus settings, one row per battery up to the
// last one with a smart monitor (at least battery 1), and the smart
// batteries the vehicle reports: one panel (I2CSBData.qml) per row of
// BatteryModel, filled again by the vehicle's next battery messages after
// each refresh. Update writes the changed rows only; Reset clears the last
// battery's monitor and restarts the vehicle once it confirmed the writes.
// Nothing is written, and the page says so, while the link is closed.
Rectangle {
    id: page
    objectName: "I2CSmartBatt"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Called by its container each time it shows the page, and after each
    // parameter download.
    function refresh() {
        PowerSetup.getUpdatedPowerSetupValues()
        buildRows()
        BatteryModel.resetModel()
        panels.model = BatteryModel
    }

    readonly property int maxRows: 9

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function buildRows() {
        rows.clear()
        var last = PowerSetup.getLastActiveBatteryIndex()
        if (last < 0)
            last = 0
        for (var i = 0; i <= last; ++i) {
            // A monitor this list has no entry for (Analog V & I, CAN-BMS, a
            // name the vehicle lacks) shows no entry and its meaning, from
            // the one table the Power tab and the external sensors read,
            // and is never rewritten (-1).
            var code = PowerSetup.getMonitorCode(i)
            var listed = code === 0 || code === 7
            // Address and bus as the fields' texts: Update judges them.
            rows.append({ "addr": String(PowerSetup.getBattI2CInstanceAdderess(i)),
                          "bus": String(PowerSetup.getBattI2CInstanceBus(i)),
                          "monitor": listed ? PowerSetup.getSmartBatteryMonitorInstance(i) : -1,
                          "unlisted": listed || isNaN(code) ? ""
                                      : text("vehicleChoice").arg(PowerSetup.monitorMeaning(code)),
                          "modified": false, "editable": code === 7 })
        }
    }

    function addRow() {
        if (rows.count >= maxRows)
            return
        rows.append({ "addr": "0", "bus": "0", "monitor": 0, "unlisted": "", "modified": true, "editable": true })
        PowerSetup.saveBatteryCount(rows.count)
    }

    function resetLast() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var i = rows.count - 1
        // The reboot waits for the vehicle's echo of every write: a reboot
        // sent with them may restart the vehicle before it stored them.
        resetOutcome.begin()
        PowerSetup.resetBattery(i)
        rows.set(i, { "addr": "0", "bus": "0", "monitor": 0, "unlisted": "", "modified": true })
        resetOutcome.finish(text("writesConfirmedRebooting"))
    }

    ParamConfirmation {
        id: resetOutcome
        objectName: "smartBatteryResetOutcome"
        onReported: {
            if (message === page.text("writesConfirmedRebooting")) {
                page.say(message)
                controller.rebootVehicle()
            } else {
                page.say(message + " " + page.text("notRebootedUnconfirmed"))
            }
        }
    }

    // A row's field by its name prefix ("addrField_", "busField_").
    function fieldOf(prefix, row) {
        var item = rowRepeater.itemAt(row)
        for (var i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === prefix + row)
                return item.children[i]
        return null
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        // Every changed row holds numbers in range before the first write.
        for (var c = 0; c < rows.count; ++c) {
            if (!rows.get(c).modified)
                continue
            var failure = FieldRules.firstFailure([fieldOf("addrField_", c).check(), fieldOf("busField_", c).check()])
            if (failure !== "") {
                say(failure)
                return
            }
        }
        outcome.begin()
        for (var i = 0; i < rows.count; ++i) {
            var row = rows.get(i)
            if (!row.modified)
                continue
            PowerSetup.setBattI2CInstanceAdderess(i, FieldRules.number(row.addr))
            PowerSetup.setBattI2CInstanceBus(i, FieldRules.number(row.bus))
            if (row.monitor >= 0)
                PowerSetup.setSmartBatteryMonitorInstance(i, row.monitor)
            rows.setProperty(i, "modified", false)
        }
        PowerSetup.saveBatteryCount(rows.count)
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    function reboot() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        controller.rebootVehicle()
    }

    Component.onCompleted: buildRows()

    ListModel { id: rows; objectName: "batteryRows" }
    property alias batteryRows: rows
    SensorComponentController { id: controller }

    // The vehicle's refusal of the reboot, in words.
    Connections {
        target: controller.commandOutcome()
        function onRefused(message) { page.say(message) }
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            page.refresh()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.4
        contentHeight: settings.height + flow.height + StyleGlobalConsts.defaultButtonHeight()
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: settings
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
            Repeater {
                id: rowRepeater
                model: rows
                delegate: Row {
                    id: rowItem
                    objectName: "batteryRow_" + index
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                    readonly property string label: "Battery " + (index + 1)
                    GenericComboBox {
                        objectName: "monitorBox_" + index
                        anchors.bottom: parent.bottom
                        titleText: rowItem.label + " Monitor"
                        // Room for a monitor of another kind, said in words.
                        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 2
                        model: ["Disabled", "SMBus-Generic"]
                        // CAN-BMS monitors are set on the Power tab: no choice here.
                        currentIndex: monitor <= 1 ? monitor : -1
                        unlistedText: unlisted
                        onActivated: { rows.setProperty(index, "monitor", currentIndex); rows.setProperty(index, "modified", true) }
                    }
                    GenericRectangle {
                        objectName: "addrField_" + index
                        titleText: rowItem.label + " I2C Address"
                        rangeText: "[Min 0 - Max 127]"
                        minimum: 0
                        maximum: 127
                        whole: true
                        allowValidation: false
                        text: addr
                        enabled: editable
                        opacity: enabled ? 1 : 0.5
                        field.onTextEdited: { rows.setProperty(index, "addr", text); rows.setProperty(index, "modified", true) }
                    }
                    GenericRectangle {
                        objectName: "busField_" + index
                        titleText: rowItem.label + " I2C Bus"
                        rangeText: "[Min 0 - Max 3]"
                        minimum: 0
                        maximum: 3
                        whole: true
                        allowValidation: false
                        text: bus
                        enabled: editable
                        opacity: enabled ? 1 : 0.5
                        field.onTextEdited: { rows.setProperty(index, "bus", text); rows.setProperty(index, "modified", true) }
                    }
                    GenericRoundButton {
                        objectName: "resetButton_" + index
                        anchors.verticalCenter: parent.verticalCenter
                        textBtn: page.text("reset")
                        visible: index === rows.count - 1
                        Component.onCompleted: setActive(true)
                        onClicked: page.resetLast()
                    }
                }
            }
            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                GenericRoundButton {
                    objectName: "addButton"
                    textBtn: page.text("add")
                    enabled: rows.count < page.maxRows
                    opacity: enabled ? 1 : 0.5
                    Component.onCompleted: setActive(true)
                    onClicked: page.addRow()
                }
                GenericRoundButton {
                    objectName: "updateRowsButton"
                    textBtn: page.text("update")
                    Component.onCompleted: setActive(true)
                    onClicked: page.update()
                }
                GenericRoundButton {
                    objectName: "rebootRowsButton"
                    textBtn: page.text("reboot")
                    Component.onCompleted: setActive(true)
                    onClicked: page.reboot()
                }
            }
            Text {
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                text: page.text("rebootNote")
            }
        }

        Flow {
            id: flow
            anchors.top: settings.bottom
            anchors.topMargin: StyleGlobalConsts.defaultButtonHeight() * 0.4
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
            Repeater {
                id: panels
                objectName: "batteryPanels"
                model: BatteryModel
                delegate: I2CSBData {
                    objectName: "batteryPanel_" + index
                    batteryId: model.batteryId
                    cellCount: model.cellCount
                    soc: model.soc
                    soh: model.soh
                    cycleCount: model.cycleCount
                    dod: model.dod
                    curr: model.curr
                    voltage: model.voltage
                    battTemp: model.battTemp
                    voltages: model.voltages
                }
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "smartBatteryMessage"
        onOkButtonClickSignal: hide()
    }
}
