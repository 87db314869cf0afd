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
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."
import WriteEffectsLib 1.0

// The nine battery monitors' SMBus settings, one row per battery up to the
// last one with a smart monitor (at least battery 1), and the smart
// batteries the vehicle reports: one panel (I2CSBData.qml) per row of
// BatteryModel, filled again by the vehicle's next battery messages after
// each refresh. Each row's monitor, I2C address and bus are bound controls
// (BATT_MONITOR, BATT_I2C_ADDR, BATT_I2C_BUS and the numbered batteries'
// names): they show the vehicle's value, empty and closed for a name it
// lacks, and the vehicle's word after a write it did not take. Update sends
// only the names the operator changed; Reset sets the last battery's three
// to 0, sends those that differ and restarts the vehicle once it confirmed
// them. Nothing is written, and the page says so, while the link is closed.
Rectangle {
    id: page
    objectName: "I2CSmartBatt"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Called by its container each time it shows the page, and after each
    // parameter download.
    function refresh() {
        PowerSetup.getUpdatedPowerSetupValues()
        buildRows()
        missing.refresh()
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
        var last = PowerSetup.getLastActiveBatteryIndex()
        if (last < 0)
            last = 0
        // The rows stay (and an edit typed in one with them) while their
        // number does not change.
        while (rows.count > last + 1)
            rows.remove(rows.count - 1)
        while (rows.count < last + 1)
            rows.append({ "battery": rows.count })
    }

    function addRow() {
        if (rows.count >= maxRows)
            return
        rows.append({ "battery": rows.count })
        PowerSetup.saveBatteryCount(rows.count)
    }

    // The parameter-name prefix of a battery (0: the first).
    function prefixOf(battery) {
        return battery === 0 ? "BATT_" : "BATT" + (battery + 1) + "_"
    }

    // Reset turns the battery's monitoring off and restarts the vehicle:
    // asked first, naming both, and refused while the vehicle is armed.
    function askReset() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var refusal = controller.rebootRefusal()
        if (refusal !== "") {
            say(refusal)
            return
        }
        resetQuestion.messageDescription = text("smartBatteryResetQuestion").arg("Battery " + rows.count)
        resetQuestion.messageDetails = text("yes")
        resetQuestion.askedIn = WriteEffects.questionState()
        // It holds for the battery's monitor as the vehicle holds it now.
        resetQuestion.watchedNames = [prefixOf(rows.count - 1) + "MONITOR"]
        resetQuestion.show()
    }

    function resetLast() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var refusal = controller.rebootRefusal()
        if (refusal !== "") {
            say(refusal)
            return
        }
        var i = rows.count - 1
        // The question named both: the battery's monitoring off, and the restart.
        WriteEffects.consent(prefixOf(i) + "MONITOR", 0, resetQuestion.askedIn)
        WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
        fieldOf("addrField_", i).text = "0"
        fieldOf("busField_", i).text = "0"
        fieldOf("monitorBox_", i).choose(0)
        // The reboot waits for the vehicle's echo of every write: a reboot
        // sent with them may restart the vehicle before it stored them.
        resetOutcome.begin()
        ParamBindings.send(ParamBindings.controlsIn(rowRepeater.itemAt(i)))
        resetOutcome.finish(text("writesConfirmedRebooting"))
    }

    ParamConfirmation {
        id: resetOutcome
        objectName: "smartBatteryResetOutcome"
        onReported: {
            var refusal = controller.rebootRefusal()
            if (message === page.text("writesConfirmedRebooting") && refusal !== "") {
                page.say(page.text("notRebootedUnconfirmed") + " " + refusal)
            } else if (message === page.text("writesConfirmedRebooting")) {
                page.say(message)
                controller.rebootVehicle()
            } else {
                page.say(message + " " + page.text("notRebootedUnconfirmed"))
            }
        }
    }

    // A row's control by its name prefix ("addrField_", "busField_",
    // "monitorBox_").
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
        if (ParamBindings.update(ParamBindings.controlsIn(settings), outcome, text("parameterMessage"), say) !== null)
            PowerSetup.saveBatteryCount(rows.count)
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    // confirmed: the operator's Yes to the question.
    function reboot(confirmed) {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var refusal = controller.rebootRefusal()
        if (refusal !== "") {
            say(refusal)
            return
        }
        if (!confirmed) {
            rebootQuestion.messageDescription = text("rebootQuestion")
            rebootQuestion.messageDetails = text("yes")
            rebootQuestion.show()
            return
        }
        WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
        controller.rebootVehicle()
    }

    Component.onCompleted: buildRows()

    ListModel { id: rows; objectName: "batteryRows" }
    property alias batteryRows: rows
    SensorComponentController { id: controller }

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
            // The rows' names this vehicle does not have.
            MissingParamsLine {
                id: missing
                scopes: [settings]
                maxWidth: settings.width
            }
            Repeater {
                id: rowRepeater
                model: rows
                delegate: Row {
                    id: rowItem
                    objectName: "batteryRow_" + index
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                    readonly property string label: "Battery " + (index + 1)
                    readonly property string prefix: page.prefixOf(index)
                    // Address and bus mean something for an SMBus monitor
                    // only: shown or chosen in the row's box.
                    readonly property bool smart: monitorBox.currentIndex === 1
                    GenericComboBox {
                        id: monitorBox
                        objectName: "monitorBox_" + index
                        anchors.bottom: parent.bottom
                        titleText: rowItem.label + " Monitor"
                        // Room for a monitor of another kind, said in words.
                        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 2
                        model: ["Disabled", "SMBus-Generic"]
                        // CAN-BMS monitors are set on the Power tab: no
                        // choice here, the vehicle's value said in the box.
                        paramCodes: [0, 7]
                        paramMeaning: PowerSetup.monitorMeaning
                        param: rowItem.prefix + "MONITOR"
                    }
                    GenericRectangle {
                        objectName: "addrField_" + index
                        titleText: rowItem.label + " I2C Address"
                        whole: true
                        allowValidation: false
                        param: rowItem.prefix + "I2C_ADDR"
                        enabled: rowItem.smart && paramBinding.present
                        opacity: enabled ? 1 : 0.5
                    }
                    GenericRectangle {
                        objectName: "busField_" + index
                        titleText: rowItem.label + " I2C Bus"
                        whole: true
                        allowValidation: false
                        param: rowItem.prefix + "I2C_BUS"
                        enabled: rowItem.smart && paramBinding.present
                        opacity: enabled ? 1 : 0.5
                    }
                    GenericRoundButton {
                        objectName: "resetButton_" + index
                        anchors.verticalCenter: parent.verticalCenter
                        textBtn: page.text("reset")
                        visible: index === rows.count - 1
                        Component.onCompleted: setActive(true)
                        onClicked: page.askReset()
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
                    onClicked: page.reboot(false)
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

    MessageBox {
        id: resetQuestion
        objectName: "smartBatteryResetQuestion"
        // The vehicle's state as the question was shown.
        property string askedIn: ""
        onOkButtonClickSignal: {
            hide()
            page.resetLast()
        }
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: rebootQuestion
        objectName: "smartBatteryRebootQuestion"
        onOkButtonClickSignal: {
            hide()
            page.reboot(true)
        }
        onCancelButtonClickSignal: hide()
    }
}
