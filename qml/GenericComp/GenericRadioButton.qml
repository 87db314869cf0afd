import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A radio button; radioButtonColorChange colours its mark.
RadioButton {
    id: control

    property string radioButtonColorChange: StyleGlobalConsts.getThemeColor()

    indicator: Rectangle {
        implicitWidth: StyleGlobalConsts.defaultButtonHeight() * 0.45
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: parent.height / 2 - height / 2
        radius: width / 2
        color: StyleGlobalConsts.getTransparentColor()
        border.color: control.radioButtonColorChange
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.5
            height: width
            radius: width / 2
            visible: control.checked
            color: control.radioButtonColorChange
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
