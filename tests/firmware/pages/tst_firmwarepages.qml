import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import FirmUpHlprLib 1.0
import FirmwareUploaderLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import FileManagerLib 1.0
import CommandSenderLib 1.0
import AdvanceSettingLib 1.0
import FlightNotificationsLib 1.0
import FlightNotificationListLib 1.0
import "../../qml"

StationCase {
    id: testCase
    name: "FirmwarePages"
    when: windowShown

    property var window: null
    property int droneSerial: 0

    // With `withConnectionPage`, the root window's connection page is there
    // too, as in the station, listening to the same back end.
    function makeWindow(pageType, withConnectionPage) {
        window = createTemporaryQmlObject(
            "import QtQuick 2.15\n" +
            "import QtQuick.Controls 2.15\n" +
            "import StyleGlobalConstsLib 1.0\n" +
            "import 'qrc:/'\n" +
            "import 'qrc:/Setup/FirmwareFlasher'\n" +
            "import 'qrc:/Setup/BootloaderUpdate'\n" +
            "ApplicationWindow {\n" +
            "    width: StyleGlobalConsts.windowWidth(); height: StyleGlobalConsts.windowHeight()\n" +
            "    visible: true\n" +
            "    color: StyleGlobalConsts.getBackgroundPrimaryColor()\n" +
            "    property alias page: thePage\n" +
            "    property var connectionPage: " + (withConnectionPage ? "connection" : "null") + "\n" +
            "    property alias outcome: outcomeLine\n" +
            "    " + pageType + " { id: thePage }\n" +
            "    CommandOutcomePopup { id: outcomeLine }\n" +
            (withConnectionPage ? "    MyserilPort { id: connection }\n" : "") +
            "}", testCase)
        verify(window !== null)
        return window.page
    }

    function openPage(pageType, withConnectionPage) {
        var page = makeWindow(pageType, withConnectionPage)
        page.open()
        tryCompare(page, "opened", true)
        verify(page.session !== null)
        return page
    }

    // A drone of the case's own, so its action log starts empty.
    function useFreshDrone() {
        droneSerial += 1
        var id = "FWPAGES_" + droneSerial
        // A vehicle on the link says who it is whenever it is asked (before
        // every action): one of a drone of its own is connected anew.
        if (MySerialPort.isSerialPortOpen())
            verify(firmwareRig.connectVehicleAs(id))
        else
            MySerialPort.droneIdProperty = id
        compare(GCSLogs.readLogEntriesForCurrentDrone().length, 0)
    }

    function loggedActions() {
        return GCSLogs.readLogEntriesForCurrentDrone().map(function(e) { return e.action })
    }

    // The newest "Flight" notification the store holds.
    function lastFlightNotification() {
        FlightNotifications.getFlightTypeNotification("")
        return FlightNotificationList.rowCount() > 0
                ? FlightNotificationList.data(FlightNotificationList.index(0, 0), 259) : ""
    }

    function logText(session) {
        return session.statusLog.plainText
    }

    // The mark ("statusCheck", "statusFailed") of the log line holding `part`,
    // "" for a line without one.
    function markOf(session, part) {
        var html = session.statusLog.logArea.text
        var at = html.indexOf(part)
        verify(at >= 0, "log lacks: " + part)
        var lineStart = Math.max(html.lastIndexOf("<br", at), html.lastIndexOf("<p", at))
        var img = html.lastIndexOf("<img", at)
        if (img < 0 || img < lineStart)
            return ""
        var src = html.indexOf("status", img)
        return html.substring(src, html.indexOf(".png", src))
    }

    function count(text, part) {
        return text.split(part).length - 1
    }

    function waitLog(session, part, timeout) {
        tryVerify(function() { return logText(session).indexOf(part) >= 0 }, timeout || 30000,
                  "log lacks: " + part + "\n" + logText(session) + "\nevents: " + firmwareRig.events())
    }

    // A board plugged in once the search has seen the ports empty.
    function plugAfterEmptyScan(description) {
        waitEmptyScan()
        verify(firmwareRig.plugBoard(description))
    }

    // The search has seen the ports empty since the count was `before`
    // (taken before the page opened, when the page waits for more first).
    function waitEmptyScan(before) {
        if (before === undefined)
            before = firmwareRig.noBoardCount
        tryVerify(function() { return firmwareRig.noBoardCount > before }, 10000)
    }

    // The cloud's drone of the account, chosen in the automatic mode.
    function chooseCloudDrone(automatic) {
        var rows = findChild(automatic, "uasRows")
        tryCompare(rows, "count", 1)
        mouseClick(findChild(rows, "uasRow0"))
        verify(automatic.cloudChosen)
    }

    function unplugAndWait() {
        var gone = firmwareRig.boardGoneCount
        firmwareRig.unplug()
        tryVerify(function() { return firmwareRig.boardGoneCount > gone }, 10000)
    }

    function initTestCase() {
        // Loading the pages closed leaves the controller (and its catalogue
        // download) alone.
        makeWindow("FirmwareUpgrade")
        makeWindow("FlashFirmwareDialog")
        verify(!firmwareRig.controllerExists())
        firmwareRig.prepareController()
        tryVerify(function() { return firmwareRig.catalogueReady() }, 30000)
    }

    function init() {
        firmwareRig.unplug()
    }

    function cleanup() {
        if (window && window.page.close !== undefined && window.page.visible) {
            window.page.close()
            tryCompare(window.page, "visible", false)
        }
        MySerialPort.isPortOpen = false
        firmwareRig.unplug()
        // The vehicle says who it is again, however the last case ended.
        firmwareRig.setAnswersWhoItIs(true)
        // The cloud's firmware as the cases expect it, whatever the last one served.
        firmwareRig.serveSignedFirmware()
        firmwareRig.setOperatorTokenValid(true)
        firmwareRig.setCatalogueHashWrong(false)
        firmwareRig.forgetBackupFlashed()
        firmwareRig.setSilentAfterFramWord(false)
    }

    function test_upgradeFlashesTheCatalogueEntryForTheBoard() {
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        compare(findChild(session, "pageTitle").text, "Firmware Upgrade")
        compare(findChild(session, "boardText").text, "Board: No board detected")
        var automatic = session.modePage
        compare(automatic.objectName, "firmwareAutomatic")
        compare(FirmUpHlpr.statusLog, session.statusLog)
        compare(FirmUpHlpr.progressBar, session.statusLog.progressBar)

        var build = findChild(automatic, "buildChoice").combo
        compare(build.count, 3)
        compare(build.textAt(0), "Standard Version (stable)")
        compare(build.textAt(1), "Beta Testing (beta)")
        compare(build.textAt(2), "Developer Build (master)")
        verify(!findChild(session, "flashButton").enabled)

        plugAfterEmptyScan("CubeBlack-BL")
        waitLog(session, "Connected to bootloader:")
        verify(logText(session).indexOf("Board Flash size(KB): 256") >= 0)
        tryCompare(findChild(session, "boardText"), "text", "Board: PX4 FMU V2")
        var choice = findChild(automatic, "firmwareChoice")
        tryCompare(choice.combo, "count", 3)
        compare(choice.currentText, "CubeBlack - 4.5.7")
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-ready")

        var flash = findChild(session, "flashButton")
        verify(flash.enabled)
        compare(loggedActions(), [])
        mouseClick(flash)
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("CubeBlack"))
        // The version the catalogue image declares.
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions(), ["Firmware upgrade successfully with version 4.5.1"])
        compare(lastFlightNotification(), "Firmware upgrade completed successfully. Upgraded to V4.5.1")
        compare(firmwareRig.requestCount("/Copter/stable-4.5.7/CubeBlack/arducopter.apj"), 1)
        compare(findChild(session, "firmwarePercentText").text, "100 %")
        var html = session.statusLog.logArea.text
        verify(html.indexOf("statusCheck.png") >= 0)
        verify(html.indexOf("statusFailed.png") < 0)
        verify(flash.enabled)
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-complete")
    }

    // The cloud road: the account's Ox++ drone, its assigned firmware fetched
    // and flashed, the statuses in order, then the vehicle checks the
    // signature, and a silent vehicle ends in the time-out.
    function test_upgradeFlashesTheCloudFirmwareAndVerifiesIt() {
        useFreshDrone()
        // Other cases fetch the same file.
        var fetched = firmwareRig.cloudRequestCount("/firmwarefiles/ox-4.5.1.apj")
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        var automatic = session.modePage
        compare(automatic.objectName, "firmwareAutomatic")
        var rows = findChild(automatic, "uasRows")
        tryCompare(rows, "count", 1)
        var row = findChild(rows, "uasRow0")
        verify(row !== null)
        compare(row.children[0].children[0].text, "Demo Ox")
        compare(row.children[0].children[1].text, "Copter")
        compare(row.children[0].children[2].text, "Ox++")
        mouseClick(row)
        verify(automatic.cloudChosen)
        verify(!findChild(automatic, "buildChoice").enabled)

        waitLog(session, "Connected to bootloader:")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("cloud"))
        var log = logText(session)
        var order = ["Downloading firmware info from server.", "Firmware information received.",
                     "Downloading firmware file.", "Firmware parsing completed.", "Upgrade complete",
                     "Firmware upgrade completed successfully. Upgraded to V4.5.1",
                     "Connect board in normal mode and verify signature."]
        var at = -1
        for (var i = 0; i < order.length; ++i) {
            var next = log.indexOf(order[i], at + 1)
            verify(next > at, "out of order or missing: " + order[i] + "\n" + log)
            at = next
        }
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions(), ["Firmware upgrade successfully with version 4.5.1"])
        compare(firmwareRig.cloudRequestCount("/firmwarefiles/ox-4.5.1.apj"), fetched + 1)
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-cloud")

        var verifySign = findChild(session, "verifySignButton")
        verify(verifySign.visible)
        compare(verifySign.text, "Verify Sign")
        verify(firmwareRig.connectVehicle())
        mouseClick(verifySign)
        waitLog(session, "Firmware signature: verify success", 15000)

        firmwareRig.setVehicleSilent(true)
        firmwareRig.setSignatureTimeout(300)
        tryVerify(function() { return verifySign.enabled }, 5000)
        mouseClick(verifySign)
        waitLog(session, "Firmware signature: verify timeout", 15000)
        // One end, on the outcome line as on the page; the verdict that
        // comes after it is not shown as a second one.
        compare(CommandSender.lastText, "The vehicle did not answer: firmware signature check.")
        var successes = logText(session).split("verify success").length
        verify(firmwareRig.sendVehicleText("Firmware signature: verify success"))
        wait(0)
        compare(logText(session).split("verify success").length, successes)
        compare(CommandSender.lastText, "The vehicle did not answer: firmware signature check.")
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-verified")
        firmwareRig.setVehicleSilent(false)
        firmwareRig.setSignatureTimeout(30000)
        firmwareRig.disconnectVehicle()
    }

    // The version said after a cloud flash is the one the flashed file
    // declares, not the cloud list's name for it.
    function test_cloudFlashSaysTheFlashedFilesVersion() {
        useFreshDrone()
        firmwareRig.serveFirmwareDeclaring("4.5.7")
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        chooseCloudDrone(session.modePage)
        waitLog(session, "Connected to bootloader:")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        waitLog(session, "Firmware upgrade completed successfully. Upgraded to V4.5.7")
        verify(logText(session).indexOf("V4.5.1") < 0, logText(session))
        compare(lastFlightNotification(), "Firmware upgrade completed successfully. Upgraded to V4.5.7")
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions(), ["Firmware upgrade successfully with version 4.5.7"])
    }

    // A firmware file the server refuses is said with its status, marked
    // failed, and nothing is flashed; never "not found".
    function test_cloudFileRefusedIsSaidWithItsStatus() {
        useFreshDrone()
        firmwareRig.setFirmwareFileStatus(403)
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        chooseCloudDrone(session.modePage)
        waitLog(session, "Connected to bootloader:")
        var erases = firmwareRig.eraseCount()
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "The firmware server refused the file (HTTP 403).")
        compare(markOf(session, "refused the file (HTTP 403)"), "statusFailed")
        verify(logText(session).indexOf("Firmware file not found") < 0, logText(session))
        tryCompare(session, "flashing", false)
        compare(firmwareRig.eraseCount(), erases)
    }

    function test_automaticChecksTheLatestVersion() {
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        var latest = findChild(automatic, "latestVersionText")
        mouseClick(findChild(automatic, "checkLatestButton"))
        tryCompare(latest, "text", "Latest version: 4.5.1", 10000)
        verify(latest.visible)
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions(), ["Checked for the latest available firmware version"])
    }

    // The catalogue refuses "Check Latest Version": the page says so, and
    // a version the check does not bring is not shown.
    // The refusal is of the station's own catalogue key, not of the
    // operator's sign-in, and its words stay inside the dialog at 1366 x 768.
    function test_automaticSaysTheLatestCheckWasRefused() {
        useFreshDrone()
        firmwareRig.setScreenSize(1366, 768)
        firmwareRig.setCatalogueTokenValid(false)
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        var latest = findChild(automatic, "latestVersionText")
        verify(!latest.visible)
        mouseClick(findChild(automatic, "checkLatestButton"))
        tryCompare(latest, "text", LocalStrings.getLocalTextValue("cloudCatalogueKeyRefused"), 10000)
        verify(latest.visible)
        verify(!automatic.checkingLatest)
        var right = latest.mapToItem(page.contentItem, latest.contentWidth, 0).x
        verify(right <= page.contentItem.width, right + " > " + page.contentItem.width)
        verify(latest.contentWidth <= latest.width)
        firmwareRig.screenshot(latest, "firmware-latest-refused-1366")
        firmwareRig.setCatalogueTokenValid(true)
        firmwareRig.setScreenSize(0, 0)
        page.close()
    }

    // The cloud refuses the operator's sign-in: the drone list and the log
    // say so, never that the account has no drone or that the firmware
    // information failed.
    function test_automaticSaysTheSignInWasRefused() {
        firmwareRig.setOperatorTokenValid(false)
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        var refusal = LocalStrings.getLocalTextValue("cloudSignInRefused")
        var empty = findChild(automatic, "noDronesText")
        tryCompare(empty, "text", refusal, 10000)
        verify(empty.visible)
        compare(findChild(automatic, "uasRows").count, 0)
        waitLog(page.session, refusal)
        // A refusal carries the failure mark.
        compare(markOf(page.session, refusal), "statusFailed")
        var log = logText(page.session)
        verify(log.indexOf(LocalStrings.getLocalTextValue("fwNoDrones")) < 0, log)
        verify(log.indexOf(LocalStrings.getLocalTextValue("faildInfo").trim()) < 0, log)
        firmwareRig.screenshot(page.contentItem, "firmware-automatic-sign-in-refused")
    }

    // Start, the backup word, the three downloads each on the previous one's
    // completion, the backup file uploaded, the success box whose OK removes
    // the pieces; the action in the drone's log.
    function test_backupGoesToTheCloud() {
        // The vehicle first: its link asks for the drone id when it opens.
        verify(firmwareRig.prepareBackup(false))
        firmwareRig.setBackupRefused(false)
        verify(firmwareRig.signInOperator())
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        var status = findChild(dialog.contentItem, "backupStatusText")
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        compare(status.text, "Firmware backup is currently in progress....")
        tryVerify(function() { return firmwareRig.vehicleWords().indexOf(30) >= 0 }, 10000)
        var box = findChild(dialog, "backupResultMessage")
        tryVerify(function() { return firmwareRig.backupUploadCount() === 1 }, 20000)
        tryCompare(box, "visible", true, 10000)
        compare(findChild(box, "messageDescriptionText").text,
                "Firmware backup completed successfully and is now available on the OEM server.")
        verify(firmwareRig.backupUploadName().indexOf(MySerialPort.droneIdProperty + "_") === 0,
               firmwareRig.backupUploadName() + " for " + MySerialPort.droneIdProperty)
        verify(firmwareRig.backupUploadHoldsTheImages())
        verify(firmwareRig.backupPiecesPresent())
        firmwareRig.screenshot(dialog.contentItem, "firmware-backup-done")
        box.okButtonClickSignal()
        verify(!firmwareRig.backupPiecesPresent())
        tryCompare(dialog, "visible", false)
        verify(loggedActions().indexOf("Firmware backup started") >= 0)
    }

    // Another drone takes the link with no gap at one step of the backup
    // (its own uid, drone id and pieces): the backup ends before the next
    // step in words that name it, nothing is written or uploaded, no piece
    // stays, and no backup is in hand for a FRAM step to take.
    function test_backupIsOneVehicles_data() {
        return [
            { tag: "before the firmware", at: "firmware", step: "firmBackupStepFirmware" },
            { tag: "firmware, then FRAM", at: "fram", step: "firmBackupStepFram" },
            { tag: "FRAM, then board record", at: "record", step: "firmBackupStepRecord" },
        ]
    }
    function test_backupIsOneVehicles(data) {
        verify(firmwareRig.prepareBackup(false))
        firmwareRig.setBackupRefused(false)
        verify(firmwareRig.signInOperator())
        useFreshDrone()
        firmwareRig.dropBackupInHand()
        var files = firmwareRig.backupFileCount()
        var attempts = firmwareRig.backupAttemptCount()
        firmwareRig.swapVehicleAt(data.at, "OX-DEMO-0002")
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 20000)
        verify(firmwareRig.vehicleSwapped())
        var refusal = LocalStrings.getLocalTextValue("firmBackupNotOneVehicle")
        var said = refusal.substring(0, refusal.indexOf("%2")).replace("%1", LocalStrings.getLocalTextValue(data.step))
        var text = findChild(box, "messageDescriptionText").text
        verify(text.indexOf(said) === 0, text)
        compare(findChild(dialog.contentItem, "backupStatusText").text, text)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        verify(loggedActions().indexOf("Firmware backup failed: " + text) >= 0, loggedActions().join(" | "))
        // Nothing of the mixed pieces is kept, uploaded or offered.
        compare(firmwareRig.backupFileCount(), files)
        verify(!firmwareRig.backupPiecesPresent())
        compare(firmwareRig.backupUploadCount(), 0)
        compare(firmwareRig.backupAttemptCount(), attempts)
        compare(FileManager.getBackupFirmwareFilePath(), "")
        compare(FileManager.handFramQuestion(), "")
        verify(!FileManager.writeFramOnVehicle())
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        compare(firmwareRig.backupUploadCount(), 0)
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.swapVehicleAt("", "")
        firmwareRig.disconnectVehicle()
    }

    // "Download Bootlog": BOOTLOGS.txt from the vehicle into ~/Downloads
    // (made when missing), the page's message and the signature question.
    function test_bootlogIntoDownloads() {
        verify(firmwareRig.prepareBackup(false))
        verify(firmwareRig.removeDownloads())
        var win = createTemporaryQmlObject(
            "import QtQuick 2.15\n" +
            "import QtQuick.Controls 2.15\n" +
            "import StyleGlobalConstsLib 1.0\n" +
            "import 'qrc:/'\n" +
            "ApplicationWindow {\n" +
            "    width: StyleGlobalConsts.windowWidth(); height: StyleGlobalConsts.windowHeight()\n" +
            "    visible: true\n" +
            "    property alias page: thePage\n" +
            "    DroneDetailWin { id: thePage; anchors.fill: parent }\n" +
            "}", testCase)
        var message = findChild(win.page, "bootlogMessage")
        verify(!message.visible)
        mouseClick(findChild(win.page, "downloadBootlogButton"))
        // The words, then the file's name as taken (an earlier boot log
        // keeps its own).
        tryVerify(function() { return message.text.indexOf("The boot log has been downloaded") === 0 }, 15000)
        compare(message.text, "The boot log has been downloaded to your local Downloads folder.\n"
                + FileManager.lastDownloadPath())
        verify(FileManager.lastDownloadPath().indexOf("BOOTLOGS") >= 0)
        verify(message.visible)
        compare(firmwareRig.downloadedBootlog(), firmwareRig.vehicleBootlog())
        // The download started from the button is followed by the question
        // whether to have the vehicle sign the boot log.
        var signature = findChild(win.page, "bootLogSignature")
        tryCompare(signature, "visible", true)
        compare(signature.sts, 1)
        signature.cancelButtonClickSignal()
        tryCompare(signature, "visible", false)
        firmwareRig.screenshot(win.page, "drone-details-bootlog")
    }

    // The words of the boot log fetched are its vehicle's: another drone
    // connected next, and the page kept open says none of them.
    function test_bootlogWordsEndWithTheVehicle() {
        verify(firmwareRig.prepareBackup(false))
        verify(firmwareRig.removeDownloads())
        var win = createTemporaryQmlObject(
            "import QtQuick 2.15\n" +
            "import QtQuick.Controls 2.15\n" +
            "import StyleGlobalConstsLib 1.0\n" +
            "import 'qrc:/'\n" +
            "ApplicationWindow {\n" +
            "    width: StyleGlobalConsts.windowWidth(); height: StyleGlobalConsts.windowHeight()\n" +
            "    visible: true\n" +
            "    property alias page: thePage\n" +
            "    DroneDetailWin { id: thePage; anchors.fill: parent }\n" +
            "}", testCase)
        var message = findChild(win.page, "bootlogMessage")
        mouseClick(findChild(win.page, "downloadBootlogButton"))
        tryVerify(function() { return message.text.indexOf("The boot log has been downloaded") === 0 }, 15000)
        var signature = findChild(win.page, "bootLogSignature")
        tryCompare(signature, "visible", true)
        signature.cancelButtonClickSignal()
        tryCompare(signature, "visible", false)
        verify(firmwareRig.connectVehicleAs(firmwareRig.otherDrone()))
        tryCompare(message, "text", "")
        verify(!message.visible)
        firmwareRig.disconnectVehicle()
    }

    // A boot-log signature is one long run without blanks or "/": at
    // 1366 x 768 it wraps inside its box, whole, never past its edge.
    function test_longBootLogSignatureStaysInItsBox() {
        firmwareRig.setScreenSize(1366, 768)
        var win = createTemporaryQmlObject(
            "import QtQuick 2.15\n" +
            "import QtQuick.Controls 2.15\n" +
            "import StyleGlobalConstsLib 1.0\n" +
            "import 'qrc:/'\n" +
            "ApplicationWindow {\n" +
            "    width: StyleGlobalConsts.windowWidth(); height: StyleGlobalConsts.windowHeight()\n" +
            "    visible: true\n" +
            "    property alias page: thePage\n" +
            "    DroneDetailWin { id: thePage; anchors.fill: parent }\n" +
            "}", testCase)
        compare(win.width, 1366)
        var signature = findChild(win.page, "bootLogSignature")
        var run = ""
        for (var i = 0; i < 71; ++i)
            run += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+="[(i * 7) % 64]
        signature.asked = true
        signature.showSignature(run)
        tryCompare(signature, "opened", true)
        var text = findChild(signature, "messageDescriptionText")
        verify(text.text.indexOf(run) >= 0)
        verify(text.contentWidth <= text.width + 0.5, text.contentWidth + " > " + text.width)
        var right = text.mapToItem(null, text.width, 0).x
        var boxRight = signature.contentItem.mapToItem(null, signature.contentItem.width, 0).x
        verify(right <= boxRight + 0.5, right + " > " + boxRight)
        verify(text.lineCount > 1)
        firmwareRig.screenshot(win.page, "drone-details-bootlog-signature-1366")
        signature.hide()
        tryCompare(signature, "visible", false)
        firmwareRig.setScreenSize(0, 0)
    }

    // The backup made, its upload refused: the sign-in (none, or one the
    // cloud no longer honours) is named, the box is a plain notice, and its
    // Ok sends nothing again; no upload ever carries a bearer without token.
    function test_backupUploadRefusedEndsInWords_data() {
        return [
            { tag: "signed in, then refused", signedIn: true, sentBefore: 1 },
            { tag: "never signed in", signedIn: false, sentBefore: 0 },
        ]
    }
    function test_backupUploadRefusedEndsInWords(data) {
        verify(firmwareRig.prepareBackup(false))
        if (data.signedIn)
            verify(firmwareRig.signInOperator())
        else
            firmwareRig.signOutOperator()
        firmwareRig.setBackupRefused(true)
        var attempts = firmwareRig.backupAttemptCount()
        var emptyBearers = firmwareRig.emptyBearerCount()
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 20000)
        var refusal = LocalStrings.getLocalTextValue("cloudSignInRefused")
        compare(findChild(box, "messageDescriptionText").text, refusal)
        compare(findChild(box, "messageOkButton").text, LocalStrings.getLocalTextValue("ok"))
        verify(!findChild(box, "messageCancelButton").visible)
        compare(firmwareRig.backupAttemptCount() - attempts, data.sentBefore)
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        compare(firmwareRig.backupAttemptCount() - attempts, data.sentBefore)
        compare(firmwareRig.emptyBearerCount(), emptyBearers)
        compare(findChild(dialog.contentItem, "backupStatusText").text, refusal)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.setBackupRefused(false)
    }

    // The vehicle's part of a backup ends as the outcome line's does: a
    // vehicle that stops at 50 % within the command path's bound, a link
    // closed under it. The dialog says the same words, works again, and
    // the action log keeps the end beside the start.
    function test_backupEndsWithTheOutcomeLine_data() {
        return [
            // It had answered: the dialog says where it stopped.
            { tag: "stops at 50 %", fault: "halfway", line: "The vehicle did not answer: firmware backup.",
              words: "The vehicle's backup stopped at 50 %: no progress came within the wait." },
            { tag: "link closed", fault: "link",
              line: "The link closed before the vehicle answered: firmware backup.",
              words: "The link closed before the vehicle answered: firmware backup." }
        ]
    }
    function test_backupEndsWithTheOutcomeLine(data) {
        verify(firmwareRig.prepareBackup(false))
        firmwareRig.setBackupStopsHalfway(true)
        firmwareRig.setCommandWait(data.fault === "halfway" ? 300 : 0)
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        tryVerify(function() { return firmwareRig.vehicleWords().indexOf(30) >= 0 }, 10000)
        if (data.fault === "link")
            firmwareRig.disconnectVehicle()
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 10000)
        compare(findChild(box, "messageDescriptionText").text, data.words)
        compare(CommandSender.lastText, data.line)
        compare(findChild(dialog.contentItem, "backupStatusText").text, data.words)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        if (data.fault === "halfway")
            verify(loggedActions().indexOf("Firmware backup failed: " + data.words) >= 0,
                   loggedActions().join(" | "))
        box.okButtonClickSignal()
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        // Opened again, it offers Start afresh, not over the last run's end.
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        tryCompare(dialog, "opened", true)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        compare(findChild(dialog.contentItem, "backupStatusText").text,
                LocalStrings.getLocalTextValue("firmBackupIntro"))
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.setBackupStopsHalfway(false)
        firmwareRig.setCommandWait(0)
        firmwareRig.disconnectVehicle()
    }

    // A vehicle that beats on but no longer says who it is: the backup is
    // never asked of it. The press ends within the proof's bound, not the
    // backup's long wait, in words that say it was not sent and why, never
    // as the vehicle's refusal or silence; the dialog works again.
    function test_backupNotStartedWhenTheVehicleDoesNotSayWhoItIs() {
        verify(firmwareRig.prepareBackup(false))
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        firmwareRig.setAnswersWhoItIs(false)
        var started = Date.now()
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        var box = findChild(dialog, "backupResultMessage")
        // Twice the bound: the event loop of a loaded machine, never the
        // command path's wait for the vehicle's backup.
        tryCompare(box, "visible", true, 2 * firmwareRig.proofBoundMs() + 2000)
        var waited = Date.now() - started
        var text = findChild(box, "messageDescriptionText").text
        compare(text, LocalStrings.getLocalTextValue("actionNotSentNoAnswer")
                .arg(LocalStrings.getLocalTextValue("cmdNameFirmwareBackup")))
        compare(findChild(dialog.contentItem, "backupStatusText").text, text)
        compare(CommandSender.lastText, text)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        // The drone's action log keeps the press as one that never started.
        compare(loggedActions().filter(function(a) { return a.indexOf("Firmware backup") === 0 }),
                ["Firmware backup not started: " + text])
        // Nothing of the backup reached the vehicle, later either.
        wait(firmwareRig.proofBoundMs())
        compare(firmwareRig.vehicleWords().indexOf(30), -1, "waited " + waited + " ms")
        box.okButtonClickSignal()
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.disconnectVehicle()
    }

    // The outcome line's ends, shown and earlier, as texts.
    function outcomeTexts() {
        return CommandSender.shownEnds.concat(CommandSender.earlierEnds).map(function(e) { return e.text })
    }

    // A Start for a vehicle the backup cannot serve is refused before
    // anything is sent, in words, with no end of the backup on the outcome
    // line: a vehicle that never says who it is, and one that, after a
    // silence, is another drone than the one the dialog was opened on (a
    // dialog opened on a vehicle that never said who it is, or on a drone
    // that did). The vehicle gets no backup word, so its earlier copies on
    // its card stay; the dialog works again.
    function test_backupOnlyForAVehicleItCanServe_data() {
        return [
            { tag: "never says who it is", opened: "unknown", silence: false, key: "backupVehicleUnknown" },
            { tag: "opened on one that never said, another after a silence", opened: "unknown", silence: true,
              key: "backupOtherVehicle" },
            { tag: "opened on a drone, another after a silence", opened: "drone", silence: true,
              key: "backupOtherVehicle" },
        ]
    }
    function test_backupOnlyForAVehicleItCanServe(data) {
        verify(firmwareRig.prepareBackup(false))
        firmwareRig.setBackupRefused(false)
        verify(firmwareRig.signInOperator())
        if (data.opened === "unknown")
            verify(firmwareRig.connectUnidentifiedVehicle())
        else
            useFreshDrone()
        var files = firmwareRig.backupFileCount()
        var attempts = firmwareRig.backupAttemptCount()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        if (data.silence)
            verify(firmwareRig.silenceThenAnswerAs("OX-DEMO-0001"))
        var logged = loggedActions().length
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 20000)
        var words = LocalStrings.getLocalTextValue(data.key)
        compare(findChild(box, "messageDescriptionText").text, words)
        compare(findChild(dialog.contentItem, "backupStatusText").text, words)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        // The drone on the link keeps the press, and no start of a backup.
        compare(loggedActions().slice(logged),
                MySerialPort.droneIdProperty !== "" ? ["Firmware backup not started: " + words] : [])
        // Nothing of the backup left the station, nor will.
        verify(firmwareRig.vehicleHeardAllSent())
        compare(firmwareRig.vehicleWords().indexOf(30), -1)
        var backupName = LocalStrings.getLocalTextValue("cmdNameFirmwareBackup")
        compare(outcomeTexts().filter(function(t) { return t.indexOf(backupName) >= 0 }), [])
        compare(firmwareRig.backupFileCount(), files)
        compare(firmwareRig.backupAttemptCount(), attempts)
        verify(!firmwareRig.backupPiecesPresent())
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.disconnectVehicle()
    }

    // The dialog opened on a vehicle that never said who it is; another
    // drone takes the link with no gap and answers who it is: Start is
    // refused for it, in words that say the dialog was opened on a vehicle
    // that could not be told from it; nothing is sent, written or uploaded.
    function test_backupOpenedOnAnUnknownVehicleServesNoOther() {
        verify(firmwareRig.prepareBackup(false))
        firmwareRig.setBackupRefused(false)
        verify(firmwareRig.signInOperator())
        verify(firmwareRig.connectUnidentifiedVehicle())
        var files = firmwareRig.backupFileCount()
        var attempts = firmwareRig.backupAttemptCount()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        verify(firmwareRig.answerAsAnotherWithNoGap("OX-DEMO-0002"))
        compare(MySerialPort.droneIdProperty, "OX-DEMO-0002")
        var logged = loggedActions().length
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 20000)
        var words = LocalStrings.getLocalTextValue("backupOpenedOnUnknown")
        compare(findChild(box, "messageDescriptionText").text, words)
        compare(findChild(dialog.contentItem, "backupStatusText").text, words)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        compare(loggedActions().slice(logged), ["Firmware backup not started: " + words])
        verify(firmwareRig.vehicleHeardAllSent())
        compare(firmwareRig.vehicleWords().indexOf(30), -1)
        compare(firmwareRig.backupFileCount(), files)
        compare(firmwareRig.backupAttemptCount(), attempts)
        verify(!firmwareRig.backupPiecesPresent())
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.disconnectVehicle()
    }

    function test_backupFailureShowsItsText() {
        verify(firmwareRig.prepareBackup(true))
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 10000)
        compare(findChild(box, "messageDescriptionText").text,
                "Unable to start backup. Ensure the SD card is inserted and the connection is stable.")
        box.okButtonClickSignal()
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        compare(firmwareRig.backupUploadCount(), 0)
    }

    function test_upgradeManualFlashesTheOperatorsFile() {
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        mouseClick(findChild(session, "manualTab"))
        tryCompare(session.modePage, "objectName", "firmwareManual")
        compare(FirmUpHlpr.statusLog, session.statusLog)
        var flash = findChild(session, "flashButton")
        verify(!flash.enabled)

        var url = firmwareRig.writeFirmwareFile("my fw.apj")
        session.modePage.chooseFile(url)
        compare(findChild(session.modePage, "firmwareFileField").text, firmwareRig.localPath(url))
        verify(flash.enabled)
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        waitLog(session, "Connected to bootloader:")
        mouseClick(flash)
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("operator file"))
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-manual")
    }

    // A flash the operator started that fails at once (the chosen file is
    // gone) is the one failure entry, and the Flash button comes back.
    function test_upgradeFailureIsLogged() {
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        mouseClick(findChild(session, "manualTab"))
        tryCompare(session.modePage, "objectName", "firmwareManual")
        var url = firmwareRig.writeFirmwareFile("present.apj")
        session.modePage.chooseFile(url.replace("present.apj", "gone.apj"))
        var flash = findChild(session, "flashButton")
        verify(flash.enabled)
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        waitLog(session, "Connected to bootloader:")
        compare(loggedActions(), [])
        mouseClick(flash)
        // The operator's own file was never downloaded, nor was anything
        // cancelled: the file was refused, and the loader said why.
        waitLog(session, "The firmware file was refused: nothing was written to the board.")
        verify(logText(session).indexOf("gone.apj") >= 0, logText(session))
        verify(logText(session).indexOf("Download firmware completed.") < 0, logText(session))
        verify(logText(session).indexOf("Upgrade cancelled") < 0, logText(session))
        compare(loggedActions(), ["Firmware upgrade failed."])
        compare(lastFlightNotification(), "Firmware upgrade failed.")
        tryCompare(session, "flashing", false)
        verify(flash.enabled)
    }

    function test_upgradeShowsADownloadFailureAsText() {
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        waitLog(session, "Connected to bootloader:")
        FirmUpHlpr.flashFirmwareUrl(firmwareRig.serverBase + "/missing/<b>bold</b>&fw.apj")
        waitLog(session, "HTTP 404 Not Found")
        waitLog(session, "Upgrade cancelled")
        // The URL is shown as it was given, never taken for markup.
        verify(logText(session).indexOf("/missing/<b>bold</b>&fw.apj") >= 0)
        verify(session.statusLog.logArea.text.indexOf("statusFailed.png") >= 0)
        compare(firmwareRig.eraseCount(), 0)
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-failed")
    }

    // Flash pressed before the board is plugged in: the flash waits for the
    // bootloader and then runs to its end, in both modes (the automatic one
    // with the cloud's firmware, fetched before the board came).
    function test_upgradeFlashFirstPlugSecond_data() {
        return [
            { tag: "manual", cloud: false, image: "operator file" },
            { tag: "automatic", cloud: true, image: "cloud" }
        ]
    }
    function test_upgradeFlashFirstPlugSecond(data) {
        useFreshDrone()
        var scans = firmwareRig.noBoardCount
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        if (data.cloud) {
            chooseCloudDrone(session.modePage)
        } else {
            mouseClick(findChild(session, "manualTab"))
            tryCompare(session.modePage, "objectName", "firmwareManual")
            session.modePage.chooseFile(firmwareRig.writeFirmwareFile("early.apj"))
        }
        waitEmptyScan(scans)
        var flash = findChild(session, "flashButton")
        verify(flash.enabled)
        mouseClick(flash)
        verify(session.flashing)
        if (data.cloud) {
            waitLog(session, "Firmware parsing completed.")
            // Downloaded is not flashed: each shows apart.
            compare(findChild(session, "firmwareDownloadPercentText").text, "100 %")
            verify(findChild(session, "firmwareDownloadBar").visible)
            compare(findChild(session, "firmwarePercentText").text, "0 %")
            waitLog(session, "Plug the board in over USB: the flash starts when its bootloader answers.")
            firmwareRig.screenshot(page.contentItem, "firmware-upgrade-downloaded-waiting")
        } else {
            waitLog(session, "Plug the board in over USB: the flash starts when its bootloader answers.")
        }
        compare(findChild(session, "boardText").text, "Board: No board detected")
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        waitLog(session, "Connected to bootloader:")
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds(data.image))
        // Ended as a manual flash ends: Close, Verify Sign; the board has
        // booted its firmware and is no longer named.
        tryCompare(session, "flashing", false)
        compare(findChild(session, "boardText").text, "Board: No board detected")
        compare(findChild(session, "firmwarePercentText").text, "100 %")
        compare(findChild(session, "closeButton").text, "Close")
        verify(findChild(session, "verifySignButton").visible)
        verify(logText(session).indexOf("Connect board in normal mode and verify signature.") >= 0)
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions(), ["Firmware upgrade successfully with version 4.5.1"])
        verify(session.statusLog.logArea.text.indexOf("statusFailed.png") < 0)
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-flash-first-" + data.tag)
    }

    // Flash, the board boots and leaves, Flash again in the same dialog:
    // the second one says it waits for the board, and runs when one comes,
    // in both modes; nothing reaches for the first board's closed port.
    function test_upgradeSecondFlashInTheSameDialog_data() {
        return [
            { tag: "manual", manual: true, image: "operator file" },
            { tag: "automatic", manual: false, image: "CubeBlack" }
        ]
    }
    function test_upgradeSecondFlashInTheSameDialog(data) {
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        if (data.manual) {
            mouseClick(findChild(session, "manualTab"))
            tryCompare(session.modePage, "objectName", "firmwareManual")
            session.modePage.chooseFile(firmwareRig.writeFirmwareFile("twice.apj"))
        }
        plugAfterEmptyScan("CubeBlack-BL")
        waitLog(session, "Connected to bootloader:")
        var flash = findChild(session, "flashButton")
        tryVerify(function() { return flash.enabled })
        mouseClick(flash)
        waitLog(session, "Upgrade complete")
        tryCompare(session, "flashing", false)
        compare(findChild(session, "boardText").text, "Board: No board detected")

        // The board runs its new firmware and is gone from the bootloader.
        firmwareRig.unplug()
        verify(flash.enabled)
        mouseClick(flash)
        verify(session.flashing)
        waitLog(session, "Plug the board in over USB: the flash starts when its bootloader answers.")
        verify(logText(session).indexOf("No bootloader connection") < 0, logText(session))
        verify(logText(session).indexOf("Upgrade cancelled") < 0, logText(session))
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-second-flash-waits-" + data.tag)
        verify(firmwareRig.plugBoard("CubeBlack-BL"))
        tryVerify(function() { return count(logText(session), "Upgrade complete") === 2 }, 30000,
                  logText(session))
        verify(firmwareRig.flashHolds(data.image))
        tryCompare(session, "flashing", false)
        verify(session.statusLog.logArea.text.indexOf("statusFailed.png") < 0)
    }

    // A board plugged in before the dialog opened: the dialog says at once
    // to plug it in again, and a flash asked meanwhile runs once it answers.
    function test_upgradeAsksToPlugAgain() {
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        waitLog(session, "Please unplug the device and plug it again.")
        compare(findChild(session, "boardText").text, "Board: PX4 FMU V2")
        firmwareRig.screenshot(page.contentItem, "firmware-upgrade-replug")
        mouseClick(findChild(session, "manualTab"))
        tryCompare(session.modePage, "objectName", "firmwareManual")
        session.modePage.chooseFile(firmwareRig.writeFirmwareFile("replugged.apj"))
        mouseClick(findChild(session, "flashButton"))
        unplugAndWait()
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("operator file"))
    }

    // Another file served under the cloud's address than the one its
    // catalogue names by SHA-256: refused in words with the failure mark,
    // and the board is never erased.
    function test_cloudFileOtherThanItsCatalogueHashIsRefused() {
        useFreshDrone()
        firmwareRig.setCatalogueHashWrong(true)
        var scans = firmwareRig.noBoardCount
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        chooseCloudDrone(session.modePage)
        waitEmptyScan(scans)
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x", 9))
        waitLog(session, "Board ID: 9")
        mouseClick(findChild(session, "flashButton"))
        var words = "The downloaded firmware is not the file the cloud's catalogue names"
        waitLog(session, words)
        compare(markOf(session, words), "statusFailed")
        tryCompare(session, "flashing", false)
        compare(firmwareRig.eraseCount(), 0)
        verify(logText(session).indexOf("Upgrade complete") < 0, logText(session))
        verify(logText(session).indexOf("completed successfully") < 0, logText(session))
    }

    // A backup firmware whose flash failed (board id mismatch) leaves no
    // "flashed with the backup firmware" behind; the board put in its place
    // is read afresh and, flashed to the end, sets it.
    function test_backupFlagOnlyAfterItsFlashCompleted() {
        useFreshDrone()
        firmwareRig.forgetBackupFlashed()
        firmwareRig.serveBackupFirmware(1062)
        var scans = firmwareRig.noBoardCount
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        chooseCloudDrone(session.modePage)
        waitEmptyScan(scans)
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x", 150))
        waitLog(session, "Board ID: 150")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Downloaded firmware board id does not match hardware board id: 1062 != 150")
        // Refused before the erase: said as that, not as a cancel.
        waitLog(session, "The firmware file was refused: nothing was written to the board.")
        verify(logText(session).indexOf("Upgrade cancelled") < 0, logText(session))
        compare(markOf(session, "Downloaded firmware board id does not match"), "statusFailed")
        tryCompare(session, "flashing", false)
        verify(!firmwareRig.backupFlashed())
        compare(firmwareRig.eraseCount(), 0)

        // The search goes on with the failed board still in.
        waitLog(session, "Please unplug the device and plug it again.")
        unplugAndWait()
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x", 1062))
        waitLog(session, "Board ID: 1062")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("cloud"))
        verify(firmwareRig.backupFlashed())
    }

    function test_flashDialogGuidesThroughAFlash() {
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        compare(findChild(session, "pageTitle").text, "Flash Firmware")
        waitLog(session, "Searching for bootloader.")
        waitLog(session, "Plug in your device via USB to start firmware upgrade.")
        var flash = findChild(session, "flashButton")
        verify(!flash.enabled)

        var url = firmwareRig.writeFirmwareFile("bootloader side.apj")
        session.browse.chooseFile(url)
        compare(findChild(session.browse, "firmwareFileField").text, firmwareRig.localPath(url))
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        waitLog(session, "Detected [PX4 FMU V2]: PX4 BL FMU v2.x")
        waitLog(session, "Found device")
        verify(logText(session).indexOf("Please unplug the device") < 0)
        verify(flash.enabled)
        mouseClick(flash)
        verify(findChild(session, "cancelButton").visible)
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("operator file"))
        verify(!findChild(session, "cancelButton").visible)
        firmwareRig.screenshot(page.contentItem, "flash-firmware-dialog")

        // Once more with the next board: the dialog waits for it and says so.
        firmwareRig.unplug()
        verify(flash.enabled)
        mouseClick(flash)
        waitLog(session, "Plug the board in over USB: the flash starts when its bootloader answers.")
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        tryVerify(function() { return count(logText(session), "Upgrade complete") === 2 }, 30000,
                  logText(session))
        verify(logText(session).indexOf("No bootloader connection") < 0, logText(session))
        verify(firmwareRig.flashHolds("operator file"))
    }

    function test_flashDialogAsksToPlugAgain() {
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        waitLog(session, "Please unplug the device and plug it again.")
        verify(logText(session).indexOf("Found device") < 0)
        var gone = firmwareRig.boardGoneCount
        firmwareRig.unplug()
        tryVerify(function() { return firmwareRig.boardGoneCount > gone }, 10000)
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        waitLog(session, "Found device")
    }

    function test_flashDialogRefusesSeveralBoards() {
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        firmwareRig.plugSecondBoard()
        var page = openPage("FlashFirmwareDialog")
        waitLog(page.session, "Multiple devices detected! Remove all detected devices to perform the firmware upgrade.")
    }

    function test_flashDialogWantsTheLinkClosed() {
        MySerialPort.isPortOpen = true
        var before = firmwareRig.noBoardCount
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        waitLog(session, "All Skyhold connections to vehicles must be disconnected prior to firmware upgrade.")
        verify(logText(session).indexOf("Searching for bootloader.") < 0)
        verify(!findChild(session.browse, "browseButton").enabled)
        verify(!findChild(session, "flashButton").enabled)
        wait(100)
        compare(firmwareRig.noBoardCount, before)
    }

    function test_flashDialogCancelIsLogged() {
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        waitLog(session, "Plug in your device")
        session.cancelFlash()
        waitLog(session, "Firmware upgrade cancelled.")
        compare(markOf(session, "Firmware upgrade cancelled."), "statusFailed")
    }

    // Once the board is being written neither dialog can be left nor the
    // flash cancelled (a Cancel then would say "cancelled" while the board
    // goes on to "Upgrade complete"); the flash ends in its outcome, with
    // the action-log row and the notification.
    function test_noCancelWhileTheBoardIsWritten_data() {
        return [
            { tag: "Firmware Upgrade", page: "FirmwareUpgrade", leave: "closeButton" },
            { tag: "Flash Firmware", page: "FlashFirmwareDialog", leave: "closeButton", cancel: "cancelButton" }
        ]
    }
    function test_noCancelWhileTheBoardIsWritten(data) {
        useFreshDrone()
        var page = openPage(data.page)
        var session = page.session
        var url = firmwareRig.writeFirmwareFile("written.apj")
        if (data.page === "FirmwareUpgrade") {
            mouseClick(findChild(session, "manualTab"))
            tryCompare(session.modePage, "objectName", "firmwareManual")
            session.modePage.chooseFile(url)
        } else {
            session.browse.chooseFile(url)
        }
        waitEmptyScan()
        // The erase lasts long enough to be seen under way on a loaded machine.
        verify(firmwareRig.plugSlowEraseBoard("PX4 BL FMU v2.x", 8000))
        waitLog(session, "Connected to bootloader:")
        var leave = findChild(session, data.leave)
        verify(leave.enabled)
        mouseClick(findChild(session, "flashButton"))
        tryVerify(function() { return FirmUpHlpr.boardWriting === true }, 15000, "erase never started")
        verify(!leave.enabled)
        if (data.cancel !== undefined) {
            verify(!findChild(session, data.cancel).enabled)
            session.cancelFlash()
        } else {
            mouseClick(leave)
        }
        verify(page.visible)
        firmwareRig.screenshot(page.contentItem, "firmware-writing-" + data.page)
        waitLog(session, "Upgrade complete", 60000)
        tryCompare(FirmUpHlpr, "boardWriting", false)
        verify(leave.enabled)
        verify(logText(session).indexOf("cancelled") < 0, logText(session))
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions().length, 1)
        verify(loggedActions()[0].indexOf("Firmware upgrade successfully with version") === 0, loggedActions()[0])
        verify(lastFlightNotification().indexOf("Firmware upgrade completed successfully. Upgraded to V") === 0,
               lastFlightNotification())
        firmwareRig.restoreTimings()
        page.close()
    }

    function sameColour(a, b) {
        return String(a).toLowerCase() === String(b).toLowerCase()
    }

    // Both dialogs at both screen sizes in both themes: the choosers are the
    // theme's field with its text colour, a Flash button that cannot be
    // pressed drops the theme colour, and an empty "Flashed" bar shows its
    // neutral track and no fill.
    function test_dialogsFollowTheTheme_data() {
        var rows = []
        var pages = ["FirmwareUpgrade", "FlashFirmwareDialog"]
        var sizes = [[1366, 768], [1920, 1080]]
        for (var p = 0; p < pages.length; ++p)
            for (var z = 0; z < sizes.length; ++z)
                for (var d = 0; d < 2; ++d)
                    rows.push({ tag: pages[p] + " " + sizes[z][0] + "x" + sizes[z][1] + (d ? " dark" : " light"),
                                page: pages[p], width: sizes[z][0], height: sizes[z][1], dark: d === 1 })
        return rows
    }
    function test_dialogsFollowTheTheme(data) {
        firmwareRig.setScreenSize(data.width, data.height)
        firmwareRig.applyTheme(data.dark)
        var page = openPage(data.page)
        var session = page.session
        var flash = findChild(session, "flashButton")
        verify(!flash.enabled)
        verify(!sameColour(flash.background.color, StyleGlobalConsts.getThemeColor()), String(flash.background.color))
        verify(sameColour(flash.background.color, StyleGlobalConsts.compsHovrColor()), String(flash.background.color))
        verify(sameColour(flash.contentItem.color, StyleGlobalConsts.getTextSecondaryColor()), String(flash.contentItem.color))
        var bar = session.statusLog.progressBar
        compare(bar.value, 0)
        verify(!findChild(bar, "progressFill").visible)
        var track = findChild(bar, "progressTrack")
        verify(sameColour(track.color, StyleGlobalConsts.compsHovrColor()), String(track.color))
        verify(!sameColour(track.color, StyleGlobalConsts.getThemeColor()))
        if (data.page === "FlashFirmwareDialog") {
            // The file field is the theme's too, not a light field.
            var field = findChild(session.browse, "firmwareFileField")
            verify(field.enabled)
            verify(sameColour(field.background.color, StyleGlobalConsts.getBackgroundSecondaryColor()),
                   String(field.background.color))
            verify(sameColour(field.color, StyleGlobalConsts.getTextPrimaryColor()), String(field.color))
        }
        if (data.page === "FirmwareUpgrade") {
            var combo = findChild(session.modePage, "firmwareChoice").combo
            verify(sameColour(combo.background.color, StyleGlobalConsts.getBackgroundSecondaryColor()),
                   String(combo.background.color))
            verify(sameColour(combo.contentItem.color, StyleGlobalConsts.getTextPrimaryColor()),
                   String(combo.contentItem.color))
        }
        firmwareRig.screenshot(page.contentItem, "theme-" + data.page + "-" + data.width + (data.dark ? "-dark" : "-light"))
        page.close()
        firmwareRig.applyTheme(false)
        firmwareRig.setScreenSize(0, 0)
    }

    // The outcome line over the flashing dialogs at both screen sizes in both
    // themes: clear of the dialog's Close, Verify Sign and Flash buttons, and
    // above the modal dialog, whose dim does not take its Ok.
    function test_outcomeLineOverTheDialogs_data() {
        return test_dialogsFollowTheTheme_data()
    }
    function test_outcomeLineOverTheDialogs(data) {
        firmwareRig.setScreenSize(data.width, data.height)
        firmwareRig.applyTheme(data.dark)
        var page = openPage(data.page)
        verify(page.modal)
        CommandSender.dismissEnds()
        // An end to show: the FRAM word with no vehicle to answer it.
        firmwareRig.setCommandWait(50)
        firmwareRig.sendBareFramWord()
        var popup = window.outcome
        tryCompare(popup, "opened", true, 5000)
        var line = popup.contentItem
        var lineRect = line.mapToItem(null, 0, 0, line.width, line.height)
        var buttons = ["closeButton", "verifySignButton", "flashButton"]
        for (var i = 0; i < buttons.length; ++i) {
            var button = findChild(page.session, buttons[i])
            if (!button || !button.visible)
                continue
            var r = button.mapToItem(null, 0, 0, button.width, button.height)
            var apart = r.x >= lineRect.x + lineRect.width || lineRect.x >= r.x + r.width
                        || r.y >= lineRect.y + lineRect.height || lineRect.y >= r.y + r.height
            verify(apart, buttons[i] + " " + JSON.stringify(r) + " under the line " + JSON.stringify(lineRect))
        }
        verify(lineRect.x >= 0 && lineRect.x + lineRect.width <= data.width)
        firmwareRig.screenshot(line, "outcome-line-" + data.page + "-" + data.width + (data.dark ? "-dark" : "-light"))
        // Its Ok is pressed through the modal dialog's dim.
        mouseClick(findChild(line, "commandOutcomeClose"))
        tryCompare(popup, "visible", false)
        compare(CommandSender.shownEnds.length, 0)
        verify(page.opened)
        firmwareRig.setCommandWait(0)
        page.close()
        firmwareRig.applyTheme(false)
        firmwareRig.setScreenSize(0, 0)
    }

    // A Cancel asked of the dialog once the erase was sent (the board holds
    // its answer): refused with words, the dialog stays, nothing is recorded
    // as cancelled, and the flash ends in its outcome, recorded.
    function test_cancelRefusedOnceTheEraseWasSent_data() {
        return [
            { tag: "Firmware Upgrade", page: "FirmwareUpgrade" },
            { tag: "Flash Firmware", page: "FlashFirmwareDialog" }
        ]
    }
    function test_cancelRefusedOnceTheEraseWasSent(data) {
        useFreshDrone()
        var page = openPage(data.page)
        var session = page.session
        var url = firmwareRig.writeFirmwareFile("refused.apj")
        if (data.page === "FirmwareUpgrade") {
            mouseClick(findChild(session, "manualTab"))
            tryCompare(session.modePage, "objectName", "firmwareManual")
            session.modePage.chooseFile(url)
        } else {
            session.browse.chooseFile(url)
        }
        waitEmptyScan()
        verify(firmwareRig.plugHoldingBoard("PX4 BL FMU v2.x", firmwareRig.eraseCommand()))
        waitLog(session, "Connected to bootloader:")
        mouseClick(findChild(session, "flashButton"))
        tryVerify(function() { return firmwareRig.boardHolding() }, 15000, "erase never reached the board")
        if (data.page === "FirmwareUpgrade")
            session.closeAsked()
        else
            session.cancelFlash()
        waitLog(session, LocalStrings.getLocalTextValue("fwCancelRefused").trim())
        verify(page.visible)
        verify(session.flashing)
        firmwareRig.releaseBoard()
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("operator file"))
        verify(logText(session).indexOf("cancelled") < 0, logText(session))
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions().length, 1)
        verify(loggedActions()[0].indexOf("Firmware upgrade successfully with version") === 0, loggedActions()[0])
        page.close()
    }

    // The board unplugged after it answered, in both dialogs: before Flash
    // the dialog says it left, names no board, and Flash waits for the next
    // one, which it flashes with one plug; during the erase the flash ends in
    // red words that the board left and the flash did not complete, recorded
    // as failed, the header names no board and Verify Sign is not offered.
    function test_boardPulled_data() {
        var rows = []
        var pages = ["FirmwareUpgrade", "FlashFirmwareDialog"]
        for (var p = 0; p < pages.length; ++p) {
            rows.push({ tag: pages[p] + " before Flash", page: pages[p], midErase: false })
            rows.push({ tag: pages[p] + " mid-erase", page: pages[p], midErase: true })
        }
        return rows
    }
    function test_boardPulled(data) {
        useFreshDrone()
        var page = openPage(data.page)
        var session = page.session
        var url = firmwareRig.writeFirmwareFile("pulled.apj")
        if (data.page === "FirmwareUpgrade") {
            mouseClick(findChild(session, "manualTab"))
            tryCompare(session.modePage, "objectName", "firmwareManual")
            session.modePage.chooseFile(url)
        } else {
            session.browse.chooseFile(url)
        }
        waitEmptyScan()
        if (data.midErase)
            verify(firmwareRig.plugHoldingBoard("PX4 BL FMU v2.x", firmwareRig.eraseCommand()))
        else
            verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
        waitLog(session, "Connected to bootloader:")
        var header = findChild(session, "boardText")
        var noBoard = LocalStrings.getLocalTextValue("fwNoBoard")
        if (header)
            tryVerify(function() { return header.text.indexOf(noBoard) < 0 }, 10000, header.text)
        var flash = findChild(session, "flashButton")
        var tag = data.page + (data.midErase ? "-mid-erase" : "-before-flash")

        if (!data.midErase) {
            firmwareRig.pullBoard()
            var left = LocalStrings.getLocalTextValue("fwBoardLeft").trim()
            waitLog(session, left)
            compare(markOf(session, left), "")
            if (header)
                tryVerify(function() { return header.text.indexOf(noBoard) >= 0 }, 10000, header.text)
            firmwareRig.screenshot(page.contentItem, "pulled-" + tag)
            verify(flash.enabled)
            mouseClick(flash)
            waitLog(session, "Plug the board in over USB: the flash starts when its bootloader answers.")
            // The waiting flash keeps its file: no other can be chosen meanwhile.
            var browseButton = findChild(data.page === "FirmwareUpgrade" ? session.modePage : session.browse,
                                         "browseButton")
            verify(!browseButton.enabled)
            var field = findChild(data.page === "FirmwareUpgrade" ? session.modePage : session.browse,
                                  "firmwareFileField")
            verify(sameColour(field.background.color, StyleGlobalConsts.getBackgroundSecondaryColor()),
                   String(field.background.color))
            verify(sameColour(field.color, StyleGlobalConsts.getTextSecondaryColor()), String(field.color))
            firmwareRig.screenshot(page.contentItem, "pulled-waiting-" + tag)
            verify(firmwareRig.plugBoard("PX4 BL FMU v2.x"))
            waitLog(session, "Upgrade complete")
            verify(firmwareRig.flashHolds("operator file"))
            verify(logText(session).indexOf("Upgrade cancelled") < 0, logText(session))
            verify(session.statusLog.logArea.text.indexOf("statusFailed.png") < 0, logText(session))
            tryVerify(function() { return loggedActions().length > 0 }, 10000)
            compare(loggedActions().length, 1)
            verify(loggedActions()[0].indexOf("Firmware upgrade successfully with version") === 0, loggedActions()[0])
        } else {
            mouseClick(flash)
            tryVerify(function() { return firmwareRig.boardHolding() }, 15000, "erase never reached the board")
            firmwareRig.pullBoard()
            var failed = LocalStrings.getLocalTextValue("fwBoardLeftMidFlash").trim()
            waitLog(session, failed)
            compare(markOf(session, failed), "statusFailed")
            tryCompare(session, "flashing", false)
            tryCompare(FirmUpHlpr, "boardWriting", false)
            verify(logText(session).indexOf("Rebooting board") < 0, logText(session))
            verify(logText(session).indexOf("Upgrade complete") < 0, logText(session))
            if (header)
                tryVerify(function() { return header.text.indexOf(noBoard) >= 0 }, 10000, header.text)
            verify(!findChild(session, "verifySignButton").visible)
            tryVerify(function() { return loggedActions().length > 0 }, 10000)
            compare(loggedActions(), ["Firmware upgrade failed."])
            compare(lastFlightNotification(), "Firmware upgrade failed.")
            verify(findChild(session, "closeButton").enabled)
            firmwareRig.screenshot(page.contentItem, "pulled-" + tag)
        }
        page.close()
    }

    // A flash completed in the Flash Firmware dialog leaves its row and its
    // notification; Verify Sign is shown but off while no vehicle link is
    // there to judge the signature.
    function test_flashDialogFlashIsRecordedAndVerifyNeedsALink() {
        useFreshDrone()
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        session.browse.chooseFile(firmwareRig.writeFirmwareFile("recorded.apj"))
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        waitLog(session, "Found device")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        tryVerify(function() { return loggedActions().length > 0 }, 10000)
        compare(loggedActions().length, 1)
        verify(loggedActions()[0].indexOf("Firmware upgrade successfully with version") === 0, loggedActions()[0])
        verify(lastFlightNotification().indexOf("Firmware upgrade completed successfully. Upgraded to V") === 0,
               lastFlightNotification())
        var verifySign = findChild(session, "verifySignButton")
        verify(verifySign.visible)
        verify(!verifySign.enabled)
        firmwareRig.screenshot(page.contentItem, "flash-firmware-verify-off")
        page.close()
    }

    // Verify Sign judges the file the flash wrote: a file chosen afterwards
    // (and never flashed) does not stand in for it.
    function test_verifySignJudgesTheFlashedFile() {
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        chooseCloudDrone(session.modePage)
        waitLog(session, "Connected to bootloader:")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("cloud"))
        // Another file chosen in the manual mode, not flashed.
        mouseClick(findChild(session, "manualTab"))
        tryCompare(session.modePage, "objectName", "firmwareManual")
        session.modePage.chooseFile(firmwareRig.writeFirmwareFile("chosen only.apj"))
        var verifySign = findChild(session, "verifySignButton")
        verify(verifySign.visible)
        verify(firmwareRig.connectVehicle())
        tryVerify(function() { return verifySign.enabled }, 10000)
        mouseClick(verifySign)
        waitLog(session, "Firmware signature: verify", 15000)
        verify(logText(session).indexOf("Firmware signature: verify success") >= 0, logText(session))
        verify(logText(session).indexOf("verify failed") < 0, logText(session))
        firmwareRig.disconnectVehicle()
        page.close()
    }

    // The whole FRAM image of the backup on the vehicle's SD card, put there
    // as the station puts it: "create FRAM File", then "send FRAM SD" over
    // the vehicle's file service.
    function sendWholeFram(session) {
        verify(firmwareRig.clearVehicleFram())
        mouseClick(findChild(session.browse, "createFramButton"))
        waitLog(session, "FRAM file created: ")
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        mouseClick(findChild(session.browse, "sendFramButton"))
        waitLog(session, "FRAM file sent to the vehicle's SD card.")
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        verify(firmwareRig.vehicleHoldsFram())
    }

    // "Flash FRAM" asks first, naming the backup in hand; Yes.
    function pressFlashFram(session, byCall) {
        if (byCall)
            session.browse.flashFram()
        else
            mouseClick(findChild(session.browse, "flashFramButton"))
        var question = findChild(session.browse, "framHandQuestion")
        tryCompare(question, "opened", true)
        question.okButtonClickSignal()
        tryCompare(question, "visible", false)
    }

    // "Flash FRAM" takes only the backup in hand, named in its question with
    // its drone, its time and its file: No sends nothing; with no backup in
    // hand (as after a restart) the FRAM file another step made is not
    // flashed, and nothing is asked; a backup taken in hand after the
    // question is not the one answered.
    function test_flashFramOnlyFromTheBackupInHand() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        sendWholeFram(session)
        mouseClick(findChild(session.browse, "flashFramButton"))
        var question = findChild(session.browse, "framHandQuestion")
        tryCompare(question, "opened", true)
        var words = question.messageDescription
        verify(words.indexOf("backup of drone " + MySerialPort.droneIdProperty + ", written ") >= 0, words)
        verify(/written \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(/.test(words), words)
        verify(words.indexOf("(" + firmwareRig.backupFileName() + ")") >= 0, words)
        firmwareRig.screenshot(question.contentItem, "flash-fram-question")
        question.cancelButtonClickSignal()
        tryCompare(question, "visible", false)
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        compare(firmwareRig.vehicleWords(), [])
        verify(logText(session).indexOf("Checking the FRAM file") < 0, logText(session))

        // Asked about the backup, answered after another file came in hand.
        mouseClick(findChild(session.browse, "flashFramButton"))
        tryCompare(question, "opened", true)
        verify(firmwareRig.takeCopyInHand())
        question.okButtonClickSignal()
        waitLog(session, "FRAM not flashed: the backup in hand is not the one you were asked about")
        compare(firmwareRig.vehicleWords(), [])

        // No backup in hand; the connection page's step made a FRAM file of
        // the flashed backup, and the card holds it.
        firmwareRig.dropBackupInHand()
        firmwareRig.markBackupFlashed()
        verify(firmwareRig.extractFlashedFram())
        session.browse.refreshBackupDrone()
        tryCompare(findChild(session.browse, "framBackupText"), "text", "No backup firmware file written in this run.")
        mouseClick(findChild(session.browse, "flashFramButton"))
        waitLog(session, "FRAM not flashed: no backup file of this run is in hand.")
        verify(!question.visible)
        compare(markOf(session, "FRAM not flashed: no backup file"), "statusFailed")
        compare(firmwareRig.vehicleWords(), [])
        verify(logText(session).indexOf("FRAM flashing completed") < 0, logText(session))
        firmwareRig.disconnectVehicle()
        page.close()
    }

    // "Flash FRAM" is off while the vehicle works on the last request: a
    // second press sends no second word.
    function test_flashFramOnceWhileWaiting() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        sendWholeFram(session)
        firmwareRig.setVehicleFramSilent(true)
        var words = firmwareRig.vehicleWords().length
        var button = findChild(session.browse, "flashFramButton")
        pressFlashFram(session)
        waitLog(session, "FRAM flash asked of the vehicle.")
        tryVerify(function() { return firmwareRig.vehicleWords().length === words + 1 }, 10000)
        verify(!button.enabled)
        mouseClick(button)
        session.browse.flashFram()
        firmwareRig.disconnectVehicle()
        waitLog(session, "The link to the drone closed before the FRAM was written.")
        compare(firmwareRig.vehicleWords().length, words + 1)
        firmwareRig.setVehicleFramSilent(false)
        page.close()
    }

    // "send FRAM SD" sends only what "create" made in this run: after a
    // "create" that found no FRAM image, the file an earlier run left is
    // not sent.
    function test_sendFramAfterAFailedCreateSendsNothing() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        verify(firmwareRig.leaveEarlierFramFile())
        verify(firmwareRig.spoilBackupFile())
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        verify(firmwareRig.clearVehicleFram())
        mouseClick(findChild(session.browse, "createFramButton"))
        waitLog(session, "FRAM file not created")
        mouseClick(findChild(session.browse, "sendFramButton"))
        waitLog(session, "FRAM file not sent")
        // Refused before anything went: no send was announced.
        verify(logText(session).indexOf("Sending the FRAM file") < 0, logText(session))
        verify(firmwareRig.ftpIdle())
        verify(!firmwareRig.vehicleHoldsFram())
        firmwareRig.disconnectVehicle()
        page.close()
    }

    // The Flash Firmware dialog opened over a link: once the link closes it
    // stops asking for a disconnect and looks for the board.
    function test_flashDialogFollowsTheLinkClosing() {
        verify(firmwareRig.connectVehicle())
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        waitLog(session, "All Skyhold connections to vehicles must be disconnected prior to firmware upgrade.")
        verify(!findChild(session.browse, "browseButton").enabled)
        firmwareRig.disconnectVehicle()
        waitLog(session, "Searching for bootloader.")
        tryVerify(function() { return findChild(session.browse, "browseButton").enabled }, 10000)
        verify(!session.linkBlocks)
        page.close()
    }

    // The cloud's failures in the log carry the failure mark.
    function test_cloudFailureLineIsMarkedFailed() {
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        FirmwareUploader.getUASFirmwareInfo(-1)
        waitLog(session, "Failed to download firmware info")
        compare(markOf(session, "Failed to download firmware info"), "statusFailed")
    }

    // The FRAM of a backup by hand while the vehicle is connected: each step
    // enabled, its label whole, its outcome in the log (an FTP refusal as a
    // failure); without the link the steps that need it are off.
    function test_flashDialogFramStepsOverTheLink() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        waitLog(session, "All Skyhold connections to vehicles must be disconnected prior to firmware upgrade.")
        var names = ["createFramButton", "sendFramButton", "flashFramButton"]
        var labels = ["create FRAM File", "send FRAM SD", "Flash FRAM"]
        for (var i = 0; i < names.length; ++i) {
            var button = findChild(session.browse, names[i])
            verify(button.enabled, names[i])
            compare(button.contentItem.text, labels[i])
            verify(!button.contentItem.truncated, names[i] + " cut")
        }
        firmwareRig.screenshot(page.contentItem, "flash-firmware-fram")

        mouseClick(findChild(session.browse, "createFramButton"))
        waitLog(session, "FRAM file created: ")
        // A link just opened lists the vehicle's folders first.
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        mouseClick(findChild(session.browse, "sendFramButton"))
        waitLog(session, "FRAM file sent to the vehicle's SD card.")
        verify(firmwareRig.vehicleHoldsFram())
        pressFlashFram(session)
        waitLog(session, "FRAM flashing completed.")
        compare(firmwareRig.framWrittenByVehicle(), "3000")
        verify(session.statusLog.logArea.text.indexOf("statusFailed.png") < 0)

        firmwareRig.refuseNextVehicleFile()
        mouseClick(findChild(session.browse, "sendFramButton"))
        waitLog(session, "FRAM file not sent: Nak received creating file")
        verify(session.statusLog.logArea.text.indexOf("statusFailed.png") >= 0)
        firmwareRig.screenshot(page.contentItem, "flash-firmware-fram-outcomes")

        firmwareRig.disconnectVehicle()
        tryCompare(findChild(session.browse, "sendFramButton"), "enabled", false)
        verify(!findChild(session.browse, "flashFramButton").enabled)
    }

    // With the connection page loaded as in the station: "create FRAM File"
    // writes the image and sends nothing; "Flash FRAM" asks the vehicle to
    // take it, shows its outcome in the log, opens no box and sends no reboot.
    function test_framStepsDoOnlyTheirStep() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        var page = openPage("FlashFirmwareDialog", true)
        var session = page.session
        var connection = window.connectionPage
        verify(connection !== null)
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        verify(firmwareRig.clearVehicleFram())
        var reboots = firmwareRig.vehicleCommandCount(246)

        mouseClick(findChild(session.browse, "createFramButton"))
        waitLog(session, "FRAM file created: ")
        verify(firmwareRig.ftpIdle(), "the image went on to the vehicle unasked")
        verify(!firmwareRig.vehicleHoldsFram())
        compare(firmwareRig.vehicleWords(), [])

        // The card holds no whole FRAM file of this backup yet: Flash FRAM
        // is refused in words and the vehicle is told nothing.
        pressFlashFram(session)
        waitLog(session, "FRAM not written: the FRAM file on the SD card holds 0 bytes, the backup's FRAM 3000")
        compare(markOf(session, "FRAM not written: the FRAM file on the SD card"), "statusFailed")
        compare(firmwareRig.vehicleWords(), [])

        mouseClick(findChild(session.browse, "sendFramButton"))
        waitLog(session, "FRAM file sent to the vehicle's SD card.")
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        verify(firmwareRig.vehicleHoldsFram())
        pressFlashFram(session)
        waitLog(session, "FRAM flashing completed.")
        verify(!findChild(connection, "framSuccessMessage").visible, "a box for a step that asked for none")
        compare(firmwareRig.vehicleCommandCount(246), reboots)
        compare(firmwareRig.vehicleWords(), [33])
        compare(firmwareRig.framWrittenByVehicle(), "3000")
        firmwareRig.disconnectVehicle()
    }

    // The connection page's FRAM dialog, as a confirmed connection opens it
    // after a backup firmware was flashed.
    function openFramDialog(connection) {
        connection.open()
        tryCompare(connection, "opened", true)
        var dialog = findChild(connection, "framDialog")
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }

    // The FRAM flash of the connection page after a backup firmware: the
    // image sent, flashed by the vehicle, then a question; only Yes sends
    // the reboot, and the box says what the vehicle answered.
    function test_connectionFramRebootsOnlyWhenAsked_data() {
        return [
            { tag: "no reboot", yes: false, result: 0, outcome: "" },
            { tag: "accepted", yes: true, result: 0,
              outcome: "The drone accepted the reboot command and is now rebooting." },
            { tag: "denied", yes: true, result: 2,
              outcome: "The drone did not reboot: The vehicle refused: reboot. Its answer: denied." }
        ]
    }
    function test_connectionFramRebootsOnlyWhenAsked(data) {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        makeWindow("Item", true)
        var connection = window.connectionPage
        connection.framFlashDelayMs = 50
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        verify(firmwareRig.clearVehicleFram())
        firmwareRig.markBackupFlashed()
        firmwareRig.setVehicleCommandResult(data.result)
        var reboots = firmwareRig.vehicleCommandCount(246)

        var dialog = openFramDialog(connection)
        mouseClick(findChild(dialog.contentItem, "framStartButton"))
        var question = findChild(connection, "framSuccessMessage")
        tryCompare(question, "opened", true, 15000)
        verify(firmwareRig.vehicleHoldsFram())
        compare(firmwareRig.framWrittenByVehicle(), "3000")
        compare(question.messageDescription,
                "FRAM flashing completed. Reboot the drone now to start it with the new FRAM?")
        compare(firmwareRig.vehicleCommandCount(246), reboots)
        firmwareRig.screenshot(question.contentItem, "fram-reboot-question")
        var outcome = findChild(connection, "framRebootOutcomeMessage")
        if (!data.yes) {
            question.cancelButtonClickSignal()
            tryCompare(question, "visible", false)
            verify(!outcome.visible)
            compare(firmwareRig.vehicleCommandCount(246), reboots)
        } else {
            question.okButtonClickSignal()
            tryCompare(outcome, "opened", true, 10000)
            compare(outcome.messageDescription, data.outcome)
            compare(firmwareRig.vehicleCommandCount(246), reboots + 1)
            firmwareRig.screenshot(outcome.contentItem, "fram-reboot-" + data.tag)
            outcome.okButtonClickSignal()
        }
        firmwareRig.setVehicleCommandResult(0)
        firmwareRig.disconnectVehicle()
    }

    // "Flash FRAM" ends in words however the vehicle ends it: a refusal, no
    // report within the wait, the link closed under it; each a failure.
    function test_flashDialogFramFlashOutcomes_data() {
        return [
            { tag: "no report", fault: "silent", line: "The drone did not report the FRAM written." },
            { tag: "link closed", fault: "link", line: "The link to the drone closed before the FRAM was written." }
        ]
    }
    function test_flashDialogFramFlashOutcomes(data) {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        firmwareRig.setCommandWait(data.fault === "silent" ? 300 : 0)
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        sendWholeFram(session)
        firmwareRig.setVehicleFramSilent(true)
        pressFlashFram(session)
        waitLog(session, "FRAM flash asked of the vehicle.")
        if (data.fault === "link")
            firmwareRig.disconnectVehicle()
        waitLog(session, data.line, 10000)
        compare(markOf(session, data.line), "statusFailed")
        verify(logText(session).indexOf("FRAM flashing completed.") < 0)
        firmwareRig.setCommandWait(0)
        firmwareRig.setVehicleFramSilent(false)
        firmwareRig.disconnectVehicle()
    }

    // The vehicle writes the FRAM it was asked to and falls silent before it
    // reports it, the link staying open: on the connection page's job and
    // on "Flash FRAM" by hand, the end says the flash is not confirmed
    // because the vehicle stopped answering, never that it failed or that
    // the link closed.
    function test_framFlashWithTheVehicleSilentAfterTheRequest_data() {
        return [
            { tag: "connection page", page: "connection",
              words: LocalStrings.getLocalTextValue("framFlashNotConfirmed") + "\n"
                     + LocalStrings.getLocalTextValue("framVehicleSilent") },
            { tag: "by hand", page: "hand", words: LocalStrings.getLocalTextValue("framNotConfirmedSilent") }
        ]
    }
    function test_framFlashWithTheVehicleSilentAfterTheRequest(data) {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        var shown = ""
        if (data.page === "connection") {
            makeWindow("Item", true)
            var connection = window.connectionPage
            connection.framFlashDelayMs = 50
            tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
            verify(firmwareRig.clearVehicleFram())
            firmwareRig.markBackupFlashed()
            firmwareRig.setSilentAfterFramWord(true)
            var dialog = openFramDialog(connection)
            mouseClick(findChild(dialog.contentItem, "framStartButton"))
            var box = findChild(connection, "framSuccessMessage")
            tryCompare(box, "opened", true, 20000)
            shown = box.messageDescription
            verify(!connection.framJob)
            box.okButtonClickSignal()
        } else {
            var page = openPage("FlashFirmwareDialog")
            var session = page.session
            tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
            sendWholeFram(session)
            firmwareRig.setSilentAfterFramWord(true)
            pressFlashFram(session)
            waitLog(session, "FRAM flash asked of the vehicle.")
            waitLog(session, data.words, 20000)
            verify(!session.browse.flashingFram)
            shown = logText(session).substring(logText(session).indexOf("FRAM flash asked of the vehicle."))
        }
        compare(firmwareRig.framWrittenByVehicle(), "3000")
        verify(firmwareRig.vehicleSilent(), "the vehicle is silent on a link still open")
        if (data.page === "connection")
            compare(shown, data.words)
        verify(shown.indexOf(LocalStrings.getLocalTextValue("framFlashFailed")) < 0, shown)
        verify(shown.indexOf(LocalStrings.getLocalTextValue("framLinkClosed")) < 0, shown)
        verify(shown.indexOf("closed") < 0 && shown.indexOf("failed") < 0, shown)
        firmwareRig.setSilentAfterFramWord(false)
        firmwareRig.disconnectVehicle()
    }

    // The connection page's FRAM job with the link closed before the vehicle
    // reported: the job ends with that failure, not a busy indicator for good.
    function test_connectionFramLinkClosedMidway() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        makeWindow("Item", true)
        var connection = window.connectionPage
        connection.framFlashDelayMs = 50
        tryVerify(function() { return firmwareRig.ftpIdle() }, 10000)
        firmwareRig.markBackupFlashed()
        firmwareRig.setVehicleFramSilent(true)
        var words = firmwareRig.vehicleWords().length
        var dialog = openFramDialog(connection)
        mouseClick(findChild(dialog.contentItem, "framStartButton"))
        // The flash word went out; the vehicle keeps silent.
        tryVerify(function() { return firmwareRig.vehicleWords().indexOf(33) >= 0 }, 15000)
        firmwareRig.disconnectVehicle()
        var box = findChild(connection, "framSuccessMessage")
        tryCompare(box, "opened", true, 10000)
        compare(box.messageDescription,
                "FRAM flashing failed.\nThe link to the drone closed before the FRAM was written.")
        verify(!connection.framJob)
        box.okButtonClickSignal()
        firmwareRig.setVehicleFramSilent(false)
    }

    // A backup asked with no vehicle on the link is refused at once, in
    // words; the percentage the last link's backup reached is not shown
    // for it, nor for the next one.
    function test_backupWithoutAVehicleIsRefusedAtOnce() {
        verify(firmwareRig.prepareBackup(false))
        firmwareRig.setBackupStopsHalfway(true)
        useFreshDrone()
        var page = openPage("FirmwareUpgrade")
        var automatic = page.session.modePage
        mouseClick(findChild(automatic, "backupFirmwareButton"))
        var dialog = automatic.backupDialog
        tryCompare(dialog, "opened", true)
        var percent = findChild(dialog.contentItem, "backupPercentText")
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        tryCompare(percent, "text", "50 %", 10000)
        firmwareRig.disconnectVehicle()
        var box = findChild(dialog, "backupResultMessage")
        tryCompare(box, "visible", true, 10000)
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        compare(MySerialPort.progress, 0)

        var words = firmwareRig.vehicleWords().length
        mouseClick(findChild(dialog.contentItem, "backupStartButton"))
        verify(box.visible, "no refusal at once")
        compare(findChild(box, "messageDescriptionText").text,
                "No vehicle is connected: the firmware backup was not started.")
        compare(findChild(dialog.contentItem, "backupStatusText").text,
                "No vehicle is connected: the firmware backup was not started.")
        verify(!percent.visible)
        compare(MySerialPort.progress, 0)
        verify(findChild(dialog.contentItem, "backupStartButton").enabled)
        compare(firmwareRig.vehicleWords().length, words)
        box.okButtonClickSignal()
        mouseClick(findChild(dialog.contentItem, "backupCancelButton"))
        tryCompare(dialog, "visible", false)
        firmwareRig.setBackupStopsHalfway(false)
    }

    // The connection confirmed: its first-use steps open the FRAM dialog of
    // a flashed backup.
    function openAsAfterAConnection(connection) {
        connection.open()
        tryCompare(connection, "opened", true)
        connection.firstUseSteps()
    }

    // The drone on the link in a walk row: the backup's own, another, none.
    function droneOfRow(vehicle) {
        return vehicle === "its" ? firmwareRig.cloudDrone() : vehicle === "other" ? firmwareRig.otherDrone() : ""
    }

    function connectRow(vehicle) {
        var drone = droneOfRow(vehicle)
        if (drone !== "") {
            verify(firmwareRig.connectVehicleAs(drone))
        } else {
            firmwareRig.disconnectVehicle()
            tryCompare(MySerialPort, "isPortOpen", false)
        }
        verify(firmwareRig.forgetVehicleFram())
        return drone
    }

    function framRefusal(backupDrone, drone) {
        return drone === "" ? "No vehicle is connected: the FRAM is not sent."
                            : "The FRAM of drone " + backupDrone + "'s backup is not written to drone " + drone
                              + ": only drone " + backupDrone + " takes it."
    }

    // The cloud's backup firmware flashed to a board through the cloud
    // session, as the operator does it, with no vehicle on the link: the
    // backup's record names `recordDrone` ("cloud": the cloud's drone; "":
    // none). The page stays open for the caller.
    function flashCloudBackup(recordDrone) {
        firmwareRig.disconnectVehicle()
        firmwareRig.forgetBackupFlashed()
        firmwareRig.serveBackupFirmware(9, recordDrone)
        var scans = firmwareRig.noBoardCount
        var page = openPage("FirmwareUpgrade")
        var session = page.session
        chooseCloudDrone(session.modePage)
        waitEmptyScan(scans)
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x", 9))
        waitLog(session, "Board ID: 9")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        return page
    }

    // The walk: the cloud's backup of a drone flashed to a board, then that
    // drone, another drone or none connected. The connection page's FRAM
    // dialog names the backup's drone, the board and the drone on the link;
    // only the backup's own drone takes its FRAM, the others are refused in
    // words naming both, and their SD card gets nothing.
    // The backup's drone is the one its own record names: the cloud may
    // serve another drone's backup for its drone, and a backup without a
    // record is flashed as firmware only.
    function test_framOfAFlashedBackupOnlyIntoItsDrone_data() {
        return [
            { tag: "its drone", vehicle: "its", served: "cloud" },
            { tag: "another drone", vehicle: "other", served: "cloud" },
            { tag: "no vehicle", vehicle: "", served: "cloud" },
            { tag: "the cloud serves another drone's backup", vehicle: "its", served: "other" },
            { tag: "the backup of the drone on the link, served for another", vehicle: "other", served: "other" },
            { tag: "a backup without its record", vehicle: "its", served: "" }
        ]
    }
    function test_framOfAFlashedBackupOnlyIntoItsDrone(data) {
        var backupDrone = data.served === "other" ? firmwareRig.otherDrone() : firmwareRig.cloudDrone()
        var page = flashCloudBackup(data.served === "other" ? backupDrone : data.served)
        var session = page.session
        if (data.served === "") {
            // Firmware only, said in the log with its mark.
            waitLog(session, "carries no valid record of the drone it was taken from")
            compare(markOf(session, "carries no valid record"), "statusFailed")
            verify(firmwareRig.flashHolds("cloud"))
            verify(!firmwareRig.backupFlashed())
        } else {
            verify(firmwareRig.backupFlashed())
        }
        var board = FirmUpHlpr.flashedBoard()
        verify(board !== "")
        page.close()
        tryCompare(page, "visible", false)
        firmwareRig.unplug()

        var drone = connectRow(data.vehicle)
        makeWindow("Item", true)
        var connection = window.connectionPage
        connection.framFlashDelayMs = 50
        openAsAfterAConnection(connection)
        var dialog = findChild(connection, "framDialog")
        if (data.served === "" || drone !== backupDrone) {
            // No FRAM is offered: a backup without a record has none, and
            // another drone (or none) is not the backup's. The vehicle gets
            // none; a backup's FRAM stays due for its own drone.
            verify(!dialog.visible)
            verify(!connection.framJob)
            verify(firmwareRig.vehicleHasNoFram())
            compare(firmwareRig.backupFlashed(), data.served !== "")
            firmwareRig.disconnectVehicle()
            return
        }
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog.contentItem, "framDroneText").text,
                "Backup firmware of drone " + backupDrone + ", flashed to " + board + ".\nConnected drone: "
                + (drone !== "" ? drone : "none (no vehicle is connected)"))
        verify(findChild(dialog.contentItem, "framDeclineButton").enabled)
        firmwareRig.screenshot(dialog.contentItem, "fram-dialog-" + data.tag.replace(" ", "-"))
        mouseClick(findChild(dialog.contentItem, "framStartButton"))
        var box = findChild(connection, "framSuccessMessage")
        tryCompare(box, "opened", true, 15000)
        compare(box.messageDescription,
                "FRAM flashing completed. Reboot the drone now to start it with the new FRAM?")
        verify(firmwareRig.vehicleHoldsFram())
        compare(firmwareRig.framWrittenByVehicle(), "3000")
        box.cancelButtonClickSignal()
        tryCompare(box, "visible", false)
        firmwareRig.disconnectVehicle()
    }

    // The FRAM of the cloud's backup from the connection page, each way the
    // file on the card or the drone can go wrong between the station's send
    // and the vehicle's write: a card that fills up part-way through the
    // send, the card's file cut, replaced or gone after it, the link lost,
    // another drone on the link. Only the whole file of the backup's drone
    // is written, "completed" only from the vehicle's report; every other
    // end is said in words in the page's box, the vehicle writes nothing
    // and the step stays due.
    function test_cloudFramOnlyTheWholeFileIntoItsDrone_data() {
        var notAsked = "The FRAM was not written: the drone was not asked to write it.\n"
        var cut = function(kept) {
            return notAsked + "FRAM not written: the FRAM file on the SD card holds " + kept
                    + " bytes, the backup's FRAM 3000 (a send that stopped part-way)."
                    + " Send the FRAM file to the SD card again."
        }
        var full = notAsked + "FRAM file not sent: Nak received, error: command failed"
        return [
            { tag: "the whole file", written: true },
            { tag: "send cut at 10 %", space: 10, kept: 300, words: full },
            { tag: "send cut at 50 %", space: 50, kept: 1500, words: full },
            { tag: "send cut at 99 %", space: 99, kept: 2970, words: full },
            { tag: "the card's file cut at 10 % after the send", card: "cut at 10 %", words: cut(300) },
            { tag: "the card's file cut at 50 % after the send", card: "cut at 50 %", words: cut(1500) },
            { tag: "the card's file cut at 99 % after the send", card: "cut at 99 %", words: cut(2970) },
            { tag: "a foreign file on the card", card: "another file",
              words: notAsked + "FRAM not written: the FRAM file on the SD card is not this backup's FRAM"
                     + " (its CRC differs). Send the FRAM file to the SD card again." },
            { tag: "no file on the card", card: "none",
              words: notAsked + "FRAM not written: the SD card holds no FRAM file. Send the FRAM file to the SD card first." },
            { tag: "the link lost between send and flash", between: "link",
              words: notAsked + "The link to the drone closed before the FRAM was written." },
            // The drone id answered anew beside the one just heard: the
            // station takes it as another vehicle, or, while both answers
            // stand, as two sharing the id. Either ends the job unwritten.
            { tag: "another drone on the link between send and flash", between: "other",
              words: notAsked + "Another vehicle took the link: nothing of the one before is kept",
              orWords: notAsked + "Two vehicles share system id 1: nothing is sent until one leaves" }
        ]
    }
    function test_cloudFramOnlyTheWholeFileIntoItsDrone(data) {
        var page = flashCloudBackup("cloud")
        verify(firmwareRig.backupFlashed())
        page.close()
        tryCompare(page, "visible", false)
        firmwareRig.unplug()

        connectRow("its")
        firmwareRig.setCardSpacePercent(data.space !== undefined ? data.space : -1)
        makeWindow("Item", true)
        var connection = window.connectionPage
        // Long enough for the case to step in between the send and the flash.
        connection.framFlashDelayMs = 3600000
        openAsAfterAConnection(connection)
        var dialog = findChild(connection, "framDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "framStartButton"))
        if (data.space !== undefined) {
            // The card took what fitted and refused the rest.
            tryVerify(function() { return firmwareRig.vehicleFramBytes() === data.kept && firmwareRig.ftpIdle() },
                      15000, "the card holds " + firmwareRig.vehicleFramBytes())
        } else {
            // The send ended: the whole file on the card, nothing asked yet.
            tryVerify(function() { return firmwareRig.vehicleHoldsFram() && firmwareRig.ftpIdle() }, 15000)
            verify(connection.framJob)
            verify(firmwareRig.vehicleWroteNoFram())
            if (data.card !== undefined)
                verify(firmwareRig.arrangeVehicleFram(data.card))
            if (data.between === "link") {
                firmwareRig.disconnectVehicle()
            } else if (data.between === "other") {
                verify(firmwareRig.tellAnotherDrone(firmwareRig.otherDrone()))
            }
            // The wait before the flash ends now.
            connection.framFlashDelayMs = 50
        }
        var box = findChild(connection, "framSuccessMessage")
        tryCompare(box, "opened", true, 15000)
        firmwareRig.screenshot(box.contentItem, "cloud-fram-" + data.tag.replace(/[ %']/g, "-"))
        if (data.written) {
            compare(box.messageDescription,
                    "FRAM flashing completed. Reboot the drone now to start it with the new FRAM?")
            verify(firmwareRig.vehicleWroteTheBackupsFram())
            verify(!firmwareRig.backupFlashed())
            box.cancelButtonClickSignal()
        } else {
            if (data.orWords !== undefined && box.messageDescription === data.orWords)
                compare(box.messageDescription, data.orWords)
            else
                compare(box.messageDescription, data.words)
            verify(firmwareRig.vehicleWroteNoFram())
            // Not written: still due for its own drone's next connection.
            verify(firmwareRig.backupFlashed())
            box.okButtonClickSignal()
        }
        tryCompare(box, "visible", false)
        verify(!connection.framJob)
        firmwareRig.setCardSpacePercent(-1)
        firmwareRig.disconnectVehicle()
    }

    // Another flash after the backup's ends its FRAM step, in the log: the
    // backup's own drone connected next is offered nothing.
    function test_otherFlashAfterTheBackupEndsItsFram() {
        var page = flashCloudBackup("cloud")
        var session = page.session
        verify(firmwareRig.backupFlashed())

        // The board runs the backup and is gone from the bootloader; a plain
        // firmware goes to it next.
        firmwareRig.serveFirmwareDeclaring("4.5.1")
        tryCompare(session, "flashing", false)
        firmwareRig.unplug()
        var flash = findChild(session, "flashButton")
        verify(flash.enabled)
        mouseClick(flash)
        waitLog(session, "Plug the board in over USB: the flash starts when its bootloader answers.")
        verify(firmwareRig.plugBoard("PX4 BL FMU v2.x", 9))
        waitLog(session, "is no longer due: another firmware is being flashed to")
        compare(markOf(session, "is no longer due"), "statusFailed")
        verify(!firmwareRig.backupFlashed())
        tryVerify(function() { return count(logText(session), "Upgrade complete") === 2 }, 30000, logText(session))
        verify(!firmwareRig.backupFlashed())
        page.close()
        tryCompare(page, "visible", false)
        firmwareRig.unplug()

        connectRow("its")
        makeWindow("Item", true)
        var connection = window.connectionPage
        openAsAfterAConnection(connection)
        verify(!findChild(connection, "framDialog").visible)
        verify(firmwareRig.vehicleHasNoFram())
        firmwareRig.disconnectVehicle()
    }

    // The FRAM dialog can be declined: nothing goes to the vehicle, and the
    // backup's FRAM stays due for the next connection.
    function test_framDialogCanBeDeclined() {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.prepareFram())
        verify(firmwareRig.forgetVehicleFram())
        firmwareRig.markBackupFlashed()
        makeWindow("Item", true)
        var connection = window.connectionPage
        openAsAfterAConnection(connection)
        var dialog = findChild(connection, "framDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "framDeclineButton"))
        tryCompare(dialog, "visible", false)
        verify(!connection.framJob)
        verify(firmwareRig.vehicleHasNoFram())
        verify(firmwareRig.backupFlashed())
        firmwareRig.disconnectVehicle()
    }

    // The same walk by hand: the backup this run wrote (the cloud's drone's)
    // through "create FRAM File", "send FRAM SD" and "Flash FRAM". The page
    // names the backup's drone; only that drone is sent and told to write
    // the FRAM, another or none is refused in words at each step.
    function test_framByHandOnlyIntoTheBackupsDrone_data() {
        return [
            { tag: "its drone", vehicle: "its" },
            { tag: "another drone", vehicle: "other" },
            { tag: "no vehicle", vehicle: "" }
        ]
    }
    function test_framByHandOnlyIntoTheBackupsDrone(data) {
        var backupDrone = firmwareRig.cloudDrone()
        verify(firmwareRig.connectVehicleAs(backupDrone))
        verify(firmwareRig.prepareFram())
        var drone = connectRow(data.vehicle)
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        compare(findChild(session.browse, "framBackupText").text, "FRAM of the backup of drone " + backupDrone)
        session.browse.createFram()
        waitLog(session, "FRAM file created: ")
        compare(findChild(session.browse, "framBackupText").text, "FRAM of the backup of drone " + backupDrone)
        session.browse.sendFram()
        if (data.vehicle === "its") {
            waitLog(session, "FRAM file sent to the vehicle's SD card.")
            pressFlashFram(session, true)
            waitLog(session, "FRAM flashing completed.")
            compare(firmwareRig.framWrittenByVehicle(), "3000")
            verify(session.statusLog.logArea.text.indexOf("statusFailed.png") < 0)
        } else {
            var why = framRefusal(backupDrone, drone)
            waitLog(session, "FRAM file not sent: " + why)
            verify(logText(session).indexOf("Sending the FRAM file") < 0, logText(session))
            verify(!session.browse.sendingFram)
            session.browse.flashFram()
            waitLog(session, "FRAM not flashed: " + why)
            verify(!session.browse.flashingFram)
            compare(markOf(session, "FRAM not flashed: "), "statusFailed")
            verify(firmwareRig.vehicleHasNoFram())
        }
        firmwareRig.disconnectVehicle()
        page.close()
    }

    // The backup's drone on the link, its FRAM file on the card, then it no
    // longer says who it is: "Flash FRAM" is never sent, and the page says
    // why within the proof's bound, as the outcome line does.
    function test_framFlashNotSentWhenTheVehicleDoesNotSayWhoItIs() {
        var backupDrone = firmwareRig.cloudDrone()
        verify(firmwareRig.connectVehicleAs(backupDrone))
        verify(firmwareRig.prepareFram())
        connectRow("its")
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        session.browse.createFram()
        waitLog(session, "FRAM file created: ")
        session.browse.sendFram()
        waitLog(session, "FRAM file sent to the vehicle's SD card.")
        firmwareRig.setAnswersWhoItIs(false)
        pressFlashFram(session, true)
        var line = "FRAM not flashed: "
        tryVerify(function() { return logText(session).indexOf(line) >= 0 },
                  2 * firmwareRig.proofBoundMs() + 2000, logText(session))
        var notSent = LocalStrings.getLocalTextValue("actionNotSentNoAnswer")
                .arg(LocalStrings.getLocalTextValue("cmdNameFramFlash"))
        verify(logText(session).indexOf(line + notSent) >= 0, logText(session))
        compare(markOf(session, line), "statusFailed")
        verify(!session.browse.flashingFram)
        compare(firmwareRig.vehicleWords().indexOf(33), -1)
        firmwareRig.disconnectVehicle()
        page.close()
    }

    // A vehicle that never said who it is, on a link that names the
    // backup's drone all the same (set outright, as a banner or the maker's
    // setting would name it): no word of the vehicle's. The FRAM steps
    // refuse it by the backup's own check, in words, before anything
    // reaches it: its card gets no FRAM file and it is told to flash none.
    function test_framNotForAVehicleThatNeverSaidWhoItIs() {
        var backupDrone = firmwareRig.cloudDrone()
        verify(firmwareRig.connectVehicleAs(backupDrone))
        verify(firmwareRig.prepareFram())
        verify(firmwareRig.connectUnidentifiedVehicle())
        verify(firmwareRig.clearVehicleFram())
        MySerialPort.droneIdProperty = backupDrone
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        session.browse.createFram()
        waitLog(session, "FRAM file created: ")
        var refusal = LocalStrings.getLocalTextValue("framDroneUnknown").arg(backupDrone)
        session.browse.sendFram()
        waitLog(session, LocalStrings.getLocalTextValue("framNotSent").arg(refusal))
        compare(markOf(session, refusal), "statusFailed")
        session.browse.flashFram()
        waitLog(session, LocalStrings.getLocalTextValue("framFlashNotDone").arg(refusal))
        verify(!findChild(session.browse, "framHandQuestion").visible)
        verify(firmwareRig.vehicleHeardAllSent())
        verify(!firmwareRig.vehicleHoldsFram())
        compare(firmwareRig.vehicleWords().indexOf(33), -1)
        firmwareRig.disconnectVehicle()
        page.close()
    }

    // Verify Sign judges what the flash wrote, after a good signature was
    // checked earlier in the run: a damaged signature (undecodable, half of
    // one) is no signature and sends nothing, never the earlier one; an
    // unsigned file is refused in words and sends nothing; a file replaced
    // after its flash is said, not judged.
    function test_verifySignJudgesWhatWasFlashed_data() {
        var none = "Firmware signature not checked: the file holds no valid signature."
        return [
            { tag: "good", kind: "good", line: "Firmware signature: verify success", good: true, blocks: 3 },
            { tag: "tampered", kind: "tampered", line: "Firmware signature: verify failed", blocks: 3 },
            { tag: "undecodable", kind: "undecodable", line: none, blocks: 0 },
            { tag: "short", kind: "short", line: none, blocks: 0 },
            { tag: "unsigned", kind: "unsigned", blocks: 0,
              line: "Firmware signature not checked: the file holds no signature; nothing was sent to the vehicle." },
            { tag: "replaced after the flash", kind: "unsigned", replaceWith: "good", blocks: 0,
              line: "Firmware signature not checked: the firmware file %1 changed after it was flashed." }
        ]
    }
    function test_verifySignJudgesWhatWasFlashed(data) {
        verify(firmwareRig.connectVehicle())
        verify(firmwareRig.verifyGoodFileEarlier())
        firmwareRig.disconnectVehicle()
        var page = openPage("FlashFirmwareDialog")
        var session = page.session
        var file = firmwareRig.writeSignedFirmwareFile("walk " + data.tag + ".apj", data.kind)
        session.browse.chooseFile(file)
        plugAfterEmptyScan("PX4 BL FMU v2.x")
        waitLog(session, "Found device")
        mouseClick(findChild(session, "flashButton"))
        waitLog(session, "Upgrade complete")
        if (data.replaceWith !== undefined)
            verify(firmwareRig.replaceFirmwareFile(file, data.replaceWith))
        verify(firmwareRig.connectVehicle())
        var verifySign = findChild(session, "verifySignButton")
        tryVerify(function() { return verifySign.enabled }, 10000)
        firmwareRig.clearKeyBlocks()
        mouseClick(verifySign)
        var line = data.line.replace("%1", firmwareRig.localPath(file))
        waitLog(session, line, 15000)
        compare(markOf(session, line), data.good ? "statusCheck" : "statusFailed")
        if (!data.good)
            verify(logText(session).indexOf("verify success") < 0, logText(session))
        tryVerify(function() { return firmwareRig.keyBlockCount() === data.blocks }, 10000)
        firmwareRig.disconnectVehicle()
        page.close()
    }
}
