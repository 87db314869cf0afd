import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A check box in the theme's colours.
//
// unknown: no mark and a faint box, for a parameter the vehicle lacks; the
// operator's toggle gives it a state again, and a page writes it only while
// it is not unknown.
CheckBox {
    id: control

    property bool unknown: false
    onToggled: unknown = false

    indicator: Rectangle {
        implicitWidth: StyleGlobalConsts.defaultButtonHeight() * 0.45
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: parent.height / 2 - height / 2
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: control.checked && !control.unknown ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTransparentColor()
        border.color: control.unknown ? StyleGlobalConsts.getGenericBorderColor() : StyleGlobalConsts.getThemeColor()
        opacity: control.enabled ? 1 : 0.5
        Text {
            anchors.centerIn: parent
            visible: control.checked && !control.unknown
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
        opacity: control.enabled ? 1 : 0.5
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        verticalAlignment: Text.AlignVCenter
    }
}
