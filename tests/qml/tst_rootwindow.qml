import QtQuick 2.15
import QtTest 1.15
import HandleMavlinkResponseLib 1.0
import LocalStringsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import WriteEffectsLib 1.0

StationCase {
    id: testCase
    name: "RootWindow"
    when: windowShown

    property var window: null

    function init() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
    }

    function cleanup() {
        MySerialPort.isPortOpen = false
    }

    function stack() {
        return findChild(window, "mainStackView")
    }

    function navAction(name) {
        return findChild(window.navBar, "navAction_" + name)
    }

    function test_windowShowsTitleAndLoginFirst() {
        compare(window.title, "Skyhold CONFIG - Disconnected")
        compare(window.getCurrentViewName(), "LoginPage")
        compare(findChild(findChild(window, "LoginPage"), "pageTitle").text, "Skyhold CONFIG")
        verify(!window.navBar.visible)
        compare(String(window.color), "#fafafa")
        verify(window.skyholdDefaultFonts.length > 0)
    }

    function test_navigationEntries_data() {
        return [
            { tag: "SWUpdate", caption: "", shown: false, picture: "updateClockwise.png" },
            { tag: "Wizard", caption: "Wizard", shown: true, picture: "vizIcn.png" },
            { tag: "Connect", caption: "Connect", shown: true, picture: "disconnect-icon.png" },
            { tag: "Flyview", caption: "Flyview", shown: true, picture: "flyView1.png" },
            { tag: "RPAConfig", caption: "RPAConfig", shown: false, picture: "Configuration.png" },
            { tag: "Notification", caption: "Notification", shown: true, picture: "droneLog.png" },
            { tag: "Profile", caption: "Profile", shown: true, picture: "profileImg.png" }
        ]
    }

    function test_navigationEntries(data) {
        window.navBar.visible = true
        var entry = navAction(data.tag)
        verify(entry !== null, data.tag)
        compare(entry.caption, data.caption)
        compare(entry.visible, data.shown)
        var icon = entry.children[0].children[0]
        compare(String(icon.source), "qrc:/assets/GCSDarkTheme/" + data.picture)
        if (data.shown)
            compare(icon.status, Image.Ready)
    }

    function test_vehicleChecksumTextIsShownAsPlainText() {
        HandleMavlinkResponse.firmwareChecksum("<b>Checksum failed</b>: <img src='x'>ABC")
        var box = findChild(window, "generalGlobalMessageBox")
        tryCompare(box, "visible", true)
        var text = findChild(box.contentItem, "messageDescriptionText")
        verify(text !== null)
        compare(text.getText(0, text.length),
                "<b>Checksum verification failed</b> :\n<img src='x'>ABC")
    }

    // A reboot that took the link with it leaves nothing between the
    // operator and Connect while the station waits for the vehicle: the
    // wait is said on the outcome line, and a click on Connect opens the
    // connection dialog.
    function test_rebootWaitLeavesConnectWithinReach() {
        window.navBar.visible = true
        MySerialPort.manualRebootSignal()
        var dialog = findChild(window, "mainWindowSerialPort")
        verify(dialog !== null)
        verify(!dialog.visible)
        var entry = navAction("Connect")
        verify(entry !== null)
        mouseClick(entry)
        tryCompare(dialog, "visible", true)
        dialog.close()
        tryCompare(dialog, "visible", false)
    }

    // A write the one write held back for want of a consent is asked about
    // in the station's own box, whichever page made it; its words are shown
    // as plain text.
    function test_heldWriteAsked() {
        var question = "BATT_MONITOR = 0 turns off <b>the battery monitor</b> (BATT_MONITOR). Send it all the same?"
        WriteEffects.consentWanted(question)
        var box = findChild(window, "writeConsentQuestion")
        tryCompare(box, "visible", true)
        compare(box.messageDescription, question)
        verify(box.plainDescription)
        box.cancelButtonClickSignal()
        tryCompare(box, "visible", false)
        compare(WriteEffects.heldQuestion(), "")
    }

    function test_loginLeadsToConfigurationWindow() {
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
        compare(window.getCurrentViewName(), "RPAStackView")
        compare(findChild(window.navBar, "navBarTitle").text, "Skyhold CONFIG")
        compare(findChild(window.navBar, "navBarSubTitle").text, "for Ox++")
    }

    function test_flyviewWithoutLinkAsksToConnect() {
        window.navBar.visible = true
        var question = findChild(window.navBar, "serialPortNotConnectedMessage")
        verify(!question.visible)
        window.navBar.handAction("Flyview")
        tryCompare(question, "visible", true)
        compare(question.messageDescription, "Drone is not connected! Do you want to connect the drone?")
        compare(window.getCurrentViewName(), "LoginPage")
    }

    function test_linkMonitorShowsClosedLink() {
        window.navBar.setConnectIcon("connect-icon.png")
        window.serialPortStatus = " - Connected"
        window.refreshLinkStatus()
        compare(window.serialPortStatus, " - Disconnected")
        compare(window.title, "Skyhold CONFIG - Disconnected")
        compare(String(navAction("Connect").children[0].children[0].source),
                "qrc:/assets/GCSDarkTheme/disconnect-icon.png")
        compare(window.vehicalBatt.slice(-2), " V")

        // Each value with its own unit; an unknown charge (-1, read as 65535) is "--".
        var before = UIUpdater.sysBatteryRemaining
        var cases = [[42, "42 %"], [0, "0 %"], [100, "100 %"], [65535, "--"]]
        for (var i = 0; i < cases.length; ++i) {
            UIUpdater.sysBatteryRemaining = cases[i][0]
            window.refreshLinkStatus()
            compare(window.currentBatteryRemainStatus, cases[i][1])
        }
        UIUpdater.sysBatteryRemaining = before
        compare(window.currentBatteryInAmpereStatus.slice(-2), " A")
    }

    // Repeated clicks uncover the pages already there instead of stacking
    // copies of them.
    function test_barDoesNotStackCopiesOfPages_data() {
        return [
            { tag: "fly view twice", actions: ["Flyview", "Flyview"], depth: 2, view: "Flyview" },
            { tag: "back to configuration", actions: ["Flyview", "RPAConfig"], depth: 1, view: "RPAStackView" },
            { tag: "configuration twice", actions: ["RPAConfig", "RPAConfig"], depth: 1, view: "RPAStackView" }
        ]
    }

    function test_barDoesNotStackCopiesOfPages(data) {
        MySerialPort.isPortOpen = true
        findChild(window, "LoginPage").sendPush()
        tryCompare(stack(), "busy", false)
        var configuration = stack().currentItem
        for (var i = 0; i < data.actions.length; ++i) {
            window.navBar.handAction(data.actions[i])
            tryCompare(stack(), "busy", false)
        }
        compare(stack().depth, data.depth)
        compare(window.getCurrentViewName(), data.view)
        compare(stack().get(0), configuration)
    }

    // The login page outlives the login: the bar's software-update entry
    // reaches it and logout brings the same page back.
    function test_loginPageComesBackAtLogout() {
        var login = findChild(window, "LoginPage")
        login.sendPush()
        tryCompare(stack(), "busy", false)
        compare(window.getCurrentViewName(), "RPAStackView")
        compare(stack().login, login)
        window.navBar.swUpdateVisible()
        window.navBar.handAction("SWUpdate")

        findChild(window.navBar, "logOutMessagebox").okButtonClickSignal()
        tryCompare(stack(), "busy", false)
        compare(stack().currentItem, login)
        compare(stack().depth, 1)
        verify(!window.navBar.visible)
    }
    // A settings file the operator filled, replaced at the start by the
    // defaults (another build's, another shape): the next window says so
    // once, naming the file, the kept copy and what went back to its
    // default (by name, never a value); a window after it says nothing.
    function test_replacedSettingsSaidOnceInTheWindow_data() {
        return [
            { tag: "other build", kind: "other build", names: "cloudHost, cloudPort, installerPublicKey",
              key: "settingsReplacedOtherBuild" },
            { tag: "other shape", kind: "other shape", names: "", key: "settingsReplacedOtherShape" }
        ]
    }
    function test_replacedSettingsSaidOnceInTheWindow(data) {
        verify(settingsBench.startWith(data.kind))
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        var started = createTemporaryObject(component, testCase)
        verify(started !== null)
        var box = findChild(started, "settingsReplacedMessage")
        tryCompare(box, "opened", true)
        var shown = findChild(box, "messageDescriptionText").text
        var head = LocalStrings.getLocalTextValue(data.key)
        verify(shown.indexOf(head.substring(0, head.indexOf("%1"))) === 0, shown)
        verify(shown.indexOf(settingsBench.settingsPath()) >= 0, shown)
        verify(shown.indexOf(settingsBench.keptCopy()) >= 0, shown + " / " + settingsBench.keptCopy())
        if (data.names !== "")
            verify(shown.indexOf(data.names) >= 0, shown)
        verify(shown.indexOf(settingsBench.keyText()) < 0, shown)
        box.okButtonClickSignal()
        tryCompare(box, "visible", false)
        // Said once: the next window, which would show it as it is made,
        // has nothing to say.
        var next = createTemporaryObject(component, testCase)
        verify(!findChild(next, "settingsReplacedMessage").visible)
        settingsBench.removeAll()
    }
}
