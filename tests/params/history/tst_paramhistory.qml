import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import DroneParamMonitorLib 1.0
import SerialPortLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// The parameter-history page over the real back end and the simulated
// vehicle: the drone's tracking file as the cloud left it, an update pass
// against the vehicle's values, then the rows with their columns, the
// search (typed), the clear button and the refresh.
StationCase {
    id: testCase
    name: "ParameterHistoryPage"
    when: windowShown
    width: 1200
    height: 800

    property var page: null
    readonly property string trackingFile: JSON.stringify({ DroneParam: [
        { paramId: "FRAME_CLASS", paramName: "Frame Class", currentVal: "2.00", PreviousVal: "1.00", Time: "2025-01-01 10:00:00" },
        { paramId: "RTL_ALT", paramName: "Return(RTL) Altitude", currentVal: "1400.00", PreviousVal: "1300.00", Time: "2025-01-01 10:00:00" },
        { paramId: "LAND_SPEED", paramName: "Land Speed", currentVal: "50.00", PreviousVal: "40.00", Time: "2025-01-02 11:00:00" }
    ]})

    property var stage: null

    // The page in a window of its own, as the configuration window shows it.
    Component {
        id: stageComponent
        Window {
            width: 1200
            height: 800
            visible: true
        }
    }

    function init() {
        verify(historyBench.startVehicle("AB12"))
        verify(historyBench.writeTrackingFile("AB12", trackingFile))
        // As the sign-in, the configuration window and its navigation do.
        DroneParamMonitor.readStaticParamJson()
        DroneParamMonitor.readDroneParamfromJson()
        DroneParamMonitor.updateParamIntoList()

        load()
    }

    function load() {
        stage = createTemporaryObject(stageComponent, testCase)
        verify(stage !== null)
        var component = Qt.createComponent("qrc:/Setup/FirmwareFlasher/DroneParamList.qml")
        compare(component.status, Component.Ready, component.errorString())
        page = createTemporaryObject(component, stage.contentItem, { width: stage.width, height: stage.height })
        verify(page !== null)
        waitForRendering(page)
    }

    function cleanup() {
        historyBench.stopVehicle()
        historyBench.applyTheme(false)
    }

    function child(name) {
        return Waits.child(testCase, page, name, 2)
    }

    function rowTexts(id) {
        var row = child("row_" + id)
        var texts = []
        for (var i = 0; i < row.children[0].children.length; ++i) {
            var cell = row.children[0].children[i]
            if (cell.text !== undefined)
                texts.push(cell.text)
        }
        return texts
    }

    function typeText(text) {
        // Typed keys go to the active window.
        stage.requestActivate()
        tryVerify(function () { return stage.active })
        var field = child("searchField")
        field.forceActiveFocus()
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function shoot(tag) {
        if (historyBench.shotDir() === "")
            return
        wait(50)
        grabImage(page).save(historyBench.shotDir() + "/" + tag + ".png")
    }

    // Without a drone id the history has no drone to belong to: the page
    // says why its columns stay empty.
    function test_saysWhyWithoutADroneId() {
        var note = child("noDroneIdNote")
        tryCompare(note, "visible", false)
        MySerialPort.droneIdProperty = ""
        tryCompare(note, "visible", true)
        compare(note.text, "No drone id from the vehicle yet: the history of the tracked parameters shows once the vehicle has sent its id.")
    }

    function test_columnsAndRows() {
        compare(child("column_paramHistColParameter").text, "Parameter")
        compare(child("column_paramHistColDateTime").text, "Date-Time")
        compare(child("column_paramHistColPrevious").text, "Previous")
        compare(child("column_paramHistColCurrent").text, "Current")
        // The tracked parameters the vehicle reported, sorted by display
        // name; a tracked name it never reported has no row.
        compare(child("historyList").count, DroneParamMonitor.rowCount())
        compare(child("historyList").count, 6)
        compare(child("noRows").visible, false)
        tryVerify(function () { return findChild(page, "row_COMPASS_USE") !== null })
        verify(findChild(page, "row_RNGFND1_MSGBYTE") === null)
        verify(findChild(page, "row_AVOID_ALT") === null)
        compare(child("historyList").itemAtIndex(0).objectName.indexOf("row_"), 0)
        shoot("history-light")
    }

    function test_darkTheme() {
        historyBench.applyTheme(true)
        load()
        child("searchField").text = "return"
        compare(child("historyList").count, 1)
        compare(rowTexts("RTL_ALT")[3], "1500.00")
        shoot("history-dark")
    }

    function test_searchShowsTheRecordedChanges() {
        typeText("  return")
        tryCompare(child("historyList"), "count", 1)
        var rtl = rowTexts("RTL_ALT")
        compare(rtl[0], "Return(RTL) Altitude")
        // The vehicle holds 1500: changed from the file's 1400 at the pass.
        compare(rtl[2], "1400.00")
        compare(rtl[3], "1500.00")
        verify(rtl[1] !== "2025-01-01 10:00:00")

        child("searchField").text = "frame class"
        compare(child("historyList").count, 1)
        compare(rowTexts("FRAME_CLASS").slice(2), ["2.00", "1.00"])

        // Unchanged on the vehicle: the file's history stands, time included.
        child("searchField").text = "LAND SPEED"
        compare(child("historyList").count, 1)
        compare(rowTexts("LAND_SPEED"), ["Land Speed", "2025-01-02 11:00:00", "40.00", "50.00"])

        // Parameter ids are not searched.
        child("searchField").text = "RTL_ALT"
        compare(child("historyList").count, 0)
        compare(child("noRows").visible, true)
    }

    function test_clearAndRefresh() {
        var all = child("historyList").count
        typeText("compass")
        tryVerify(function () { return child("historyList").count > 0 && child("historyList").count < all })
        mouseClick(child("clearButton"))
        compare(child("searchField").text, "")
        compare(child("historyList").count, all)

        child("searchField").text = "compass use"
        compare(child("historyList").count, 3)
        mouseClick(child("refreshButton"))
        compare(child("searchField").text, "")
        compare(child("historyList").count, all)
    }
}
