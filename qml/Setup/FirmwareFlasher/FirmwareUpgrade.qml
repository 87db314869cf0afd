import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

Popup {
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: StyleGlobalConsts.getRectWidth()
    height: StyleGlobalConsts.getRectHeight() * 0.5

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    GenericRPAHeader {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: LocalStrings.getLocalTextValue("firmwareUpgrade")
    }
}
