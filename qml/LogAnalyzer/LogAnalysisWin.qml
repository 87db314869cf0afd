import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3 as Dialogs
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import CustomPlot 1.0
import "../GenericComp"
import ".."

// The log analyser page: Browse opens any DataFlash log in the analysis
// window; "Download Log File" opens the "Bin Files" dialog of the vehicle's
// onboard logs (connected and disarmed only). Texts from LocalStrings,
// sizes, colours and the picture from the theme.
Rectangle {
    id: logAnalyser
    objectName: "LogAnalysisWin"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    property string chosenFile: ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function openDownloadDialog() {
        if (!MySerialPort.isSerialPortOpen()) {
            serialPortNotConnectedMessage.show()
            return
        }
        if (UIUpdater.getFlightArmedDisArmedStatus() === "ARMED") {
            onArmedMessagebox.show()
            return
        }
        binfilesMessageBox.show()
    }

    function openFile(fileUrl) {
        var url = String(fileUrl)
        if (url === "") {
            loganalyserSelectText.visible = true
            return
        }
        loganalyserSelectTextEdit.text = decodeURIComponent(url.replace(/^file:\/\//, ""))
        customPlot.loadGraphWidgets(url)
    }

    Image {
        id: picture
        objectName: "logAnalyserPicture"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: parent.width * 0.04
        width: parent.width * 0.36
        height: parent.height * 0.7
        source: "qrc:" + StyleGlobalConsts.getThemeAssetPath() + "canvaLogAnalyser.png"
        fillMode: Image.PreserveAspectFit
    }

    Column {
        anchors.left: picture.right
        anchors.leftMargin: parent.width * 0.04
        anchors.right: parent.right
        anchors.rightMargin: parent.width * 0.04
        anchors.verticalCenter: parent.verticalCenter
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5

        Text {
            objectName: "selectFileLabel"
            text: logAnalyser.text("selectfile")
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }

        Item {
            width: parent.width
            height: StyleGlobalConsts.defaultButtonHeight()
            TextField {
                id: loganalyserSelectTextEdit
                objectName: "loganalyserSelectTextEdit"
                anchors.fill: parent
                enabled: false
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                color: StyleGlobalConsts.getGenericTextColor()
                // The theme's field, not the style's light grey: the hint
                // below is in the theme's text colour.
                background: Rectangle {
                    objectName: "selectFieldBackground"
                    color: StyleGlobalConsts.dialogBackgroundColor()
                    border.color: StyleGlobalConsts.getGenericBorderColor()
                    radius: StyleGlobalConsts.defaultButtonRadius()
                }
            }
            Text {
                id: loganalyserSelectText
                objectName: "loganalyserSelectText"
                anchors.left: parent.left
                anchors.leftMargin: StyleGlobalConsts.defaultButtonRadius() * 2
                anchors.verticalCenter: parent.verticalCenter
                visible: loganalyserSelectTextEdit.text === ""
                text: logAnalyser.text("plzChooseFile")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }

        Row {
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                id: downloadbinfile
                objectName: "downloadbinfile"
                textBtn: logAnalyser.text("downloadLogFile")
                isActive: false
                onClicked: logAnalyser.openDownloadDialog()
            }
            GenericRoundButton {
                id: browseButton
                objectName: "browseButton"
                textBtn: logAnalyser.text("brows")
                isActive: true
                onClicked: fileDialog.open()
            }
        }

        GCSNotes {
            objectName: "logAnalyserNotes"
            width: parent.width
            recWidth: parent.width
            recHeight: StyleGlobalConsts.defaultButtonHeight() * 5
            modelData: [1, 2, 3, 4, 5, 6, 7].map(function (n) {
                return { noteText: logAnalyser.text("logAnalyserNote" + n) }
            })
        }
    }

    CustomPlotItem {
        id: customPlot
        objectName: "customPlot"
        width: 1
        height: 1
    }

    Dialogs.FileDialog {
        id: fileDialog
        title: logAnalyser.text("selectbinLogFile")
        nameFilters: [logAnalyser.text("binFileFilter")]
        selectExisting: true
        selectMultiple: false
        onAccepted: logAnalyser.openFile(fileUrl)
    }

    BinFileDownload {
        id: binfilesMessageBox
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: serialPortNotConnectedMessageFirmwareUpgrade
        objectName: "serialPortNotConnectedMessageFirmwareUpgrade"
        onlyWithoutLink: true
        messageDescription: logAnalyser.text("serialPortNotConnected")
        messageDetails: logAnalyser.text("yes")
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: serialPortNotConnectedMessage
        objectName: "serialPortNotConnectedMessage"
        onlyWithoutLink: true
        messageDescription: logAnalyser.text("serialPortNotConnected")
        messageDetails: logAnalyser.text("yes")
        // Connected, the operator is back on this page with the log list.
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort(function() { logAnalyser.openDownloadDialog() })
        }
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: onArmedMessagebox
        objectName: "onArmedMessagebox"
        messageDescription: logAnalyser.text("armedWarning")
        onOkButtonClickSignal: hide()
    }
}
