import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// An on/off switch in the theme's colours.
Switch {
    id: control

    property real customWidth: StyleGlobalConsts.getSwitchWidth() * 2
    property real customHeight: StyleGlobalConsts.getSwitchHeight() * 1.4
    property real roundHeight: customHeight * 0.8

    indicator: Rectangle {
        implicitWidth: control.customWidth
        implicitHeight: control.customHeight
        x: control.leftPadding
        y: parent.height / 2 - height / 2
        radius: height / 2
        color: control.checked ? StyleGlobalConsts.getSwitchColor() : StyleGlobalConsts.getSliderBackColr()
        Rectangle {
            x: control.checked ? parent.width - width - (parent.height - height) / 2 : (parent.height - height) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: control.roundHeight
            height: control.roundHeight
            radius: height / 2
            color: StyleGlobalConsts.getSwitchIndColor()
        }
    }
    // The label in the theme's text colour: the style's own is dark, which
    // the dark theme's background swallows.
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: StyleGlobalConsts.getTextPrimaryColor()
        opacity: control.enabled ? 1 : 0.5
        verticalAlignment: Text.AlignVCenter
    }
}
