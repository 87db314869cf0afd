import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import LocalStringsLib 1.0
import LinkLifetimeLib 1.0
import "../../connection/Driver.js" as Driver
import "../../qml/Waits.js" as Waits
import "../../qml"

// The fly view and every page of the configuration window (each tab of a
// page with tabs) kept open while the operator moves the link from one vehicle to another
// through the window's own controls: the bar's Connect, Yes and Ok, then
// the connection dialog to the next vehicle, in the real root window
// against the simulated vehicle over TCP. The first is a copter with a
// radio whose sticks stand still at values of their own, flight modes of
// its own and values of its own; the next a rover with no radio and other
// modes and values. Once the rover is connected, no visible text of the
// page holds a value, stick, channel, mode name or figure of the copter,
// and every value of the rover that the page shows when opened afresh is
// on the kept page too. Each page's outcome and status sentences, made on
// the first vehicle through the page's own buttons, are gone once the next
// vehicle is on the link (two PX4 vehicles among them).
StationCase {
    id: testCase
    name: "PageVehicle"
    when: windowShown

    property var window: null
    readonly property int kWait: 30000

    // Sticks and channels 1 to 8 of the copter's receiver.
    readonly property var copterRadio: [1117, 1283, 1349, 1451, 1563, 1677, 1739, 1847]
    // Slots 1 to 6: SPORT, POS HOLD, BRAKE, THROW, FLOWHOLD, ZIGZAG; it flies
    // POS HOLD.
    readonly property var copterModes: [13, 16, 17, 18, 22, 24]
    readonly property var copterModeNames: ["SPORT", "POS HOLD", "BRAKE", "THROW", "FLOWHOLD", "ZIGZAG"]
    readonly property int copterFlying: 16
    // Slots 1 to 6: HOLD, RTL, AUTO, SMART_RTL, MANUAL, GUIDED.
    readonly property var roverModes: [4, 11, 10, 12, 0, 15]

    // Names both have, each with a value of its own on either vehicle.
    readonly property var shared: [
        ["BATT_LOW_VOLT", 13.37, 11.62], ["BATT_CRT_VOLT", 12.29, 10.48], ["BATT_CAPACITY", 4417, 2203],
        ["BATT_LOW_MAH", 613, 389], ["BATT_CRT_MAH", 287, 143],
        ["BATT_VOLT_MULT", 10.91, 9.73], ["BATT_AMP_PERVLT", 17.31, 23.17],
        ["FENCE_RADIUS", 377, 263], ["RSSI_CHAN_LOW", 1031, 1049], ["RSSI_CHAN_HIGH", 1969, 1951],
        ["ARMING_CHECK", 1, 1], ["BATT_MONITOR", 4, 4], ["FENCE_ENABLE", 1, 1], ["FENCE_ACTION", 1, 1],
        ["FS_THR_ENABLE", 1, 1], ["RSSI_TYPE", 2, 2], ["RSSI_CHANNEL", 8, 8],
        ["COMPASS_USE", 1, 1], ["COMPASS_DEV_ID", 97539, 131874], ["COMPASS_PRIO1_ID", 97539, 131874],
        ["COMPASS_PRIO2_ID", 0, 0], ["COMPASS_PRIO3_ID", 0, 0]
    ]
    // A copter's own names.
    readonly property var copterOnly: [
        ["FRAME_CLASS", 1], ["FRAME_TYPE", 1], ["THR_DZ", 173], ["PILOT_THR_BHV", 1], ["RTL_ALT", 3172],
        ["LAND_SPEED", 63], ["FENCE_ALT_MAX", 143], ["LOIT_SPEED", 1273], ["WPNAV_SPEED", 733],
        ["ATC_RAT_RLL_P", 0.137], ["ATC_RAT_PIT_P", 0.139], ["ATC_INPUT_TC", 0.173],
        ["MOT_SPIN_ARM", 0.083], ["MOT_SPIN_MIN", 0.127]
    ]

    function slots(modes) {
        var pairs = []
        for (var i = 0; i < 6; ++i)
            pairs.push(["FLTMODE" + (i + 1), modes[i]])
        return pairs
    }

    // Every channel's ends inside the ranges of a calibrated radio.
    function calibratedRadio() {
        var params = []
        for (var k = 1; k <= 8; ++k)
            params.push(["RC" + k + "_MIN", 1100], ["RC" + k + "_MAX", 1900], ["RC" + k + "_TRIM", 1500])
        params.push(["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3], ["RCMAP_YAW", 4],
                    ["FLTMODE_CH", 5])
        return params
    }

    function copterParams() {
        return shared.map(function(s) { return [s[0], s[1]] }).concat(copterOnly, slots(copterModes),
                                                                       calibratedRadio())
    }

    function roverParams() {
        return shared.map(function(s) { return [s[0], s[2]] }).concat(slots(roverModes), [["MODE_CH", 8]])
    }

    // What of the copter a page could show: its values that the rover does
    // not share, its sticks and channels, its mode names, its figures.
    function copterMarks() {
        var marks = copterRadio.map(String).concat(copterModeNames)
        var all = copterParams()
        var rover = roverParams().map(function(p) { return String(p[1]) })
        for (var i = 0; i < all.length; ++i) {
            var mark = String(all[i][1])
            if (mark.length >= 3 && rover.indexOf(mark) < 0 && marks.indexOf(mark) < 0)
                marks.push(mark)
        }
        // Its battery's voltage and current, its id and its firmware.
        return marks.concat(["15.43", "23.45", copterId, "4.5.7"])
    }

    function roverMarks() {
        return shared.map(function(s) { return String(s[2]) }).filter(function(m) { return m.length >= 3 })
                .concat([roverId, "4.2.3"])
    }

    readonly property string copterId: "COPTER_A7"
    readonly property string roverId: "ROVER_B9"

    // A vehicle of that kind listening for the operator: its port.
    function listen(copter) {
        bench.setNextBanner([copter ? "ArduCopter V4.5.7 (2a3dc4b7)" : "ArduRover V4.2.3 (1b2c3d4e)"])
        bench.setNextDroneId(copter ? copterId : roverId)
        var port = copter ? bench.listenWithParams(copterParams()) : bench.listenNextWithParams(roverParams())
        verify(port > 0, "the vehicle listens")
        return port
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
    function connectThroughDialog(port) {
        Driver.openPage(testCase, window)
        Driver.pick(testCase, child("kindSelector"), 1)
        Driver.typeInto(testCase, child("mainTcpsettingsRect"), "127.0.0.1")
        Driver.typeInto(testCase, child("portTextRect"), String(port))
        Driver.pause(testCase)
        mouseClick(child("connectButton"))
        var done = child("portConnectedMessage")
        Waits.until(testCase, function() { return done.visible }, kWait, "the connected box",
                    function() { return bench.linkReport() })
        Driver.pause(testCase)
        mouseClick(findChild(done, "messageOkButton"))
        tryCompare(done, "visible", false)
        answerBoxes()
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

    // The bar's Connect, its Yes, and the Ok of the box saying the link closed.
    function disconnectThroughBar() {
        var question = findChild(window.navBar, "disconnectConfirmationMessagebox")
        Driver.pause(testCase)
        mouseClick(findChild(window.navBar, "navAction_Connect"))
        tryCompare(question, "visible", true)
        Driver.pause(testCase)
        mouseClick(findChild(question, "messageOkButton"))
        tryVerify(function() { return !MySerialPort.isSerialPortOpen() }, kWait)
        var closed = findChild(window, "linkLostMessage")
        tryCompare(closed, "visible", true)
        Driver.pause(testCase)
        mouseClick(findChild(closed, "messageOkButton"))
        tryCompare(closed, "visible", false)
    }

    function config() { return findChild(window, "RPAStackView") }

    // The tab bar a page shows its tabs with (null: none).
    function tabbarOf(page) {
        var stacks = bench.objectsOf(page, "QQuickStackView")
        for (var i = 0; i < stacks.length; ++i)
            if (stacks[i].objectName === "tabStack" && stacks[i].parent
                    && typeof stacks[i].parent.selectTab === "function")
                return stacks[i].parent
        return null
    }

    function showTab(page, tab) {
        var bar = tabbarOf(page)
        if (tab < 0 || bar === null)
            return
        bar.selectTab(tab)
        compare(bar.selectedIndex, tab)
        tryVerify(function() { return bar.stack.currentItem !== null && !bar.stack.busy })
    }

    // The stack the page stands on: the window's for the fly view, the
    // configuration window's for the others.
    function stackOf(data) {
        return data.view ? findChild(window, "mainStackView") : findChild(config(), "configStack")
    }

    function openPage(path, tab) {
        if (path === flyView) {
            window.navBar.handAction("Flyview")
            tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
            return findChild(window, "mainStackView").currentItem
        }
        var c = config()
        c.openPage(path)
        var stack = findChild(c, "configStack")
        tryVerify(function() { return stack.currentItem !== null && !stack.busy }, kWait)
        showTab(stack.currentItem, tab)
        return stack.currentItem
    }

    readonly property string flyView: "Flyview/Flyview.qml"

    // The fly view, and every page of every group, each tab of a page with
    // tabs its own row.
    function test_move_data() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        var made = createTemporaryObject(component, testCase)
        findChild(made, "LoginPage").sendPush()
        var c = findChild(made, "RPAStackView")
        var stack = findChild(c, "configStack")
        var rows = [{ tag: "fly view", path: flyView, tab: -1, view: true }]
        var seen = {}
        for (var g = 0; g < c.groups.length; ++g) {
            var list = c.pageLists[c.groups[g].key]
            for (var t = 0; t < list.length; ++t) {
                var path = list[t][1].replace(/^qrc:\//, "")
                if (seen[path])
                    continue
                seen[path] = true
                c.openPage(list[t][1])
                tryVerify(function() { return stack.currentItem !== null && !stack.busy }, kWait)
                var bar = tabbarOf(stack.currentItem)
                var tabs = bar ? bar.modelData : [null]
                for (var k = 0; k < tabs.length; ++k)
                    rows.push({ tag: path + (bar ? " / " + tabs[k].name : ""), path: list[t][1],
                                tab: bar ? k : -1 })
            }
        }
        made.destroy()
        // CTest shares the walk out over runs side by side.
        var share = bench.walkShare()
        return rows.filter(function(row, i) { return i % share[1] === share[0] })
    }

    // The texts an operator reads on the page now.
    function shownTexts(page) {
        var texts = []
        var kinds = ["QQuickText", "QQuickTextInput", "QQuickTextEdit"]
        for (var k = 0; k < kinds.length; ++k) {
            var items = bench.objectsOf(page, kinds[k])
            for (var i = 0; i < items.length; ++i)
                if (items[i].visible && items[i].opacity > 0 && String(items[i].text) !== "")
                    texts.push(String(items[i].text))
        }
        return texts
    }

    // The marks found in the texts, each as a whole word or number.
    function marksIn(texts, marks) {
        var found = []
        var joined = texts.join("\n")
        for (var i = 0; i < marks.length; ++i) {
            var mark = marks[i].replace(/\./g, "\\.")
            if (new RegExp("(^|[^0-9A-Za-z_.])" + mark + "($|[^0-9A-Za-z_])").test(joined))
                found.push(marks[i])
        }
        return found
    }

    // Gives the page up to five seconds to follow the link (a page may
    // empty or fill itself a turn later); a failing check says then what
    // it found.
    function settle(done) {
        for (var i = 0; i < 50 && !done(); ++i)
            wait(100)
    }

    function test_move(data) {
        connectThroughDialog(listen(true))
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "the copter's list")
        bench.setVehicleMode(copterFlying)
        bench.playRadioAt(copterRadio)
        bench.sendBattery(71, 15432, 2345)
        var page = openPage(data.path, data.tab)
        // The copter's sticks reached the station; what of the copter the
        // page shows then is said if any of it is left.
        tryCompare(UIUpdater, "knownMode", "POS HOLD", kWait)
        tryVerify(function() { return UIUpdater.getRCRollPWMValue() === copterRadio[0] }, kWait, "the sticks")
        var shownBefore = marksIn(shownTexts(page), copterMarks())

        disconnectThroughBar()
        connectThroughDialog(listen(false))
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "the rover's list")
        // The page is the one the copter's link left open.
        compare(stackOf(data).currentItem, page)

        settle(function() { return marksIn(shownTexts(page), copterMarks()).length === 0 })
        var left = marksIn(shownTexts(page), copterMarks())
        compare(left, [], "the copter's " + left + " on " + data.tag + " (shown with the copter: " + shownBefore + ")")

        // What the rover's values show on the page opened afresh is on the
        // kept page too.
        var fresh = createTemporaryObject(Qt.createComponent(Qt.resolvedUrl("qrc:/" + data.path.replace(/^qrc:\//, ""))),
                                          window.contentItem, { width: page.width, height: page.height })
        verify(fresh !== null)
        showTab(fresh, data.tab)
        // A page fills itself when made or within a turn or two.
        wait(0)
        wait(0)
        var wanted = marksIn(shownTexts(fresh), roverMarks())
        var kept = []
        function missed() {
            kept = marksIn(shownTexts(page), roverMarks())
            return wanted.filter(function(m) { return kept.indexOf(m) < 0 })
        }
        settle(function() { return missed().length === 0 })
        compare(missed(), [], "the rover's values on the page opened afresh: " + wanted + "; on the kept page: " + kept)
        compare(marksIn(shownTexts(page), copterMarks()), [])
        fresh.destroy()
    }

    // A PX4 vehicle with a radio to calibrate: its sticks by RC_MAP_*, and
    // each channel's ends and trim.
    function px4RadioParams() {
        var params = [["RC_MAP_ROLL", 1], ["RC_MAP_PITCH", 2], ["RC_MAP_THROTTLE", 3], ["RC_MAP_YAW", 4]]
        for (var k = 1; k <= 8; ++k)
            params.push(["RC" + k + "_MIN", 1000], ["RC" + k + "_MAX", 2000], ["RC" + k + "_TRIM", 1500])
        return params
    }

    function listenPx4(next) {
        var port = bench.listenPx4WithParams(px4RadioParams(), next)
        verify(port > 0, "the PX4 vehicle listens")
        return port
    }

    // The box's Ok, as the operator presses it, once it shows.
    function acceptBox(box) {
        tryCompare(box, "opened", true, kWait)
        var said = box.messageDescription
        Driver.pause(testCase)
        mouseClick(findChild(box, "messageOkButton"))
        return said
    }

    function calibrationStart(page) {
        Driver.pause(testCase)
        mouseClick(findChild(page, "calibrateButton"))
        var box = findChild(page, "rcCalMessage")
        acceptBox(box)
        acceptBox(box)
        var low = [], high = []
        for (var n = 1; n <= 8; ++n) {
            low.push(1000 + n)
            high.push(2000 - n)
        }
        verify(bench.sendChannels(low))
        verify(bench.sendChannels(high))
        verify(bench.sendChannels([1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500]))
        tryCompare(findChild(page, "clickWhenDoneButton"), "visible", true, kWait)
    }

    // The radio calibrated to its end: the outcome under the status line.
    function calibrateRadio(page) {
        calibrationStart(page)
        Driver.pause(testCase)
        mouseClick(findChild(page, "clickWhenDoneButton"))
        var box = findChild(page, "rcCalMessage")
        acceptBox(box)
        acceptBox(box)
        acceptBox(box)
        tryCompare(box, "visible", false)
        return "rcCalOutcomeText"
    }

    // A calibration the operator cancelled: the words it ended in.
    function cancelCalibration(page) {
        calibrationStart(page)
        Driver.pause(testCase)
        mouseClick(findChild(page, "rcCalCancelButton"))
        return "rcStatusText"
    }

    // Pump On on a copter without a sprayer: what it came to, under the
    // buttons.
    function pumpOn(page) {
        Driver.pause(testCase)
        mouseClick(findChild(page, "pumpOnButton"))
        return "pumpOutcome"
    }

    // The vehicle asked to flash its own bootloader, with the operator's
    // Yes: its answer under the button.
    function updateBootloader(page) {
        Driver.pause(testCase)
        mouseClick(findChild(page, "bootloaderUpdateButton"))
        acceptBox(findChild(page, "bootloaderUpdateConfirm"))
        return "bootloaderUpdateStatus"
    }

    // Each page whose own buttons leave a sentence about the vehicle: the
    // first vehicle and the next (a PX4 vehicle, or a copter then a rover).
    function test_sentenceLeavesWithTheVehicle_data() {
        var rc = "Base/RcCalibration/RcCalibrationSetup.qml"
        return [
            { tag: "radio calibrated, PX4 to PX4", path: rc, tab: 0, px4: true, say: calibrateRadio,
              words: LocalStrings.getLocalTextValue("rcCalSaved") },
            { tag: "radio calibration cancelled, copter to rover", path: rc, tab: 0, say: cancelCalibration,
              words: LocalStrings.getLocalTextValue("rcCalCancelled") },
            { tag: "bootloader updated, copter to rover", path: "Setup/BootloaderUpdate/BootloaderSetup.qml", tab: -1,
              say: updateBootloader, words: LocalStrings.getLocalTextValue("blUpdateDone") },
            { tag: "Pump On without a sprayer, copter to rover",
              path: "SprayingConfiguration/SprayingPumpConfiguration.qml", tab: -1, say: pumpOn,
              words: LocalStrings.getLocalTextValue("pumpNoSprayer").arg(LocalStrings.getLocalTextValue("pumpOn"))
                         .arg("SPRAY_ENABLE") }
        ]
    }

    function test_sentenceLeavesWithTheVehicle(data) {
        connectThroughDialog(data.px4 ? listenPx4(false) : listen(true))
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "the first vehicle's list")
        verify(bench.sendChannels([1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500]))
        var page = openPage(data.path, data.tab)
        if (data.tab >= 0)
            page = tabbarOf(page).stack.currentItem
        var sentence = findChild(page, data.say(page))
        verify(sentence !== null)
        tryCompare(sentence, "text", data.words, kWait)
        verify(sentence.visible)
        var said = sentence.text

        disconnectThroughBar()
        connectThroughDialog(data.px4 ? listenPx4(true) : listen(false))
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "the next vehicle's list")
        settle(function() { return shownTexts(page).indexOf(said) < 0 })
        verify(shownTexts(page).indexOf(said) < 0, "the first vehicle's \"" + said + "\" on " + data.tag)
        verify(sentence.text !== said, sentence.text)
    }

    // An Update whose echo has not come when another vehicle takes the
    // link: what it came to is said while the copter's link holds (the
    // other vehicle's answer named it before the verdict came) or as the
    // copter ends, never later over the next vehicle's page; the link's end
    // says another vehicle took it. The swap is told by the answer to the
    // Update's own question, also when the copter's answer to the question
    // asked just before the press is still on its way (a radio's buffer
    // holds it): that answer is the copter's to the earlier question, not a
    // second vehicle answering the Update's.
    function test_updateOutcomeEndsWithItsVehicle_data() {
        return [
            { tag: "a plane, answers at once", lagMs: 0, plane: true },
            { tag: "a copter, the last one's answer still on its way", lagMs: 1000, plane: false }
        ]
    }

    function test_updateOutcomeEndsWithItsVehicle(data) {
        bench.setEchoWaitMs(30000)
        connectThroughDialog(listen(true))
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "the copter's list")
        Waits.until(testCase, function() { return !MySerialPort.vehicleIdentifying }, kWait, "the copter identified",
                    function() { return bench.linkReport() })
        var page = openPage("qrc:/Safety/GeoFence.qml", -1)
        bench.ignoreWrites()
        Driver.typeInto(testCase, Waits.child(testCase, page, "fenceRadiusField"), "411")
        Driver.pause(testCase)
        if (data.lagMs > 0) {
            bench.setIdentityAnswerLagMs(data.lagMs)
            verify(bench.askIdentity(), "the copter asked who it is")
        }
        mouseClick(Waits.child(testCase, page, "updateButton"))
        var box = Waits.child(testCase, page, "geoFencePageMessage")
        verify(!box.visible, box.messageDescription)
        var copter = LinkLifetime.token
        var saidIn = -1
        box.aboutToShow.connect(function() {
            if (saidIn < 0)
                saidIn = LinkLifetime.token
        })
        // Another machine: another uid, of another kind or of the same.
        if (data.plane)
            bench.swapVehicle()
        else
            bench.swapVehicleTo(copterParams())
        tryVerify(function() { return LinkLifetime.token > copter + 1 }, kWait, "the next vehicle on the link")
        tryVerify(function() { return saidIn >= 0 }, kWait, "the Update's outcome")
        var said = function() { return box.messageDescription + " / the link's end: " + LinkLifetime.endWords }
        verify(saidIn === copter || saidIn === copter + 1,
               "said in lifetime " + saidIn + " of the copter's " + copter + ": " + said())
        compare(LinkLifetime.endWords, LocalStrings.getLocalTextValue("vehicleReplaced"), said())
        // Not confirmed, or not sent at all: held for the copter's proof
        // when the other vehicle answered.
        var words = [LocalStrings.getLocalTextValue("paramsNotConfirmed").arg("FENCE_RADIUS"),
                     LocalStrings.getLocalTextValue("actionNotSentOther").arg("FENCE_RADIUS")]
        verify(words.some(function(w) { return box.messageDescription.indexOf(w) >= 0 }), said())
    }

    // The radio settings kept open: no stick value nor switch position of
    // the copter, and the rover's slots in every flight-mode selector.
    function test_radioSettingsFollowTheVehicle() {
        connectThroughDialog(listen(true))
        bench.playRadioAt(copterRadio)
        var page = openPage("Base/RcCalibration/RcCalibrationSetup.qml", 1)
        var settings = tabbarOf(page).stack.currentItem
        compare(settings.objectName, "AttitudeChannelSettings")
        var bars = ["rollBar", "pitchBar", "throttleBar", "yawBar"].map(function(n) { return findChild(settings, n) })
        tryVerify(function() { return bars.every(function(b) { return b.value > 0 }) }, kWait, "the copter's sticks")
        compare(bars.map(function(b) { return b.value }), [1117, 1283, 1349, 1451])
        var selectors = [1, 2, 3].map(function(n) { return findChild(settings, "flightModeSelector" + n) })
        compare(selectors.map(function(s) { return s.currentText }),
                ["SPORT / POS HOLD", "BRAKE / THROW", "FLOWHOLD / ZIGZAG"])
        // Channel 5 at 1563: the switch's fourth position, the second pair lit.
        tryCompare(settings, "activeFlightModeSlot", 4)

        disconnectThroughBar()
        connectThroughDialog(listen(false))
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "the rover's list")
        compare(bars.map(function(b) { return b.value }), [-1, -1, -1, -1])
        // No switch position is lit for a vehicle that sends no radio.
        compare(settings.activeFlightModeSlot, 0)
        var rover = ["HOLD / RTL", "AUTO / SMART_RTL", "MANUAL / GUIDED"]
        function shown() { return selectors.map(function(s) { return s.currentText }) }
        settle(function() { return JSON.stringify(shown()) === JSON.stringify(rover) })
        compare(shown(), rover, "the rover's slots")
    }
}
