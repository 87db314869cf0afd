import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A slider with a caption, the channel and slider values and end labels.
Slider {
    id: control

    property real gcsSliderValue: 0
    property real gcsSliderValue2: 0
    property real gcsSliderHeight: StyleGlobalConsts.defaultButtonHeight() * 0.2
    property real gcsSliderWidth: StyleGlobalConsts.defaultButtonWidth() * 3
    property real gcsSliderHandleWidth: StyleGlobalConsts.defaultButtonHeight() * 0.5
    property real gcsSliderHandleHeight: gcsSliderHandleWidth
    property real gcsSliderFrom: 0
    property real gcsSliderTo: 100
    property real sliderLblFont: StyleGlobalConsts.getSmallLabelPixelSize()
    property bool gcsSliderEnable: true
    property string sliderColor: StyleGlobalConsts.getSliderBackColr()
    property string handlerColor: StyleGlobalConsts.getThemeColor()
    property string fillColor: StyleGlobalConsts.getThemeColor()
    property string sliderlabelText: ""
    property string channelValueText: ""
    property string sliderValueText: ""
    property string sliderLeftLabelText: ""
    property string sliderRightLabelText: ""
    property string sliderlabelMargin: "0"
    property string sliderLabelRightMargin: "0"

    signal gcsSliderChanged()

    from: gcsSliderFrom
    to: gcsSliderTo
    value: gcsSliderValue
    enabled: gcsSliderEnable
    implicitWidth: gcsSliderWidth
    implicitHeight: gcsSliderHandleHeight + sliderLblFont * 2.5
    onMoved: gcsSliderChanged()

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: control.gcsSliderHeight
        radius: height / 2
        color: control.sliderColor
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: parent.radius
            color: control.fillColor
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.gcsSliderHandleWidth
        height: control.gcsSliderHandleHeight
        radius: width / 2
        color: control.handlerColor
    }

    Text {
        anchors.bottom: parent.top
        anchors.left: parent.left
        anchors.leftMargin: Number(control.sliderlabelMargin)
        text: control.sliderlabelText + (control.channelValueText !== "" ? "  " + control.channelValueText : "")
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: control.sliderLblFont
    }
    Text {
        anchors.bottom: parent.top
        anchors.right: parent.right
        anchors.rightMargin: Number(control.sliderLabelRightMargin)
        text: control.sliderValueText
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: control.sliderLblFont
    }
    Text {
        anchors.top: parent.bottom
        anchors.left: parent.left
        text: control.sliderLeftLabelText
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: control.sliderLblFont
    }
    Text {
        anchors.top: parent.bottom
        anchors.right: parent.right
        text: control.sliderRightLabelText
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: control.sliderLblFont
    }
}
