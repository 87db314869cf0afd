import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// One smart battery's panel, bound to a row of BatteryModel: id, cells,
// charge, health, cycles, depth of discharge, current, voltage, temperature
// and the cell voltages. Only real cell readings are shown: BATTERY_STATUS
// marks an absent cell with 65535 (cells 1 to 10) or 0 (cells 11 to 14).
// A figure the vehicle has not sent (BatteryModel gives undefined: no
// SMART_BATTERY_INFO for the cells, charge, health, cycles and depth of
// discharge, a placeholder in BATTERY_STATUS) reads "Not available", never 0.
Rectangle {
    id: panel

    property int batteryId: 0
    property var cellCount: undefined
    property var soc: undefined
    property var soh: undefined
    property var cycleCount: undefined
    property var dod: undefined
    property var curr: undefined
    property var voltage: undefined
    property var battTemp: undefined
    property var voltages: []
    // The cells that hold a reading, in mV.
    readonly property var realCells: (voltages || []).filter(function(v, i) {
        return i < 10 ? v !== 65535 : v !== 0
    })

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function known(value) {
        return value !== undefined && value !== null && !isNaN(value)
    }

    // A figure with its unit, or the words that the vehicle sent none.
    function fig(value, digits, unit) {
        if (!known(value))
            return text("battNotAvailable")
        return (digits < 0 ? String(value) : Number(value).toFixed(digits)) + unit
    }

    implicitWidth: StyleGlobalConsts.defaultButtonWidth() * 4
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
            // Counted from 1 as the monitor rows above name them: the
            // link's battery id 0 is the first monitor, "Battery 1".
            text: panel.text("smartBattery") + " " + (panel.batteryId + 1)
            color: StyleGlobalConsts.getThemeColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize() * 1.2
            font.bold: true
        }
        Text {
            objectName: "batteryFigures"
            // "Not available" is longer than a figure: the line wraps inside
            // the panel instead of running past it.
            width: panel.width - StyleGlobalConsts.defaultButtonRadius() * 4
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: panel.text("battCells") + ": " + panel.fig(panel.cellCount, -1, "")
                  + "   " + panel.text("battSoc") + ": " + panel.fig(panel.soc, -1, " %")
                  + "   " + panel.text("battSoh") + ": " + panel.fig(panel.soh, -1, " %")
                  + "\n" + panel.text("battCycles") + ": " + panel.fig(panel.cycleCount, -1, "")
                  + "   " + panel.text("battDod") + ": " + panel.fig(panel.dod, -1, " %")
                  + "\n" + panel.text("battVoltage") + ": "
                  + panel.fig(panel.known(panel.voltage) ? panel.voltage / 1000 : undefined, 2, " V")
                  + "   " + panel.text("battCurrent") + ": " + panel.fig(panel.curr, 2, " A")
                  + "   " + panel.text("battTemperature") + ": " + panel.fig(panel.battTemp, 1, " \u00b0C")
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
