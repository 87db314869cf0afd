import QtQuick 2.15
import QtQuick.Controls 2.15
import AdvanceSettingLib 1.0
import CommandSenderLib 1.0
import FileManagerLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import SkyholdLoginLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"
import "../.."

// The firmware backup: the vehicle copies its firmware and FRAM to its SD
// card, the station fetches both and the board information, writes the
// backup firmware file and uploads it to the maker's cloud. The pieces are
// the one vehicle's the backup was started on: it proves who it is before
// each and after the last (FileManager.fetchBackup), and any other answer
// ends the backup in words with nothing written or uploaded. A failure
// anywhere says why.
// The vehicle's part ends as the outcome line's does (finished, refused, no
// progress within the command path's bound, link closed, or never asked of
// it: the station's refusal, with no words of the vehicle's, says why it
// was not sent), and the action log keeps each end beside the start. The
// start is logged only once the request left for the vehicle, after its
// proof of who it is (AdvanceSetting.firmwareBackupLeft): a request held
// for that proof and dropped ends as "not started".
// The box belongs to the vehicle and epoch it opened on: Start asks the
// backup only of that vehicle, and only once it said who it is
// (AdvanceSetting.sendFirmwareBackupRq); any other is refused in words
// before anything is sent, since the vehicle would copy its pieces over
// its earlier ones for a backup the station cannot finish. A box opened on
// a vehicle that had not said who it is serves no vehicle.
Dialog {
    id: backupDialog
    objectName: "backupFirmwareDialog"
    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    // Escape is Cancel (a run under way is cancelled, as by the button);
    // Start is a click alone.
    closePolicy: Popup.CloseOnEscape
    onRejected: cancel()
    width: StyleGlobalConsts.getRectWidth() * 0.75
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.6

    // 0 idle, 1 waiting for the vehicle, 2 firmware, 3 FRAM, 4 board
    // information, 5 uploading.
    property int step: 0
    property string statusText: ""
    property string backupPath: ""
    readonly property bool busy: step !== 0
    readonly property real gap: StyleGlobalConsts.defaultButtonHeight() * 0.45

    // Opened again after a run that ended, it starts afresh: that end was
    // said in its own box, and is not the state of the Start offered now.
    onAboutToShow: {
        if (!busy)
            statusText = ""
        AdvanceSetting.openFirmwareBackupBox()
    }
    onClosed: AdvanceSetting.closeFirmwareBackupBox()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // The request of this run left for the vehicle: until then, an end is
    // the station's refusal (never sent), not the backup's failure.
    property bool requestLeft: false

    function start() {
        step = 1
        requestLeft = false
        statusText = text("firmBackupInProgress")
        FileManager.markBackupVehicle()
        AdvanceSetting.sendFirmwareBackupRq()
    }

    function cancel() {
        if (busy) {
            AdvanceSetting.cancelFirmwareBackupRq()
            FileManager.stopBackup()
            GCSLogs.logAction("Firmware backup cancelled")
        }
        step = 0
        statusText = ""
        close()
    }

    function fail(description) {
        if (busy)
            GCSLogs.logAction((requestLeft ? "Firmware backup failed: " : "Firmware backup not started: ") + description)
        step = 0
        statusText = description
        resultMessage.retry = false
        resultMessage.messageDetails = ""
        resultMessage.messageDescription = description
        resultMessage.show()
    }

    function upload() {
        step = 5
        statusText = text("firmBackupUploading")
        FileManager.uploadFirmware(backupPath, SkyholdLogin.getAccessToken())
    }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        spacing: backupDialog.gap
        GenericRPAHeader {
            text: backupDialog.text("firmBackupTitle")
        }
        Text {
            objectName: "backupStatusText"
            width: parent.width
            text: backupDialog.statusText !== "" ? backupDialog.statusText : backupDialog.text("firmBackupIntro")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
        }
        Text {
            objectName: "backupPercentText"
            visible: backupDialog.step === 1
            text: MySerialPort.progress + " %"
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
        }
        Row {
            anchors.right: parent.right
            spacing: backupDialog.gap
            GenericBusyIndicator {
                running: backupDialog.busy
                visible: running
            }
            GenericRoundButton {
                objectName: "backupCancelButton"
                textBtn: backupDialog.text("cancel")
                onClicked: backupDialog.cancel()
            }
            GenericRoundButton {
                objectName: "backupStartButton"
                textBtn: backupDialog.text("start")
                isActive: true
                enabled: !backupDialog.busy
                onClicked: backupDialog.start()
            }
        }
    }

    Connections {
        target: AdvanceSetting
        function onFirmwareBackupLeft() {
            if (backupDialog.step !== 1 || backupDialog.requestLeft)
                return
            backupDialog.requestLeft = true
            GCSLogs.logAction("Firmware backup started")
        }
        function onFirmwareBackupEnded(outcome, words, answer) {
            if (backupDialog.step !== 1)
                return
            if (outcome === CommandSender.Accepted) {
                backupDialog.step = 2
                backupDialog.statusText = backupDialog.text("firmBackupDownloading")
                FileManager.fetchBackup()
            } else if (outcome === CommandSender.Refused && answer !== "") {
                // The vehicle's own "backup failed".
                backupDialog.fail(backupDialog.text("backUpFailed"))
            } else if (outcome === CommandSender.Unanswered && MySerialPort.progress > 0) {
                // It had answered, then stopped: not "did not answer".
                backupDialog.fail(backupDialog.text("firmBackupStoppedAt").arg(MySerialPort.progress))
            } else {
                backupDialog.fail(words)
            }
        }
    }

    Connections {
        target: FileManager
        // Firmware, FRAM, then the board record and the file written from them.
        function onBackupStepStarted(piece) {
            if (backupDialog.step >= 2 && backupDialog.step <= 4)
                backupDialog.step = 2 + Math.min(piece, FileManager.BackupRecord)
        }
        function onBackupFailed(words) {
            if (backupDialog.step >= 2 && backupDialog.step <= 4)
                backupDialog.fail(words)
        }
        function onCommandError(error) {
            if (backupDialog.step >= 2 && backupDialog.step <= 4)
                backupDialog.fail(error)
        }
        function onApjFileCreated(path) {
            if (backupDialog.step !== 4)
                return
            backupDialog.backupPath = path
            backupDialog.upload()
        }
        function onUploadSucceeded(message) {
            if (backupDialog.step !== 5)
                return
            GCSLogs.logAction("Firmware backup uploaded")
            backupDialog.step = 0
            backupDialog.statusText = message
            resultMessage.retry = false
            resultMessage.messageDetails = ""
            resultMessage.succeeded = true
            resultMessage.messageDescription = backupDialog.text("firmBackSuc")
            resultMessage.show()
        }
        function onUploadFailed(message) {
            if (backupDialog.step !== 5)
                return
            GCSLogs.logAction("Firmware backup upload failed: " + message)
            backupDialog.step = 0
            backupDialog.statusText = message
            // A question: Yes tries again, No leaves it.
            resultMessage.retry = true
            resultMessage.messageDetails = backupDialog.text("yes")
            resultMessage.messageDescription = backupDialog.text("firmBackFailed") + "\n" + message
            resultMessage.show()
        }
        // Sending again cannot help a refused sign-in: it is said, not retried.
        function onUploadRefused(message) {
            if (backupDialog.step !== 5)
                return
            backupDialog.fail(message)
        }
    }

    MessageBox {
        id: resultMessage
        objectName: "backupResultMessage"
        // The backup's upload to the cloud and its files: the vehicle's part
        // is over when this box shows.
        belongsToNoVehicle: true
        messageTitle: backupDialog.text("firmBackupTitle")
        plainDescription: true
        property bool retry: false
        property bool succeeded: false
        onCancelButtonClickSignal: {
            hide()
            retry = false
        }
        onOkButtonClickSignal: {
            hide()
            if (retry) {
                retry = false
                backupDialog.upload()
            } else if (succeeded) {
                succeeded = false
                FileManager.removeDownloadedFiles()
                backupDialog.close()
            }
        }
    }
}
