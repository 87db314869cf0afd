import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0
import LocalStringsLib 1.0

// Choice of an RC channel (5 to 16) for a function.
Dialog {
    id: dialog

    property int chosenChannel: -1

    signal channelChosen(int channel)

    function showRcChan() { open() }
    function closeRcChan() { close() }

    parent: Overlay.overlay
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
            model: 12
            delegate: GenericRoundButton {
                objectName: "rcChannel_" + (index + 5)
                textBtn: "RC" + (index + 5)
                isActive: dialog.chosenChannel === index + 5
                onClicked: {
                    dialog.chosenChannel = index + 5
                    dialog.channelChosen(index + 5)
                    dialog.closeRcChan()
                }
            }
        }
    }
}
