import QtQuick 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import "../FirmwareFlasher"

// The file of a bootloader-side flash: an .apj chosen by the operator.
// Choosing one also starts the board search, so the board may come after.
FirmwareFileRow {
    id: flashBrowse
    objectName: "flashFirmwareBrowse"

    readonly property bool ready: path !== ""

    function chooseFile(fileUrl) {
        FirmUpHlpr.setFirmwareFilePath(String(fileUrl))
        // The same file is the one whose signature is checked after the flash.
        FirmwareUploader.setFirmwareURL(String(fileUrl))
        path = FirmUpHlpr.getFirmwareFilePath()
        FirmUpHlpr.startBoardSearch()
    }

    onFileChosen: chooseFile(fileUrl)
}
