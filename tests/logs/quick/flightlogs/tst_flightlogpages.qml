import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import "../../../qml"

// What the operator sees of the flight records in the root window: the list
// with its total, a row opening the flight's status page with its charts and
// table filled, each row's own download, and the two download messages.
StationCase {
    id: testCase
    name: "FlightLogPages"
    when: windowShown

    property var window: null

    function init() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
        // Nothing in the station leads to the list yet: the test pushes it.
        stack().push(stack().flightLogs)
        tryVerify(function() { return window.getCurrentViewName() === "FlightLogs" && !stack().busy })
    }

    function stack() {
        return findChild(window, "mainStackView")
    }

    function listPage() {
        return findChild(window, "FlightLogs")
    }

    function rows() {
        return findChild(listPage(), "logsListView")
    }

    function row(i) {
        var list = rows()
        list.positionViewAtIndex(i, 0)
        var found = null
        for (var c = 0; c < list.contentItem.children.length; ++c) {
            var item = list.contentItem.children[c]
            if (item.objectName === "viewListRect" && item.flightId === ["F7", "F71"][i])
                found = item
        }
        verify(found !== null, "row " + i)
        return found
    }

    // The series are no items: they are found through their chart.
    function series(status, name) {
        var charts = ["rollChartView", "altChartView", "batteryChartView"]
        for (var c = 0; c < charts.length; ++c) {
            var chart = findChild(status, charts[c])
            for (var i = 0; i < chart.count; ++i) {
                if (chart.series(i).objectName === name)
                    return chart.series(i)
            }
        }
        verify(false, name)
    }

    function openRow(i) {
        mouseClick(findChild(row(i), "logsMouseArea"))
        tryVerify(function() { return window.getCurrentViewName() === "FlightStatusLogs" && !stack().busy })
        return findChild(window, "FlightStatusLogs")
    }

    function test_1_listWithTotal() {
        compare(findChild(listPage(), "pageTitle").text, "Flight Logs")
        compare(findChild(listPage(), "totalFlightsLabel").text, "Total Flights: 2")
        verify(rows().clip)
        compare(rows().count, 2)
        var first = row(0)
        compare(findChild(first, "timeValueLabel").text, "9 Jan 2020 9:05:07 AM")
        compare(findChild(first, "typeValueLabel").text, "9 Jan 2020 9:05:09 AM")
        compare(findChild(first, "detailsValueLabel").text, "12")
        compare(findChild(first, "detailsValueLabel").textFormat, Text.PlainText)
        compare(findChild(first, "downloadButton1").text, "Download")
        compare(findChild(row(1), "detailsValueLabel").text, "13")
        compare(listPage().uuid, "")
    }

    function test_2_openingARowShowsItsFlight() {
        var status = openRow(0)
        compare(listPage().uuid, "F7")
        compare(rows().currentIndex, 0)
        compare(findChild(status, "pageTitle").text, "Flight Status Logs")
        var roll = series(status, "rollLineSeries")
        tryCompare(roll, "count", 3)
        compare(roll.name, "Roll")
        compare(series(status, "pitchLineSeries").count, 3)
        compare(series(status, "yawLineSeries").count, 3)
        compare(series(status, "altlineSeries").count, 3)
        compare(series(status, "batteryLineSeries").count, 3)
        compare(roll.at(1).y, 5)
        compare(series(status, "altlineSeries").at(2).y, 15)
        compare(series(status, "batteryLineSeries").at(0).x, 1.5)
        compare(status.count, 3)
        compare(status.altmin_y, 10)
        compare(status.altmax_y, 20)
        compare(status.rollmin_y, -8)
        compare(status.rollmax_y, 9)
        compare(status.batterymin_y, 15.5)
        compare(status.batterymax_y, 16.5)
        compare(status.distmax_y, 4)
        compare(findChild(status, "batteryChartView").title, "Distance/Battery")
        var table = findChild(status, "logsListView")
        compare(table.count, 3)
        table.currentIndex = 0
        var cells = table.currentItem.cells
        compare(cells, ["9:05:07 AM", "2/1/3", "10", "300", "54.680000", "25.280000", "16.5"])
        // A row whose fields came quoted shows the values alone.
        var rowsShown = table.model
        table.model = ["\"12.5\",\"16\",\"54.68\",\"25.28\",12,0.8,\"1\",\"2\",GUIDED,\"300\",3,1.2,\"9:05:07 AM\""]
        table.currentIndex = 0
        compare(table.currentItem.cells, ["9:05:07 AM", "2/1/3", "12.5", "300", "54.68", "25.28", "16"])
        table.model = rowsShown

        // Back to the list and into the other flight: nothing of F7 stays.
        stack().pop()
        tryVerify(function() { return window.getCurrentViewName() === "FlightLogs" && !stack().busy })
        status = openRow(1)
        compare(listPage().uuid, "F71")
        tryCompare(series(status, "altlineSeries"), "count", 2)
        compare(series(status, "rollLineSeries").count, 2)
        compare(findChild(status, "logsListView").count, 2)
        compare(status.count, 2)
    }

    // The words of a copy: the outcome, then each file taken, in the
    // chosen folder under the name it got there.
    function compareSaved(message, text, folder, names) {
        var lines = message.messageDescription.split("\n")
        compare(lines[0], text)
        var dir = folder.toString().replace(/^file:\/\//, "")
        var taken = []
        for (var i = 1; i < lines.length; ++i) {
            var slash = lines[i].lastIndexOf("/")
            compare(lines[i].substring(0, slash), dir)
            taken.push(lines[i].substring(slash + 1))
        }
        compare(taken.sort(), names)
    }

    function test_3_eachRowCopiesItsOwnFlight() {
        openRow(0)
        stack().pop()
        tryVerify(function() { return window.getCurrentViewName() === "FlightLogs" && !stack().busy })
        compare(listPage().uuid, "F7")

        var other = row(1)
        mouseClick(findChild(other, "downloadButton1"))
        var chooser = findChild(other, "fileDialog1Loader")
        verify(chooser.item !== null)
        compare(chooser.item.selectFolder, true)
        chooser.item.close()

        var folder = bench.folderUrl("my flights")
        other.copyTo(folder)
        compare(bench.filesIn(folder), ["F71_flightdata.csv", "F71_teledata.csv"])
        var message = findChild(listPage(), "fileSavedMessage")
        tryCompare(message, "visible", true)
        compareSaved(message, "File downloaded successfully.", folder, ["F71_flightdata.csv", "F71_teledata.csv"])
        message.okButtonClickSignal()
        tryCompare(message, "visible", false)
    }

    function test_4_messages_data() {
        return [
            { tag: "desktop", android: false, text: LocalStrings.getLocalTextValue("fileDwnSucc") },
            { tag: "Android", android: true, text: LocalStrings.getLocalTextValue("fileDwnlSucinDoc") }
        ]
    }

    function test_4_messages(data) {
        compare(listPage().androidBuild, false)
        listPage().androidBuild = data.android
        var folder = bench.folderUrl("out " + data.tag)
        row(0).copyTo(folder)
        compare(bench.filesIn(folder), ["F7_flightdata.csv", "F7_teledata.csv"])
        var message = findChild(listPage(), "fileSavedMessage")
        tryCompare(message, "visible", true)
        compareSaved(message, data.text, folder, ["F7_flightdata.csv", "F7_teledata.csv"])
        message.okButtonClickSignal()
        tryCompare(message, "visible", false)
    }

    function test_5_screenshots_data() {
        return [ { tag: "light", dark: false }, { tag: "dark", dark: true } ]
    }

    function test_5_screenshots(data) {
        if (bench.shotDir() === "")
            skip("no SKYHOLD_SHOT_DIR")
        bench.setDarkTheme(data.dark)
        // Pages made from now on take the theme.
        init()
        wait(300)
        var shot = grabImage(window.contentItem)
        shot.save(bench.shotDir() + "/flightlogs-" + data.tag + ".png")
        var status = openRow(0)
        tryCompare(series(status, "altlineSeries"), "count", 3)
        wait(300)
        shot = grabImage(window.contentItem)
        shot.save(bench.shotDir() + "/flightstatus-" + data.tag + ".png")
        var flick = findChild(status, "statusFlickable")
        flick.contentY = flick.contentHeight - flick.height
        wait(300)
        shot = grabImage(window.contentItem)
        shot.save(bench.shotDir() + "/flightstatus-table-" + data.tag + ".png")
        bench.setDarkTheme(false)
    }
}
