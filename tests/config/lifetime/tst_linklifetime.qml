import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import LogDownloadControllerLib 1.0
import LocalStringsLib 1.0
import FileManagerLib 1.0
import FlightNotificationsLib 1.0
import SensorComponentControllerLib 1.0
import UIUpdaterLib 1.0
import HandleMavlinkResponseLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// Every dialog, question, progress box and busy state of a vehicle when its
// link closes, in the real root window against the simulated vehicle over
// TCP: vehicle A connected, the dialog opened, A's link pulled (or closed
// with Disconnect), then vehicle B (other values, another drone id)
// connected. Each ends in words or closes, and nothing of A is shown to B
// or sent to B. A new dialog of a vehicle is one row of the walk.
StationCase {
    id: testCase
    name: "LinkLifetime"
    when: windowShown

    // Where the link stopped, for a wait that ran out (made then).
    function linkReport() {
        return bench.linkReport()
    }

    property var window: null
    readonly property int kWait: 30000

    // Each with the compass priorities the sensors page moves when a second
    // compass is missing: a name the vehicle never reported would not be
    // sent at all.
    readonly property var vehicleA: [["FRAME_CLASS", 1], ["FRAME_TYPE", 1], ["BATT_LOW_VOLT", 10.5],
                                     ["COMPASS_DEV_ID", 97539], ["COMPASS_USE", 1],
                                     ["COMPASS_PRIO1_ID", 97539], ["COMPASS_PRIO2_ID", 0], ["COMPASS_PRIO3_ID", 0],
                                     ["INS_ACCOFFS_X", 0.1], ["INS_ACCOFFS_Y", 0.1], ["INS_ACCOFFS_Z", 0.1]]
                                    .concat(calibratedRadio())
    readonly property var vehicleB: [["FRAME_CLASS", 2], ["FRAME_TYPE", 0], ["BATT_LOW_VOLT", 21.0],
                                     ["COMPASS_DEV_ID", 131874], ["COMPASS_USE", 1],
                                     ["COMPASS_PRIO1_ID", 131874], ["COMPASS_PRIO2_ID", 0], ["COMPASS_PRIO3_ID", 0],
                                     ["INS_ACCOFFS_X", 0], ["INS_ACCOFFS_Y", 0], ["INS_ACCOFFS_Z", 0]]

    // Every channel's ends inside the ranges of a calibrated radio.
    function calibratedRadio() {
        var params = []
        for (var k = 1; k <= 8; ++k)
            params.push(["RC" + k + "_MIN", 1100], ["RC" + k + "_MAX", 1900])
        return params
    }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function init() {
        bench.resetSettings()
        bench.applyTheme(false)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
        tryCompare(findChild(window, "mainStackView"), "busy", false)
    }

    function cleanup() {
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        window = null
    }

    // As the operator connects: from the connection page, whose download
    // box follows.
    function startVehicle(params, droneId) {
        var port = child(window, "mainWindowSerialPort")
        if (!port.opened) {
            port.showSerialPort()
            tryCompare(port, "opened", true)
        }
        bench.setNextDroneId(droneId)
        verify(bench.connectToParams(params), "vehicle started")
    }

    function connectTo(params, droneId) {
        startVehicle(params, droneId)
        Waits.until(testCase, function() { return MySerialPort.isSerialPortOpen() }, kWait, "link open", linkReport)
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kWait, "parameter download", linkReport)
        Waits.until(testCase, function() { return bench.vehicleHeard() }, kWait, "a heartbeat", linkReport)
    }

    function loseLink(how) {
        if (how === "disconnect")
            MySerialPort.closeSerialPort(1)
        else
            bench.pullLink()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, kWait, "link closed", linkReport)
    }

    // A page of the configuration window made over the root window's content.
    function makePage(url) {
        var component = Qt.createComponent(url)
        compare(component.status, Component.Ready, component.errorString())
        var page = createTemporaryObject(component, window.contentItem,
                                         { width: window.width * 0.8, height: window.height * 0.8 })
        verify(page !== null)
        return page
    }

    function child(item, name) {
        return Waits.child(testCase, item, name, 2)
    }

    function dashboard() {
        var config = findChild(window, "RPAStackView")
        mouseClick(findChild(config, "group_dashboard"))
        var stack = findChild(config, "configStack")
        tryVerify(function() { return stack.currentItem && stack.currentItem.objectName === "DashBoard" })
        return stack.currentItem
    }

    // The download box of a vehicle that sent part of its list and stopped.
    function stalledDownloadBox() {
        var box = child(child(window, "mainWindowSerialPort"), "connectionProgress")
        tryCompare(box, "visible", true, kWait)
        tryVerify(function() { return box.progress > 0 }, kWait, "progress shown")
        return box
    }

    // The compass dialog opened and its calibration started.
    function openCompassRun(t, page) {
        t.child(page, "calibrate_compass").clicked()
        var popup = t.child(page, "sensorDialogPopup")
        t.tryCompare(popup, "opened", true)
        var dialog = t.child(popup.contentItem, "compassDialog")
        t.child(dialog, "compassCalibrate").clicked()
        t.tryCompare(dialog, "running", true, t.kWait)
        return popup
    }

    // A run the link's end cut: the dialog stays, in the link-lost words.
    function compassRunLost(t, popup) {
        var dialog = t.child(popup.contentItem, "compassDialog")
        t.tryCompare(dialog, "failed", true, t.kWait)
        t.compare(t.child(dialog, "compassHelp").text, t.text("sensorCalLinkLost"))
        t.verify(popup.visible)
    }

    function sensorStates(page) {
        return ["accelerometer", "compass"].map(function(n) { return child(page, "sensorState_" + n).text })
    }

    // Each row: the page it lives on (or none), how it is opened on A, how
    // A's link ends, what it shows once the link closed, and what stands
    // after B connected (answering whatever is still on screen).
    function test_walk_data() {
        return [
            { tag: "parameter download box, link pulled at 40 %", stall: 5, lose: "pull",
              open: function(t, page) { return t.stalledDownloadBox() },
              ended: function(t, box) {
                  t.tryCompare(box, "visible", false)
                  var port = t.child(t.window, "mainWindowSerialPort")
                  t.compare(t.child(port, "disconnectQuestion").visible, false)
                  // In words, with how far it came (part of the list, not
                  // none), in turn with the link-lost box when the vehicle
                  // had been heard.
                  var cut = t.answerUntil("downloadCutMessage")
                  var said = t.text("paramDownloadCut").split("%1")
                  var percent = parseInt(cut.messageDescription.substring(said[0].length))
                  t.verify(cut.messageDescription.indexOf(said[0]) === 0 && percent > 0 && percent < 100,
                           cut.messageDescription)
              },
              // B's own download box has come and gone, and A's words with it.
              afterB: function(t, box) {
                  t.tryCompare(box, "visible", false)
                  t.compare(t.child(t.child(t.window, "mainWindowSerialPort"), "downloadCutMessage").visible, false)
              } },
            { tag: "parameter download box's Cancel question, link pulled", stall: 5, lose: "pull",
              open: function(t, page) {
                  var box = t.stalledDownloadBox()
                  box.cancelButton()
                  var question = t.child(t.child(t.window, "mainWindowSerialPort"), "disconnectQuestion")
                  t.tryCompare(question, "visible", true)
                  return question
              },
              ended: function(t, question) {
                  t.tryCompare(question, "visible", false)
                  t.compare(t.child(t.child(t.window, "mainWindowSerialPort"), "connectionProgress").visible, false)
              },
              afterB: function(t, question) { t.compare(question.visible, false) } },
            { tag: "boot log signature question", lose: "pull", page: "qrc:/DroneDetailWin.qml",
              open: function(t, page) {
                  var box = t.child(page, "bootLogSignature")
                  box.prepare()
                  FileManager.bootlogDownloadComplete()
                  t.tryCompare(box, "visible", true)
                  t.compare(box.sts, 1)
                  return box
              },
              ended: function(t, box) {
                  t.compare(box.messageDescription, t.text("logSignLinkClosed"))
                  t.verify(box.visible)
              },
              afterB: function(t, box) {
                  box.okButtonClickSignal()
                  t.tryCompare(box, "visible", false)
                  t.compare(bench.commanderCommands(515), 0)
              } },
            { tag: "boot log signature wait, Disconnect", lose: "disconnect", page: "qrc:/DroneDetailWin.qml",
              open: function(t, page) {
                  var box = t.child(page, "bootLogSignature")
                  box.prepare()
                  FileManager.bootlogDownloadComplete()
                  t.tryCompare(box, "visible", true)
                  bench.silenceWord(515)
                  box.okButtonClickSignal()
                  t.tryVerify(function() { return bench.commanderCommands(515) === 1 }, t.kWait)
                  t.verify(box.waiting)
                  return box
              },
              ended: function(t, box) {
                  t.compare(box.messageDescription, t.text("logSignLinkClosed"))
                  t.verify(!box.waiting)
              },
              afterB: function(t, box) {
                  box.okButtonClickSignal()
                  t.compare(bench.commanderCommands(515), 0)
              } },
            { tag: "log signature question", lose: "pull", page: "qrc:/LogAnalyzer/LogAnalysisWin.qml",
              open: function(t, page) {
                  var dialog = t.child(page, "binfilesMessageBox")
                  dialog.show()
                  var box = t.child(dialog, "binSignatureBox")
                  box.ask("/logs")
                  t.tryCompare(box, "visible", true)
                  return box
              },
              ended: function(t, box) {
                  t.compare(box.messageDescription, t.text("logSignLinkClosed"))
              },
              afterB: function(t, box) {
                  // Whatever the operator clicks now, log 1 of A is not B's.
                  box.okButtonClickSignal()
                  box.ask("/logs")
                  t.compare(bench.commanderCommands(522), 0)
                  box.cancelButtonClickSignal()
              } },
            { tag: "log download spinner", lose: "pull", page: "qrc:/LogAnalyzer/LogAnalysisWin.qml",
              open: function(t, page) {
                  var dialog = t.child(page, "binfilesMessageBox")
                  bench.giveStalledOnboardLog()
                  dialog.show()
                  // A download starts only from the vehicle's list.
                  t.tryVerify(function() {
                      return !LogDownloadController.requestingList && LogDownloadController.model.count > 0
                  }, 10000, "the vehicle's log list")
                  dialog.startDownload()
                  t.verify(t.child(dialog.contentItem, "binBusy").visible)
                  return dialog
              },
              ended: function(t, dialog) {
                  t.compare(dialog.busy, false)
                  t.compare(t.child(dialog.contentItem, "binBusy").visible, false)
                  t.compare(t.child(dialog.contentItem, "binSaveFolder").text, t.text("logDownloadLinkClosed"))
                  // Usable: Cancel closes it, and Connect is in reach.
                  t.child(dialog.contentItem, "binCancelButton").clicked()
                  t.tryCompare(dialog, "visible", false)
              },
              afterB: function(t, dialog) { t.compare(dialog.busy, false) } },
            { tag: "compass calibration dialog, running", lose: "pull",
              page: "qrc:/Base/Sensors/SensorCalibration.qml",
              open: openCompassRun, ended: compassRunLost,
              afterB: function(t, popup) { t.tryCompare(popup, "visible", false) } },
            // The vehicle's answers to who it is come late (a radio's
            // buffer): the calibration runs once the vehicle took it, and
            // its start still waits at the writer for the vehicle's proof
            // when the link goes.
            { tag: "compass calibration dialog, running, its start held for the proof", lose: "pull",
              identityLagMs: 800, page: "qrc:/Base/Sensors/SensorCalibration.qml",
              open: openCompassRun, ended: compassRunLost,
              afterB: function(t, popup) { t.tryCompare(popup, "visible", false) } },
            { tag: "compass calibration dialog, idle", lose: "disconnect",
              page: "qrc:/Base/Sensors/SensorCalibration.qml",
              open: function(t, page) {
                  t.child(page, "calibrate_compass").clicked()
                  var popup = t.child(page, "sensorDialogPopup")
                  t.tryCompare(popup, "opened", true)
                  return popup
              },
              ended: function(t, popup) { t.tryCompare(popup, "visible", false) },
              afterB: function(t, popup) { t.compare(popup.visible, false) } },
            { tag: "sensor overview outcome and states", lose: "pull",
              page: "qrc:/Base/Sensors/SensorCalibration.qml",
              open: function(t, page) {
                  var overview = t.child(page, "Calibration")
                  overview.calibrationCompleted(SensorComponentController.CalTypeOffboardCompass)
                  t.compare(t.child(page, "compassNote").text, t.text("compassCompleteMessage"))
                  return overview
              },
              ended: function(t, overview) {
                  t.compare(t.child(overview, "compassNote").text, "")
                  t.compare(t.child(overview, "accelNote").text, "")
                  t.compare(t.sensorStates(overview), [t.text("sensorCalNoVehicle"), t.text("sensorCalNoVehicle")])
              },
              afterB: function(t, overview) {
                  t.compare(t.child(overview, "compassNote").text, "")
                  // B's accelerometer offsets are all 0: it needs a calibration.
                  t.tryCompare(t.child(overview, "sensorState_accelerometer"), "text", t.text("calibrationRequire"))
              } },
            { tag: "bar's disconnect question", lose: "pull",
              open: function(t, page) {
                  t.window.navBar.handAction("Connect")
                  var question = t.child(t.window.navBar, "disconnectConfirmationMessagebox")
                  t.tryCompare(question, "visible", true)
                  return question
              },
              ended: function(t, question) { t.tryCompare(question, "visible", false) },
              afterB: function(t, question) {
                  t.compare(question.visible, false)
                  t.verify(MySerialPort.isSerialPortOpen())
              } },
            { tag: "dashboard radio state", lose: "disconnect",
              open: function(t, page) {
                  var d = t.dashboard()
                  t.verify(bench.sendChannels([1500, 1500, 1100, 1500, 1500, 1500, 1500, 1500]))
                  t.tryCompare(d, "rcStatusText", "Status: " + t.text("rcCalReady"))
                  return d
              },
              ended: function(t, d) { t.compare(d.rcStatusText, "") },
              afterB: function(t, d) { t.verify(d.rcStatusText.indexOf(t.text("rcCalReady")) < 0) } }
        ]
    }

    function test_walk(data) {
        if (data.stall)
            bench.setNextParamStall(data.stall)
        if (data.stall) {
            startVehicle(vehicleA, "VEHICLE_A")
        } else {
            connectTo(vehicleA, "VEHICLE_A")
        }
        if (data.identityLagMs) {
            Waits.until(testCase, function() { return !MySerialPort.vehicleIdentifying }, kWait,
                        "the vehicle identified", linkReport)
            bench.setIdentityAnswerLagMs(data.identityLagMs)
        }
        var page = data.page ? makePage(data.page) : null
        var item = data.open(testCase, page)
        loseLink(data.lose)
        data.ended(testCase, item)
        connectTo(vehicleB, "VEHICLE_B")
        data.afterB(testCase, item)
    }

    function modeRows(rows) {
        return rows.filter(function(r) { return r.split("|")[1].indexOf(text("modeChngeTo")) === 0 })
    }

    // A closed link empties the mode; that is no change the vehicle made,
    // so it leaves no "Mode change to" row (empty, or the list's first mode:
    // MANUAL for a plane): the only mode rows are the one the vehicle named.
    function test_linkLossAddsNoModeRows_data() {
        return [
            { tag: "copter in LOITER", banner: ["ArduCopter V4.5.7 (2a3dc4b7)"], mode: 5, name: "LOITER" },
            { tag: "plane in FBW A", banner: ["ArduPlane V4.4.0 (2a3dc4b7)"], mode: 5, name: "FBW A" }
        ]
    }

    function test_linkLossAddsNoModeRows(data) {
        var before = modeRows(bench.notificationRows()).length
        bench.setNextBanner(data.banner)
        connectTo(vehicleA, "VEHICLE_A")
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        // The vehicle changes its mode while the fly view is up: one row.
        bench.setVehicleMode(data.mode)
        var named = text("modeChngeTo") + data.name
        tryVerify(function() { return modeRows(bench.notificationRows()).length > before }, kWait,
                  "the vehicle's mode row")
        loseLink("pull")
        var rows = modeRows(bench.notificationRows())
        var after = rows.slice(0, rows.length - before)
        compare(after.map(function(r) { return r.split("|")[1] }), [named], "rows: " + after)
    }

    function stateRows(rows) {
        var words = [text("armClicked"), text("disarmClicked")]
        return rows.filter(function(r) {
            var t = r.split("|")[1]
            return t.indexOf(text("modeChngeTo")) === 0 || words.indexOf(t) >= 0
        })
    }

    // The last vehicle's state is no change of the next one's: A, armed in
    // LOITER, is lost; B connects disarmed in STABILIZE with the fly view
    // up: no "Mode change to" and no "Vehicle disarmed" row for B, which
    // did neither. B's own change after that is one row.
    function test_nextVehicleRecordsNoStateOfTheLast_data() {
        // B's own change differs by row: a repeat of an earlier row's text
        // folds into it in the record.
        return [ { tag: "link pulled", lose: "pull", mode: 5, name: "LOITER" },
                 { tag: "disconnected", lose: "disconnect", mode: 6, name: "RTL" } ]
    }

    function test_nextVehicleRecordsNoStateOfTheLast(data) {
        bench.setNextBanner(["ArduCopter V4.5.7 (2a3dc4b7)"])
        connectTo(vehicleA, "VEHICLE_A")
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        bench.setVehicleMode(5)
        bench.setVehicleArmed(true)
        tryCompare(UIUpdater, "knownMode", "LOITER", kWait)
        tryVerify(function() { return UIUpdater.getFlightArmedDisArmedStatus() === "ARMED" }, kWait)
        tryVerify(function() { return stateRows(bench.notificationRows()).length >= 2 }, kWait,
                  "A's own changes recorded")
        loseLink(data.lose)
        var before = stateRows(bench.notificationRows()).length

        bench.setNextBanner(["ArduCopter V4.5.7 (2a3dc4b7)"])
        connectTo(vehicleB, "VEHICLE_B")
        tryCompare(UIUpdater, "knownMode", "STABILIZE", kWait)
        verify(bench.beat(3), "B's heartbeats handled")
        compare(UIUpdater.getFlightArmedDisArmedStatus(), "DISARMED")
        var rows = stateRows(bench.notificationRows())
        compare(rows.slice(0, rows.length - before), [], "rows for B: " + rows)

        // B's own change is its row.
        bench.setVehicleMode(data.mode)
        tryCompare(UIUpdater, "knownMode", data.name, kWait)
        tryVerify(function() { return stateRows(bench.notificationRows()).length === before + 1 }, kWait)
        // Under B once B's answers prove it was B's.
        tryVerify(function() {
            return stateRows(bench.notificationRows())[0] === "VEHICLE_B|" + text("modeChngeTo") + data.name
        }, kWait, stateRows(bench.notificationRows())[0])
        compare(stateRows(bench.notificationRows()).length, before + 1)
    }

    // The record is the vehicle's, whatever is shown: the same flight
    // (armed, LOITER, disarmed) leaves the same rows, one for each change,
    // under the vehicle's drone, with the fly view, the dashboard, the pump
    // page or a settings page up (no page records it: the fly view's rows
    // are the rows every other page must give).
    function test_flightRecordedOnEveryPage_data() {
        return [
            { tag: "fly view", page: "" },
            { tag: "dashboard", page: "DashBoard.qml" },
            { tag: "pump", page: "SprayingConfiguration/SprayingPumpConfiguration.qml" },
            { tag: "protect settings", page: "qrc:/Safety/ProtectSetup.qml" },
            { tag: "all parameters", page: "qrc:/AdvancedParameters/AdvancedImportExport.qml" }
        ]
    }

    function test_flightRecordedOnEveryPage(data) {
        bench.setNextBanner(["ArduCopter V4.5.7 (2a3dc4b7)"])
        connectTo(vehicleA, "VEHICLE_A")
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === "VEHICLE_A" }, kWait,
                    "drone id VEHICLE_A", linkReport)
        tryCompare(UIUpdater, "knownMode", "STABILIZE", kWait)
        if (data.page === "") {
            window.navBar.handAction("Flyview")
            tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        } else {
            var config = child(window, "RPAStackView")
            config.openPage(data.page)
            var stack = child(config, "configStack")
            tryVerify(function() { return stack.currentItem !== null && !stack.busy }, kWait)
            compare(config.currentPage, data.page)
        }
        var before = stateRows(bench.notificationRows()).length
        function newRows() {
            var rows = stateRows(bench.notificationRows())
            return rows.slice(0, rows.length - before)
        }
        bench.setVehicleArmed(true)
        tryVerify(function() { return newRows().length === 1 }, kWait, function() { return "armed: " + newRows() })
        bench.setVehicleMode(5)
        tryVerify(function() { return newRows().length === 2 }, kWait, function() { return "LOITER: " + newRows() })
        bench.setVehicleArmed(false)
        // Newest first, each under the vehicle once its answers prove it.
        var flight = ["VEHICLE_A|" + text("disarmClicked"), "VEHICLE_A|" + text("modeChngeTo") + "LOITER",
                      "VEHICLE_A|" + text("armClicked")]
        tryVerify(function() { return JSON.stringify(newRows()) === JSON.stringify(flight) }, kWait,
                  function() { return "rows: " + newRows() })
        verify(bench.beat(3), "later heartbeats handled")
        compare(newRows(), flight)
    }

    // Another vehicle takes the link with the fly view up: one row says so,
    // the new one's first state is no change of the last one's, and its arm
    // and disarm are its rows.
    function test_swapThenFlight() {
        bench.setNextBanner(["ArduCopter V4.5.7 (2a3dc4b7)"])
        connectTo(vehicleA, "VEHICLE_A")
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === "VEHICLE_A" }, kWait,
                    "drone id VEHICLE_A", linkReport)
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        var before = bench.notificationRows().length
        function newRows() {
            var rows = bench.notificationRows()
            return rows.slice(0, rows.length - before)
        }
        var losses = bench.lossesNoticed()
        bench.swapVehicle()
        tryVerify(function() { return bench.lossesNoticed() > losses }, kWait, "the swap noticed")
        Waits.until(testCase, function() { return !MySerialPort.vehicleIdentifying && bench.vehicleHeard() }, kWait, "the vehicle heard and identified",
                    linkReport)
        verify(bench.beat(3), "the new vehicle's heartbeats handled")
        bench.setVehicleArmed(true)
        tryVerify(function() { return stateRows(newRows()).length === 1 }, kWait, function() { return "armed: " + newRows() })
        bench.setVehicleArmed(false)
        var flight = [text("disarmClicked"), text("armClicked")]
        function stateTexts() {
            return stateRows(newRows()).map(function(r) { return r.split("|")[1] })
        }
        tryVerify(function() { return JSON.stringify(stateTexts()) === JSON.stringify(flight) }, kWait,
                  function() { return "rows: " + newRows() })
        var swaps = newRows().filter(function(r) { return r.split("|")[1].indexOf(text("vehicleReplaced")) === 0 })
        compare(swaps.length, 1, "rows: " + newRows())
    }

    // Every row a link writes names one drone: the vehicle's own id, though
    // the board's banner named another one on the same link first (the rows
    // written before the vehicle's id came, by the link and by the window,
    // take it); vehicle B's rows name B, and none of A's comes after them.
    function test_oneDronePerLink() {
        var before = bench.notificationRows().length
        bench.setNextBanner(["CubeOrange 004E0031 3137510A 39393638"])
        bench.holdNextDroneId()
        connectTo(vehicleA, "VEHICLE_A")
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === "004E00313137510A39393638" }, kWait,
                    "drone id 004E00313137510A39393638", linkReport)
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        bench.sendStatusText("A before its id")
        tryVerify(function() { return bench.notificationRows()[0] === "004E00313137510A39393638|A before its id" },
                  kWait, "a row under the banner's id")
        bench.sendDroneId()
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === "VEHICLE_A" }, kWait,
                    "drone id VEHICLE_A", linkReport)
        bench.sendStatusText("A after its id")
        // The vehicle's words are its own once its answers prove who said them.
        tryVerify(function() { return bench.notificationRows().indexOf("VEHICLE_A|A after its id") >= 0 },
                  kWait, "A's row under its id")
        loseLink("pull")
        bench.setNextBanner(["CubeOrange 11110000 22220000 33330000"])
        connectTo(vehicleB, "VEHICLE_B")
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === "VEHICLE_B" }, kWait,
                    "drone id VEHICLE_B", linkReport)
        var rows = []
        var ids = []
        tryVerify(function() {
            rows = bench.notificationRows().slice(0, bench.notificationRows().length - before)
            // The list is newest first.
            ids = rows.slice().reverse().map(function(r) { return r.split("|")[0] })
            return /^VEHICLE_A(,VEHICLE_A)*(,VEHICLE_B)+$/.test(ids.join(","))
        }, kWait, function() { return "drone ids in the order written: " + ids.join(",") + "\nrows: " + rows })
        verify(rows.indexOf("VEHICLE_A|A before its id") >= 0, rows)
        verify(rows.indexOf("VEHICLE_A|A after its id") >= 0, rows)
    }

    // Every figure of a copter whose heartbeats stopped: the dashboard (its
    // airframe and Drone Status), the fly view and All Parameters show
    // nothing of it once the loss is said, and none of it is shown over the
    // PX4 connected next: version, frame, mode, banner lines, parameters.
    function test_everyVehicleFigureAfterHeartbeatLoss() {
        var banner = ["ArduCopter V4.5.7 (2a3dc4b7)", "Frame: QUAD/PLUS"]
        bench.setNextBanner(banner)
        connectTo(vehicleA, "VEHICLE_A")
        bench.setVehicleMode(6) // RTL
        var d = dashboard()
        var params = makePage("qrc:/AdvancedParameters/AdvancedImportExport.qml")
        var fly = makePage("qrc:/Flyview/Flyview.qml")
        function warnings() {
            var texts = []
            for (var i = 0; i < HandleMavlinkResponse.errorMessagesList.length; ++i)
                texts.push(HandleMavlinkResponse.errorMessagesList[i])
            return texts.join("\n")
        }
        function listed(name) {
            return params.rows.join("\n").indexOf(name) >= 0
        }
        function copterLeft() {
            var left = []
            if (child(d, "firmwareText").text.indexOf("4.5.7") >= 0) left.push("version")
            if (child(d, "frameClassText").text === text("quad")) left.push("frame class")
            if (child(d, "flightModeText").text === "RTL") left.push("mode on Drone Status")
            if (child(fly, "flightModeSelector").currentText === "RTL") left.push("mode on the fly view")
            if (UIUpdater.knownMode === "RTL") left.push("mode")
            if (warnings().indexOf(banner[0]) >= 0 || warnings().indexOf(banner[1]) >= 0) left.push("banner lines")
            if (listed("BATT_LOW_VOLT")) left.push("parameters")
            return left
        }
        tryVerify(function() { return copterLeft().length === 7 }, kWait,
                  function() { return "the copter on every page: " + copterLeft() })

        bench.silenceVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, kWait, "heartbeats lost",
                    linkReport)
        var lost = answerUntil("linkLostMessage")
        lost.okButtonClickSignal()
        tryVerify(function() { return copterLeft().length === 0 }, kWait,
                  function() { return "nothing of the copter after the loss: " + copterLeft() })
        compare(MySerialPort.fmuvProperty, "")

        verify(bench.connectToPx4(), "PX4 started")
        Waits.until(testCase, function() { return MySerialPort.isSerialPortOpen() }, kWait, "link open", linkReport)
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kWait, "the PX4's download", linkReport)
        tryVerify(function() { return child(d, "firmwareText").text.indexOf("1.14.0") >= 0 }, kWait,
                  "the PX4's version")
        tryVerify(function() { return listed("SYS_AUTOSTART") }, kWait, "the PX4's parameters")
        compare(copterLeft(), [])
        compare(listed("FRAME_CLASS"), false)
    }

    // The steps after the connection box (its Ok) leave the operator on
    // the page they are on: at the first link, after the vehicle restarts
    // on its own (read again with the same steps), and on the next link.
    function test_connectionOkKeepsThePage() {
        var port = child(window, "mainWindowSerialPort")
        connectTo(vehicleA, "VEHICLE_A")
        var page = window.getCurrentViewName()
        port.firstUseSteps()
        compare(window.getCurrentViewName(), page)
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        window.navBar.handAction("RPAConfig")
        tryVerify(function() { return window.getCurrentViewName() !== "Flyview" }, kWait)
        page = window.getCurrentViewName()
        var downloads = bench.downloads()
        bench.restartVehicleUnasked()
        Waits.until(testCase, function() { return bench.downloads() > downloads }, kWait, "the list read again",
                    linkReport)
        port.firstUseSteps()
        compare(window.getCurrentViewName(), page)
        loseLink("disconnect")
        connectTo(vehicleB, "VEHICLE_B")
        port.firstUseSteps()
        compare(window.getCurrentViewName(), page)
    }

    // Answers the boxes the root window opens in turn until the named one
    // comes; returns it.
    function answerUntil(name) {
        for (var i = 0; i < 6; ++i) {
            tryVerify(function() { return window.modalOnView !== null && window.modalOnView.opened }, kWait,
                      "a box in turn")
            var box = window.modalOnView
            if (box.objectName === name)
                return box
            if (box.okButtonClickSignal)
                box.okButtonClickSignal()
            else
                box.close()
            tryCompare(box, "visible", false)
        }
        fail("no " + name)
    }

    // The root window's box and the notification record say how the link
    // ended, in the same words: a vehicle that fell silent on a link still
    // open, or a link whose socket went away.
    function test_linkEndWordsInTheBoxAndTheRecord_data() {
        return [
            { tag: "the vehicle falls silent", how: "silence", words: "vehicleSilent" },
            { tag: "the socket closes", how: "pull", words: "linkLost" }
        ]
    }

    function test_linkEndWordsInTheBoxAndTheRecord(data) {
        connectTo(vehicleA, "VEHICLE_A")
        var words = text(data.words)
        verify(words !== data.words)
        if (data.how === "silence")
            bench.silenceVehicle()
        else
            bench.pullLink()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, kWait, "the end noticed",
                    linkReport)
        var box = answerUntil("linkLostMessage")
        compare(box.messageDescription, words)
        tryVerify(function() {
            // Repeats of one end fold into its row ("... (x2)").
            return bench.notificationRows().some(function(row) { return row.indexOf("|" + words) >= 0 })
        }, kWait, "the record of the end")
        box.okButtonClickSignal()
    }

    // An open firmware dialog holds the boxes of the link and the wizard:
    // none opens over it; once it is closed they come one at a time, the
    // link-lost box in the one wording.
    function test_boxesWaitForTheFirmwareDialog() {
        var firmware = child(window, "firmwareUpgradeDialog")
        firmware.open()
        tryCompare(firmware, "opened", true)
        connectTo(vehicleA, "VEHICLE_A")
        loseLink("pull")
        var port = child(window, "mainWindowSerialPort")
        compare(child(port, "portConnectedMessage").visible, false)
        compare(child(window, "linkLostMessage").visible, false)
        compare(window.modalOnView, null)
        firmware.close()
        tryCompare(firmware, "visible", false)
        var box = answerUntil("linkLostMessage")
        // The link carried a vehicle: it was lost, never "not established".
        compare(box.messageDescription, text("linkLost"))
        box.okButtonClickSignal()
    }

    // The words of the vehicle's identity on the root window: a reboot
    // nobody asked for on the outcome line, a link closed with Disconnect,
    // and a vehicle of another system id; shot in both themes and sizes
    // when a shot folder is given.
    SignalSpy {
        id: otherSystemSpy
        target: MySerialPort
        signalName: "otherSystemOnLink"
    }
    function test_identityWords_data() {
        return test_shots_data()
    }
    function test_identityWords(data) {
        if (!bench.hasShotDir() && data.tag !== "light 1366x768")
            skip("shots only with SKYHOLD_SHOT_DIR")
        bench.applyTheme(data.dark)
        bench.setScreenSize(data.width, data.height)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(findChild(window, "mainStackView"), "busy", false)
        var name = (data.dark ? "dark-" : "light-") + data.width + "x" + data.height
        connectTo(vehicleA, "VEHICLE_A")
        bench.restartVehicleUnasked()
        var popup = child(window, "commandOutcomePopup")
        tryCompare(popup, "opened", true)
        tryVerify(function() { return popup.banner.text === text("vehicleRestarted") }, kWait,
                  function() { return "the restart on the outcome line: " + popup.banner.text })
        // The line's row of words is laid out.
        tryVerify(function() { return findChild(popup.banner, "commandOutcomeLine") !== null }, kWait)
        waitForRendering(popup.banner)
        bench.shoot(window, "identity-restarted-" + name)
        popup.close()

        Waits.until(testCase, function() { return bench.downloads() > 1 }, kWait, "the list read again", linkReport)
        // As the connection page's Disconnect does it: its boxes come in turn.
        child(window, "mainWindowSerialPort").releaseModals()
        loseLink("disconnect")
        var closed = answerUntil("linkLostMessage")
        compare(closed.messageDescription, text("linkClosed"))
        bench.shoot(window, "identity-closed-" + name)
        closed.hide()
        tryCompare(closed, "visible", false)

        otherSystemSpy.clear()
        verify(bench.connectToOtherSystem(2))
        otherSystemSpy.wait(kWait)
        var other = child(window, "commLinkErrorMessage")
        tryCompare(other, "visible", true)
        compare(other.messageDescription,
                "A vehicle with system id 2 is on the link; this station talks to system id 1. "
                + "The link was closed: a vehicle on another id is followed only on the link where its id was changed.")
        // No download box is left waiting for a vehicle that never comes.
        tryCompare(child(window, "connectionProgress"), "visible", false)
        bench.shoot(window, "identity-other-system-" + name)
        other.hide()
        bench.setScreenSize(0, 0)
        bench.applyTheme(false)
    }

    function test_shots_data() {
        var rows = []
        var sizes = [[1366, 768], [1920, 1080]]
        for (var d = 0; d < 2; ++d) {
            for (var i = 0; i < sizes.length; ++i)
                rows.push({ tag: (d ? "dark " : "light ") + sizes[i][0] + "x" + sizes[i][1],
                            dark: d === 1, width: sizes[i][0], height: sizes[i][1] })
        }
        return rows
    }

    // The dialogs as the link left them, for looking at by hand.
    function test_shots(data) {
        if (!bench.hasShotDir())
            skip("no SKYHOLD_SHOT_DIR")
        bench.applyTheme(data.dark)
        bench.setScreenSize(data.width, data.height)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(findChild(window, "mainStackView"), "busy", false)
        var name = (data.dark ? "dark-" : "light-") + data.width + "x" + data.height
        connectTo(vehicleA, "VEHICLE_A")
        var sensors = makePage("qrc:/Base/Sensors/SensorCalibration.qml")
        var logs = makePage("qrc:/LogAnalyzer/LogAnalysisWin.qml")
        var dialog = child(logs, "binfilesMessageBox")
        dialog.show()
        dialog.startDownload()
        loseLink("pull")
        var lost = answerUntil("linkLostMessage")
        bench.shoot(window, "lifetime-link-lost-" + name)
        lost.hide()
        tryCompare(lost, "visible", false)
        bench.shoot(window, "lifetime-log-download-" + name)
        dialog.hide()
        var box = child(dialog, "binSignatureBox")
        box.ask("/home/operator/Downloads")
        tryCompare(box, "opened", true)
        box.endInWords("logSignLinkClosed")
        tryCompare(box, "opened", true)
        bench.shoot(window, "lifetime-signature-" + name)
        box.hide()
        logs.visible = false
        tryCompare(box, "visible", false)
        bench.shoot(window, "lifetime-sensors-" + name)
        bench.setScreenSize(0, 0)
        bench.applyTheme(false)
    }
}
