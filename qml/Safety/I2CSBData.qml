import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// One smart battery's panel, bound to a row of BatteryModel: id, cells,
// charge, health, cycles, depth of discharge, current, voltage, temperature
// and the cell voltages. Only real cell readings are shown: BATTERY_STATUS
// marks an absent cell with 65535 (cells 1 to 10) or 0 (cells 11 to 14).
Rectangle {
    id: panel

    property int batteryId: 0
    property int cellCount: 0
    property int soc: 0
    property int soh: 0
    property int cycleCount: 0
    property int dod: 0
    property real curr: 0
    property real voltage: 0
    property real battTemp: 0
    property var voltages: []
    // The cells that hold a reading, in mV.
    readonly property var realCells: (voltages || []).filter(function(v, i) {
        return i < 10 ? v !== 65535 : v !== 0
    })

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    implicitWidth: StyleGlobalConsts.defaultButtonWidth() * 3
    implicitHeight: content.height + StyleGlobalConsts.defaultButtonRadius() * 4
    radius: StyleGlobalConsts.defaultButtonRadius()
    color: StyleGlobalConsts.getBackgroundSecondaryColor()
    border.color: StyleGlobalConsts.getGenericBorderColor()

    Column {
        id: content
        x: StyleGlobalConsts.defaultButtonRadius() * 2
        y: StyleGlobalConsts.defaultButtonRadius() * 2
        spacing: StyleGlobalConsts.defaultButtonRadius()

        Text {
            objectName: "batteryTitle"
            textFormat: Text.PlainText
            text: panel.text("smartBattery") + " " + panel.batteryId
            color: StyleGlobalConsts.getThemeColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize() * 1.2
            font.bold: true
        }
        Text {
            objectName: "batteryFigures"
            textFormat: Text.PlainText
            text: panel.text("battCells") + ": " + panel.cellCount
                  + "   " + panel.text("battSoc") + ": " + panel.soc + " %"
                  + "   " + panel.text("battSoh") + ": " + panel.soh + " %"
                  + "\n" + panel.text("battCycles") + ": " + panel.cycleCount
                  + "   " + panel.text("battDod") + ": " + panel.dod + " %"
                  + "\n" + (panel.voltage / 1000).toFixed(2) + " V   " + panel.curr.toFixed(2) + " A   "
                  + panel.battTemp.toFixed(1) + " \u00b0C"
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
        Flow {
            width: panel.width - StyleGlobalConsts.defaultButtonRadius() * 4
            spacing: StyleGlobalConsts.defaultButtonRadius()
            Repeater {
                objectName: "cellRepeater"
                model: panel.realCells
                delegate: Text {
                    objectName: "cell_" + index
                    textFormat: Text.PlainText
                    text: (index + 1) + ": " + (modelData / 1000).toFixed(3) + " V"
                    color: StyleGlobalConsts.getTextSecondaryColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
            }
        }
    }
}
