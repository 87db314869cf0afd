import QtQuick 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import FileManagerLib 1.0
import AdvanceSettingLib 1.0
import CommandSenderLib 1.0
import LinkLifetimeLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import StyleGlobalConstsLib 1.0
import "../FirmwareFlasher"
import "../.."

// The file of a bootloader-side flash: an .apj chosen by the operator.
// Choosing one also starts the board search, so the board may come after.
// Below it, the FRAM of the last backup file by hand, over the vehicle
// link: its image written out, sent to the vehicle's SD card, then flashed
// by the vehicle; each step's outcome goes to the dialog's log. The backup's
// drone is named, and only that drone takes its FRAM (the file manager
// refuses another, or none, in words). Flash FRAM takes only the backup in
// hand, asked first with its drone, its time and its file.
Column {
    id: flashBrowse
    objectName: "flashFirmwareBrowse"

    property alias path: fileRow.path
    readonly property bool ready: path !== ""
    // The dialog's log, where each FRAM step says how it ended.
    property var statusLog: null
    // The file row follows the board search; the FRAM steps follow the
    // vehicle link, over which the image goes to the SD card.
    property bool fileEnabled: true
    property bool framEnabled: true
    // A FRAM step of this page is under way: the FTP client's and the
    // vehicle's answers belong to it.
    property bool sendingFram: false
    property bool flashingFram: false
    // The flash request left for the vehicle (after its proof of who it is):
    // from then on a silence leaves the FRAM not confirmed, not unwritten.
    property bool framAsked: false
    // The drone of the backup the steps take, as the file manager last said.
    property string backupDrone: FileManager.getBackupDroneId()

    spacing: StyleGlobalConsts.defaultButtonRadius() * 2
    onVisibleChanged: if (visible) refreshBackupDrone()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function entry(good, line) {
        if (!statusLog)
            return
        var icon = good ? "statusCheck.png" : "statusFailed.png"
        statusLog.append("<br><img src='qrc:/assets/" + icon + "' width='17' height='17'>"
                         + statusLog.escapeHtml("    " + line))
    }

    function chooseFile(fileUrl) {
        FirmUpHlpr.setFirmwareFilePath(String(fileUrl))
        // The same file is the one whose signature is checked after the flash.
        FirmwareUploader.setFirmwareURL(String(fileUrl))
        path = FirmUpHlpr.getFirmwareFilePath()
        FirmUpHlpr.startBoardSearch()
    }

    function refreshBackupDrone() {
        backupDrone = FileManager.getBackupDroneId()
    }

    function createFram() {
        var created = FileManager.extractExtfImageFromApj(FileManager.getBackupFirmwareFilePath())
        refreshBackupDrone()
        if (created)
            return // extfImageExtracted names the file
        entry(false, text("framFileNotCreated").arg(FileManager.getError()))
    }

    function sendFram() {
        // A refusal arrives within the call, and is the step's only line. A
        // send under way is announced without a mark: its end carries one.
        sendingFram = true
        FileManager.sendFirmwareFRAMFiletoSD()
        if (sendingFram && statusLog)
            statusLog.appendLine("    " + text("framSending"))
    }

    // Only the backup in hand, named in the question with its drone and
    // the time it was written: nothing another step (or an earlier run)
    // left is flashed unasked.
    function flashFram() {
        if (flashingFram || framQuestion.visible)
            return
        var question = FileManager.handFramQuestion()
        if (question === "") {
            entry(false, text("framFlashNotDone").arg(FileManager.getError()))
            return
        }
        framQuestion.messageDescription = question
        framQuestion.show()
    }

    function flashAnswered() {
        if (!FileManager.writeHandFramOnVehicle()) {
            entry(false, text("framFlashNotDone").arg(FileManager.getError()))
            return
        }
        flashingFram = true
        framAsked = false
        entry(true, text("framFlashChecking"))
    }

    // A FRAM step ends in words however it ends.
    // The vehicle's report is waited for as long as the outcome line
    // waits, and ends with it.
    function endFlash(good, line) {
        flashingFram = false
        entry(good, line)
    }

    // `words`: the outcome line's; a refusal without the vehicle's own words
    // is the station's (never sent: the vehicle did not say who it is), and
    // its words say so.
    function framFlashLine(outcome, answer, words) {
        if (outcome === CommandSender.Accepted)
            return text("framFlashDone")
        if (outcome === CommandSender.Refused)
            return text("framFlashNotDone").arg(answer !== "" ? answer : words)
        return outcome === CommandSender.Unanswered ? text("framNoAnswer") : vehicleEndLine()
    }

    // The vehicle's end as its state shows it: silent on a link still open
    // after the request left is not confirmed (it may have written it);
    // "closed" only for a link that closed.
    function vehicleEndLine() {
        if (LinkLifetime.endReason !== LinkLifetime.VehicleSilent)
            return text("framLinkClosed")
        return framAsked ? text("framNotConfirmedSilent") : text("framSilentBeforeAsked")
    }

    Connections {
        target: FileManager
        function onExtfImageExtracted(path) {
            flashBrowse.refreshBackupDrone()
            flashBrowse.entry(true, flashBrowse.text("framFileCreated").arg(path))
        }
        function onApjFileCreated(path) {
            flashBrowse.refreshBackupDrone()
        }
        function onFileUploadingDone() {
            if (!flashBrowse.sendingFram)
                return
            flashBrowse.sendingFram = false
            flashBrowse.entry(true, flashBrowse.text("framSent"))
        }
        function onCommandError(why) {
            if (!flashBrowse.sendingFram)
                return
            flashBrowse.sendingFram = false
            flashBrowse.entry(false, flashBrowse.text("framNotSent").arg(why))
        }
        // The FRAM file on the SD card was read back before the command: a
        // cut or foreign file ends the step here, in words, nothing sent;
        // "completed" comes only from the vehicle's report after a match.
        function onFramProofEnded(proven, words) {
            if (!flashBrowse.flashingFram)
                return
            // Proven, the request is on its way: it is asked once it left.
            if (!proven)
                flashBrowse.endFlash(false, words)
        }
    }

    Connections {
        target: AdvanceSetting
        function onFramFlashLeft() {
            if (!flashBrowse.flashingFram || flashBrowse.framAsked)
                return
            flashBrowse.framAsked = true
            flashBrowse.entry(true, flashBrowse.text("framFlashRequested"))
        }
        function onFramFlashEnded(outcome, words, answer) {
            if (flashBrowse.flashingFram)
                flashBrowse.endFlash(outcome === CommandSender.Accepted,
                                     flashBrowse.framFlashLine(outcome, answer, words))
        }
    }

    Connections {
        target: MySerialPort
        function onVehicleLinkClosed() {
            if (flashBrowse.sendingFram) {
                flashBrowse.sendingFram = false
                flashBrowse.entry(false, flashBrowse.text("framNotSent").arg(flashBrowse.vehicleEndLine()))
            }
            if (flashBrowse.flashingFram)
                flashBrowse.endFlash(false, flashBrowse.vehicleEndLine())
        }
    }

    MessageBox {
        id: framQuestion
        objectName: "framHandQuestion"
        messageTitle: flashBrowse.text("flashFram")
        messageDetails: flashBrowse.text("yes")
        plainDescription: true
        onOkButtonClickSignal: {
            hide()
            flashBrowse.flashAnswered()
        }
        onCancelButtonClickSignal: hide()
    }

    FirmwareFileRow {
        id: fileRow
        width: parent.width
        enabled: flashBrowse.fileEnabled
        onFileChosen: flashBrowse.chooseFile(fileUrl)
    }

    Text {
        objectName: "framBackupText"
        width: parent.width
        text: flashBrowse.backupDrone !== "" ? flashBrowse.text("framHandBackup").arg(flashBrowse.backupDrone)
                                             : flashBrowse.text("framHandNoBackup")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
    }

    // Each label whole: the buttons grow with their text.
    Row {
        objectName: "framSteps"
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
        // One step at a time: a second press while the vehicle works would
        // ask it again.
        enabled: flashBrowse.framEnabled && !flashBrowse.flashingFram && !flashBrowse.sendingFram
        Repeater {
            model: [
                { name: "createFramButton", key: "createFramFile", step: "createFram" },
                { name: "sendFramButton", key: "sendFramSd", step: "sendFram" },
                { name: "flashFramButton", key: "flashFram", step: "flashFram" }
            ]
            FirmwareButton {
                objectName: modelData.name
                primary: false
                text: flashBrowse.text(modelData.key)
                width: Math.max(StyleGlobalConsts.defaultButtonWidth(),
                                contentItem.implicitWidth + leftPadding + rightPadding)
                onClicked: flashBrowse[modelData.step]()
            }
        }
    }
}
