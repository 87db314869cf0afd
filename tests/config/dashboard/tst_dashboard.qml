import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import DroneParamMonitorLib 1.0
import HandleMavlinkResponseLib 1.0
import safetyLib 1.0
import StyleGlobalConstsLib 1.0
import UIUpdaterLib 1.0
import LocalStringsLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// The dashboard in the real root window, connected over TCP to the simulated
// vehicle with the test data's parameter files and small fixtures: compass
// rows and the confirmed compass writes (nothing written unasked, offsets
// moving with their ids), airframe and failsafe texts, warnings as plain
// text, battery units, a PX4 vehicle's frame and mode, the question to connect
// without a link, and a second vehicle after the first one's link closed.
StationCase {
    id: testCase
    name: "Dashboard"
    when: windowShown

    // Where the link stopped, for a wait that ran out (made then).
    function linkReport() {
        return bench.linkReport()
    }

    property var window: null
    readonly property int kDownload: 30000

    // A fixture with a gap in the compass order: the first slot is empty.
    readonly property var gapFixture: [
        ["FRAME_CLASS", 2], ["FRAME_TYPE", 1],
        ["COMPASS_DEV_ID", 0], ["COMPASS_DEV_ID2", 131874], ["COMPASS_DEV_ID3", 263178],
        ["COMPASS_USE", 1], ["COMPASS_USE2", 1], ["COMPASS_USE3", 1],
        ["COMPASS_OFS_X", 1], ["COMPASS_OFS_Y", 2], ["COMPASS_OFS_Z", 3],
        ["COMPASS_OFS2_X", 4], ["COMPASS_OFS2_Y", 5], ["COMPASS_OFS2_Z", 6],
        ["COMPASS_OFS3_X", 7], ["COMPASS_OFS3_Y", 8], ["COMPASS_OFS3_Z", 9],
        ["BATT_FS_LOW_ACT", 2], ["BATT_FS_CRT_ACT", 1], ["BATT_LOW_VOLT", 10.5], ["RTL_ALT", 1500]
    ]

    ReadDatabase { id: tables }
    ReadDatabase { id: reported; reportedOnly: true }
    SafetyController { id: safety }

    function init() {
        // No vehicle text of an earlier case stands in the warning list.
        HandleMavlinkResponse.clearErrorMessage()
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
        // The page stack takes no input while it moves pages.
        tryCompare(findChild(window, "mainStackView"), "busy", false)
    }

    function cleanup() {
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
    }

    function pause() {
        wait(Qt.styleHints.mouseDoubleClickInterval + 20)
    }

    function config() { return findChild(window, "RPAStackView") }

    // The dashboard the operator sees (the configuration window's).
    function dashboard() {
        var stack = findChild(config(), "configStack")
        verify(stack.currentItem && stack.currentItem.objectName === "DashBoard", "dashboard on view")
        return stack.currentItem
    }

    function question() {
        return findChild(dashboard(), "compassWriteQuestion")
    }

    // Connects ("px4": the PX4 vehicle), shows the dashboard and waits for
    // the whole parameter set.
    function connectTo(source) {
        var ok = source === "px4" ? bench.connectToPx4()
               : typeof source === "string" ? bench.connectToFile(source) : bench.connectToParams(source)
        verify(ok, "vehicle started")
        Waits.until(testCase, function() { return MySerialPort.isSerialPortOpen() }, 5000, "link open", linkReport)
        pause()
        mouseClick(findChild(config(), "group_dashboard"))
        tryVerify(function() {
            var stack = findChild(config(), "configStack")
            return stack.currentItem && stack.currentItem.objectName === "DashBoard"
        })
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kDownload, "parameter download", linkReport)
        // The connection page announces the link; the dashboard is the subject here.
        var announced = findChild(window, "portConnectedMessage")
        if (announced.visible)
            announced.hide()
    }

    function compassRows() {
        var rows = []
        var d = dashboard()
        for (var i = 0; i < 3; ++i) {
            var row = findChild(d, "compassRow_" + i)
            if (row)
                rows.push([row.rowName, row.rowBus, row.rowStatus])
        }
        return rows
    }

    function setNames(prefix) {
        var names = []
        var sets = bench.paramSets(prefix)
        for (var i = 0; i < sets.length; ++i)
            names.push(sets[i].name + "=" + sets[i].value)
        return names
    }

    function requireTestData() {
        if (!bench.hasTestData())
            skip("the parameter files of the test data are not here")
    }

    function test_roverWithThreeCompasses() {
        requireTestData()
        connectTo("rover-whitespace.parm")
        tryVerify(function() { return compassRows().length === 3 }, 5000)
        compare(compassRows(), [["Compass 1", "UAVCAN", "Calibrated"],
                                ["Compass 2", "SPI", "Calibrated"],
                                ["Compass 3", "SPI", "Calibrated"]])
        compare(findChild(dashboard(), "frameClassText").text, "Quadcopter")
        compare(findChild(dashboard(), "frameTypeText").text, "Plus")
        wait(300)
        verify(!question().visible)
        compare(setNames("COMPASS"), [])
    }

    // SYS_AUTOSTART 4001 is a PX4 quadrotor: no ArduPilot frame to name,
    // and no "Plus" made of a FRAME_TYPE it does not have.
    function test_px4Frame() {
        connectTo("px4")
        tryCompare(findChild(dashboard(), "frameTypeText"), "text", "Not available for this vehicle")
        compare(findChild(dashboard(), "frameClassText").text, "Not available for this vehicle")
    }

    // A copter that declares no compass (every device id 0) has no compass
    // offsets to tidy: nothing is offered, at this connection or after a
    // later download.
    function test_copterWithoutCompassAskedNothing() {
        requireTestData()
        connectTo("copter-defaults.param")
        dashboard().afterParameterDownload()
        findChild(window, "DashBoard").afterParameterDownload()
        verify(!question().visible)
        compare(compassRows(), [])
        compare(setNames("COMPASS"), [])
        compare(bench.vehicleValue("COMPASS_OFS_X"), 5)
    }

    function test_planeDefaultsAskNothing() {
        requireTestData()
        connectTo("plane-defaults.param")
        wait(500)
        verify(!question().visible)
        compare(setNames("COMPASS"), [])
        compare(compassRows(), [])
    }

    // The id moved into the empty first slot takes its three offsets along;
    // the slot it left is emptied.
    function test_gapMovesIdWithOffsets() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().okButtonClickSignal()
        tryVerify(function() { return bench.paramSets("COMPASS").length === 8 }, 5000)
        var sets = setNames("COMPASS").sort()
        compare(sets, ["COMPASS_DEV_ID3=0", "COMPASS_DEV_ID=263178", "COMPASS_OFS3_X=0", "COMPASS_OFS3_Y=0",
                       "COMPASS_OFS3_Z=0", "COMPASS_OFS_X=7", "COMPASS_OFS_Y=8", "COMPASS_OFS_Z=9"].sort())
        tryVerify(function() { return bench.vehicleValue("COMPASS_DEV_ID3") === 0 })
        compare(bench.vehicleValue("COMPASS_DEV_ID"), 263178)
        compare(bench.vehicleValue("COMPASS_OFS_Z"), 9)
        compare(bench.vehicleValue("COMPASS_OFS2_X"), 4)
        // The rows follow the vehicle's echoes.
        var expected = JSON.stringify([["Compass 1", "SPI", "Calibrated"], ["Compass 2", "SPI", "Calibrated"]])
        tryVerify(function() { return JSON.stringify(compassRows()) === expected }, 5000,
                  JSON.stringify(compassRows()))
    }

    function outcomeBox() {
        return findChild(dashboard(), "compassWriteOutcome")
    }

    // Not asked again on this link: a refresh, a new download's end and the
    // window's own offer leave the question closed and out of the queue.
    function verifyNotAskedAgain() {
        var d = dashboard()
        d.refreshOnView()
        d.afterParameterDownload()
        d.offerCompassWrites()
        verify(!question().visible, "asked again")
        verify(window.modalQueue.every(function(e) { return e.box !== question() }), "queued again")
    }

    // A Yes ends in one outcome for all its writes: the success words when
    // the vehicle echoed every one, else one line naming those it did not
    // confirm. A name the vehicle lacks is neither listed nor sent. Whatever
    // came of the writes, the question does not come back on this link.
    function test_compassYesOutcome_data() {
        var all = "COMPASS_OFS_X, COMPASS_OFS_Y, COMPASS_OFS_Z, COMPASS_DEV_ID, "
                + "COMPASS_OFS3_X, COMPASS_OFS3_Y, COMPASS_OFS3_Z, COMPASS_DEV_ID3"
        var lacking = gapFixture.filter(function(p) { return p[0] !== "COMPASS_OFS3_Z" })
        return [
            { tag: "echoes every write", fixture: gapFixture, echoes: true, sent: 8,
              outcome: "The vehicle confirmed every compass change." },
            { tag: "never echoes", fixture: gapFixture, echoes: false, sent: 8,
              outcome: "The vehicle did not confirm: " + all + "." },
            { tag: "lacks a name", fixture: lacking, echoes: true, sent: 7,
              outcome: "The vehicle confirmed every compass change." }
        ]
    }

    function test_compassYesOutcome(data) {
        connectTo(data.fixture)
        tryCompare(question(), "opened", true)
        var listed = question().messageDescription.split("\n").filter(function(l) { return l.indexOf("COMPASS_") === 0 })
        compare(listed.length, data.sent, question().messageDescription)
        if (!data.echoes)
            bench.ignoreWrites()
        question().okButtonClickSignal()
        tryCompare(question(), "visible", false)
        tryVerify(function() { return bench.paramSets("COMPASS").length === data.sent }, 5000)
        tryCompare(outcomeBox(), "opened", true, 10000)
        compare(outcomeBox().messageDescription, data.outcome)
        bench.shoot(window, "dashboard-compass-outcome-" + (data.echoes ? "echoed" : "unconfirmed"))
        compare(setNames("COMPASS_OFS3_Z").length, data.sent === 8 ? 1 : 0)
        verifyNotAskedAgain()
        outcomeBox().okButtonClickSignal()
        tryCompare(outcomeBox(), "visible", false)
        // After the outcome, and after the tables took back what the vehicle
        // did not confirm, still nothing is asked nor sent.
        verifyNotAskedAgain()
        compare(bench.paramSets("COMPASS").length, data.sent)
        if (!data.echoes)
            compare(bench.vehicleValue("COMPASS_OFS_X"), 1)
    }

    // The question holds only for the vehicle as it was asked: armed from
    // another station while it is open, it ends in words, its Ok only
    // closes, nothing is written to the armed vehicle and no outcome says
    // a compass change was confirmed.
    function test_compassQuestionEndsWhenArmed() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        bench.setVehicleArmed(true)
        tryVerify(function() { return question().endedWithLink }, 5000, "ended by the armed vehicle")
        verify(question().shownText.indexOf(LocalStrings.getLocalTextValue("questionVehicleArmed")) >= 0,
               question().shownText)
        question().answerOk()
        tryCompare(question(), "visible", false)
        compare(bench.paramSets("COMPASS").length, 0)
        verify(!outcomeBox().visible)
        bench.setVehicleArmed(false)
    }

    // The question closes with its link, and the next link of the same
    // vehicle asks again.
    function test_compassQuestionClosesWithTheLink() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        var d = dashboard()
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        tryCompare(findChild(d, "compassWriteQuestion"), "visible", false)
        compare(bench.paramSets("COMPASS").length, 0)
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        tryCompare(question(), "visible", false)
        verifyNotAskedAgain()
    }

    // RTL_ALT 0 is a return at the current altitude: the dashboard says it
    // with the protection page's words, never "0 cm".
    function test_returnAltitudeMeaning_data() {
        return [
            { tag: "0: current altitude", value: 0, shown: "Return at current altitude" },
            { tag: "1500: the altitude", value: 1500, shown: "1500 cm" }
        ]
    }

    function test_returnAltitudeMeaning(data) {
        connectTo([["FRAME_CLASS", 1], ["RTL_ALT", data.value]])
        tryCompare(findChild(dashboard(), "protectReturnAlt"), "lblVal", data.shown)
        if (data.value !== 0)
            return
        bench.shoot(window, "dashboard-return-current-altitude")
        config().openPage("Safety/Protect.qml")
        var choice = null
        tryVerify(function() { choice = findChild(config(), "currentAltitudeChoice"); return choice !== null })
        compare(choice.text, data.shown)
    }

    // Each calibration state of the accelerometer and a compass reads one
    // wording on the dashboard and on the Sensors page.
    function test_calibrationWordsEverywhere_data() {
        return [
            { tag: "calibrated", accel: [0.1, -0.2, 0.3], ofs: [11, 12, 13], word: "Calibrated" },
            { tag: "not calibrated", accel: [0, 0, 0], ofs: [0, 0, 0], word: "Calibration required" },
            { tag: "calibrated, dark", accel: [0.1, -0.2, 0.3], ofs: [11, 12, 13], word: "Calibrated", dark: true },
            { tag: "not calibrated, dark", accel: [0, 0, 0], ofs: [0, 0, 0], word: "Calibration required", dark: true }
        ]
    }

    // WCAG contrast ratio of two colours.
    function contrast(a, b) {
        function lum(c) {
            function ch(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
            return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b)
        }
        var x = lum(a), y = lum(b)
        return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05)
    }

    function test_calibrationWordsEverywhere(data) {
        if (data.dark) {
            bench.applyTheme(true)
            window.destroy()
            init()
        }
        connectTo([["FRAME_CLASS", 1], ["INS_ACCOFFS_X", data.accel[0]], ["INS_ACCOFFS_Y", data.accel[1]],
                   ["INS_ACCOFFS_Z", data.accel[2]], ["COMPASS_DEV_ID", 97539], ["COMPASS_USE", 1],
                   ["COMPASS_OFS_X", data.ofs[0]], ["COMPASS_OFS_Y", data.ofs[1]], ["COMPASS_OFS_Z", data.ofs[2]]])
        tryCompare(findChild(dashboard(), "accelStatus"), "text", data.word)
        // The state word is readable on its row in both themes.
        var status = findChild(dashboard(), "accelStatus")
        verify(contrast(status.color, findChild(dashboard(), "accelBox").color) >= 4.5,
               String(status.color) + " on " + String(findChild(dashboard(), "accelBox").color))
        // The rows take the theme: dark on the dark background, light on
        // the light one, their words readable.
        tryVerify(function() { return compassRows().length === 1 }, 5000)
        var rows = [findChild(dashboard(), "accelBox"), findChild(dashboard(), "compassRow_0")]
        for (var r = 0; r < rows.length; ++r) {
            var fill = rows[r].color
            verify(data.dark ? fill.hslLightness < 0.35 : fill.hslLightness > 0.65, rows[r].objectName + " " + fill)
            verify(contrast(fill, Qt.lighter(StyleGlobalConsts.sensorRowTextColor(), 1.0)) >= 4.5, rows[r].objectName)
        }
        bench.applyTheme(false)
        tryVerify(function() { return compassRows().length === 1 }, 5000)
        compare(compassRows()[0][2], data.word)
        bench.shoot(window, "dashboard-" + data.tag.replace(" ", "-"))
        config().openPage("Base/Sensors/SensorCalibration.qml")
        var accel = null
        tryVerify(function() { accel = findChild(config(), "sensorState_accelerometer"); return accel !== null }, 5000)
        tryCompare(accel, "text", data.word)
        compare(findChild(config(), "sensorState_compass").text, data.word)
        bench.shoot(window, "sensors-" + data.tag.replace(" ", "-"))
    }

    function test_statusWordsReadable_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    // The arming and mode words are readable on their card in both themes.
    function test_statusWordsReadable(data) {
        if (data.dark) {
            bench.applyTheme(true)
            window.destroy()
            init()
        }
        connectTo([["FRAME_CLASS", 1]])
        var panel = findChild(dashboard(), "statusPanel")
        tryVerify(function() { return findChild(panel, "armingText").text !== "" }, 5000)
        var words = ["armingText", "flightModeText"]
        for (var i = 0; i < words.length; ++i) {
            var word = findChild(panel, words[i])
            verify(contrast(word.color, panel.color) >= 4.5, words[i] + " " + String(word.color) + " on " + String(panel.color))
        }
        bench.applyTheme(false)
    }

    function test_failsafeActionTexts() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        var d = dashboard()
        var low = findChild(d, "protectLowAction")
        // The vehicle's meaning, in its kind's documentation's words as the
        // protection page says it: 2 return, 1 land.
        compare(low.lblVal, "RTL")
        compare(findChild(d, "protectCriticalAction").lblVal, "Land")
        compare(findChild(d, "protectReturnAlt").lblVal, "1500 cm")
        compare(findChild(d, "frameClassText").text, "Hexacopter")
        compare(findChild(d, "frameTypeText").text, "X")
        compare(findChild(d, "protectLowV").lblVal, "10.5")
        // Names the copter does not have: empty, not 0.
        compare(findChild(d, "protectCriticalV").lblVal, "")
        compare(findChild(d, "protectLandSpeed").lblVal, "")
        // The vehicle's value decides, as it reports it; 9 names no action
        // of the list and is said as the protection page says it.
        // (The dashboard asks the vehicle for them when it refreshes.)
        bench.setVehicleValue("BATT_FS_LOW_ACT", 9)
        d.protectVoltageValue()
        tryVerify(function() { return tables.readFromDatabaseSt("BATT_FS_LOW_ACT").paramValue === 9 })
        d.protectVoltageValue()
        compare(low.lblVal, "Vehicle: 9")
        bench.setVehicleValue("BATT_FS_LOW_ACT", 5)
        d.protectVoltageValue()
        tryVerify(function() { return tables.readFromDatabaseSt("BATT_FS_LOW_ACT").paramValue === 5 })
        tryCompare(low, "lblVal", "Terminate")
        bench.setVehicleValue("BATT_FS_LOW_ACT", 3)
        d.protectVoltageValue()
        tryCompare(low, "lblVal", "SmartRTL or RTL")
    }

    // A PX4 custom mode carries its main mode in bits 16-23 and its sub mode
    // in bits 24-31; an ArduPilot one is an index into its type's list.
    function px4Mode(main, sub) {
        return (main << 16) + sub * 0x1000000
    }

    function test_droneStatusMode_data() {
        var none = "Not available for this vehicle"
        return [
            { tag: "px4 manual", px4: true, mode: 65536, shown: "Manual" },
            { tag: "px4 position", px4: true, mode: px4Mode(3, 0), shown: "Position" },
            { tag: "px4 auto hold", px4: true, mode: 0x03040000, shown: "Hold" },
            { tag: "px4 auto mission", px4: true, mode: px4Mode(4, 4), shown: "Mission" },
            { tag: "px4 auto return", px4: true, mode: px4Mode(4, 5), shown: "Return" },
            // From a named mode: the name it leaves does not stay.
            // Outside PX4's table: by its number, as every other kind's.
            { tag: "px4 unknown main mode", px4: true, from: px4Mode(3, 0), mode: px4Mode(11, 0), shown: "Mode 11" },
            { tag: "px4 unused auto sub mode", px4: true, from: px4Mode(4, 3), mode: px4Mode(4, 7), shown: "Mode 4.7" },
            { tag: "ardupilot copter loiter", px4: false, mode: 5, shown: "LOITER",
              banner: ["ArduCopter V4.5.7 (2a3dc4b7)"] },
            // Numbers of the kind's own table, and numbers outside it: the
            // name, or "Mode N", never the mode before.
            { tag: "copter AUTO to AUTO RTL", px4: false, from: 3, mode: 27, shown: "AUTO RTL",
              banner: ["ArduCopter V4.5.7 (2a3dc4b7)"] },
            { tag: "copter ALT HOLD to 99", px4: false, from: 2, mode: 99, shown: "Mode 99",
              banner: ["ArduCopter V4.5.7 (2a3dc4b7)"] },
            { tag: "copter 8, dropped POSITION", px4: false, from: 5, mode: 8, shown: "Mode 8",
              banner: ["ArduCopter V4.5.7 (2a3dc4b7)"] },
            { tag: "plane 25", px4: false, from: 12, mode: 25, shown: "LOITER ALT QLAND",
              banner: ["ArduPlane V4.5.7 (2a3dc4b7)"] },
            { tag: "plane 30", px4: false, from: 12, mode: 30, shown: "Mode 30",
              banner: ["ArduPlane V4.5.7 (2a3dc4b7)"] },
            { tag: "rover HOLD", px4: false, from: 0, mode: 4, shown: "HOLD",
              banner: ["ArduRover V4.5.7 (2a3dc4b7)"] },
            { tag: "sub MANUAL", px4: false, from: 0, mode: 19, shown: "MANUAL",
              banner: ["ArduSub V4.1.0 (5a3c2b1d)"] },
            { tag: "px4 orbit", px4: true, from: px4Mode(3, 0), mode: px4Mode(3, 1), shown: "Orbit" }
        ]
    }

    // The firmware version follows the vehicle's AUTOPILOT_VERSION while
    // the dashboard is shown, a late one or a new one alike (a vehicle
    // without a banner: a banner's version outranks it).
    function test_firmwareVersionFollowsTheVehicle() {
        bench.setNextBanner([])
        connectTo([["FRAME_CLASS", 1]])
        var d = dashboard()
        bench.sendAutopilotVersion(4, 6, 2)
        tryCompare(d, "firmwareVersion", "4.6.2", 5000)
        bench.sendAutopilotVersion(4, 6, 3)
        tryCompare(d, "firmwareVersion", "4.6.3", 5000)
        bench.disconnectVehicle()
    }

    // Each kind's frame from its own parameters and names: a rover is no
    // quadcopter, a plane without VTOL motors and a sub's type have none.
    function test_frameOfKind_data() {
        var none = "Not available for this vehicle"
        return [
            { tag: "rover", banner: ["ArduRover V4.5.7 (2a3dc4b7)"],
              params: [["FRAME_CLASS", 1], ["FRAME_TYPE", 0]], cls: "Rover", type: "Undefined" },
            { tag: "boat", banner: ["ArduRover V4.5.7 (2a3dc4b7)"],
              params: [["FRAME_CLASS", 2]], cls: "Boat", type: none },
            { tag: "plane", banner: ["ArduPlane V4.5.7 (2a3dc4b7)"],
              params: [["Q_ENABLE", 0]], cls: none, type: none },
            { tag: "quadplane", banner: ["ArduPlane V4.5.7 (2a3dc4b7)"],
              params: [["Q_ENABLE", 1], ["Q_FRAME_CLASS", 1], ["Q_FRAME_TYPE", 1]], cls: "Quad", type: "X" },
            { tag: "sub", banner: ["ArduSub V4.1.0 (5a3c2b1d)"],
              params: [["FRAME_CONFIG", 1]], cls: "Vectored", type: none }
        ]
    }

    function test_frameOfKind(data) {
        bench.setNextBanner(data.banner)
        connectTo(data.params)
        tryCompare(findChild(dashboard(), "frameClassText"), "text", data.cls, 5000)
        tryCompare(findChild(dashboard(), "frameTypeText"), "text", data.type, 5000)
        bench.disconnectVehicle()
    }

    // The Drone Status card names the mode the vehicle's heartbeat carries,
    // decoded the way its autopilot packs it, and the fly view's line for a
    // PX4 vehicle names the same; a closed link forgets it.
    function test_droneStatusMode(data) {
        bench.setNextBanner(data.banner || [])
        connectTo(data.px4 ? "px4" : [["FRAME_CLASS", 1]])
        var shown = findChild(findChild(dashboard(), "statusPanel"), "flightModeText")
        if (data.from !== undefined) {
            bench.setVehicleMode(data.from)
            tryVerify(function() { return shown.text !== "" && shown.text !== data.shown }, 5000)
        }
        bench.setVehicleMode(data.mode)
        tryCompare(shown, "text", data.shown, 5000)
        compare(UIUpdater.knownMode, data.shown)
        if (data.px4) {
            window.navBar.handAction("Flyview")
            tryVerify(function() { return window.getCurrentViewName() === "Flyview" })
            tryCompare(findChild(window, "flightModeNotAvailable"), "text", "Flight Mode: " + data.shown)
        }
        bench.disconnectVehicle()
        tryCompare(UIUpdater, "knownMode", "")
    }

    // A write the vehicle never echoes shows nothing new, neither at once
    // nor after the page is refreshed; an echoed one shows.
    function test_unconfirmedWriteNotShown_data() {
        return [
            { tag: "never echoed", echoes: false, shown: "1500 cm" },
            { tag: "echoed", echoes: true, shown: "3000 cm" }
        ]
    }

    function test_unconfirmedWriteNotShown(data) {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        var d = dashboard()
        if (!data.echoes)
            bench.ignoreWrites()
        safety.returnSpecificAltitude(3000)
        compare(tables.readFromDatabaseSt("RTL_ALT").paramValue, 3000)
        d.refreshOnView()
        if (data.echoes)
            tryCompare(findChild(d, "protectReturnAlt"), "lblVal", data.shown)
        wait(300)
        d.refreshOnView()
        compare(findChild(d, "protectReturnAlt").lblVal, data.shown)
    }

    // PX4 holds none of these ArduPilot names: empty figures, and no
    // accelerometer alarm judged from offsets it does not have.
    function test_px4ShowsNoMissingFigure() {
        connectTo("px4")
        var d = dashboard()
        tryCompare(findChild(d, "accelStatus"), "text", "Not available for this vehicle")
        var box = findChild(d, "accelBox")
        verify(!box.available)
        verify(!Qt.colorEqual(box.border.color, StyleGlobalConsts.sensorNotCalibratedColor()))
        var names = ["protectLowV", "protectCriticalV", "protectReturnAlt", "protectLowAction",
                     "protectLandSpeed", "protectCriticalAction"]
        for (var i = 0; i < names.length; ++i)
            compare(findChild(d, names[i]).lblVal, "", names[i])
        // No read of a name the vehicle never reported.
        var foreign = bench.paramReads().filter(function(n) { return isNaN(bench.vehicleValue(n)) })
        compare(foreign, [])
        bench.shoot(window, "dashboard-px4")
    }

    // Pictures of the dashboard with a copter and with PX4, at both screen
    // sizes in both themes, when asked for.
    function test_shots_data() {
        var rows = []
        var sizes = [[1366, 768], [1920, 1080]]
        for (var d = 0; d < 2; ++d)
            for (var z = 0; z < sizes.length; ++z)
                for (var v = 0; v < 2; ++v)
                    rows.push({ tag: (d ? "dark " : "light ") + sizes[z][0] + (v ? " px4" : " copter"),
                                dark: d === 1, width: sizes[z][0], height: sizes[z][1], px4: v === 1 })
        return rows
    }

    function test_shots(data) {
        if (!bench.hasShotDir())
            skip("SKYHOLD_SHOT_DIR not set")
        bench.applyTheme(data.dark)
        bench.setScreenSize(data.width, data.height)
        window.destroy()
        init()
        window.width = data.width
        window.height = data.height
        // The copter returns at its current altitude: the longest figure.
        connectTo(data.px4 ? "px4" : gapFixture.map(function(p) { return p[0] === "RTL_ALT" ? ["RTL_ALT", 0] : p }))
        if (!data.px4) {
            tryCompare(question(), "opened", true)
            question().cancelButtonClickSignal()
            tryCompare(question(), "visible", false)
        }
        tryVerify(function() { return findChild(dashboard(), "accelStatus").text !== "" })
        wait(300)
        bench.shoot(window, "dashboard-" + (data.dark ? "dark-" : "light-") + data.width + (data.px4 ? "-px4" : "-copter"))
        bench.applyTheme(false)
        bench.setScreenSize(0, 0)
    }

    // Pictures of the Sensors page with a calibrated accelerometer and
    // compass, at both screen sizes in both themes, when asked for.
    function test_sensorShots_data() {
        return test_shots_data().filter(function(r) { return !r.px4 })
    }

    function test_sensorShots(data) {
        if (!bench.hasShotDir())
            skip("SKYHOLD_SHOT_DIR not set")
        bench.applyTheme(data.dark)
        bench.setScreenSize(data.width, data.height)
        window.destroy()
        init()
        window.width = data.width
        window.height = data.height
        connectTo([["FRAME_CLASS", 1], ["INS_ACCOFFS_X", 0.1], ["INS_ACCOFFS_Y", -0.2], ["INS_ACCOFFS_Z", 0.3],
                   ["COMPASS_DEV_ID", 97539], ["COMPASS_USE", 1],
                   ["COMPASS_OFS_X", 11], ["COMPASS_OFS_Y", 12], ["COMPASS_OFS_Z", 13]])
        config().openPage("Base/Sensors/SensorCalibration.qml")
        var accel = null
        tryVerify(function() { accel = findChild(config(), "sensorState_accelerometer"); return accel !== null }, 5000)
        tryCompare(accel, "text", "Calibrated")
        wait(300)
        bench.shoot(window, "sensors-" + (data.dark ? "dark-" : "light-") + data.width)
        bench.applyTheme(false)
        bench.setScreenSize(0, 0)
    }

    // Pictures of the compass priority and the radio, at both screen sizes
    // in both themes, when asked for: the dashboard with the vehicle's
    // primary first and live stick figures, the Sensors page in the same
    // order, and the radio calibration after sticks left alone.
    function test_priorityAndRadioShots_data() {
        return test_sensorShots_data()
    }

    function test_priorityAndRadioShots(data) {
        if (!bench.hasShotDir())
            skip("SKYHOLD_SHOT_DIR not set")
        var name = (data.dark ? "dark-" : "light-") + data.width
        bench.applyTheme(data.dark)
        bench.setScreenSize(data.width, data.height)
        window.destroy()
        init()
        window.width = data.width
        window.height = data.height
        connectTo([["FRAME_CLASS", 1], ["INS_ACCOFFS_X", 0.1], ["INS_ACCOFFS_Y", -0.2], ["INS_ACCOFFS_Z", 0.3],
                   ["COMPASS_DEV_ID", 97539], ["COMPASS_DEV_ID2", 131874], ["COMPASS_DEV_ID3", 263178],
                   ["COMPASS_USE", 1], ["COMPASS_USE2", 1], ["COMPASS_USE3", 0],
                   ["COMPASS_PRIO1_ID", 131874], ["COMPASS_PRIO2_ID", 97539], ["COMPASS_PRIO3_ID", 263178],
                   ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3], ["RCMAP_YAW", 4],
                   ["RC1_MIN", 1000], ["RC1_MAX", 2000], ["RC2_MIN", 1000], ["RC2_MAX", 2000]]
                  .concat(compassOffsets([11, 0, 0])))
        verify(bench.sendChannels([1510, 1490, 1520, 1150, 1500, 1500, 1500, 1500]))
        dashboard().refreshOnView()
        tryVerify(function() { return compassRows().length === 3 && stickFigures()[0] === "1510" }, 5000)
        wait(300)
        bench.shoot(window, "calib-dashboard-" + name)
        config().openPage("Base/Sensors/SensorCalibration.qml")
        tryVerify(function() { return findChild(config(), "compassRowText0") !== null }, 5000)
        wait(300)
        bench.shoot(window, "calib-sensors-" + name)
        config().openPage("Base/RcCalibration/RcCalibrationSetup.qml")
        var monitor = null
        tryVerify(function() { monitor = findChild(config(), "RcChannelMonitor"); return monitor !== null }, 5000)
        var box = findChild(monitor, "rcCalMessage")
        findChild(monitor, "calibrateButton").clicked()
        for (var b = 0; b < 2; ++b) {
            tryCompare(box, "opened", true)
            box.okButtonClickSignal()
        }
        verify(bench.sendChannels([1510, 1490, 1520, 1150, 1500, 1500, 1500, 1500]))
        tryCompare(findChild(monitor, "clickWhenDoneButton"), "visible", true)
        findChild(monitor, "clickWhenDoneButton").clicked()
        tryCompare(box, "opened", true)
        box.okButtonClickSignal()
        tryCompare(box, "opened", true)
        wait(300)
        bench.shoot(window, "calib-radio-box-" + name)
        box.okButtonClickSignal()
        tryCompare(monitor, "calibrationStep", 0)
        wait(300)
        bench.shoot(window, "calib-radio-" + name)
        bench.applyTheme(false)
        bench.setScreenSize(0, 0)
    }

    function test_noLinkAsksToConnect() {
        pause()
        mouseClick(findChild(config(), "group_dashboard"))
        tryVerify(function() {
            var stack = findChild(config(), "configStack")
            return stack.currentItem && stack.currentItem.objectName === "DashBoard"
        })
        var ask = findChild(dashboard(), "dashboardConnectQuestion")
        pause()
        mouseClick(findChild(dashboard(), "airframePanel"))
        tryCompare(ask, "opened", true)
        compare(ask.messageDescription, "To proceed with configuration settings, a drone connection is required. Would you like to connect now?")
        compare(dashboard().objectName, "DashBoard")
        ask.okButtonClickSignal()
        tryCompare(findChild(window, "mainWindowSerialPort"), "opened", true)
        verify(!ask.visible)
    }

    function test_panelOpensPageWithLink() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        tryCompare(question(), "visible", false)
        pause()
        mouseClick(findChild(dashboard(), "rcPanel"))
        tryVerify(function() {
            var stack = findChild(config(), "configStack")
            return stack.currentItem && stack.currentItem.objectName === "RcCalibrationSetup"
        })
        compare(window.navBar.navSelectedIndex, 3)
        compare(window.navBar.modelData[3].name, "RC")
    }

    // Vehicle texts, newest first, time then text, "_" kept, markup shown as
    // typed; a text adds its row without rebuilding the others.
    function test_warningRows() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        bench.sendStatusText("PreArm: COMPASS_OFS_X high")
        tryVerify(function() { return findChild(dashboard(), "warningRow_0") !== null })
        var firstRow = findChild(dashboard(), "warningRow_0")
        bench.sendStatusText("<b>Bad</b> & <i>x</i>")
        tryVerify(function() {
            return findChild(dashboard(), "warningRow_1") !== null
                    && findChild(dashboard(), "warningRow_0") !== null
        })
        var newest = findChild(dashboard(), "warningRow_0")
        var older = findChild(dashboard(), "warningRow_1")
        // The new text is a new row on top; the row already built moved down.
        verify(older === firstRow, "the older text's row was built again")
        compare(newest.textFormat, Text.PlainText)
        verify(/^\d\d:\d\d:\d\d:\d\d\d <b>Bad<\/b> & <i>x<\/i>$/.test(newest.text), newest.text)
        verify(/^\d\d:\d\d:\d\d:\d\d\d PreArm: COMPASS_OFS_X high$/.test(older.text), older.text)
        bench.shoot(window, "dashboard-warnings")
    }

    // The status list is the connected vehicle's: a closed link empties it,
    // and the next vehicle's text equal to the last one's is its own row.
    function test_statusTextsBelongToTheirVehicle() {
        var banner = "ArduCopter V4.5.7 (abcdef12)"
        connectTo([["FRAME_CLASS", 1]])
        bench.sendStatusText(banner)
        tryVerify(function() { return findChild(dashboard(), "warningRow_0") !== null })
        var firstTime = findChild(dashboard(), "warningRow_0").text.split(" ")[0]

        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        compare(HandleMavlinkResponse.errorMessagesList, [])
        compare(HandleMavlinkResponse.errorMessage, "")
        compare(findChild(dashboard(), "warningRow_0"), null)

        connectTo([["FRAME_CLASS", 2]])
        compare(findChild(dashboard(), "warningRow_0"), null)
        bench.sendStatusText(banner)
        tryVerify(function() { return findChild(dashboard(), "warningRow_0") !== null })
        var row = findChild(dashboard(), "warningRow_0")
        verify(row.text.indexOf(banner) > 0, row.text)
        verify(row.text.split(" ")[0] !== firstTime, row.text)
        compare(findChild(dashboard(), "warningRow_1"), null)
        compare(HandleMavlinkResponse.errorMessagesList.length, 1)
        bench.shoot(window, "dashboard-status-next-vehicle")
    }

    function test_batteryUnits() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        var d = dashboard()
        bench.sendBattery(55, 12600, 1234)
        tryCompare(findChild(d, "batteryRemainingText"), "text", "55 %")
        compare(findChild(d, "batteryVoltageText").text, "12.60 V")
        // A voltage stands under a voltage label, not under a capacity one.
        compare(findChild(d, "batteryVoltageText").parent.label, "Battery Voltage")
        tryCompare(findChild(d, "batteryCurrentText"), "text", "12.34 A")
        bench.sendBattery(-1, 12600, 1234)
        tryCompare(findChild(d, "batteryRemainingText"), "text", "--")
        tryCompare(window, "currentBatteryRemainStatus", "--")
        bench.shoot(window, "dashboard-connected")
    }

    function sensorTexts() {
        var grid = findChild(dashboard(), "sensorGrid")
        var texts = []
        for (var i = 0; i < grid.contentItem.children.length; ++i) {
            if (grid.contentItem.children[i].text !== undefined)
                texts.push(grid.contentItem.children[i].text)
        }
        return texts
    }

    // Two vehicles in one run: when the first one's link closes the
    // dashboard shows no vehicle, and the second one only what it says.
    function test_nextVehicleShowsOnlyItsOwn() {
        connectTo([["FRAME_CLASS", 1], ["PRX1_TYPE", 4], ["RNGFND2_TYPE", 38], ["FRAME_TYPE", 1],
                   ["BATT_FS_LOW_ACT", 2]])
        var d = dashboard()
        bench.sendBattery(55, 12600, 1234)
        tryCompare(findChild(d, "batteryVoltageText"), "text", "12.60 V")
        compare(findChild(d, "frameClassText").text, "Quadcopter")
        compare(findChild(d, "frameTypeText").text, "X")
        compare(d.lowActionText, "RTL")
        tryVerify(function() { return sensorTexts().indexOf("OA : R21 Front") >= 0 }, 5000)

        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        compare(findChild(d, "frameClassText").text, "Undefined")
        compare(findChild(d, "frameTypeText").text, "Undefined")
        // Figures of no vehicle are empty, never 0.
        compare(findChild(d, "batteryVoltageText").text, "")
        compare(findChild(d, "batteryRemainingText").text, "")
        compare(findChild(findChild(d, "gpsLocation"), "gpsValue").text, "")
        compare(findChild(findChild(d, "gpsHdop"), "gpsValue").text, "")
        compare(findChild(d, "firmwareText").text.indexOf(MySerialPort.fmuvProperty) >= 0, true)
        compare(MySerialPort.fmuvProperty, "")
        compare(compassRows(), [])
        compare(sensorTexts().indexOf("OA : R21 Front"), -1)
        compare(d.lowActionText, "")
        compare(findChild(d, "rcCh11").channelLabel, "CH11: ")

        // A hexacopter that names no frame type, no obstacle sensor.
        connectTo([["FRAME_CLASS", 2]])
        d = dashboard()
        tryCompare(findChild(d, "frameClassText"), "text", "Hexacopter")
        compare(findChild(d, "frameTypeText").text, "Undefined")
        compare(sensorTexts().indexOf("OA : R21 Front"), -1)
        compare(compassRows(), [])
        bench.sendBattery(70, 24800, 500)
        tryCompare(findChild(d, "batteryVoltageText"), "text", "24.80 V")
    }

    // The external sensors panel lists what the vehicle is set up for, every
    // row as its kind, " : " and the sensor.
    function test_externalSensors() {
        connectTo([["FRAME_CLASS", 1], ["PRX1_TYPE", 4], ["RNGFND2_TYPE", 38], ["GPS_TYPE", 1]])
        var grid = findChild(dashboard(), "sensorGrid")
        var texts = []
        tryVerify(function() {
            texts = []
            for (var i = 0; i < grid.contentItem.children.length; ++i) {
                if (grid.contentItem.children[i].text !== undefined)
                    texts.push(grid.contentItem.children[i].text)
            }
            return texts.indexOf("OA : R21 Front") >= 0
        }, 5000, "OA : R21 Front listed")
        var gps = texts.filter(function(t) { return t.indexOf("GPS1") === 0 })
        compare(gps.length, 1, texts)
        verify(/^GPS1 : \S/.test(gps[0]), gps[0])
    }

    // A change made in the window shows in the parameter history, with the
    // value before it, once the operator moved on to the history page.
    function test_historyRecordsChangesBetweenPages() {
        connectTo(gapFixture)
        tryCompare(question(), "opened", true)
        question().cancelButtonClickSignal()
        MySerialPort.droneIdProperty = "HIST01"
        DroneParamMonitor.readStaticParamJson()
        config().openPage("Safety/Protect.qml")
        // A change the vehicle took: the history records the vehicle's word.
        safety.returnSpecificAltitude(1750)
        tryVerify(function() { return reported.readFromDatabaseSt("RTL_ALT").paramValue === 1750 }, 5000)
        config().openPage("Setup/FirmwareFlasher/DroneParamList.qml")
        var page = findChild(config(), "DroneParamList")
        verify(page !== null, "history page")
        findChild(page, "searchField").text = "return(rtl)"
        var row = null
        tryVerify(function() { row = findChild(page, "row_RTL_ALT"); return row !== null }, 5000)
        compare(row.cells[2], "1500.00")
        compare(row.cells[3], "1750.00")
        MySerialPort.droneIdProperty = ""
        // The files of this drone would go up at every later link close (the
        // bench's cloud answers nobody, and the station says so in a box):
        // the next cases start without them.
        bench.forgetDroneFiles("HIST01")
    }

    // The sprayer page opened from the window shows the vehicle's flow
    // scale (the second battery monitor's amps per volt), not a blank field.
    function test_sprayerShowsFlowScale() {
        connectTo([["FRAME_CLASS", 1], ["BATT2_MONITOR", 4], ["BATT2_AMP_PERVLT", 23.5], ["SERVO9_MIN", 1100]])
        config().openPage("SprayingConfiguration/SprayingPumpConfiguration.qml")
        var page = null
        tryVerify(function() { page = findChild(config(), "SprayingPumpConfiguration"); return page !== null })
        compare(findChild(page, "ampsField").text, "23.5")
        compare(findChild(page, "pumpMinField").text, "1100")
    }

    // The firmware a stock autopilot names in its banner, with no maker's text.
    function test_stockBannerVersion() {
        bench.setNextBanner(["ArduCopter V4.5.7 (2a3dc4b7)", "Frame: QUAD/X"])
        connectTo([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]])
        tryCompare(findChild(dashboard(), "firmwareText"), "text", "    Firmware Version : 4.5.7")
        compare(MySerialPort.fmuvProperty, "4.5.7")
    }

    // Every channel after the mode switch up to CH11 names its function,
    // CH7 included.
    function test_channelFunctions() {
        connectTo([["FRAME_CLASS", 1], ["RC6_OPTION", 0], ["RC7_OPTION", 7], ["RC8_OPTION", 0],
                   ["RC9_OPTION", 0], ["RC10_OPTION", 0], ["RC11_OPTION", 0]])
        var d = dashboard()
        var ch7 = findChild(d, "rcCh7")
        verify(ch7 !== null, "CH7 shown")
        tryVerify(function() { return ch7.channelLabel.length > "CH7: ".length }, 5000, ch7.channelLabel)
        var ch6 = findChild(d, "rcCh6").channelLabel
        verify(ch7.channelLabel.substring(5) !== ch6.substring(5), ch7.channelLabel + " / " + ch6)
        compare(findChild(d, "rcCh11").channelLabel, "CH11: " + ch6.substring(5))
    }

    // The sticks and the mode switch are named where the vehicle maps them;
    // with no vehicle the panel names no channel and tells no state.
    function test_channelRolesFromTheVehicle() {
        connectTo([["FRAME_CLASS", 1], ["RCMAP_ROLL", 2], ["RCMAP_PITCH", 1], ["RCMAP_THROTTLE", 3],
                   ["RCMAP_YAW", 4], ["FLTMODE_CH", 6], ["RC6_OPTION", 0]])
        var d = dashboard()
        tryCompare(findChild(d, "rcCh1"), "channelLabel", "CH1: Pitch", 5000)
        compare(findChild(d, "rcCh2").channelLabel, "CH2: Roll")
        compare(findChild(d, "rcCh3").channelLabel, "CH3: Throttle")
        compare(findChild(d, "rcCh5").channelLabel, "CH5: ")
        compare(findChild(d, "rcCh6").channelLabel, "CH6: Flight Modes")
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        tryCompare(findChild(d, "rcCh1"), "channelLabel", "CH1: ", 5000)
        compare(findChild(d, "rcCh6").channelLabel, "CH6: ")
        compare(findChild(d, "rcStatusText").text, "")
        compare(findChild(d, "accelStatus").text, "")
    }

    function channelLabels() {
        var d = dashboard()
        var labels = []
        for (var n = 1; n <= 11; ++n)
            labels.push(findChild(d, "rcCh" + n).channelLabel)
        return labels
    }

    // A channel whose option the vehicle never reported is named by nothing
    // (its 0 is "Not Assigned"), and the labels follow the vehicle while
    // shown: another station moves a function and the mode switch.
    function test_channelLabelsFollowTheVehicle() {
        connectTo([["FRAME_CLASS", 1], ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3],
                   ["RCMAP_YAW", 4], ["FLTMODE_CH", 5], ["RC6_OPTION", 0], ["RC7_OPTION", 9]])
        var before = ["CH1: Roll", "CH2: Pitch", "CH3: Throttle", "CH4: Yaw", "CH5: Flight Modes",
                      "CH6: Not Assigned", "CH7: Camera Trigger", "CH8: ", "CH9: ", "CH10: ", "CH11: "]
        tryVerify(function() { return JSON.stringify(channelLabels()) === JSON.stringify(before) }, 5000,
                  JSON.stringify(channelLabels()))
        verify(bench.reportVehicleValue("RC7_OPTION", 56))
        tryCompare(findChild(dashboard(), "rcCh7"), "channelLabel", "CH7: LOITER Mode", 5000)
        verify(bench.reportVehicleValue("FLTMODE_CH", 6))
        tryCompare(findChild(dashboard(), "rcCh6"), "channelLabel", "CH6: Flight Modes", 5000)
        compare(findChild(dashboard(), "rcCh5").channelLabel, "CH5: ")
        verify(bench.reportVehicleValue("RCMAP_ROLL", 2))
        verify(bench.reportVehicleValue("RCMAP_PITCH", 1))
        tryCompare(findChild(dashboard(), "rcCh1"), "channelLabel", "CH1: Pitch", 5000)
        compare(findChild(dashboard(), "rcCh2").channelLabel, "CH2: Roll")
    }

    // A PX4 vehicle's switches are named on the channels its RC_MAP_* put
    // them on, and a channel it maps nothing to says nothing.
    function test_px4SwitchLabels() {
        verify(bench.connectToPx4With([["RC_MAP_ROLL", 1], ["RC_MAP_PITCH", 2], ["RC_MAP_THROTTLE", 3],
                                       ["RC_MAP_YAW", 4], ["RC_MAP_KILL_SW", 5], ["RC_MAP_AUX1", 6],
                                       ["RC_MAP_ARM_SW", 7], ["RC_MAP_RETURN_SW", 8], ["RC_MAP_FLTMODE", 9]]))
        Waits.until(testCase, function() { return MySerialPort.isSerialPortOpen() }, 5000, "link open", linkReport)
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kDownload, "parameter download", linkReport)
        var d = dashboard()
        var labels = ["CH1: Roll", "CH2: Pitch", "CH3: Throttle", "CH4: Yaw", "CH5: Kill Switch", "CH6: AUX 1",
                      "CH7: Arm Switch", "CH8: Return Switch", "CH9: Flight Modes", "CH10: ", "CH11: "]
        // Viewed again until the names stand: on a loaded machine the view
        // can come between the download's end and the tables taking it.
        tryVerify(function() {
            d.refreshOnView()
            return JSON.stringify(channelLabels()) === JSON.stringify(labels)
        }, 5000, JSON.stringify(channelLabels()))
    }

    // The radio card shows the sticks and the radio state only while the
    // vehicle sends its channels: heartbeats without RC_CHANNELS clear
    // both, the next RC_CHANNELS brings them back, and the link's end
    // clears them too.
    function test_radioCardClearsWhenChannelsStop() {
        connectTo([["FRAME_CLASS", 1], ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3],
                   ["RCMAP_YAW", 4], ["RC1_MIN", 1000], ["RC1_MAX", 2000], ["RC2_MIN", 1000], ["RC2_MAX", 2000]])
        var d = dashboard()
        var frame = [1510, 1490, 1520, 1150, 1500, 1500, 1500, 1500]
        verify(bench.sendChannels(frame))
        verify(bench.sendChannels(frame))
        tryVerify(function() { return stickFigures().join(",") === "1510,1490,1520,1150" }, 5000,
                  JSON.stringify(stickFigures()))
        tryCompare(findChild(d, "rcStatusText"), "text", "Status: Radio is calibrated", 5000)
        verify(bench.beat(3))
        tryVerify(function() { return stickFigures().join("") === "" }, 5000, JSON.stringify(stickFigures()))
        compare(findChild(d, "rcStatusText").text, "")
        verify(bench.sendChannels(frame))
        tryVerify(function() { return stickFigures().join(",") === "1510,1490,1520,1150" }, 5000,
                  JSON.stringify(stickFigures()))
        tryCompare(findChild(d, "rcStatusText"), "text", "Status: Radio is calibrated", 5000)
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        tryVerify(function() { return stickFigures().join("") === "" }, 5000, JSON.stringify(stickFigures()))
        compare(findChild(d, "rcStatusText").text, "")
    }

    // With the receiver of the simulated vehicle sweeping its sticks, the RC
    // box moves with it.
    function test_rcValuesFollowTheSweep() {
        connectTo([["FRAME_CLASS", 1], ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3],
                   ["RCMAP_YAW", 4]])
        bench.playRadioSweep(16)
        var roll = findChild(findChild(dashboard(), "rcRoll"), "rcValue")
        var seen = {}
        tryVerify(function() { seen[roll.text] = true; return Object.keys(seen).length >= 3 }, 5000,
                  "roll values seen: " + Object.keys(seen))
    }

    // The RC box follows the live channels, not the first frame.
    function test_rcValuesFollowLiveChannels() {
        connectTo([["FRAME_CLASS", 1], ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3],
                   ["RCMAP_YAW", 4]])
        var d = dashboard()
        var frames = [[983, 986, 989, 992, 1500, 1500, 1500, 1500],
                      [1700, 1300, 1100, 1900, 1500, 1500, 1500, 1500],
                      [1500, 1501, 1502, 1503, 1500, 1500, 1500, 1500]]
        for (var i = 0; i < frames.length; ++i) {
            var f = frames[i]
            verify(bench.sendChannels(f), "frame handled")
            tryCompare(findChild(findChild(d, "rcRoll"), "rcValue"), "text", String(f[0]))
            tryCompare(findChild(findChild(d, "rcPitch"), "rcValue"), "text", String(f[1]))
            tryCompare(findChild(findChild(d, "rcThrottle"), "rcValue"), "text", String(f[2]))
            tryCompare(findChild(findChild(d, "rcYaw"), "rcValue"), "text", String(f[3]))
        }
    }

    function compassOffsets(value) {
        var list = []
        ;["COMPASS_OFS", "COMPASS_OFS2", "COMPASS_OFS3"].forEach(function(o, n) {
            ;["_X", "_Y", "_Z"].forEach(function(a) { list.push([o + a, value[n]]) })
        })
        return list
    }

    // The vehicle's priority (COMPASS_PRIOn_ID) orders the compasses and
    // names the primary, on the dashboard and on the Sensors page alike.
    function test_primaryFollowsThePriority() {
        connectTo([["FRAME_CLASS", 1], ["COMPASS_DEV_ID", 97539], ["COMPASS_DEV_ID2", 131874],
                   ["COMPASS_DEV_ID3", 263178], ["COMPASS_USE", 1], ["COMPASS_USE2", 1], ["COMPASS_USE3", 1],
                   ["COMPASS_PRIO1_ID", 131874], ["COMPASS_PRIO2_ID", 97539], ["COMPASS_PRIO3_ID", 263178]]
                  .concat(compassOffsets([11, 12, 13])))
        tryVerify(function() { return compassRows().length === 3 }, 5000)
        var d = dashboard()
        var places = []
        for (var i = 0; i < 3; ++i) {
            var row = findChild(d, "compassRow_" + i)
            places.push(row.rowName + " " + row.rowPlace)
        }
        compare(places, ["Compass 2 ( Primary )", "Compass 1 ( Secondary )", "Compass 3 ( Tertiary )"])
        config().openPage("Base/Sensors/SensorCalibration.qml")
        var first = null
        tryVerify(function() { first = findChild(config(), "compassRowText0"); return first !== null }, 5000)
        verify(first.text.indexOf("Compass 2 (Primary)") === 0, first.text)
        verify(findChild(config(), "compassRowText1").text.indexOf("Compass 1 (Secondary)") === 0)
        bench.shoot(window, "sensors-compass-priority")
    }

    // One judgement of a compass: a second compass in use without offsets
    // needs a calibration on the dashboard and on the Sensors page, beside a
    // calibrated first one; a compass not in use is judged on neither.
    function test_oneCompassVerdict_data() {
        return [
            { tag: "second not calibrated", use2: 1, row2: "Calibration required", page: "Calibration required" },
            { tag: "second not in use", use2: 0, row2: "Not in use", page: "Calibrated" }
        ]
    }

    function test_oneCompassVerdict(data) {
        connectTo([["FRAME_CLASS", 1], ["COMPASS_DEV_ID", 97539], ["COMPASS_USE", 1], ["COMPASS_OFS_X", 11],
                   ["COMPASS_OFS_Y", 12], ["COMPASS_OFS_Z", 13], ["COMPASS_DEV_ID2", 131874],
                   ["COMPASS_USE2", data.use2], ["COMPASS_OFS2_X", 0], ["COMPASS_OFS2_Y", 0], ["COMPASS_OFS2_Z", 0]])
        tryVerify(function() { return compassRows().length === 2 }, 5000)
        compare(compassRows()[0][2], "Calibrated")
        compare(compassRows()[1][2], data.row2)
        bench.shoot(window, "dashboard-compass-" + data.tag.replace(/ /g, "-"))
        config().openPage("Base/Sensors/SensorCalibration.qml")
        var state = null
        tryVerify(function() { state = findChild(config(), "sensorState_compass"); return state !== null }, 5000)
        tryCompare(state, "text", data.page)
    }

    function stickFigures() {
        var d = dashboard()
        return ["rcRoll", "rcPitch", "rcThrottle", "rcYaw"].map(function(n) {
            return findChild(findChild(d, n), "rcValue").text
        })
    }

    // The sticks' figures come from the vehicle's RC_CHANNELS on the
    // channels its own map names (PX4: RC_MAP_*), never from a map an
    // earlier vehicle reported; without RC_CHANNELS, or without a map, the
    // figures are empty, and no radio state is judged from values the
    // vehicle never reported.
    function test_radioFiguresFromTheVehicle_data() {
        var px4Map = [["RC_MAP_ROLL", 1], ["RC_MAP_PITCH", 2], ["RC_MAP_THROTTLE", 3], ["RC_MAP_YAW", 4],
                      ["RC1_MIN", 1000], ["RC1_MAX", 2000], ["RC2_MIN", 1000], ["RC2_MAX", 2000]]
        return [
            { tag: "px4 with its map", px4: px4Map, figures: ["1510", "1490", "1520", "1150"],
              status: "Status: Radio is calibrated", ch1: "CH1: Roll" },
            { tag: "px4 after an ardupilot vehicle", before: true, px4: px4Map,
              figures: ["1510", "1490", "1520", "1150"], status: "Status: Radio is calibrated", ch1: "CH1: Roll" },
            { tag: "px4 without a map", before: true, px4: [], figures: ["", "", "", ""], status: "", ch1: "CH1: " }
        ]
    }

    function test_radioFiguresFromTheVehicle(data) {
        if (data.before) {
            connectTo([["FRAME_CLASS", 1], ["RCMAP_ROLL", 4], ["RCMAP_PITCH", 3], ["RCMAP_THROTTLE", 2],
                       ["RCMAP_YAW", 1]])
            verify(bench.sendChannels([1100, 1200, 1300, 1400, 1500, 1500, 1500, 1500]))
            tryVerify(function() { return stickFigures()[0] === "1400" }, 5000, JSON.stringify(stickFigures()))
            bench.disconnectVehicle()
            Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed",
                        linkReport)
            tryVerify(function() { return stickFigures().join("") === "" }, 5000, "no vehicle: " + stickFigures())
        }
        verify(bench.connectToPx4With(data.px4))
        Waits.until(testCase, function() { return MySerialPort.isSerialPortOpen() }, 5000, "link open", linkReport)
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kDownload, "parameter download", linkReport)
        var d = dashboard()
        d.refreshOnView()
        // No RC_CHANNELS yet: nothing to show, nothing to judge.
        compare(stickFigures(), ["", "", "", ""])
        compare(findChild(d, "rcStatusText").text, "")
        verify(bench.sendChannels([1510, 1490, 1520, 1150, 1500, 1500, 1500, 1500]))
        d.refreshOnView()
        tryVerify(function() { return JSON.stringify(stickFigures()) === JSON.stringify(data.figures) }, 5000,
                  JSON.stringify(stickFigures()))
        compare(findChild(d, "rcStatusText").text, data.status)
        compare(findChild(d, "rcCh1").channelLabel, data.ch1)
        bench.shoot(window, "dashboard-radio-" + data.tag.replace(/ /g, "-"))
    }
}
