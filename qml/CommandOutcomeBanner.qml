import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import CommandSenderLib 1.0

// The ends of the commands the station sent on this link, one line each, in
// words naming what was asked: accepted, refused, not answered, or cut by the
// link closing. An end that follows another at once (a reset's reboot) is
// shown beside it, not in its place. The lines stay until the operator
// closes them or the link ends; the root window shows them over every page
// and box.
Rectangle {
    id: banner
    objectName: "commandOutcomeBanner"

    // The newest end's words, and every end not yet closed.
    readonly property string text: CommandSender.lastText
    readonly property var ends: CommandSender.shownEnds
    readonly property bool shown: ends.length > 0
    // The widest the line may grow: its owner's choice, half its parent
    // otherwise.
    property real maxWidth: parent ? parent.width * 0.5 : 600
    readonly property real pad: StyleGlobalConsts.defaultButtonHeight() * 0.4
    readonly property bool allGood: {
        for (var i = 0; i < ends.length; ++i)
            if (!ends[i].good)
                return false
        return true
    }

    visible: shown
    z: 1000
    width: Math.min(maxWidth, widest + closeButton.width + pad * 3)
    height: Math.max(lines.implicitHeight, closeButton.height) + pad
    radius: StyleGlobalConsts.defaultButtonRadius() * 2
    color: StyleGlobalConsts.dialogBackgroundColor()
    border.width: 2
    border.color: allGood ? StyleGlobalConsts.gradientGreenColor() : StyleGlobalConsts.redColor()

    // The widest line unwrapped, which the line's width follows up to maxWidth.
    property real widest: 0
    function measure() {
        var w = 0
        for (var i = 0; i < lineRepeater.count; ++i) {
            var item = lineRepeater.itemAt(i)
            if (item)
                w = Math.max(w, item.naturalWidth)
        }
        widest = w
    }

    Column {
        id: lines
        anchors.left: parent.left
        anchors.leftMargin: banner.pad
        anchors.right: closeButton.left
        anchors.rightMargin: banner.pad
        anchors.verticalCenter: parent.verticalCenter
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.1

        Repeater {
            id: lineRepeater
            model: banner.ends
            onCountChanged: Qt.callLater(banner.measure)
            delegate: Row {
                readonly property real naturalWidth: mark.width + spacing + lineText.implicitWidth
                spacing: banner.pad * 0.5
                width: lines.width
                onNaturalWidthChanged: Qt.callLater(banner.measure)
                Rectangle {
                    id: mark
                    width: banner.pad * 0.3
                    height: lineText.height
                    radius: width / 2
                    color: modelData.good ? StyleGlobalConsts.gradientGreenColor()
                                          : StyleGlobalConsts.redColor()
                }
                Text {
                    id: lineText
                    objectName: "commandOutcomeLine"
                    width: parent.width - mark.width - parent.spacing
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    text: modelData.text
                    color: StyleGlobalConsts.getTextPrimaryColor()
                    font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
                }
            }
        }
    }

    Button {
        id: closeButton
        objectName: "commandOutcomeClose"
        anchors.right: parent.right
        anchors.rightMargin: banner.pad * 0.5
        anchors.verticalCenter: parent.verticalCenter
        height: StyleGlobalConsts.defaultButtonHeight() * 0.8
        text: LocalStrings.getLocalTextValue("ok")
        onClicked: CommandSender.dismissEnds()
    }
}
