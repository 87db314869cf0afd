import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import SerialPortLib 1.0
import RPASearchModelLib 1.0
import "../../qml"

// The configuration window in the real root window over the real back end:
// groups and their link rule, the bar's tabs, the search with its recent
// choices and a tampered history, the suggestions, the focus refresh, the
// enterprise link, and every page path the window, the dashboard, the wizard
// and the page index name. A link is stood in for by the link's open flag.
StationCase {
    id: testCase
    name: "ConfigWindow"
    when: windowShown

    property var window: null

    function makeWindow() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        var made = createTemporaryObject(component, testCase)
        verify(made !== null)
        findChild(made, "LoginPage").sendPush()
        tryCompare(made.navBar, "visible", true)
        // The page stack takes no input while it moves pages.
        tryCompare(findChild(made, "mainStackView"), "busy", false)
        return made
    }

    function init() {
        bench.removeSearchHistory()
        MySerialPort.isPortOpen = false
        window = makeWindow()
    }

    function cleanup() {
        MySerialPort.isPortOpen = false
        bench.clearOpenedUrls()
    }

    function config() {
        var item = findChild(window, "RPAStackView")
        verify(item !== null)
        return item
    }

    function pageOnView() {
        var stack = findChild(config(), "configStack")
        return stack.currentItem ? stack.currentItem.objectName : ""
    }

    function waitPage(name) {
        tryVerify(function() { return pageOnView() === name }, 5000, "page " + name + ", not " + pageOnView())
    }

    function waitView(name) {
        tryVerify(function() { return window.getCurrentViewName() === name }, 5000, "view " + name)
    }

    function tabNames() {
        var names = []
        for (var i = 0; i < window.navBar.modelData.length; ++i)
            names.push(window.navBar.modelData[i].name)
        return names
    }

    function pause() {
        wait(Qt.styleHints.mouseDoubleClickInterval + 20)
    }

    function clickGroup(key) {
        pause()
        mouseClick(findChild(config(), "group_" + key))
    }

    function question() {
        return findChild(config(), "configConnectQuestion")
    }

    function typeSearch(text) {
        var field = findChild(config(), "searchField")
        pause()
        mouseClick(field)
        tryVerify(function() { return field.activeFocus })
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
        return field
    }

    function resultNames() {
        var list = findChild(config(), "searchResults")
        var names = []
        for (var i = 0; i < list.count; ++i)
            names.push(list.itemAtIndex(i).name)
        return names
    }

    function test_groups_data() {
        return [
            { tag: "dashboard", needsLink: false, page: "DashBoard", tabs: ["Dashboard"] },
            { tag: "setup", needsLink: true, page: "FimwareSetup", tabs: ["Firmware", "Bootloader"] },
            { tag: "base", needsLink: true, page: "AirFrameTabbar",
              tabs: ["Frame", "Hardware", "Sensors", "RC", "Motor Calibration", "ESC Calibration"] },
            { tag: "advance", needsLink: true, page: "ProtectSetup",
              tabs: ["Protect", "Geofence", "Pump", "Tuning", "External", "Other Parameter"] },
            { tag: "allParametrs", needsLink: true, page: "AdvancedImportExport", tabs: ["Advanced", "Parameters", "Reset"] },
            { tag: "infoSupport", needsLink: false, page: "DroneDetailWin", tabs: ["Drone Details", "Log Analyzer", "Help"] }
        ]
    }

    // Each group opens its first page and hands its pages to the bar; a group
    // that needs the link asks to connect without one, and Cancel goes back.
    function test_groups(data) {
        clickGroup("infoSupport")
        compare(pageOnView(), "DroneDetailWin")
        clickGroup(data.tag)
        if (data.needsLink) {
            tryCompare(question(), "opened", true)
            compare(question().messageDescription, "To proceed with configuration settings, a drone connection is required. Would you like to connect now?")
            compare(pageOnView(), "DroneDetailWin")
            question().cancelButtonClickSignal()
            tryCompare(question(), "visible", false)
            compare(config().groups[config().selectedGroup].key, "infoSupport")
            MySerialPort.isPortOpen = true
            clickGroup(data.tag)
        }
        waitPage(data.page)
        compare(tabNames(), data.tabs)
        compare(window.navBar.navSelectedIndex, 0)
        compare(config().groups[config().selectedGroup].key, data.tag)
    }

    // The Ok of the question opens the connection page; the page on view
    // (the dashboard) keeps its group lit throughout, and after the
    // connection page closes without a link.
    // An end shown on the outcome line leaves the bar's buttons (Connect,
    // the wizard) pressable: the line sits under the bar, inside the window.
    function test_outcomeLineLeavesTheBarFree() {
        var popup = findChild(window, "commandOutcomePopup")
        verify(popup !== null)
        var bar = window.navBar
        var barBottom = bar.mapToItem(null, 0, 0, bar.width, bar.height)
        // Placed as it is when an end shows (a closed popup has no place).
        popup.open()
        tryCompare(popup, "opened", true)
        verify(popup.y >= barBottom.y + barBottom.height,
               "line at " + popup.y + ", bar ends at " + (barBottom.y + barBottom.height))
        verify(popup.y + popup.banner.height <= window.height)
        popup.close()
    }

    function test_questionOkOpensConnectionPage() {
        clickGroup("dashboard")
        waitPage("DashBoard")
        clickGroup("base")
        tryCompare(question(), "opened", true)
        compare(config().groups[config().selectedGroup].key, "dashboard")
        question().okButtonClickSignal()
        var connection = findChild(window, "mainWindowSerialPort")
        tryCompare(connection, "opened", true)
        verify(!question().visible)
        compare(config().groups[config().selectedGroup].key, "dashboard")
        verify(!findChild(config(), "group_base").selected)
        connection.close()
        tryCompare(connection, "visible", false)
        compare(pageOnView(), "DashBoard")
        compare(config().groups[config().selectedGroup].key, "dashboard")
        compare(tabNames(), ["Dashboard"])
    }

    // "base" hands six tabs to the bar; clicking "RC" opens its page and lights the tab.
    function test_baseTabs() {
        MySerialPort.isPortOpen = true
        clickGroup("base")
        waitPage("AirFrameTabbar")
        var tabs = findChild(window.navBar, "navTabs")
        verify(tabs.visible)
        compare(tabNames(), ["Frame", "Hardware", "Sensors", "RC", "Motor Calibration", "ESC Calibration"])
        var rc = findChild(window.navBar, "navTab_3")
        compare(rc.tabName, "RC")
        pause()
        mouseClick(rc)
        waitPage("RcCalibrationSetup")
        compare(window.navBar.navSelectedIndex, 3)
        verify(rc.selected)
        verify(!findChild(window.navBar, "navTab_0").selected)
        compare(findChild(findChild(window, "configStack").currentItem, "pageTitle").text, "RC")
    }

    function test_search_data() {
        return [
            { tag: "GPS", text: "GPS", names: ["Hardware", "Other Parameter", "Dashboard"] },
            { tag: "analyzer", text: "analyzer", names: [] },
            { tag: "log analyser", text: "log analyser", names: ["Log Analyzer"] }
        ]
    }

    function test_search(data) {
        typeSearch(data.text)
        var list = findChild(config(), "searchResults")
        tryCompare(list, "count", data.names.length)
        compare(resultNames(), data.names)
        verify(!findChild(config(), "suggestionList").visible)
        // Nothing found is said in words.
        compare(findChild(config(), "searchNoMatch").visible, data.names.length === 0)
    }

    // The vehicle's parameters are found by name and lead to the parameter
    // list searched for the one chosen; a name the vehicle lacks is said to
    // match nothing.
    function test_searchParameters() {
        verify(bench.connectToParams([["RTL_ALT", 1500], ["RTL_ALT_FINAL", 0], ["RTL_SPEED", 0],
                                      ["FRAME_CLASS", 1]]))
        tryVerify(function() { return MySerialPort.reportedParamNames().indexOf("RTL_SPEED") >= 0
                                      && MySerialPort.reportedParamNames().indexOf("RTL_ALT_FINAL") >= 0 }, 5000)
        typeSearch("RTL_ALT")
        var list = findChild(config(), "searchResults")
        tryCompare(list, "count", 2)
        compare(resultNames(), ["RTL_ALT", "RTL_ALT_FINAL"])
        verify(findChild(list.itemAtIndex(0), "resultKind").visible)
        verify(!findChild(config(), "searchNoMatch").visible)
        pause()
        mouseClick(findChild(config(), "searchResult_0"))
        waitPage("AdvancedImportExport")
        var page = findChild(config(), "configStack").currentItem
        compare(findChild(page, "searchField").text, "RTL_ALT")
        tryVerify(function() { return findChild(page, "row_RTL_ALT") !== null })
        // The vehicle's name is not a page: not kept among the recent ones.
        compare(bench.readSearchHistory(), "")

        typeSearch("RTL_ALTX")
        tryCompare(findChild(config(), "searchNoMatch"), "visible", true)
        compare(list.count, 0)
        bench.disconnectVehicle()
        tryVerify(function() { return MySerialPort.reportedParamNames().length === 0 }, 5000)
    }

    // An empty field lists every page once searched for, and offers the
    // recent choices and the suggestions.
    function test_emptySearchAndHistory() {
        RPASearchModel.searchRPALbl("")
        compare(RPASearchModel.rowCount(), 18)
        MySerialPort.isPortOpen = true
        typeSearch("geofence")
        tryCompare(findChild(config(), "searchResults"), "count", 1)
        pause()
        mouseClick(findChild(config(), "searchResult_0"))
        waitPage("GeoFence")
        compare(findChild(config(), "searchField").text, "")
        verify(!findChild(config(), "searchResults").visible)
        compare(tabNames()[window.navBar.navSelectedIndex], "Geofence")
        var stored = JSON.parse(bench.readSearchHistory())
        compare(stored.length, 1)
        compare(stored[0].name, "Geofence")

        typeSearch("")
        tryCompare(findChild(config(), "searchResults"), "visible", true)
        compare(resultNames(), ["Geofence"])
        var suggestions = findChild(config(), "suggestionList")
        verify(suggestions.visible)
        compare(suggestions.count, 15)
    }

    function test_searchLinkRule_data() {
        return [
            { tag: "Help opens without a link", text: "tutorial", name: "Help", page: "HelpTabbar", asks: false },
            { tag: "Log Analyzer needs the link (the rule names the Analyser)", text: "browse", name: "Log Analyzer", page: "LogAnalysisWin", asks: true },
            { tag: "Frame needs the link", text: "propeller setup", name: "Frame", page: "AirFrameTabbar", asks: true }
        ]
    }

    function test_searchLinkRule(data) {
        typeSearch(data.text)
        tryCompare(findChild(config(), "searchResults"), "count", 1)
        compare(resultNames(), [data.name])
        pause()
        mouseClick(findChild(config(), "searchResult_0"))
        if (data.asks) {
            tryCompare(question(), "opened", true)
            question().cancelButtonClickSignal()
            tryCompare(question(), "visible", false)
            verify(pageOnView() !== data.page)
        } else {
            waitPage(data.page)
        }
        // The choice is remembered either way.
        compare(JSON.parse(bench.readSearchHistory())[0].name, data.name)
    }

    function test_tamperedHistory() {
        bench.writeSearchHistory(JSON.stringify([
            { name: "Evil", path: "file:///tmp/evil.qml" },
            { name: "Help", path: "http://127.0.0.1:9/evil.qml" }
        ]))
        typeSearch("")
        tryCompare(findChild(config(), "searchResults"), "visible", true)
        compare(resultNames(), ["Help"])
        compare(findChild(config(), "searchResult_0").path, "qrc:/HelpSession/HelpTabbar.qml")
        pause()
        mouseClick(findChild(config(), "searchResult_0"))
        waitPage("HelpTabbar")
    }

    function test_suggestions_data() {
        return [
            { tag: "Log Analyser without a link", index: 14, link: false, page: "LogAnalysisWin", asks: false },
            { tag: "Firmware without a link", index: 6, link: false, page: "FimwareSetup", asks: false },
            { tag: "Frame without a link", index: 0, link: false, page: "", asks: true },
            { tag: "Speed with the link", index: 10, link: true, page: "OtherParams", asks: false },
            { tag: "ESC Calibration with the link", index: 13, link: true, page: "EscCalibration", asks: false }
        ]
    }

    function test_suggestions(data) {
        MySerialPort.isPortOpen = data.link
        clickGroup("infoSupport")
        typeSearch("")
        var suggestions = findChild(config(), "suggestionList")
        tryCompare(suggestions, "visible", true)
        pause()
        mouseClick(suggestions.itemAtIndex(data.index))
        if (data.asks) {
            tryCompare(question(), "opened", true)
            question().cancelButtonClickSignal()
            compare(pageOnView(), "DroneDetailWin")
        } else {
            waitPage(data.page)
            verify(!suggestions.visible)
        }
    }

    // Back from the fly view with a link: the dashboard and its tab again.
    function test_focusRefresh() {
        MySerialPort.isPortOpen = true
        clickGroup("infoSupport")
        waitPage("DroneDetailWin")
        window.navBar.handAction("Flyview")
        waitView("Flyview")
        compare(window.navBar.header, "Flight View")
        verify(!findChild(window.navBar, "navTabs").visible)
        window.navBar.handAction("RPAConfig")
        waitView("RPAStackView")
        waitPage("DashBoard")
        compare(tabNames(), ["Dashboard"])
        compare(findChild(window.navBar, "navBarTitle").text, "Skyhold CONFIG")
        verify(findChild(window.navBar, "navTabs").visible)
    }

    function test_enterpriseLink_data() {
        return [
            { tag: "default", stored: null, opened: "https://www.skyhold.example/enterprise" },
            { tag: "configured", stored: "http://127.0.0.1:8080/enterprise", opened: "http://127.0.0.1:8080/enterprise" },
            { tag: "not a web page", stored: "file:///etc/passwd", opened: "https://www.skyhold.example/enterprise" }
        ]
    }

    function test_enterpriseLink(data) {
        bench.resetSettings()
        if (data.stored !== null)
            bench.setKeyedText("enterprisePageUrl", data.stored)
        pause()
        mouseClick(findChild(config(), "enterpriseLink"))
        tryVerify(function() { return bench.openedUrls().length === 1 })
        compare(bench.openedUrls(), [data.opened])
    }
}
