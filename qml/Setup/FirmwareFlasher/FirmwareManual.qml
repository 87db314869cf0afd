import QtQuick 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// Manual mode: an .apj file of the operator's.
Column {
    id: manualMode
    objectName: "firmwareManual"

    property var statusLog: null
    // The local path as the controller keeps it.
    property string chosenPath: ""
    readonly property bool ready: chosenPath !== ""

    spacing: StyleGlobalConsts.defaultButtonRadius() * 2

    // The dialog hands over a file URL; the controller makes it a path.
    function chooseFile(fileUrl) {
        FirmUpHlpr.setFirmwareFilePath(String(fileUrl))
        // The same file is the one whose signature is checked after the flash.
        FirmwareUploader.setFirmwareURL(String(fileUrl))
        chosenPath = FirmUpHlpr.getFirmwareFilePath()
    }

    function flash() {
        if (!ready) {
            if (statusLog)
                statusLog.appendLine(LocalStrings.getLocalTextValue("fwNoFile"))
            return false
        }
        FirmUpHlpr.flashFirmwareUrl()
        return true
    }

    FirmwareFileRow {
        width: parent.width
        path: manualMode.chosenPath
        onFileChosen: manualMode.chooseFile(fileUrl)
    }
}
