import QtQuick 2.15
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import CommandSenderLib 1.0
import LocalStringsLib 1.0

// What a flashing dialog shares with the cloud firmware catalogue: the
// catalogue's status texts in the dialog's log, the hand-over of a
// downloaded cloud firmware to the upgrade controller, and the signature
// check after a flash ("Verify Sign"): the file's signature and hash go to
// the vehicle, whose status text gives the verdict. The wait is the command
// path's own, so the page ends when the outcome line does, in the same way:
// the verdict, no answer within the bound, or the link closed.
Item {
    id: cloudSession

    property var statusLog: null
    // A cloud firmware is on its way to the controller.
    property bool cloudPending: false
    // The last flash came from the cloud.
    property bool cloudFlashed: false
    property bool verifying: false
    // A flash completed: the signature can be checked.
    property bool canVerify: false

    // The cloud road ended without a file to flash.
    signal cloudFailed()

    readonly property var statusKeys: ({
        "FirmwareInfoDownloading": "dwnFirnInfo",
        "FirmwareInfoReceived": "infoRec",
        "FailedToFetchFirmwareInfo": "faildInfo",
        "CloudSignInRefused": "cloudSignInRefused",
        "FirmwareFileDownloading": "downFile",
        "FirmwareDownloadFinished": "firmParseCompl",
        "FirmwareFileNotFound": "fileNotFound",
        "FirmwareFileServerFailed": "firmServerFailed",
        "FirmwareFileFailed": "fileNotFound"
    })

    readonly property var failureStatuses: ["FailedToFetchFirmwareInfo", "CloudSignInRefused", "FirmwareFileNotFound",
                                            "FirmwareFileServerFailed", "FirmwareFileFailed"]
    // The file's own failures carry words naming what happened.
    readonly property var fileFailures: ["FirmwareFileNotFound", "FirmwareFileServerFailed",
                                         "FirmwareFileFailed"]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function entry(good, line) {
        var icon = good ? "statusCheck.png" : "statusFailed.png"
        statusLog.append("<br><img src='qrc:/assets/" + icon + "' width='17' height='17'>"
                         + statusLog.escapeHtml(line))
    }

    // The end of a completed flash with the version the flashed file
    // declares (never the cloud list's name for it).
    function upgradedWords() {
        var version = FirmUpHlpr.flashedFirmwareVersion()
        return version !== "" ? text("fwUpgradedTo") + version : text("fwUpgradedNoVersion")
    }

    function attach() {
        // The fetch has its own bar: a firmware downloaded is not yet flashed.
        FirmwareUploader.progressBar = statusLog.downloadBar
        FirmwareUploader.clear()
    }

    function startCloudFlash() {
        cloudPending = true
        cloudFlashed = false
    }

    function flashCompleted() {
        canVerify = true
        // Only a backup firmware flashed to the end lets its FRAM follow,
        // and only one whose record names its drone.
        var refused = FirmwareUploader.firmwareFlashed(FirmUpHlpr.getFirmwareFilePath())
        if (refused !== "")
            entry(false, refused)
        statusLog.appendLine(text("connetBordNormMode"))
    }

    // A flash that starts, fails or is cancelled leaves nothing flashed to
    // judge: a verdict still on its way is dropped, not shown after it.
    function flashEnded() {
        canVerify = false
        verifying = false
    }

    function verifySign() {
        verifying = true
        // The file as the flash handed it to the board: one changed since is
        // said, not judged; a refusal comes back at once in words.
        FirmwareUploader.verifyFlashedFirmware()
    }

    function leave() {
        cloudPending = false
        verifying = false
    }

    Connections {
        target: FirmwareUploader
        function onFirmwareDownloadStatus(msg) {
            var key = cloudSession.statusKeys[msg]
            if (key !== undefined && cloudSession.statusLog) {
                // A failure carries the failure mark, never a plain line.
                var words = cloudSession.fileFailures.indexOf(msg) >= 0 ? FirmwareUploader.downloadFailure() : ""
                if (cloudSession.failureStatuses.indexOf(msg) >= 0)
                    cloudSession.entry(false, words !== "" ? words : cloudSession.text(key))
                else
                    cloudSession.statusLog.appendLine(cloudSession.text(key))
            }
            if (!cloudSession.cloudPending)
                return
            if (msg === "FirmwareDownloadFinished") {
                cloudSession.cloudPending = false
                cloudSession.cloudFlashed = true
                FirmUpHlpr.flashFirmwareUrl(FirmwareUploader.getFirmwareFilePath())
            } else if (cloudSession.failureStatuses.indexOf(msg) >= 0) {
                cloudSession.cloudPending = false
                cloudSession.cloudFailed()
            }
        }
        function onSignatureChecked(outcome, line) {
            if (!cloudSession.verifying)
                return
            cloudSession.verifying = false
            cloudSession.entry(outcome === CommandSender.Accepted, line)
        }
    }
}
