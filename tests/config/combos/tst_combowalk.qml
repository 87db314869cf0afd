import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "qrc:/GenericComp"
import "../ListPlace.js" as ListPlace
import "../../qml/Waits.js" as Waits
import "../../qml"

// Every chooser the QML source declares, found by reading the source
// (BoxScan.h), on the page that shows it on screens of 1366 x 768 and
// 1920 x 1080 (a page in the room the root window leaves it beside the
// settings list and under the navigation bar, a popup in the window), in
// the station's own font, against the simulated vehicle over TCP: as the vehicle's values leave it (a value no
// entry stands for said in words included) and set to its longest entry,
// the text it shows is whole, or cut with an ellipsis and the whole text in
// a tip on the pointer; the box stays inside its page (which clips it) and
// clear of its neighbours; opened with a click, its list lies wholly below
// or above it, and a second click where it is closes the list and picks and
// sends nothing; Return or Space on the highlight its list opened on, or
// on one the pointer left passing over the entries, picks and sends
// nothing; the wheel over a page that scrolls closes the open list with
// nothing picked. The fly view's mode selector of the copter, the plane
// (QuadPlane modes included) and the rover, in listed, unlisted and unknown
// modes, commands nothing but the operator's pick, and its open list closes
// as the vehicle changes mode or the window shrinks. The dashboard's rows
// of vehicle values (the radio channels' functions) are whole and inside
// their panels. A chooser added later is walked without this file being
// edited.
Item {
    id: stage
    width: 1366
    height: 768

    // The vehicle: the names the choosers show, with values no entry of
    // some stands for (a battery monitor and a ground-station failsafe
    // action the lists do not offer), and the radio functions with the
    // longest names of the station's table on the dashboard's channels.
    readonly property var vehicle: [
        ["FRAME_CLASS", 1], ["FRAME_TYPE", 1], ["BATT_MONITOR", 13], ["BATT_CAPACITY", 3300],
        ["BATT_I2C_ADDR", 11], ["BATT_I2C_BUS", 1], ["BATT2_MONITOR", 7], ["BATT2_I2C_ADDR", 12],
        ["BATT2_I2C_BUS", 1], ["CAN_P1_DRIVER", 1], ["CAN_P2_DRIVER", 0], ["CAN_D1_PROTOCOL", 1],
        ["CAN_D2_PROTOCOL", 0], ["CAN_P1_BITRATE", 1000000], ["CAN_P2_BITRATE", 500000],
        ["BATT_FS_LOW_ACT", 2], ["BATT_FS_CRT_ACT", 1], ["FS_GCS_ENABLE", 6], ["BATT_LOW_VOLT", 10.5],
        ["FENCE_ENABLE", 1], ["FENCE_ACTION", 1], ["WP_YAW_BEHAVIOR", 2], ["AHRS_ORIENTATION", 0],
        ["RSSI_TYPE", 2], ["RSSI_CHANNEL", 8], ["FLTMODE1", 5], ["FLTMODE2", 5], ["FLTMODE3", 6],
        ["FLTMODE4", 6], ["FLTMODE5", 9], ["FLTMODE6", 9], ["FS_THR_ENABLE", 1], ["COMPASS_CAL_FIT", 16],
        ["COMPASS_DEV_ID", 97539], ["COMPASS_USE", 1], ["GPS1_TYPE", 9], ["GPS2_TYPE", 2],
        ["SERIAL3_PROTOCOL", 5], ["SERIAL3_BAUD", 115], ["RNGFND1_TYPE", 37], ["RNGFND1_ORIENT", 25],
        ["RNGFND2_TYPE", 37], ["RNGFND2_ORIENT", 0], ["RNGFND3_TYPE", 37], ["RNGFND3_ORIENT", 4],
        ["PRX1_TYPE", 4], ["AVOID_ENABLE", 3], ["AVOID_BEHAVE", 0], ["AUTOTUNE_AXES", 7], ["TUNE", 0],
        ["SPRAY_ENABLE", 1], ["SERVO9_FUNCTION", 22], ["SERVO10_FUNCTION", 23],
        ["RC1_OPTION", 0], ["RC2_OPTION", 0], ["RC3_OPTION", 0], ["RC4_OPTION", 0], ["RC5_OPTION", 0],
        ["RC6_OPTION", 180], ["RC7_OPTION", 154], ["RC8_OPTION", 17], ["RC9_OPTION", 40],
        ["RC10_OPTION", 15], ["RC11_OPTION", 31], ["RC12_OPTION", 0], ["RC13_OPTION", 0],
        ["RC14_OPTION", 0], ["RC15_OPTION", 0], ["RC16_OPTION", 0]
    ]

    // Where a file's choosers are seen, when not on the file made as a page
    // of the window's size: `url` the page that holds them, `props` what it
    // is made with, `open` what brings them into view (from the page made,
    // the item that holds them).
    readonly property var hosts: ({
        "qml/ExternalSensors/ObstacleSensorPage.qml": { props: { side: "rear" } },
        "qml/Setup/FirmwareFlasher/FirmwareChoice.qml": { url: "qrc:/Setup/FirmwareFlasher/FirmwareAutomatic.qml" }
    })

    // The ids the pages made here reach for, as in the root window: the
    // station's font.
    Item {
        id: mainWindowWithStackView
        readonly property string skyholdDefaultFonts: stationFonts.item ? stationFonts.item.defaultFontLoader.name : ""
        Loader {
            id: stationFonts
            source: "qrc:/SkyholdFonts.qml"
        }
    }

    readonly property var sizes: [[1366, 768], [1920, 1080]]
    // The root window's share of its width for the settings list beside a
    // page (MainWindowStackView.sidePanelShare) and the navigation bar's
    // height with its tabs (NavBar.qml).
    readonly property real sidePanelShare: 0.17
    function pageWidth() { return Math.floor(stage.width * (1 - sidePanelShare)) }
    function pageHeight() { return Math.floor(stage.height - StyleGlobalConsts.defaultButtonHeight() * (1.9 + 0.9)) }

    TextMetrics { id: measure }

    Component {
        id: narrowBox
        GenericComboBox {
            x: 20
            y: 20
            width: 90
            model: ["Face next waypoint except RTL", "Never change yaw"]
        }
    }

    StationCase {
        id: walk
        name: "ComboWalk"
        when: windowShown

        // Where the link stopped, for a wait that ran out (made then).
        function linkReport() {
            return bench.linkReport()
        }

        property var page: null

        function initTestCase() {
            bench.applyTheme(false)
            tryVerify(function() { return mainWindowWithStackView.skyholdDefaultFonts !== "" }, 5000, "the station's font")
            verify(bench.connectToParams(vehicle), "vehicle started")
            Waits.until(walk, function() { return MySerialPort.isSerialPortOpen() }, 30000, "link open", linkReport)
            Waits.until(walk, function() { return bench.downloads() > 0 }, 30000, "parameter download", linkReport)
        }

        function cleanupTestCase() {
            bench.disconnectVehicle()
        }

        function cleanup() {
            useScreen([1366, 768])
            bench.setScreenSize(0, 0)
            bringWalkVehicleBack()
        }

        // The window and the screen the theme's sizes follow.
        function useScreen(size) {
            stage.width = size[0]
            stage.height = size[1]
            bench.setScreenSize(size[0], size[1])
        }

        function combos() {
            return bench.combosInSource()
        }

        function where(c) {
            return c.file + ":" + c.line + " " + c.type + " " + (c.objectName || c.id || "(unnamed)")
        }

        // The list of every chooser found, for the record; one without an
        // objectName cannot be found on its page and fails here.
        function test_combosInSource() {
            var found = combos()
            verify(found.length > 0, "no chooser found in the source")
            console.info("Choosers in the QML source (" + found.length + "):\n"
                         + found.map(where).join("\n"))
            var unnamed = found.filter(function(c) { return c.objectName === "" }).map(where)
            compare(unnamed, [], "choosers without an objectName")
        }

        function makePage(file) {
            var host = hosts[file] || {}
            var url = host.url || "qrc:/" + file.substring(4)
            var component = Qt.createComponent(url)
            compare(component.status, Component.Ready, component.errorString())
            var made = {}
            for (var p in host.props)
                made[p] = host.props[p]
            page = createTemporaryObject(component, stage, made)
            verify(page !== null, url)
            if (page.opened === false) {
                // A popup sizes itself in the window.
                page.open()
                tryCompare(page, "opened", true)
            } else {
                page.width = pageWidth()
                page.height = pageHeight()
            }
            // As its container does each time it shows the page.
            if (typeof page.refresh === "function")
                page.refresh()
            return host.open ? host.open(page) : page
        }

        // The chooser's instances on the page: by its objectName, or the
        // names that start with it.
        function instances(root, c) {
            return bench.objectsOf(root, "QQuickComboBox").filter(function(box) {
                return c.namePrefix ? box.objectName.indexOf(c.objectName) === 0 : box.objectName === c.objectName
            })
        }

        // What cuts the text the box shows; "" when nothing does. Shown
        // whole, it fits the box's field; shown cut, the whole text is at
        // hand in the box's tip while the pointer rests on it.
        function cutFault(box) {
            var whole = box.editable ? box.editText : box.displayText
            var field = box.contentItem
            var room = field.width - field.leftPadding - field.rightPadding
            var fits = field.text === whole && field.contentWidth <= room + 1
            if (fits)
                return ""
            return tipFault(box, "comboWholeText", whole, "'" + whole + "' shown as '" + field.text + "' ("
                            + Math.ceil(field.contentWidth) + " px in " + Math.floor(room) + ")")
        }

        // What keeps the whole text from the operator when an item shows it
        // cut: "" when its tip holds it and shows on the pointer.
        function tipFault(owner, tipName, whole, said) {
            var tip = findChild(owner, tipName)
            if (tip === null || tip.text !== whole)
                return said + ", the whole text nowhere"
            mouseMove(owner, owner.width / 2, owner.height / 2)
            // Waited for, not asserted at once: the tip comes after its delay.
            var shown = false
            for (var i = 0; i < 250 && !shown; ++i) {
                shown = tip.visible
                if (!shown)
                    wait(20)
            }
            mouseMove(stage, 1, 1)
            return shown ? "" : said + ", its tip does not show on the pointer"
        }

        // Whether the box stays inside its page (a popup: the window) and
        // clear of the items beside it (an item that holds the whole box, a
        // background, aside).
        function roomFault(box) {
            var room = page.opened === undefined ? page : stage
            var at = box.mapToItem(room, 0, 0)
            if (at.x < -0.5 || at.x + box.width > room.width + 0.5)
                return "reaches past its page (x " + Math.round(at.x) + ", width " + Math.round(box.width)
                        + " in " + Math.round(room.width) + ")"
            var siblings = box.parent ? box.parent.children : []
            for (var i = 0; i < siblings.length; ++i) {
                var s = siblings[i]
                if (s === box || !s.visible || s.width <= 0 || s.height <= 0 || s.opacity === 0)
                    continue
                var holds = s.x <= box.x && s.y <= box.y && s.x + s.width >= box.x + box.width
                        && s.y + s.height >= box.y + box.height
                var meets = s.x < box.x + box.width - 0.5 && box.x < s.x + s.width - 0.5
                        && s.y < box.y + box.height - 0.5 && box.y < s.y + s.height - 0.5
                if (meets && !holds)
                    return "overlaps " + (s.objectName || String(s))
            }
            return ""
        }

        // The same once the page's layouts had their turn: an item just
        // shown (a button that appears with the vehicle's logs) stands where
        // its row puts it only after the row's next layout pass.
        function settledRoomFault(box) {
            var fault = roomFault(box)
            for (var i = 0; i < 50 && fault !== ""; ++i) {
                wait(20)
                fault = roomFault(box)
            }
            return fault
        }

        function longestEntry(box) {
            measure.font = box.font
            var at = -1
            var widest = -1
            for (var i = 0; i < box.count; ++i) {
                measure.text = box.textAt(i)
                if (measure.advanceWidth > widest) {
                    widest = measure.advanceWidth
                    at = i
                }
            }
            return at
        }

        function test_choiceShownWhole_data() {
            var files = {}
            combos().forEach(function(c) {
                if (files[c.file] === undefined)
                    files[c.file] = []
                files[c.file].push(c)
            })
            var rows = []
            for (var f in files)
                sizes.forEach(function(size) {
                    rows.push({ tag: f + ", " + size[0] + " x " + size[1], file: f, combos: files[f], size: size })
                })
            return rows
        }

        // Each chooser of the file, as the vehicle's values leave it and at
        // its longest entry.
        function test_choiceShownWhole(data) {
            useScreen(data.size)
            var root = makePage(data.file)
            var faults = []
            var seen = 0
            data.combos.forEach(function(c) {
                var boxes = instances(root, c)
                if (boxes.length === 0)
                    faults.push(where(c) + ": not found on its page")
                boxes.forEach(function(box) {
                    if (!box.visible)
                        return
                    ++seen
                    var name = box.objectName
                    var fault = cutFault(box) || settledRoomFault(box)
                    if (fault !== "")
                        faults.push(name + " as the vehicle leaves it: " + fault)
                    var longest = longestEntry(box)
                    if (longest < 0)
                        return
                    box.currentIndex = longest
                    fault = cutFault(box) || settledRoomFault(box)
                    if (fault !== "")
                        faults.push(name + " at its longest entry: " + fault)
                })
            })
            verify(seen > 0, data.file + ": no chooser of the file in view")
            compare(faults, [], data.file)
        }

        function test_listBesideItsChooser_data() {
            return test_choiceShownWhole_data()
        }

        // Each chooser of the file, opened with a click: its list lies
        // wholly below or above it and inside the window, and a second
        // click where it is closes the list, picks nothing and sends
        // nothing to the vehicle (ListPlace.js).
        function test_listBesideItsChooser(data) {
            useScreen(data.size)
            var root = makePage(data.file)
            var before = bench.actingFrames()
            var faults = []
            var opened = 0
            var pause = function() { wait(Qt.styleHints.mouseDoubleClickInterval + 20) }
            data.combos.forEach(function(c) {
                instances(root, c).forEach(function(box) {
                    if (!box.visible || !box.enabled || box.count === 0)
                        return
                    ListPlace.bringIntoView(box)
                    var at = ListPlace.rectOf(box)
                    if (at.y < 0 || at.y + at.height > stage.height || at.x < 0 || at.x + at.width > stage.width) {
                        faults.push(box.objectName + " out of the window at " + ListPlace.place(at))
                        return
                    }
                    faults = faults.concat(ListPlace.secondClickFaults(walk, box, { width: stage.width,
                                                                                     bottom: stage.height },
                                                                       box.objectName, pause, 5000))
                    ++opened
                })
            })
            verify(opened > 0, data.file + ": no chooser opened")
            var mark = bench.markLink()
            tryVerify(function() { return bench.markArrived(mark) }, 10000, "the link's mark")
            compare(bench.actingFrames().slice(before.length), [], "sent to the vehicle")
            compare(faults, [], data.file)
        }

        // The ways an opened list is answered that are no pick: Return or
        // Space on the highlight it opened on, or on the one the pointer
        // left by passing over its entries.
        readonly property var noPickWays: [
            { tag: "Return right after opening", key: Qt.Key_Return },
            { tag: "Space right after opening", key: Qt.Key_Space },
            { tag: "Return after the pointer passed over", key: Qt.Key_Return, pointer: true },
            { tag: "Space after the pointer passed over", key: Qt.Key_Space, pointer: true }
        ]

        function pause() { wait(Qt.styleHints.mouseDoubleClickInterval + 20) }

        // Everything the station sent since `before` (acting frames), once
        // all it sent has reached the vehicle.
        function sentSince(before) {
            var mark = bench.markLink()
            tryVerify(function() { return bench.markArrived(mark) }, 10000, "the link's mark")
            return bench.actingFrames().slice(before.length)
        }

        function test_keysOnTheOpenedListPickNothing_data() {
            return test_choiceShownWhole_data().filter(function(r) { return r.size[0] === 1366 })
        }

        // Each chooser of the file, opened with a click, then Return or
        // Space on the highlight the list opened on, or on the one the
        // pointer left passing over the entries: nothing is picked (the
        // entry, the text and the box's touch stay) and nothing is sent.
        function test_keysOnTheOpenedListPickNothing(data) {
            useScreen(data.size)
            var root = makePage(data.file)
            var before = bench.actingFrames()
            var faults = []
            var opened = 0
            data.combos.forEach(function(c) {
                instances(root, c).forEach(function(box) {
                    if (!box.visible || !box.enabled || box.count === 0)
                        return
                    ListPlace.bringIntoView(box)
                    noPickWays.forEach(function(way) {
                        faults = faults.concat(ListPlace.keyAfterOpeningFaults(walk, box, way, box.objectName,
                                                                               pause, 5000))
                    })
                    ++opened
                })
            })
            verify(opened > 0, data.file + ": no chooser opened")
            compare(sentSince(before), [], "sent to the vehicle")
            compare(faults, [], data.file)
        }

        // The scrolling view that holds the item and can move it now, with
        // the way the wheel moves it (a wheel's angle): null where none.
        function scrollerOf(item) {
            for (var at = item.parent; at; at = at.parent) {
                if (at.contentY === undefined || at.flicking === undefined || !at.interactive)
                    continue
                var most = at.contentHeight - at.height
                if (most <= 1)
                    continue
                return { view: at, angle: at.contentY > most / 2 ? 120 : -120 }
            }
            return null
        }

        // A place on the view, clear of the box and of its open list, where
        // the wheel turns the view.
        function wheelPlace(view, box) {
            var area = ListPlace.rectOf(view)
            var list = ListPlace.rectOf(box.popup.contentItem.parent)
            var own = ListPlace.rectOf(box)
            for (var fy = 0.1; fy < 1; fy += 0.1) {
                for (var fx = 0.05; fx < 1; fx += 0.1) {
                    var p = { x: area.x + area.width * fx, y: area.y + area.height * fy, width: 1, height: 1 }
                    if (p.x < stage.width && p.y < stage.height && !ListPlace.overlaps(p, list)
                            && !ListPlace.overlaps(p, own))
                        return p
                }
            }
            return null
        }

        // Each chooser of every file whose page scrolls, opened with a
        // click, then the wheel turned over the page: the page moves and the
        // list closes with nothing picked; a click where the box was lands
        // on the page, not on an entry of the list; nothing is sent.
        function test_pageScrolledUnderAnOpenList() {
            useScreen([1366, 768])
            var rows = test_keysOnTheOpenedListPickNothing_data()
            var before = bench.actingFrames()
            var faults = []
            var scrolled = []
            rows.forEach(function(data) {
                var root = makePage(data.file)
                data.combos.forEach(function(c) {
                    instances(root, c).forEach(function(box) {
                        if (!box.visible || !box.enabled || box.count === 0)
                            return
                        ListPlace.bringIntoView(box)
                        var scroller = scrollerOf(box)
                        if (scroller === null)
                            return
                        scrolled.push(box.objectName)
                        faults = faults.concat(scrollFaults(root, box, scroller))
                    })
                })
                page.destroy()
                page = null
                wait(0)
            })
            console.info("choosers whose page scrolled under their list: " + scrolled.join(" "))
            verify(scrolled.length > 0, "no chooser on a page that scrolls")
            compare(sentSince(before), [], "sent to the vehicle")
            compare(faults, [])
        }

        function scrollFaults(root, box, scroller) {
            var faults = []
            var what = box.objectName
            var choice = ListPlace.choiceOf(box)
            var was = ListPlace.rectOf(box)
            var point = ListPlace.clickPoint(box)
            pause()
            mouseClick(box, point.x, point.y)
            tryCompare(box.popup, "opened", true, 5000, what + " opens")
            var at = wheelPlace(scroller.view, box)
            if (at === null) {
                box.popup.close()
                return [what + ": no place on its page beside its list for the wheel"]
            }
            var contentY = scroller.view.contentY
            mouseWheel(stage, at.x, at.y, 0, scroller.angle)
            tryVerify(function() { return scroller.view.contentY !== contentY }, 5000,
                      what + ": the wheel at " + ListPlace.place(at) + " moves the page (at "
                      + scroller.view.contentY + ")")
            if (box.popup.visible)
                faults.push(what + ": the list stays open while the page moves under it ("
                            + ListPlace.place(ListPlace.rectOf(box.popup.contentItem.parent)) + ")")
            // Where the box was, as the operator clicks it again.
            pause()
            mouseClick(stage, was.x + point.x, was.y + point.y)
            var change = ListPlace.choiceChange(choice, ListPlace.choiceOf(box))
            if (change !== "")
                faults.push(what + ": the click where the box was: " + change)
            // A list the click opened (this box's or another's) is closed
            // as Escape does.
            bench.objectsOf(root, "QQuickComboBox").forEach(function(other) {
                if (other.popup.visible)
                    other.popup.close()
            })
            scroller.view.contentY = contentY
            return faults
        }

        // The walk's vehicle again, after a case that brought another.
        property bool otherVehicle: false
        function bringWalkVehicleBack() {
            if (!otherVehicle)
                return
            otherVehicle = false
            bench.disconnectVehicle()
            verify(bench.connectToParams(vehicle), "vehicle started")
            Waits.until(walk, function() { return MySerialPort.isSerialPortOpen() }, 30000, "link open", linkReport)
            Waits.until(walk, function() { return bench.downloads() > 0 }, 30000, "parameter download", linkReport)
        }

        function connectKind(kind) {
            otherVehicle = true
            bench.disconnectVehicle()
            bench.setNextBanner([kind.banner])
            verify(bench.connectToParams([["FRAME_CLASS", 1], ["FRAME_TYPE", 1]]), "vehicle started")
            Waits.until(walk, function() { return MySerialPort.isSerialPortOpen() }, 30000, "link open", linkReport)
            Waits.until(walk, function() { return bench.downloads() > 0 }, 30000, "parameter download", linkReport)
        }

        // The fly view made as a page, and its mode selector on the
        // vehicle's mode.
        function flyView() {
            var fly = makePage("qml/Flyview/Flyview.qml")
            var selector = findChild(fly, "flightModeSelector")
            verify(selector !== null)
            tryVerify(function() { return fly.shownMode !== "" }, 10000, "the vehicle's mode")
            return fly
        }

        // The vehicle in `mode` (its number), shown by the selector.
        function flyMode(fly, mode) {
            var selector = findChild(fly, "flightModeSelector")
            bench.setVehicleMode(mode)
            verify(bench.beat(1), "a heartbeat in mode " + mode)
            verify(selector.displayText !== "", "mode " + mode + " shown")
            return selector.displayText
        }

        function test_modeSelectorPicksOnlyTheOperatorsEntry_data() {
            return [
                { tag: "copter, armed", kind: { banner: "ArduCopter V4.5.7 (2a3dc4b7)" }, armed: true,
                  unlisted: 12 },
                { tag: "QuadPlane", kind: { banner: "ArduPlane V4.5.7 (2a3dc4b7)" }, unlisted: 25 },
                { tag: "plane initialising", kind: { banner: "ArduPlane V4.5.7 (2a3dc4b7)" }, unlisted: 16 },
                { tag: "rover", kind: { banner: "ArduRover V4.2.3 (1b2c3d4e)" }, unlisted: 16 }
            ]
        }

        // The fly view's mode selector of each kind, in a listed mode, in a
        // mode the list does not offer and in a mode number the station
        // does not know: Return or Space right after opening, or after the
        // pointer passed over the entries, command nothing; nor does a pick
        // of the vehicle's own mode (a click, the arrows); nor does Return
        // after the vehicle changed mode by itself while the list was open
        // (on the highlight it opened on or one the arrows moved). Nothing
        // reaches the vehicle. (A PX4 vehicle's mode is named, not offered:
        // it has no selector.)
        function test_modeSelectorPicksOnlyTheOperatorsEntry(data) {
            useScreen([1366, 768])
            connectKind(data.kind)
            var fly = flyView()
            var selector = findChild(fly, "flightModeSelector")
            if (data.armed) {
                bench.setVehicleArmed(true)
                tryCompare(UIUpdater, "vehicleArmingStatus", "ARMED", 10000)
            }
            var before = bench.actingFrames()
            var faults = []
            var listed = fly.offeredModes[2]
            var modes = [listed, data.unlisted, 99]
            modes.forEach(function(mode) {
                var shown = flyMode(fly, mode)
                noPickWays.forEach(function(way) {
                    faults = faults.concat(ListPlace.keyAfterOpeningFaults(walk, selector, way, "in " + shown,
                                                                           pause, 5000))
                })
            })
            // The operator's own act on the entry of the vehicle's mode: a
            // click on it, or the arrows back onto it and Return. The
            // vehicle is in that mode already: nothing to command.
            var current = flyMode(fly, listed)
            var acts = ["click", "arrows"]
            acts.forEach(function(act) {
                var point = ListPlace.clickPoint(selector)
                pause()
                mouseClick(selector, point.x, point.y)
                tryCompare(selector.popup, "opened", true, 5000)
                var list = selector.popup.contentItem
                if (act === "click") {
                    list.positionViewAtIndex(selector.currentIndex, ListView.Contain)
                    var entry = list.itemAtIndex(selector.currentIndex)
                    verify(entry !== null, "the entry of " + current + " in the list")
                    mouseClick(entry, entry.width / 2, entry.height / 2)
                } else {
                    if (!selector.activeFocus)
                        selector.forceActiveFocus()
                    keyClick(Qt.Key_Down)
                    keyClick(Qt.Key_Up)
                    keyClick(Qt.Key_Return)
                }
                if (selector.popup.visible)
                    selector.popup.close()
                if (selector.displayText !== current)
                    faults.push(act + " on " + current + ": the selector shows " + selector.displayText)
            })
            // The vehicle leaves the mode the list opened in by itself.
            var leaves = [{ tag: "on the opening highlight", downs: 0 }, { tag: "after the arrows", downs: 1 }]
            leaves.forEach(function(leave) {
                var from = flyMode(fly, listed)
                var point = ListPlace.clickPoint(selector)
                pause()
                mouseClick(selector, point.x, point.y)
                tryCompare(selector.popup, "opened", true, 5000)
                if (!selector.activeFocus)
                    selector.forceActiveFocus()
                for (var d = 0; d < leave.downs; ++d)
                    keyClick(Qt.Key_Down)
                var to = fly.offeredModes[4]
                bench.setVehicleMode(to)
                tryCompare(fly, "shownMode", fly.modeList[to], 10000)
                var open = selector.popup.visible
                keyClick(Qt.Key_Return)
                if (selector.popup.visible)
                    selector.popup.close()
                var said = "from " + from + " to " + fly.modeList[to] + " " + leave.tag
                if (open)
                    faults.push(said + ": the list stayed open")
                if (selector.displayText !== fly.modeList[to])
                    faults.push(said + ": the selector shows " + selector.displayText)
            })
            var sent = sentSince(before)
            if (sent.length > 0)
                faults.push("sent to the vehicle: " + sent.join(", "))
            if (fly.askingMode !== "")
                faults.push("the fly view asks for " + fly.askingMode)
            compare(faults, [])
        }

        function test_windowShrinksUnderTheModeList_data() {
            return [
                { tag: "1920x1080 to 1366x768", from: [1920, 1080], to: [1366, 768] },
                { tag: "68 px at 1366x768", from: [1366, 768], to: [1366, 700] }
            ]
        }

        // The fly view filling the window, its mode list open, the window
        // shrinks: the list closes with nothing picked, and a click where
        // the selector is lands on the selector (a list it opens lies beside
        // it); no mode is sent.
        function test_windowShrinksUnderTheModeList(data) {
            useScreen(data.from)
            var fly = flyView()
            fly.width = Qt.binding(function() { return stage.width })
            fly.height = Qt.binding(function() { return stage.height })
            var selector = findChild(fly, "flightModeSelector")
            var shown = selector.displayText
            var before = bench.actingFrames()
            var point = ListPlace.clickPoint(selector)
            pause()
            mouseClick(selector, point.x, point.y)
            tryCompare(selector.popup, "opened", true, 5000)
            useScreen(data.to)
            tryVerify(function() { return stage.Window.window.height === data.to[1] }, 5000,
                      "the window's height (" + stage.Window.window.height + ")")
            var faults = []
            if (selector.popup.visible)
                faults.push("the list stays open in the smaller window at "
                            + ListPlace.place(ListPlace.rectOf(selector.popup.contentItem.parent)))
            pause()
            mouseClick(selector, point.x, point.y)
            if (selector.popup.visible) {
                tryCompare(selector.popup, "opened", true, 5000)
                faults = faults.concat(ListPlace.placeFaults(selector, { width: stage.width, bottom: stage.height },
                                                             "the list opened again"))
                selector.popup.close()
            }
            if (selector.displayText !== shown)
                faults.push("the click at the selector: '" + shown + "' became '" + selector.displayText + "'")
            var sent = sentSince(before)
            if (sent.length > 0)
                faults.push("sent to the vehicle: " + sent.join(", "))
            compare(faults, [])
        }

        // A box its page gives less room than its choice: the choice ends in
        // an ellipsis, whole in the tip on the pointer.
        function test_narrowBoxKeepsTheWholeText() {
            useScreen([1366, 768])
            var box = createTemporaryObject(narrowBox, stage)
            verify(box !== null)
            var whole = box.textAt(0)
            compare(box.displayText, whole)
            verify(box.contentItem.text !== whole, "the box is too narrow for its choice")
            verify(box.contentItem.text.length > 1 && box.contentItem.text.charAt(box.contentItem.text.length - 1) === "\u2026",
                   box.contentItem.text)
            compare(cutFault(box), "")
        }

        function test_dashboardRows_data() {
            return sizes.map(function(size) { return { tag: size[0] + " x " + size[1], size: size } })
        }

        // The dashboard's rows of vehicle values: every text in a panel is
        // whole and inside its panel.
        function test_dashboardRows(data) {
            useScreen(data.size)
            var component = Qt.createComponent("qrc:/DashBoard.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: pageWidth(), height: pageHeight() })
            verify(page !== null)
            var label = findChild(page, "rcCh11")
            verify(label !== null)
            tryVerify(function() { return label.channelLabel.indexOf("Motor Emergency Stop") >= 0 }, 10000,
                      "CH11 says the vehicle's function (" + label.channelLabel + ")")
            var faults = []
            var panels = ["airframePanel", "powerPanel", "sensorsPanel", "externalPanel", "protectPanel",
                          "gpsPanel", "statusPanel", "rcPanel"]
            panels.forEach(function(name) {
                var panel = findChild(page, name)
                verify(panel !== null, name)
                bench.objectsOf(panel, "QQuickText").forEach(function(t) {
                    if (!t.visible || t.text === "" || t.text === " ")
                        return
                    var at = t.mapToItem(panel, 0, 0)
                    var right = at.x + Math.min(t.width > 0 ? t.width : t.contentWidth, t.contentWidth)
                    var said = name + ": '" + t.text + "'"
                    if (right > panel.width + 0.5)
                        faults.push(said + " reaches past its panel (" + Math.round(right) + " of "
                                    + Math.round(panel.width) + ")")
                    else if (at.y + t.height > panel.height + 0.5)
                        faults.push(said + " lies below its panel")
                    else if (t.truncated) {
                        var fault = tipFault(t.parent, "wholeText", t.text, said + " is cut")
                        if (fault !== "")
                            faults.push(fault)
                    }
                })
            })
            compare(faults, [])
        }

        // Pictures of the pages with choosers and of the dashboard, at two
        // screen sizes in both themes, for a person to look at (when
        // SKYHOLD_SHOT_DIR is set).
        function test_zz_shots() {
            if (!bench.hasShotDir())
                skip("SKYHOLD_SHOT_DIR not set")
            var files = test_choiceShownWhole_data().filter(function(r) { return r.size[0] === 1366 })
                                                   .map(function(r) { return r.file })
            files.push("qml/DashBoard.qml")
            for (var s = 0; s < sizes.length; ++s) {
                useScreen(sizes[s])
                for (var t = 0; t < 2; ++t) {
                    bench.applyTheme(t === 1)
                    files.forEach(function(file) {
                        makePage(file)
                        wait(300)
                        bench.shoot(stage.Window.window, "combo-" + file.substring(4).replace(/\//g, "-")
                                    + "-" + sizes[s][0] + "-" + (t === 1 ? "dark" : "light"))
                        page.destroy()
                        wait(50)
                    })
                }
            }
            bench.applyTheme(false)
        }
    }
}
