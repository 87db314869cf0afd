import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import CommandSenderLib 1.0
import SettingsHandlerLib 1.0
import MainWindowGlobalContextLib 1.0
import LocalStringsLib 1.0
import LogDownloadControllerLib 1.0
import StyleGlobalConstsLib 1.0
import RestApiHelperLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// A new operator's first hour in the real root window, in both themes: every
// page of every group opens and is built unless the README still lists it as
// not built, the dashboard shows after sign-in, the bar's subtitle follows the
// page, the profile leads to the theme page and to sign-out, a paused wizard
// run survives the greeting of the next connection, and the boxes after a
// connection to the simulated vehicle come one at a time, once each (the
// dashboard's compass question only on the dashboard, the FRAM outcome and
// the cloud helper's errors in the same queue).
StationCase {
    id: testCase
    name: "OperatorHour"
    when: windowShown

    // Where the link stopped, for a wait that ran out (made then).
    function linkReport() {
        return bench.linkReport()
    }

    property var window: null
    readonly property int kWait: 15000

    function makeWindow() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        var made = createTemporaryObject(component, testCase)
        findChild(made, "LoginPage").sendPush()
        tryCompare(made.navBar, "visible", true)
        tryCompare(findChild(made, "mainStackView"), "busy", false)
        return made
    }

    function init() {
        bench.resetSettings()
        bench.applyTheme(false)
        MySerialPort.isPortOpen = false
    }

    function cleanup() {
        bench.disconnectVehicle()
        MySerialPort.isPortOpen = false
        bench.applyTheme(false)
        bench.setScreenSize(0, 0)
        window = null
    }

    function pause() {
        wait(Qt.styleHints.mouseDoubleClickInterval + 20)
    }

    function config() { return findChild(window, "RPAStackView") }
    function pageOnView() {
        var stack = findChild(window, "configStack")
        return stack.currentItem
    }

    function samePage(a, b) {
        return a.replace(/^qrc:\//, "") === b.replace(/^qrc:\//, "")
    }

    // A page that holds nothing but its title.
    function titleOnly(page) {
        return page.children.length === 1 && page.children[0].objectName === "pageTitle"
    }

    function test_everyEntryOpensAPage_data() {
        var made = makeWindow()
        var window = findChild(made, "RPAStackView")
        var rows = []
        var themes = [false, true]
        for (var d = 0; d < themes.length; ++d) {
            for (var g = 0; g < window.groups.length; ++g) {
                var key = window.groups[g].key
                var list = window.pageLists[key]
                for (var t = 0; t < list.length; ++t)
                    rows.push({ tag: (themes[d] ? "dark " : "light ") + key + " " + list[t][0],
                                dark: themes[d], group: g, tab: t, path: list[t][1] })
            }
        }
        made.destroy()
        return rows
    }

    function test_everyEntryOpensAPage(data) {
        bench.applyTheme(data.dark)
        MySerialPort.isPortOpen = true
        window = makeWindow()
        pause()
        config().chooseGroup(data.group)
        window.navBar.selectTab(data.tab)
        tryVerify(function() { return pageOnView() !== null && samePage(config().currentPage, data.path) }, kWait)
        var page = pageOnView()
        var listed = bench.pagesNotBuilt().some(function(p) { return samePage(p, data.path) })
        if (!listed)
            verify(!titleOnly(page), data.path + " shows only its title but the README does not list it as not built")
        // The bar's tabs are the group's, the chosen one lit.
        compare(window.navBar.navSelectedIndex, data.tab)
        bench.shoot(window, "page-" + data.tag.replace(/ /g, "-"))
    }

    // The advanced tuning page at the sizes operators use: its boxes scroll
    // under a bar in sight and Update stays within the window.
    function test_advancedTuningAtOperatorSizes_data() {
        return [{ tag: "1366 light", width: 1366, height: 768, dark: false },
                { tag: "1366 dark", width: 1366, height: 768, dark: true },
                { tag: "1920 light", width: 1920, height: 1080, dark: false },
                { tag: "1920 dark", width: 1920, height: 1080, dark: true }]
    }
    function test_advancedTuningAtOperatorSizes(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        MySerialPort.isPortOpen = true
        window = makeWindow()
        pause()
        verify(config().openWithRule("Tunning/TuningSetup.qml", true))
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "TuningSetup" }, kWait)
        var tuning = pageOnView()
        tuning.tabbar.selectTab(1)
        var page = null
        tryVerify(function() { page = findChild(tuning, "AdvanceTuning"); return page !== null }, kWait)
        var update = findChild(page, "updateButton")
        tryVerify(function() {
            var at = update.mapToItem(null, 0, 0)
            return at.y > 0 && at.y + update.height <= window.height
        }, kWait, "Update within the window")
        var view = findChild(page, "advanceTuningBoxes")
        if (view.contentHeight > view.height) {
            var bar = findChild(page, "advanceTuningScrollBar")
            tryVerify(function() { return bar.visible && bar.opacity > 0 }, kWait, "scroll bar in sight")
        }
        bench.shoot(window, "advanced-tuning-" + data.tag.replace(/ /g, "-"))
    }

    function test_pagesNotBuiltAreRead() {
        var pages = bench.pagesNotBuilt()
        verify(pages.length > 0)
        for (var i = 0; i < pages.length; ++i)
            verify(/\.qml$/.test(pages[i]), pages[i])
    }

    function test_signInShowsTheDashboard() {
        window = makeWindow()
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "DashBoard" }, kWait)
        compare(findChild(window.navBar, "navTab_0").tabName, "Dashboard")
    }

    function test_dashboardAccelerometerState_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    // Without a link the accelerometer says nothing (no vehicle has said
    // anything), neither in alarm red nor in the theme's accent (green in
    // the dark theme).
    function test_dashboardAccelerometerState(data) {
        bench.applyTheme(data.dark)
        window = makeWindow()
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "DashBoard" }, kWait)
        var status = findChild(pageOnView(), "accelStatus")
        tryCompare(status, "text", "")
        verify(!Qt.colorEqual(status.color, StyleGlobalConsts.redColor()), "no alarm")
        verify(!Qt.colorEqual(status.color, StyleGlobalConsts.getThemeColor()), "not the accent colour")
    }

    function test_subtitleFollowsThePage() {
        MySerialPort.isPortOpen = true
        window = makeWindow()
        var subtitle = findChild(window.navBar, "navBarSubTitle")
        var base = config().groupIndex("base")
        config().chooseGroup(base)
        window.navBar.selectTab(3)
        tryCompare(subtitle, "text", LocalStrings.getLocalTextValue("rcCalLabel"), kWait)
        window.navBar.selectTab(2)
        tryCompare(subtitle, "text", LocalStrings.getLocalTextValue("navbarRPAConfSubTitle"), kWait)
        window.navBar.selectTab(3)
        tryCompare(subtitle, "text", LocalStrings.getLocalTextValue("rcCalLabel"), kWait)
        window.navBar.handAction("Flyview")
        tryCompare(subtitle, "text", LocalStrings.getLocalTextValue("navbarRPAConfSubTitle"), kWait)
    }

    function openProfile() {
        pause()
        mouseClick(findChild(window.navBar, "navAction_Profile"))
        var profile = findChild(window, "profileDetails")
        tryCompare(profile, "opened", true)
        return profile
    }

    function test_themePageStoresTheChoice_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_themePageStoresTheChoice(data) {
        bench.applyTheme(data.dark)
        MainWindowGlobalContext.setGCSTheme(data.dark ? 0 : 1)
        window = makeWindow()
        var profile = openProfile()
        pause()
        mouseClick(findChild(profile.contentItem, "profileTheme"))
        tryCompare(profile, "visible", false)
        tryVerify(function() { return window.getCurrentViewName() === "ThemeGeneralSettings" }, kWait)
        var page = findChild(window, "ThemeGeneralSettings")
        var note = findChild(page, "themeRestartNote")
        verify(!note.visible)
        compare(findChild(page, "themeHeading").text, "Select Theme")
        compare(findChild(page, "themeDark").text, "Skyhold Dark")
        compare(findChild(page, "themeLight").text, "Skyhold Light")
        verify(findChild(page, data.dark ? "themeDark" : "themeLight").checked)
        tryCompare(findChild(window, "mainStackView"), "busy", false)
        pause()
        mouseClick(findChild(page, data.dark ? "themeLight" : "themeDark"))
        compare(MainWindowGlobalContext.getGCSTheme(), data.dark ? 1 : 0)
        verify(note.visible)
        compare(note.text, "Please restart the application to apply theme changes.")
        bench.shoot(window, "theme-page-" + data.tag)
        pause()
        mouseClick(findChild(page, "themeBack"))
        tryVerify(function() { return window.getCurrentViewName() === LocalStrings.getLocalTextValue("rPAStackView") }, kWait)
    }

    // A choice stored on an earlier visit (or by an earlier run) that the
    // window is not drawn in yet: the note says so on every visit, and
    // goes when the choice comes back to the theme in force.
    function test_themeNoteWhileTheStoredChoiceWaits_data() {
        return [{ tag: "light window, dark stored", dark: false }, { tag: "dark window, light stored", dark: true }]
    }

    function test_themeNoteWhileTheStoredChoiceWaits(data) {
        bench.applyTheme(data.dark)
        MainWindowGlobalContext.setGCSTheme(data.dark ? 1 : 0)
        window = makeWindow()
        var profile = openProfile()
        pause()
        mouseClick(findChild(profile.contentItem, "profileTheme"))
        tryCompare(profile, "visible", false)
        tryVerify(function() { return window.getCurrentViewName() === "ThemeGeneralSettings" }, kWait)
        var page = findChild(window, "ThemeGeneralSettings")
        var note = findChild(page, "themeRestartNote")
        verify(findChild(page, data.dark ? "themeLight" : "themeDark").checked)
        verify(note.visible)
        compare(note.text, "Please restart the application to apply theme changes.")
        tryCompare(findChild(window, "mainStackView"), "busy", false)
        pause()
        mouseClick(findChild(page, data.dark ? "themeDark" : "themeLight"))
        compare(MainWindowGlobalContext.getGCSTheme(), data.dark ? 0 : 1)
        verify(!note.visible)
        pause()
        mouseClick(findChild(page, "themeBack"))
        tryVerify(function() { return window.getCurrentViewName() === LocalStrings.getLocalTextValue("rPAStackView") }, kWait)
    }

    function test_signOutAsksAndLeavesForTheLoginPage() {
        window = makeWindow()
        var profile = openProfile()
        bench.shoot(window, "profile")
        pause()
        mouseClick(findChild(profile.contentItem, "profileSignOut"))
        var question = findChild(window, "logOutMessagebox")
        tryCompare(question, "opened", true)
        compare(question.messageDescription, "Are you sure you want to logout?")
        question.cancelButtonClickSignal()
        tryCompare(question, "visible", false)
        compare(window.getCurrentViewName(), LocalStrings.getLocalTextValue("rPAStackView"))
        openProfile()
        pause()
        mouseClick(findChild(profile.contentItem, "profileSignOut"))
        tryCompare(question, "opened", true)
        question.okButtonClickSignal()
        tryVerify(function() { return window.getCurrentViewName() === "LoginPage" }, kWait)
        verify(!window.navBar.visible)
    }

    // ---- the wizard's paused run and the greeting of the next connection

    function statusPopup() { return findChild(window, "vizardStatusPopup") }
    function panel() { return findChild(config(), "vizardPanel") }
    function welcome() { return findChild(window, "welcomePopup") }

    function markAndNext() {
        pause()
        mouseClick(findChild(panel().contentItem, "wizardMarkCompleted"))
        tryCompare(findChild(panel().contentItem, "wizardTaskStatus"), "statusText", "Completed")
        var next = findChild(panel().contentItem, "wizardNext")
        tryCompare(next, "visible", true)
        pause()
        mouseClick(next)
    }

    // A run paused at task 3 (RC Calibration) with tasks 0 to 2 done, and a
    // restart: a second root window on the same settings file.
    function pauseAtTaskThreeAndRestart() {
        MySerialPort.isPortOpen = true
        window = makeWindow()
        pause()
        mouseClick(findChild(window.navBar, "navAction_Wizard"))
        tryCompare(welcome(), "opened", true)
        pause()
        mouseClick(findChild(welcome().contentItem, "welcomeStart"))
        tryCompare(statusPopup(), "opened", true)
        pause()
        mouseClick(findChild(statusPopup().contentItem, "wizardTask_0"))
        tryCompare(panel(), "opened", true)
        for (var i = 0; i < 3; ++i)
            markAndNext()
        compare(panel().taskName, "RC Calibration")
        // The panel stands inside the window, over the resting group list.
        verify(panel().y + panel().height <= window.height)
        verify(panel().x + panel().width <= findChild(config(), "groupList").width + 1)
        bench.shoot(window, "wizard-panel")
        pause()
        mouseClick(findChild(panel().contentItem, "wizardShowList"))
        tryCompare(statusPopup(), "opened", true)
        pause()
        mouseClick(findChild(statusPopup().contentItem, "wizardPause"))
        tryCompare(statusPopup(), "visible", false)
        compare(SettingsHandler.resumeWizardState().completedTasks, [0, 1, 2])

        window.destroy()
        wait(0)
        window = makeWindow()
        verify(window.isPaused)
        // The connection's greeting (the first setup is not done).
        findChild(window, "mainWindowSerialPort").offerWizard()
        tryCompare(welcome(), "opened", true)
        var note = findChild(welcome().contentItem, "welcomePausedRun")
        verify(note.visible)
        compare(note.text, "A paused wizard run waits at task 4, \"RC Calibration\".")
        bench.shoot(window, "wizard-greeting-paused")
    }

    function test_greetingResumesThePausedRun() {
        pauseAtTaskThreeAndRestart()
        pause()
        mouseClick(findChild(welcome().contentItem, "welcomeResume"))
        tryCompare(statusPopup(), "opened", true)
        verify(!welcome().visible)
        for (var r = 0; r < 9; ++r)
            compare(statusPopup().vizModel.get(r).isCompleted, r < 3, "row " + r)
        compare(SettingsHandler.resumeWizardState().completedTasks, [0, 1, 2])
        pause()
        mouseClick(findChild(statusPopup().contentItem, "wizardMinimize"))
        tryCompare(panel(), "opened", true)
        compare(panel().taskName, "RC Calibration")
    }

    function test_startingAfreshAsksFirst() {
        pauseAtTaskThreeAndRestart()
        pause()
        mouseClick(findChild(welcome().contentItem, "welcomeStart"))
        var question = findChild(welcome(), "wizardStartAfreshQuestion")
        tryCompare(question, "opened", true)
        // Nothing is lost before the answer, nor with No.
        compare(SettingsHandler.resumeWizardState().completedTasks, [0, 1, 2])
        question.cancelButtonClickSignal()
        tryCompare(question, "visible", false)
        verify(welcome().visible)
        compare(SettingsHandler.resumeWizardState().currentVizardIndex, 3)
        pause()
        mouseClick(findChild(welcome().contentItem, "welcomeStart"))
        tryCompare(question, "opened", true)
        question.okButtonClickSignal()
        tryCompare(statusPopup(), "opened", true)
        var state = SettingsHandler.resumeWizardState()
        compare(state.completedTasks, [])
        compare(state.currentVizardIndex, 0)
        verify(!state.isPaused)
        verify(!window.isPaused)
        for (var r = 0; r < 9; ++r)
            compare(statusPopup().vizModel.get(r).isCompleted, false, "row " + r)
    }

    // ---- the boxes after a connection

    // A vehicle whose compass offsets the dashboard wants to tidy: it asks.
    readonly property var untidyCompass: [
        ["FRAME_CLASS", 2], ["FRAME_TYPE", 1],
        ["COMPASS_DEV_ID", 0], ["COMPASS_DEV_ID2", 131874], ["COMPASS_DEV_ID3", 263178],
        ["COMPASS_USE", 1], ["COMPASS_USE2", 1], ["COMPASS_USE3", 1],
        ["COMPASS_OFS_X", 1], ["COMPASS_OFS_Y", 2], ["COMPASS_OFS_Z", 3],
        ["COMPASS_OFS2_X", 4], ["COMPASS_OFS2_Y", 5], ["COMPASS_OFS2_Z", 6],
        ["COMPASS_OFS3_X", 7], ["COMPASS_OFS3_Y", 8], ["COMPASS_OFS3_Z", 9]
    ]

    // What the root window opened in turn, by name, and the most boxes seen
    // open at one moment (sampled while the test waits).
    property var shown: []
    property int mostOpen: 0

    Connections {
        target: testCase.window
        ignoreUnknownSignals: true
        function onModalOnViewChanged() {
            if (testCase.window.modalOnView)
                testCase.shown = testCase.shown.concat([testCase.window.modalOnView.objectName])
        }
    }

    function openBoxes() {
        var candidates = [findChild(findChild(window, "mainWindowSerialPort"), "portConnectedMessage"),
                          welcome(), window.modalOnView]
        var open = []
        for (var i = 0; i < candidates.length; ++i) {
            if (candidates[i] && candidates[i].visible && open.indexOf(candidates[i]) < 0)
                open.push(candidates[i])
        }
        return open
    }

    Timer {
        interval: 10
        repeat: true
        running: testCase.window !== null
        onTriggered: testCase.mostOpen = Math.max(testCase.mostOpen, testCase.openBoxes().length)
    }

    // Waits for the named box and answers it.
    function answer(name) {
        tryVerify(function() {
            return openBoxes().length === 1 && openBoxes()[0].objectName === name && openBoxes()[0].opened
        }, kWait, "waiting for " + name + "; shown so far: " + shown)
        var box = openBoxes()[0]
        pause()
        if (name === "welcomePopup")
            mouseClick(findChild(box.contentItem, "welcomeSkip"))
        else if (name === "compassWriteQuestion")
            box.cancelButtonClickSignal()
        else
            box.okButtonClickSignal()
        tryCompare(box, "visible", false)
    }

    function count(name) {
        return shown.filter(function(n) { return n === name }).length
    }

    // The operator goes on to the fly view after the connection's box:
    // the dashboard's question waits for the dashboard, and comes there.
    function test_compassQuestionOnlyOnTheDashboard() {
        window = makeWindow()
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "DashBoard" }, kWait)
        shown = []
        mostOpen = 0
        window.navBar.handAction("Connect")
        tryCompare(findChild(window, "mainWindowSerialPort"), "opened", true)
        verify(bench.connectToParams(untidyCompass))
        var connected = findChild(findChild(window, "mainWindowSerialPort"), "portConnectedMessage")
        tryCompare(connected, "opened", true, kWait)
        window.navBar.handAction("Flyview")
        tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
        answer("portConnectedMessage")
        // Its Ok only closed it.
        compare(window.getCurrentViewName(), "Flyview")
        answer("welcomePopup")
        compare(count("compassWriteQuestion"), 0, "asked over the fly view: " + shown)
        findChild(window, "mainStackView").pop(null)
        answer("compassWriteQuestion")
        compare(mostOpen, 1)
    }

    // The vehicle falls silent under the Bin Files dialog and comes back:
    // the Ok of its "established" box only closes that box. The page and
    // the dialog stay, and the dialog's line about the silence goes.
    function test_returnUnderTheBinFilesDialog() {
        window = makeWindow()
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "DashBoard" }, kWait)
        pause()
        window.navBar.handAction("Connect")
        tryCompare(findChild(window, "mainWindowSerialPort"), "opened", true)
        verify(bench.connectToParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]]))
        answer("portConnectedMessage")
        answer("welcomePopup")
        // One log whose data never comes: its download runs until the silence.
        bench.giveStalledOnboardLog()
        verify(config().openWithRule("LogAnalyzer/LogAnalysisWin.qml", false))
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "LogAnalysisWin" }, kWait)
        var page = pageOnView()
        var view = window.getCurrentViewName()
        mouseClick(findChild(page, "downloadbinfile"))
        var list = findChild(page, "binfilesMessageBox")
        tryCompare(list, "opened", true)
        var rows = findChild(list, "binListView")
        tryCompare(rows, "count", 1, kWait)
        tryCompare(LogDownloadController, "requestingList", false, kWait)
        findChild(list, "binDownloadButton").clicked()
        tryCompare(list, "busy", true)
        bench.silenceVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, kWait, "the silence noticed",
                    linkReport)
        var line = findChild(list, "binSaveFolder")
        var silent = LocalStrings.getLocalTextValue("logDownloadVehicleSilent")
        tryCompare(line, "text", silent, kWait)
        answer("linkLostMessage")
        // Back at its own pace, the station's waits at theirs.
        bench.setStationTimeUnit(1000)
        bench.resumeHeartbeats()
        answer("portConnectedMessage")
        compare(window.getCurrentViewName(), view)
        compare(pageOnView(), page)
        verify(list.opened)
        verify(line.text !== silent, line.text)
        list.close()
        tryCompare(list, "visible", false)
    }

    // Connecting from "Download Log File" brings the operator back to the
    // log list on the same page: no fly view, no greeting in front of it;
    // connected by the station, or by the operator's own Connect in the
    // connection dialog.
    function test_connectFromDownloadLogFile_data() {
        return [{ tag: "connected by the station", byDialog: false },
                { tag: "the dialog's Connect", byDialog: true }]
    }

    function test_connectFromDownloadLogFile(data) {
        window = makeWindow()
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "DashBoard" }, kWait)
        pause()
        verify(config().openWithRule("LogAnalyzer/LogAnalysisWin.qml", false))
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "LogAnalysisWin" }, kWait)
        var page = pageOnView()
        var view = window.getCurrentViewName()
        shown = []
        mouseClick(findChild(page, "downloadbinfile"))
        var ask = findChild(page, "serialPortNotConnectedMessage")
        tryCompare(ask, "opened", true)
        ask.okButtonClickSignal()
        var port = findChild(window, "mainWindowSerialPort")
        tryCompare(port, "opened", true)
        bench.setNextLogs(3)
        if (data.byDialog) {
            var vehiclePort = bench.listenWithParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]])
            verify(vehiclePort > 0)
            port.chooseKind(1)
            findChild(port, "kindSelector").currentIndex = 1
            findChild(port, "mainTcpsettingsRect").text = "127.0.0.1"
            findChild(port, "portTextRect").text = String(vehiclePort)
            pause()
            mouseClick(findChild(port, "connectButton"))
        } else {
            verify(bench.connectToParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]]))
        }
        answer("portConnectedMessage")
        var list = findChild(page, "binfilesMessageBox")
        tryCompare(list, "opened", true)
        // The list it lands on is the vehicle's: its three logs, asked for
        // once the link was confirmed.
        tryCompare(findChild(list, "binListView"), "count", 3, kWait)
        compare(window.getCurrentViewName(), view)
        compare(pageOnView(), page)
        verify(!welcome().visible)
        compare(count("welcomePopup"), 0, "shown: " + shown)
        list.close()
        tryCompare(list, "visible", false)
    }

    // The outcome of the FRAM job the operator just ran comes before the
    // wizard's greeting: a greeting on view steps aside for it and comes
    // back, once, after it was answered.
    function test_framOutcomeComesBeforeTheGreeting() {
        window = makeWindow()
        // As after a connection: the connection page was open, and closed.
        var port = findChild(window, "mainWindowSerialPort")
        window.navBar.handAction("Connect")
        tryCompare(port, "opened", true)
        port.close()
        tryCompare(port, "visible", false)
        port.offerWizard()
        tryCompare(welcome(), "opened", true)
        var fram = findChild(port, "framSuccessMessage")
        shown = []
        // The page's own FRAM job is the one the vehicle's report ends.
        port.framJob = true
        // The vehicle's report of the FRAM written, as the command path
        // ends the flash.
        port.framFlashed()
        tryCompare(fram, "opened", true)
        verify(!welcome().visible, "greeting over the FRAM outcome")
        compare(fram.messageDescription, LocalStrings.getLocalTextValue("framFlashAskReboot"))
        compare(openBoxes().length, 1)
        // Not a real flash: no reboot to send.
        pause()
        fram.cancelButtonClickSignal()
        tryCompare(welcome(), "opened", true)
        compare(shown, ["framSuccessMessage", "welcomePopup"])
        compare(window.modalQueue.length, 0)
    }

    // In the order a connection brings them: the FRAM dialog, then the
    // greeting. The greeting waits for the whole job: its outcome, the
    // reboot the operator said yes to, and the reboot's answer (here none
    // within the page's bound), and only then greets.
    function test_greetingWaitsForTheFramJob() {
        window = makeWindow()
        var port = findChild(window, "mainWindowSerialPort")
        // As after a connection: the connection page was open, and closed.
        window.navBar.handAction("Connect")
        tryCompare(port, "opened", true)
        port.close()
        tryCompare(port, "visible", false)
        port.rebootAnswerMs = 300
        var dialog = findChild(port, "framDialog")
        var fram = findChild(port, "framSuccessMessage")
        var rebootOutcome = findChild(port, "framRebootOutcomeMessage")
        shown = []
        window.showInTurn(dialog, dialog.open)
        port.offerWizard()
        tryCompare(dialog, "opened", true)
        verify(!welcome().visible)
        port.framJob = true
        // The vehicle's report of the FRAM written, as the command path
        // ends the flash.
        port.framFlashed()
        tryCompare(fram, "opened", true)
        verify(!dialog.visible)
        pause()
        fram.okButtonClickSignal()
        tryCompare(rebootOutcome, "opened", true)
        compare(rebootOutcome.messageDescription, LocalStrings.getLocalTextValue("framRebootNoAnswer"))
        // One wait, the command path's: the outcome line ended the reboot
        // at the same moment.
        compare(CommandSender.lastText, "The vehicle did not answer: reboot.")
        verify(!welcome().visible, "greeting over the reboot's outcome")
        pause()
        rebootOutcome.okButtonClickSignal()
        tryCompare(welcome(), "opened", true)
        // The greeting never came between the job's boxes.
        compare(shown, ["framDialog", "framSuccessMessage", "framRebootOutcomeMessage", "welcomePopup"])
        port.rebootAnswerMs = 5000
    }

    // An error of the cloud helper's jobs (a terrain upload the vehicle
    // ended) is shown to the operator, in its turn.
    function test_terrainUploadErrorReachesTheOperator() {
        window = makeWindow()
        var box = findChild(window, "operatorErrorMessage")
        var text = "Terrain upload stopped at N51E000.DAT: the transfer did not start"
        RestApiHelper.errorHandler(text)
        tryCompare(box, "opened", true)
        compare(box.messageDescription, text)
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        compare(box.messageDescription, "")
    }

    function test_boxesAfterConnectingComeOneAtATime() {
        window = makeWindow()
        tryVerify(function() { return pageOnView() !== null && pageOnView().objectName === "DashBoard" }, kWait)
        for (var round = 1; round <= 2; ++round) {
            shown = []
            mostOpen = 0
            // As an operator does: the connection dialog first.
            window.navBar.handAction("Connect")
            tryCompare(findChild(window, "mainWindowSerialPort"), "opened", true)
            verify(bench.connectToParams(untidyCompass))
            answer("portConnectedMessage")
            if (round === 1)
                bench.shoot(window, "connected-next-box")
            // The dashboard's compass question may come (when the dashboard
            // was on view): in its turn, once.
            if (round === 1)
                tryVerify(function() { return openBoxes().length === 1 }, kWait, "nothing after established: " + shown)
            if (openBoxes().length === 1 && openBoxes()[0].objectName === "compassWriteQuestion")
                answer("compassWriteQuestion")
            // The same vehicle (no id of its own) is greeted once, not at
            // every connection.
            if (round === 1)
                answer("welcomePopup")
            // Nothing comes back after the last answer.
            wait(1500)
            compare(openBoxes().length, 0, "still open: " + shown)
            compare(mostOpen, 1, "boxes open at once, connection " + round)
            compare(count("portConnectedMessage"), 1, "established, connection " + round + ": " + shown)
            compare(count("welcomePopup"), round === 1 ? 1 : 0, "greeting, connection " + round + ": " + shown)
            verify(count("compassWriteQuestion") <= 1, "compass question, connection " + round + ": " + shown)
            // Back to the configuration window (the connection went on to
            // the fly view) and off the link, without a word.
            bench.disconnectVehicle()
            findChild(window, "mainStackView").pop(null)
            tryCompare(findChild(window, "mainStackView"), "busy", false)
        }
    }
}
