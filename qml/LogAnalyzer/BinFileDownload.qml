import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import LogDownloadControllerLib 1.0
import LinkLifetimeLib 1.0
import "../GenericComp"
import ".."

// The "Bin Files" dialog: the vehicle's onboard logs, one downloaded into the
// download folder with its live rate, then an offer to have the vehicle sign
// it. Texts from LocalStrings, sizes and colours from the theme; texts from
// the vehicle (the signature) are shown plain.
Popup {
    id: binDialog
    objectName: "binfilesMessageBox"

    signal okButtonClickSignal()
    signal cancelButtonClickSignal()

    property bool busy: false
    // How the last download ended when it did not end with its file.
    property string outcome: ""
    readonly property bool hasRows: binList.count > 0

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth() * 0.8
    height: StyleGlobalConsts.defaultButtonHeight() * 11
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.5

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function show() {
        outcome = ""
        open()
        downloadButton.forceActiveFocus()
        LogDownloadController.refresh()
    }

    function hide() {
        close()
    }

    function scan() {
        if (MySerialPort.isSerialPortOpen())
            LogDownloadController.refresh()
        else
            notConnected.show()
    }

    function startDownload() {
        if (binList.currentIndex <= 0)
            binList.selectRow(0)
        okButtonClickSignal()
        outcome = ""
        LogDownloadController.download()
        // A download that ended at once (an empty log, a file that cannot
        // be made) has nothing to wait for.
        busy = LogDownloadController.downloadingLogs
        if (!busy)
            sayFailure()
    }

    // The reason a download failed, in the words the controller gives (the
    // row itself only reads "Error").
    function sayFailure() {
        const why = LogDownloadController.transferFailureText()
        if (why === "" || outcome !== "")
            return
        // A link's end has its own words, with what to do next.
        outcome = why === text("logDownloadLinkLost") || why === text("logDownloadVehicleStopped")
                ? linkEndWords() : text("logDownloadFailed") + why
    }

    // A closed link must be connected again; a vehicle that only stopped
    // answering comes back on the link still open.
    function linkEndWords() {
        return text(LinkLifetime.endReason === LinkLifetime.VehicleSilent ? "logDownloadVehicleSilent"
                                                                          : "logDownloadLinkClosed")
    }

    // The download belongs to its link: when the link ends the spinner
    // ends with words and the dialog is usable again (Cancel closes it, so
    // Connect is in reach).
    LinkLifetime.onEnded: {
        if (!busy)
            return
        busy = false
        outcome = linkEndWords()
    }
    // A vehicle begins on the link again (the silent one back, or a new
    // link): the end the line reported is over, and the line goes with it.
    // A failure of the download itself (a stall, a file) stays said.
    LinkLifetime.onBegan: {
        if (outcome === text("logDownloadVehicleSilent") || outcome === text("logDownloadLinkClosed"))
            outcome = ""
    }

    function stopDownload() {
        cancelButtonClickSignal()
        LogDownloadController.cancel()
        busy = false
    }

    Connections {
        target: LogDownloadController
        function onLogdownloadcomplete() {
            binDialog.busy = false
            // A log still growing on the vehicle was kept to its listed size: said.
            const note = LogDownloadController.transferNoteText()
            if (note !== "")
                binDialog.outcome = note
            signatureBox.ask(LogDownloadController.lastSavedFile())
        }
        // The exchange ended in any way (failed, link closed, cancelled
        // elsewhere): nothing is running any more.
        function onDownloadingLogsChanged() {
            if (LogDownloadController.downloadingLogs)
                return
            binDialog.busy = false
            binDialog.sayFailure()
        }
        function onSinatureReceived(signature) {
            signatureBox.showSignature(signature)
        }
    }

    contentItem: Item {
        Row {
            id: titleRow
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            height: StyleGlobalConsts.defaultButtonHeight()
            Text {
                objectName: "binFileTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: binDialog.text("binFile")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                font.bold: true
            }
            Image {
                id: scanIcon
                objectName: "scanIcon"
                anchors.verticalCenter: parent.verticalCenter
                height: StyleGlobalConsts.defaultButtonHeight() * 0.7
                width: height
                source: "qrc:/assets/GCSDarkTheme/scanDevice.png"
                fillMode: Image.PreserveAspectFit
                enabled: !binDialog.busy
                opacity: enabled ? 1.0 : 0.4
                MouseArea {
                    anchors.fill: parent
                    enabled: scanIcon.enabled
                    onClicked: binDialog.scan()
                }
            }
        }

        BinFileList {
            id: binList
            objectName: "binFileList"
            anchors.top: titleRow.bottom
            anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
            anchors.bottom: saveFolder.top
            anchors.bottomMargin: StyleGlobalConsts.defaultButtonRadius() * 2
            width: parent.width
            showDate: true
            enabled: !binDialog.busy
        }

        // Beside the title, off the rows: the list below stays readable while
        // its status column counts the download.
        GenericBusyIndicator {
            objectName: "binBusy"
            anchors.left: titleRow.right
            anchors.leftMargin: StyleGlobalConsts.defaultButtonRadius() * 2
            anchors.verticalCenter: titleRow.verticalCenter
            height: titleRow.height
            width: height
            running: binDialog.busy
            visible: binDialog.busy
        }

        // Where the logs go, said before a download starts; "saved" comes
        // only after a log was written. A long folder loses its middle.
        Text {
            id: saveFolder
            objectName: "binSaveFolder"
            anchors.bottom: buttons.top
            anchors.bottomMargin: StyleGlobalConsts.defaultButtonRadius() * 2
            width: parent.width
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            text: binDialog.outcome !== "" ? binDialog.outcome
                  : binDialog.text("logWillBeSaved") + LogDownloadController.defaultDownloadFolder()
            wrapMode: binDialog.outcome !== "" ? Text.WordWrap : Text.NoWrap
            color: binDialog.outcome !== "" ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                id: downloadButton
                objectName: "binDownloadButton"
                textBtn: binDialog.text("download")
                isActive: true
                enabled: binDialog.hasRows && !binDialog.busy
                opacity: enabled ? 1.0 : 0.4
                onClicked: binDialog.startDownload()
            }
            GenericRoundButton {
                objectName: "binCancelButton"
                textBtn: binDialog.text("cancel")
                onClicked: binDialog.stopDownload()
            }
        }
    }

    BinSignatureBox {
        id: signatureBox
        objectName: "binSignatureBox"
        rowIndex: binList.currentIndex
        waitText: "\n" + binDialog.text("logSignWait")
        replaceOnWait: true
    }

    MessageBox {
        id: notConnected
        objectName: "binNotConnected"
        onlyWithoutLink: true
        messageDescription: binDialog.text("deviceNotConnectedMsg")
        messageDetails: binDialog.text("yes")
        // Connected, the operator is back on this list.
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort(function() { binDialog.show() })
        }
        onCancelButtonClickSignal: hide()
    }
}
