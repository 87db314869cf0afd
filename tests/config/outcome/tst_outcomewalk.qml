import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import SerialPortLib 1.0
import CommandSenderLib 1.0
import UIUpdaterLib 1.0
import FirmUpHlprLib 1.0
import "../ListPlace.js" as ListPlace
import "../../qml"

// The outcome line in the real root window over the real back end: with the
// longest outcome its two rows hold, every page of every group, the fly view
// and the dialogs over them, at 1366 x 768 and 1920 x 1080 in both themes,
// leave every visible control and title clear of the line (a picture of
// each under SKYHOLD_SHOT_DIR when set); as ends come, pile up and go, every
// control on them stays where it was; and each page shows all it holds in
// the window, or scrolls to it. Against the simulated vehicle: Arm's Yes on
// the fly view moves neither Arm nor Disarm, and the next click at Disarm's
// place asks to disarm; leaving the Sensors page and the wizard's task list
// writes no script error. Every chooser's list, the fly view's mode list of
// each kind among them, opens beside its chooser, inside the window and
// above the foot strip, and a second click where the chooser is picks and
// sends nothing; All Parameters' editor stays above the foot strip. A link
// is stood in for by the link's open flag where no vehicle answers.
StationCase {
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

    // Whether the item lies inside one of the notices kept under the bar.
    function inNotice(item) {
        for (var at = item; at; at = at.parent) {
            if (at.objectName === "commandOutcomeBanner" || at.objectName === "vehicleIdentifyingBanner"
                    || at.objectName === "commandOutcomePopup")
                return true
        }
        return false
    }

    // Every visible control the operator can press or type in (not the
    // notices' own), with its place in the window. Items clipped away by a
    // scrolling parent are not seen.
    function controlPlaces() {
        var found = []
        var visit = function(item, clip) {
            if (!item || !item.visible || item.opacity === 0 || inNotice(item))
                return
            var r = rectOf(item)
            var kind = kindOf(item)
            if (kind !== "" && kind !== "title") {
                var seen = intersect(r, clip)
                if (seen.width > 0.5 && seen.height > 0.5)
                    found.push({ item: item, rect: r, name: kind + " " + (item.objectName || String(item))
                                 + " (\"" + (item.text || item.displayText || "") + "\")" })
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

    // The controls of `places` not where they were, in words.
    function movedSince(places, when) {
        var moved = []
        for (var i = 0; i < places.length; ++i) {
            var was = places[i].rect
            var now = rectOf(places[i].item)
            if (Math.abs(now.x - was.x) > 0.5 || Math.abs(now.y - was.y) > 0.5
                    || Math.abs(now.width - was.width) > 0.5 || Math.abs(now.height - was.height) > 0.5)
                moved.push(places[i].name + " " + when + " from " + Math.round(was.x) + "," + Math.round(was.y)
                           + " to " + Math.round(now.x) + "," + Math.round(now.y))
        }
        return moved
    }

    // The ends that arrive one after another: a short one, one that fills
    // the line's rows, a third that takes the line past them.
    readonly property var arrivingEnds: [
        "The vehicle accepted: arm.",
        "The vehicle refused: arm. Its answer: PreArm: Compass not calibrated; PreArm: Throttle below failsafe; "
        + "PreArm: Battery 1 below minimum arming voltage; PreArm: Hardware safety switch.",
        "The vehicle did not answer: flight mode LOITER."
    ]

    function test_nothingMovesAsEndsComeAndGo_data() {
        return test_nothingUnderTheLine_data()
    }

    // Every control of every page, the fly view and the dialogs stays put
    // while ends arrive one by one, pile up and are closed.
    function test_nothingMovesAsEndsComeAndGo(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        MySerialPort.isPortOpen = true
        window = makeWindow()
        pause()
        var views = viewsToWalk()
        var faults = []
        for (var i = 0; i < views.length; ++i) {
            var dialog = openView(views[i])
            // The upgrade dialog's own words on its list (the server on a
            // closed port) come first: they are not the outcome line's.
            if (views[i].dialog === "firmwareUpgradeDialog")
                tryVerify(function() { return FirmUpHlpr.firmwareListProblem !== "" }, kWait)
            waitForRendering(window.contentItem)
            var places = controlPlaces()
            verify(places.length > 0, views[i].name + " has controls")
            for (var e = 0; e < arrivingEnds.length; ++e) {
                bench.showOutcomeEnd(arrivingEnds[e])
                tryVerify(function() { return banner().visible && banner().ends.length === e + 1 })
                waitForRendering(window.contentItem)
                faults = faults.concat(movedSince(places, "at end " + (e + 1)).map(function(m) {
                    return views[i].name + ": " + m }))
            }
            CommandSender.dismissEnds()
            tryCompare(banner(), "visible", false)
            waitForRendering(window.contentItem)
            faults = faults.concat(movedSince(places, "once closed").map(function(m) {
                return views[i].name + ": " + m }))
            if (dialog) {
                dialog.close()
                tryCompare(dialog, "visible", false, kWait)
            }
        }
        compare(faults, [], "controls that moved")
    }

    function test_armOutcomeMovesNoButton_data() {
        return [
            { tag: "1366x768 dark", width: 1366, height: 768, dark: true },
            { tag: "1920x1080 light", width: 1920, height: 1080, dark: false }
        ]
    }

    // As the operator does it: Arm, Yes, the vehicle accepts and the line
    // says so; Arm, Disarm and the mode selector are where they were, and
    // the next click at Disarm's place asks to disarm.
    function test_armOutcomeMovesNoButton(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        verify(bench.connectToParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]]), "vehicle started")
        window = makeWindow()
        openView({ fly: true })
        var fly = findChild(window, "Flyview")
        tryCompare(fly, "shownMode", "STABILIZE", kWait)
        waitForRendering(window.contentItem)
        var places = controlPlaces()
        var names = places.map(function(p) { return p.item.objectName })
        verify(names.indexOf("armButton") >= 0 && names.indexOf("disarmButton") >= 0, names.join(","))
        var disarm = findChild(fly, "disarmButton")
        var disarmAt = rectOf(disarm)

        pause()
        mouseClick(findChild(fly, "armButton"))
        var armBox = findChild(fly, "armConfirmationMessagebox")
        tryCompare(armBox, "opened", true)
        pause()
        mouseClick(findChild(armBox, "messageOkButton"))
        tryCompare(armBox, "visible", false)
        tryVerify(function() { return banner().visible && banner().text === "The vehicle accepted: arm." }, kWait,
                  "the line: " + banner().text)
        tryCompare(UIUpdater, "vehicleArmingStatus", "ARMED", kWait)
        waitForRendering(window.contentItem)
        bench.shoot(window, "arm-accepted-" + data.tag.replace(/ +/g, "-"))
        compare(movedSince(places, "after arm"), [])

        // The click where Disarm was is Disarm's.
        pause()
        mouseClick(window.contentItem, disarmAt.x + disarmAt.width / 2, disarmAt.y + disarmAt.height / 2)
        var disarmBox = findChild(fly, "disarmConfirmationMessagebox")
        tryCompare(disarmBox, "opened", true)
        disarmBox.cancelButtonClickSignal()
        tryCompare(disarmBox, "visible", false)

        pause()
        mouseClick(findChild(banner(), "commandOutcomeClose"))
        tryCompare(banner(), "visible", false)
        waitForRendering(window.contentItem)
        compare(movedSince(places, "once closed"), [])
    }

    // What a page holds that the operator can read or act on: a control or
    // a text with words.
    function isContent(item) {
        if (kindOf(item) !== "")
            return true
        return item.text !== undefined && item.font !== undefined && item.lineCount !== undefined
                && String(item.text).trim() !== "" && item.cursorPosition === undefined
    }

    function isScroller(item) {
        return item.contentItem !== undefined && item.contentHeight !== undefined
                && item.flicking !== undefined && item.interactive
    }

    function place(r) {
        return Math.round(r.x) + "," + Math.round(r.y) + " " + Math.round(r.width) + "x" + Math.round(r.height)
    }

    // A drawn box with a visible border: what it frames stays inside it.
    function isFrame(item) {
        return item.border !== undefined && item.radius !== undefined && item.color !== undefined
                && item.border.width > 0 && item.border.color.a > 0 && item.width > 0 && item.height > 0
    }

    function inside(r, outer) {
        return r.x >= outer.x - 1 && r.y >= outer.y - 1 && r.x + r.width <= outer.x + outer.width + 1
                && r.y + r.height <= outer.y + outer.height + 1
    }

    // What a page holds that lies outside the window's page area, under a
    // clipping parent or out of the box that frames it, with no scrolling
    // view that reaches it.
    function outOfReach(page, area) {
        var found = []
        var describe = function(item) {
            return (item.objectName || String(item)) + " (\"" + String(item.text || item.displayText || "").slice(0, 40)
                    + "\")"
        }
        var visit = function(item, clip, scroller, frame) {
            if (!item || !item.visible || item.opacity === 0)
                return
            var r = rectOf(item)
            if (r.width > 0.5 && r.height > 0.5 && isContent(item)) {
                var seen = clip ? intersect(r, clip) : r
                if (seen.width < r.width - 1 || seen.height < r.height - 1)
                    found.push(describe(item) + " at " + place(r) + " cut by " + place(clip))
                if (frame && !inside(r, rectOf(frame)))
                    found.push(describe(item) + " at " + place(r) + " out of its box " + describe(frame)
                               + " at " + place(rectOf(frame)))
                if (scroller) {
                    var c = item.mapToItem(scroller.contentItem, 0, 0, item.width, item.height)
                    var bottom = Math.max(scroller.contentHeight, scroller.height)
                    var right = Math.max(scroller.contentWidth, scroller.width)
                    if (c.y < -1 || c.x < -1 || c.y + c.height > bottom + 1 || c.x + c.width > right + 1)
                        found.push(describe(item) + " at " + place(c) + " beyond what "
                                   + describe(scroller) + " scrolls to")
                }
            }
            if (isScroller(item)) {
                // Its view lies in what holds it; what it holds is reached
                // by scrolling.
                var view = clip ? intersect(r, clip) : r
                if (view.width < r.width - 1 || view.height < r.height - 1)
                    found.push("scrolling " + describe(item) + " at " + place(r) + " cut by " + place(clip))
                for (var k = 0; k < item.children.length; ++k) {
                    var child = item.children[k]
                    var content = child === item.contentItem
                    visit(child, content ? null : view, content ? item : scroller, content ? null : frame)
                }
                return
            }
            var inner = item.clip ? (clip ? intersect(clip, r) : r) : clip
            var framing = isFrame(item) ? item : frame
            for (var i = 0; i < item.children.length; ++i)
                visit(item.children[i], inner, scroller, framing)
        }
        visit(page, area, null, null)
        return found
    }

    function test_everyPageReachable_data() {
        return [
            { tag: "1366x768", width: 1366, height: 768 },
            { tag: "1920x1080", width: 1920, height: 1080 }
        ]
    }

    // A vehicle that fills the pages: three compasses, the sticks mapped,
    // a function with a long name on every switch channel.
    readonly property var fullVehicle: compassVehicle.concat([
        ["RCMAP_ROLL", 1], ["RCMAP_PITCH", 2], ["RCMAP_THROTTLE", 3], ["RCMAP_YAW", 4], ["FLTMODE_CH", 5],
        ["RC6_OPTION", 31], ["RC7_OPTION", 41], ["RC8_OPTION", 153], ["RC9_OPTION", 31], ["RC10_OPTION", 41],
        ["RC11_OPTION", 153], ["BATT_MONITOR", 4], ["BATT_FS_LOW_ACT", 2], ["BATT_FS_CRT_ACT", 1],
        ["BATT_LOW_VOLT", 10.5], ["BATT_CRT_VOLT", 10], ["RTL_ALT", 1500], ["LAND_SPEED", 50]])

    // Every page of every group and the fly view, with ends on the line, for
    // a vehicle that fills them: all a page holds is in the window, in its
    // box, or in a view that scrolls to it.
    function test_everyPageReachable(data) {
        bench.setScreenSize(data.width, data.height)
        verify(bench.connectToParams(fullVehicle), "vehicle started")
        window = makeWindow()
        pause()
        var views = viewsToWalk().filter(function(v) { return v.dialog === undefined })
        var faults = []
        var stack = findChild(window, "mainStackView")
        for (var i = 0; i < views.length; ++i) {
            openView(views[i])
            for (var e = 0; e < arrivingEnds.length; ++e)
                bench.showOutcomeEnd(arrivingEnds[e])
            tryVerify(function() { return banner().visible && banner().ends.length === arrivingEnds.length })
            waitForRendering(window.contentItem)
            var area = rectOf(stack)
            var out = outOfReach(stack.currentItem, area)
            if (out.length > 0)
                faults.push(views[i].name + ": " + out.join("; "))
            CommandSender.dismissEnds()
            tryCompare(banner(), "visible", false)
        }
        compare(faults, [], "out of reach")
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

    // ---- Where a chooser's list opens ----------------------------------

    // The vehicle the choosers of the pages show (the names they are bound
    // to, so each is enabled and has its list).
    readonly property var chooserVehicle: fullVehicle.concat([
        ["BATT_CAPACITY", 3300], ["BATT_I2C_ADDR", 11], ["BATT_I2C_BUS", 1], ["BATT2_MONITOR", 7],
        ["BATT2_I2C_ADDR", 12], ["BATT2_I2C_BUS", 1], ["CAN_P1_DRIVER", 1], ["CAN_P2_DRIVER", 0],
        ["CAN_D1_PROTOCOL", 1], ["CAN_D2_PROTOCOL", 0], ["CAN_P1_BITRATE", 1000000], ["CAN_P2_BITRATE", 500000],
        ["FS_GCS_ENABLE", 1], ["FS_THR_ENABLE", 1], ["FS_OPTIONS", 16], ["FENCE_ENABLE", 1], ["FENCE_ACTION", 1],
        ["WP_YAW_BEHAVIOR", 2], ["AHRS_ORIENTATION", 0], ["RSSI_TYPE", 2], ["RSSI_CHANNEL", 8],
        ["FLTMODE1", 5], ["FLTMODE2", 5], ["FLTMODE3", 6], ["FLTMODE4", 6], ["FLTMODE5", 9], ["FLTMODE6", 9],
        ["COMPASS_CAL_FIT", 16], ["GPS1_TYPE", 9], ["GPS2_TYPE", 2], ["SERIAL3_PROTOCOL", 5], ["SERIAL3_BAUD", 115],
        ["RNGFND1_TYPE", 37], ["RNGFND1_ORIENT", 25], ["RNGFND2_TYPE", 37], ["RNGFND2_ORIENT", 0],
        ["RNGFND3_TYPE", 37], ["RNGFND3_ORIENT", 4], ["PRX1_TYPE", 4], ["AVOID_ENABLE", 3], ["AVOID_BEHAVE", 0],
        ["AUTOTUNE_AXES", 7], ["TUNE", 0], ["SPRAY_ENABLE", 1], ["SERVO9_FUNCTION", 22],
        ["SERVO10_FUNCTION", 23], ["RC1_OPTION", 0], ["RC2_OPTION", 0], ["RC3_OPTION", 0], ["RC4_OPTION", 0],
        ["RC5_OPTION", 0], ["RC12_OPTION", 0]])

    // The tab bar a page shows its own tabs with (null: none).
    function tabbarOf(page) {
        var stacks = bench.objectsOf(page, "QQuickStackView")
        for (var i = 0; i < stacks.length; ++i)
            if (stacks[i].objectName === "tabStack" && stacks[i].parent
                    && typeof stacks[i].parent.selectTab === "function")
                return stacks[i].parent
        return null
    }

    function footTop() {
        var foot = findChild(window, "outcomePlace")
        verify(foot !== null)
        return rectOf(foot).y
    }

    // Whether the item's middle is seen in the window (no clipping parent
    // hides it).
    function seen(item) {
        var r = rectOf(item)
        var clip = { x: 0, y: 0, width: window.width, height: footTop() }
        for (var at = item.parent; at; at = at.parent)
            if (at.clip)
                clip = intersect(clip, rectOf(at))
        var mid = { x: r.x + r.width / 2 - 1, y: r.y + r.height / 2 - 1, width: 2, height: 2 }
        var s = intersect(mid, clip)
        return s.width > 0 && s.height > 0
    }

    // The chooser opened with a click and clicked again where it is
    // (ListPlace.js), the window's foot strip below its list.
    function secondClickFaults(box, what) {
        return ListPlace.secondClickFaults(testCase, box, { width: window.width, bottom: footTop() }, what,
                                           pause, kWait)
    }

    // What the operator sees of the view: the dialog over the page, the
    // page of the configuration window, or the fly view.
    function viewRoot(view, dialog) {
        if (dialog)
            return dialog.contentItem.parent
        if (view.fly)
            return findChild(window, "Flyview")
        return findChild(config(), "configStack").currentItem
    }

    // Every chooser the operator sees in the view now.
    function choosersShown(root) {
        return bench.objectsOf(root, "QQuickComboBox").filter(function(box) {
            if (!box.visible || !box.enabled || box.count === 0 || box.width <= 0)
                return false
            for (var at = box; at; at = at.parent)
                if (!at.visible || at.opacity === 0)
                    return false
            return true
        })
    }

    // The page shows each of its own tabs in turn (one turn: none).
    function tabsOf(view) {
        if (view.dialog !== undefined || view.fly)
            return [-1]
        var bar = tabbarOf(findChild(config(), "configStack").currentItem)
        if (bar === null)
            return [-1]
        var tabs = []
        for (var t = 0; t < bar.modelData.length; ++t)
            tabs.push(t)
        return tabs
    }

    function showPageTab(tab) {
        if (tab < 0)
            return
        var bar = tabbarOf(findChild(config(), "configStack").currentItem)
        bar.selectTab(tab)
        tryVerify(function() { return bar.stack.currentItem !== null && !bar.stack.busy }, kWait)
    }

    function test_listsOpenBesideTheirChooser_data() {
        var share = bench.walkShare()
        return test_nothingUnderTheLine_data().filter(function(row, i) { return i % share[1] === share[0] })
    }

    // Every chooser of every page (each tab of a page with tabs), of the
    // dialogs and of the fly view, against the simulated copter: its list
    // opens wholly below or above it, inside the window and above the foot
    // strip; a second click where the chooser is closes the list, picks
    // nothing and sends nothing to the vehicle.
    function test_listsOpenBesideTheirChooser(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        verify(bench.connectToParams(chooserVehicle), "vehicle started")
        window = makeWindow()
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "parameter download")
        // The connection dialog ends the link it is opened over (it is the
        // way to another): it comes last.
        var views = viewsToWalk().filter(function(v) { return v.dialog !== "mainWindowSerialPort" })
                .concat(viewsToWalk().filter(function(v) { return v.dialog === "mainWindowSerialPort" }))
        var faults = []
        var opened = 0
        var openedNames = []
        for (var i = 0; i < views.length; ++i) {
            var dialog = openView(views[i])
            var tabs = tabsOf(views[i])
            for (var t = 0; t < tabs.length; ++t) {
                showPageTab(tabs[t])
                waitForRendering(window.contentItem)
                var before = bench.actingFrames()
                var boxes = choosersShown(viewRoot(views[i], dialog))
                for (var b = 0; b < boxes.length; ++b) {
                    var box = boxes[b]
                    var what = views[i].name + (tabs[t] >= 0 ? " tab " + tabs[t] : "") + " "
                            + (box.objectName || String(box))
                    ListPlace.bringIntoView(box)
                    if (!seen(box)) {
                        faults.push(what + ": out of reach")
                        continue
                    }
                    faults = faults.concat(secondClickFaults(box, what))
                    ++opened
                    openedNames.push(box.objectName)
                }
                // Everything the clicks sent has reached the vehicle.
                if (views[i].dialog !== "mainWindowSerialPort") {
                    var mark = bench.markLink()
                    tryVerify(function() { return bench.markArrived(mark) }, kWait, "the link's mark after "
                              + views[i].name + " (faults so far: " + faults.join("; ") + ")")
                }
                var sent = bench.actingFrames().slice(before.length)
                if (sent.length > 0)
                    faults.push(views[i].name + ": sent to the vehicle: " + sent.join(", "))
            }
            if (dialog) {
                dialog.close()
                tryCompare(dialog, "visible", false, kWait)
            }
        }
        console.info("choosers opened: " + opened + " " + openedNames.join(" "))
        verify(opened > 20, "choosers opened: " + opened)
        compare(faults, [], "lists over their choosers")
    }

    function test_modeListBesideTheSelector_data() {
        var kinds = [
            { kind: "copter", banner: "ArduCopter V4.5.7 (2a3dc4b7)" },
            { kind: "rover", banner: "ArduRover V4.2.3 (1b2c3d4e)" },
            { kind: "plane", banner: "ArduPlane V4.5.7 (2a3dc4b7)" },
            { kind: "PX4", px4: true }
        ]
        var rows = []
        kinds.forEach(function(k, n) {
            sizes.forEach(function(size, s) {
                // The themes take turns; the copter at the small size is
                // armed, as when the mode list matters most.
                var dark = (n + s) % 2 === 1
                rows.push({ tag: k.kind + " " + size[0] + "x" + size[1] + (dark ? " dark" : " light"),
                            kind: k, width: size[0], height: size[1], dark: dark,
                            armed: k.kind === "copter" && s === 0 })
            })
        })
        return rows
    }

    // The fly view's mode selector with each kind's list: the list opens
    // beside the selector, at the same place and on the same first entry
    // whichever mode the vehicle is in; a second click where the selector
    // is closes it and sends no mode. A PX4 vehicle's mode is named, not
    // offered: no list of ArduPilot's modes opens.
    function test_modeListBesideTheSelector(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        if (data.kind.px4) {
            verify(bench.connectToPx4(), "vehicle started")
        } else {
            bench.setNextBanner([data.kind.banner])
            verify(bench.connectToParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]]), "vehicle started")
        }
        window = makeWindow()
        openView({ fly: true })
        var fly = findChild(window, "Flyview")
        var selector = findChild(fly, "flightModeSelector")
        verify(selector !== null)
        tryVerify(function() { return fly.shownMode !== "" }, kWait, "the vehicle's mode")
        if (data.kind.px4) {
            compare(selector.visible, false, "a selector of ArduPilot's modes for PX4")
            verify(findChild(fly, "flightModeNotAvailable").visible)
            return
        }
        if (data.armed) {
            bench.setVehicleArmed(true)
            tryCompare(UIUpdater, "vehicleArmingStatus", "ARMED", kWait)
        }
        verify(selector.count > 5, "the " + data.kind.kind + "'s modes: " + selector.count)
        var firstPlace = null
        var faults = []
        // The first mode of the list and its last, which a list that
        // scrolled to the vehicle's mode would show far down.
        var modes = [fly.offeredModes[0], fly.offeredModes[fly.offeredModes.length - 1]]
        for (var m = 0; m < modes.length; ++m) {
            var name = fly.modeList[modes[m]]
            bench.setVehicleMode(modes[m])
            tryCompare(fly, "shownMode", name, kWait)
            tryCompare(selector, "displayText", name, kWait)
            waitForRendering(window.contentItem)
            var before = bench.actingFrames()
            var point = ListPlace.clickPoint(selector)
            pause()
            mouseClick(selector, point.x, point.y)
            tryCompare(selector.popup, "opened", true, kWait)
            var list = selector.popup.contentItem
            var at = rectOf(list.parent)
            waitForRendering(window.contentItem)
            shoot("mode list " + data.tag + " " + m)
            // The entry at the list's first row.
            var top = list.indexAt(list.width / 2, list.contentY + selector.height / 2)
            if (firstPlace === null)
                firstPlace = { rect: at, top: top }
            else if (place(at) !== place(firstPlace.rect) || top !== firstPlace.top)
                faults.push("in " + name + " the list opens at " + place(at) + " on entry " + top
                            + ", in the first mode at " + place(firstPlace.rect) + " on entry " + firstPlace.top)
            selector.popup.close()
            tryCompare(selector.popup, "visible", false)
            faults = faults.concat(secondClickFaults(selector, data.kind.kind + " in " + name))
            var mark = bench.markLink()
            tryVerify(function() { return bench.markArrived(mark) }, kWait, "the link's mark")
            var sent = bench.actingFrames().slice(before.length)
            if (sent.length > 0)
                faults.push("in " + name + " sent to the vehicle: " + sent.join(", "))
            if (fly.askingMode !== "")
                faults.push("in " + name + " the fly view asks for " + fly.askingMode)
        }
        compare(faults, [])
    }

    function test_parameterEditorAboveTheFootStrip_data() {
        return [
            { tag: "1366x768 dark", width: 1366, height: 768, dark: true },
            { tag: "1920x1080 light", width: 1920, height: 1080, dark: false }
        ]
    }

    // All Parameters' editor of a channel's option, whose documented
    // options fill more than the window: the dialog, its value field and
    // its buttons lie in the window above the foot strip, and the options
    // scroll inside the dialog.
    function test_parameterEditorAboveTheFootStrip(data) {
        bench.setScreenSize(data.width, data.height)
        bench.applyTheme(data.dark)
        verify(bench.connectToParams(chooserVehicle), "vehicle started")
        window = makeWindow()
        tryVerify(function() { return bench.downloads() > 0 }, kWait, "parameter download")
        openEntry("allParametrs", 0)
        var page = findChild(config(), "AdvancedImportExport")
        verify(page !== null)
        page.search("RC9_OPTION")
        tryVerify(function() { return page.rows.length > 0 }, kWait)
        var row = page.rows.filter(function(r) { return r.split(",")[0] === "RC9_OPTION" })[0]
        verify(row !== undefined, page.rows.join(" | "))
        page.openEditor(row)
        var dialog = findChild(page, "changeValueDialog")
        tryCompare(dialog, "opened", true, kWait)
        waitForRendering(window.contentItem)
        var box = rectOf(dialog.contentItem.parent)
        var foot = footTop()
        var faults = []
        if (box.y < -0.5 || box.y + box.height > foot + 0.5)
            faults.push("the dialog at " + place(box) + ", the foot strip at " + Math.round(foot))
        var inDialog = ["editName", "editDetailsView", "valueField", "editCancel", "editOk"]
        inDialog.forEach(function(name) {
            var item = findChild(dialog.contentItem, name)
            if (item === null)
                faults.push(name + " not found")
            else if (!inside(rectOf(item), box) || rectOf(item).y + rectOf(item).height > foot + 0.5)
                faults.push(name + " at " + place(rectOf(item)) + " outside the dialog at " + place(box))
        })
        var details = findChild(dialog.contentItem, "editDetails")
        verify(details.text.length > 0)
        compare(faults, [])
        dialog.close()
        tryCompare(dialog, "visible", false)
    }
}
