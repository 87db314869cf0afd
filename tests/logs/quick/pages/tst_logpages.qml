import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import LogDownloadControllerLib 1.0
import FileManagerLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// What the operator sees on the log analyser page, in the "Bin Files" dialog
// and on the log list tab page, against the simulated vehicle.
Item {
    id: root
    width: 1366
    height: 768

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    StationCase {
        id: testCase
        name: "LogPages"
        when: windowShown

        property var page: null

        function init() {
            LogDownloadController.cancel()
            bench.setLogFault("")
        }

        function sizeRoot(w, h) {
            bench.setScreen(w, h)
            root.width = w
            root.height = h
        }

        function cleanup() {
            if (page)
                page.destroy()
            page = null
            sizeRoot(1366, 768)
            bench.setScreen(0, 0)
            bench.setBandwidth(0)
            bench.applyTheme(false)
        }

        function load(path) {
            var component = Qt.createComponent(path)
            compare(component.status, Component.Ready, component.errorString())
            page = component.createObject(root, { width: root.width, height: root.height })
            verify(page)
            return page
        }

        function child(parentItem, name) {
            return Waits.child(testCase, parentItem, name, 2)
        }

        function dialog() {
            return child(page, "binfilesMessageBox")
        }

        // Pressed as an operator presses it: once it is enabled. When it
        // stays disabled, the failure says what it waits for.
        function clickButton(item) {
            Waits.untilEnabled(testCase, item, 10000, function() { return buttonReport(item) })
            item.clicked()
        }

        // The vehicle's list read: its request ended, with these rows. The
        // end first: the rows an earlier case left in the list are no answer.
        function listRead(list, rows) {
            Waits.until(testCase, function() {
                return !LogDownloadController.requestingList && list.count === rows
            }, 10000, rows + " rows of the vehicle's list", function() { return buttonReport(null) })
        }

        // What the list's buttons wait for (rows of the vehicle's list, no
        // download running), the link's state and the controller's.
        function buttonReport(item) {
            var words = []
            var box = page ? findChild(page, "binfilesMessageBox") : null
            if (box)
                words.push("dialog: visible " + box.visible + ", rows " + box.hasRows + ", busy " + box.busy
                           + ", outcome \"" + box.outcome + "\"")
            var list = page ? findChild(page, "binFileList") : null
            if (list)
                words.push("list count " + list.count)
            return words.concat([bench.linkReport()]).join("; ")
        }

        // The window's content with its overlay (where the dialogs are) saved
        // under SKYHOLD_SHOT_DIR; nothing without it.
        function shoot(name) {
            if (bench.shotDir() === "")
                return
            var saved = false
            root.Window.window.contentItem.grabToImage(function(result) {
                saved = result.saveToFile(bench.shotDir() + "/" + name + ".png")
            })
            tryVerify(function() { return saved })
        }

        function cellText(list, row, column) {
            var view = child(list, "binListView")
            view.positionViewAtIndex(row, ListView.Contain)
            var rowItem = child(view, "binRow_" + row)
            return child(rowItem, "binCell_" + column).text
        }

        function test_1_page() {
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            compare(child(page, "selectFileLabel").text, text("selectfile"))
            compare(child(page, "downloadbinfile").textBtn, text("downloadLogFile"))
            compare(child(page, "browseButton").textBtn, text("brows"))
            compare(child(page, "downloadbinfile").isActive, false)
            compare(child(page, "browseButton").isActive, true)
            compare(child(page, "loganalyserSelectTextEdit").enabled, false)
            verify(child(page, "loganalyserSelectText").visible)
            compare(child(page, "loganalyserSelectText").text, text("plzChooseFile"))
            for (var i = 0; i < 7; ++i) {
                var note = child(page, "note_" + i)
                verify(note.text.indexOf(text("logAnalyserNote" + (i + 1))) >= 0, note.text)
                verify(text("logAnalyserNote" + (i + 1)).length > 20)
            }
            tryCompare(child(page, "logAnalyserPicture"), "status", Image.Ready)
            verify(child(page, "customPlot"))
        }

        function test_1_hintReadsInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }

        // "Please choose a file" stands out from the field it sits on.
        function test_1_hintReadsInBothThemes(data) {
            bench.applyTheme(data.dark)
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            var hint = child(page, "loganalyserSelectText").color
            var field = child(page, "loganalyserSelectTextEdit").background.color
            bench.applyTheme(false)
            verify(Math.abs(hint.hslLightness - field.hslLightness) > 0.3, hint + " on " + field)
        }

        function test_2_notConnectedOffersConnection() {
            bench.disconnectVehicle()
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            var shown = serialPortDialog.shown
            child(page, "downloadbinfile").clicked()
            var box = child(page, "serialPortNotConnectedMessage")
            tryCompare(box, "visible", true)
            compare(box.messageDescription, text("serialPortNotConnected"))
            verify(!dialog().visible)
            box.okButtonClickSignal()
            tryCompare(box, "visible", false)
            compare(serialPortDialog.shown, shown + 1)
        }

        function test_3_armedRefuses() {
            verify(bench.connectVehicle())
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            bench.setArmed(true)
            tryVerify(function () { return UIUpdater.getFlightArmedDisArmedStatus() === "ARMED" }, 10000)
            child(page, "downloadbinfile").clicked()
            var box = child(page, "onArmedMessagebox")
            tryCompare(box, "visible", true)
            compare(box.messageDescription, text("armedWarning"))
            verify(!dialog().visible)
            box.okButtonClickSignal()
            bench.setArmed(false)
            tryVerify(function () { return UIUpdater.getFlightArmedDisArmedStatus() === "DISARMED" }, 10000)
        }

        // An empty list leaves Download disabled.
        function test_4_emptyList() {
            verify(bench.connectVehicle())
            bench.setLogs(0)
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            tryCompare(dialog(), "opened", true)
            compare(child(dialog().contentItem, "binFileTitle").text, text("binFile"))
            tryCompare(LogDownloadController, "requestingList", false, 10000)
            compare(child(dialog().contentItem, "binFileList").count, 0)
            verify(!child(dialog().contentItem, "binDownloadButton").enabled)
            child(dialog().contentItem, "binCancelButton").clicked()
            tryCompare(dialog(), "visible", false)
        }

        // An untouched list downloads its first log; then the signature
        // question, the waiting text and the signature with its file.
        function test_5_downloadAndSign() {
            verify(bench.connectVehicle())
            bench.setLogs(3)
            bench.setSignature("abc")
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            tryCompare(dialog(), "opened", true)
            var list = child(dialog().contentItem, "binFileList")
            listRead(list, 3)
            compare(cellText(list, 0, 0), "1")
            compare(cellText(list, 1, 2), "2_LogFile")
            compare(cellText(list, 0, 1), "2023-11-14 22:13:20")
            compare(cellText(list, 2, 3), "2 kB")
            compare(cellText(list, 0, 4), "Available")
            var download = child(dialog().contentItem, "binDownloadButton")
            var box = child(dialog(), "binSignatureBox")
            // Before the download: where it will go, and nothing "saved".
            compare(child(dialog().contentItem, "binSaveFolder").text,
                    "Downloaded logs will be saved in: " + bench.downloadsFolder())
            verify(!box.visible)
            clickButton(download)
            tryCompare(box, "visible", true, 20000)
            compare(cellText(list, 0, 4), "Downloaded")
            compare(cellText(list, 1, 4), "Available")
            var folder = LogDownloadController.logSavedDirectory()
            compare(folder, bench.downloadsFolder())
            // "saved" once the log is in the folder; the question names
            // that file and what it asks of the vehicle.
            // An earlier case's log 1 in the folder stays: this one takes the
            // next free name, and the question names the one taken.
            var saved = LogDownloadController.lastSavedFile()
            verify(saved.indexOf(folder + "/1_LogFile") === 0 && saved.slice(-4) === ".bin", saved)
            verify(bench.readFile(saved) !== "<missing>")
            compare(box.messageDescription, "Log file is saved: " + saved + "\n\n" + text("logSignDwnldMsg"))
            verify(box.messageDescription.indexOf("sign") > 0)
            compare(box.sts, 1)
            verify(download.enabled)
            box.okButtonClickSignal()
            verify(box.messageDescription.indexOf(text("logSignWait")) > 0)
            tryCompare(box, "sts", 2, 10000)
            // Beside its own log, under its name.
            var sig = saved.slice(0, -4) + ".sig"
            compare(box.messageDescription, "Signature : abc\nFile save at : " + sig)
            compare(bench.readFile(sig), "abc")
            box.okButtonClickSignal()
            tryCompare(box, "visible", false)
            shoot("bin-files")
            child(dialog().contentItem, "binCancelButton").clicked()
        }

        // The second row chosen, then a failed signature shown as such.
        function test_6_failedSignature() {
            verify(bench.connectVehicle())
            bench.setLogs(2)
            bench.setSignature("")
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            var list = child(dialog().contentItem, "binFileList")
            listRead(list, 2)
            list.selectRow(1)
            clickButton(child(dialog().contentItem, "binDownloadButton"))
            var box = child(dialog(), "binSignatureBox")
            tryCompare(box, "visible", true, 20000)
            compare(cellText(list, 1, 4), "Downloaded")
            box.okButtonClickSignal()
            tryCompare(box, "sts", 2, 10000)
            compare(box.messageDescription, "Signature : Failed to calculate signature")
            compare(bench.signatureRequests(522) > 0, true)
            box.okButtonClickSignal()
            child(dialog().contentItem, "binCancelButton").clicked()
        }

        // The scan icon without a link offers the connection dialog.
        function test_7_scanWithoutLink() {
            verify(bench.connectVehicle())
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            tryCompare(dialog(), "opened", true)
            bench.disconnectVehicle()
            var shown = serialPortDialog.shown
            dialog().scan()
            var box = child(dialog(), "binNotConnected")
            tryCompare(box, "visible", true)
            box.okButtonClickSignal()
            compare(serialPortDialog.shown, shown + 1)
            dialog().hide()
        }

        // The tab page: the list without its date column, a download and
        // the signature question.
        function test_8_tabPage() {
            verify(bench.connectVehicle())
            bench.setLogs(2)
            bench.setSignature("tab-sig")
            load("qrc:/Setup/LogAnalysis/LogListBinFile.qml")
            var list = child(page, "binFileList")
            tryCompare(list, "count", 2, 10000)
            compare(list.showDate, false)
            compare(child(page, "binfileNoteLabel").text, text("binfileNoteLabel"))
            compare(child(page, "binSaveFolder").text, "Downloaded logs will be saved in: " + bench.downloadsFolder())
            tryCompare(LogDownloadController, "requestingList", false, 10000)
            list.selectRow(0)
            clickButton(child(page, "binDownloadButton"))
            var box = child(page, "binSignatureBox")
            tryCompare(box, "visible", true, 20000)
            box.okButtonClickSignal()
            tryCompare(box, "sts", 2, 10000)
            verify(box.messageDescription.indexOf("Signature : tab-sig") === 0, box.messageDescription)
            shoot("log-list")
            box.okButtonClickSignal()
        }

        // The boot log's signature after its download: "Yes" twice asks
        // twice and keeps the waiting text; then the signature and its file.
        function test_9_bootLogSignature() {
            verify(bench.connectVehicle())
            bench.setSignature("boot-sig")
            bench.setSilent(515, true)
            load("qrc:/DroneDetailWin.qml")
            var box = child(page, "bootLogSignature")
            var before = bench.signatureRequests(515)
            box.prepare()
            verify(!box.visible)
            FileManager.bootlogDownloadComplete()
            tryCompare(box, "visible", true)
            compare(box.messageDescription, text("bootlogDownSucee") + "\n\n" + text("postBootlogSigMsg"))
            compare(box.sts, 1)
            box.okButtonClickSignal()
            var waiting = "\n" + text("bootLogSignWait")
            compare(box.messageDescription, waiting)
            box.okButtonClickSignal()
            compare(box.messageDescription, waiting)
            tryVerify(function () { return bench.signatureRequests(515) === before + 2 }, 10000)
            verify(box.visible)
            bench.setSilent(515, false)
            box.okButtonClickSignal()
            tryCompare(box, "sts", 2, 10000)
            compare(box.messageDescription, "Signature : boot-sig\nFile save at : "
                    + bench.downloadsFolder() + "/BootLogs_File.sig")
            compare(bench.readFile(bench.downloadsFolder() + "/BootLogs_File.sig"), "boot-sig")
            box.okButtonClickSignal()
            tryCompare(box, "visible", false)
        }

        // A list the vehicle does not answer is said in words, not left
        // as an empty list; a list answered later clears the words.
        function test_10_unansweredListSaid() {
            verify(bench.connectVehicle())
            bench.setLogs(2)
            bench.setLogFault("silent")
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            tryCompare(dialog(), "opened", true)
            var list = child(dialog().contentItem, "binFileList")
            tryCompare(LogDownloadController, "requestingList", false, 10000)
            var problem = child(list, "binListProblem")
            tryCompare(problem, "visible", true)
            compare(problem.text, text("logListUnanswered"))
            compare(list.count, 0)
            bench.setLogFault("")
            dialog().scan()
            listRead(list, 2)
            compare(problem.visible, false)
            child(dialog().contentItem, "binCancelButton").clicked()
        }

        // A download that fails (the vehicle repeats one bin) stops the
        // busy indicator and gives the controls back, with the row's
        // "Error".
        function test_11_failedDownloadStopsSpinning() {
            verify(bench.connectVehicle())
            bench.setLogs(1)
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            var list = child(dialog().contentItem, "binFileList")
            listRead(list, 1)
            bench.setLogFault("sameBin")
            var download = child(dialog().contentItem, "binDownloadButton")
            clickButton(download)
            var busy = child(dialog().contentItem, "binBusy")
            verify(busy.visible)
            tryCompare(busy, "visible", false, 30000)
            bench.setLogFault("")
            compare(cellText(list, 0, 4), "Error")
            // The reason in words, as onboard-logs says it: not only "Error".
            compare(child(dialog().contentItem, "binSaveFolder").text,
                    text("logDownloadFailed") + "the vehicle sent nothing new for 6 s (only data already received)")
            verify(download.enabled)
            verify(!child(dialog(), "binSignatureBox").visible)
            child(dialog().contentItem, "binCancelButton").clicked()
        }

        function test_12_columnsReadWhole_data() {
            return [{ tag: "1366x768 light", w: 1366, h: 768, dark: false },
                    { tag: "1366x768 dark", w: 1366, h: 768, dark: true },
                    { tag: "1920x1080 light", w: 1920, h: 1080, dark: false },
                    { tag: "1920x1080 dark", w: 1920, h: 1080, dark: true }]
        }

        // Every column of the list holds its header and its texts whole,
        // the status of a running download among them, side by side inside
        // the list's frame.
        function test_12_columnsReadWhole(data) {
            verify(bench.connectVehicle())
            bench.setLogs(3)
            bench.applyTheme(data.dark)
            sizeRoot(data.w, data.h)
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            tryCompare(dialog(), "opened", true)
            var list = child(dialog().contentItem, "binFileList")
            listRead(list, 3)
            // The vehicle sends slowly, so the running status is on the row.
            bench.setBandwidth(600)
            clickButton(child(dialog().contentItem, "binDownloadButton"))
            var view = child(list, "binListView")
            // The row's cells are made anew at every change of its texts.
            tryVerify(function() { return cellText(list, 0, 4).indexOf("/s)") > 0 }, 10000)
            var status = child(child(view, "binRow_0"), "binCell_4")
            var headerRow = child(list, "binListHeader")
            var right = 0
            for (var c = 0; c < 5; ++c) {
                var head = child(headerRow, "binHeader_" + c)
                verify(head.visible, head.text)
                verify(head.implicitWidth <= head.width, head.text + " in " + head.width)
                verify(head.x >= right - 0.5, head.text + " starts at " + head.x + " before " + right)
                right = head.x + head.width
                for (var r = 0; r < 3; ++r) {
                    var cell = child(child(view, "binRow_" + r), "binCell_" + c)
                    // Measured, not read from the cell's last layout: the
                    // running row is made anew as its status counts.
                    verify(cell.implicitWidth <= cell.width, "row " + r + ": " + cell.text + " in " + cell.width)
                    compare(cell.width, head.width)
                }
            }
            verify(right <= headerRow.width + 0.5, right + " past " + headerRow.width)
            // The busy mark keeps off the rows.
            var busy = child(dialog().contentItem, "binBusy")
            verify(busy.visible)
            var mark = busy.mapToItem(list, 0, 0)
            verify(mark.y + busy.height <= 0 || mark.y >= list.height, "busy mark at " + mark.y + " over the list")
            verify(headerRow.mapToItem(list, right, 0).x <= list.width)
            // Room for the status of a log of hundreds of megabytes.
            var widest = Qt.createQmlObject('import QtQuick 2.15; Text { visible: false; text: "999,999 kB (99,999 kB/s)" }', list)
            widest.font.pixelSize = status.font.pixelSize
            verify(widest.implicitWidth <= status.width, widest.implicitWidth + " in " + status.width)
            widest.destroy()
            shoot("bin-files-" + data.w + "x" + data.h + "-" + (data.dark ? "dark" : "light"))
            bench.setBandwidth(0)
        }

        // The link ends under a download or a signature question: a vehicle
        // that fell silent is said as such (the link is still open, and it
        // comes back without Connect); a pulled link says connect again.
        function test_13_linkEndSaysHowItEnded_data() {
            return [
                { tag: "silent during the download", how: "silent", stage: "download",
                  words: "logDownloadVehicleSilent" },
                { tag: "pulled during the download", how: "pull", stage: "download",
                  words: "logDownloadLinkClosed" },
                { tag: "silent at the signature question", how: "silent", stage: "signature",
                  words: "logSignAwaitReturn" },
                { tag: "pulled at the signature question", how: "pull", stage: "signature",
                  words: "logSignLinkClosed" },
                { tag: "Disconnect at the signature question", how: "disconnect", stage: "signature",
                  words: "logSignLinkClosed" }
            ]
        }

        function test_13_linkEndSaysHowItEnded(data) {
            // A link of its own: nothing an earlier case asked is still
            // under way on it.
            bench.disconnectVehicle()
            verify(bench.connectVehicle())
            bench.setLogs(1)
            bench.setSignature("abc")
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            child(page, "downloadbinfile").clicked()
            var list = child(dialog().contentItem, "binFileList")
            listRead(list, 1)
            var box = child(dialog(), "binSignatureBox")
            var saveFolder = child(dialog().contentItem, "binSaveFolder")
            if (data.stage === "download") {
                bench.setLogFault("noData")
                clickButton(child(dialog().contentItem, "binDownloadButton"))
                verify(child(dialog().contentItem, "binBusy").visible)
                bench.endLink(data.how)
                tryCompare(dialog(), "busy", false, 10000)
                compare(saveFolder.text, text(data.words))
            } else {
                clickButton(child(dialog().contentItem, "binDownloadButton"))
                tryCompare(box, "sts", 1, 20000)
                bench.endLink(data.how)
                // A silent vehicle may come back on the link still open:
                // the box waits for it (the cases above).
                tryCompare(box, "sts", data.how === "silent" ? 3 : 2, 10000)
                compare(box.messageDescription, data.how === "silent" ? text(data.words).arg(box.returnWaitMs / 1000)
                                                                      : text(data.words))
                box.okButtonClickSignal()
                tryCompare(box, "visible", false)
            }
            verify(text(data.words) !== data.words)
            compare(bench.linkOpen(), data.how === "silent")
            if (data.how === "silent") {
                verify(bench.answerAgain())
                // Back: what the line said is over, and it goes.
                if (data.stage === "download")
                    tryCompare(saveFolder, "text", text("logWillBeSaved") + LogDownloadController.defaultDownloadFolder())
            }
            bench.setLogFault("")
            child(dialog().contentItem, "binCancelButton").clicked()
        }


        // The vehicle falls silent while the signature question is on
        // screen. The box says it waits for that vehicle, in one box. The
        // same vehicle proven back: the question again in that box, and the
        // list fills by itself. Any other end: the question ends in its
        // own words, once, and nothing of the next vehicle fills the list
        // under it.
        function test_14_silenceAtTheSignatureQuestion_data() {
            return [
                { tag: "the same vehicle back", back: "same", words: "" },
                // Its stream and a late answer of who it is come before its
                // heartbeat; Yes a while after its return still signs.
                { tag: "the same vehicle back, heard before its heartbeat", back: "sameHeardFirst", words: "",
                  yesAfterMs: 2000 },
                { tag: "another vehicle back", back: "other", words: "logSignOtherVehicle" },
                { tag: "the same vehicle restarted", back: "restarted", words: "logSignOtherVehicle" },
                { tag: "nothing comes back", back: "none", words: "logSignNoReturn" },
                { tag: "Disconnect while it is waited for", back: "disconnect", words: "logSignLinkClosed" },
                // The tab page lists again at every parameter download.
                { tag: "tab page, the same vehicle back", back: "same", words: "", tab: true },
                { tag: "tab page, another vehicle back", back: "other", words: "logSignOtherVehicle", tab: true }
            ]
        }

        function test_14_silenceAtTheSignatureQuestion(data) {
            bench.disconnectVehicle()
            verify(bench.connectVehicle())
            bench.setLogs(2)
            bench.setSignature("again")
            var host
            if (data.tab) {
                host = load("qrc:/Setup/LogAnalysis/LogListBinFile.qml")
            } else {
                load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
                child(page, "downloadbinfile").clicked()
                host = dialog()
            }
            var list = child(host, "binFileList")
            listRead(list, 2)
            // The second log: the question asked again is about it, not
            // about whatever row the list has when it fills again.
            list.selectRow(1)
            var box = child(host, "binSignatureBox")
            box.returnWaitMs = 2000
            clickButton(child(host, "binDownloadButton"))
            tryCompare(box, "sts", 1, 20000)
            var question = box.messageDescription
            var signs = bench.signatureRequests(522)
            bench.tellClock()
            tryVerify(function() { return bench.clockHeard() }, 10000)

            bench.endLink("silent")
            tryCompare(box, "sts", 3, 10000)
            verify(box.visible)
            compare(box.shownText, text("logSignAwaitReturn").arg(2))
            // It waits: its one button drops the question, nothing says to
            // ask again.
            verify(!child(box, "messageCancelButton").visible)
            // The vehicle's list went with it, in the same step as the box
            // changed; the view counts its rows when it lays them out, in
            // the frame that shows the box: read once it did.
            compare(LogDownloadController.model.count, 0)
            var view = child(list, "binListView")
            tryVerify(function() { return !isPolishScheduled(view) }, 10000)
            compare(list.count, 0)
            var requests = bench.listRequests()

            if (data.back === "disconnect") {
                bench.disconnectVehicle()
            } else if (data.back !== "none") {
                verify(bench.comeBack(data.back))
            }
            if (data.back.indexOf("same") === 0) {
                tryCompare(box, "sts", 1, 10000)
                verify(box.visible)
                compare(box.shownText, text("logSignAskedAgain") + "\n\n" + question)
                verify(child(box, "messageCancelButton").visible)
                // The list is back with no scan pressed.
                listRead(list, 2)
                verify(bench.listRequests() > requests)
                compare(child(list, "binListProblem").visible, false)
                if (data.yesAfterMs)
                    wait(data.yesAfterMs)
                // Its Yes signs the log it named.
                box.okButtonClickSignal()
                tryCompare(box, "sts", 2, 10000)
                // The log's signature beside the log, whatever name the log
                // took.
                var sig = LogDownloadController.lastSavedFile().slice(0, -4) + ".sig"
                compare(box.messageDescription, "Signature : again\nFile save at : " + sig)
                compare(bench.readFile(sig), "again")
            } else {
                tryCompare(box, "sts", 2, 10000)
                verify(box.visible)
                compare(box.shownText, data.back === "none" ? text(data.words).arg(2) : text(data.words))
                verify(text(data.words) !== data.words)
                verify(!child(box, "messageCancelButton").visible)
                // Its Ok only closes; nothing was asked of anyone.
                box.okButtonClickSignal()
                tryCompare(box, "visible", false)
                compare(bench.signatureRequests(522), signs)
                // No list under the question's end: not the next vehicle's,
                // not one asked of nobody.
                if (data.back !== "none" && data.back !== "disconnect")
                    verify(bench.drained())
                compare(list.count, 0)
                compare(bench.listRequests(), requests)
            }
            box.hide()
            child(host, "binCancelButton").clicked()
        }

        function test_9_shot() {
            if (bench.shotDir() === "")
                skip("no SKYHOLD_SHOT_DIR")
            load("qrc:/LogAnalyzer/LogAnalysisWin.qml")
            wait(200)
            shoot("log-analyser")
        }
    }
}
