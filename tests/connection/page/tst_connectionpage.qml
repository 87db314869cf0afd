import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import BluetoothLinkLib 1.0
import "../Driver.js" as Driver
import "../../qml"

// The connection page and its advanced panel in the real root window over
// the real back end: each kind's fields, the serial choices handed over,
// the advanced Save, the download progress and its end on a link error,
// Bluetooth scanning through the fakes, and the host and port checks.
StationCase {
    id: testCase
    name: "ConnectionPage"
    when: windowShown

    property var window: null
    readonly property int kWait: 10000

    function init() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
    }

    function cleanup() {
        bench.releaseLinkSettingsStore()
        MySerialPort.closeSerialPort(0)
        bench.stopVehicle()
        bench.setAdapterPresent(true)
    }

    // Another program stopped while judging the link settings store: the
    // window still comes, and the connection page says why the settings are
    // not kept this session.
    function test_heldSettingsStoreIsSaid() {
        openPage()
        compare(child("settingsStoreProblem").visible, false)
        var holds = false
        window.destroy()
        tryVerify(function() { return holds || (holds = bench.holdLinkSettingsStore()) }, kWait,
                  "the store let go by the window")
        window = createTemporaryObject(Qt.createComponent("qrc:/MainWindowStackView.qml"), testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
        openPage()
        var line = child("settingsStoreProblem")
        verify(line.visible)
        verify(line.text.indexOf("The link settings are not kept this session: gcs31.db") === 0, line.text)
        verify(line.text.indexOf("held by another program") >= 0, line.text)
    }

    function page() {
        return findChild(window, "mainWindowSerialPort")
    }

    function child(name) {
        return Driver.child(testCase, window, name)
    }

    function openPage() {
        Driver.openPage(testCase, window)
    }

    function chooseKind(kind) {
        var chooser = child("kindSelector")
        chooser.currentIndex = kind
        chooser.activated(kind)
        compare(page().selectedInterface, kind)
        compare(MySerialPort.getInterFace(), kind)
    }

    function typeInto(rect, text) {
        Driver.typeInto(testCase, rect, text)
    }

    function test_kindFields_data() {
        return [
            { tag: "serial", kind: 0, shown: "serialFields", title: "Serial Port" },
            { tag: "tcp", kind: 1, shown: "networkFields", title: "Host address", port: "Remote port" },
            { tag: "udp", kind: 2, shown: "networkFields", title: "Host address", port: "Listening port" },
            { tag: "bluetooth", kind: 3, shown: "bluetoothFields", title: "" }
        ]
    }

    function test_kindFields(data) {
        openPage()
        compare(findChild(page(), "pageTitle").text, "Connect to Device")
        compare(child("kindSelector").model, ["Serial", "TCP", "UDP", "Bluetooth"])
        chooseKind(data.kind)
        var groups = ["serialFields", "networkFields", "bluetoothFields"]
        for (var i = 0; i < groups.length; ++i)
            compare(child(groups[i]).visible, groups[i] === data.shown, groups[i])
        if (data.kind === 1 || data.kind === 2) {
            compare(child("mainTcpsettingsRect").titleText, "Host address")
            compare(child("portTextRect").titleText, data.port)
            compare(child("mainTcpsettingsRect").maximumLength, 20)
            compare(child("portTextRect").maximumLength, 20)
        }
        if (data.kind === 0) {
            compare(child("baudRateSelector").model, ["9600", "19200", "38400", "57600", "115200"])
            compare(child("flowControlSelector").model, ["None", "RTS/CTS", "XON/XOFF"])
            compare(child("parity_none").textBtn, "None")
            compare(child("dataBits8").text, "8")
        }
        if (data.kind === 3)
            compare(child("scanButton").text, "Scan Bluetooth Devices")
        compare(child("advanceSettingsLink").text, "Advance Settings")
        compare(child("connectButton").text, "Connect")
        compare(child("disconnectButton").text, "Disconnect")
    }

    // The kind the link manager holds is the one the page shows when opened.
    function test_openingShowsTheLinkKind() {
        MySerialPort.setInterFace(2)
        openPage()
        compare(page().selectedInterface, 2)
        compare(child("kindSelector").currentIndex, 2)
        verify(child("networkFields").visible)
        compare(child("portTextRect").text, String(MySerialPort.getHostPort()))
    }

    function test_serialChoices_data() {
        return [
            { tag: "6 bits, no parity, no flow", bits: 6, parity: "parity_none", parityValue: 0, flow: 0, baud: 0 },
            { tag: "7 bits, even, RTS/CTS", bits: 7, parity: "parity_even", parityValue: 2, flow: 1, baud: 2 },
            { tag: "8 bits, odd, XON/XOFF", bits: 8, parity: "parity_odd", parityValue: 3, flow: 2, baud: 4 }
        ]
    }

    // The data bits, parity and flow control reach the link settings as the
    // values of the serial port library, the baud as its text.
    function test_serialChoices(data) {
        var path = bench.startPtyVehicle()
        verify(path !== "")
        openPage()
        chooseKind(0)
        tryCompare(child("serialPortSelector"), "count", 1)
        compare(child("serialPortSelector").currentComboboxText, path + " (Simulated vehicle)")
        mouseClick(child("dataBits" + data.bits))
        mouseClick(child(data.parity))
        compare(page().dataBit, data.bits)
        compare(page().parity, data.parityValue)
        verify(child("dataBits" + data.bits).isActive)
        child("flowControlSelector").currentIndex = data.flow
        child("baudRateSelector").currentIndex = data.baud
        mouseClick(child("connectButton"))
        var choice = bench.serialChoice()
        compare(choice.portName, path)
        compare(choice.dataBits, data.bits)
        compare(choice.parity, data.parityValue)
        compare(choice.flowControl, data.flow)
        compare(choice.baudRate, [9600, 19200, 38400, 57600, 115200][data.baud])
        verify(MySerialPort.isSerialPortOpen())
    }

    // A port the system does not list (a pseudo-terminal) is typed.
    function test_typedSerialPort() {
        var path = bench.startPtyVehicle(false)
        verify(path !== "")
        openPage()
        chooseKind(0)
        var ports = child("serialPortSelector")
        compare(ports.count, 0)
        Driver.pause(testCase)
        mouseClick(ports, ports.width * 0.3, ports.height / 2)
        tryVerify(function() { return ports.contentItem.activeFocus })
        for (var i = 0; i < path.length; ++i)
            keyClick(path[i])
        compare(ports.currentComboboxText, path)
        mouseClick(child("connectButton"))
        compare(bench.serialChoice().portName, path)
        verify(MySerialPort.isSerialPortOpen())
        verify(bench.linkOpen())
    }

    function test_ratePreselection_data() {
        return [
            { tag: "attitude", name: "attitudeCombobox", chosen: "4",
              entries: ["-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "50", "100"] },
            { tag: "position", name: "positionCombobox", chosen: "3",
              entries: ["-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "50", "100"] },
            { tag: "mode/status", name: "modeStatusCombobox", chosen: "2",
              entries: ["-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "25", "35", "50"] },
            { tag: "rc", name: "rcCombobox", chosen: "2",
              entries: ["-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "25", "35", "50"] },
            { tag: "sensors", name: "sensorCombobox", chosen: "2",
              entries: ["-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "25", "50", "100"] }
        ]
    }

    function test_ratePreselection(data) {
        openPage()
        mouseClick(child("advanceSettingsLink"))
        tryCompare(child("serialPortAdvancedSettings"), "opened", true)
        var chooser = child(data.name)
        compare(chooser.chooser.model, data.entries)
        compare(chooser.currentText, data.chosen)
    }

    function test_advancedSave_data() {
        return [
            { tag: "0", typed: "0", taken: false },
            { tag: "181", typed: "181", taken: false },
            { tag: "empty", typed: "", taken: false },
            { tag: "abc", typed: "abc", taken: false },
            { tag: "30", typed: "30", taken: true },
            { tag: "180", typed: "180", taken: true },
            { tag: "1", typed: "1", taken: true }
        ]
    }

    // The disconnection time is 1 to 180 s; anything else is refused with
    // the range message and nothing is stored.
    function test_advancedSave(data) {
        openPage()
        mouseClick(child("advanceSettingsLink"))
        var panel = child("serialPortAdvancedSettings")
        tryCompare(panel, "opened", true)
        var box = child("telemTimeOutBox")
        compare(box.titleText, "Disconnection Time")
        compare(box.rangeText, "[Min 1 - Max 180 sec] ")
        compare(box.maximumLength, 4)
        compare(box.text, String(MySerialPort.getTelemTimeOut()))
        // A stored value that differs from every one typed here.
        MySerialPort.setTelemTimeOut(17)
        var before = bench.storedDisconnectTime()
        compare(before, 17)
        box.text = data.typed
        mouseClick(child("advancedSave"))
        var message = child("telemRangeMessage")
        if (data.taken) {
            tryCompare(panel, "opened", false)
            compare(bench.storedDisconnectTime(), Number(data.typed))
            verify(!message.visible)
        } else {
            tryCompare(message, "visible", true)
            compare(message.messageDescription, "Please enter time in between 1 to 180 sec.")
            compare(bench.storedDisconnectTime(), before)
            verify(panel.opened)
            message.hide()
        }
    }

    // The download's progress as a whole-number percentage; a link error
    // closes the link and ends the progress.
    function test_progressTextAndLinkError() {
        var port = bench.startTcpVehicle()
        bench.stallDownload(3, 8)
        openPage()
        chooseKind(1)
        typeInto(child("mainTcpsettingsRect"), "127.0.0.1")
        typeInto(child("portTextRect"), String(port))
        mouseClick(child("connectButton"))
        var progress = child("connectionProgress")
        tryCompare(progress, "opened", true)
        tryCompare(page(), "opened", false)
        compare(findChild(progress, "progressDescription").text, "Please wait while downloading parameters.")
        tryCompare(progress, "percentText", "37%", kWait)
        verify(MySerialPort.isSerialPortOpen())

        MySerialPort.commLinkError()
        verify(!MySerialPort.isSerialPortOpen())
        verify(!bench.linkOpen())
        compare(MySerialPort.getSerialPortParamFlag(), 0)
        tryCompare(progress, "opened", false)
        verify(!progress.running)
    }

    // A TCP port where nothing listens: the open fails, the page says so,
    // nothing counts as open and Connect works again for a listening vehicle.
    function test_tcpPortRefused() {
        var closed = bench.closedTcpPort()
        verify(closed > 0)
        openPage()
        chooseKind(1)
        typeInto(child("mainTcpsettingsRect"), "127.0.0.1")
        typeInto(child("portTextRect"), String(closed))
        mouseClick(child("connectButton"))
        var message = child("unableToConnectMessage")
        tryCompare(message, "visible", true, kWait)
        // The text names the link that failed.
        compare(message.messageDescription, "Unable to connect the TCP link.")
        verify(!MySerialPort.isSerialPortOpen())
        verify(!bench.linkOpen())
        var progress = child("connectionProgress")
        tryCompare(progress, "visible", false)
        message.hide()
        tryCompare(message, "visible", false)

        var port = bench.startTcpVehicle()
        openPage()
        verify(child("connectButton").enabled)
        typeInto(child("portTextRect"), String(port))
        mouseClick(child("connectButton"))
        tryVerify(function() { return bench.missingParameter() === "" && bench.stationParamCount() > 0 }, kWait)
        verify(MySerialPort.isSerialPortOpen())
        verify(bench.linkOpen())
    }

    // The cancel of the progress asks first; keeping the link runs the
    // completion step, which closes a link without parameters.
    function test_progressCancelAsks() {
        var port = bench.startTcpVehicle()
        bench.stallDownload(1, 4)
        openPage()
        chooseKind(1)
        typeInto(child("mainTcpsettingsRect"), "127.0.0.1")
        typeInto(child("portTextRect"), String(port))
        mouseClick(child("connectButton"))
        var progress = child("connectionProgress")
        tryCompare(progress, "percentText", "25%", kWait)
        mouseClick(findChild(progress, "progressCancel"))
        var question = child("disconnectQuestion")
        tryCompare(question, "visible", true)
        compare(question.messageDescription, "Are you sure you want to disconnect ?")
        question.okButtonClickSignal()
        verify(!MySerialPort.isSerialPortOpen())
        tryCompare(progress, "opened", false)
    }

    function test_badHostOrPort_data() {
        return [
            { tag: "port 70000", host: "127.0.0.1", port: "70000", text: "Please enter a port between 1 and 65535." },
            { tag: "port 0", host: "127.0.0.1", port: "0", text: "Please enter a port between 1 and 65535." },
            { tag: "port empty", host: "127.0.0.1", port: "", text: "Please enter a port between 1 and 65535." },
            { tag: "port letters", host: "127.0.0.1", port: "abc", text: "Please enter a port between 1 and 65535." },
            { tag: "host empty", host: "", port: "5760", text: "Please enter the host address." },
            { tag: "host blank", host: "   ", port: "5760", text: "Please enter the host address." }
        ]
    }

    // A bad host or port is named and nothing is opened.
    function test_badHostOrPort(data) {
        openPage()
        chooseKind(1)
        var before = MySerialPort.getHostPort()
        child("mainTcpsettingsRect").text = data.host
        child("portTextRect").text = data.port
        mouseClick(child("connectButton"))
        var message = child("inputMessage")
        tryCompare(message, "visible", true)
        compare(message.messageDescription, data.text)
        verify(!MySerialPort.isSerialPortOpen())
        verify(!bench.linkOpen())
        compare(MySerialPort.getHostPort(), before)
        message.hide()
    }

    // The port box keeps what is typed ("1e999" does not become 1999);
    // Connect takes only a port and opens nothing else.
    function test_portBoxKeepsWhatIsTyped_data() {
        return [{ tag: "letters", text: "14a5x50" }, { tag: "exponent", text: "1e999" }, { tag: "above", text: "99999" },
                { tag: "fraction", text: "5760.5" }]
    }

    function test_portBoxKeepsWhatIsTyped(data) {
        openPage()
        chooseKind(2)
        var before = MySerialPort.getHostPort()
        typeInto(child("mainTcpsettingsRect"), "127.0.0.1")
        var box = child("portTextRect")
        typeInto(box, data.text)
        compare(box.text, data.text)
        mouseClick(child("connectButton"))
        var message = child("inputMessage")
        tryCompare(message, "visible", true)
        compare(message.messageDescription, "Please enter a port between 1 and 65535.")
        compare(box.text, data.text)
        verify(!MySerialPort.isSerialPortOpen())
        compare(MySerialPort.getHostPort(), before)
        message.hide()
    }

    function test_scanWithoutAdapter() {
        bench.setAdapterPresent(false)
        openPage()
        chooseKind(3)
        mouseClick(child("scanButton"))
        var message = child("bluetoothStatusMessage")
        tryCompare(message, "visible", true)
        compare(message.messageDescription, "Please turn on bluetooth connection.")
        verify(!child("bluetoothDeviceList").visible)
        message.hide()
    }

    // Names come from any device nearby: shown as the characters they are.
    function test_deviceNamesArePlainText() {
        bench.setScanDevices(["<b>x</b>", "00:11:22:33:44:55", "Radio", "66:77:88:99:AA:BB"], "finished")
        openPage()
        chooseKind(3)
        mouseClick(child("scanButton"))
        var list = child("bluetoothDeviceList")
        tryCompare(list, "visible", true)
        tryCompare(list, "count", 2)
        var row = findChild(list, "deviceRow0")
        verify(row !== null)
        var name = findChild(row, "deviceName")
        compare(name.text, "<b>x</b>")
        compare(name.textFormat, Text.PlainText)
        mouseClick(row)
        compare(BluetoothLink.m_config.devName, "<b>x</b>")
        var address = findChild(row, "deviceAddress")
        tryCompare(address, "visible", true)
        compare(address.text, "Address:(00:11:22:33:44:55)")
        compare(address.textFormat, Text.PlainText)
        tryCompare(child("scanBusy"), "running", false)
    }

    // A failing agent ends the scan: the busy indicator stops.
    function test_failingScanStopsBusyIndicator() {
        bench.setScanDevices(["Radio", "00:11:22:33:44:55"], "error")
        openPage()
        chooseKind(3)
        mouseClick(child("scanButton"))
        tryCompare(child("bluetoothDeviceList"), "count", 1)
        tryCompare(BluetoothLink.m_config, "scanning", false)
        verify(!child("scanBusy").running)
    }

    // A refused connection shows the link's title and the socket's text;
    // Connect can be pressed again.
    function test_refusedBluetoothConnection() {
        bench.refuseBluetooth("0A:0B:0C:0D:0E:0F")
        bench.setScanDevices(["Radio", "0A:0B:0C:0D:0E:0F"], "finished")
        openPage()
        chooseKind(3)
        mouseClick(child("scanButton"))
        tryCompare(child("bluetoothDeviceList"), "count", 1)
        mouseClick(findChild(child("bluetoothDeviceList"), "deviceRow0"))
        mouseClick(child("connectButton"))
        var message = child("bluetoothErrorMessage")
        tryCompare(message, "visible", true, kWait)
        compare(message.messageTitle, "Bluetooth Link Error")
        verify(message.messageDescription.length > 0)
        verify(child("connectButton").enabled)
        verify(child("connectButton").isActive)
        verify(!MySerialPort.isSerialPortOpen())
        message.hide()
    }

    // For looking at the page by hand: pictures of the page and the panel in
    // both themes, when a folder is given.
    function test_pictures_data() {
        return [ { tag: "light", dark: false }, { tag: "dark", dark: true } ]
    }

    function test_pictures(data) {
        if (bench.shotDir() === "")
            skip("no picture folder given (SKYHOLD_SHOT_DIR)")
        bench.applyTheme(data.dark)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        var themed = createTemporaryObject(component, testCase)
        findChild(themed, "LoginPage").sendPush()
        tryCompare(themed.navBar, "visible", true)
        var dialog = findChild(themed, "mainWindowSerialPort")
        var kinds = ["serial", "tcp", "udp", "bluetooth"]
        bench.setScanDevices(["<b>x</b>", "00:11:22:33:44:55", "Radio", "66:77:88:99:AA:BB"], "none")
        for (var k = 0; k < kinds.length; ++k) {
            dialog.showSerialPort()
            tryCompare(dialog, "opened", true)
            var chooser = findChild(themed, "kindSelector")
            chooser.currentIndex = k
            chooser.activated(k)
            if (k === 3) {
                mouseClick(findChild(themed, "scanButton"))
                tryCompare(findChild(themed, "bluetoothDeviceList"), "count", 2)
                mouseClick(findChild(findChild(themed, "bluetoothDeviceList"), "deviceRow1"))
            }
            wait(300)
            var shot = grabImage(themed.contentItem.parent)
            shot.save(bench.shotDir() + "/page-" + kinds[k] + "-" + data.tag + ".png")
        }
        var link = findChild(themed, "advanceSettingsLink")
        mouseClick(link)
        tryCompare(findChild(themed, "serialPortAdvancedSettings"), "opened", true)
        wait(300)
        grabImage(themed.contentItem.parent).save(bench.shotDir() + "/panel-" + data.tag + ".png")
        findChild(themed, "serialPortAdvancedSettings").close()

        // The download's progress, stalled at 3 of 8.
        var port = bench.startTcpVehicle()
        bench.stallDownload(3, 8)
        dialog.showSerialPort()
        var chooser = findChild(themed, "kindSelector")
        chooser.currentIndex = 1
        chooser.activated(1)
        findChild(themed, "mainTcpsettingsRect").text = "127.0.0.1"
        findChild(themed, "portTextRect").text = String(port)
        mouseClick(findChild(themed, "connectButton"))
        tryCompare(findChild(themed, "connectionProgress"), "percentText", "37%", kWait)
        wait(300)
        grabImage(themed.contentItem.parent).save(bench.shotDir() + "/progress-" + data.tag + ".png")
        MySerialPort.commLinkError()
        bench.stopVehicle()
        dialog.close()
        bench.applyTheme(false)
    }
}
