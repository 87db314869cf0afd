import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import SerialPortLib 1.0
import CommandSenderLib 1.0

// The outcome line in the real root window over the real back end: with the
// longest outcome its two rows hold, every page of every group, the fly view
// and the dialogs over them, at 1366 x 768 and 1920 x 1080 in both themes,
// leave every visible control and title clear of the line (a picture of
// each under SKYHOLD_SHOT_DIR when set). Against the simulated vehicle:
// leaving the Sensors page and the wizard's task list writes no script
// error. A link is stood in for by the link's open flag where no vehicle
// answers.
TestCase {
    id: testCase
    name: "OutcomeWalk"
    when: windowShown

    property var window: null
    readonly property int kWait: 15000
    // More than two rows of words at either size: the walk takes the
    // longest beginning of it that the line shows in two.
    readonly property string longOutcome:
        "The vehicle refused: arm. Its answer: PreArm: Compass not calibrated; PreArm: Throttle below failsafe; "
        + "PreArm: Battery 1 below minimum arming voltage; PreArm: Hardware safety switch; PreArm: Radio "
        + "failsafe on; PreArm: GPS 1: Bad fix; PreArm: Check mag field; PreArm: EKF attitude is bad; "
        + "PreArm: Gyros inconsistent; PreArm: Accels inconsistent; PreArm: Logging failed; PreArm: Fence "
        + "requires position; PreArm: RC not calibrated; PreArm: Motors: Check frame class and type."

    readonly property var sizes: [[1366, 768], [1920, 1080]]
    // The dialogs an operator opens over a page.
    readonly property var dialogs: ["firmwareUpgradeDialog", "flashFirmwareDialog", "mainWindowSerialPort",
                                    "linkLostMessage"]

    function makeWindow() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        var made = createTemporaryObject(component, testCase)
        verify(made !== null)
        findChild(made, "LoginPage").sendPush()
        tryCompare(made.navBar, "visible", true)
        tryCompare(findChild(made, "mainStackView"), "busy", false)
        return made
    }

    function init() {
        bench.resetSettings()
        MySerialPort.isPortOpen = false
        CommandSender.dismissEnds()
        bench.takeScriptErrors()
    }

    function cleanup() {
        CommandSender.dismissEnds()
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

    function samePage(a, b) {
        return a.replace(/^qrc:\//, "") === b.replace(/^qrc:\//, "")
    }

    function banner() {
        var line = findChild(window, "commandOutcomeBanner")
        verify(line !== null)
        return line
    }

    // The line's rows of words (one end wraps to these).
    function rows() {
        var text = findChild(banner(), "commandOutcomeLine")
        return text ? text.lineCount : 0
    }

    // How many words of longOutcome the line holds in two rows, by width
    // of the window (the same in either theme).
    property var wordsHeld: ({})

    function showWords(count) {
        CommandSender.dismissEnds()
        bench.showOutcomeEnd(longOutcome.split(" ").slice(0, count).join(" "))
        tryVerify(function() { return banner().visible && rows() > 0 })
        // The line's width follows its widest row a turn later.
        wait(0)
        wait(0)
        return rows()
    }

    // The longest beginning of longOutcome (whole words) that the line shows
    // in two rows.
    function showLongestTwoRowOutcome() {
        var held = wordsHeld[window.width]
        if (held === undefined) {
            var words = longOutcome.split(" ").length
            verify(showWords(words) > 2, "the words fill more than two rows")
            var low = 1
            var high = words
            while (high - low > 1) {
                var mid = Math.floor((low + high) / 2)
                if (showWords(mid) <= 2)
                    low = mid
                else
                    high = mid
            }
            held = low
            wordsHeld[window.width] = held
        }
        compare(showWords(held), 2)
    }

    function rectOf(item) {
        return item.mapToItem(null, 0, 0, item.width, item.height)
    }

    function intersect(a, b) {
        var x = Math.max(a.x, b.x)
        var y = Math.max(a.y, b.y)
        var right = Math.min(a.x + a.width, b.x + b.width)
        var bottom = Math.min(a.y + a.height, b.y + b.height)
        return { x: x, y: y, width: Math.max(0, right - x), height: Math.max(0, bottom - y) }
    }

    // What the operator acts on or reads a page by: buttons (tabs, switches,
    // ticks included), text fields, choosers, number boxes, titles and the
    // drawn controls that take clicks.
    function kindOf(item) {
        if (item.checkable !== undefined && item.pressed !== undefined && typeof item.clicked === "function")
            return "button"
        if (item.cursorPosition !== undefined && item.selectByMouse !== undefined)
            return "field"
        if (item.currentIndex !== undefined && item.displayText !== undefined && item.popup !== undefined)
            return "chooser"
        if (item.value !== undefined && item.from !== undefined && item.to !== undefined)
            return "number"
        if (/title/i.test(item.objectName) && item.width > 0 && item.height > 0)
            return "title"
        // A drawn control (a tab, a card) takes its clicks by a mouse area;
        // one that spans half the window is a backdrop, not a control.
        if (item.acceptedButtons !== undefined && item.containsMouse !== undefined && item.enabled
                && item.width < window.width / 2 && item.height < window.height / 2)
            return "clickable"
        return ""
    }

    // Every visible control under the line: its kind, name and place. Items
    // clipped away by a scrolling parent are not seen, nor the line itself.
    function controlsUnder(line) {
        var found = []
        var visit = function(item, clip) {
            if (!item || !item.visible || item.opacity === 0 || item === line)
                return
            var r = rectOf(item)
            var seen = intersect(r, clip)
            var kind = kindOf(item)
            if (kind !== "" && seen.width > 0.5 && seen.height > 0.5) {
                var under = intersect(seen, rectOf(line))
                if (under.width > 0.5 && under.height > 0.5)
                    found.push(kind + " " + (item.objectName || String(item)) + " at "
                               + Math.round(r.x) + "," + Math.round(r.y) + " " + Math.round(r.width)
                               + "x" + Math.round(r.height) + " (\"" + (item.text || item.displayText || "") + "\")")
            }
            var inner = item.clip ? intersect(clip, r) : clip
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i], inner)
        }
        var whole = { x: 0, y: 0, width: window.width, height: window.height }
        visit(window.contentItem, whole)
        visit(window.overlay, whole)
        return found
    }

    // The whole window, the line and the dialogs over the page included.
    function shoot(tag) {
        if (bench.shotDir() === "")
            return
        var saved = false
        var file = bench.shotDir() + "/outcome-" + tag.replace(/ +/g, "-") + ".png"
        window.contentItem.parent.grabToImage(function(result) { saved = result.saveToFile(file) })
        tryVerify(function() { return saved }, kWait, "picture " + file)
    }

    function test_nothingUnderTheLine_data() {
        var rows = []
        for (var s = 0; s < sizes.length; ++s)
            for (var d = 0; d < 2; ++d)
                rows.push({ tag: sizes[s][0] + "x" + sizes[s][1] + (d ? " dark" : " light"),
                            width: sizes[s][0], height: sizes[s][1], dark: d === 1 })
        return rows
    }

    // Every page of every group, then the dialogs over the last of them,
    // then the fly view.
    function viewsToWalk() {
        var list = []
        for (var g = 0; g < config().groups.length; ++g) {
            var key = config().groups[g].key
            var pages = config().pageLists[key]
            for (var t = 0; t < pages.length; ++t)
                list.push({ name: key + " " + pages[t][0], group: g, tab: t, path: pages[t][1] })
        }
        for (var v = 0; v < dialogs.length; ++v)
            list.push({ name: dialogs[v], dialog: dialogs[v] })
        list.push({ name: "fly view", fly: true })
        return list
    }

    function openView(view) {
        if (view.fly) {
            window.navBar.handAction("Flyview")
            tryVerify(function() { return window.getCurrentViewName() === "Flyview" }, kWait)
            tryCompare(findChild(window, "mainStackView"), "busy", false)
            return null
        }
        if (view.dialog === undefined) {
            config().chooseGroup(view.group)
            window.navBar.selectTab(view.tab)
            tryVerify(function() { return samePage(config().currentPage, view.path) }, kWait)
            tryCompare(findChild(config(), "configStack"), "busy", false)
            return null
        }
        var dialog = findChild(window, view.dialog)
        verify(dialog !== null, view.dialog)
        if (view.dialog === "mainWindowSerialPort")
            dialog.showSerialPort()
        else if (view.dialog === "linkLostMessage")
            window.showLinkLost()
        else
            dialog.open()
        tryCompare(dialog, "opened", true, kWait)
        return dialog
    }

    function test_nothingUnderTheLine(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        MySerialPort.isPortOpen = true
        window = makeWindow()
        compare(window.width, data.width)
        compare(window.height, data.height)
        pause()
        var views = viewsToWalk()
        var faults = []
        for (var i = 0; i < views.length; ++i) {
            var dialog = openView(views[i])
            showLongestTwoRowOutcome()
            var line = banner()
            var lineRect = rectOf(line)
            verify(lineRect.x >= 0 && lineRect.x + lineRect.width <= window.width, JSON.stringify(lineRect))
            verify(lineRect.y >= rectOf(window.navBar).y + window.navBar.height, "under the bar")
            shoot(data.tag + " " + views[i].name)
            var under = controlsUnder(line)
            if (under.length > 0)
                faults.push(views[i].name + ": " + under.join("; "))
            // Kept below the line, a dialog still ends inside the window.
            if (dialog) {
                var box = rectOf(dialog.contentItem.parent)
                if (box.y < 0 || box.y + box.height > window.height + 0.5)
                    faults.push(views[i].name + " reaches past the window: " + JSON.stringify(box))
            }
            // Closed, the line gives its place back.
            CommandSender.dismissEnds()
            tryCompare(line, "visible", false)
            if (dialog) {
                dialog.close()
                tryCompare(dialog, "visible", false, kWait)
            }
        }
        compare(faults, [], "controls under the line")
    }

    readonly property var compassVehicle: [
        ["FRAME_CLASS", 1], ["FRAME_TYPE", 1],
        ["COMPASS_DEV_ID", 97539], ["COMPASS_DEV_ID2", 131874], ["COMPASS_DEV_ID3", 263178],
        ["COMPASS_PRIO1_ID", 97539], ["COMPASS_PRIO2_ID", 131874], ["COMPASS_PRIO3_ID", 263178],
        ["COMPASS_USE", 1], ["COMPASS_USE2", 1], ["COMPASS_USE3", 1],
        ["COMPASS_OFS_X", 1], ["COMPASS_OFS_Y", 2], ["COMPASS_OFS_Z", 3],
        ["COMPASS_DEC", 0.1], ["AHRS_EKF_TYPE", 3]
    ]

    function openEntry(group, tab) {
        pause()
        config().chooseGroup(config().groupIndex(group))
        window.navBar.selectTab(tab)
        tryCompare(window.navBar, "navSelectedIndex", tab, kWait)
        tryCompare(findChild(config(), "configStack"), "busy", false, kWait)
    }

    // The Sensors page left for another while the vehicle goes on changing
    // its compasses, ends its link and comes back; the wizard's task list
    // shown and started again: nothing of either writes a script error.
    function test_leavingPagesWritesNoScriptError() {
        verify(bench.connectToParams(compassVehicle), "vehicle started")
        window = makeWindow()
        openEntry("base", 2)
        tryVerify(function() { return findChild(window, "Calibration") !== null }, kWait)
        openEntry("base", 3)
        tryVerify(function() { return findChild(window, "Calibration") === null }, kWait)
        verify(bench.reportVehicleValue("COMPASS_PRIO1_ID", 131874))
        verify(bench.reportVehicleValue("COMPASS_DEV_ID", 97540))
        bench.disconnectVehicle()
        verify(bench.connectToParams(compassVehicle), "vehicle back")
        // Back to the page and away again, over the second link.
        openEntry("base", 2)
        tryVerify(function() { return findChild(window, "Calibration") !== null }, kWait)
        openEntry("advance", 0)
        verify(bench.reportVehicleValue("COMPASS_PRIO1_ID", 97539))
        bench.disconnectVehicle()
        compare(bench.takeScriptErrors(), [], "Sensors page")

        var tasks = findChild(window, "vizardStatusPopup")
        verify(tasks !== null)
        tasks.showVizardStatus()
        tryCompare(tasks, "opened", true)
        tasks.startRun()
        tasks.resumeRun()
        tasks.closeVizardPopup()
        tryCompare(tasks, "visible", false)
        compare(bench.takeScriptErrors(), [], "wizard's task list")
    }
}
