import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A check box in the theme's colours.
CheckBox {
    id: control

    indicator: Rectangle {
        implicitWidth: StyleGlobalConsts.defaultButtonHeight() * 0.45
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: parent.height / 2 - height / 2
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: control.checked ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTransparentColor()
        border.color: StyleGlobalConsts.getThemeColor()
        Text {
            anchors.centerIn: parent
            visible: control.checked
            text: "\u2713"
            color: StyleGlobalConsts.whiteColor()
            font.pixelSize: parent.height * 0.8
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        verticalAlignment: Text.AlignVCenter
    }
}
