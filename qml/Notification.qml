import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3 as Dialogs
import QtQuick.Layouts 1.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import FlightNotificationsLib 1.0
import FlightNotificationListLib 1.0
import NotificationDownloadLib 1.0
import GCSLogsLib 1.0
import MainWindowGlobalContextLib 1.0
import "GenericComp"

// The notification page: the day's warnings and flight events (newest on
// top) of the drone chosen among those the store holds rows of, or of every
// drone, and of the chosen kind only, beside the current drone's action
// log, with a CSV download into a folder the operator picks. Texts come from
// LocalStrings, sizes and colours from the theme; vehicle and log texts are
// shown as plain text.
Popup {
    id: page
    objectName: "notificationPage"
    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    width: StyleGlobalConsts.getRectWidth() * 1.6
    height: StyleGlobalConsts.getRectHeight()
    padding: StyleGlobalConsts.defaultButtonRadius() * 2

    // "All", "Flight", "Warnings" or "NPNT".
    property string currentKind: "All"
    // The store's drones, each {droneId, label}; the chooser's first entry
    // is every drone.
    property var storedDrones: []
    readonly property var droneLabels: [text("notifAllDrones")].concat(
        storedDrones.map(function(d) { return d.label }))
    property var actionEntries: []
    property bool logsPresent: false
    // Why the store could not be opened at the last refresh, in words; an
    // empty list alone would read as a day without notifications.
    property string storeProblem: ""

    readonly property var kinds: [
        { kind: "All", key: "notifKindAll" },
        { kind: "Flight", key: "notifKindFlight" },
        { kind: "Warnings", key: "notifKindWarnings" },
        { kind: "NPNT", key: "notifKindNPNT" }
    ]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // The chosen drone's id, "" for every drone.
    function selectedDrone() {
        var i = droneSelector.currentIndex - 1
        return i >= 0 && i < storedDrones.length ? storedDrones[i].droneId : ""
    }

    // Everything the page shows, read afresh.
    function refresh() {
        logsPresent = NotificationDownload.getIsLogsPresent()
        storeProblem = NotificationDownload.storeProblem()
        var chosen = selectedDrone()
        storedDrones = FlightNotifications.storedDrones()
        var again = storedDrones.map(function(d) { return d.droneId }).indexOf(chosen)
        droneSelector.currentIndex = again >= 0 ? again + 1 : 0
        actionEntries = GCSLogs.readLogEntriesForCurrentDrone()
        currentKind = "All"
        // One read: the chosen drone's rows of every kind.
        FlightNotifications.showRows(selectedDrone(), currentKind)
    }

    function chooseKind(kind) {
        currentKind = kind
        FlightNotifications.showRows(selectedDrone(), kind)
    }

    function droneChanged() {
        FlightNotifications.showRows(selectedDrone(), currentKind)
    }

    // Exports into the folder the dialog returned and says how it went.
    // The file holds every stored notification: with a drone or a kind
    // chosen, the words say that it holds more than the view shows.
    function exportTo(folderUrl) {
        NotificationDownload.setFilePath(NotificationDownload.getJSONFile(folderUrl.toString()))
        showOutcome(NotificationDownload.lastResult() ? exportedWords() : NotificationDownload.lastError())
    }

    function exportedWords() {
        var filtered = selectedDrone() !== "" || currentKind !== "All"
        return text(filtered ? "notifExportedAllNotShown" : "notifExportedAll")
                .arg(NotificationDownload.lastRowCount()).arg(NotificationDownload.lastPath())
    }

    function download() {
        if (MainWindowGlobalContext.getAndroidFlagStatus() === 1) {
            NotificationDownload.setFilePath("")
            showOutcome(NotificationDownload.lastResult() ? text("fileDwnlSucinDoc")
                                                          : NotificationDownload.lastError())
            return
        }
        folderDialogLoader.active = true
        if (folderDialogLoader.item)
            folderDialogLoader.item.open()
    }

    function showOutcome(message) {
        outcome.messageDescription = message
        outcome.show()
    }

    // An arrival time "yyyy-MM-dd hh:mm:ss": part 0 the date, part 1 the time.
    function stampPart(stamp, part) {
        var blank = stamp.indexOf(" ")
        if (blank < 0)
            return part === 0 ? stamp : ""
        return part === 0 ? stamp.substring(0, blank) : stamp.substring(blank + 1)
    }

    onOpened: refresh()

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2

        GenericRPAHeader {
            objectName: "pageTitle"
            Layout.alignment: Qt.AlignHCenter
            text: page.text("notification")
        }

        Text {
            objectName: "storeProblem"
            Layout.fillWidth: true
            visible: page.storeProblem !== ""
            text: visible ? page.text("notifStoreNotOpen").arg(page.storeProblem) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: StyleGlobalConsts.redColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2

            Text {
                text: page.text("notifDroneLabel")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
            GenericComboBox {
                id: droneSelector
                objectName: "droneSelector"
                // The stored notifications' drones, not the link's vehicle.
                ofVehicle: false
                Layout.preferredHeight: StyleGlobalConsts.defaultButtonHeight()
                model: page.droneLabels
                onActivated: page.droneChanged()
            }
            Repeater {
                model: page.kinds
                GenericRoundButton {
                    objectName: "kind" + modelData.kind
                    Layout.preferredHeight: StyleGlobalConsts.defaultButtonHeight()
                    textBtn: page.text(modelData.key)
                    isActive: page.currentKind === modelData.kind
                    onClicked: page.chooseKind(modelData.kind)
                }
            }
            Item { Layout.fillWidth: true }
            GenericRoundButton {
                objectName: "downloadButton"
                Layout.preferredHeight: StyleGlobalConsts.defaultButtonHeight()
                visible: page.logsPresent
                textBtn: page.text("notifDownload")
                isActive: true
                onClicked: page.download()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 3
                color: "transparent"
                border.color: StyleGlobalConsts.getGenericBorderColor()
                radius: StyleGlobalConsts.defaultButtonRadius()

                ListView {
                    id: notificationList
                    objectName: "notificationList"
                    anchors.fill: parent
                    anchors.margins: StyleGlobalConsts.defaultButtonRadius()
                    clip: true
                    model: FlightNotificationList
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        width: notificationList.width
                        height: rowText.implicitHeight + rowDetails.implicitHeight
                                + StyleGlobalConsts.defaultButtonRadius() * 2
                        Text {
                            id: rowText
                            objectName: "notificationText"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.topMargin: StyleGlobalConsts.defaultButtonRadius()
                            text: logText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: StyleGlobalConsts.getTextPrimaryColor()
                            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        }
                        Text {
                            id: rowDetails
                            objectName: "notificationDetails"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: rowText.bottom
                            text: (logFlightId !== "" ? logFlightId + "    " : "")
                                  + page.stampPart(flightDateTime, 0) + "    " + page.stampPart(flightDateTime, 1)
                            textFormat: Text.PlainText
                            color: StyleGlobalConsts.getTextSecondaryColor()
                            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize() * 0.85
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: StyleGlobalConsts.getGenericBorderColor()
                        }
                    }
                    Text {
                        objectName: "noNotifications"
                        anchors.centerIn: parent
                        visible: notificationList.count === 0 && page.storeProblem === ""
                        text: page.text("notifNoRows")
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextSecondaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 2

                Text {
                    text: page.text("notifActionLog")
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextSecondaryColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
                ListView {
                    id: actionList
                    objectName: "actionLogList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: page.actionEntries
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Text {
                        objectName: "actionLogEntry"
                        width: actionList.width
                        text: modelData.timestamp + "  " + modelData.action
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: StyleGlobalConsts.getTextPrimaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize() * 0.85
                        bottomPadding: StyleGlobalConsts.defaultButtonRadius()
                    }
                }
            }
        }
    }

    MessageBox {
        id: outcome
        objectName: "downloadOutcome"
        plainDescription: true
        onOkButtonClickSignal: hide()
    }

    // Made when first needed: the dialog is a large component of its own.
    Loader {
        id: folderDialogLoader
        active: false
        sourceComponent: Dialogs.FileDialog {
            objectName: "folderDialog"
            title: page.text("notifDownload")
            selectFolder: true
            onAccepted: page.exportTo(fileUrl)
        }
    }
}
