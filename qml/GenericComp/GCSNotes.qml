import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// A list of notes, each behind a bullet; a note may carry simple markup.
Rectangle {
    id: root

    property real recHeight: StyleGlobalConsts.defaultButtonHeight() * 3
    property real recWidth: StyleGlobalConsts.getRectWidth()
    property real compHeight: StyleGlobalConsts.defaultButtonHeight() * 0.6
    property var modelData: []

    width: recWidth
    height: recHeight
    color: StyleGlobalConsts.getTransparentColor()

    Column {
        anchors.fill: parent
        Repeater {
            model: root.modelData
            delegate: Text {
                objectName: "note_" + index
                width: root.width
                height: Math.max(root.compHeight, implicitHeight)
                text: LocalStrings.getLocalTextValue("noteBull") + " " + modelData.noteText
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }
    }
}
