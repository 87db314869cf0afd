import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// A channel caption ("CH6: Sprayer").
Item {
    id: root

    property string channelLabel: ""

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "channelLabel"
        text: root.channelLabel
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
    }
}
