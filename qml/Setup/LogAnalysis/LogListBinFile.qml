import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import LogDownloadControllerLib 1.0
import "../../GenericComp"
import "../../LogAnalyzer"
import "../.."

// The "Log File Download" tab page: the vehicle's onboard logs, a download
// into the download folder and the signature step, without a date column or
// busy indicator. Nothing in the station's navigation leads here yet.
Rectangle {
    id: logListPage
    objectName: "LogListBinFile"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function arrive() {
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView.navBar)
            mainWindowWithStackView.navBar.onUpdateNavBarSubTitle(text("logFileDownload"))
        if (MySerialPort.isSerialPortOpen()) {
            downloadButton.forceActiveFocus()
            LogDownloadController.refresh()
        } else {
            notConnected.show()
        }
    }

    signal okButtonClickSignal()
    signal cancelButtonClickSignal()

    onActiveFocusChanged: if (activeFocus) arrive()
    Component.onCompleted: arrive()

    Connections {
        target: MySerialPort
        // A vehicle's list once it is read. Not under a signature question
        // still on screen: that is about the vehicle before, and a vehicle
        // proven the same gets its list back from the controller.
        function onParamDownloadSuccessfully() {
            if (!signatureBox.visible)
                LogDownloadController.refresh()
        }
    }

    Connections {
        target: LogDownloadController
        function onLogdownloadcomplete() {
            signatureBox.ask(LogDownloadController.lastSavedFile())
        }
        function onSinatureReceived(signature) {
            signatureBox.showSignature(signature)
        }
    }

    // The page's one tab, drawn selected.
    Rectangle {
        id: tabs
        objectName: "logListTab"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.leftMargin: parent.width * 0.04
        width: StyleGlobalConsts.defaultButtonWidth() * 1.6
        height: StyleGlobalConsts.defaultButtonHeight()
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: StyleGlobalConsts.getTabbarSelectionColor()
        Text {
            anchors.centerIn: parent
            text: logListPage.text("logFileDownload")
            textFormat: Text.PlainText
            color: parent.color.hslLightness > 0.6 ? StyleGlobalConsts.getBackgroundStackViewColor()
                                                   : StyleGlobalConsts.whiteColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
    }

    Row {
        id: tools
        anchors.top: tabs.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        anchors.right: parent.right
        anchors.rightMargin: parent.width * 0.04
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
        // Where the logs go, said before a download starts; "saved" comes
        // only after a log was written.
        Text {
            objectName: "binSaveFolder"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, logListPage.width * 0.45)
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            text: logListPage.text("logWillBeSaved") + LogDownloadController.defaultDownloadFolder()
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
        Image {
            objectName: "scanIcon"
            height: StyleGlobalConsts.defaultButtonHeight() * 0.7
            width: height
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/assets/GCSDarkTheme/scanDevice.png"
            fillMode: Image.PreserveAspectFit
            MouseArea {
                anchors.fill: parent
                onClicked: LogDownloadController.refresh()
            }
        }
        GenericRoundButton {
            id: downloadButton
            objectName: "binDownloadButton"
            textBtn: logListPage.text("download")
            isActive: true
            onClicked: {
                logListPage.okButtonClickSignal()
                LogDownloadController.download()
            }
        }
        GenericRoundButton {
            objectName: "binCancelButton"
            textBtn: logListPage.text("cancel")
            onClicked: {
                logListPage.cancelButtonClickSignal()
                LogDownloadController.cancel()
            }
        }
    }

    BinFileList {
        id: binList
        objectName: "binFileList"
        anchors.top: tools.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: parent.width * 0.04
        anchors.rightMargin: parent.width * 0.04
        anchors.bottom: note.top
        anchors.bottomMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        showDate: false
    }

    Text {
        id: note
        objectName: "binfileNoteLabel"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: StyleGlobalConsts.defaultButtonHeight()
        anchors.left: binList.left
        text: logListPage.text("binfileNoteLabel")
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }

    BinSignatureBox {
        id: signatureBox
        objectName: "binSignatureBox"
        rowIndex: binList.currentIndex
        waitText: "\n" + logListPage.text("logSignWait")
        replaceOnWait: false
    }

    MessageBox {
        id: notConnected
        objectName: "binNotConnected"
        onlyWithoutLink: true
        messageDescription: logListPage.text("serialPortNotConnected")
        messageDetails: logListPage.text("yes")
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: hide()
    }
}
