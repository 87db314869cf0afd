import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import SettingsHandlerLib 1.0
import "../../qml"

// The setup wizard in the root window: a fresh list opens task by task, the
// last task completes the run and records the first setup, a paused run
// comes back in a second root window on the same settings file (a restart),
// and a paused run is offered only to its own drone (the simulated vehicle
// and its commander naming SIM0001, then SIM0002).
StationCase {
    id: testCase
    name: "Wizard"
    when: windowShown

    property var window: null

    function makeWindow() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        var made = createTemporaryObject(component, testCase)
        findChild(made, "LoginPage").sendPush()
        tryCompare(made.navBar, "visible", true)
        // The page stack takes no input while it moves pages.
        tryCompare(findChild(made, "mainStackView"), "busy", false)
        return made
    }

    function init() {
        bench.resetSettings()
        MySerialPort.isPortOpen = true
        window = makeWindow()
    }

    function cleanup() {
        MySerialPort.isPortOpen = false
    }

    function pause() {
        wait(Qt.styleHints.mouseDoubleClickInterval + 20)
    }

    function statusPopup() { return findChild(window, "vizardStatusPopup") }
    function panel() { return findChild(findChild(window, "RPAStackView"), "vizardPanel") }

    function pageOnView() {
        var stack = findChild(window, "configStack")
        return stack.currentItem ? stack.currentItem.objectName : ""
    }

    function row(index) {
        return findChild(statusPopup().contentItem, "wizardTask_" + index)
    }

    function startRun() {
        pause()
        mouseClick(findChild(window.navBar, "navAction_Wizard"))
        var welcome = findChild(window, "welcomePopup")
        tryCompare(welcome, "opened", true)
        pause()
        mouseClick(findChild(welcome.contentItem, "welcomeStart"))
        tryCompare(statusPopup(), "opened", true)
        verify(!welcome.visible)
        verify(window.wizardIsInProgress)
    }

    function markAndNext() {
        var box = findChild(panel().contentItem, "wizardMarkCompleted")
        pause()
        mouseClick(box)
        tryCompare(findChild(panel().contentItem, "wizardTaskStatus"), "statusText", "Completed")
        var next = findChild(panel().contentItem, "wizardNext")
        if (next.visible) {
            pause()
            mouseClick(next)
        }
    }

    function test_freshListOpensTaskByTask() {
        startRun()
        compare(statusPopup().vizModel.count, 9)
        verify(row(0).enabled)
        verify(!row(1).enabled)
        for (var i = 0; i < 9; ++i)
            compare(statusPopup().vizModel.get(i).isEnable, i === 0, "row " + i)
        pause()
        mouseClick(row(1))
        verify(statusPopup().opened)
        pause()
        mouseClick(row(0))
        tryCompare(panel(), "opened", true)
        verify(!statusPopup().visible)
        compare(panel().taskName, "Firmware Upgrade")
        tryVerify(function() { return pageOnView() === "FimwareSetup" })
        compare(findChild(panel().contentItem, "wizardTaskStatus").statusText, "In Progress")
        verify(!findChild(panel().contentItem, "wizardNext").visible)
        markAndNext()
        compare(panel().taskName, "Airframe settings")
        tryVerify(function() { return pageOnView() === "AirFrameTabbar" })
        compare(window.completedTasks, [0])
        verify(statusPopup().vizModel.get(1).isEnable)
        // The rest of the window waits while a task is on view.
        verify(!findChild(findChild(window, "RPAStackView"), "groupList").parent.enabled)
    }

    function test_lastTaskCompletesTheRun() {
        compare(SettingsHandler.getSoftwareInitialSetupFlag(), 0)
        startRun()
        pause()
        mouseClick(row(0))
        tryCompare(panel(), "opened", true)
        for (var i = 0; i < 8; ++i)
            markAndNext()
        compare(panel().taskName, "Pump")
        tryVerify(function() { return pageOnView() === "SprayingPumpConfiguration" })
        compare(panel().taskDetails.indexOf("In this section, Configure spraying settings, including Enable Spraying, PWM values, and RC switch settings."), 0)
        var box = findChild(panel().contentItem, "wizardMarkCompleted")
        pause()
        mouseClick(box)
        var done = findChild(panel(), "wizardCompletedMessage")
        tryCompare(done, "opened", true)
        compare(done.messageDescription, "Congratulations! The wizard has been successfully completed.")
        done.okButtonClickSignal()
        tryCompare(panel(), "visible", false)
        compare(window.completedTasks, [])
        compare(SettingsHandler.getSoftwareInitialSetupFlag(), 1)
        var state = SettingsHandler.resumeWizardState()
        compare(state.currentVizardIndex, 0)
        compare(state.completedTasks, [])
        verify(findChild(findChild(window, "RPAStackView"), "groupList").parent.enabled)
    }

    function welcome() { return findChild(window, "welcomePopup") }

    // The greeting's note of a paused run, as the vehicle on the link gets it.
    function greetingOffersPausedRun() {
        welcome().welcomePopshow()
        tryCompare(welcome(), "opened", true)
        var offered = findChild(welcome().contentItem, "welcomePausedRun").visible
        welcome().welcomePophide()
        tryCompare(welcome(), "visible", false)
        return offered
    }

    function connectDrone(id) {
        bench.disconnectVehicle()
        bench.setNextDroneId(id)
        verify(bench.connectToParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]]))
        tryVerify(function() { return MySerialPort.provenDroneId() === id }, 15000, "proven " + id)
    }

    // A run paused with SIM0001 on the link is its own: SIM0002 is not
    // offered it (its greeting starts afresh, the bar's Wizard greets), and
    // SIM0002's own run leaves SIM0001's as it was. SIM0001 is offered its
    // own again.
    function test_pausedRunIsItsDronesOnly() {
        MySerialPort.isPortOpen = false
        // No greeting of its own after each connection: the test opens it.
        SettingsHandler.setSoftwareInitialSetupFlag(1)
        connectDrone("SIM0001")
        statusPopup().startRun()
        window.completedTasks = [0]
        statusPopup().vizardIndex = 1
        statusPopup().pause()
        compare(SettingsHandler.resumeWizardState("SIM0001").isPaused, true)
        compare(SettingsHandler.resumeWizardState("SIM0001").completedTasks, [0])
        verify(greetingOffersPausedRun())

        connectDrone("SIM0002")
        verify(!greetingOffersPausedRun())
        compare(SettingsHandler.resumeWizardState("SIM0002").isPaused, false)
        // The bar's Wizard greets it: SIM0001's run is not on view.
        window.navBar.handAction("Wizard")
        tryCompare(welcome(), "opened", true)
        verify(!statusPopup().visible)
        verify(!findChild(welcome().contentItem, "welcomePausedRun").visible)
        welcome().start()
        tryCompare(statusPopup(), "opened", true)
        for (var r = 0; r < 9; ++r)
            compare(statusPopup().vizModel.get(r).isCompleted, false, "row " + r)
        statusPopup().pause()
        compare(SettingsHandler.resumeWizardState("SIM0002").isPaused, true)
        compare(SettingsHandler.resumeWizardState("SIM0001").completedTasks, [0])

        connectDrone("SIM0001")
        verify(greetingOffersPausedRun())
        bench.disconnectVehicle()
    }

    function test_pausedRunResumesAfterRestart() {
        startRun()
        pause()
        mouseClick(row(0))
        tryCompare(panel(), "opened", true)
        for (var i = 0; i < 4; ++i)
            markAndNext()
        compare(panel().taskName, "ESC Calibration")
        pause()
        mouseClick(findChild(panel().contentItem, "wizardShowList"))
        tryCompare(statusPopup(), "opened", true)
        pause()
        mouseClick(findChild(statusPopup().contentItem, "wizardPause"))
        tryCompare(statusPopup(), "visible", false)

        // A restart: a second root window on the same settings file.
        window.destroy()
        wait(0)
        window = makeWindow()
        verify(window.isPaused)
        pause()
        mouseClick(findChild(window.navBar, "navAction_Wizard"))
        tryCompare(statusPopup(), "opened", true)
        verify(!findChild(window, "welcomePopup").visible)
        for (var r = 0; r < 9; ++r)
            compare(statusPopup().vizModel.get(r).isCompleted, r < 4, "row " + r)
        pause()
        mouseClick(findChild(statusPopup().contentItem, "wizardMinimize"))
        tryCompare(panel(), "opened", true)
        compare(panel().taskName, "ESC Calibration")
        tryVerify(function() { return pageOnView() === "EscCalibration" })
        verify(window.wizardMinEnable)
    }

    // After the OK of "portConnected" the welcome shows once while the first
    // setup is not done.
    function test_welcomeAfterConnecting_data() {
        return [
            { tag: "first setup pending", flag: 0, shown: true },
            { tag: "first setup done", flag: 1, shown: false }
        ]
    }

    function test_welcomeAfterConnecting(data) {
        SettingsHandler.setSoftwareInitialSetupFlag(data.flag)
        var page = findChild(window, "mainWindowSerialPort")
        var welcome = findChild(window, "welcomePopup")
        page.offerWizard()
        tryCompare(welcome, "opened", data.shown)
        welcome.welcomePophide()
        tryCompare(welcome, "visible", false)
        page.offerWizard()
        wait(50)
        verify(!welcome.visible)
    }
}
