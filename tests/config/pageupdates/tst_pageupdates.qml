import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import "../../connection/Driver.js" as Driver
import "../../qml/Waits.js" as Waits
import "../../qml"

// Every page of the configuration window with an Update (its bound fields,
// switches, option boxes and choosers sent through ParamBindings), kept open
// while the window moves copter -> rover -> copter: the bar's Disconnect and
// the connection dialog's Connect (copter over TCP, rover over UDP, the
// copter again over TCP), then another vehicle on the same open link (rover,
// then copter). At every step each Update of the page is pressed untouched
// and the simulated vehicle gets no PARAM_SET; then the operator touches one
// field (types into it, toggles one option box) and presses its Update, and
// the vehicle gets that name alone: for an option box its one bit changed,
// on the value the vehicle holds then. On a page with a chooser of the
// channel a function sits on, the box shows the vehicle's channel, and one
// pick of another channel sends that move alone: the vehicle's channel
// cleared, the picked one given the function. A test reads the QML source and
// checks that every page whose Update goes through ParamBindings is walked
// here (or names where it is).
StationCase {
    id: testCase
    name: "PageUpdates"
    when: windowShown

    property var window: null
    readonly property int kWait: 30000

    // Names of the walked pages, each with a value of its own on the copter
    // and on the rover (the simulated vehicle serves whatever list it is
    // given: the rover holds the copter's names too, so that every step can
    // touch the same field). FS_OPTIONS: the copter's "Continue if in pilot
    // controlled modes on GCS failsafe", none on the rover.
    readonly property var values: [
        ["FS_OPTIONS", 16, 0], ["FS_GCS_ENABLE", 1, 2], ["BATT_FS_LOW_ACT", 2, 1], ["BATT_FS_CRT_ACT", 1, 2],
        ["BATT_LOW_VOLT", 10.5, 11.5], ["BATT_CRT_VOLT", 10, 11], ["BATT_LOW_MAH", 0, 0],
        ["BATT_CRT_MAH", 0, 0], ["BATT_VLT_OFFSET", 0, 0.25], ["BATT_AMP_OFFSET", 0, 0.5],
        ["RTL_ALT", 1500, 2500], ["LAND_SPEED", 50, 70], ["BATT_VOLT_MULT", 10.1, 9.7],
        ["BATT_AMP_PERVLT", 17, 23], ["BATT_MONITOR", 4, 4], ["BATT_CAPACITY", 3300, 5200],
        ["BATT_I2C_ADDR", 11, 12], ["BATT_I2C_BUS", 1, 0],
        ["FENCE_ENABLE", 1, 0], ["FENCE_ACTION", 1, 2], ["FENCE_ALT_MAX", 100, 120], ["FENCE_RADIUS", 300, 250],
        ["SPRAY_ENABLE", 1, 1], ["SERVO9_FUNCTION", 22, 22], ["SERVO9_MIN", 1100, 1150], ["SERVO9_MAX", 1900, 1850],
        ["SERVO10_FUNCTION", 23, 23], ["SERVO10_MIN", 1100, 1120], ["SERVO10_MAX", 1900, 1880],
        ["SPRAY_SPINNER", 1500, 1400], ["SPRAY_SPEED_MIN", 100, 150], ["BATT2_AMP_PERVLT", 17, 19],
        ["ATC_INPUT_TC", 0.15, 0.2], ["ATC_RAT_RLL_P", 0.135, 0.14], ["ATC_RAT_RLL_I", 0.135, 0.14],
        ["ATC_RAT_PIT_P", 0.135, 0.14], ["ATC_RAT_PIT_I", 0.135, 0.14], ["PSC_ACCZ_P", 0.5, 0.4],
        ["PSC_ACCZ_I", 1, 0.9], ["PSC_ACCZ_D", 0, 0], ["MOT_SPIN_ARM", 0.1, 0.08], ["MOT_SPIN_MIN", 0.15, 0.12],
        ["AUTOTUNE_AXES", 7, 3], ["TUNE", 0, 0], ["TUNE_MIN", 0, 0], ["TUNE_MAX", 1, 2],
        ["MOT_THST_EXPO", 0.65, 0.5], ["MOT_BAT_VOLT_MAX", 25, 26], ["MOT_BAT_VOLT_MIN", 20, 21],
        ["MOT_SPIN_MAX", 0.95, 0.9], ["MOT_PWM_MIN", 1000, 1050], ["MOT_PWM_MAX", 2000, 1950],
        ["MOT_THST_HOVER", 0.35, 0.3], ["FRAME_CLASS", 1, 1], ["FRAME_TYPE", 1, 0],
        ["COMPASS_DEC", 0.1, 0.05], ["COMPASS_CAL_FIT", 16, 8], ["COMPASS_DEV_ID", 97539, 131874],
        ["COMPASS_USE", 1, 1],
        ["THR_DZ", 100, 80], ["PILOT_THR_BHV", 0, 1], ["FS_THR_ENABLE", 1, 2],
        ["RSSI_TYPE", 2, 2], ["RSSI_CHANNEL", 8, 7], ["RSSI_CHAN_LOW", 1000, 1010], ["RSSI_CHAN_HIGH", 2000, 1990],
        ["LOIT_SPEED", 1250, 1100], ["LOIT_BRK_ACCEL", 250, 200], ["WPNAV_SPEED_UP", 250, 200],
        ["FS_CRASH_CHECK", 1, 0], ["TERRAIN_ENABLE", 1, 0], ["WP_YAW_BEHAVIOR", 2, 1],
        ["AVOID_ALT", 200, 150], ["AVOID_DIST_MAX", 5, 6], ["AVOID_MARGIN", 2, 3]
    ].concat(slots())

    // The functions the pages' channel choosers move, each on a channel of
    // its own on the copter and another on the rover, and the channel the
    // operator moves it to on every vehicle (none of them a stick's or a
    // mode's): the sprayer switch, proximity avoidance, AutoTune (its list:
    // channels 7 to 12).
    readonly property var functionChannels: [[15, 6, 7, 13], [40, 12, 14, 15], [17, 9, 10, 11]]

    function optionOn(channel, copter) {
        for (var i = 0; i < functionChannels.length; ++i)
            if (functionChannels[i][copter ? 1 : 2] === channel)
                return functionChannels[i][0]
        return 0
    }

    function slots() {
        var out = []
        var copter = [5, 5, 6, 6, 9, 9]
        var rover = [4, 4, 11, 11, 10, 10]
        for (var i = 0; i < 6; ++i)
            out.push(["FLTMODE" + (i + 1), copter[i], rover[i]])
        for (var k = 1; k <= 8; ++k) {
            out.push(["RC" + k + "_MIN", 1100, 1100], ["RC" + k + "_MAX", 1900, 1900], ["RC" + k + "_TRIM", 1500, 1500])
            out.push(["RC" + k + "_OPTION", optionOn(k, true), optionOn(k, false)])
        }
        for (var n = 9; n <= 16; ++n)
            out.push(["RC" + n + "_OPTION", optionOn(n, true), optionOn(n, false)])
        out.push(["RCMAP_ROLL", 1, 1], ["RCMAP_PITCH", 2, 2], ["RCMAP_THROTTLE", 3, 3], ["RCMAP_YAW", 4, 4],
                 ["FLTMODE_CH", 5, 5], ["MODE_CH", 8, 8])
        return out
    }

    function paramsOf(copter) {
        return values.map(function(v) { return [v[0], copter ? v[1] : v[2]] })
    }

    // The walked pages: where the configuration window opens them (its page
    // and tab), the QML files they stand for, their Update buttons and
    // message box, and one touch (a field typed into, an option box
    // toggled) with its Update. A touch's value differs from both vehicles'.
    // picks: the page's choosers of a function's channel (its entry n is
    // channel n + first), each picked at every step, with its Update.
    readonly property var pages: [
        { tag: "protect", path: "qrc:/Safety/ProtectSetup.qml", tab: 0, files: ["Safety/Protect.qml"],
          updates: ["updateFailsafeButton", "updateReturnButton", "updateVoltageButton", "updateCurrentButton"],
          dialog: "protectPageMessage",
          touches: [{ control: "option_1", bit: 1, name: "FS_OPTIONS", button: "updateFailsafeButton" },
                    { control: "landSpeedField", text: "90", name: "LAND_SPEED", value: 90,
                      button: "updateReturnButton" }] },
        { tag: "power", path: "qrc:/Safety/ProtectSetup.qml", tab: 1, files: ["Safety/BatteryPowerSetup.qml"],
          updates: ["updateButton", "updateI2CButton", "updateCanButton"], dialog: "powerPageMessage",
          touches: [{ control: "capacityField", text: "4400", name: "BATT_CAPACITY", value: 4400,
                      button: "updateButton" }] },
        { tag: "geofence", path: "qrc:/Safety/GeoFence.qml", tab: -1, files: ["Safety/GeoFence.qml"],
          updates: ["updateButton"], dialog: "geoFencePageMessage",
          touches: [{ control: "fenceRadiusField", text: "350", name: "FENCE_RADIUS", value: 350,
                      button: "updateButton" }] },
        { tag: "pump", path: "SprayingConfiguration/SprayingPumpConfiguration.qml", tab: -1,
          files: ["SprayingConfiguration/SprayingPumpConfiguration.qml"],
          updates: ["updateButton", "updateAmpsButton"], dialog: "sprayerPageMessage",
          touches: [{ control: "pumpMinField", text: "1200", name: "SERVO9_MIN", value: 1200,
                      button: "updateButton" }],
          picks: [{ box: "sprayerChannelBox", function: 15, first: 0, button: "updateButton" }] },
        { tag: "basic tuning", path: "Tunning/TuningSetup.qml", tab: 0, files: ["Tunning/BasicTuning.qml"],
          updates: ["updateButton"], dialog: "basicTuningPageMessage",
          touches: [{ control: "box_0", text: "0.25", name: "ATC_INPUT_TC", value: 0.25, button: "updateButton" }] },
        { tag: "advanced tuning", path: "Tunning/TuningSetup.qml", tab: 1, files: ["Tunning/AdvanceTuning.qml"],
          updates: ["updateButton"], dialog: "advanceTuningPageMessage",
          touches: [{ control: "field_ATC_RAT_PIT_P", text: "0.2", name: "ATC_RAT_PIT_P", value: 0.2,
                      button: "updateButton" }] },
        { tag: "autotune", path: "Tunning/TuningSetup.qml", tab: 2, files: ["Tunning/AutoTuning.qml"],
          updates: ["updateButton"], dialog: "autoTuningPageMessage",
          touches: [{ control: "tuneMaxField", text: "3", name: "TUNE_MAX", value: 3, button: "updateButton" }],
          picks: [{ box: "switchChannelBox", function: 17, first: 6, button: "updateButton" }] },
        { tag: "motor advanced", path: "Base/MotorTestFail/MotorTabbar.qml", tab: 1,
          files: ["Base/MotorTestFail/MotorAdvanced.qml"], updates: ["updateButton"],
          dialog: "motorAdvancedPageMessage",
          touches: [{ control: "field_MOT_PWM_MIN", text: "1100", name: "MOT_PWM_MIN", value: 1100,
                      button: "updateButton" }] },
        // The frame's choosers ask before any change: walked untouched.
        { tag: "frame", path: "Base/AirFrame/AirFrameTabbar.qml", tab: 0, files: ["Base/AirFrame/AirFrame.qml"],
          updates: ["updateButton"], dialog: "airFramePageMessage", touches: [] },
        { tag: "sensors", path: "Base/Sensors/SensorCalibration.qml", tab: -1, files: ["Base/Sensors/Calibration.qml"],
          updates: ["declinationApply"], dialog: "declinationMessage",
          touches: [{ control: "declinationField", text: "0.2", name: "COMPASS_DEC", value: 0.2,
                      button: "declinationApply" }] },
        { tag: "radio settings", path: "Base/RcCalibration/RcCalibrationSetup.qml", tab: 1,
          files: ["Base/RcCalibration/AttitudeChannelSettings.qml"], updates: ["updateButton"],
          dialog: "attitudePageMessage",
          touches: [{ control: "deadZoneField", text: "120", name: "THR_DZ", value: 120, button: "updateButton" }] },
        { tag: "other parameters", path: "AdSafety/OtherParams.qml", tab: -1, files: ["AdSafety/OtherParams.qml"],
          updates: ["updateButton"], dialog: "otherParamsPageMessage",
          touches: [{ control: "field_LOIT_SPEED", text: "1300", name: "LOIT_SPEED", value: 1300,
                      button: "updateButton" }],
          picks: [{ box: "proximityChannelBox", function: 40, first: 0, button: "updateButton" }] }
    ]

    // Files whose Update goes through ParamBindings but which no page of
    // the window shows by itself: each with where it is walked.
    readonly property var walkedElsewhere: ({
        "Safety/I2CSmartBatt.qml": "the smart-battery dialog: tst_pagewalk's dialog rows",
        "ExternalSensors/GpsESSettings.qml": "the sensor summary's GPS popup: tst_pagewalk's dialog rows",
        "ExternalSensors/AltimeterES.qml": "the sensor summary's altimeter popup: tst_pagewalk's dialog rows",
        "ExternalSensors/ObstacleSensorPage.qml": "the sensor summary's obstacle popups: tst_pagewalk's dialog rows",
        "AdvancedParameters/AdvancedImportExport.qml": "the parameter list's one-value editor: tst_parampage's editor cases"
    })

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
        tryVerify(function() { return !MySerialPort.isSerialPortOpen() })
        window = null
    }

    function child(name) { return Driver.child(testCase, window, name) }

    function connectThroughDialog(kind, port) {
        Driver.openPage(testCase, window)
        Driver.pick(testCase, child("kindSelector"), kind)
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
            else if (box.objectName === "portConnectedMessage")
                mouseClick(findChild(box, "messageOkButton"))
            else if (box.cancelButtonClickSignal)
                box.cancelButtonClickSignal()
            else if (box.okButtonClickSignal)
                box.okButtonClickSignal()
            else
                box.close()
            tryCompare(box, "visible", false, 5000, "the box " + box.objectName + ": " + box.messageDescription)
        }
    }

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

    function tabbarOf(page) {
        var stacks = bench.objectsOf(page, "QQuickStackView")
        for (var i = 0; i < stacks.length; ++i)
            if (stacks[i].objectName === "tabStack" && stacks[i].parent
                    && typeof stacks[i].parent.selectTab === "function")
                return stacks[i].parent
        return null
    }

    // The page (the tab's page for a page with tabs) as the window shows it.
    function openPage(path, tab) {
        var c = config()
        c.openPage(path)
        var stack = findChild(c, "configStack")
        tryVerify(function() { return stack.currentItem !== null && !stack.busy }, kWait)
        var page = stack.currentItem
        if (tab < 0)
            return page
        var bar = tabbarOf(page)
        verify(bar !== null, path + " has tabs")
        bar.selectTab(tab)
        tryVerify(function() { return bar.stack.currentItem !== null && !bar.stack.busy })
        return bar.stack.currentItem
    }

    // The station's question for a write held for the operator's consent:
    // Yes (or No), when it is open; whether it was.
    function answerConsent(yes) {
        var question = findChild(window, "writeConsentQuestion")
        wait(100)
        if (!question.visible)
            return false
        Driver.pause(testCase)
        mouseClick(findChild(question, yes ? "messageOkButton" : "messageCancelButton"))
        tryCompare(question, "visible", false)
        return true
    }

    // The page's own question or message, closed by its first button; what
    // it said.
    function closePageBoxes(page, data) {
        var said = ""
        var box = findChild(page, data.dialog)
        if (box && box.visible) {
            said = box.messageDescription
            box.hide()
        }
        var boxes = bench.objectsOf(page, "QQuickItem").filter(function(b) {
            return b.visible && typeof b.cancelButtonClickSignal === "function" && b.messageDescription !== undefined
        })
        boxes.forEach(function(b) { said += " | " + b.messageDescription; b.cancelButtonClickSignal() })
        return said
    }

    // Everything the station sent before now has reached the vehicle.
    function drain() {
        var mark = bench.markLink()
        tryVerify(function() { return bench.markArrived(mark) }, kWait, "the link drained")
    }

    function setsSince(count) {
        return bench.paramSets("").slice(count)
    }

    // The five vehicles of the walk, one after the other.
    function nextVehicle(step) {
        var copter = step % 2 === 0
        bench.setNextBanner([copter ? "ArduCopter V4.5.7 (2a3dc4b7)" : "ArduRover V4.2.3 (1b2c3d4e)"])
        bench.setNextDroneId(copter ? "COPTER_A7" : "ROVER_B9")
        if (step === 0) {
            connectThroughDialog(1, bench.listenWithParams(paramsOf(true)))
        } else if (step === 1) {
            disconnectThroughBar()
            var station = bench.freeUdpPort()
            verify(station > 0)
            verify(bench.listenUdpWithParams(paramsOf(false), station, true) > 0, "the rover listens on UDP")
            connectThroughDialog(2, station)
        } else if (step === 2) {
            disconnectThroughBar()
            connectThroughDialog(1, bench.listenNextWithParams(paramsOf(true)))
        } else {
            bench.swapVehicleTo(paramsOf(copter))
            // The next vehicle on the link is told as a connection is.
            var done = child("portConnectedMessage")
            Waits.until(testCase, function() { return done.visible }, kWait, "the connected box",
                    function() { return bench.linkReport() })
            Driver.pause(testCase)
            mouseClick(findChild(done, "messageOkButton"))
            tryCompare(done, "visible", false)
        }
        Waits.until(testCase, function() { return bench.downloads() > 0 && MySerialPort.isSerialPortOpen() }, kWait,
                    "the list of step " + step, function() { return bench.linkReport() })
        tryVerify(function() { return bench.vehicleHeard() && !MySerialPort.vehicleIdentifying }, kWait)
        answerBoxes()
        // The page follows the vehicle's words as they come.
        wait(500)
    }

    readonly property var stepNames: ["copter over TCP", "rover over UDP (Disconnect, Connect)",
        "copter over TCP (Disconnect, Connect)", "rover on the same link", "copter on the same link"]

    // A field typed into, key by key, or an option box toggled, as the
    // operator does.
    function touch(page, t) {
        var control = findChild(page, t.control)
        verify(control !== null, t.control)
        verify(control.enabled, t.control + " open to the operator")
        if (t.bit !== undefined) {
            control.toggle()
            control.toggled()
            return
        }
        control.field.forceActiveFocus()
        control.field.selectAll()
        keyClick(Qt.Key_Delete)
        for (var i = 0; i < t.text.length; ++i)
            keyClick(t.text[i])
    }

    // One pick, in the open list as the operator picks, of the same channel
    // on every vehicle: the box showed this vehicle's channel first, and the
    // Update sends the move alone (answering Yes to the station's questions
    // of each write's effect).
    function pickChannel(page, data, p, step, where) {
        var copter = step % 2 === 0
        var channels = functionChannels.filter(function(f) { return f[0] === p.function })[0]
        var held = channels[copter ? 1 : 2]
        var to = channels[3]
        var box = findChild(page, p.box)
        verify(box !== null, p.box)
        compare(bench.vehicleValue("RC" + held + "_OPTION"), p.function, where + ": the vehicle's channel")
        tryVerify(function() { return box.enabled && box.currentIndex === held - p.first }, 5000,
                  where + ": " + p.box + " shows the vehicle's channel " + held + ", not " + box.currentIndex)
        var before = bench.paramSets("").length
        Driver.pick(testCase, box, to - p.first)
        findChild(page, p.button).clicked()
        tryVerify(function() {
            if (setsSince(before).length >= 2)
                return true
            answerConsent(true)
            return false
        }, kWait, where + ": the pick of channel " + to + " sent less than a move")
        wait(200)
        drain()
        var sets = setsSince(before).map(function(s) { return s.name + "=" + Math.round(s.value) })
        var said = closePageBoxes(page, data)
        compare(sets.sort(), ["RC" + held + "_OPTION=0", "RC" + to + "_OPTION=" + p.function].sort(),
                where + ": only the move of " + p.box + "; the page said: " + said)
        tryVerify(function() {
            return bench.vehicleValue("RC" + to + "_OPTION") === p.function
                   && bench.vehicleValue("RC" + held + "_OPTION") === 0
        })
        tryVerify(function() { return box.currentIndex === to - p.first }, 5000,
                  where + ": " + p.box + " shows the vehicle's new channel")
    }

    function test_walk_data() {
        var rows = pages.map(function(p) { var row = {}; for (var k in p) row[k] = p[k]; return row })
        var share = bench.walkShare()
        return rows.filter(function(row, i) { return i % share[1] === share[0] })
    }

    function test_walk(data) {
        var page = null
        for (var step = 0; step < 5; ++step) {
            nextVehicle(step)
            if (step === 0)
                page = openPage(data.path, data.tab)
            var where = data.tag + ", " + stepNames[step]
            // Every Update untouched: nothing goes out.
            var before = bench.paramSets("").length
            for (var u = 0; u < data.updates.length; ++u) {
                var button = findChild(page, data.updates[u])
                verify(button !== null, data.updates[u] + " on " + where)
                button.clicked()
                var asked = answerConsent(false)
                var said = closePageBoxes(page, data)
                drain()
                compare(setsSince(before), [], where + ": " + data.updates[u] + " untouched sent"
                        + (asked ? " (asked first)" : "") + "; the page said: " + said)
            }
            // One pick of each channel chooser: that move alone.
            var picks = data.picks !== undefined ? data.picks : []
            for (var k = 0; k < picks.length; ++k) {
                pickChannel(page, data, picks[k], step, where)
                wait(300)
            }
            // One touch: that name alone, its value the operator's (a bit
            // box: its bit changed on the vehicle's value now).
            var t = data.touches[step % Math.max(1, data.touches.length)]
            if (t === undefined)
                continue
            var held = bench.vehicleValue(t.name)
            var want = t.bit !== undefined ? (held ^ t.bit) : t.value
            before = bench.paramSets("").length
            touch(page, t)
            findChild(page, t.button).clicked()
            answerConsent(true)
            drain()
            tryVerify(function() { return setsSince(before).length > 0 }, 5000, where + ": the touch sent nothing")
            wait(200)
            drain()
            var sets = setsSince(before)
            closePageBoxes(page, data)
            compare(sets.map(function(s) { return s.name }), [t.name], where + ": only the touched name")
            compare(Math.fround(sets[0].value), Math.fround(want), where + ": " + t.name)
            // The echo shown, the next step starts from the vehicle's word.
            tryVerify(function() { return bench.vehicleValue(t.name) === Math.fround(want) })
            wait(300)
        }
    }

    // The QML files whose Update sends bound controls (ParamBindings.update
    // or .send), read from the source: each is walked above or says where.
    function test_everyUpdatePageWalked() {
        var files = bench.qmlFilesWith(["ParamBindings.update(", "ParamBindings.send("])
        verify(files.length > 5, "the source read: " + files)
        var walked = []
        pages.forEach(function(p) { walked = walked.concat(p.files) })
        var missing = files.filter(function(f) {
            return f !== "GenericComp/ParamBindings.js" && walked.indexOf(f) < 0 && walkedElsewhere[f] === undefined
        })
        compare(missing, [], "pages with an Update this walk does not reach")
    }

    // The operator's report: copter A with FS_OPTIONS 16 on Protect, kept
    // open through Disconnect, a rover over UDP, Disconnect and A again:
    // the GCS section's Update, nothing touched, sends nothing, and the
    // box of bit 16 shows ticked.
    function test_fsOptionsKeptPage() {
        var page = null
        for (var step = 0; step < 3; ++step) {
            nextVehicle(step)
            if (step === 0)
                page = openPage("qrc:/Safety/ProtectSetup.qml", 0)
        }
        tryVerify(function() { var b = findChild(page, "option_16"); return b !== null && b.checked && !b.unknown },
                  5000, "the box of FS_OPTIONS 16 ticked")
        var before = bench.paramSets("").length
        findChild(page, "updateFailsafeButton").clicked()
        answerConsent(false)
        drain()
        compare(setsSince(before), [])
        compare(bench.vehicleValue("FS_OPTIONS"), 16)
    }
}
