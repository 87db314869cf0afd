import QtQuick 2.15
import QtQuick.Controls 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import FlightNotificationsLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"
import "../FirmwareFlasher"

// Flashing a firmware file into a board waiting in its bootloader: the
// operator chooses the file, plugs the board in, and follows the flash in
// the status log; after the flash, "Verify Sign" has the vehicle check the
// file's signature. The controller is touched only once the dialog is open.
Popup {
    id: flashDialog
    objectName: "flashFirmwareDialog"

    readonly property var session: sessionLoader.item

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    // Escape is Close, and only while Close can be pressed (not while the
    // board is written); Flash is a click alone. (The controller is read
    // only while the dialog shows.)
    closePolicy: visible && FirmUpHlpr.boardWriting ? Popup.NoAutoClose : Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth()
    height: StyleGlobalConsts.getRectHeight() * 0.8
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.5

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    onAboutToHide: {
        if (session)
            session.leave()
    }

    Loader {
        id: sessionLoader
        anchors.fill: parent
        active: flashDialog.visible
        sourceComponent: Item {
            id: flashSession
            objectName: "flashFirmwareSession"

            property bool flashing: false
            property bool linkBlocks: false
            property alias statusLog: statusLog
            property alias browse: browse

            function text(key) {
                return LocalStrings.getLocalTextValue(key)
            }

            function line(key) {
                statusLog.appendLine(text(key))
            }

            function start() {
                FirmUpHlpr.statusLog = statusLog
                FirmUpHlpr.progressBar = statusLog.progressBar
                FirmUpHlpr.downloadBar = statusLog.downloadBar
                cloud.attach()
                // The board's port cannot be shared with a vehicle link.
                linkBlocks = MySerialPort.isSerialPortOpen()
                if (linkBlocks) {
                    line("fwDisconnectFirst")
                    return
                }
                line("fwSearchingBootloader")
                FirmUpHlpr.startBoardSearch()
            }

            function flash() {
                statusLog.resetBars()
                cloud.flashEnded()
                flashing = true
                FirmUpHlpr.flashFirmwareUrl()
            }

            function cancelFlash() {
                // Once the board is being written the flash runs to its end
                // (the controller says so in the log).
                var started = flashing
                if (!FirmUpHlpr.cancel())
                    return
                flashing = false
                cloud.flashEnded()
                cloud.entry(false, text("fwUpgradeCancelled"))
                // A flash the operator started and stopped before the board
                // was touched leaves its row too.
                if (started) {
                    GCSLogs.logAction("Firmware upgrade cancelled.")
                    notify("Firmware upgrade cancelled.")
                }
                searchAgain()
            }

            function notify(message) {
                var id = MySerialPort.droneIdProperty === undefined ? "" : MySerialPort.droneIdProperty
                FlightNotifications.addFlightLogs(id, "", "Flight", "", message)
            }

            // The board's connection is closed after a cancel or an error:
            // the next board plugged in is read afresh, with its own board id.
            function searchAgain() {
                if (!linkBlocks)
                    FirmUpHlpr.startBoardSearch()
            }

            function leave() {
                flashing = false
                cloud.leave()
                FirmUpHlpr.cancel()
            }

            Component.onCompleted: start()

            // The link that held the port closed: the dialog no longer asks
            // for a disconnect and looks for the board.
            Connections {
                target: MySerialPort
                function onConnectionPropertyChanged() {
                    if (flashSession.linkBlocks && !MySerialPort.isSerialPortOpen())
                        flashSession.start()
                }
            }

            Connections {
                target: FirmUpHlpr
                function onNoBoardFound() {
                    flashSession.line("fwPlugIn")
                }
                function onBoardFound() {
                    var boards = FirmUpHlpr.availableBoardsName()
                    if (boards.length > 1) {
                        flashSession.line("fwMultipleDevices")
                        return
                    }
                    statusLog.appendLine(flashSession.text("fwDetected").arg(FirmUpHlpr.boardType)
                                         + FirmUpHlpr.boardDescription)
                    // A board that was there before the search is opened
                    // only once it has been plugged in again.
                    if (FirmUpHlpr.boardNeedsReplug)
                        flashSession.line("fwReplug")
                }
                function onBootloaderFound() {
                    flashSession.line("fwFoundDevice")
                }
                function onWaitingForBoard() {
                    if (flashSession.flashing)
                        flashSession.line("fwPlugInToFlash")
                }
                function onError() {
                    // Every flash the operator started leaves its row.
                    if (flashSession.flashing) {
                        GCSLogs.logAction("Firmware upgrade failed.")
                        flashSession.notify("Firmware upgrade failed.")
                    }
                    flashSession.flashing = false
                    cloud.flashEnded()
                    flashSession.searchAgain()
                }
                function onFlashComplete() {
                    if (flashSession.flashing) {
                        var version = FirmUpHlpr.flashedFirmwareVersion()
                        GCSLogs.logAction("Firmware upgrade successfully with version " + version)
                        flashSession.notify(cloud.upgradedWords())
                        cloud.flashCompleted()
                    }
                    flashSession.flashing = false
                }
            }

            FirmwareCloudSession {
                id: cloud
                statusLog: statusLog
                onCloudFailed: flashSession.flashing = false
            }

            GenericRPAHeader {
                id: title
                objectName: "pageTitle"
                anchors.top: parent.top
                anchors.left: parent.left
                text: flashSession.text("flashFirmware")
            }

            FlashFirmwareBrowse {
                id: browse
                anchors.top: title.bottom
                anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 3
                anchors.left: parent.left
                anchors.right: parent.right
                statusLog: statusLog
                fileEnabled: !flashSession.flashing && !flashSession.linkBlocks
                framEnabled: !flashSession.flashing && MySerialPort.isPortOpen
            }

            FirmwareStatusLog {
                id: statusLog
                anchors.top: browse.bottom
                anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 3
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: buttons.top
                anchors.bottomMargin: StyleGlobalConsts.defaultButtonRadius() * 3
            }

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: StyleGlobalConsts.defaultButtonRadius() * 3

                FirmwareButton {
                    objectName: "cancelButton"
                    primary: false
                    visible: flashSession.flashing
                    enabled: !FirmUpHlpr.boardWriting
                    text: flashSession.text("cancel")
                    onClicked: flashSession.cancelFlash()
                }
                FirmwareButton {
                    objectName: "closeButton"
                    primary: false
                    enabled: !FirmUpHlpr.boardWriting
                    text: flashSession.text("fwClose")
                    onClicked: flashDialog.close()
                }
                FirmwareButton {
                    objectName: "verifySignButton"
                    primary: false
                    visible: cloud.canVerify
                    // The vehicle judges the signature: only over its link,
                    // which this dialog's board port excludes while it flashes.
                    enabled: !flashSession.flashing && !cloud.verifying && MySerialPort.isPortOpen
                    text: flashSession.text("verifysg")
                    onClicked: cloud.verifySign()
                }
                FirmwareButton {
                    objectName: "flashButton"
                    text: flashSession.text("fwFlash")
                    enabled: !flashSession.flashing && !flashSession.linkBlocks && browse.ready
                    onClicked: flashSession.flash()
                }
            }
        }
    }
}
