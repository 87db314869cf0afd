import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import SerialPortLib 1.0
import LocalStringsLib 1.0
import CommandSenderLib 1.0
import "../../connection/Driver.js" as Driver
import "../../qml/Waits.js" as Waits
import "../../qml"

// What the vehicle reports decides what the operator reads, in the real root
// window against the simulated vehicle over TCP, connected through the bar's
// Connect and its dialog: Pump On and Off on a vehicle whose spraying is
// switched off (or that has no sprayer) say so and never that the pump runs;
// the pump's writes told apart as not confirmed (no word heard) or not taken
// (another value answered), following the vehicle's later word; the RC
// failsafe recorded when the vehicle reports it, once, stamped then, with the
// Dashboard shown or the window minimised on Setup; one silence, one row.
StationCase {
    id: testCase
    name: "VehicleState"
    when: windowShown

    property var window: null
    readonly property int kWait: 30000
    readonly property string pumpPage: "SprayingConfiguration/SprayingPumpConfiguration.qml"

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function linkReport() {
        return bench.linkReport()
    }

    // A copter with its radio calibrated and mapped, and these names besides.
    function copter(extra) {
        var params = [["FRAME_CLASS", 1], ["FRAME_TYPE", 1], ["SERVO9_FUNCTION", 22], ["SERVO9_MIN", 1000],
                      ["SERVO9_MAX", 2000], ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3],
                      ["RCMAP_YAW", 4]]
        for (var k = 1; k <= 8; ++k)
            params.push(["RC" + k + "_MIN", 1100], ["RC" + k + "_MAX", 1900], ["RC" + k + "_TRIM", 1500])
        return params.concat(extra)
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
        bench.setStationClock("")
        bench.setEchoWaitMs(3000)
        bench.disconnectVehicle()
        tryVerify(function() { return !MySerialPort.isSerialPortOpen() })
        window = null
    }

    function child(name) {
        return Driver.child(testCase, window, name)
    }

    // The operator connects over TCP through the dialog the bar's Connect
    // opens, Oks the connected box and answers what follows without writing.
    function connectThroughDialog(params) {
        bench.setNextBanner(["ArduCopter V4.5.7 (2a3dc4b7)"])
        bench.setNextDroneId("STATE_COPTER")
        var port = bench.listenWithParams(params)
        verify(port > 0, "the vehicle listens")
        Driver.openPage(testCase, window)
        Driver.pick(testCase, child("kindSelector"), 1)
        Driver.typeInto(testCase, child("mainTcpsettingsRect"), "127.0.0.1")
        Driver.typeInto(testCase, child("portTextRect"), String(port))
        Driver.pause(testCase)
        mouseClick(child("connectButton"))
        var done = child("portConnectedMessage")
        Waits.until(testCase, function() { return done.visible }, kWait, "the connected box", linkReport)
        Driver.pause(testCase)
        mouseClick(findChild(done, "messageOkButton"))
        tryCompare(done, "visible", false)
        answerBoxes()
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kWait, "the vehicle's list", linkReport)
    }

    // The boxes after the connected one, one at a time: the wizard's
    // greeting skipped, any question declined.
    function answerBoxes() {
        for (var i = 0; i < 4; ++i) {
            wait(100)
            var box = window.modalOnView
            if (!box || !box.visible)
                break
            Driver.pause(testCase)
            var skip = box.contentItem ? findChild(box.contentItem, "welcomeSkip") : null
            if (skip)
                mouseClick(skip)
            else if (box.cancelButtonClickSignal)
                box.cancelButtonClickSignal()
            else if (box.okButtonClickSignal)
                box.okButtonClickSignal()
            else
                box.close()
            tryCompare(box, "visible", false)
        }
    }

    function config() { return findChild(window, "RPAStackView") }

    function openPage(path) {
        var c = config()
        c.openPage(path)
        var stack = findChild(c, "configStack")
        tryVerify(function() { return stack.currentItem !== null && !stack.busy }, kWait, "page " + path)
        return stack.currentItem
    }

    function openGroup(key, pageName) {
        var c = config()
        Driver.pause(testCase)
        mouseClick(findChild(c, "group_" + key))
        var stack = findChild(c, "configStack")
        tryVerify(function() { return stack.currentItem && !stack.busy && stack.currentItem.objectName === pageName },
                  kWait, "the " + key + " group: " + (stack.currentItem ? stack.currentItem.objectName : "nothing"))
    }

    function shownEnds() {
        return CommandSender.shownEnds.map(function(e) { return (e.good ? "yes: " : "no: ") + e.text })
    }

    // Pump On and then Pump Off where the sprayer cannot run: each says
    // the setting and that the pump does not run, under the buttons and
    // after the command's yes on the station's line; nothing says it runs;
    // no test rate is written. The words leave once spraying is switched on.
    function test_pumpWithSprayingOff_data() {
        return [
            { tag: "SPRAY_ENABLE 0, no other sprayer name", params: [["SPRAY_ENABLE", 0]], enable: true },
            { tag: "SPRAY_ENABLE 0, the pump's rate and minimum kept",
              params: [["SPRAY_ENABLE", 0], ["SPRAY_PUMP_RATE", 35], ["SPRAY_PUMP_MIN", 5]], enable: true },
            { tag: "no sprayer name at all", params: [], enable: false }
        ]
    }

    function test_pumpWithSprayingOff(data) {
        connectThroughDialog(copter(data.params))
        var page = openPage(pumpPage)
        var note = findChild(page, "pumpOutcome")
        verify(note !== null)
        var presses = [["pumpOnButton", "pumpOn"], ["pumpOffButton", "pumpOff"]]
        var words = ""
        for (var i = 0; i < presses.length; ++i) {
            var press = text(presses[i][1])
            words = data.enable ? text("pumpSprayingOff").arg(press).arg("SPRAY_ENABLE").arg("0")
                                : text("pumpNoSprayer").arg(press).arg("SPRAY_ENABLE")
            CommandSender.dismissEnds()
            Driver.pause(testCase)
            mouseClick(findChild(page, presses[i][0]))
            tryCompare(note, "text", words, kWait)
            verify(note.visible)
            var yes = text("cmdNameSprayer" + (i === 0 ? "On" : "Off"))
            tryVerify(function() {
                var ends = shownEnds()
                return ends.length >= 2 && ends[ends.length - 1] === "no: " + words
                        && ends[ends.length - 2].indexOf("yes: ") === 0 && ends[ends.length - 2].indexOf(yes) >= 0
            }, kWait, "the yes, then the words: " + JSON.stringify(shownEnds()))
            verify(note.text.indexOf("runs") < 0, note.text)
        }
        compare(bench.paramSets("SPRAY"), [], "no test rate for a sprayer that is off")
        if (!data.enable)
            return
        // Switched on by another station: the words no longer hold.
        verify(bench.reportVehicleValue("SPRAY_ENABLE", 1))
        tryCompare(note, "text", "", kWait)
        tryVerify(function() { return shownEnds().indexOf("no: " + words) < 0 }, kWait, JSON.stringify(shownEnds()))
    }

    // Pump On's test rate with spraying on: a write whose echo is lost is
    // not confirmed, never not taken, until the vehicle reports the value
    // (then the test rate is held); a write answered with another value is
    // not taken, naming the value.
    function test_pumpWritesConfirmedOrTaken_data() {
        var names = "SPRAY_PUMP_RATE, SPRAY_PUMP_MIN"
        return [
            { tag: "echoes lost, the vehicle took them", lose: true,
              said: text("pumpTestRateNotConfirmed").arg(text("pumpWritesUnheard").arg(names)),
              after: text("pumpTestRateSet") },
            { tag: "another value answered", clamp: 60,
              said: text("pumpTestRateNotSet").arg(text("pumpWritesOtherValue")
                                                       .arg("SPRAY_PUMP_RATE 60, SPRAY_PUMP_MIN 60")) }
        ]
    }

    function test_pumpWritesConfirmedOrTaken(data) {
        connectThroughDialog(copter([["SPRAY_ENABLE", 1], ["SPRAY_PUMP_RATE", 35], ["SPRAY_PUMP_MIN", 5],
                                     ["SPRAY_SPINNER", 1500], ["SPRAY_SPEED_MIN", 100]]))
        bench.setEchoWaitMs(500)
        var page = openPage(pumpPage)
        var note = findChild(page, "pumpOutcome")
        if (data.lose)
            bench.loseParamValues(true)
        if (data.clamp) {
            bench.clampParam("SPRAY_PUMP_RATE", 0, data.clamp)
            bench.clampParam("SPRAY_PUMP_MIN", 0, data.clamp)
        }
        CommandSender.dismissEnds()
        Driver.pause(testCase)
        mouseClick(findChild(page, "pumpOnButton"))
        tryCompare(note, "text", data.said, kWait)
        tryVerify(function() { return shownEnds().indexOf("no: " + data.said) >= 0 }, kWait,
                  JSON.stringify(shownEnds()))
        compare(bench.paramSets("SPRAY_PUMP").map(function(p) { return p.name + "=" + p.value }),
                ["SPRAY_PUMP_RATE=100", "SPRAY_PUMP_MIN=100"])
        if (!data.after)
            return
        // The vehicle's word comes: it holds the test rate.
        bench.loseParamValues(false)
        verify(bench.reportVehicleValue("SPRAY_PUMP_RATE", 100))
        verify(bench.reportVehicleValue("SPRAY_PUMP_MIN", 100))
        tryCompare(note, "text", data.after, kWait)
        tryVerify(function() { return shownEnds().indexOf("no: " + data.said) < 0 }, kWait, JSON.stringify(shownEnds()))
    }

    // The throttle falls below FS_THR_VALUE with the Dashboard shown, or
    // with the window minimised on Setup: the row is there as soon as the
    // vehicle's frame is handled, stamped then, and the fly view opened
    // later adds none.
    function test_rcFailsafeRow_data() {
        return [
            { tag: "Dashboard shown", minimise: false },
            { tag: "window minimised on Setup", minimise: true }
        ]
    }

    function test_rcFailsafeRow(data) {
        connectThroughDialog(copter([["FS_THR_ENABLE", 1], ["FS_THR_VALUE", 975]]))
        var row = text("noRCRecFai")
        var before = bench.storedRowsOf(row).length
        if (data.minimise)
            openGroup("setup", "FimwareSetup")
        else
            openGroup("dashboard", "DashBoard")
        verify(bench.sendChannels([1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500]))
        if (data.minimise) {
            window.showMinimized()
            tryCompare(window, "visibility", Window.Minimized)
        }
        bench.setStationClock("2026-12-17 06:47:02")
        verify(bench.sendChannels([1500, 1500, 900, 1500, 1500, 1500, 1500, 1500]))
        compare(bench.storedRowsOf(row).slice(before), ["2026-12-17 06:47:02|" + row], "at once, stamped then")
        // While it lasts, no more rows.
        bench.setStationClock("2026-12-17 06:47:11")
        verify(bench.sendChannels([1500, 1500, 900, 1500, 1500, 1500, 1500, 1500]))
        if (data.minimise)
            window.showNormal()
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        var warnings = findChild(findChild(window, "mainStackView").currentItem, "failsafeWarnings")
        verify(warnings !== null)
        // The fly view sees the failsafe too, from the frames it hears.
        verify(bench.sendChannels([1500, 1500, 900, 1500, 1500, 1500, 1500, 1500]))
        tryVerify(function() { return warnings.rcFailsafeActive }, kWait, "the fly view's failsafe")
        var checks = warnings.checks
        tryVerify(function() { return warnings.checks > checks + 1 }, kWait, "the fly view's checks")
        compare(bench.storedRowsOf(row).slice(before), ["2026-12-17 06:47:02|" + row], "once")
    }

    // The vehicle falls silent on the open link: one row, in the words the
    // box says, never folded from two.
    function test_silenceOneRow() {
        connectThroughDialog(copter([]))
        var words = text("vehicleSilent")
        var before = bench.storedRowsOf(words).length
        bench.setStationClock("2026-12-17 07:12:40")
        bench.silenceVehicle()
        Waits.until(testCase, function() { return bench.storedRowsOf(words).length > before }, kWait,
                    "the silence's row", linkReport)
        compare(bench.storedRowsOf(words).slice(before), ["2026-12-17 07:12:40|" + words])
    }
}
