import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import FlightNotificationsLib 1.0
import FlightNotificationListLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// What the operator sees on the notification page: the day's rows of the
// chosen drone newest on top, the kinds, the action log and the download,
// over the station's notification store in a temporary folder.
Item {
    id: root
    width: 1600
    height: 1000

    SignalSpy {
        id: refills
        target: FlightNotificationList
        signalName: "modelReset"
    }

    StationCase {
        id: testCase
        name: "NotificationPage"
        when: windowShown

        property var page: null

        function initTestCase() {
            FlightNotifications.addFlightLogs("d1", "Alpha", "Warnings", "", "Low battery")
            FlightNotifications.addFlightLogs("d2", "Bravo", "Warnings", "", "GPS glitch")
            FlightNotifications.addFlightLogs("d1", "", "Flight", "", "Vehicle armed")
            FlightNotifications.addFlightLogs("d9", "Zulu", "Custom", "", "Other drone's own")
            MySerialPort.droneIdProperty = "d1"
            GCSLogs.logAction("Compass is calibrated successfully")
            var component = Qt.createComponent("qrc:/Notification.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = component.createObject(root)
            page.open()
            tryCompare(page, "opened", true)
        }

        function child(name) {
            return Waits.child(testCase, page.contentItem, name, 2)
        }

        function shownTexts() {
            var list = child("notificationList")
            var texts = []
            for (var i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                list.currentIndex = i
                texts.push(findChild(list.currentItem, "notificationText").text)
            }
            return texts
        }

        function chooseDrone(index) {
            var selector = child("droneSelector")
            selector.currentIndex = index
            selector.activated(index)
        }

        // The chooser lists the store's drones (not the registry's) after
        // every drone; a drone's rows carry its id, most without a name.
        function test_1_rowsNewestOnTop() {
            var selector = child("droneSelector")
            compare(selector.count, 4)
            compare(selector.currentText, LocalStrings.getLocalTextValue("notifAllDrones"))
            compare(selector.model, [LocalStrings.getLocalTextValue("notifAllDrones"), "Alpha", "Bravo", "Zulu"])
            tryCompare(child("notificationList"), "count", 4)
            compare(shownTexts(), ["Other drone's own", "Vehicle armed", "GPS glitch", "Low battery"])
            var list = child("notificationList")
            list.currentIndex = 0
            var details = findChild(list.currentItem, "notificationDetails").text
            verify(/^\d{4}-\d\d-\d\d    \d\d:\d\d:\d\d$/.test(details), details)
            compare(findChild(list.currentItem, "notificationText").textFormat, Text.PlainText)
            verify(!child("noNotifications").visible)
        }

        function test_2_kinds_data() {
            return [
                // Alpha's rows of the kind only.
                { tag: "Flight", button: "kindFlight", texts: ["Vehicle armed"] },
                { tag: "Warnings", button: "kindWarnings", texts: ["Low battery"] },
                { tag: "NPNT", button: "kindNPNT", texts: [] },
                { tag: "All", button: "kindAll", texts: ["Vehicle armed", "Low battery"] }
            ]
        }

        function test_2_kinds(data) {
            chooseDrone(1)
            compare(child("droneSelector").currentText, "Alpha")
            mouseClick(child(data.button))
            compare(page.currentKind, data.tag)
            compare(shownTexts(), data.texts)
            compare(child("noNotifications").visible, data.texts.length === 0)
        }

        // Changing the drone keeps the kind.
        function test_3_otherDroneWithKind() {
            mouseClick(child("kindFlight"))
            chooseDrone(2)
            compare(shownTexts(), [])
            verify(child("noNotifications").visible)
            mouseClick(child("kindWarnings"))
            compare(shownTexts(), ["GPS glitch"])
            chooseDrone(0)
            compare(page.currentKind, "Warnings")
            compare(shownTexts(), ["GPS glitch", "Low battery"])
            mouseClick(child("kindAll"))
        }

        function test_4_actionLog() {
            var list = child("actionLogList")
            compare(list.count, 1)
            list.currentIndex = 0
            var entry = list.currentItem
            verify(entry.text.indexOf("Compass is calibrated successfully") > 0, entry.text)
            verify(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ /.test(entry.text), entry.text)
            compare(entry.textFormat, Text.PlainText)
        }

        function test_5_download() {
            verify(child("downloadButton").visible)
            var folder = bench.folderUrl("with space")
            page.exportTo(folder)
            var outcome = findChild(page, "downloadOutcome")
            tryCompare(outcome, "visible", true)
            // The words say what the file holds: every row, how many, where.
            var csv = bench.readFile(folder)
            var rows = csv.split("\n").filter(function(l) { return l !== "" }).length - 1
            var words = page.exportedWords()
            compare(outcome.messageDescription, words)
            verify(words.indexOf(String(rows) + " notifications") > 0, words)
            var filtered = page.selectedDrone() !== "" || page.currentKind !== "All"
            compare(words.indexOf("not only those the view shows") > 0, filtered)
            verify(csv.indexOf("DroneId,DroneName,Type,FlightId,TextLog,Date and Time\n") === 0, csv)
            verify(csv.indexOf("Vehicle armed") > 0)
            outcome.okButtonClickSignal()
            tryCompare(outcome, "visible", false)

            // A view of one kind: the same whole file, said as more than shown.
            page.chooseKind("Warnings")
            page.exportTo(folder)
            tryCompare(outcome, "visible", true)
            verify(outcome.messageDescription.indexOf("not only those the view shows") > 0,
                   outcome.messageDescription)
            compare(bench.readFile(folder), csv)
            outcome.okButtonClickSignal()
            tryCompare(outcome, "visible", false)
            page.chooseKind("All")

            page.exportTo(bench.unusableFolderUrl())
            tryCompare(outcome, "visible", true)
            compare(outcome.messageDescription, LocalStrings.getLocalTextValue("notifExportFailed"))
            outcome.okButtonClickSignal()
        }

        // Opening the page reads the store once: one refill of the list.
        function test_5b_oneReadWhenOpened() {
            page.close()
            tryCompare(page, "opened", false)
            refills.clear()
            page.open()
            tryCompare(page, "opened", true)
            compare(refills.count, 1)
            compare(shownTexts(), ["Other drone's own", "Vehicle armed", "GPS glitch", "Low battery"])
        }

        // A store that cannot be used is said on the page, in the store's
        // words, not shown as a day without notifications; the page reads
        // the rows again once it can.
        function test_5c_storeNotUsable_data() {
            return [
                { tag: "lock file is a folder", fault: "lock folder", words: "is a folder, not a lock file" },
                { tag: "another user's store", fault: "other user",
                  words: "belongs to the user root and cannot be written by this one" },
                { tag: "another user's open store", fault: "other user open",
                  words: "and another station has it open now" }
            ]
        }

        function test_5c_storeNotUsable(data) {
            var problem = child("storeProblem")
            verify(!problem.visible)
            var cannot = bench.spoil(data.fault)
            if (cannot !== "") {
                bench.mend(data.fault)
                skip(cannot)
            }
            page.refresh()
            bench.mend(data.fault)
            verify(problem.visible)
            verify(problem.text.indexOf(LocalStrings.getLocalTextValue("notifStoreNotOpen").arg("")) === 0,
                   problem.text)
            verify(problem.text.indexOf(data.words) > 0, problem.text)
            compare(problem.textFormat, Text.PlainText)
            compare(child("notificationList").count, 0)
            verify(!child("noNotifications").visible)
            verify(!child("downloadButton").visible)

            page.refresh()
            verify(!problem.visible)
            compare(shownTexts(), ["Other drone's own", "Vehicle armed", "GPS glitch", "Low battery"])
        }

        function test_6_screenshot() {
            if (bench.shotDir() === "")
                skip("no SKYHOLD_SHOT_DIR")
            wait(200)
            var image = grabImage(root.parent)
            image.save(bench.shotDir() + "/notification.png")
        }
    }
}
