import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A channel caption ("CH6: Sprayer"). Given less width than its words need,
// it ends in an ellipsis and shows them whole in a tip while the pointer
// rests on it: the channel's function is always there to read.
Item {
    id: root

    property string channelLabel: ""

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "channelLabel"
        width: root.width
        text: root.channelLabel
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    ToolTip {
        id: tip
        objectName: "wholeText"
        visible: label.truncated && pointer.containsMouse
        delay: Qt.styleHints.mousePressAndHoldInterval
        text: root.channelLabel
        contentItem: Text {
            text: tip.text
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font: label.font
        }
        background: Rectangle {
            color: StyleGlobalConsts.getBackgroundSecondaryColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()
            radius: StyleGlobalConsts.defaultButtonRadius()
        }
    }
}
