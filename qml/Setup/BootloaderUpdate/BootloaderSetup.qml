import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import MavlinkAdapterLib 1.0
import "../../GenericComp"
import "../FirmwareFlasher"
import "../.."

// The bootloader page of the setup group: the connected vehicle is asked to
// flash its own bootloader (after the operator confirms, as a bootloader that
// stops half-way leaves a board that needs a recovery), and the outcome it
// acknowledges is shown; a firmware file can be flashed into a board that
// waits in its bootloader through the root window's flash dialog.
Rectangle {
    id: bootloaderSetup
    objectName: "BootloaderSetup"

    readonly property real gap: StyleGlobalConsts.defaultButtonHeight() * 0.5
    // "", "requested", "done" or "failed"
    property string updateState: ""
    // The end in words, naming the command (refused, not answered, link
    // closed).
    property string updateText: ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function askForUpdate() {
        if (!MySerialPort.isSerialPortOpen()) {
            notConnected.show()
            return
        }
        confirmUpdate.show()
    }

    function requestUpdate() {
        updateState = "requested"
        MavlinkAdapter.requestBootloaderUpdate()
    }

    function statusText() {
        switch (updateState) {
        case "requested": return text("blUpdateRequested")
        case "done": return text("blUpdateDone")
        case "failed": return updateText
        }
        return ""
    }

    color: StyleGlobalConsts.getBackgroundStackViewColor()

    Connections {
        target: MavlinkAdapter
        function onBootloaderUpdateEnded(accepted, words) {
            if (bootloaderSetup.updateState !== "requested")
                return
            bootloaderSetup.updateText = words
            bootloaderSetup.updateState = accepted ? "done" : "failed"
        }
    }

    component Section: Rectangle {
        default property alias content: column.data
        width: parent.width
        height: column.implicitHeight + bootloaderSetup.gap * 2
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: bootloaderSetup.gap
            spacing: bootloaderSetup.gap * 0.6
        }
    }

    component Heading: Text {
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getGenericTitleColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        font.bold: true
    }

    component Help: Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: bootloaderSetup.gap
        contentHeight: sections.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: sections
            width: parent.width
            spacing: bootloaderSetup.gap

            GenericRPAHeader {
                objectName: "bootloaderTitle"
                width: parent.width
                text: bootloaderSetup.text("bootloader")
            }

            Section {
                Heading { text: bootloaderSetup.text("blUpdateTitle") }
                Help { text: bootloaderSetup.text("blUpdateHelp") }
                FirmwareButton {
                    objectName: "bootloaderUpdateButton"
                    width: Math.max(StyleGlobalConsts.defaultButtonWidth(), implicitContentWidth + StyleGlobalConsts.defaultButtonHeight())
                    text: bootloaderSetup.text("blUpdateButton")
                    enabled: bootloaderSetup.updateState !== "requested"
                    onClicked: bootloaderSetup.askForUpdate()
                }
                // The vehicle's answer is that vehicle's: none of it stands
                // for the next one.
                VehicleNote {
                    objectName: "bootloaderUpdateStatus"
                    width: parent.width
                    said: bootloaderSetup.statusText()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    color: bootloaderSetup.updateState === "failed" ? StyleGlobalConsts.redColor()
                                                                    : StyleGlobalConsts.getTextPrimaryColor()
                }
            }

            Section {
                Heading { text: bootloaderSetup.text("flashFirmware") }
                Help { text: bootloaderSetup.text("blFlashHelp") }
                FirmwareButton {
                    objectName: "bootloaderFlashButton"
                    width: Math.max(StyleGlobalConsts.defaultButtonWidth(), implicitContentWidth + StyleGlobalConsts.defaultButtonHeight())
                    text: bootloaderSetup.text("flashFirmware")
                    onClicked: firmwareUpgradeNoVerDialog.open()
                }
            }
        }
    }

    MessageBox {
        id: confirmUpdate
        objectName: "bootloaderUpdateConfirm"
        messageDescription: bootloaderSetup.text("blUpdateConfirm")
        messageDetails: bootloaderSetup.text("yes")
        onOkButtonClickSignal: {
            hide()
            bootloaderSetup.requestUpdate()
        }
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: notConnected
        objectName: "bootloaderNotConnected"
        onlyWithoutLink: true
        messageDescription: bootloaderSetup.text("deviceNotConnectedMsg")
        messageDetails: bootloaderSetup.text("yes")
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: hide()
    }
}
