import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import LinkLifetimeLib 1.0
import VehicleTypeManagerLib 1.0
import "../Driver.js" as Driver
import "../../qml"

// From the bar's Connect to a finished download and back, in the real root
// window, against the simulated vehicle loaded with the copter defaults:
// once per link kind (TCP, UDP, a serial pty listed through the port seam,
// Bluetooth through the fake agent and channel), once after saving attitude
// "-1", and once over UDP from port 14550 with one parameter lost; then
// connect, disconnect and connect again, three times over TCP, UDP and a
// pty, to the maker's vehicle (its drone id answered) and to a stock one
// (its uid alone), as the simulated vehicle program serves them; and the
// maker's vehicle over UDP falling silent and answering again; the
// connection dialog looked at during a silence (from the bar and from a
// box's Ok) over TCP, UDP and a pty, each kind's own port in the dialog,
// and a Connect to another endpoint asked first. The second registration
// of the suite runs it all with a link mask and a command offset.
StationCase {
    id: testCase
    name: "ConnectionEndToEnd"
    when: windowShown

    property var window: null
    readonly property int kDownload: 60000
    readonly property string btAddress: "00:1A:7D:DA:71:13"

    function init() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
    }

    function cleanup() {
        MySerialPort.closeSerialPort(0)
        MySerialPort.setTelemTimeOut(10)
        MySerialPort.setDataStreamRate(2, 2, 3, 4, 2, 1)
        bench.stopVehicle()
    }

    function page() {
        return findChild(window, "mainWindowSerialPort")
    }

    function child(name) {
        return Driver.child(testCase, window, name)
    }

    function navAction(name) {
        return findChild(window.navBar, "navAction_" + name)
    }

    function pick(chooser, index) {
        Driver.pick(testCase, chooser, index)
    }

    function typeInto(rect, text) {
        Driver.typeInto(testCase, rect, text)
    }

    function openPageAndChoose(kind) {
        Driver.openPage(testCase, window)
        pick(child("kindSelector"), kind)
        compare(MySerialPort.getInterFace(), kind)
    }

    function fillNetwork(port) {
        typeInto(child("mainTcpsettingsRect"), "127.0.0.1")
        typeInto(child("portTextRect"), String(port))
        compare(child("mainTcpsettingsRect").text, "127.0.0.1")
        compare(child("portTextRect").text, String(port))
    }

    function saveAttitudeMinusOne() {
        mouseClick(child("advanceSettingsLink"))
        var panel = child("serialPortAdvancedSettings")
        tryCompare(panel, "opened", true)
        var attitude = child("attitudeCombobox").chooser
        pick(attitude, 0)
        compare(attitude.currentText, "-1")
        mouseClick(child("advancedSave"))
        tryCompare(panel, "opened", false)
    }

    // The download ends with the connected message; every parameter of the
    // vehicle is in the tables with its value.
    function expectConnected() {
        var done = child("portConnectedMessage")
        tryCompare(done, "visible", true, kDownload)
        compare(done.messageDescription, "Communication link established.")
        var progress = child("connectionProgress")
        compare(progress.percentText, "100%")
        tryCompare(progress, "opened", false)
        tryCompare(window, "title", "Skyhold CONFIG - Connected")
        compare(bench.missingParameter(), "")
        compare(bench.stationParamCount(), bench.vehicleParamCount())
        // Ok, clicked: no key answers a box.
        Driver.pause(testCase)
        mouseClick(findChild(done, "messageOkButton"))
        tryCompare(done, "visible", false)
        answerBoxesAfterConnecting()
    }

    // The boxes after the connected one come one at a time: the dashboard's
    // compass question (declined here) and, until the first setup is done,
    // the wizard's greeting (skipped here).
    function answerBoxesAfterConnecting() {
        for (var i = 0; i < 3; ++i) {
            wait(50)
            var box = window.modalOnView
            if (!box)
                break
            tryCompare(box, "opened", true)
            Driver.pause(testCase)
            if (box.objectName === "welcomePopup")
                mouseClick(findChild(box.contentItem, "welcomeSkip"))
            else if (box.objectName === "compassWriteQuestion")
                box.cancelButtonClickSignal()
            else
                fail("unexpected box after connecting: " + box.objectName)
            tryCompare(box, "visible", false)
        }
    }

    function disconnectThroughBar() {
        var question = findChild(window.navBar, "disconnectConfirmationMessagebox")
        Driver.pause(testCase)
        mouseClick(navAction("Connect"))
        tryCompare(question, "visible", true)
        compare(question.messageDescription, "Are you sure you want to disconnect ?")
        Driver.pause(testCase)
        mouseClick(findChild(question, "messageOkButton"))
        tryVerify(function() { return !MySerialPort.isSerialPortOpen() })
        verify(!bench.linkOpen())
        tryCompare(window, "title", "Skyhold CONFIG - Disconnected")
    }

    function test_connect_data() {
        return [
            { tag: "tcp", kind: 1 },
            { tag: "udp", kind: 2 },
            { tag: "serial on a pty", kind: 0 },
            { tag: "bluetooth", kind: 3 },
            { tag: "tcp after attitude -1", kind: 1, attitudeOff: true },
            { tag: "udp from 14550, one parameter lost", kind: 2, from14550: true }
        ]
    }

    function test_connect(data) {
        if (!bench.hasTestData())
            skip("the copter defaults of the shared test data are not here")
        var stationPort = 0
        var vehiclePort = 0
        if (data.kind === 1) {
            vehiclePort = bench.startTcpVehicle()
            verify(vehiclePort > 0)
        } else if (data.kind === 2) {
            stationPort = bench.freeUdpPort()
            verify(stationPort > 0)
            if (bench.startUdpVehicle(stationPort, data.from14550 ? 14550 : 0) === 0)
                skip("port 14550 is in use on this machine")
        } else if (data.kind === 0) {
            verify(bench.startPtyVehicle() !== "")
        } else {
            bench.startBluetoothVehicle(btAddress, "SKY-BT")
        }
        if (data.from14550)
            bench.dropNextParamValue()

        openPageAndChoose(data.kind)
        if (data.attitudeOff)
            saveAttitudeMinusOne()
        switch (data.kind) {
        case 1:
            fillNetwork(vehiclePort)
            break
        case 2:
            fillNetwork(stationPort)
            break
        case 0:
            var ports = child("serialPortSelector")
            tryCompare(ports, "count", 1)
            pick(ports, 0)
            verify(ports.currentComboboxText.indexOf("Simulated vehicle") > 0)
            break
        case 3:
            mouseClick(child("scanButton"))
            var list = child("bluetoothDeviceList")
            tryCompare(list, "count", 1)
            mouseClick(findChild(list, "deviceRow0"))
            tryCompare(findChild(findChild(list, "deviceRow0"), "deviceAddress"), "text",
                       "Address:(" + btAddress + ")")
            break
        }
        mouseClick(child("connectButton"))
        tryCompare(child("connectionProgress"), "opened", true)
        expectConnected()

        if (data.attitudeOff) {
            compare(bench.streamRequests(4), 0)
            verify(!bench.sawStreamRate(255))
            verify(bench.streamRequests(1) > 0)
        } else {
            verify(bench.streamRequests(4) > 0)
        }
        disconnectThroughBar()
    }

    function clickButton(box, name) {
        Driver.pause(testCase)
        var button = findChild(box.contentItem, name)
        verify(button !== null, name)
        tryCompare(button, "visible", true)
        mouseClick(button)
    }

    // Through the bar's Connect as the operator ends a link: the question,
    // its Yes pressed, and the Ok of the box that says the link closed.
    function disconnectWithQuestion() {
        var question = findChild(window.navBar, "disconnectConfirmationMessagebox")
        Driver.pause(testCase)
        mouseClick(navAction("Connect"))
        tryCompare(question, "visible", true)
        compare(question.messageDescription, "Are you sure you want to disconnect ?")
        clickButton(question, "messageOkButton")
        tryVerify(function() { return !MySerialPort.isSerialPortOpen() })
        verify(!bench.linkOpen())
        tryCompare(window, "title", "Skyhold CONFIG - Disconnected")
        var closed = findChild(window, "linkLostMessage")
        tryCompare(closed, "visible", true)
        clickButton(closed, "messageOkButton")
        tryCompare(closed, "visible", false)
    }

    // One connection made through the page, as the operator makes it.
    function connectThroughPage(data, target) {
        openPageAndChoose(data.kind)
        if (data.kind === 0) {
            var ports = child("serialPortSelector")
            tryCompare(ports, "count", 1)
            pick(ports, 0)
        } else {
            fillNetwork(target)
        }
        bench.forgetReceived()
        mouseClick(child("connectButton"))
        tryCompare(child("connectionProgress"), "opened", true)
    }

    function test_reconnect_data() {
        var rows = []
        var kinds = [{ name: "tcp", kind: 1 }, { name: "udp", kind: 2 }, { name: "pty", kind: 0 }]
        for (var i = 0; i < kinds.length; ++i) {
            rows.push({ tag: kinds[i].name + ", the maker's vehicle", kind: kinds[i].kind, droneId: "SIM0013" })
            rows.push({ tag: kinds[i].name + ", a stock vehicle", kind: kinds[i].kind, droneId: "" })
        }
        return rows
    }

    SignalSpy {
        id: heartbeats
        target: MySerialPort
        signalName: "heartbeatSignal"
    }

    // Every connect starts from nothing, whatever link came before: each
    // one reads the whole list once, learns who the vehicle is, its kind
    // and its firmware, goes on hearing it, and its "established" box waits
    // for its Ok.
    function test_reconnect(data) {
        bench.setProgramVehicle(data.droneId)
        var target = 0
        if (data.kind === 1) {
            target = bench.startTcpVehicle()
        } else if (data.kind === 2) {
            target = bench.freeUdpPort()
            verify(target > 0)
            verify(bench.startUdpVehicle(target, 0) > 0)
        } else {
            verify(bench.startPtyVehicle() !== "")
            target = 1
        }
        verify(target > 0)
        for (var round = 1; round <= 3; ++round) {
            var at = "round " + round
            connectThroughPage(data, target)
            var done = child("portConnectedMessage")
            tryCompare(done, "visible", true, kDownload)
            compare(done.messageDescription, "Communication link established.")
            var linkToken = LinkLifetime.token
            compare(bench.missingParameter(), "", at)
            compare(bench.stationParamCount(), bench.vehicleParamCount(), at)
            // Who it is, as it answered on this link; its kind and firmware.
            tryVerify(function() { return bench.stationUid() === bench.vehicleUid() }, kDownload, at)
            if (data.droneId !== "") {
                tryVerify(function() { return bench.stationAnsweredDroneId() === data.droneId }, kDownload, at)
                tryCompare(MySerialPort, "droneIdProperty", data.droneId, kDownload)
            }
            tryCompare(VehicleTypeManager, "currentVehicleType", "QuadCopter", kDownload)
            tryCompare(MySerialPort, "fmuvProperty", bench.vehicleFirmware(), kDownload)
            // The vehicle is still heard after all that: the box stays, the
            // link is the one it opened on, the list was asked for once.
            heartbeats.clear()
            tryVerify(function() { return heartbeats.count >= 3 }, kDownload, at)
            verify(done.visible, at)
            compare(LinkLifetime.token, linkToken, at)
            compare(bench.listRequests(), 1, at)
            compare(bench.stationUid(), bench.vehicleUid(), at)
            compare(bench.stationAnsweredDroneId(), data.droneId, at)
            clickButton(done, "messageOkButton")
            tryCompare(done, "visible", false)
            answerBoxesAfterConnecting()
            disconnectWithQuestion()
        }
    }

    // A vehicle that answered with its uid and drone id, then falls silent
    // for a while (its link lost both ways) and answers again, begins anew
    // on the link: its list read again, who it is learned again, and it is
    // never said to be known only by its link.
    function test_silenceThenAnswersAgain() {
        bench.setProgramVehicle("SIM0013")
        var target = bench.freeUdpPort()
        verify(target > 0)
        verify(bench.startUdpVehicle(target, 0) > 0)
        MySerialPort.setTelemTimeOut(1)
        var said = bench.saidKnownOnlyByLink()
        connectThroughPage({ kind: 2 }, target)
        var done = child("portConnectedMessage")
        tryCompare(done, "visible", true, kDownload)
        clickButton(done, "messageOkButton")
        tryCompare(done, "visible", false)
        answerBoxesAfterConnecting()
        tryVerify(function() { return bench.stationAnsweredDroneId() === "SIM0013" }, kDownload)
        for (var silence = 1; silence <= 2; ++silence) {
            var at = "silence " + silence
            var token = LinkLifetime.token
            bench.forgetReceived()
            bench.fadeVehicle(3000)
            // The silence ends the vehicle; its return begins it anew.
            tryVerify(function() { return LinkLifetime.token !== token }, kDownload, at)
            tryVerify(function() { return !bench.vehicleFading() }, kDownload, at)
            tryVerify(function() { return bench.listRequests() >= 1 && bench.missingParameter() === "" }, kDownload, at)
            tryVerify(function() { return bench.stationUid() === bench.vehicleUid()
                                          && bench.stationAnsweredDroneId() === "SIM0013" }, kDownload, at)
            // Heard on, asked on: still who it said it is.
            heartbeats.clear()
            tryVerify(function() { return heartbeats.count >= 4 }, kDownload, at)
            compare(bench.stationUid(), bench.vehicleUid(), at)
            compare(bench.stationAnsweredDroneId(), "SIM0013", at)
            compare(bench.saidKnownOnlyByLink(), said, at)
            // The silence's box, then the new start's own, each read.
            tryCompare(done, "visible", true, kDownload)
            for (var i = 0; i < 3 && window.modalOnView; ++i) {
                var box = window.modalOnView
                tryCompare(box, "opened", true)
                if (box.objectName !== "linkLostMessage" && box.objectName !== "portConnectedMessage")
                    break
                clickButton(box, "messageOkButton")
                tryCompare(box, "visible", false)
                wait(50)
            }
            answerBoxesAfterConnecting()
        }
        MySerialPort.setTelemTimeOut(10)
        disconnectWithQuestion()
    }

    // The vehicle of the row (the program's stock one) on its link kind;
    // what connectThroughPage() reaches it with.
    function startRowVehicle(kind) {
        bench.setProgramVehicle("")
        if (kind === 1)
            return bench.startTcpVehicle()
        if (kind === 2) {
            var port = bench.freeUdpPort()
            verify(port > 0)
            verify(bench.startUdpVehicle(port, 0) > 0)
            return port
        }
        ptyPath = bench.startPtyVehicle()
        verify(ptyPath !== "")
        return 1
    }
    property string ptyPath: ""

    // Connected through the page, its boxes answered; a silence of the
    // vehicle is one of a second.
    function connectRow(kind, target) {
        MySerialPort.setTelemTimeOut(1)
        connectThroughPage({ kind: kind }, target)
        var done = child("portConnectedMessage")
        tryCompare(done, "visible", true, kDownload)
        clickButton(done, "messageOkButton")
        tryCompare(done, "visible", false)
        answerBoxesAfterConnecting()
    }

    // The vehicle falls silent (its radio out of range) until fadeVehicle(0);
    // the silence's box is read.
    function silenceVehicle() {
        bench.fadeVehicle(600000)
        var lost = findChild(window, "linkLostMessage")
        tryCompare(lost, "visible", true, kDownload)
        verify(lost.messageDescription.indexOf("The vehicle stopped answering; the link is still open.") === 0,
               lost.messageDescription)
        clickButton(lost, "messageOkButton")
        tryCompare(lost, "visible", false)
        tryVerify(function() { return !MySerialPort.isSerialPortOpen() }, kDownload,
                  "the station still says it is connected")
    }

    // What shows the station still holds the link it opened: the vehicle
    // saw no close, and over a pty the station's descriptor is still there.
    function linkStillHeld(closes, descriptors, at) {
        verify(bench.linkOpen(), at)
        compare(bench.linkClosesSeen(), closes, at)
        if (ptyPath !== "")
            compare(bench.descriptorsOn(ptyPath), descriptors, at)
    }

    function closeDialog() {
        Driver.pause(testCase)
        mouseClick(child("closeButton"))
        tryCompare(page(), "opened", false)
    }

    function test_lookingDuringSilence_data() {
        return [{ tag: "tcp", kind: 1 }, { tag: "udp", kind: 2 }, { tag: "pty", kind: 0 }]
    }

    // Looking never closes: the dialog opened during a silence, from the
    // bar's Connect and from a box's Ok, shows the link held and changes
    // nothing of it; the vehicle back is heard on that same link and its
    // list read once.
    function test_lookingDuringSilence(data) {
        ptyPath = ""
        var target = startRowVehicle(data.kind)
        verify(target > 0)
        connectRow(data.kind, target)
        var closes = bench.linkClosesSeen()
        var descriptors = ptyPath !== "" ? bench.descriptorsOn(ptyPath) : 0
        if (ptyPath !== "")
            verify(descriptors > 0, "the station holds no descriptor on its pty")
        var shownLink = data.kind === 1 ? "TCP to 127.0.0.1:" + target
                      : data.kind === 2 ? "UDP on port " + target : "serial port " + ptyPath + " at 57600 baud"
        silenceVehicle()

        // The bar's Connect: no question, the dialog, the link as held.
        Driver.openPage(testCase, window)
        linkStillHeld(closes, descriptors, "dialog from the bar")
        compare(child("kindSelector").currentIndex, data.kind)
        if (data.kind !== 0)
            compare(child("portTextRect").text, String(target))
        compare(child("heldLinkLine").text, "Open link: " + shownLink
                + ". The vehicle is not answering; it starts anew when it answers.")
        closeDialog()
        linkStillHeld(closes, descriptors, "dialog from the bar closed")

        // A box's Ok: the fly view asks for a connection, Yes opens the dialog.
        Driver.pause(testCase)
        mouseClick(navAction("Flyview"))
        var ask = findChild(window.navBar, "serialPortNotConnectedMessage")
        tryCompare(ask, "visible", true)
        clickButton(ask, "messageOkButton")
        tryCompare(page(), "opened", true)
        linkStillHeld(closes, descriptors, "dialog from a box")
        closeDialog()
        linkStillHeld(closes, descriptors, "dialog from a box closed")

        // The vehicle speaks again: heard on the link held, begun anew once.
        bench.forgetReceived()
        heartbeats.clear()
        bench.fadeVehicle(0)
        tryVerify(function() { return MySerialPort.isSerialPortOpen() }, kDownload, "the vehicle back not heard")
        tryVerify(function() { return bench.listRequests() >= 1 && bench.missingParameter() === "" }, kDownload,
                  "the list after the vehicle's return")
        tryVerify(function() { return heartbeats.count >= 3 }, kDownload)
        compare(bench.listRequests(), 1)
        linkStillHeld(closes, descriptors, "vehicle back")
        MySerialPort.setTelemTimeOut(10)
        var done = child("portConnectedMessage")
        tryCompare(done, "visible", true, kDownload)
        for (var i = 0; i < 3 && window.modalOnView; ++i) {
            var box = window.modalOnView
            tryCompare(box, "opened", true)
            if (box.objectName !== "linkLostMessage" && box.objectName !== "portConnectedMessage")
                break
            clickButton(box, "messageOkButton")
            tryCompare(box, "visible", false)
            wait(50)
        }
        answerBoxesAfterConnecting()
        disconnectWithQuestion()
    }

    // Each network kind keeps its own address and port in the dialog:
    // choosing UDP after TCP shows UDP's listening port, not TCP's remote
    // one, and a Connect binds it without retyping.
    function test_eachKindKeepsItsPort() {
        ptyPath = ""
        var stationPort = startRowVehicle(2)
        connectRow(2, stationPort)
        disconnectWithQuestion()

        var elsewhere = bench.closedTcpPort()
        verify(elsewhere > 0 && elsewhere !== stationPort)
        Driver.openPage(testCase, window)
        compare(child("kindSelector").currentIndex, 2)
        compare(child("portTextRect").text, String(stationPort))
        pick(child("kindSelector"), 1)
        fillNetwork(elsewhere)
        pick(child("kindSelector"), 2)
        compare(child("portTextRect").titleText, "Listening port")
        compare(child("portTextRect").text, String(stationPort))
        pick(child("kindSelector"), 1)
        compare(child("portTextRect").titleText, "Remote port")
        compare(child("portTextRect").text, String(elsewhere))
        pick(child("kindSelector"), 2)
        compare(child("portTextRect").text, String(stationPort))
        bench.forgetReceived()
        mouseClick(child("connectButton"))
        var done = child("portConnectedMessage")
        tryCompare(done, "visible", true, kDownload)
        compare(MySerialPort.heldLink().hostPort, stationPort)
        clickButton(done, "messageOkButton")
        tryCompare(done, "visible", false)
        answerBoxesAfterConnecting()
        disconnectWithQuestion()
    }

    function test_otherEndpointAsksFirst_data() {
        return [
            { tag: "udp instead, no", kind: 2, yes: false },
            { tag: "tcp on another port, no", kind: 1, yes: false },
            { tag: "udp instead, yes", kind: 2, yes: true }
        ]
    }

    // A Connect to another kind or port while a vehicle is on the link held
    // asks first; the question rests on No, Return answers nothing, and No
    // keeps the link as it was. Yes ends it and opens the other.
    function test_otherEndpointAsksFirst(data) {
        ptyPath = ""
        var target = startRowVehicle(1)
        connectRow(1, target)
        var closes = bench.linkClosesSeen()
        silenceVehicle()

        Driver.openPage(testCase, window)
        pick(child("kindSelector"), data.kind)
        var other = data.kind === 2 ? bench.freeUdpPort() : bench.closedTcpPort()
        verify(other > 0 && other !== target)
        fillNetwork(other)
        Driver.pause(testCase)
        mouseClick(child("connectButton"))
        var question = child("switchLinkQuestion")
        tryCompare(question, "visible", true)
        compare(question.messageDescription, "A vehicle is on the open link (TCP to 127.0.0.1:" + target
                + "). Connecting to " + (data.kind === 2 ? "UDP on port " + other : "TCP to 127.0.0.1:" + other)
                + " closes that link. Close it and connect?")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        verify(question.visible, "a key answered the question")
        linkStillHeld(closes, 0, "asked")
        compare(MySerialPort.linkKind(), 1)
        if (!data.yes) {
            clickButton(question, "messageCancelButton")
            tryCompare(question, "visible", false)
            linkStillHeld(closes, 0, "no")
            compare(MySerialPort.linkKind(), 1)
            compare(MySerialPort.heldLink().hostPort, target)
            closeDialog()
            // The vehicle back is heard on the link kept.
            heartbeats.clear()
            bench.fadeVehicle(0)
            tryVerify(function() { return MySerialPort.isSerialPortOpen() && heartbeats.count >= 2 }, kDownload,
                      "the vehicle back not heard on the link kept")
            linkStillHeld(closes, 0, "vehicle back")
            MySerialPort.setTelemTimeOut(10)
            var done = child("portConnectedMessage")
            tryCompare(done, "visible", true, kDownload)
            for (var i = 0; i < 3 && window.modalOnView; ++i) {
                var box = window.modalOnView
                tryCompare(box, "opened", true)
                if (box.objectName !== "linkLostMessage" && box.objectName !== "portConnectedMessage")
                    break
                clickButton(box, "messageOkButton")
                tryCompare(box, "visible", false)
                wait(50)
            }
            answerBoxesAfterConnecting()
        } else {
            clickButton(question, "messageOkButton")
            tryCompare(question, "visible", false)
            tryVerify(function() { return bench.linkClosesSeen() === closes + 1 }, kDownload,
                      "the vehicle saw " + bench.linkClosesSeen() + " closes")
            compare(MySerialPort.linkKind(), 2)
            compare(MySerialPort.heldLink().hostPort, other)
            verify(bench.linkOpen())
            MySerialPort.setTelemTimeOut(10)
        }
        MySerialPort.closeSerialPort(0)
    }
}
