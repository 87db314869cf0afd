import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import "../../qml"

// The firmware pages as the root window reaches them: Setup → Firmware's
// automatic Flash opens the root window's upgrade dialog, which flashes the
// catalogue's build for the board into the simulated bootloader; the manual
// tab opens it in manual mode; Setup → Bootloader opens the flash dialog.
StationCase {
    id: testCase
    name: "FirmwareSetup"
    when: windowShown

    property var window: null

    function initTestCase() {
        firmwareRig.prepareController()
        tryVerify(function() { return firmwareRig.catalogueReady() }, 30000)
    }

    function init() {
        firmwareRig.unplug()
        makeWindow()
    }

    function makeWindow() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
        tryCompare(findChild(window, "mainStackView"), "busy", false)
    }

    function cleanup() {
        firmwareRig.setScreenSize(0, 0)
        firmwareRig.applyTheme(false)
        var dialogs = ["firmwareUpgradeDialog", "flashFirmwareDialog"]
        for (var i = 0; i < dialogs.length; ++i) {
            var dialog = findChild(window, dialogs[i])
            if (dialog && dialog.visible)
                dialog.close()
        }
        firmwareRig.unplug()
    }

    function pause() {
        wait(Qt.styleHints.mouseDoubleClickInterval + 20)
    }

    // The setup group's page of the tab, as the search's suggestion opens it
    // (the group itself first asks for a link).
    function openSetupTab(tab, objectName) {
        var config = findChild(window, "RPAStackView")
        verify(config.openWithRule("Setup/FirmwareFlasher/FimwareSetup.qml", false))
        window.navBar.selectTab(tab)
        var stack = findChild(window, "configStack")
        tryVerify(function() { return stack.currentItem && stack.currentItem.objectName === objectName })
        return stack.currentItem
    }

    function logText(session) {
        return session.statusLog.plainText
    }

    function waitLog(session, part) {
        tryVerify(function() { return logText(session).indexOf(part) >= 0 }, 30000,
                  "log lacks: " + part + "\n" + logText(session) + "\nevents: " + firmwareRig.events())
    }

    // At the sizes operators use, in both themes; the log shows its lines
    // and ends in sight on the outcome.
    function test_automaticFlashThroughTheRootDialog_data() {
        return [{ tag: "1366x768 light", width: 1366, height: 768, dark: false },
                { tag: "1366x768 dark", width: 1366, height: 768, dark: true },
                { tag: "1920x1080 light", width: 1920, height: 1080, dark: false },
                { tag: "1920x1080 dark", width: 1920, height: 1080, dark: true }]
    }
    function test_automaticFlashThroughTheRootDialog(data) {
        firmwareRig.setScreenSize(data.width, data.height)
        firmwareRig.applyTheme(data.dark)
        // A window laid out for that size.
        window.destroy()
        makeWindow()
        var page = openSetupTab(0, "FimwareSetup")
        var flash = findChild(page, "firmwareModeFlash")
        verify(flash !== null)
        pause()
        mouseClick(flash)
        var dialog = findChild(window, "firmwareUpgradeDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.mode, 0)
        var session = dialog.session
        compare(session.modePage.objectName, "firmwareAutomatic")

        var before = firmwareRig.noBoardCount
        tryVerify(function() { return firmwareRig.noBoardCount > before }, 10000)
        verify(firmwareRig.plugBoard("CubeBlack-BL"))
        waitLog(session, "Connected to bootloader:")
        var choice = findChild(session.modePage, "firmwareChoice")
        tryCompare(choice.combo, "count", 3)
        var flashButton = findChild(session, "flashButton")
        tryCompare(flashButton, "enabled", true)
        mouseClick(flashButton)
        waitLog(session, "Upgrade complete")
        verify(firmwareRig.flashHolds("CubeBlack"))
        // The newest line in sight, with room for several before it.
        var bar = session.statusLog.logScrollBar
        tryVerify(function() { return bar.size >= 1 || bar.position + bar.size >= 0.999 }, 5000,
                  "log at " + bar.position + " of " + bar.size)
        // A line with its mark takes about twice the text's size.
        var lineHeight = findChild(session, "firmwareLogText").font.pixelSize * 2
        verify(session.statusLog.logHeight >= 7 * lineHeight, "log " + session.statusLog.logHeight + " high in " + dialog.height)
        verify(dialog.y >= 0 && dialog.y + dialog.height <= window.height, "dialog within the window")
        firmwareRig.screenshot(dialog.contentItem, "firmware-automatic-" + data.tag.replace(/ /g, "-"))
    }

    function test_manualTabOpensTheManualMode() {
        var page = openSetupTab(0, "FimwareSetup")
        var modes = findChild(page, "firmwareModes")
        pause()
        mouseClick(findChild(modes, "tab_1"))
        tryVerify(function() { return findChild(page, "firmwareManualMode") !== null })
        pause()
        mouseClick(findChild(findChild(page, "firmwareManualMode"), "firmwareModeFlash"))
        var dialog = findChild(window, "firmwareUpgradeDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.mode, 1)
        tryCompare(dialog.session.modePage, "objectName", "firmwareManual")
    }

    function test_bootloaderOpensItsFlashDialog() {
        var page = openSetupTab(1, "BootloaderSetup")
        pause()
        mouseClick(findChild(page, "bootloaderFlashButton"))
        var dialog = findChild(window, "flashFirmwareDialog")
        tryCompare(dialog, "opened", true)
        verify(dialog.session !== null)
        compare(findChild(dialog.session, "pageTitle").text, "Flash Firmware")
    }

    // Without a link the bootloader update asks to connect and sends nothing.
    function test_bootloaderUpdateWantsALink() {
        MySerialPort.isPortOpen = false
        var page = openSetupTab(1, "BootloaderSetup")
        pause()
        mouseClick(findChild(page, "bootloaderUpdateButton"))
        var question = findChild(page, "bootloaderNotConnected")
        tryCompare(question, "opened", true)
        question.cancelButtonClickSignal()
        tryCompare(question, "visible", false)
        compare(page.updateState, "")
    }
}
