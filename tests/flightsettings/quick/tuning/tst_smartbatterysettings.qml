import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import LocalStringsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The smart-battery list's monitor settings over the real back end and the
// simulated vehicle on TCP: rows up to the last battery with a smart
// monitor, Add up to nine rows, bound controls (the vehicle's values, empty
// and closed for a name it lacks, its word after a write it did not take),
// Update writing the changed names only, Reset of the last row (asked first,
// naming the battery failsafe lost; the writes that change something, then
// the reboot), Reboot asked first, both refused while the vehicle is armed,
// and nothing written while the link is closed.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "SmartBatterySettings"
        when: windowShown

        property var page: null

        // Batteries 1 and 3 smart, the others disabled; every battery's
        // monitor, address and bus are on the vehicle, as the rows write
        // them: a name the vehicle never reported would not be sent at all.
        function vehicleParams() {
            var params = {}
            for (var b = 0; b < 9; ++b) {
                var prefix = b === 0 ? "BATT_" : "BATT" + (b + 1) + "_"
                params[prefix + "MONITOR"] = b === 0 ? 7 : (b === 2 ? 40 : 0)
                params[prefix + "I2C_ADDR"] = b === 0 ? 11 : 0
                params[prefix + "I2C_BUS"] = b === 0 ? 1 : 0
            }
            return params
        }

        function init() {
            var params = vehicleParams()
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(params))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var name in params)
                tables.updateValueInDatabase(name, params[name])
            var component = Qt.createComponent("qrc:/Safety/I2CSmartBatt.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function value(name) {
            tables.readFromDatabase(name)
            return tables.getParamValue()
        }

        function message() {
            var box = child("smartBatteryMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function test_rowsFromTheSurveys() {
            compare(page.batteryRows.count, 3)
            compare(child("addrField_0").text, "11")
            compare(child("busField_0").text, "1")
            compare(child("addrField_0").enabled, true)
            // CAN-BMS is no choice of this list: nothing chosen, fields dimmed.
            compare(child("monitorBox_2").currentIndex, -1)
            compare(child("addrField_2").enabled, false)
            compare(child("resetButton_2").visible, true)
            compare(child("resetButton_0").visible, false)
        }

        // A monitor this list has no entry for reads as the vehicle's value
        // with the meaning the Power tab and the external sensors give it,
        // never "Disabled", and an Update of another row leaves it alone.
        function test_unlistedMonitorSaysItsMeaning_data() {
            return [
                { tag: "analog V and I", code: 4, shown: "Vehicle: 4 (Analog V & I)" },
                { tag: "CAN-BMS", code: 40, shown: "Vehicle: 40 (CAN-BMS)" },
                { tag: "a code no table holds", code: 99, shown: "Vehicle: 99" }
            ]
        }

        function test_unlistedMonitorSaysItsMeaning(data) {
            var params = vehicleParams()
            params["BATT2_MONITOR"] = data.code
            bench.disconnectVehicle()
            verify(bench.connectVehicle(params))
            page.refresh()
            bench.clearReceived()
            compare(page.batteryRows.count, 3)
            var box = child("monitorBox_1")
            compare(box.currentIndex, -1)
            compare(box.displayText, data.shown)
            compare(child("addrField_1").enabled, false)
            child("addrField_0").text = "12"
            child("updateRowsButton").clicked()
            message()
            compare(writes(), ["BATT_I2C_ADDR=12"])
            compare(value("BATT2_MONITOR"), data.code)
            bench.disconnectVehicle()
        }

        function test_addUpToNine() {
            for (var i = 0; i < 10; ++i)
                child("addButton").clicked()
            compare(page.batteryRows.count, 9)
            compare(child("addButton").enabled, false)
        }

        function choose(name, index) {
            var box = child(name)
            box.currentIndex = index
            box.activated(index)
        }

        // Only the names the operator changed go out; an Update with nothing
        // changed sends nothing and says so, never a success.
        function test_updateWritesChangedNamesOnly() {
            child("addButton").clicked()
            choose("monitorBox_1", 1)
            child("addrField_1").text = "12"
            child("updateRowsButton").clicked()
            compare(message(), "Parameters are sent to device")
            compare(writes(), ["BATT2_MONITOR=7", "BATT2_I2C_ADDR=12"])
            bench.clearReceived()
            child("updateRowsButton").clicked()
            compare(message(), LocalStrings.getLocalTextValue("nothingChanged"))
            compare(writes(), [])
        }

        function test_badFieldWritesNothing() {
            child("busField_0").text = "abc"
            child("addButton").clicked()
            child("updateRowsButton").clicked()
            compare(message(), "Battery 1 I2C Bus is incorrect. Please enter a value within [Min 0 - Max 3].")
            compare(writes(), [])
        }

        // A vehicle without BATT_I2C_ADDR/BUS: the fields are empty and
        // closed, never "0" to be typed over, and an Update sends nothing
        // (BATT_MONITOR 7 unchanged is not sent again).
        function test_namesTheVehicleLacksAreClosed() {
            bench.disconnectVehicle()
            verify(bench.connectVehicle({ "BATT_MONITOR": 7 }))
            page.refresh()
            compare(child("monitorBox_0").currentIndex, 1)
            for (var f of ["addrField_0", "busField_0"]) {
                compare(child(f).text, "", f)
                compare(child(f).enabled, false, f)
            }
            bench.clearReceived()
            child("updateRowsButton").clicked()
            compare(message(), LocalStrings.getLocalTextValue("nothingChanged"))
            compare(writes(), [])
            bench.disconnectVehicle()
        }

        // A write the vehicle does not confirm: the field goes back to the
        // vehicle's value, and the message names it.
        function test_unconfirmedWriteShowsTheVehiclesValue() {
            bench.setEchoWaitMs(300)
            var component = Qt.createComponent("qrc:/Safety/I2CSmartBatt.qml")
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            page.refresh()
            bench.ignoreWrites()
            bench.clearReceived()
            child("addrField_0").text = "12"
            child("updateRowsButton").clicked()
            var text = message()
            verify(text.indexOf("BATT_I2C_ADDR") >= 0, text)
            compare(writes(), ["BATT_I2C_ADDR=12"])
            tryCompare(child("addrField_0"), "text", "11")
            bench.setEchoWaitMs(3000)
            bench.disconnectVehicle()
        }

        // Reset turns the monitoring off and reboots: it asks first, naming
        // both; the answer given (Yes through the box's own accept, which
        // weighs the link it was asked on).
        function answerReset(yes) {
            child("resetButton_2").clicked()
            var question = child("smartBatteryResetQuestion")
            tryCompare(question, "opened", true)
            var asked = question.messageDescription
            verify(asked.indexOf("battery monitoring off: no battery failsafe for Battery 3") >= 0, asked)
            verify(asked.indexOf("reboots the vehicle") >= 0, asked)
            if (yes)
                question.answerOk()
            else
                question.cancelButtonClickSignal()
            tryCompare(question, "opened", false)
        }

        function test_resetLastRow() {
            answerReset(true)
            tryVerify(function() {
                return bench.commandsSoFar().some(function(c) { return c.command === 246 && c.param1 === 1 })
            })
            compare(value("BATT3_I2C_ADDR"), 0)
            compare(value("BATT3_I2C_BUS"), 0)
            compare(value("BATT3_MONITOR"), 0)
            compare(child("monitorBox_2").currentIndex, 0)
            // Only what changed went out: address and bus were 0 already.
            compare(writes(), ["BATT3_MONITOR=0"])
        }

        // The reboot after Reset waits for the vehicle's echo of the three
        // writes: a vehicle that never echoes them is not rebooted, and the
        // page says so.
        function test_resetRebootsOnlyAfterTheEchoes_data() {
            return [{ tag: "echoed", ignore: false }, { tag: "never echoed", ignore: true }]
        }

        function test_resetRebootsOnlyAfterTheEchoes(data) {
            bench.setEchoWaitMs(300)
            var component = Qt.createComponent("qrc:/Safety/I2CSmartBatt.qml")
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            page.refresh()
            if (data.ignore)
                bench.ignoreWrites()
            bench.clearReceived()
            answerReset(true)
            var text = message()
            var rebooted = function() {
                return bench.commandsSoFar().some(function(c) { return c.command === 246 })
            }
            if (data.ignore) {
                verify(text.indexOf("The vehicle did not confirm") === 0, text)
                verify(text.indexOf("The vehicle was not rebooted.") > 0, text)
                compare(bench.commands().filter(function(c) { return c.command === 246 }), [])
                // The next case starts with a vehicle that takes writes.
                bench.disconnectVehicle()
            } else {
                compare(text, "The vehicle confirmed the new settings. Rebooting the vehicle.")
                tryVerify(rebooted)
            }
            bench.setEchoWaitMs(3000)
        }

        // No to Reset or Reboot sends nothing; an armed vehicle is neither
        // asked nor rebooted, in words.
        function test_resetAndRebootAskFirst_data() {
            return [
                { tag: "Reset, No", button: "resetButton_2", question: "smartBatteryResetQuestion" },
                { tag: "Reboot, No", button: "rebootRowsButton", question: "smartBatteryRebootQuestion" },
                { tag: "Reset, armed", button: "resetButton_2", armed: true },
                { tag: "Reboot, armed", button: "rebootRowsButton", armed: true }
            ]
        }

        function test_resetAndRebootAskFirst(data) {
            if (data.armed) {
                bench.setArmed(true)
                tryVerify(function() { return bench.stationArmedFlag() === 1 }, 5000)
            }
            child(data.button).clicked()
            if (data.armed) {
                compare(message(), "The vehicle is armed: it is not rebooted. Disarm it first.")
                bench.setArmed(false)
                tryVerify(function() { return bench.stationArmedFlag() === 0 }, 5000)
            } else {
                var question = child(data.question)
                tryCompare(question, "opened", true)
                question.cancelButtonClickSignal()
                tryCompare(question, "opened", false)
            }
            compare(writes(), [])
            compare(bench.commands().filter(function(c) { return c.command === 246 }), [])
            compare(value("BATT3_MONITOR"), 40)
        }

        // The Reset and Reboot questions as the operator meets them, at both
        // screen sizes in both themes, when pictures are asked for.
        function test_questionShots_data() {
            var rows = []
            var sizes = [[1366, 768], [1920, 1080]]
            var asks = [["resetButton_2", "smartBatteryResetQuestion"], ["rebootRowsButton", "smartBatteryRebootQuestion"]]
            for (var a = 0; a < asks.length; ++a)
                for (var d = 0; d < 2; ++d)
                    for (var z = 0; z < sizes.length; ++z)
                        rows.push({ tag: asks[a][1] + (d ? " dark " : " light ") + sizes[z][0], dark: d === 1,
                                    button: asks[a][0], question: asks[a][1], width: sizes[z][0],
                                    height: sizes[z][1] })
            return rows
        }

        function test_questionShots(data) {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var window = stage.Window.window
            var before = [stage.width, stage.height]
            window.width = data.width
            stage.width = data.width
            window.height = data.height
            stage.height = data.height
            // The platform window takes the new size on its own turn.
            tryVerify(function() { return grabImage(stage).width === data.width }, 5000)
            bench.applyTheme(data.dark)
            bench.setScreen(data.width, data.height)
            page = createTemporaryObject(Qt.createComponent("qrc:/Safety/I2CSmartBatt.qml"), stage,
                                         { width: data.width, height: data.height })
            page.refresh()
            child(data.button).clicked()
            var question = child(data.question)
            tryCompare(question, "opened", true)
            grabImage(stage).save(bench.shotDir() + "/" + data.question + "-" + (data.dark ? "dark-" : "light-")
                                  + data.width + "x" + data.height + ".png")
            question.cancelButtonClickSignal()
            tryCompare(question, "opened", false)
            bench.applyTheme(false)
            bench.setScreen(0, 0)
            window.width = before[0]
            window.height = before[1]
            stage.width = before[0]
            stage.height = before[1]
        }

        function test_noLink_data() {
            return [{ tag: "Update", button: "updateRowsButton" }, { tag: "Reset", button: "resetButton_2" },
                    { tag: "Reboot", button: "rebootRowsButton" }]
        }

        function test_noLink(data) {
            child("addrField_0").text = "12"
            bench.disconnectVehicle()
            var before = writes()
            child(data.button).clicked()
            compare(message(), "Communication link not established.")
            compare(writes(), before, "nothing sent")
            // The tables went with the vehicle: nothing of it is shown.
            compare(value("BATT3_MONITOR"), 0)
        }
    }
}
