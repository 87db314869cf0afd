import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0
import LocalStringsLib 1.0
import RCChannelModelLib 1.0

// Choice of an RC channel for a function: the channels from firstChannel to
// 16, each with the function the vehicle gives it now (the list is rebuilt
// from the parameters each time the pop-up opens).
Dialog {
    id: dialog
    objectName: "rcChannelSelect"

    property int chosenChannel: -1
    // Channels below it carry the sticks and are not offered.
    property int firstChannel: 5
    // Entry n-1 for channel n.
    readonly property var channelList: RCChannelModel.ModelDataList

    signal channelChosen(int channel)

    function showRcChan() { open() }
    function closeRcChan() { close() }

    onAboutToShow: RCChannelModel.findRCChannelWithValue()

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth() * 0.6

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Grid {
        columns: 4
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
        Repeater {
            model: Math.max(0, Math.min(16, dialog.channelList.length) - dialog.firstChannel + 1)
            delegate: Column {
                readonly property int channel: index + dialog.firstChannel
                readonly property var entry: dialog.channelList[channel - 1]
                spacing: StyleGlobalConsts.defaultButtonRadius() * 0.5
                GenericRoundButton {
                    objectName: "rcChannel_" + parent.channel
                    anchors.horizontalCenter: parent.horizontalCenter
                    textBtn: parent.entry ? parent.entry.getChannelName : ""
                    isActive: dialog.chosenChannel === parent.channel
                    onClicked: {
                        dialog.chosenChannel = parent.channel
                        dialog.channelChosen(parent.channel)
                        dialog.closeRcChan()
                    }
                }
                Text {
                    objectName: "rcFunction_" + parent.channel
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: parent.entry ? parent.entry.getFunctionName : ""
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextSecondaryColor()
                    font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 1
                }
            }
        }
    }
}
