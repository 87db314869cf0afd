import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

// The firmware page of the setup group: the automatic and the manual mode
// as tabs. Each mode's Flash opens the root window's upgrade dialog in that
// mode, where the board is found, the firmware chosen and the flash followed
// (the dialog touches the upgrade controller only while it is open).
Rectangle {
    id: firmwareSetup
    objectName: "FimwareSetup"

    readonly property real gap: StyleGlobalConsts.defaultButtonHeight() * 0.5

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    color: StyleGlobalConsts.getBackgroundStackViewColor()

    GenericRPAHeader {
        id: title
        objectName: "firmwareSetupTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: firmwareSetup.gap
        text: firmwareSetup.text("firmwareUpgrade")
    }

    GenericTabbar {
        id: modes
        objectName: "firmwareModes"
        anchors.top: title.bottom
        anchors.topMargin: firmwareSetup.gap * 0.5
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: firmwareSetup.gap
        anchors.rightMargin: firmwareSetup.gap
        modelData: [
            { name: firmwareSetup.text("fwAutomatic"), qmlUri: "qrc:/Setup/FirmwareFlasher/FirmwareAutomaticMode.qml" },
            { name: firmwareSetup.text("fwManual"), qmlUri: "qrc:/Setup/FirmwareFlasher/FirmwareManualMode.qml" }
        ]
        Component.onCompleted: initialTabView()
    }
}
