import QtQuick 2.15
import QtQuick.Controls 2.15
import FirmUpHlprLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// Automatic mode: an ArduPilot build from the catalogue for the board in its
// bootloader, chosen by release, vehicle and firmware format.
Column {
    id: automaticMode
    objectName: "firmwareAutomatic"

    // The status log of the dialog, for the lines of this page.
    property var statusLog: null
    property var urls: []
    readonly property string selectedUrl: firmwareChoice.currentIndex >= 0
                                          && firmwareChoice.currentIndex < urls.length
                                          ? urls[firmwareChoice.currentIndex] : ""
    readonly property bool ready: selectedUrl !== ""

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

    function flash() {
        if (!ready) {
            if (statusLog)
                statusLog.appendLine(text("fwChooseFirmware"))
            return false
        }
        FirmUpHlpr.flashFirmwareUrl(selectedUrl)
        return true
    }

    Component.onCompleted: {
        FirmUpHlpr.startBoardSearch()
        applySelection()
        showLists()
    }

    Connections {
        target: FirmUpHlpr
        function onApmFirmwareNamesChanged() { automaticMode.showLists() }
    }

    FirmwareChoice {
        id: buildChoice
        objectName: "buildChoice"
        width: parent.width
        label: automaticMode.text("fwBuildLabel")
        model: [automaticMode.text("fwBuildStable"), automaticMode.text("fwBuildBeta"),
                automaticMode.text("fwBuildDev")]
        onActivated: automaticMode.applySelection()
    }

    FirmwareChoice {
        id: vehicleChoice
        objectName: "vehicleChoice"
        width: parent.width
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
        label: automaticMode.text("fwOsLabel")
        model: [automaticMode.text("fwOsChibi"), automaticMode.text("fwOsNuttx")]
        onActivated: automaticMode.applySelection()
    }

    FirmwareChoice {
        id: firmwareChoice
        objectName: "firmwareChoice"
        width: parent.width
        label: automaticMode.text("fwFirmwareLabel")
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
