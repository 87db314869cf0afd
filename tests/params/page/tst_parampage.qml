import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import AdvanceSettingLib 1.0
import CommandSenderLib 1.0
import LocalStringsLib 1.0
import WriteEffectsLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// The "Advanced" parameter page and the reset tab over the real back end and
// the simulated vehicle: the rows with their metadata, the search, an edit
// refused as text, the out-of-range question before a write (one question
// when the value also turns a protection off), a write the
// type cannot carry refused in words, an edit the vehicle does not confirm,
// an upload whose end lists what the vehicle did not confirm and each row
// left unsent with its reason, the upload's success asking to reboot, and the reset
// question with the vehicle's refusal or silence. The editor sends only what
// was typed: its field follows a value another writer sets while it is open,
// its untouched Ok sends nothing, and a typed value is judged against the
// vehicle's value at the press.
StationCase {
    id: testCase
    name: "ParameterPage"
    when: windowShown
    width: 1200
    height: 800

    property var page: null
    readonly property int kWait: 10000

    // The page in a window of its own, as the configuration window shows it.
    Component {
        id: stageComponent
        Window {
            width: 1200
            height: 800
            visible: true
        }
    }

    function load(path) {
        var stage = createTemporaryObject(stageComponent, testCase)
        verify(stage !== null)
        var component = Qt.createComponent(path)
        compare(component.status, Component.Ready, component.errorString())
        page = createTemporaryObject(component, stage.contentItem, { width: stage.width, height: stage.height })
        verify(page !== null)
        waitForRendering(page)
    }

    function init() {
        verify(paramBench.startVehicle())
        load("qrc:/AdvancedParameters/AdvancedImportExport.qml")
    }

    function cleanup() {
        paramBench.stopVehicle()
    }

    function child(name) {
        return Waits.child(testCase, page, name, 2)
    }

    function rowTexts(name) {
        var row = child("row_" + name)
        var texts = []
        for (var i = 0; i < row.children[0].children.length; ++i) {
            var cell = row.children[0].children[i]
            if (cell.text !== undefined)
                texts.push(cell.text)
        }
        return texts
    }

    // The page's own window, its open boxes included (the test's grabImage
    // sees only the test's window).
    function shoot(tag) {
        if (paramBench.shotDir() === "")
            return
        wait(50)
        var saved = false
        page.Window.window.contentItem.grabToImage(function (result) {
            saved = result.saveToFile(paramBench.shotDir() + "/" + tag + ".png")
        })
        tryVerify(function () { return saved }, kWait)
    }

    function test_rowsWithTheirMetadata() {
        compare(child("pageTitle").text, "Advance Settings")
        compare(child("parameterList").count, 5)
        compare(child("noData").visible, false)
        compare(rowTexts("ACRO_BAL_ROLL"), ["ACRO_BAL_ROLL", "1", "Min 0 - Max 3", "NA", "A gain, with commas, in its text"])
        compare(rowTexts("FS_VIBE_ENABLE"), ["FS_VIBE_ENABLE", "1", "NA", "0:Disabled\n1:Enabled", "Enables it"])
        compare(rowTexts("NO_META"), ["NO_META", "2", "", "", ""])
        shoot("advanced-light")
    }

    function test_search() {
        child("searchField").text = "thr"
        compare(child("parameterList").count, 2)
        tryVerify(function () { return findChild(page, "row_MOT_THR_MAX") !== null })
        verify(findChild(page, "row_THR_MIN") !== null)
        verify(findChild(page, "row_ACRO_BAL_ROLL") === null)
        child("searchField").text = "no such parameter"
        compare(child("parameterList").count, 0)
        compare(child("noData").visible, true)
        child("searchField").text = ""
        compare(child("parameterList").count, 5)
    }

    function test_textIsNotWritten() {
        mouseClick(child("row_ACRO_BAL_ROLL"))
        tryCompare(child("changeValueDialog"), "opened", true)
        compare(child("editName").text, "ACRO_BAL_ROLL")
        child("valueField").text = "1.5x"
        mouseClick(child("editOk"))
        compare(child("editError").visible, true)
        compare(child("changeValueDialog").opened, true)
        wait(100)
        compare(paramBench.setCount("ACRO_BAL_ROLL"), 0)
    }

    function test_outOfRangeIsAskedFirst_data() {
        return [
            { tag: "in range, written at once", value: "2.5", asked: false },
            { tag: "out of range, asked", value: "3.5", asked: true }
        ]
    }

    function test_outOfRangeIsAskedFirst(data) {
        mouseClick(child("row_ACRO_BAL_ROLL"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = data.value
        mouseClick(child("editOk"))
        var question = child("rangeQuestion")
        if (data.asked) {
            tryCompare(question, "opened", true)
            compare(question.messageDescription,
                    "<b>ACRO_BAL_ROLL value is out of range.</b><br>Do you want to continue?")
            shoot("out-of-range-question")
            wait(100)
            compare(paramBench.setCount("ACRO_BAL_ROLL"), 0)
            question.okButtonClickSignal()
        } else {
            compare(question.opened, false)
        }
        tryVerify(function () { return paramBench.lastSet("ACRO_BAL_ROLL") === Number(data.value) }, kWait)
        tryVerify(function () { return rowTexts("ACRO_BAL_ROLL")[1] === data.value }, kWait,
                  "ACRO_BAL_ROLL shows " + data.value + " (it showed " + rowTexts("ACRO_BAL_ROLL")[1] + " when the wait began)")
    }

    // One edit both out of its documented range and turning a protection off
    // (FS_EKF_THRESH 0: none of its documented choices, and the EKF failsafe
    // off) is one question that names both. Yes is the consent to that
    // effect and sends the value once; No, or the question closed
    // unanswered, sends nothing and leaves no consent behind, so the sender
    // still refuses the value.
    function test_outOfRangeAndAnEffectAreOneQuestion_data() {
        return [
            { tag: "yes", answer: "yes", sets: 1 },
            { tag: "no", answer: "no", sets: 0 },
            { tag: "closed unanswered", answer: "close", sets: 0 }
        ]
    }
    function test_outOfRangeAndAnEffectAreOneQuestion(data) {
        verify(paramBench.startVehicleHolding("FS_EKF_THRESH", 0.8))
        child("searchField").text = "FS_EKF"
        tryVerify(function () { return findChild(page, "row_FS_EKF_THRESH") !== null }, kWait)
        compare(rowTexts("FS_EKF_THRESH")[1], "0.8")
        mouseClick(child("row_FS_EKF_THRESH"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = "0"
        mouseClick(child("editOk"))
        var question = child("rangeQuestion")
        tryCompare(question, "opened", true)
        var words = findChild(question, "messageDescriptionText")
        compare(words.getText(0, words.length),
                "FS_EKF_THRESH value is out of range. It also turns off the EKF failsafe (its variance check)"
                + " (FS_EKF_THRESH).\u2028Do you want to continue?")
        compare(findChild(question, "messageOkButton").text, "Yes")
        compare(findChild(question, "messageCancelButton").text, "No")
        verify(findChild(question, "messageCancelButton").visible)
        shoot("out-of-range-and-effect-question")
        verify(paramBench.drain())
        compare(paramBench.setCount("FS_EKF_THRESH"), 0)

        if (data.answer === "yes")
            mouseClick(findChild(question, "messageOkButton"))
        else if (data.answer === "no")
            mouseClick(findChild(question, "messageCancelButton"))
        else
            question.close()
        tryCompare(question, "visible", false)
        // No second question on the way to the vehicle: the one answer holds.
        if (data.sets > 0) {
            tryVerify(function () { return paramBench.lastSet("FS_EKF_THRESH") === 0 }, kWait)
            tryVerify(function () { return rowTexts("FS_EKF_THRESH")[1] === "0" }, kWait,
                      "FS_EKF_THRESH shows 0 (it showed " + rowTexts("FS_EKF_THRESH")[1] + " when the wait began)")
        }
        verify(paramBench.drain())
        compare(paramBench.setCount("FS_EKF_THRESH"), data.sets)
        compare(child("rangeQuestion").opened, false)
        if (data.sets === 0) {
            compare(rowTexts("FS_EKF_THRESH")[1], "0.8")
            // Nothing consented: the value sent past the page is refused
            // where it leaves.
            AdvanceSetting.writeValue("FS_EKF_THRESH", "0")
            verify(paramBench.drain())
            compare(paramBench.setCount("FS_EKF_THRESH"), 0)
        }
    }

    // A PX4 vehicle's integers are listed as numbers and its floats as the
    // shortest text of the float; a fraction for an integer is refused in
    // words, never asked about as out of range, and not sent; a whole number
    // is written at once, since no range is known for it.
    function test_px4IntegersReadAndWritten() {
        verify(paramBench.startPx4Vehicle())
        load("qrc:/AdvancedParameters/AdvancedImportExport.qml")
        compare(child("parameterList").count, 4)
        compare(rowTexts("SYS_AUTOSTART")[1], "4001")
        compare(rowTexts("CAL_TEST_I16")[1], "-5")
        compare(rowTexts("MPC_ACC_HOR")[1], "0.5")
        compare(rowTexts("MPC_XY_VEL_P")[1], "4.05")
        shoot("advanced-px4")

        mouseClick(child("row_MPC_XY_VEL_P"))
        tryCompare(child("changeValueDialog"), "opened", true)
        compare(child("valueField").text, "4.05")
        child("changeValueDialog").close()

        mouseClick(child("row_SYS_AUTOSTART"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = "4002.5"
        mouseClick(child("editOk"))
        // Refused in words at once: a fraction for an integer is no question
        // of range.
        var question = child("rangeQuestion")
        var refusal = child("editOutcome")
        tryCompare(refusal, "opened", true)
        compare(refusal.messageDescription,
                "SYS_AUTOSTART was not written: on this vehicle it holds whole numbers only, and 4002.5 is not one.")
        compare(question.opened, false)
        shoot("px4-type-refusal")
        refusal.okButtonClickSignal()
        wait(100)
        compare(paramBench.setCount("SYS_AUTOSTART"), 0)
        compare(rowTexts("SYS_AUTOSTART")[1], "4001")

        mouseClick(child("row_SYS_AUTOSTART"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = "4002"
        mouseClick(child("editOk"))
        // No question of range for a whole number, but another airframe is
        // another frame: the station's own question names it, and nothing
        // leaves before its Yes.
        verify(!question.opened)
        tryVerify(function () {
            return WriteEffects.heldQuestion().indexOf("SYS_AUTOSTART = 4002 changes the frame (SYS_AUTOSTART from 4001 to 4002)") === 0
        }, kWait)
        compare(paramBench.setCount("SYS_AUTOSTART"), 0)
        WriteEffects.sendHeld()
        tryVerify(function () { return paramBench.lastSet("SYS_AUTOSTART") === 4002 }, kWait)
        tryVerify(function () { return rowTexts("SYS_AUTOSTART")[1] === "4002" }, kWait,
                  "SYS_AUTOSTART shows 4002 (it showed " + rowTexts("SYS_AUTOSTART")[1] + " when the wait began)")
    }

    // An edit the vehicle never echoes shows at once, then goes back to the
    // vehicle's value, and the page says the vehicle did not confirm it.
    function test_editNotConfirmed() {
        paramBench.silence("THR_MIN")
        mouseClick(child("row_THR_MIN"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = "140"
        mouseClick(child("editOk"))
        tryVerify(function () { return paramBench.lastSet("THR_MIN") === 140 }, kWait)
        compare(rowTexts("THR_MIN")[1], "140")
        var outcome = child("editOutcome")
        tryCompare(outcome, "opened", true, kWait)
        compare(outcome.messageDescription, "The vehicle did not confirm: THR_MIN.")
        tryVerify(function () { return rowTexts("THR_MIN")[1] === "130" }, kWait,
                  "THR_MIN shows the vehicle's 130 again (it showed " + rowTexts("THR_MIN")[1] + " when the wait began)")
        shoot("edit-not-confirmed")
    }

    function test_uploadListsWhatWasNotConfirmed() {
        paramBench.silence("THR_MIN")
        paramBench.setUploadStep(40)
        page.importFile(paramBench.paramFileUrl("THR_MIN,140\nRTL_ALT ,5\nNO_META,3\nFS_THR_ENABLE,on\n"))
        compare(AdvanceSetting.paramStatus, 1)
        var outcome = child("uploadOutcome")
        tryCompare(outcome, "opened", true, kWait)
        var lines = outcome.messageDescription.split("\n")
        compare(lines[0], "The parameter file was not uploaded completely.")
        verify(lines.indexOf("THR_MIN,140") > 0)
        verify(lines.indexOf("RTL_ALT ,5") > lines.indexOf("THR_MIN,140"))
        verify(lines.indexOf("FS_THR_ENABLE,on") > 0)
        // What was sent and confirmed is named too, under its own heading. An
        // echo that came after the row's last step (a loaded machine) lists
        // the row as not confirmed instead; either way it is named once.
        compare(lines.filter(function (l) { return l === "NO_META,3" }).length, 1)
        if (AdvanceSetting.confirmedParams().length > 0)
            verify(lines.indexOf("NO_META,3") === lines.indexOf("Sent and confirmed by the vehicle (name, value):") + 1)
        else
            compare(AdvanceSetting.notConfirmedParams(), ["THR_MIN,140", "NO_META,3"])
        compare(paramBench.setCount("THR_MIN"), 3)
        compare(paramBench.lastSet("NO_META"), 3)
        shoot("upload-not-confirmed")
    }

    // Every row echoed: the success asks to reboot, and its Ok sends the
    // reboot (Cancel sends none); an armed vehicle is told it is not
    // rebooted.
    function test_uploadConfirmed_data() {
        return [{ tag: "Ok reboots", ok: true }, { tag: "Cancel", ok: false }, { tag: "armed", armed: true }]
    }

    function test_uploadConfirmed(data) {
        if (data.armed) {
            paramBench.setArmed(true)
            tryVerify(function () { return paramBench.stationSeesArmed() }, kWait)
        }
        paramBench.setUploadStep(2000)
        page.importFile(paramBench.paramFileUrl("NO_META,4\nTHR_MIN,150\n"))
        tryCompare(AdvanceSetting, "paramStatus", 2, kWait)
        compare(rowTexts("THR_MIN")[1], "150")
        var before = paramBench.commands().filter(function (c) { return c === 246 }).length
        if (data.armed) {
            var said = child("uploadOutcome")
            tryCompare(said, "opened", true, kWait)
            compare(said.messageDescription, "Parameters uploaded successfully. The vehicle is armed: it is not rebooted. "
                    + "Reboot it once it is disarmed.")
            compare(child("rebootQuestion").opened, false)
            paramBench.setArmed(false)
            return
        }
        var question = child("rebootQuestion")
        tryCompare(question, "opened", true, kWait)
        compare(question.messageDescription, "Parameters uploaded successfully. Please click OK to reboot the drone.")
        if (data.ok) {
            question.answerOk()
            tryVerify(function () {
                return paramBench.commands().filter(function (c) { return c === 246 }).length === before + 1
            }, kWait)
        } else {
            question.cancelButtonClickSignal()
            verify(paramBench.drain())
            compare(paramBench.commands().filter(function (c) { return c === 246 }).length, before)
        }
    }

    // Each row the vehicle could not take is named with its true reason
    // (read-only, outside its type, a fraction for an integer, a name the
    // vehicle lacks), apart from the file's own unreadable rows; no success
    // words and no reboot offered, though every row sent was echoed.
    function test_uploadNamesEachRefusal() {
        paramBench.setUploadStep(40)
        page.importFile(paramBench.paramFileUrl(
            "THR_MIN,150\nBARO1_DEVID,5\nNO_META,3000000000\nNO_META,1.5\nNOT_THERE,1\nFS_THR_ENABLE,on\n"))
        var outcome = child("uploadOutcome")
        tryCompare(outcome, "opened", true, kWait)
        compare(child("rebootQuestion").opened, false)
        var lines = outcome.messageDescription.split("\n")
        compare(lines[0], "The parameter file was not uploaded completely.")
        var reasons = lines.indexOf("Not sent, as this vehicle cannot take them:")
        verify(reasons > 0, outcome.messageDescription)
        compare(lines.slice(reasons + 1, reasons + 4), [
            "BARO1_DEVID was not written: it is read-only, and the file's 5 is never sent.",
            "NO_META was not written: on this vehicle it holds -2147483648 to 2147483647 only, and 3000000000 lies outside.",
            "NO_META was not written: on this vehicle it holds whole numbers only, and 1.5 is not one."])
        var unreadable = lines.indexOf(LocalStrings.getLocalTextValue("paramSkipped"))
        verify(unreadable > reasons)
        compare(lines[unreadable + 1], "FS_THR_ENABLE,on")
        verify(lines.indexOf("NOT_THERE,1") > unreadable)
        verify(outcome.messageDescription.indexOf("successfully") < 0)
        verify(lines.indexOf("NO_META,1.5") < 0 && lines.indexOf("BARO1_DEVID,5") < 0)
        compare(paramBench.setCount("NO_META"), 0)
        compare(paramBench.setCount("BARO1_DEVID"), 0)
        compare(rowTexts("THR_MIN")[1], "150")
        compare(paramBench.commands().filter(function (c) { return c === 246 }), [])
        shoot("upload-refusals")
    }

    // The reboot question in both themes at both screens, when pictures are
    // asked for.
    function test_uploadRebootQuestionShot() {
        if (paramBench.shotDir() === "")
            skip("SKYHOLD_SHOT_DIR not set")
        var sizes = [[1366, 768], [1920, 1080]]
        for (var d = 0; d < 2; ++d)
            for (var z = 0; z < sizes.length; ++z) {
                paramBench.applyTheme(d === 1)
                paramBench.setScreen(sizes[z][0], sizes[z][1])
                verify(paramBench.startVehicle())
                load("qrc:/AdvancedParameters/AdvancedImportExport.qml")
                paramBench.setUploadStep(2000)
                page.importFile(paramBench.paramFileUrl("THR_MIN," + (140 + z + 2 * d) + "\n"))
                var question = child("rebootQuestion")
                tryCompare(question, "opened", true, kWait)
                wait(300)
                shoot("upload-reboot-question-" + (d ? "dark-" : "light-") + sizes[z][0])
                question.cancelButtonClickSignal()
            }
        paramBench.applyTheme(false)
        paramBench.setScreen(0, 0)
    }

    function test_cancelHidesTheProgress() {
        paramBench.silence("THR_MIN")
        paramBench.setUploadStep(1000)
        page.importFile(paramBench.paramFileUrl("THR_MIN,140\nNO_META,3\n"))
        tryCompare(child("uploadPanel"), "visible", true)
        compare(child("browseButton").enabled, false)
        mouseClick(child("cancelUploadButton"))
        tryCompare(child("uploadPanel"), "visible", false)
        compare(child("browseButton").enabled, true)
        compare(child("uploadOutcome").opened, false)
    }

    function test_missingFile() {
        page.importFile("file:///no/such/file.param")
        var outcome = child("uploadOutcome")
        tryCompare(outcome, "opened", true)
        compare(outcome.messageDescription, "The parameter file was not found.")
    }

    function test_resetAsksFirst_data() {
        return [
            { tag: "linked: restore, then reboot", linked: true },
            { tag: "no link: nothing sent", linked: false }
        ]
    }

    function test_resetAsksFirst(data) {
        load("qrc:/AdvancedParameters/ResetParameter.qml")
        var before = paramBench.commands().length
        if (!data.linked)
            paramBench.stopVehicle()
        mouseClick(child("resetButton"))
        var question = child("resetQuestion")
        tryCompare(question, "opened", true)
        compare(question.messageDescription, "All parameters will be reset to default.<br>Do you want to reset parameters?")
        shoot("reset-question")
        question.okButtonClickSignal()
        tryCompare(question, "opened", false)
        if (data.linked) {
            // MAV_CMD_PREFLIGHT_STORAGE (restore defaults), then MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN.
            tryVerify(function () { return paramBench.commands().length >= before + 2 }, kWait)
            compare(paramBench.commands().slice(before, before + 2), [245, 246])
        } else {
            tryCompare(child("resetNotice"), "opened", true)
            compare(child("resetNotice").messageDescription, "Connect to the vehicle first.")
        }
    }

    // The vehicle's refusal of the reset ends once, on the outcome line
    // naming it, with no generic box of the page; no answer from a vehicle
    // that beats on is said by the outcome line and the page's notice at
    // the same end. Neither reboots the vehicle.
    function test_resetNotTaken_data() {
        return [
            { tag: "denied", mute: false, result: 2, notice: "",
              said: "The vehicle refused: parameter reset. Its answer: denied." },
            { tag: "no answer", mute: true, result: 0,
              notice: "The vehicle did not answer the reset. It was not rebooted.",
              said: "The vehicle did not answer: parameter reset." }
        ]
    }

    function test_resetNotTaken(data) {
        load("qrc:/AdvancedParameters/ResetParameter.qml")
        if (data.mute)
            paramBench.muteCommands()
        else
            paramBench.setCommandResult(data.result)
        var before = paramBench.commands().length
        mouseClick(child("resetButton"))
        var question = child("resetQuestion")
        tryCompare(question, "opened", true)
        CommandSender.dismissEnds()
        question.okButtonClickSignal()
        tryVerify(function () {
            return CommandSender.shownEnds.filter(function (e) { return e.text === data.said }).length === 1
        }, kWait, JSON.stringify(CommandSender.shownEnds))
        var notice = child("resetNotice")
        if (data.notice !== "") {
            tryCompare(notice, "opened", true, kWait)
            compare(notice.messageDescription, data.notice)
        } else {
            verify(!notice.opened)
        }
        shoot("reset-" + data.tag.replace(" ", "-"))
        compare(paramBench.commands().slice(before), [245])
        notice.hide()
    }

    // A value the vehicle reports while the page is open shows at once,
    // whichever row it is.
    function test_reportedValueShowsAtOnce() {
        compare(rowTexts("NO_META")[1], "2")
        paramBench.vehicleChanges("NO_META", 99)
        tryVerify(function () { return rowTexts("NO_META")[1] === "99" }, kWait)
        paramBench.vehicleChanges("MOT_THR_MAX", 0.9)
        tryVerify(function () { return rowTexts("MOT_THR_MAX")[1] === "0.9" }, kWait)
    }

    // The edit reads a number as every settings page does.
    function test_numbersReadAsPagesDo_data() {
        return [
            { tag: "exponent", typed: "5.2e3", sent: 5200 },
            { tag: "blanks around", typed: " 12 ", sent: 12 },
            { tag: "leading point", typed: ".5e1", sent: 5 }
        ]
    }

    function test_numbersReadAsPagesDo(data) {
        mouseClick(child("row_NO_META"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = data.typed
        mouseClick(child("editOk"))
        compare(child("editError").text, "")
        tryVerify(function () { return paramBench.lastSet("NO_META") === data.sent }, kWait)
        tryVerify(function () { return rowTexts("NO_META")[1] === String(data.sent) }, kWait)
    }

    // A fraction for a parameter the vehicle reported as an integer is
    // refused in words that say "whole number", never asked about as out of
    // range, and nothing is sent, whichever way the vehicle packs values.
    function test_fractionForAnInteger_data() {
        return [
            { tag: "ArduPilot INT32", px4: false, name: "NO_META", typed: "1500.7", held: "2" },
            { tag: "ArduPilot INT32, blanks", px4: false, name: "NO_META", typed: " 3.5 ", held: "2" },
            { tag: "PX4 INT32", px4: true, name: "SYS_AUTOSTART", typed: "4001.5", held: "4001" }
        ]
    }

    function test_fractionForAnInteger(data) {
        if (data.px4) {
            verify(paramBench.startPx4Vehicle())
            load("qrc:/AdvancedParameters/AdvancedImportExport.qml")
        }
        mouseClick(child("row_" + data.name))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = data.typed
        mouseClick(child("editOk"))
        var refusal = child("editOutcome")
        tryCompare(refusal, "opened", true)
        compare(refusal.messageDescription, data.name + " was not written: on this vehicle it holds whole numbers only, and "
                + data.typed.trim() + " is not one.")
        verify(refusal.messageDescription.indexOf("whole number") >= 0)
        verify(refusal.messageDescription.indexOf("out of range") < 0)
        compare(child("rangeQuestion").opened, false)
        refusal.okButtonClickSignal()
        verify(paramBench.drain())
        compare(paramBench.setCount(data.name), 0)
        compare(rowTexts(data.name)[1], data.held)
    }

    // Once the link closed the list shows nothing of that vehicle; the next
    // vehicle's list is its own.
    function test_nothingAfterTheLinkClosed() {
        compare(child("parameterList").count, 5)
        paramBench.stopVehicle()
        tryCompare(child("parameterList"), "count", 0, kWait)
        compare(child("noData").visible, true)
        verify(paramBench.startPx4Vehicle())
        tryCompare(child("parameterList"), "count", 4, kWait)
        verify(findChild(page, "row_THR_MIN") === null)
        verify(findChild(page, "row_SYS_AUTOSTART") !== null)
    }

    // A row states what the connected kind documents, and the edit judges
    // by it: the copter's and the rover's RTL_SPEED differ (up to 2000 cm/s,
    // up to 100 m/s), PX4 documents its own names, a plane and a sub
    // nothing (the station's table states no range): their value is
    // written as typed. The copter documentation's description is a
    // copter's only. One page while the vehicles come one after the other,
    // each after the previous one's Disconnect.
    function test_rangeFollowsTheKind() {
        var vehicles = [
            { kind: "copter", name: "RTL_SPEED", range: "Min 0 - Max 2000", options: "NA",
              words: "Copter return speed", inside: "1500", outside: "2001" },
            { kind: "rover", name: "RTL_SPEED", range: "Min 0 - Max 100", options: "NA", words: "",
              inside: "50", outside: "150" },
            { kind: "px4", name: "MPC_XY_CRUISE", range: "Min 3 - Max 20", options: "NA", words: "",
              inside: "12", outside: "25" },
            { kind: "plane", name: "RTL_SPEED", range: "", options: "", words: "", inside: "1", outside: "150000" },
            { kind: "sub", name: "RTL_SPEED", range: "", options: "", words: "", inside: "1", outside: "150000" },
            { kind: "copter", name: "RTL_SPEED", range: "Min 0 - Max 2000", options: "NA",
              words: "Copter return speed", inside: "1500", outside: "2001" }
        ]
        for (var i = 0; i < vehicles.length; ++i) {
            var v = vehicles[i]
            var what = v.kind + " " + v.name
            paramBench.stopVehicle()
            tryCompare(child("parameterList"), "count", 0, kWait)
            verify(paramBench.startKindVehicle(v.kind, v.name, 5), what)
            tryVerify(function () { return findChild(page, "row_" + v.name) !== null }, kWait, what)
            compare(rowTexts(v.name), [v.name, "5", v.range, v.options, v.words], what)
            verify(AdvanceSetting.validateParamValue(v.name, v.inside), what + " takes " + v.inside)
            compare(AdvanceSetting.validateParamValue(v.name, v.outside), v.range === "",
                    what + " judges " + v.outside)
            mouseClick(child("row_" + v.name))
            tryCompare(child("changeValueDialog"), "opened", true)
            child("valueField").text = v.outside
            mouseClick(child("editOk"))
            if (v.range !== "") {
                var question = child("rangeQuestion")
                tryCompare(question, "opened", true, kWait, what)
                compare(question.messageDescription,
                        "<b>" + v.name + " value is out of range.</b><br>Do you want to continue?")
                verify(paramBench.drain())
                compare(paramBench.setCount(v.name), 0, what)
                var no = findChild(question, "messageCancelButton")
                verify(no.visible, what)
                mouseClick(no)
                tryCompare(question, "visible", false)
                verify(paramBench.drain())
                compare(paramBench.setCount(v.name), 0, what)
            } else {
                tryVerify(function () { return paramBench.lastSet(v.name) === Number(v.outside) }, kWait, what)
                compare(child("rangeQuestion").opened, false)
            }
        }
    }

    // The editor of the row named, found by a search as the operator does.
    function openEditor(name) {
        child("searchField").text = name
        tryVerify(function () { return findChild(page, "row_" + name) !== null }, kWait, "row of " + name)
        mouseClick(child("row_" + name))
        tryCompare(child("changeValueDialog"), "opened", true)
        compare(child("editName").text, name)
    }

    function editOutcomeSays(words, shot) {
        var said = child("editOutcome")
        tryCompare(said, "opened", true, kWait)
        compare(said.messageDescription, words)
        if (shot !== undefined)
            shoot(shot)
        said.okButtonClickSignal()
        tryCompare(said, "visible", false)
    }

    function movedWords(name, from, to) {
        return LocalStrings.getLocalTextValue("paramValueMoved").arg(name).arg(from).arg(to)
    }

    // The editor shows the vehicle's value; its Ok (or Enter in the field)
    // with nothing typed closes it, sends nothing and says so.
    function test_okWithNothingTypedSendsNothing_data() {
        return [{ tag: "Ok", enter: false }, { tag: "Enter", enter: true }]
    }

    function test_okWithNothingTypedSendsNothing(data) {
        verify(paramBench.startVehicleHolding("ARMING_CHECK", 1))
        openEditor("ARMING_CHECK")
        var field = child("valueField")
        compare(field.text, "1")
        if (data.enter) {
            field.forceActiveFocus()
            tryCompare(field, "activeFocus", true)
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(child("editOk"))
        }
        tryCompare(child("changeValueDialog"), "visible", false)
        editOutcomeSays("Nothing was typed: nothing was sent to the vehicle.", "edit-nothing-typed")
        verify(paramBench.drain())
        compare(paramBench.setCount("ARMING_CHECK"), 0)
        compare(rowTexts("ARMING_CHECK")[1], "1")
    }

    // Another writer sets the value while the editor is open: the row and
    // the untouched field both show it, and an Ok meant as "close" writes
    // nothing back over it.
    function test_fieldFollowsAnotherWriter() {
        verify(paramBench.startVehicleHolding("ARMING_CHECK", 1))
        openEditor("ARMING_CHECK")
        compare(child("valueField").text, "1")
        paramBench.vehicleChanges("ARMING_CHECK", 72)
        tryVerify(function () { return rowTexts("ARMING_CHECK")[1] === "72" }, kWait,
                  "ARMING_CHECK row shows 72 (it showed " + rowTexts("ARMING_CHECK")[1] + ")")
        tryCompare(child("valueField"), "text", "72", kWait)
        compare(child("changeValueDialog").opened, true)
        mouseClick(child("editOk"))
        editOutcomeSays("Nothing was typed: nothing was sent to the vehicle.")
        verify(paramBench.drain())
        compare(paramBench.setCount("ARMING_CHECK"), 0)
        compare(rowTexts("ARMING_CHECK")[1], "72")
    }

    // A value typed while the vehicle's value changed under the editor
    // (before or after the typing) is judged against the vehicle's value at
    // the press: another number is sent, the vehicle's own is not; either
    // way the change is said with the outcome.
    function test_typedValueJudgedAgainstTheVehicle_data() {
        var moved = movedWords("THR_MIN", "130", "150")
        return [
            { tag: "typed after the change", typeFirst: false, typed: "140", sets: 1,
              words: moved + "\nUpdated: THR_MIN.", shows: "140" },
            { tag: "typed before the change", typeFirst: true, typed: "140", sets: 1,
              words: moved + "\nUpdated: THR_MIN.", shows: "140" },
            { tag: "typed the vehicle's new value", typeFirst: true, typed: "150", sets: 0,
              words: moved + "\nNothing was changed: nothing was sent to the vehicle.", shows: "150" }
        ]
    }

    function test_typedValueJudgedAgainstTheVehicle(data) {
        openEditor("THR_MIN")
        var field = child("valueField")
        compare(field.text, "130")
        if (data.typeFirst)
            field.text = data.typed
        paramBench.vehicleChanges("THR_MIN", 150)
        tryVerify(function () { return rowTexts("THR_MIN")[1] === "150" }, kWait,
                  "THR_MIN row shows 150 (it showed " + rowTexts("THR_MIN")[1] + ")")
        if (data.typeFirst) {
            // What the operator typed stays.
            compare(field.text, data.typed)
        } else {
            tryCompare(field, "text", "150", kWait)
            field.text = data.typed
        }
        mouseClick(child("editOk"))
        editOutcomeSays(data.words, "edit-" + data.tag.replace(/[^a-z]+/g, "-"))
        if (data.sets > 0)
            tryVerify(function () { return paramBench.lastSet("THR_MIN") === Number(data.typed) }, kWait)
        verify(paramBench.drain())
        compare(paramBench.setCount("THR_MIN"), data.sets)
        tryVerify(function () { return rowTexts("THR_MIN")[1] === data.shows }, kWait,
                  "THR_MIN shows " + data.shows + " (it showed " + rowTexts("THR_MIN")[1] + ")")
    }

    // A typed value with nothing changing under it is sent exactly, once;
    // the editor opened again shows it, and its untouched Ok sends nothing
    // more.
    function test_typedValueSentOnce() {
        openEditor("THR_MIN")
        child("valueField").text = "140"
        mouseClick(child("editOk"))
        tryVerify(function () { return paramBench.lastSet("THR_MIN") === 140 }, kWait)
        tryVerify(function () { return rowTexts("THR_MIN")[1] === "140" }, kWait,
                  "THR_MIN shows 140 (it showed " + rowTexts("THR_MIN")[1] + ")")
        compare(child("editOutcome").opened, false)
        openEditor("THR_MIN")
        compare(child("valueField").text, "140")
        mouseClick(child("editOk"))
        editOutcomeSays("Nothing was typed: nothing was sent to the vehicle.")
        verify(paramBench.drain())
        compare(paramBench.setCount("THR_MIN"), 1)
        compare(paramBench.lastSet("THR_MIN"), 140)
    }

    function test_darkTheme() {
        paramBench.applyTheme(true)
        load("qrc:/AdvancedParameters/AdvancedImportExport.qml")
        compare(child("parameterList").count, 5)
        child("searchField").text = "R"
        shoot("advanced-dark")
        mouseClick(child("row_ACRO_BAL_ROLL"))
        tryCompare(child("changeValueDialog"), "opened", true)
        child("valueField").text = "2"
        shoot("change-value-dark")
        child("changeValueDialog").close()
        paramBench.applyTheme(false)
    }
}
