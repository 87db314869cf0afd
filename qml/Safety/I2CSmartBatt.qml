import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import BatteryModelLib 1.0
import "../GenericComp"

// The smart batteries the vehicle reports: one panel (I2CSBData.qml) per
// row of BatteryModel, filled again by the vehicle's next battery messages
// after each refresh. The monitor settings of the nine instances (Add,
// Reset, Update) are not here yet.
Rectangle {
    id: page
    objectName: "I2CSmartBatt"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Called by its container each time it shows the page, and after each
    // parameter download.
    function refresh() {
        BatteryModel.resetModel()
        panels.model = BatteryModel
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
        contentHeight: flow.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Flow {
            id: flow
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
}
