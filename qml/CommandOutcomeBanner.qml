import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import CommandSenderLib 1.0

// The end of every command the station sent, in words naming what was asked:
// accepted, refused, not answered, or cut by the link closing. It stays until
// the operator closes it or the next end replaces it, over whatever page is
// shown, so that no command ends unsaid.
Rectangle {
    id: banner
    objectName: "commandOutcomeBanner"

    // The serial of the end shown; the one closed is not shown again.
    property int closedSerial: 0
    readonly property string text: CommandSender.lastText
    readonly property bool shown: CommandSender.lastSerial > closedSerial && text !== ""

    visible: shown
    z: 1000
    width: Math.min(parent ? parent.width * 0.6 : 600, outcomeText.implicitWidth + closeButton.width
                    + StyleGlobalConsts.defaultButtonHeight() * 1.2)
    height: Math.max(outcomeText.implicitHeight, closeButton.height) + StyleGlobalConsts.defaultButtonHeight() * 0.4
    radius: StyleGlobalConsts.defaultButtonRadius() * 2
    color: StyleGlobalConsts.dialogBackgroundColor()
    border.width: 2
    border.color: CommandSender.lastGood ? StyleGlobalConsts.gradientGreenColor()
                                         : StyleGlobalConsts.redColor()

    Text {
        id: outcomeText
        objectName: "commandOutcomeText"
        anchors.left: parent.left
        anchors.leftMargin: StyleGlobalConsts.defaultButtonHeight() * 0.4
        anchors.right: closeButton.left
        anchors.rightMargin: StyleGlobalConsts.defaultButtonHeight() * 0.2
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        text: banner.text
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
    }

    Button {
        id: closeButton
        objectName: "commandOutcomeClose"
        anchors.right: parent.right
        anchors.rightMargin: StyleGlobalConsts.defaultButtonHeight() * 0.2
        anchors.verticalCenter: parent.verticalCenter
        height: StyleGlobalConsts.defaultButtonHeight() * 0.8
        text: LocalStrings.getLocalTextValue("ok")
        onClicked: banner.closedSerial = CommandSender.lastSerial
    }
}
