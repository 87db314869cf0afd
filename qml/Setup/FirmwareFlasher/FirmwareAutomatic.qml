import QtQuick 2.15
import QtQuick.Controls 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// Automatic mode: the firmware the maker's cloud assigned to one of the
// account's drones (chosen in the drone list), or else an ArduPilot build
// from the catalogue for the board in its bootloader, chosen by release,
// vehicle and firmware format. The check-latest button shows the newest
// published firmware version; the backup button backs the connected
// vehicle's firmware and FRAM up to the cloud.
Column {
    id: automaticMode
    objectName: "firmwareAutomatic"

    // The status log of the dialog, for the lines of this page.
    property var statusLog: null
    property var urls: []
    readonly property string selectedUrl: firmwareChoice.currentIndex >= 0
                                          && firmwareChoice.currentIndex < urls.length
                                          ? urls[firmwareChoice.currentIndex] : ""
    // A drone of the cloud list is chosen: its assigned firmware is flashed.
    readonly property bool cloudChosen: uasList.chosen
    readonly property bool ready: cloudChosen || selectedUrl !== ""
    property bool checkingLatest: false
    property string latestVersion: ""
    // Why the last check brought no version, in the operator's words.
    property string latestProblem: ""
    property alias backupDialog: backupDialog

    spacing: StyleGlobalConsts.defaultButtonRadius() * 2

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // The lists follow the board and the selection; the preselected entry
    // is the one whose bootloader names the board on USB.
    function showLists() {
        urls = FirmUpHlpr.apmFirmwareUrls
        firmwareChoice.model = FirmUpHlpr.apmFirmwareNames
        firmwareChoice.currentIndex = FirmUpHlpr.apmFirmwareNamesBestIndex
    }

    function applySelection() {
        FirmUpHlpr.setSelectedFirmwareBuildType(buildChoice.currentIndex, vehicleChoice.currentIndex,
                                                osChoice.currentIndex)
    }

    function checkLatest() {
        checkingLatest = true
        latestProblem = ""
        FirmwareUploader.getSoftwareVersions(1)
    }

    function flash() {
        if (cloudChosen) {
            // The container hands the downloaded file to the controller.
            FirmwareUploader.clear()
            FirmwareUploader.downloadLatestFirmwareInfo(FirmUpHlpr.boardType)
            return true
        }
        if (!ready) {
            if (statusLog)
                statusLog.appendLine(text("fwChooseFirmware"))
            return false
        }
        FirmUpHlpr.flashFirmwareUrl(selectedUrl)
        return true
    }

    Component.onCompleted: {
        FirmwareUploader.getUASList()
        FirmUpHlpr.startBoardSearch()
        applySelection()
        showLists()
    }

    Connections {
        target: FirmUpHlpr
        function onApmFirmwareNamesChanged() { automaticMode.showLists() }
    }

    Connections {
        target: FirmwareUploader
        // One announcement per published version; the last one stays.
        function onSoftwareVersionsFailed(message, softType) {
            if (softType !== 1 || !automaticMode.checkingLatest)
                return
            automaticMode.checkingLatest = false
            automaticMode.latestProblem = message
        }
        function onLatestversionresponse() {
            automaticMode.latestProblem = ""
            automaticMode.latestVersion = FirmwareUploader.getVersionName()
            if (automaticMode.checkingLatest) {
                automaticMode.checkingLatest = false
                GCSLogs.logAction("Checked for the latest available firmware version")
            }
        }
    }

    Row {
        width: parent.width
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2

        FirmwareButton {
            objectName: "checkLatestButton"
            width: StyleGlobalConsts.defaultButtonWidth() * 2.4
            primary: false
            text: automaticMode.text("fwCheckLatest")
            onClicked: automaticMode.checkLatest()
        }
        FirmwareButton {
            objectName: "backupFirmwareButton"
            width: StyleGlobalConsts.defaultButtonWidth() * 2.4
            primary: false
            text: automaticMode.text("fwBackupButton")
            onClicked: backupDialog.open()
        }
    }

    // Under the buttons, the whole width: a refusal's reason wraps inside
    // the dialog instead of running past it.
    Text {
        objectName: "latestVersionText"
        width: parent.width
        wrapMode: Text.WordWrap
        visible: automaticMode.latestVersion !== "" || automaticMode.latestProblem !== ""
        textFormat: Text.PlainText
        text: automaticMode.latestProblem !== "" ? automaticMode.latestProblem
                                                  : automaticMode.text("fwLatestVersion").arg(automaticMode.latestVersion)
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    }

    BackupFirmwareDialog {
        id: backupDialog
    }

    FirmwareUASList {
        id: uasList
        width: parent.width
    }

    FirmwareChoice {
        id: buildChoice
        objectName: "buildChoice"
        width: parent.width
        enabled: !automaticMode.cloudChosen
        label: automaticMode.text("fwBuildLabel")
        model: [automaticMode.text("fwBuildStable"), automaticMode.text("fwBuildBeta"),
                automaticMode.text("fwBuildDev")]
        onActivated: automaticMode.applySelection()
    }

    FirmwareChoice {
        id: vehicleChoice
        objectName: "vehicleChoice"
        width: parent.width
        enabled: !automaticMode.cloudChosen
        label: automaticMode.text("fwVehicleLabel")
        // In the order of the controller's vehicle types.
        model: [automaticMode.text("fwVehicleCopter"), automaticMode.text("fwVehicleHeli"),
                automaticMode.text("fwVehiclePlane"), automaticMode.text("fwVehicleRover"),
                automaticMode.text("fwVehicleSub")]
        onActivated: automaticMode.applySelection()
    }

    FirmwareChoice {
        id: osChoice
        objectName: "osChoice"
        width: parent.width
        enabled: !automaticMode.cloudChosen
        label: automaticMode.text("fwOsLabel")
        model: [automaticMode.text("fwOsChibi"), automaticMode.text("fwOsNuttx")]
        onActivated: automaticMode.applySelection()
    }

    FirmwareChoice {
        id: firmwareChoice
        objectName: "firmwareChoice"
        width: parent.width
        enabled: !automaticMode.cloudChosen
        label: automaticMode.text("fwFirmwareLabel")
    }

    // A list that could not be downloaded says why; the list shown is then
    // the copy the station kept or carries.
    Text {
        objectName: "listProblemText"
        width: parent.width
        wrapMode: Text.WordWrap
        visible: !FirmUpHlpr.downloadingFirmwareList && FirmUpHlpr.firmwareListProblem !== ""
        textFormat: Text.PlainText
        text: FirmUpHlpr.firmwareListProblem
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
    }

    Text {
        objectName: "listLoadingText"
        visible: FirmUpHlpr.downloadingFirmwareList
        textFormat: Text.PlainText
        text: automaticMode.text("fwListLoading")
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
    }
}
