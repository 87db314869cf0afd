import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import SensorComponentControllerLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import CommandSenderLib 1.0
import "../../qml"

// The accelerometer and compass dialogs over the real back end and the
// simulated vehicle: the pictures follow the vehicle's requests, Next turns
// into Reboot after success and then reboots, and the compass dialog runs the
// station's calibration when the vehicle refuses its own, with its lines in
// the log and its progress in the bar (and says so when there is no compass).
// The sensor overview shows each state. Outcomes land in the connected
// drone's action log.
StationCase {
    id: testCase
    name: "SensorPages"
    when: windowShown
    visible: true // the dialogs are made inside it and must be shown to be clicked
    width: 800
    height: 560

    readonly property int kWait: 10000
    readonly property int kPreflightCalibration: 241
    readonly property int kReboot: 246
    readonly property int kStartMagCal: 42424
    property int droneSerial: 0

    function init() {
        verify(bench.startVehicle())
    }

    function cleanup() {
        bench.setRebootBoundMs(60000)
        bench.setScreen(0, 0)
        bench.setEchoWaitMs(0)
        bench.stopVehicle()
    }

    // A drone of the case's own (the link clears the id at every connect), so
    // its action log starts empty whatever ran before.
    function useFreshDrone() {
        droneSerial += 1
        MySerialPort.droneIdProperty = "SENSORPAGES_" + droneSerial
        compare(GCSLogs.readLogEntriesForCurrentDrone().length, 0)
    }

    // The page's own rows: the rows every confirmed write has (the one
    // sender's, "NAME changed from OLD to NEW ...") are left out here.
    function loggedActions() {
        var template = LocalStrings.getLocalTextValue("actionParamChanged")
        var tail = template.substring(template.indexOf("%3") + 2)
        return GCSLogs.readLogEntriesForCurrentDrone().map(function(e) { return e.action })
                .filter(function(a) { return a.indexOf(tail) < 0 })
    }

    function load(url) {
        var component = Qt.createComponent(url)
        compare(component.status, Component.Ready, component.errorString())
        var item = createTemporaryObject(component, testCase, { width: 760, height: 520 })
        verify(item !== null)
        return item
    }

    function shoot(item, name) {
        if (bench.shotDir() === "")
            return
        var done = false
        item.grabToImage(function(result) {
            result.saveToFile(bench.shotDir() + "/" + name + ".png")
            done = true
        })
        tryVerify(function() { return done }, kWait)
    }

    function test_picturesFollowTheCues_data() {
        return [
            { tag: "level", text: "Place vehicle level and press any key.", pose: "level" },
            { tag: "left", text: "Place vehicle on its LEFT side and press any key.", pose: "left" },
            { tag: "right", text: "Place vehicle on its RIGHT side and press any key.", pose: "right" },
            { tag: "nose down", text: "Place vehicle nose DOWN and press any key.", pose: "noseDown" },
            { tag: "nose up", text: "Place vehicle nose UP and press any key.", pose: "noseUp" },
            { tag: "back", text: "Place vehicle on its BACK and press any key.", pose: "back" },
            { tag: "failed", text: "Calibration FAILED", pose: "failed" },
            { tag: "no picture", text: "Initialising Tillwin", pose: "" }
        ]
    }

    function test_picturesFollowTheCues(data) {
        bench.setAccelScript([["Place vehicle on its BACK and press any key."], ["x"]])
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        var next = findChild(dialog, "accelNext")
        mouseClick(next)
        tryCompare(dialog, "pose", "back", kWait)
        bench.sendStatusText(data.text)
        tryCompare(dialog, "pose", data.pose, kWait)
        compare(findChild(dialog, "accelPicture").pose, data.pose)
        // The log shows the vehicle's text as it came, with Next for "any".
        tryVerify(function() {
            return findChild(dialog, "accelLog").text.indexOf(data.text.replace("any", "Next")) >= 0
        }, kWait)
        if (data.pose !== "")
            shoot(dialog, "accelerometer-" + data.pose)
    }

    // The first step, before Next, shows the position the vehicle asks for first.
    function test_firstStepShowsAPicture() {
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        compare(findChild(dialog, "accelPicture").pose, "level")
        verify(findChild(dialog, "poseVehicle").visible)
    }

    function test_rebootButtonLeavesTheRowsFree_data() {
        return [{ tag: "1920 x 1080", width: 1920, height: 1080 },
                { tag: "1366 x 768", width: 1366, height: 768 }]
    }

    // With the sizes of either screen the reboot button stands beside the
    // title, clear of the first sensor row (the page: the screen less the
    // configuration window's list and bars).
    function test_rebootButtonLeavesTheRowsFree(data) {
        bench.setScreen(data.width, data.height)
        var page = createTemporaryObject(Qt.createComponent("qrc:/Base/Sensors/SensorCalibration.qml"),
                                         testCase, { width: data.width * 0.83, height: data.height * 0.88 })
        bench.setScreen(0, 0)
        verify(page !== null)
        var row = null
        tryVerify(function() { row = findChild(page, "sensorRow_accelerometer"); return row !== null }, kWait)
        var button = findChild(page, "rebootButton")
        var a, b
        // The rows take their places on the next polish: wait for the layout.
        waitForRendering(page)
        tryVerify(function() {
            a = row.mapToItem(page, 0, 0)
            b = button.mapToItem(page, 0, 0)
            return b.y + button.height <= a.y || a.y + row.height <= b.y
                   || b.x + button.width <= a.x || a.x + row.width <= b.x
        }, 2000, "button over the first row")
    }

    function test_nextTurnsIntoReboot() {
        bench.setAccelScript([["Place vehicle level and press any key."],
                              ["Place vehicle on its LEFT side and press any key."],
                              ["Calibration successful"]])
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        var next = findChild(dialog, "accelNext")
        compare(next.text, "Next")
        mouseClick(next) // starts, and answers the level request
        tryCompare(dialog, "pose", "left", kWait)
        compare(loggedActions(), [])
        mouseClick(next)
        tryCompare(dialog, "succeeded", true, kWait)
        compare(loggedActions(), ["Accelerometer is calibrated successfully"])
        compare(next.text, "Reboot")
        // Nothing is left to cancel.
        verify(!findChild(dialog, "accelCancel").enabled)
        compare(dialog.steps.length, 2)
        verify(findChild(dialog, "accelLog").text.indexOf("Accels calibrated requires reboot.") >= 0)
        tryVerify(function() { return bench.lastWrite("COMPASS_LEARN") === 0 }, kWait)
        mouseClick(next)
        tryVerify(function() { return bench.commandsReceived(kReboot) === 1 }, kWait)
        // The press is answered: the dialog says the restart was sent, once.
        compare(findChild(dialog, "accelHelp").text, LocalStrings.getLocalTextValue("sensorCalRebootSent"))
        verify(!next.enabled)
        shoot(dialog, "accelerometer-success")
    }

    // A reboot the vehicle accepted but never performs ends the wait after
    // the link manager's bound, in words, and Reboot is offered again.
    function test_acceptedRebootNeverDone() {
        bench.setRebootBoundMs(300)
        bench.setAccelScript([["Place vehicle level and press any key."],
                              ["Calibration successful"]])
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        var next = findChild(dialog, "accelNext")
        mouseClick(next)
        tryCompare(dialog, "succeeded", true, kWait)
        mouseClick(next)
        tryVerify(function() { return bench.commandsReceived(kReboot) === 1 }, kWait)
        compare(findChild(dialog, "accelHelp").text, LocalStrings.getLocalTextValue("sensorCalRebootSent"))
        tryCompare(findChild(dialog, "accelHelp"), "text", "The vehicle accepted the reboot but did not restart.", kWait)
        compare(dialog.rebooting, false)
        verify(next.enabled)
        compare(next.text, "Reboot")
    }

    function test_cancelBringsTheButtonsBack() {
        bench.setAccelScript([["Place vehicle level and press any key."], ["x"], ["y"]])
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        var cancel = findChild(dialog, "accelCancel")
        mouseClick(findChild(dialog, "accelNext"))
        tryCompare(dialog, "pose", "level", kWait)
        tryCompare(cancel, "enabled", true, kWait)
        mouseClick(cancel)
        compare(cancel.enabled, false)
        compare(dialog.cancelling, true)
        // The vehicle answers "Calibration cancelled": the picture goes.
        tryCompare(dialog, "pose", "", kWait)
        tryCompare(dialog, "cancelling", false, kWait)
        compare(loggedActions(), ["Accelerometer calibration cancelled"])
    }

    // A vehicle that takes the start and then says nothing: Cancel can be
    // used from the start, and without a word from the vehicle the dialog
    // calls the start off, says that the vehicle did not start and takes
    // Next again.
    function test_silentVehicleLeavesTheDialogUsable() {
        bench.setAccelScript([[], []])
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        verify(bench.shortenCancelWait(dialog, 300))
        // The cancel first, long before the vehicle counts as silent.
        dialog.startWaitMs = 600000
        var cancel = findChild(dialog, "accelCancel")
        var next = findChild(dialog, "accelNext")
        var help = findChild(dialog, "accelHelp")
        mouseClick(next)
        tryCompare(cancel, "enabled", true, kWait)
        mouseClick(cancel)
        tryCompare(dialog, "cancelling", false, kWait)
        compare(cancel.enabled, false)
        verify(next.enabled)
        verify(!dialog.notStarted)

        dialog.startWaitMs = 300
        mouseClick(next)
        tryCompare(dialog, "notStarted", true, kWait)
        tryCompare(dialog, "cancelling", false, kWait)
        compare(help.text, LocalStrings.getLocalTextValue("sensorCalNotStarted"))
        compare(cancel.enabled, false)
        verify(next.enabled)
        shoot(dialog, "accelerometer-not-started")
        // A vehicle that answers the next try runs as usual.
        bench.setAccelScript([["Place vehicle level and press any key."], ["x"]])
        dialog.startWaitMs = 600000
        mouseClick(next)
        compare(dialog.notStarted, false)
        tryCompare(dialog, "pose", "level", kWait)
    }

    // A vehicle that refuses the start, or the reboot after success: its
    // refusal in words, and the dialog usable again.
    function test_refusalsShown_data() {
        return [
            { tag: "start denied", result: 2,
              text: "The vehicle refused: sensor calibration. Its answer: denied." },
            { tag: "start failed", result: 4,
              text: "The vehicle refused: sensor calibration. Its answer: it could not carry it out." }
        ]
    }

    function test_refusalsShown(data) {
        bench.setAccelScript([["Place vehicle level and press any key."], ["x"]])
        bench.setCommandResult(data.result)
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        var next = findChild(dialog, "accelNext")
        var help = findChild(dialog, "accelHelp")
        mouseClick(next)
        tryCompare(help, "text", data.text, kWait)
        tryCompare(dialog, "failed", true, kWait)
        verify(next.enabled)
        compare(findChild(dialog, "accelCancel").enabled, false)
        shoot(dialog, "accelerometer-refused")
    }

    // Reboot Vehicle asks first; the answer given (Yes through the box's
    // own accept, which weighs the link it was asked on).
    function answerReboot(page, yes) {
        mouseClick(findChild(page, "rebootButton"))
        var question = findChild(page, "rebootQuestion")
        tryCompare(question, "opened", true)
        compare(question.messageDescription,
                "Reboot the vehicle now? It restarts, and the link to it closes until it is up again.")
        if (yes)
            question.answerOk()
        else
            question.cancelButtonClickSignal()
        tryCompare(question, "opened", false)
    }

    // No reboots nothing; an armed vehicle is refused in words at the press;
    // a vehicle that arms while the question stands ends the question in
    // words, its Ok only closes, and nothing is sent.
    function test_rebootAsksAndIsRefusedArmed_data() {
        return [{ tag: "No", answer: "no" },
                { tag: "armed at the press", armedAt: "press" },
                { tag: "armed at the answer", armedAt: "answer" }]
    }

    function test_rebootAsksAndIsRefusedArmed(data) {
        var page = load("qrc:/Base/Sensors/Calibration.qml")
        var refusal = "The vehicle is armed: it is not rebooted. Disarm it first."
        var armNow = function() {
            bench.setArmed(true)
            tryVerify(function() { return bench.stationArmedFlag() === 1 }, kWait)
        }
        if (data.armedAt === "press") {
            armNow()
            mouseClick(findChild(page, "rebootButton"))
            verify(!findChild(page, "rebootQuestion").opened)
        } else if (data.armedAt === "answer") {
            mouseClick(findChild(page, "rebootButton"))
            var question = findChild(page, "rebootQuestion")
            tryCompare(question, "opened", true)
            armNow()
            tryVerify(function() { return question.endedWithLink }, kWait, "ended by the armed vehicle")
            verify(question.shownText.indexOf(LocalStrings.getLocalTextValue("questionVehicleArmed")) >= 0,
                   question.shownText)
            question.answerOk()
            tryCompare(question, "opened", false)
            verify(!findChild(page, "rebootNotice").opened)
            bench.setArmed(false)
            tryVerify(function() { return bench.stationArmedFlag() === 0 }, kWait)
        } else {
            answerReboot(page, false)
        }
        if (data.armedAt === "press") {
            var notice = findChild(page, "rebootNotice")
            tryCompare(notice, "opened", true)
            compare(notice.messageDescription, refusal)
            notice.hide()
            bench.setArmed(false)
            tryVerify(function() { return bench.stationArmedFlag() === 0 }, kWait)
        }
        verify(bench.drained())
        compare(bench.commandsReceived(kReboot), 0)
    }

    // The reboot question as the operator meets it, at both screen sizes in
    // both themes, when pictures are asked for.
    function test_rebootQuestionShots_data() {
        var rows = []
        var sizes = [[1366, 768], [1920, 1080]]
        for (var d = 0; d < 2; ++d)
            for (var z = 0; z < sizes.length; ++z)
                rows.push({ tag: (d ? "dark " : "light ") + sizes[z][0], dark: d === 1,
                            width: sizes[z][0], height: sizes[z][1] })
        return rows
    }

    function test_rebootQuestionShots(data) {
        if (bench.shotDir() === "")
            skip("SKYHOLD_SHOT_DIR not set")
        bench.applyTheme(data.dark)
        bench.setScreen(data.width, data.height)
        var window = testCase.Window.window
        var before = [window.width, window.height, testCase.width, testCase.height]
        window.width = data.width
        testCase.width = data.width
        window.height = data.height
        testCase.height = data.height
        // The platform window takes the new size on its own turn.
        tryVerify(function() { return grabImage(testCase).width === data.width }, 5000)
        var component = Qt.createComponent("qrc:/Base/Sensors/Calibration.qml")
        var page = createTemporaryObject(component, testCase, { width: data.width, height: data.height })
        mouseClick(findChild(page, "rebootButton"))
        var question = findChild(page, "rebootQuestion")
        tryCompare(question, "opened", true)
        grabImage(testCase).save(bench.shotDir() + "/reboot-question-" + (data.dark ? "dark-" : "light-")
                                 + data.width + "x" + data.height + ".png")
        question.cancelButtonClickSignal()
        tryCompare(question, "opened", false)
        bench.applyTheme(false)
        window.width = before[0]
        window.height = before[1]
        testCase.width = before[2]
        testCase.height = before[3]
    }

    // A refused reboot ends once, on the outcome line naming it; the page
    // opens no generic box beside it.
    function test_refusedRebootShown() {
        bench.setCommandResult(4)
        CommandSender.dismissEnds()
        var page = load("qrc:/Base/Sensors/Calibration.qml")
        answerReboot(page, true)
        var said = "The vehicle refused: reboot. Its answer: it could not carry it out."
        tryVerify(function() {
            return CommandSender.shownEnds.filter(function(e) { return e.text === said }).length === 1
        }, kWait, JSON.stringify(CommandSender.shownEnds))
        verify(findChild(page, "commandRefusedMessage") === null)
    }

    // How the vehicle ends a run decides the one entry in the drone's log.
    function test_accelOutcomeIsLogged_data() {
        return [
            { tag: "success", text: "Calibration successful", action: "Accelerometer is calibrated successfully" },
            { tag: "failure", text: "Calibration FAILED", key: "accCalibrationFail" },
            { tag: "vehicle cancelled", text: "Calibration cancelled", key: "cancelAccCalibration" }
        ]
    }

    function test_accelOutcomeIsLogged(data) {
        var expected = data.key ? LocalStrings.getLocalTextValue(data.key) : data.action
        verify(expected !== "", "no text for " + data.key)
        bench.setAccelScript([["Place vehicle level and press any key."],
                              ["Place vehicle on its LEFT side and press any key."], [data.text]])
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
        var next = findChild(dialog, "accelNext")
        mouseClick(next) // starts, and answers the level request
        tryCompare(dialog, "pose", "left", kWait)
        compare(loggedActions(), [])
        mouseClick(next)
        tryVerify(function() { return loggedActions().length > 0 }, kWait)
        compare(loggedActions(), [expected])
        var entry = GCSLogs.readLogEntriesForCurrentDrone()[0]
        compare(entry.buildNo, LocalStrings.getLocalTextValue("buildNumber").replace("Build ", ""))
        verify(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/.test(entry.timestamp), entry.timestamp)
        if (data.tag !== "failure")
            return
        // A second run right after the failure does not carry it: it runs
        // under the calibration's help, with its Cancel.
        verify(dialog.failed)
        bench.setAccelScript([["Place vehicle level and press any key."], ["x"]])
        mouseClick(next)
        compare(dialog.failed, false)
        tryCompare(findChild(dialog, "accelCancel"), "enabled", true, kWait)
        compare(findChild(dialog, "accelHelp").text, LocalStrings.getLocalTextValue("sensorCalAccelHelp"))
    }

    function test_compassCancelIsLogged() {
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/CompassCalibrationWindow.qml")
        var cancel = findChild(dialog, "compassCancel")
        mouseClick(findChild(dialog, "compassCalibrate"))
        // The vehicle runs its own calibration: Cancel becomes available.
        tryCompare(cancel, "enabled", true, kWait)
        compare(loggedActions(), [])
        mouseClick(cancel)
        compare(loggedActions(), ["Cancel compass Calibration"])
        tryCompare(dialog, "running", false, kWait)
        compare(dialog.succeeded, false)
    }

    function test_stationCompassCalibration() {
        bench.refuseOnboardCompass()
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/CompassCalibrationWindow.qml")
        verify(bench.useLockstepClock(dialog))
        var completed = 0
        dialog.completed.connect(function(calType) {
            compare(calType, SensorComponentController.CalTypeOffboardCompass)
            completed += 1
        })
        mouseClick(findChild(dialog, "compassCalibrate"))
        tryCompare(findChild(dialog, "compassCancel"), "enabled", true, kWait)
        verify(bench.waitUntilTrue(dialog, "succeeded", 30000))
        compare(completed, 1)
        compare(loggedActions(), ["Compass is calibrated successfully"])
        var log = findChild(dialog, "compassLog").text
        verify(log.indexOf("[cal] calibration started: mag") >= 0)
        verify(log.indexOf("[cal] back orientation detected") >= 0)
        verify(log.indexOf("[cal] calibration done: mag") >= 0)
        compare(dialog.progress, 100)
        compare(findChild(dialog, "compassProgressText").text, "100%")
        tryVerify(function() { return Math.abs(bench.lastWrite("COMPASS_OFS_X") + 100) < 1 }, kWait)
        tryVerify(function() { return Math.abs(bench.lastWrite("COMPASS_OFS2_Z") + 200) < 1 }, kWait)
        // Nothing is left to cancel, and the raw-sensor stream is back at its
        // idle rate.
        verify(!findChild(dialog, "compassCancel").enabled)
        tryCompare(bench, "rawSensorRatesText", "10,2", kWait)
        shoot(dialog, "compass-done")
    }

    // A vehicle without a compass: the dialog says so at once, reports no
    // success and writes no offsets.
    function test_stationCompassCalibrationWithoutCompass() {
        bench.refuseOnboardCompass()
        bench.declareNoCompass()
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/CompassCalibrationWindow.qml")
        verify(bench.useLockstepClock(dialog))
        mouseClick(findChild(dialog, "compassCalibrate"))
        verify(bench.waitUntilTrue(dialog, "failed", kWait))
        compare(dialog.succeeded, false)
        compare(dialog.running, false)
        compare(findChild(dialog, "compassHelp").text, LocalStrings.getLocalTextValue("sensorCalNoCompass"))
        verify(findChild(dialog, "compassHelp").text !== LocalStrings.getLocalTextValue("sensorCalSuccess"))
        verify(findChild(dialog, "compassLog").text.indexOf("[cal] ERROR: no compass present") >= 0)
        // The failure goes into the action log, as the accelerometer's does.
        compare(loggedActions(), [LocalStrings.getLocalTextValue("sensorCalNoCompass")])
        verify(isNaN(bench.lastWrite("COMPASS_OFS_X")))
        verify(isNaN(bench.lastWrite("COMPASS_LEARN")))
        shoot(dialog, "compass-no-compass")
        // The run is over: Cancel is off, and pressing it anyway neither
        // sends a stop nor leaves the dialog cancelling.
        var cancel = findChild(dialog, "compassCancel")
        verify(!cancel.enabled)
        mouseClick(cancel)
        compare(dialog.cancelling, false)
        compare(findChild(dialog, "compassHelp").text, LocalStrings.getLocalTextValue("sensorCalNoCompass"))
        tryCompare(bench, "rawSensorRatesText", "10,2", kWait)
        // A second run ends the same way.
        mouseClick(findChild(dialog, "compassCalibrate"))
        verify(bench.waitUntilTrue(dialog, "failed", kWait))
        compare(dialog.running, false)
        verify(!cancel.enabled)
        tryCompare(bench, "rawSensorRatesText", "10,2,10,2", kWait)
        compare(bench.commandsReceived(kPreflightCalibration), 0)
    }

    function test_stationCompassOffsetsNotEchoed_data() {
        return [{ tag: "1920 x 1080", width: 1920, height: 1080 },
                { tag: "1366 x 768", width: 1366, height: 768 }]
    }

    // Behind a proxy that drops every COMPASS_OFS* write the vehicle never
    // takes the offsets: no success, no success entry in the drone's log,
    // and the dialog names what was not confirmed.
    function test_stationCompassOffsetsNotEchoed(data) {
        bench.setScreen(data.width, data.height)
        bench.refuseOnboardCompass()
        bench.dropParamSets("COMPASS_OFS")
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/CompassCalibrationWindow.qml")
        verify(bench.useLockstepClock(dialog))
        verify(bench.shortenEchoWait(dialog, 300))
        mouseClick(findChild(dialog, "compassCalibrate"))
        verify(bench.waitUntilTrue(dialog, "failed", 30000))
        bench.dropParamSets("")
        compare(dialog.succeeded, false)
        compare(dialog.running, false)
        var help = findChild(dialog, "compassHelp").text
        verify(help.indexOf(LocalStrings.getLocalTextValue("sensorCalNotConfirmed")) === 0, help)
        verify(help.indexOf("COMPASS_OFS_X") >= 0 && help.indexOf("COMPASS_OFS2_Z") >= 0, help)
        verify(help !== LocalStrings.getLocalTextValue("sensorCalSuccess"))
        verify(findChild(dialog, "compassLog").text.indexOf("requires reboot") < 0)
        compare(loggedActions(), [help])
        verify(!findChild(dialog, "compassCancel").enabled)
        shoot(dialog, "compass-not-confirmed-" + data.width)
    }

    // A compass priority move in flight: from its writes until it ends (the
    // vehicle confirmed it, refused it, did not answer within the wait, or
    // the link closed) Up and Down are closed and the page says why, so a
    // second press cannot build on an order the vehicle has not taken; once
    // it ended they are open again.
    function test_priorityMoveInFlight_data() {
        return [
            { tag: "confirmed", end: "echo" },
            { tag: "refused", end: "refuse" },
            { tag: "unanswered", end: "drop" },
            { tag: "link closed", end: "link" }
        ]
    }

    function test_priorityMoveInFlight(data) {
        // The link's end comes before any wait runs out.
        bench.setEchoWaitMs(data.end === "link" ? 60000 : 400)
        if (data.end === "refuse")
            bench.refuseParamSets("COMPASS_PRIO")
        else if (data.end !== "echo")
            bench.dropParamSets("COMPASS_PRIO")
        var page = load("qrc:/Base/Sensors/Calibration.qml")
        tryVerify(function() { return findChild(page, "priorityUp1") !== null && findChild(page, "priorityUp1").enabled },
                  kWait, "the second compass can move up")
        var note = findChild(page, "priorityWaitingNote")
        verify(note !== null)
        verify(!note.visible)
        var buttons = function() {
            return ["priorityUp0", "priorityDown0", "priorityUp1", "priorityDown1"].map(function(name) {
                return findChild(page, name)
            })
        }
        findChild(page, "priorityUp1").clicked()
        // At once, before any answer of the vehicle: every move closed.
        compare(buttons().map(function(b) { return b.enabled }), [false, false, false, false])
        verify(note.visible)
        compare(note.text, LocalStrings.getLocalTextValue("sensorCalPriorityWaiting"))
        tryVerify(function() { return bench.lastWrite("COMPASS_PRIO1_ID") === 97539 }, kWait, "the move went out")
        if (data.end === "link") {
            bench.loseLink()
            tryVerify(function() { return !MySerialPort.isSerialPortOpen() }, kWait)
            tryCompare(note, "visible", false, kWait)
            // The gone vehicle's compasses offer no move any more.
            tryVerify(function() {
                return ["priorityUp0", "priorityDown0", "priorityUp1", "priorityDown1"].every(function(name) {
                    var b = findChild(page, name)
                    return b === null || !b.visible || !b.enabled
                })
            }, kWait, "Up or Down still offered after the link closed")
            return
        }
        var box = findChild(page, "compassPriorityMessage")
        tryCompare(box, "opened", true, kWait)
        box.hide()
        verify(!note.visible)
        // The move ended: the rows are open again, as the vehicle's order
        // now stands.
        var shown = buttons()
        verify(shown[1].enabled, "Down of the first")
        verify(shown[2].enabled, "Up of the second")
        compare(bench.lastWrite("COMPASS_PRIO2_ID"), 131874)
    }

    // The compass order while another station changes it (the vehicle
    // reports the new COMPASS_PRIOn_ID unasked): the rows follow at once,
    // and Up or Down acts on the order the operator sees. The vehicle
    // starts with compass 2 (131874) the primary, compass 1 (97539) second.
    function rowTexts(page) {
        var texts = []
        for (var i = 0; findChild(page, "compassRowText" + i) !== null; ++i)
            texts.push(findChild(page, "compassRowText" + i).text)
        return texts
    }

    function rowText(slot, placeKey, id) {
        return LocalStrings.getLocalTextValue("sensorCalCompass") + " " + slot
                + (placeKey !== "" ? " (" + LocalStrings.getLocalTextValue(placeKey) + ")" : "")
                + "    " + LocalStrings.getLocalTextValue("sensorCalDeviceId") + " " + id
    }

    function test_compassOrderFollowsOtherStation_data() {
        return [
            { tag: "swapped: Down on the new primary demotes it",
              set: [["COMPASS_PRIO1_ID", 97539], ["COMPASS_PRIO2_ID", 131874]],
              rows: [[1, "compassPrimary", 97539], [2, "compassSecondary", 131874]],
              click: "priorityDown0", writes: { "COMPASS_PRIO1_ID": 131874, "COMPASS_PRIO2_ID": 97539 } },
            { tag: "swapped: Up on compass 2 promotes it",
              set: [["COMPASS_PRIO1_ID", 97539], ["COMPASS_PRIO2_ID", 131874]],
              rows: [[1, "compassPrimary", 97539], [2, "compassSecondary", 131874]],
              click: "priorityUp1", writes: { "COMPASS_PRIO1_ID": 131874, "COMPASS_PRIO2_ID": 97539 } },
            { tag: "second place emptied: no move left",
              set: [["COMPASS_PRIO2_ID", 0]],
              rows: [[2, "compassPrimary", 131874], [1, "", 97539]],
              closed: ["priorityDown0"] }
        ]
    }

    function test_compassOrderFollowsOtherStation(data) {
        var page = load("qrc:/Base/Sensors/Calibration.qml")
        tryCompare(page, "priorityCount", 2, kWait)
        compare(rowTexts(page), [rowText(2, "compassPrimary", 131874), rowText(1, "compassSecondary", 97539)])
        for (var i = 0; i < data.set.length; ++i)
            verify(bench.otherStationSets(data.set[i][0], data.set[i][1]))
        var expected = data.rows.map(function(r) { return rowText(r[0], r[1], r[2]) })
        tryVerify(function() { return JSON.stringify(rowTexts(page)) === JSON.stringify(expected) }, kWait,
                  "rows " + JSON.stringify(rowTexts(page)))
        ;(data.closed || []).forEach(function(name) {
            var b = findChild(page, name)
            verify(b === null || !b.visible || !b.enabled, name + " still offered")
        })
        if (data.click === undefined)
            return
        verify(findChild(page, data.click).enabled, data.click)
        findChild(page, data.click).clicked()
        for (var name in data.writes)
            tryVerify(function() { return bench.lastWrite(name) === data.writes[name] }, kWait,
                      name + " " + bench.lastWrite(name))
        var box = findChild(page, "compassPriorityMessage")
        tryCompare(box, "opened", true, kWait)
        compare(box.messageDescription, LocalStrings.getLocalTextValue("writesConfirmedRebooting"))
        box.hide()
    }

    // The click and the vehicle's report of another order in one turn: the
    // rows still stand as they were when the operator pressed. Nothing is
    // sent, the words say why, and the rows show the vehicle's order.
    function test_compassMoveOnChangedOrderRefused() {
        var page = load("qrc:/Base/Sensors/Calibration.qml")
        tryCompare(page, "priorityCount", 2, kWait)
        var shown = page.shownOrder
        compare(shown, [131874, 97539])
        verify(bench.otherStationSets("COMPASS_PRIO1_ID", 97539))
        verify(bench.otherStationSets("COMPASS_PRIO2_ID", 131874))
        page.shownOrder = shown
        page.movePriority(0, 0)
        var box = findChild(page, "compassPriorityMessage")
        tryCompare(box, "opened", true, kWait)
        compare(box.messageDescription, LocalStrings.getLocalTextValue("compassOrderChanged"))
        verify(box.messageDescription.indexOf("nothing was sent") >= 0)
        box.hide()
        verify(isNaN(bench.lastWrite("COMPASS_PRIO1_ID")))
        verify(isNaN(bench.lastWrite("COMPASS_PRIO2_ID")))
        compare(rowTexts(page), [rowText(1, "compassPrimary", 97539), rowText(2, "compassSecondary", 131874)])
        compare(page.shownOrder, [97539, 131874])
        verify(!page.priorityMoving)
        compare(bench.commandsReceived(kReboot), 0)
    }

    // A vehicle that takes its own calibration but declares no compass is
    // not asked to calibrate "every compass": the dialog says none is there.
    function test_onboardCalibrationWithoutCompass() {
        bench.declareNoCompass()
        useFreshDrone()
        var dialog = load("qrc:/Base/Sensors/CompassCalibrationWindow.qml")
        mouseClick(findChild(dialog, "compassCalibrate"))
        tryCompare(dialog, "failed", true, kWait)
        compare(dialog.running, false)
        compare(dialog.succeeded, false)
        compare(findChild(dialog, "compassHelp").text, LocalStrings.getLocalTextValue("sensorCalNoCompass"))
        verify(!findChild(dialog, "compassCancel").enabled)
        verify(findChild(dialog, "compassCalibrate").enabled)
        compare(bench.commandsReceived(kStartMagCal), 0)
        compare(loggedActions(), [LocalStrings.getLocalTextValue("sensorCalNoCompass")])
    }

    function test_linkLostEndsTheCalibration_data() {
        return [
            { tag: "station compass calibration", dialog: "Compass", station: true },
            { tag: "station compass calibration, 1366 x 768", dialog: "Compass", station: true,
              width: 1366, height: 768 },
            { tag: "station compass calibration, 1920 x 1080", dialog: "Compass", station: true,
              width: 1920, height: 1080 },
            { tag: "vehicle's compass calibration", dialog: "Compass", station: false },
            { tag: "accelerometer", dialog: "Accelerometer" }
        ]
    }

    // The vehicle drops the link midway: the dialog does not wait for ever
    // on the last hint, it ends with a failure that says the link was lost,
    // and takes a new start.
    function test_linkLostEndsTheCalibration(data) {
        if (data.width)
            bench.setScreen(data.width, data.height)
        var dialog
        if (data.dialog === "Compass") {
            if (data.station)
                bench.refuseOnboardCompass()
            dialog = load("qrc:/Base/Sensors/CompassCalibrationWindow.qml")
            if (data.station) {
                verify(bench.useLockstepClock(dialog))
                bench.loseLink(25) // two sides done: 33 %
            }
            mouseClick(findChild(dialog, "compassCalibrate"))
            tryCompare(findChild(dialog, "compassCancel"), "enabled", true, kWait)
            if (!data.station)
                bench.loseLink()
            verify(bench.waitUntilTrue(dialog, "failed", 30000))
            compare(dialog.running, false)
            compare(dialog.succeeded, false)
            compare(dialog.cancelling, false)
            verify(dialog.progress < 100)
            compare(findChild(dialog, "compassHelp").text, LocalStrings.getLocalTextValue("sensorCalLinkLost"))
            verify(!findChild(dialog, "compassCancel").enabled)
            verify(findChild(dialog, "compassCalibrate").enabled)
            if (data.station) {
                verify(findChild(dialog, "compassLog").text.indexOf("[cal] progress <33>") >= 0)
                shoot(dialog, "compass-link-lost-" + (data.width || "default"))
            }
        } else {
            bench.setAccelScript([["Place vehicle level and press any key."], ["x"]])
            dialog = load("qrc:/Base/Sensors/Accelerometer.qml")
            mouseClick(findChild(dialog, "accelNext"))
            tryCompare(dialog, "pose", "level", kWait)
            bench.loseLink()
            tryCompare(dialog, "failed", true, kWait)
            compare(findChild(dialog, "accelHelp").text, LocalStrings.getLocalTextValue("sensorCalLinkLost"))
            verify(!findChild(dialog, "accelCancel").enabled)
            verify(findChild(dialog, "accelNext").enabled)
            compare(dialog.cancelling, false)
            shoot(dialog, "accelerometer-link-lost")
        }
    }

    // Compass settings the vehicle does not have (this one lacks the
    // declination and the fitness) show nothing, never 0 or "Very strict",
    // and take no choice; the compasses it reported are listed by their ids
    // (a device id 0 is no compass).
    function test_settingsTheVehicleLacks() {
        var page = load("qrc:/Base/Sensors/SensorCalibration.qml")
        tryVerify(function() { return findChild(page, "fitnessChooser") !== null }, kWait)
        var fitness = findChild(page, "fitnessChooser")
        compare(fitness.currentIndex, -1)
        verify(!fitness.enabled)
        var declination = findChild(page, "declinationField")
        compare(declination.text, "")
        verify(!declination.field.enabled)
        // Device id 0 (the third slot) is no compass: two rows.
        tryVerify(function() { return findChild(page, "compassRow1") !== null }, kWait)
        compare(findChild(page, "compassRow2"), null)
        mouseClick(findChild(page, "declinationApply"))
        var box = findChild(page, "declinationMessage")
        tryCompare(box, "opened", true)
        compare(box.messageDescription, "Nothing was changed: nothing was sent to the vehicle.")
    }

    // The fitness chooser writes on its pick: the arrow keys, Home, End, a
    // typed letter and the wheel on the closed box write nothing; Enter on
    // an entry of the open list writes that one once.
    function test_fitnessWrittenOnlyOnAnExplicitChoice_data() {
        return [
            { tag: "downs", keys: [Qt.Key_Down, Qt.Key_Down] },
            { tag: "up, home, end", keys: [Qt.Key_Up, Qt.Key_Home, Qt.Key_End] },
            { tag: "typed R", keys: [Qt.Key_R] },
            { tag: "wheel", wheel: [-120, 120, -120] },
            { tag: "enter in the open list", open: true, keys: [Qt.Key_Down], enter: true, written: 32 }
        ]
    }

    function test_fitnessWrittenOnlyOnAnExplicitChoice(data) {
        verify(bench.otherStationSets("COMPASS_CAL_FIT", 16))
        var page = load("qrc:/Base/Sensors/SensorCalibration.qml")
        tryVerify(function() { return findChild(page, "fitnessChooser") !== null }, kWait)
        var fitness = findChild(page, "fitnessChooser")
        tryCompare(fitness, "currentIndex", 2, kWait)
        verify(fitness.enabled)
        fitness.forceActiveFocus()
        verify(fitness.activeFocus)
        if (data.open) {
            keyClick(Qt.Key_Space)
            tryCompare(fitness.popup, "opened", true)
        }
        var keys = data.keys || []
        for (var i = 0; i < keys.length; ++i)
            keyClick(keys[i])
        var wheel = data.wheel || []
        for (var w = 0; w < wheel.length; ++w)
            mouseWheel(fitness, fitness.width / 2, fitness.height / 2, 0, wheel[w])
        verify(bench.drained())
        verify(isNaN(bench.lastWrite("COMPASS_CAL_FIT")))
        if (data.enter) {
            keyClick(Qt.Key_Return)
            tryVerify(function() { return bench.lastWrite("COMPASS_CAL_FIT") === data.written }, kWait)
        } else {
            compare(fitness.popup.visible, false)
            compare(fitness.currentIndex, 2)
        }
    }

    // A vehicle that reports its compass slots with no compass in any
    // (every device id 0): the overview says so, as the dialog does, and
    // raises no alarm; a compass reported later brings the due calibration.
    function test_noCompassSaidOnThePage() {
        var page = load("qrc:/Base/Sensors/SensorCalibration.qml")
        tryVerify(function() { return findChild(page, "sensorState_compass") !== null }, kWait)
        var state = findChild(page, "sensorState_compass")
        var red = findChild(page, "sensorState_accelerometer").color
        compare(state.text, "Calibration required")
        var names = ["COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"]
        for (var i = 0; i < names.length; ++i)
            verify(bench.otherStationSets(names[i], 0))
        tryCompare(state, "text", "No compass found", kWait)
        verify(!Qt.colorEqual(state.color, red))
        verify(LocalStrings.getLocalTextValue("sensorCalNoCompass").indexOf(state.text) === 0)
        shoot(page, "overview-no-compass")
        verify(bench.otherStationSets("COMPASS_DEV_ID", 97539))
        tryCompare(state, "text", "Calibration required", kWait)
    }

    function test_overviewShowsEachState() {
        var page = load("qrc:/Base/Sensors/SensorCalibration.qml")
        tryVerify(function() { return findChild(page, "sensorState_accelerometer") !== null }, kWait)
        compare(findChild(page, "sensorState_accelerometer").text, "Calibration required")
        compare(findChild(page, "sensorState_compass").text, "Calibration required")
        // No page starts these two: no alarm, and the reason.
        var red = findChild(page, "sensorState_accelerometer").color
        var noPage = ["levelHorizon", "pressure"]
        for (var i = 0; i < noPage.length; ++i) {
            var state = findChild(page, "sensorState_" + noPage[i])
            compare(state.text, "Not calibrated (no page of this station starts it)", noPage[i])
            verify(!Qt.colorEqual(state.color, red), noPage[i])
            verify(!findChild(page, "calibrate_" + noPage[i]).visible, noPage[i])
        }
        compare(findChild(page, "compassRow1") !== null, true)
        shoot(page, "overview")
        // The reboot button reboots, once the operator said Yes.
        answerReboot(page, true)
        tryVerify(function() { return bench.commandsReceived(kReboot) === 1 }, kWait)
    }
}
