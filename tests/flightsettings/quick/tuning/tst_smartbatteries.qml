import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import "../../../qml"

// The smart-battery list page over the real back end and the simulated
// vehicle on TCP: the vehicle's SMART_BATTERY_INFO (4 cells, weight 0x5A50)
// and BATTERY_STATUS for ids 0 and 1 give two panels, each with its four
// real cells (not the fourteen fields), charge 80 % and health 90 %; a
// BATTERY_STATUS alone (placeholders, no SMART_BATTERY_INFO) shows only the
// figures it really carries, "Not available" for the rest.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        name: "SmartBatteries"
        when: windowShown

        property var page: null

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle({ "BATT_MONITOR": 4 }))
            var component = Qt.createComponent("qrc:/Safety/I2CSmartBatt.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
        }

        function test_twoBatteries() {
            compare(findChild(page, "batteryPanel_0"), null)
            verify(bench.sendSmartBatteries(2))
            for (var i = 0; i < 2; ++i) {
                tryVerify(function() { return findChild(page, "batteryPanel_" + i) !== null })
                var panel = findChild(page, "batteryPanel_" + i)
                compare(panel.batteryId, i)
                // One numbering with the monitor rows: id 0 is "Battery 1".
                compare(findChild(panel, "batteryTitle").text, "Battery " + (i + 1))
                compare(panel.voltages.length, 14)
                compare(panel.realCells.length, 4)
                verify(findChild(panel, "cell_3") !== null)
                compare(findChild(panel, "cell_4"), null)
                var figures = findChild(panel, "batteryFigures").text
                verify(figures.indexOf("Cells: 4") >= 0, figures)
                verify(figures.indexOf("Charge: 80 %") >= 0, figures)
                verify(figures.indexOf("Health: 90 %") >= 0, figures)
            }
            compare(findChild(page, "batteryPanel_2"), null)
        }

        function test_onlyFiguresSent_data() {
            var na = "Not available"
            return [
                { tag: "placeholders only", cells: [], current: -1, temperature: 32767,
                  figures: "Cells: " + na + "   Charge: " + na + "   Health: " + na
                           + "\nCycles: " + na + "   Depth of discharge: " + na
                           + "\nVoltage: " + na + "   Current: " + na + "   Temperature: " + na },
                { tag: "three cells, current and temperature", cells: [4000, 4010, 4020], current: 1234,
                  temperature: 2500,
                  figures: "Cells: " + na + "   Charge: " + na + "   Health: " + na
                           + "\nCycles: " + na + "   Depth of discharge: " + na
                           + "\nVoltage: 12.03 V   Current: 12.34 A   Temperature: 25.0 \u00b0C" }
            ]
        }

        function test_onlyFiguresSent(data) {
            verify(bench.sendBatteryStatus(5, data.cells, data.current, data.temperature))
            var panel = null
            tryVerify(function() { panel = findChild(page, "batteryPanel_0"); return panel !== null })
            compare(panel.batteryId, 5)
            compare(findChild(panel, "batteryFigures").text, data.figures)
            compare(panel.realCells.length, data.cells.length)
        }

        // Pictures of the list (a second monitor the list has no entry for)
        // with a battery that sent only placeholders and one that sent
        // everything, at both screen sizes in both themes, when asked for.
        function test_shots_data() {
            var rows = []
            var sizes = [[1366, 768], [1920, 1080]]
            for (var d = 0; d < 2; ++d)
                for (var z = 0; z < sizes.length; ++z)
                    rows.push({ tag: (d ? "dark " : "light ") + sizes[z][0], dark: d === 1,
                                width: sizes[z][0], height: sizes[z][1] })
            return rows
        }

        function test_shots(data) {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            bench.applyTheme(data.dark)
            bench.setScreen(data.width, data.height)
            tables.updateValueInDatabase("BATT_MONITOR", 7)
            tables.updateValueInDatabase("BATT2_MONITOR", 4)
            tables.updateValueInDatabase("BATT3_MONITOR", 7)
            var component = Qt.createComponent("qrc:/Safety/I2CSmartBatt.qml")
            var shown = createTemporaryObject(component, stage, { width: data.width, height: data.height })
            shown.refresh()
            verify(bench.sendSmartBatteries(1))
            verify(bench.sendBatteryStatus(5, [], -1, 32767))
            tryVerify(function() { return findChild(shown, "batteryPanel_1") !== null })
            var saved = false
            shown.grabToImage(function(result) {
                saved = result.saveToFile(bench.shotDir() + "/smart-batteries-" + (data.dark ? "dark-" : "light-")
                                          + data.width + ".png")
            })
            tryVerify(function() { return saved })
            tables.updateValueInDatabase("BATT2_MONITOR", 0)
            tables.updateValueInDatabase("BATT3_MONITOR", 0)
            bench.applyTheme(false)
            bench.setScreen(0, 0)
        }

        // A refresh empties the list; the next messages fill it again.
        function test_refresh() {
            verify(bench.sendSmartBatteries(1))
            tryVerify(function() { return findChild(page, "batteryPanel_0") !== null })
            page.refresh()
            compare(findChild(page, "batteryPanel_0"), null)
            verify(bench.sendSmartBatteries(1))
            tryVerify(function() { return findChild(page, "batteryPanel_0") !== null })
        }
    }
}
