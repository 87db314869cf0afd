import QtQuick 2.15
import QtQuick.Controls 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import GCSLogsLib 1.0
import FlightNotificationsLib 1.0
import SerialPortLib 1.0
import "../../GenericComp"

// The firmware upgrade dialog: the firmware the maker's cloud assigned to a
// drone of the account or an ArduPilot build from the catalogue for the
// board in its bootloader (automatic), or an .apj file of the operator's
// (manual), flashed with a status log and a progress bar; after a flash,
// "Verify Sign" has the vehicle check the file's signature.
//
// Its content exists only while it is open: the upgrade controller starts
// the catalogue download when it is first touched, which must not happen
// because the root window was loaded.
Popup {
    id: firmwareUpgrade
    objectName: "firmwareUpgradeDialog"

    // 0: automatic, 1: manual
    property int mode: 0
    readonly property var session: sessionLoader.item

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    // Escape is Close (or Cancel, leaving cancels a flash that waits), and
    // only while it can be pressed; Flash is a click alone. (The controller
    // is read only while the dialog shows.)
    closePolicy: visible && FirmUpHlpr.boardWriting ? Popup.NoAutoClose : Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth()
    // Tall enough for the log's lines under the mode's choices (a 1366 x 768
    // window would leave it two), within the window and above the place of
    // the root window's outcome line.
    height: Math.min(StyleGlobalConsts.windowHeight() * 0.94,
                     typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogRoom : Infinity,
                     Math.max(StyleGlobalConsts.getRectHeight(),
                              (session ? session.neededHeight : 0) + topPadding + bottomPadding))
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
        active: firmwareUpgrade.visible
        sourceComponent: Item {
            id: upgradeSession
            objectName: "firmwareUpgradeSession"

            property bool flashing: false
            property alias statusLog: statusLog
            // Everything above the log, the log's least height and the buttons.
            readonly property real neededHeight: modeLoader.y + modeLoader.height
                                                 + statusLog.anchors.topMargin + statusLog.minimumHeight
                                                 + statusLog.anchors.bottomMargin + buttons.height
            property alias modePage: modeLoader.item
            property string boardName: ""

            function text(key) {
                return LocalStrings.getLocalTextValue(key)
            }

            function notify(message) {
                var id = MySerialPort.droneIdProperty === undefined ? "" : MySerialPort.droneIdProperty
                FlightNotifications.addFlightLogs(id, "", "Flight", "", message)
            }

            // The log and the bar are this dialog's from the moment a mode is shown.
            function attach() {
                FirmUpHlpr.statusLog = statusLog
                FirmUpHlpr.progressBar = statusLog.progressBar
                FirmUpHlpr.downloadBar = statusLog.downloadBar
                cloud.attach()
            }

            function flash() {
                if (!modeLoader.item)
                    return
                statusLog.resetBars()
                cloud.flashEnded()
                // Flashing before the call: a local file can fail (or finish)
                // within it, and its outcome must find the upgrade under way.
                flashing = true
                cloud.cloudFlashed = false
                if (modeLoader.item.cloudChosen === true)
                    cloud.startCloudFlash()
                if (!modeLoader.item.flash()) {
                    flashing = false
                    cloud.leave()
                }
            }

            // Cancel (or Close): refused, and the dialog stays, once the
            // board is being written; the flash then ends in its outcome.
            function closeAsked() {
                if (flashing && !FirmUpHlpr.cancel())
                    return
                firmwareUpgrade.close()
            }

            function leave() {
                // Closed while a flash waited (the board not yet written):
                // the flash is cancelled, and that is recorded.
                var cancelled = FirmUpHlpr.cancel()
                if (flashing && cancelled) {
                    GCSLogs.logAction("Firmware upgrade cancelled.")
                    notify("Firmware upgrade cancelled.")
                }
                flashing = false
                cloud.leave()
            }

            Component.onCompleted: FirmUpHlpr.startBoardSearch()

            Connections {
                target: FirmUpHlpr
                function onBoardFound() {
                    var boards = FirmUpHlpr.availableBoardsName()
                    upgradeSession.boardName = FirmUpHlpr.boardType !== "" ? FirmUpHlpr.boardType
                                                                           : (boards.length > 0 ? boards[0] : "")
                    // A board that was there before the dialog is opened
                    // only once it has been plugged in again.
                    if (FirmUpHlpr.boardNeedsReplug)
                        statusLog.appendLine(upgradeSession.text("fwReplug"))
                }
                // Also after a flash: the board has booted its new firmware
                // and left its bootloader.
                function onBoardGone() {
                    upgradeSession.boardName = ""
                }
                function onWaitingForBoard() {
                    if (upgradeSession.flashing)
                        statusLog.appendLine(upgradeSession.text("fwPlugInToFlash"))
                }
                // Only an upgrade the operator started goes to the drone's
                // action log; the board search reports through error() too.
                function onError() {
                    if (upgradeSession.flashing) {
                        GCSLogs.logAction("Firmware upgrade failed.")
                        upgradeSession.notify("Firmware upgrade failed.")
                    }
                    upgradeSession.flashing = false
                    cloud.flashEnded()
                    // The board's connection is closed: the header names a
                    // board again only when one answers.
                    upgradeSession.boardName = ""
                    // The board's connection is closed: the next board
                    // plugged in is read afresh, with its own board id.
                    FirmUpHlpr.startBoardSearch()
                }
                function onFlashComplete() {
                    if (upgradeSession.flashing) {
                        // The version the flashed file declares, whatever the
                        // cloud's list called it.
                        var version = FirmUpHlpr.flashedFirmwareVersion()
                        GCSLogs.logAction("Firmware upgrade successfully with version " + version)
                        upgradeSession.notify(cloud.upgradedWords())
                        if (cloud.cloudFlashed)
                            statusLog.appendLine(cloud.upgradedWords())
                        cloud.flashCompleted()
                    }
                    upgradeSession.flashing = false
                }
            }

            FirmwareCloudSession {
                id: cloud
                statusLog: statusLog
                onCloudFailed: upgradeSession.flashing = false
            }

            GenericRPAHeader {
                id: title
                objectName: "pageTitle"
                anchors.top: parent.top
                anchors.left: parent.left
                text: upgradeSession.text("firmwareUpgrade")
            }

            Text {
                id: boardText
                objectName: "boardText"
                anchors.verticalCenter: title.verticalCenter
                anchors.right: parent.right
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                text: upgradeSession.text("fwBoardLabel") + ": "
                      + (upgradeSession.boardName !== "" ? upgradeSession.boardName : upgradeSession.text("fwNoBoard"))
            }

            TabBar {
                id: modeBar
                objectName: "modeBar"
                anchors.top: title.bottom
                anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
                anchors.left: parent.left
                anchors.right: parent.right
                currentIndex: firmwareUpgrade.mode
                enabled: !upgradeSession.flashing
                onCurrentIndexChanged: firmwareUpgrade.mode = currentIndex

                background: Item {}

                Repeater {
                    model: ["fwAutomatic", "fwManual"]
                    TabButton {
                        id: tab
                        objectName: index === 0 ? "automaticTab" : "manualTab"
                        text: upgradeSession.text(modelData)
                        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                        contentItem: Text {
                            text: tab.text
                            font: tab.font
                            textFormat: Text.PlainText
                            color: tab.checked ? StyleGlobalConsts.getTabbarSelectedTxtColor()
                                               : StyleGlobalConsts.getTextPrimaryColor()
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            color: tab.hovered ? StyleGlobalConsts.compsHovrColor()
                                               : StyleGlobalConsts.dialogBackgroundColor()
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: tab.checked ? 3 : 1
                                color: tab.checked ? StyleGlobalConsts.getTabbarSelectionColor()
                                                   : StyleGlobalConsts.getGenericBorderColor()
                            }
                        }
                    }
                }
            }

            Loader {
                id: modeLoader
                anchors.top: modeBar.bottom
                anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 3
                anchors.left: parent.left
                anchors.right: parent.right
                source: firmwareUpgrade.mode === 0 ? "FirmwareAutomatic.qml" : "FirmwareManual.qml"
                // A flash under way, or waiting for its board, keeps its
                // choice: another file chosen meanwhile dropped the waiting
                // flash while the dialog still showed it under way.
                enabled: !upgradeSession.flashing
                onLoaded: {
                    item.width = Qt.binding(function() { return modeLoader.width })
                    item.statusLog = statusLog
                    upgradeSession.attach()
                }
            }

            FirmwareStatusLog {
                id: statusLog
                anchors.top: modeLoader.bottom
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
                    objectName: "closeButton"
                    primary: false
                    // A board being written is not left half-flashed: the
                    // dialog stays until the flash's outcome.
                    enabled: !FirmUpHlpr.boardWriting
                    text: upgradeSession.flashing ? upgradeSession.text("cancel") : upgradeSession.text("fwClose")
                    onClicked: upgradeSession.closeAsked()
                }
                FirmwareButton {
                    objectName: "verifySignButton"
                    primary: false
                    visible: cloud.canVerify
                    // The vehicle judges the signature: only over its link.
                    enabled: !upgradeSession.flashing && !cloud.verifying && MySerialPort.isPortOpen
                    text: upgradeSession.text("verifysg")
                    onClicked: cloud.verifySign()
                }
                FirmwareButton {
                    objectName: "flashButton"
                    text: upgradeSession.text("fwFlash")
                    enabled: !upgradeSession.flashing && modeLoader.item !== null && modeLoader.item.ready
                    onClicked: upgradeSession.flash()
                }
            }
        }
    }
}
