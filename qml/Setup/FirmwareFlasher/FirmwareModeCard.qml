import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// One mode of the firmware page: what it does, and Flash, which opens the
// root window's upgrade dialog in this mode.
Item {
    id: card

    // 0: automatic, 1: manual (the upgrade dialog's modes)
    property int mode: 0
    property string helpKey: ""

    function openUpgrade() {
        firmwareUpgradeDialog.mode = mode
        firmwareUpgradeDialog.open()
    }

    Rectangle {
        readonly property real inset: StyleGlobalConsts.defaultButtonHeight() * 0.5
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: StyleGlobalConsts.defaultButtonHeight() * 0.3
        height: modeColumn.implicitHeight + inset * 2
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2

        Column {
            id: modeColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: parent.inset
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

            Text {
                objectName: "firmwareModeHelp"
                width: parent.width
                text: LocalStrings.getLocalTextValue(card.helpKey)
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            }
            FirmwareButton {
                objectName: "firmwareModeFlash"
                text: LocalStrings.getLocalTextValue("fwFlash")
                onClicked: card.openUpgrade()
            }
        }
    }
}
