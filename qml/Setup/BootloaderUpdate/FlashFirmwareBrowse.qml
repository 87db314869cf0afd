import QtQuick 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import FileManagerLib 1.0
import AdvanceSettingLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../FirmwareFlasher"

// The file of a bootloader-side flash: an .apj chosen by the operator.
// Choosing one also starts the board search, so the board may come after.
// Below it, the FRAM of the last backup file by hand: its image written
// out, sent to the vehicle's SD card, then flashed by the vehicle.
Column {
    id: flashBrowse
    objectName: "flashFirmwareBrowse"

    property alias path: fileRow.path
    readonly property bool ready: path !== ""

    spacing: StyleGlobalConsts.defaultButtonRadius() * 2

    function chooseFile(fileUrl) {
        FirmUpHlpr.setFirmwareFilePath(String(fileUrl))
        // The same file is the one whose signature is checked after the flash.
        FirmwareUploader.setFirmwareURL(String(fileUrl))
        path = FirmUpHlpr.getFirmwareFilePath()
        FirmUpHlpr.startBoardSearch()
    }

    FirmwareFileRow {
        id: fileRow
        width: parent.width
        onFileChosen: flashBrowse.chooseFile(fileUrl)
    }

    Row {
        objectName: "framSteps"
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
        FirmwareButton {
            objectName: "createFramButton"
            primary: false
            text: LocalStrings.getLocalTextValue("createFramFile")
            onClicked: FileManager.extractExtfImageFromApj(FileManager.getBackupFirmwareFilePath())
        }
        FirmwareButton {
            objectName: "sendFramButton"
            primary: false
            text: LocalStrings.getLocalTextValue("sendFramSd")
            onClicked: FileManager.sendFirmwareFRAMFiletoSD()
        }
        FirmwareButton {
            objectName: "flashFramButton"
            primary: false
            text: LocalStrings.getLocalTextValue("flashFram")
            onClicked: AdvanceSetting.flashFramCommand()
        }
    }
}
