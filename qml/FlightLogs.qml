import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3 as Dialogs
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import FlightLogsLib 1.0
import FlightLogsAnalysisLib 1.0
import FlightLogsDownloadLib 1.0
import MainWindowGlobalContextLib 1.0
import "GenericComp"

// The flight list: one row per flight recorded in the Flight_Log folder
// (start, end and drone, from the file's summary lines) under the total of
// finished flights. Opening a row reads that flight and shows its status
// page; each row's own button copies that flight's files into a folder the
// operator picks. Texts come from LocalStrings, sizes and colours from the
// theme; the values come from files made outside the station and are shown
// as plain text.
Rectangle {
    id: page
    objectName: "FlightLogs"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The flight id of the row opened last.
    property string uuid: ""
    property bool androidBuild: MainWindowGlobalContext.getAndroidFlagStatus() !== 0
    // The entries of the last scan: "drone,flight,start,end,path".
    property var entries: []

    readonly property real gap: StyleGlobalConsts.defaultButtonRadius() * 2

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // Every visit reads the folder again: flights may have arrived meanwhile.
    function refresh() {
        entries = FlightLogs.logsList
        totalLabel.text = FlightLogs.getFileCount()
    }

    function field(entry, i) {
        var parts = entry.split(",")
        return i < parts.length ? parts[i] : ""
    }

    // The flight is read before its page shows, so the page opens filled.
    function openFlight(index) {
        logsListView.currentIndex = index
        FlightLogs.setFileIndex(index)
        uuid = field(entries[index], 1)
        FlightLogsAnalysis.parseFile()
        mainStackView.push(mainStackView.flightStatusLogs)
    }

    // folderUrl comes from the chooser; flightId is the row's own flight.
    function copyFlight(folderUrl, flightId) {
        FlightLogsDownload.setFilePath1(FlightLogsDownload.localFolder(folderUrl), flightId)
    }

    Component.onCompleted: refresh()
    StackView.onActivated: refresh()

    Connections {
        target: FlightLogsDownload
        function onFileLogsSaved() {
            // The names taken: an earlier copy keeps its name, the new one
            // may carry a number.
            fileSavedMessage.messageDescription =
                    page.text(page.androidBuild ? "fileDwnlSucinDoc" : "fileDwnSucc")
                    + "\n" + FlightLogsDownload.savedFiles().join("\n")
            fileSavedMessage.show()
        }
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: page.gap * 2
        height: title.implicitHeight + page.gap

        GenericRPAHeader {
            id: title
            objectName: "pageTitle"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: page.text("flightLogsLabel")
        }
        Text {
            id: totalLabel
            objectName: "totalFlightsLabel"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            textFormat: Text.PlainText
        }
    }

    Row {
        id: columnHeads
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.margins: page.gap * 2
        anchors.topMargin: page.gap
        readonly property real cell: (width - downloadSpace) / 3
        readonly property real downloadSpace: StyleGlobalConsts.defaultButtonWidth() * 1.2
        Repeater {
            model: ["starttime", "endtime", "drone"]
            Text {
                width: columnHeads.cell
                text: page.text(modelData)
                color: StyleGlobalConsts.getGenericTitleColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                font.bold: true
                textFormat: Text.PlainText
            }
        }
    }

    ListView {
        id: logsListView
        objectName: "logsListView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: columnHeads.bottom
        anchors.bottom: parent.bottom
        anchors.margins: page.gap * 2
        anchors.topMargin: page.gap
        clip: true
        spacing: page.gap / 2
        model: page.entries
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: viewListRect
            objectName: "viewListRect"
            readonly property var parts: modelData.split(",")
            readonly property string flightId: parts.length > 1 ? parts[1] : ""

            // Copies this row's flight, whichever row was opened last.
            function copyTo(folderUrl) {
                page.copyFlight(folderUrl, flightId)
            }
            width: logsListView.width
            height: StyleGlobalConsts.defaultButtonHeight() * 1.4
            radius: StyleGlobalConsts.defaultButtonRadius()
            color: ListView.isCurrentItem ? StyleGlobalConsts.compsHovrColor()
                                          : StyleGlobalConsts.getBackgroundSecondaryColor()
            border.color: ListView.isCurrentItem ? StyleGlobalConsts.getThemeColor()
                                                 : StyleGlobalConsts.getGenericBorderColor()

            MouseArea {
                id: logsMouseArea
                objectName: "logsMouseArea"
                anchors.fill: parent
                onClicked: page.openFlight(index)
            }

            Row {
                anchors.left: parent.left
                anchors.leftMargin: page.gap
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    // Start, end, drone.
                    model: [
                        { name: "timeValueLabel", part: 2 },
                        { name: "typeValueLabel", part: 3 },
                        { name: "detailsValueLabel", part: 0 }
                    ]
                    Text {
                        objectName: modelData.name
                        width: columnHeads.cell
                        text: modelData.part < viewListRect.parts.length ? viewListRect.parts[modelData.part] : ""
                        color: StyleGlobalConsts.getTextPrimaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }
            }

            GenericRoundButton {
                id: downloadButton1
                objectName: "downloadButton1"
                anchors.right: parent.right
                anchors.rightMargin: page.gap
                anchors.verticalCenter: parent.verticalCenter
                textBtn: page.text("download")
                isActive: true
                onClicked: {
                    folderChooser.active = true
                    folderChooser.item.open()
                }
            }

            // Made when first needed, one per row.
            Loader {
                id: folderChooser
                objectName: "fileDialog1Loader"
                active: false
                sourceComponent: Dialogs.FileDialog {
                    id: fileDialog1
                    objectName: "fileDialog1"
                    title: page.text("download")
                    selectFolder: true
                    onAccepted: viewListRect.copyTo(fileUrl)
                }
            }
        }
    }

    MessageBox {
        id: fileSavedMessage
        objectName: "fileSavedMessage"
        plainDescription: true
        onOkButtonClickSignal: hide()
    }
}
