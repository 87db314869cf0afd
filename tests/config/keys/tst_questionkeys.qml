import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import LocalStringsLib 1.0
import UIUpdaterLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// The keys on every message box the QML source declares whose accept acts,
// found by reading the source (BoxScan.h), in the real root window against
// the simulated vehicle over TCP: Return, Enter and Space (and the key that
// opened the box, held) never answer Yes and send nothing, a question rests
// on No, Escape answers No. The same for every Popup or Dialog of the
// source that is not a box, with its buttons that start a job or send (and
// those of the files its Loader shows): no key presses them, and in the job
// dialogs (escapeCloses) Escape is Cancel. Then the three ways keys answered
// before: a
// value typed in All Parameters and Enter twice, Arm and Enter, the
// disconnect question and Enter.
StationCase {
    id: testCase
    name: "QuestionKeys"
    when: windowShown

    // Where the link stopped, for a wait that ran out (made then).
    function linkReport() {
        return bench.linkReport()
    }

    property var window: null
    readonly property int kWait: 30000

    readonly property var vehicleA: [["FRAME_CLASS", 1], ["FRAME_TYPE", 1], ["BATT_LOW_VOLT", 10.5],
                                     ["ARMING_ACCTHRESH", 0.75], ["COMPASS_USE", 1], ["FS_THR_ENABLE", 1]]

    // Questions whose words depend on what the page was doing when it
    // asked (by objectName), as the walk of every question asks them.
    readonly property var askers: ({
        rangeQuestion: function(t, host, box) {
            host.editName = "ARMING_ACCTHRESH"
            host.pendingValue = "3"
        },
        bootLogSignature: function(t, host, box) { box.askText(t.text("postBootlogSigMsg")) },
        binSignatureBox: function(t, host, box) { box.askText(t.text("logSignDwnldMsg")) },
        framSuccessMessage: function(t, host, box) { box.flashed = true }
    })

    // Dialogs whose acting buttons are enabled only in a state of their
    // own, and how the walk of their keys brings it about.
    readonly property var dialogStates: ({
        // A file chosen, and no vehicle link (the board's port is not
        // shared): Flash can be pressed.
        flashFirmwareDialog: {
            withoutLink: true,
            prepare: function(dialog) {
                dialog.session.browse.path = Qt.resolvedUrl("tst_questionkeys.qml").toString().replace(/^file:\/\//, "")
            }
        }
    })

    // The dialogs whose Escape is their Cancel or Close.
    readonly property var escapeCloses: ["framDialog", "backupFirmwareDialog", "flashFirmwareDialog",
                                         "firmwareUpgradeDialog", "changeValueDialog"]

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
        // The keys go to the window the operator works in.
        window.requestActivate()
        tryCompare(window, "active", true)
    }

    function cleanup() {
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        window = null
    }

    function connect(start, droneId) {
        var port = findChild(window, "mainWindowSerialPort")
        if (!port.opened) {
            port.showSerialPort()
            tryCompare(port, "opened", true)
        }
        bench.setNextDroneId(droneId)
        verify(start(), "vehicle started")
        Waits.until(testCase, function() { return MySerialPort.isSerialPortOpen() }, kWait, "link open", linkReport)
        Waits.until(testCase, function() { return bench.downloads() > 0 }, kWait, "parameter download", linkReport)
        Waits.until(testCase, function() { return bench.vehicleHeard() }, kWait, "a heartbeat", linkReport)
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === droneId }, kWait,
                    "drone id " + droneId, linkReport)
        // The download over, "established" and what follows it in turn.
        tryVerify(function() {
            return window.modalOnView && window.modalOnView.objectName === "portConnectedMessage"
                   && window.modalOnView.opened
        }, kWait, "established")
        answerInTurn()
        // The connection page goes, as the operator leaves it: the window
        // takes the pointer.
        port.close()
        tryCompare(port, "visible", false)
    }

    function connectToA() {
        connect(function() { return bench.connectToParams(vehicleA) }, "VEHICLE_A")
    }

    // The boxes of the root window after a connection, each answered by its
    // button, until none is left: the box under test is alone on view.
    function answerInTurn() {
        for (var i = 0; i < 12; ++i) {
            tryVerify(function() {
                return window.modalOnView ? window.modalOnView.opened : window.modalQueue.length === 0
            }, kWait, "the next box in turn")
            var box = window.modalOnView
            if (!box)
                return
            // A message box's own Ok; any other pop-up (the wizard's
            // greeting) closed, not started.
            if (typeof box.okButtonClickSignal === "function" && typeof box.messageDetails === "string")
                findChild(box, "messageOkButton").clicked()
            else
                box.close()
            tryCompare(box, "visible", false)
        }
        fail("boxes without end")
    }

    // Everything the station sent before it has reached the vehicle.
    function drained() {
        var mark = bench.markLink()
        tryVerify(function() { return bench.markArrived(mark) }, kWait, "the link drained")
    }

    function sentSince(before) {
        drained()
        return bench.actingFrames().slice(before.length)
    }

    // The root window's own instance of the box's file, or the file made as
    // a page over the window; a pop-up opened, as its boxes show only over
    // an open one.
    function hostOf(box) {
        var host = box.host !== "" ? findChild(window, box.host) : null
        if (!host) {
            var component = Qt.createComponent(box.url)
            compare(component.status, Component.Ready, component.errorString())
            host = createTemporaryObject(component, window.contentItem,
                                         { width: window.width * 0.8, height: window.height * 0.8 })
            verify(host !== null, box.url)
        }
        if (host.opened === false) {
            host.open()
            tryCompare(host, "opened", true)
        }
        return host
    }

    // Answers the box signals while `during` runs.
    function answersDuring(box, during) {
        var answers = { yes: 0, no: 0 }
        var yes = function() { ++answers.yes }
        var no = function() { ++answers.no }
        box.okButtonClickSignal.connect(yes)
        box.cancelButtonClickSignal.connect(no)
        during()
        box.okButtonClickSignal.disconnect(yes)
        box.cancelButtonClickSignal.disconnect(no)
        return answers
    }

    // The keys an operator's habit presses on a box: the opening key held
    // (its repeats reach the box, then its release), then each key once.
    function pressHabitKeys(openingKey) {
        keyPress(openingKey)
        keyPress(openingKey)
        keyRelease(openingKey)
        for (var key of [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space])
            keyClick(key)
    }

    function actingBoxes() {
        return bench.boxesInSource().filter(function(b) { return b.messageBox && b.acts })
    }

    // A box whose accept acts can be walked: it has a name.
    function test_everyActingBoxIsNamed() {
        var unnamed = actingBoxes().filter(function(b) { return b.objectName === "" })
                                   .map(function(b) { return b.file + ":" + b.line + " " + b.type })
        compare(unnamed, [])
        var names = actingBoxes().map(function(b) { return b.objectName })
        for (var name of ["armConfirmationMessagebox", "writeConsentQuestion", "disconnectQuestion",
                          "disconnectConfirmationMessagebox", "framSuccessMessage", "rebootQuestion"])
            verify(names.indexOf(name) >= 0, name + " found: " + names)
    }

    function test_keysNeverAnswerYes_data() {
        var rows = []
        for (var b of actingBoxes()) {
            if (b.objectName !== "")
                rows.push({ tag: b.objectName + " (" + b.file + ")", box: b })
        }
        return rows
    }

    // Each box asked as a question (Yes and No) and, where its page shows it
    // with Ok alone, as that notice.
    function test_keysNeverAnswerYes(data) {
        var withoutLink = data.box.tie.indexOf("onlyWithoutLink") >= 0
        if (!withoutLink)
            connectToA()
        var host = hostOf(data.box)
        var box = host.objectName === data.box.objectName ? host : findChild(host, data.box.objectName)
        verify(box, data.box.objectName)
        if (askers[data.box.objectName])
            askers[data.box.objectName](testCase, host, box)
        var shapes = box.messageDetails === "" ? ["notice", "question"] : ["question"]
        for (var shape of shapes) {
            if (shape === "question" && box.messageDetails === "")
                box.messageDetails = text("yes")
            if (!withoutLink)
                drained()
            var before = bench.actingFrames()
            var no = findChild(box, "messageCancelButton")
            var answers = answersDuring(box, function() {
                box.show()
                tryCompare(box, "opened", true)
                if (no.visible)
                    tryCompare(no, "activeFocus", true, 5000, "the keys rest on No")
                pressHabitKeys(Qt.Key_Return)
                pressHabitKeys(Qt.Key_Space)
            })
            compare(answers.yes, 0, shape + ": answered Yes by a key")
            compare(answers.no, 0, shape + ": answered No by Return, Enter or Space")
            verify(box.opened, shape + ": closed by a key")
            if (!withoutLink) {
                compare(sentSince(before), [], shape + ": sent by a key")
                verify(MySerialPort.isSerialPortOpen(), shape + ": the link ended by a key")
            }
            var asked = no.visible
            answers = answersDuring(box, function() { keyClick(Qt.Key_Escape) })
            compare(answers.yes, 0, shape + ": Escape answered Yes")
            compare(answers.no, asked ? 1 : 0, shape + ": Escape and No")
            box.hide()
            tryCompare(box, "visible", false)
            if (!withoutLink)
                compare(sentSince(before), [], shape + ": sent by Escape")
        }
    }

    // ---- the pop-ups and dialogs of their own (not built on the box)

    // Every Popup or Dialog of the source with a button that starts a job
    // or sends (its click does more than close it), its own or one of a
    // file its Loader shows.
    function actingDialogs() {
        return bench.boxesInSource().filter(function(b) {
            return !b.messageBox && (b.actingButtons.length > 0
                                     || b.loaded.some(function(l) { return l.buttons.length > 0 }))
        })
    }

    // The acting buttons can be walked: they have names, and the dialogs
    // that flash, back up, write the FRAM and write a value are among them.
    function test_everyActingDialogButtonIsNamed() {
        var names = []
        var unnamed = []
        for (var d of actingDialogs()) {
            for (var l of d.loaded) {
                for (var b of l.buttons)
                    names.push(d.objectName + "/" + l.source + "/" + b)
                if (l.loader === "")
                    unnamed.push(d.file + " " + d.objectName + ": the Loader of " + l.source)
            }
            for (var n of d.actingButtons) {
                names.push(d.objectName + "/" + n)
                if (d.objectName === "" || n.indexOf("line ") === 0)
                    unnamed.push(d.file + " " + d.objectName + "/" + n)
            }
        }
        compare(unnamed, [])
        for (var want of ["framDialog/framStartButton", "flashFirmwareDialog/flashButton",
                          "firmwareUpgradeDialog/flashButton", "backupFirmwareDialog/backupStartButton",
                          "changeValueDialog/editOk", "binfilesMessageBox/binDownloadButton",
                          "sensorDialogPopup/Accelerometer.qml/accelNext",
                          "sensorDialogPopup/CompassCalibrationWindow.qml/compassReboot"])
            verify(names.indexOf(want) >= 0, want + " found: " + names)
    }

    function test_keysNeverPressAnActingButton_data() {
        var rows = []
        for (var d of actingDialogs()) {
            // A Repeater's rows, named by an expression, are pressed by the
            // same component as the named buttons.
            var named = d.actingButtons.filter(function(n) { return /^\w+$/.test(n) })
            if (d.objectName !== "" && named.length > 0)
                rows.push({ tag: d.objectName + " (" + d.file + ")", dialog: d, buttons: named })
            // What its Loaders show (the sensor calibrations), each a row.
            for (var l of d.loaded) {
                var shown = l.buttons.filter(function(n) { return /^\w+$/.test(n) })
                if (d.objectName !== "" && l.loader !== "" && shown.length > 0)
                    rows.push({ tag: d.objectName + " showing " + l.source, dialog: d, load: l, buttons: shown })
            }
        }
        return rows
    }

    // Each dialog opened over a connected vehicle (or in the state its
    // buttons need, dialogStates); each acting button
    // pressed and slid off (no click, but the focus a press gives), then a
    // click on the dialog's own background: the opening key held, Return,
    // Enter and Space press none of them and send nothing.
    function test_keysNeverPressAnActingButton(data) {
        var state = dialogStates[data.dialog.objectName] || {}
        var withLink = !state.withoutLink
        if (withLink)
            connectToA()
        var host = hostOf(data.dialog)
        var dialog = host.objectName === data.dialog.objectName ? host : findChild(host, data.dialog.objectName)
        verify(dialog, data.dialog.objectName)
        var within = dialog
        if (data.load) {
            within = findChild(dialog, data.load.loader)
            verify(within, data.load.loader)
            within.source = data.load.url
            tryCompare(within, "status", Loader.Ready)
        }
        if (!dialog.opened) {
            dialog.open()
            tryCompare(dialog, "opened", true)
        }
        if (state.prepare)
            state.prepare(dialog)
        if (withLink)
            drained()
        var before = bench.actingFrames()
        var pressed = []
        var buttons = []
        for (var name of data.buttons) {
            var button = findChild(data.load ? within.item : dialog, name)
            verify(button, name)
            buttons.push(button)
        }
        var watch = function(b) { return function() { pressed.push(b.objectName) } }
        var watchers = buttons.map(function(b) { var w = watch(b); b.clicked.connect(w); return w })
        var tried = 0
        for (var b of buttons) {
            if (!b.visible || !b.enabled)
                continue
            ++tried
            mousePress(b, b.width / 2, b.height / 2)
            mouseMove(b, b.width / 2, -b.height * 2)
            mouseRelease(b, b.width / 2, -b.height * 2)
            // Its corner: the frame, or the shown file's (a title).
            mouseClick(dialog.background || dialog.contentItem, 2, 2)
            pressHabitKeys(Qt.Key_Return)
            pressHabitKeys(Qt.Key_Space)
        }
        // (A press that closed the dialog took its shown file's buttons.)
        for (var i = 0; i < buttons.length; ++i) {
            if (buttons[i] && buttons[i].clicked)
                buttons[i].clicked.disconnect(watchers[i])
        }
        compare(pressed, [], "pressed by a key")
        verify(dialog.opened, "closed by Return, Enter or Space")
        if (escapeCloses.indexOf(data.dialog.objectName) >= 0) {
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false, 5000, "Escape is Cancel")
        }
        if (withLink) {
            compare(sentSince(before), [], "sent by a key")
            verify(MySerialPort.isSerialPortOpen(), "the link ended by a key")
        }
        dialog.close()
        // A button disabled in this state takes no key either; the same
        // component's enabled buttons were pressed in the other rows.
        if (tried === 0)
            skip("no acting button enabled in this state: " + data.buttons)
    }

    // ---- the ways keys answered before

    function test_parameterTypedAndEnteredTwice_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Return held", key: Qt.Key_Return, held: true }]
    }

    // All Parameters: FS_THR_ENABLE 0 typed and committed with the key
    // opens the write's question; the key again (or its repeats) sends
    // nothing, the question rests on No, and Escape sends nothing either.
    function test_parameterTypedAndEnteredTwice(data) {
        connectToA()
        var page = hostOf({ host: "", url: "qrc:/AdvancedParameters/AdvancedImportExport.qml" })
        findChild(page, "searchField").text = "FS_THR_ENABLE"
        tryVerify(function() { return findChild(page, "row_FS_THR_ENABLE") !== null }, kWait)
        mouseClick(findChild(page, "row_FS_THR_ENABLE"))
        var editor = findChild(page, "changeValueDialog")
        tryCompare(editor, "opened", true)
        var field = findChild(page, "valueField")
        tryCompare(field, "activeFocus", true)
        field.selectAll()
        keyClick(Qt.Key_0)
        drained()
        var before = bench.actingFrames()
        var question = findChild(window, "writeConsentQuestion")
        var answers = answersDuring(question, function() {
            if (data.held) {
                keyPress(data.key)
                tryCompare(question, "opened", true)
                keyPress(data.key)
                keyPress(data.key)
                keyRelease(data.key)
            } else {
                keyClick(data.key)
                tryCompare(question, "opened", true)
                keyClick(data.key)
            }
        })
        compare(answers.yes, 0)
        verify(question.opened, "the question was answered")
        compare(sentSince(before), [])
        tryCompare(findChild(question, "messageCancelButton"), "activeFocus", true)
        keyClick(Qt.Key_Escape)
        tryCompare(question, "visible", false)
        compare(sentSince(before), [])
        compare(bench.vehicleValue("FS_THR_ENABLE"), 1)
    }

    // Arm and Enter on a PX4 vehicle: the question stays, nothing is sent;
    // the click on Yes arms.
    function test_armAndEnter() {
        connect(function() { return bench.connectToPx4() }, "VEHICLE_PX4")
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        // The stack takes no input while the page slides in.
        tryCompare(findChild(window, "mainStackView"), "busy", false, kWait)
        var flyview = findChild(window, "Flyview")
        tryVerify(function() { return UIUpdater.getFlightArmedDisArmedStatus() === "DISARMED" }, kWait,
                  "the vehicle's state heard")
        drained()
        var before = bench.actingFrames()
        mouseClick(findChild(flyview, "armButton"))
        var question = findChild(flyview, "armConfirmationMessagebox")
        tryCompare(question, "opened", true)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        verify(question.opened, "the question was answered")
        compare(sentSince(before), [])
        mouseClick(findChild(question, "messageOkButton"))
        tryCompare(question, "visible", false)
        tryVerify(function() {
            return bench.actingFrames().slice(before.length).indexOf("COMMAND_LONG 400:1") >= 0
        }, kWait, "the arm after the click")
    }

    // The navigation bar's Disconnect asks; Enter keeps the link, the click
    // on Yes ends it.
    function test_disconnectAndEnter() {
        connectToA()
        window.navBar.handAction("Connect")
        var question = findChild(window.navBar, "disconnectConfirmationMessagebox")
        tryCompare(question, "opened", true)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        verify(question.opened, "the question was answered")
        verify(MySerialPort.isSerialPortOpen(), "the link ended")
        mouseClick(findChild(question, "messageOkButton"))
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, kWait, "the link after the click",
                    linkReport)
    }
}
