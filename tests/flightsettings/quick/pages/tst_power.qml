import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import CommandSenderLib 1.0
import ReadDatabaseLib 1.0
import SetFlightParametersLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The "Power" tab over the real back end and the simulated vehicle on TCP:
// the monitor list drawn in the warning colour at "Disabled", the capacity
// field taking digits only, Update writing BATT_MONITOR then BATT_CAPACITY,
// the first monitor's I2C fields and the smart-battery list for
// SMBus-Generic, the CAN section and CAN battery panel for the CAN
// battery-management monitors, Reboot asked first (refused while armed),
// and nothing written while the link is closed.
Item {
    id: stage
    width: 1280
    height: 800

    ReadDatabase { id: tables }
    SetFlightParameters { id: flight }

    StationCase {
        id: testCase
        name: "Power"
        when: windowShown

        property var page: null
        readonly property var vehicleParams: ({
            "BATT_MONITOR": 4, "BATT_CAPACITY": 5000, "BATT_I2C_ADDR": 11, "BATT_I2C_BUS": 1,
            "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17,
            "CAN_P1_DRIVER": 1, "CAN_P2_DRIVER": 0, "CAN_P1_BITRATE": 1000000, "CAN_P2_BITRATE": 500000
        })

        function makePage(params) {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            bench.setVehicleType("QuadCopter")
            for (var name in params)
                tables.updateValueInDatabase(name, params[name])
            var component = Qt.createComponent("qrc:/Safety/BatteryPowerSetup.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            page.refresh()
            bench.clearReceived()
        }

        function init() {
            makePage(vehicleParams)
        }

        function cleanup() {
            bench.setScreen(0, 0)
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function message() {
            var box = child("powerPageMessage")
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function test_pageReadsTheVehicle() {
            compare(child("monitorBox").currentIndex, 2)
            // BATT_MONITOR 4 in the words the external sensors use for it.
            compare(child("monitorBox").displayText, "Analog V & I")
            compare(child("monitorBox").disabledWarning, false)
            compare(child("capacityField").text, "5000")
            compare(child("capacityField").enabled, true)
            // The range the capacity is judged by, under it.
            var note = findChild(child("capacityField"), "rectRange")
            compare(note.visible, true)
            compare(note.text, "[Min 0 - Max 1000000]")
            compare(child("i2cSection").visible, false)
            compare(child("smartBatteryList").visible, false)
            compare(child("canSection").visible, false)
            compare(child("canBatteryPanel").visible, false)
            compare(child("rebootNote").text, "Note: Reboot required after change")
        }

        // "Disabled": warning colour and the capacity dimmed; any other
        // monitor in the normal colours.
        function test_disabledWarns() {
            makePage({ "BATT_MONITOR": 0 })
            var box = child("monitorBox")
            compare(box.currentIndex, 0)
            compare(box.disabledWarning, true)
            compare(String(box.borderColor).toUpperCase(), "#E24928")
            compare(child("capacityField").enabled, false)
            compare(child("capacityField").opacity, 0.5)
            box.currentIndex = 11
            compare(box.disabledWarning, false)
            compare(child("capacityField").enabled, true)
        }

        function test_update_data() {
            return [
                { tag: "SMBus-Generic", index: 5, capacity: "3300", writes: ["BATT_MONITOR=7", "BATT_CAPACITY=3300"] },
                { tag: "CAN-BMS-NEXUS", index: 12, capacity: "0", writes: ["BATT_MONITOR=41", "BATT_CAPACITY=0"] },
                // The capacity the vehicle holds is not written again. The
                // monitor turned off leaves only with the operator's yes.
                { tag: "Disabled", index: 0, capacity: "5000", writes: ["BATT_MONITOR=0"], consent: true }
            ]
        }

        function test_update(data) {
            if (data.consent)
                WriteEffects.consent("BATT_MONITOR", 0)
            child("monitorBox").currentIndex = data.index
            child("capacityField").text = data.capacity
            child("updateButton").clicked()
            if (data.says !== undefined)
                verify(message().indexOf(data.says) >= 0, message())
            else
                compare(message(), "Parameters are sent to device")
            compare(writes(), data.writes)
            WriteEffects.dropHeld()
        }

        function test_capacityDigitsOnly_data() {
            var range = "Battery Capacity is incorrect. Please enter a value within [Min 0 - Max 1000000]."
            return [{ tag: "12a", text: "12a", says: range }, { tag: "blank", text: "", says: range },
                    // A fraction inside the range: the words say why, not a range it is in.
                    { tag: "fraction", text: "1.5",
                      says: "Battery Capacity is incorrect: it takes a whole number, and 1.5 is not one." },
                    { tag: "sign", text: "-100", says: range }]
        }

        function test_capacityDigitsOnly(data) {
            child("capacityField").text = data.text
            child("updateButton").clicked()
            compare(message(), data.says)
            compare(writes(), [])
        }

        function test_smbusShowsI2CAndTheList() {
            makePage({ "BATT_MONITOR": 7 })
            compare(child("monitorBox").currentIndex, 5)
            compare(child("i2cSection").visible, true)
            compare(child("smartBatteryList").visible, true)
            compare(child("i2cAddressField").text, "11")
            compare(child("i2cBusField").text, "1")
            child("i2cAddressField").text = "12"
            child("i2cBusField").text = "2"
            child("updateI2CButton").clicked()
            compare(message(), "Parameters are sent to device")
            compare(writes(), ["BATT_I2C_ADDR=12", "BATT_I2C_BUS=2"])
            child("i2cBusField").text = "abc"
            child("updateI2CButton").clicked()
            compare(message(), "I2C Bus is incorrect. Please enter a value within [Min 0 - Max 3].")
            compare(writes(), ["BATT_I2C_ADDR=12", "BATT_I2C_BUS=2"])
        }

        // CAN-BMS and CAN-BMS-NEXUS: the stored port, both drivers and bit
        // rates as the vehicle holds them; the I2C fields stay hidden.
        function test_canSectionReadsTheVehicle_data() {
            return [{ tag: "CAN-BMS", monitor: 40, index: 11 }, { tag: "CAN-BMS-NEXUS", monitor: 41, index: 12 }]
        }

        function test_canSectionReadsTheVehicle(data) {
            flight.storeCANIndex(1)
            makePage({ "BATT_MONITOR": data.monitor })
            compare(child("monitorBox").currentIndex, data.index)
            compare(child("canSection").visible, true)
            compare(child("canBatteryPanel").visible, true)
            compare(child("i2cSection").visible, false)
            compare(child("canPortBox").currentIndex, 1)
            compare(child("can1DriverBox").currentIndex, 1)
            compare(child("can2DriverBox").currentIndex, 0)
            compare(child("bitRate1Field").text, "1000000")
            compare(child("bitRate2Field").text, "500000")
            flight.storeCANIndex(0)
        }

        // A driver value outside the list selects nothing and is said; an
        // Update never writes a driver the operator never chose.
        function test_canUnknownDriverSelectsNothing() {
            makePage({ "BATT_MONITOR": 40, "CAN_P2_DRIVER": 7 })
            compare(child("can2DriverBox").currentIndex, -1)
            compare(child("can2DriverBox").displayText, "Vehicle: 7")
            child("updateCanButton").clicked()
            compare(message(), "Nothing was changed: nothing was sent to the vehicle.")
            compare(writes(), [])
        }

        function test_canUpdate() {
            makePage({ "BATT_MONITOR": 40 })
            flight.storeCANIndex(0)
            child("canPortBox").currentIndex = 1
            child("can1DriverBox").currentIndex = 2
            child("can2DriverBox").currentIndex = 1
            child("bitRate1Field").text = "250000"
            child("bitRate2Field").text = " 125000 "
            child("updateCanButton").clicked()
            compare(message(), "Parameters are sent to device")
            compare(writes(), ["CAN_P1_DRIVER=2", "CAN_P2_DRIVER=1", "CAN_P1_BITRATE=250000", "CAN_P2_BITRATE=125000"])
            compare(flight.getCANIndex(), 1)
            tables.readFromDatabase("CAN_P1_BITRATE")
            compare(tables.getParamValue(), 250000)
            flight.storeCANIndex(0)
        }

        readonly property string can1Refused: "CAN 1 Bit Rate is incorrect. Please enter a value within [Min 10000 - Max 1000000]."
        readonly property string can2Refused: "CAN 2 Bit Rate is incorrect. Please enter a value within [Min 10000 - Max 1000000]."

        // One bad entry: its message naming the field, no PARAM_SET and the
        // stored port as it was.
        function test_canRefusesBadInput_data() {
            return [
                { tag: "letters", field: "bitRate1Field", text: "abc", says: can1Refused },
                { tag: "blank", field: "bitRate2Field", text: "  ", says: can2Refused },
                { tag: "infinity", field: "bitRate1Field", text: "1e999", says: can1Refused },
                { tag: "below", field: "bitRate2Field", text: "9999", says: can2Refused },
                { tag: "above", field: "bitRate1Field", text: "1000001", says: can1Refused },
                // A list showing no entry is no choice: nothing to send.
                { tag: "no driver", field: "can1DriverBox", index: -1,
                  says: "Nothing was changed: nothing was sent to the vehicle.", port: 1 }
            ]
        }

        function test_canRefusesBadInput(data) {
            makePage({ "BATT_MONITOR": 41 })
            flight.storeCANIndex(0)
            child("canPortBox").currentIndex = 1
            if (data.index !== undefined)
                child(data.field).currentIndex = data.index
            else
                child(data.field).text = data.text
            child("updateCanButton").clicked()
            compare(message(), data.says)
            compare(writes(), [])
            compare(flight.getCANIndex(), data.port !== undefined ? data.port : 0)
            flight.storeCANIndex(0)
        }

        // The operator's Yes to the reboot question (through the box's own
        // accept, which weighs the link it was asked on).
        function answerReboot() {
            var question = child("rebootQuestion")
            tryCompare(question, "opened", true)
            compare(question.messageDescription,
                    "Reboot the vehicle now? It restarts, and the link to it closes until it is up again.")
            question.answerOk()
            tryCompare(question, "opened", false)
        }

        function test_canRebootAsksTheVehicle() {
            makePage({ "BATT_MONITOR": 40 })
            child("rebootCanButton").clicked()
            answerReboot()
            tryVerify(function() {
                return bench.commandsSoFar().some(function(c) { return c.command === 246 && c.param1 === 1 })
            })
        }

        // The first battery as the link reports it: its four real cells (the
        // absent ones are not shown), current, charge, health, cycles.
        function test_canBatteryPanel() {
            makePage({ "BATT_MONITOR": 40 })
            var panel = child("canBatteryText")
            compare(panel.text, "No battery data received yet.")
            verify(bench.sendSmartBatteries(2))
            tryVerify(function() { return panel.text.indexOf("Charge: 80 %") >= 0 }, 5000, panel.text)
            var lines = panel.text.split("\n")
            compare(lines.length, 3)
            verify(lines[0].indexOf("Cells: 4    Current: 5.50 A") === 0, lines[0])
            compare(lines[1], "1: 4.100 V   2: 4.110 V   3: 4.120 V   4: 4.130 V")
            compare(lines[2], "Charge: 80 %    Health: 90 %    Cycles: 12    Depth of discharge: 20 %")
        }

        // A BATTERY_STATUS of placeholders only (no cell reading, current
        // -1, temperature unknown) and no SMART_BATTERY_INFO: nothing but
        // "Not available", never 0 cells, -0.01 A or 327.7 degrees.
        function test_canBatteryPlaceholders() {
            makePage({ "BATT_MONITOR": 40 })
            var panel = child("canBatteryText")
            verify(bench.sendBatteryStatus(0, [], -1, 32767))
            tryCompare(panel, "text", "Cells: Not available    Current: Not available    Temperature: Not available")
            verify(bench.sendBatteryStatus(0, [4000, 4010], 250, 2150))
            tryCompare(panel, "text", "Cells: 2    Current: 2.50 A    Temperature: 21.5 \u00B0C\n1: 4.000 V   2: 4.010 V")
        }

        function test_noLink_data() {
            return [{ tag: "Update", button: "updateButton" }, { tag: "I2C Update", button: "updateI2CButton" },
                    { tag: "Reboot", button: "rebootButton" }, { tag: "CAN Update", button: "updateCanButton" },
                    { tag: "CAN Reboot", button: "rebootCanButton" }]
        }

        function test_noLink(data) {
            bench.disconnectVehicle()
            child(data.button).clicked()
            compare(message(), "Serial Port is Not Connected. Please Connect Serial port.")
            compare(writes(), [])
            compare(bench.commands(), [])
        }

        function test_rebootAsksTheVehicle() {
            child("rebootButton").clicked()
            answerReboot()
            tryVerify(function() {
                return bench.commandsSoFar().some(function(c) { return c.command === 246 && c.param1 === 1 })
            })
        }

        // A vehicle that refuses the reboot: its answer in words naming the
        // reboot, once, on the outcome line, and no box of the page beside it.
        function test_rebootRefusalShown_data() {
            return [{ tag: "failed", result: 4, text: "it could not carry it out" },
                    { tag: "denied", result: 2, text: "denied" }]
        }

        function test_rebootRefusalShown(data) {
            bench.setCommandResult(data.result)
            CommandSender.dismissEnds()
            child("rebootButton").clicked()
            answerReboot()
            var said = "The vehicle refused: reboot. Its answer: " + data.text + "."
            tryVerify(function() {
                return CommandSender.shownEnds.filter(function(e) { return e.text === said }).length === 1
            }, 5000, JSON.stringify(CommandSender.shownEnds))
            verify(!child("powerPageMessage").opened)
            bench.disconnectVehicle()
        }

        // Both Reboot buttons ask before anything goes out: No sends
        // nothing; an armed vehicle is neither asked nor rebooted, in words.
        function test_rebootAsksFirst_data() {
            return [{ tag: "Reboot, No", button: "rebootButton" },
                    { tag: "CAN Reboot, No", button: "rebootCanButton", monitor: 40 },
                    { tag: "Reboot, armed", button: "rebootButton", armed: true },
                    { tag: "CAN Reboot, armed", button: "rebootCanButton", monitor: 40, armed: true }]
        }

        function test_rebootAsksFirst(data) {
            if (data.monitor !== undefined)
                makePage({ "BATT_MONITOR": data.monitor })
            if (data.armed) {
                bench.setArmed(true)
                tryVerify(function() { return bench.stationArmedFlag() === 1 }, 5000)
            }
            child(data.button).clicked()
            var question = child("rebootQuestion")
            if (data.armed) {
                var notice = child("rebootNotice")
                tryCompare(notice, "opened", true)
                compare(notice.messageDescription, "The vehicle is armed: it is not rebooted. Disarm it first.")
                verify(!question.opened)
                notice.hide()
                bench.setArmed(false)
                tryVerify(function() { return bench.stationArmedFlag() === 0 }, 5000)
            } else {
                tryCompare(question, "opened", true)
                question.cancelButtonClickSignal()
                tryCompare(question, "opened", false)
            }
            wait(200)
            compare(bench.commands().filter(function(c) { return c.command === 246 }), [])
        }

        // The question in both themes at both screens, when pictures are asked for.
        function test_rebootQuestionShot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var sizes = [[1366, 768], [1920, 1080]]
            for (var d = 0; d < 2; ++d)
                for (var z = 0; z < sizes.length; ++z) {
                    bench.applyTheme(d === 1)
                    bench.setScreen(sizes[z][0], sizes[z][1])
                    makePage(vehicleParams)
                    page.width = Math.round(sizes[z][0] * 0.8)
                    page.height = Math.round(sizes[z][1] * 0.8)
                    child("rebootButton").clicked()
                    var question = child("rebootQuestion")
                    tryCompare(question, "opened", true)
                    wait(300)
                    var saved = false
                    page.Window.window.contentItem.grabToImage(function(result) {
                        saved = result.saveToFile(bench.shotDir() + "/power-reboot-question-" + (d ? "dark-" : "light-")
                                                  + sizes[z][0] + ".png")
                    })
                    tryVerify(function() { return saved })
                    question.cancelButtonClickSignal()
                    tryCompare(question, "opened", false)
                }
            bench.applyTheme(false)
        }

        // At both screens the lists show their whole text (a vehicle's
        // monitor in words, the longest entry in the open list) and the CAN
        // row's buttons stand inside the page.
        function test_wholeTextsAndButtons_data() {
            return [{ tag: "1366", width: 1366, height: 768 }, { tag: "1920", width: 1920, height: 1080 }]
        }

        function test_wholeTextsAndButtons(data) {
            bench.setScreen(data.width, data.height)
            // The page as the settings window shows it: the screen less its
            // side panel (17 %) and the tab's margins.
            var pageWidth = Math.round(data.width * 0.8)
            var shown = [{ monitor: 13, box: "monitorBox", text: "Vehicle: 13 (SMBUS-SUI3)" },
                         { monitor: 40, box: "monitorBox", text: "CAN-BMS" },
                         { monitor: 40, box: "can2DriverBox", driver: 7, text: "Vehicle: 7" }]
            for (var i = 0; i < shown.length; ++i) {
                var params = { "BATT_MONITOR": shown[i].monitor }
                if (shown[i].driver !== undefined)
                    params["CAN_P2_DRIVER"] = shown[i].driver
                makePage(params)
                page.width = pageWidth
                var box = child(shown[i].box)
                compare(box.displayText, shown[i].text)
                verify(box.contentItem.contentWidth <= box.contentItem.width - box.contentItem.leftPadding
                       - box.contentItem.rightPadding, shown[i].text + " cut")
                box.popup.open()
                tryCompare(box.popup, "opened", true)
                for (var e = 0; e < box.count; ++e) {
                    var entry = box.popup.contentItem.itemAtIndex(e)
                    if (entry === null)
                        continue
                    verify(entry.contentItem.implicitWidth <= entry.contentItem.width,
                           box.textAt(e) + " cut in the list")
                }
                box.popup.close()
                if (shown[i].monitor === 40) {
                    var buttons = ["updateCanButton", "rebootCanButton"]
                    for (var b = 0; b < buttons.length; ++b) {
                        var button = child(buttons[b])
                        // The row is laid out at the next frame after the resize.
                        tryVerify(function() {
                            var at = button.mapToItem(page, 0, 0)
                            return at.x >= 0 && at.x + button.width <= page.width
                        }, 5000, buttons[b] + " at " + button.mapToItem(page, 0, 0).x + " + " + button.width
                                 + " of " + page.width)
                    }
                }
            }
            bench.setScreen(0, 0)
        }

        // Pictures of the page in both themes at both screens (as the
        // settings window shows it), when asked for.
        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            var sizes = [[1366, 768], [1920, 1080]]
            var monitors = [13, 40, 7]
            for (var d = 0; d < 2; ++d)
                for (var z = 0; z < sizes.length; ++z)
                    for (var m = 0; m < monitors.length; ++m) {
                        bench.applyTheme(d === 1)
                        bench.setScreen(sizes[z][0], sizes[z][1])
                        makePage({ "BATT_MONITOR": monitors[m] })
                        page.width = Math.round(sizes[z][0] * 0.8)
                        page.height = Math.round(sizes[z][1] * 0.8)
                        if (monitors[m] === 40)
                            verify(bench.sendSmartBatteries(1))
                        wait(300)
                        var saved = false
                        page.grabToImage(function(result) {
                            saved = result.saveToFile(bench.shotDir() + "/power-" + (d ? "dark-" : "light-")
                                                      + sizes[z][0] + "-" + monitors[m] + ".png")
                        })
                        tryVerify(function() { return saved })
                    }
            bench.applyTheme(false)
        }
    }
}
