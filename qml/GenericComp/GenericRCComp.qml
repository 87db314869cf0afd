import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// One RC value with its caption.
Rectangle {
    id: root

    property string rcchannelValue: ""
    property string rcChannelLbl: ""

    implicitWidth: StyleGlobalConsts.defaultButtonWidth() * 0.9
    implicitHeight: StyleGlobalConsts.defaultButtonHeight() * 1.1
    radius: StyleGlobalConsts.defaultButtonRadius()
    color: StyleGlobalConsts.getBackgroundSecondaryColor()

    Column {
        anchors.centerIn: parent
        Text {
            objectName: "rcValue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.rcchannelValue
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.bold: true
        }
        Text {
            objectName: "rcLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.rcChannelLbl
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
        }
    }
}
