import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// One channel's live PWM as a bar from 800 to 2200 with its caption, the
// function the vehicle gives the channel, and the number; a value below 0
// (no RC_CHANNELS, or a channel the vehicle does not send) shows no number
// and an empty bar.
Item {
    id: bar

    property string caption: ""
    property string functionName: ""
    property int value: 0
    readonly property real minimum: 800
    readonly property real maximum: 2200
    readonly property bool known: value >= 0
    readonly property real position: known ? Math.max(0, Math.min(1, (value - minimum) / (maximum - minimum))) : 0

    implicitWidth: StyleGlobalConsts.defaultButtonWidth() * 4.2
    implicitHeight: StyleGlobalConsts.defaultButtonHeight()

    Column {
        id: captions
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.38
        Text {
            objectName: "barCaption"
            width: parent.width
            text: bar.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
        Text {
            objectName: "barFunction"
            width: parent.width
            text: bar.functionName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 1
        }
    }

    Rectangle {
        id: track
        anchors.left: captions.right
        anchors.right: number.left
        anchors.rightMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        anchors.verticalCenter: parent.verticalCenter
        height: StyleGlobalConsts.defaultButtonHeight() * 0.3
        radius: height / 2
        color: StyleGlobalConsts.getSliderBackColr()
        Rectangle {
            objectName: "barFill"
            width: track.width * bar.position
            height: parent.height
            radius: parent.radius
            color: StyleGlobalConsts.getThemeColor()
        }
    }

    Text {
        id: number
        objectName: "barValue"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: StyleGlobalConsts.defaultButtonWidth() * 0.45
        horizontalAlignment: Text.AlignRight
        text: bar.known ? bar.value : ""
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }
}
