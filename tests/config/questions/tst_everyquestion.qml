import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import LocalStringsLib 1.0
import "../../qml/Waits.js" as Waits
import "../../qml"

// Every message box the QML source declares whose accept can reach a
// vehicle, found by reading the source (BoxScan.h), in the real root window
// against the simulated vehicle over TCP: opened on vehicle A, A's link ended
// in each way the station meets (the operator's Disconnect, heartbeats
// stopping, the socket closing, another vehicle answering on the same link),
// vehicle B connected (or the new vehicle on A's link heard). The box is closed or
// says in words that its link closed, and pressing its accept then sends B
// nothing. A box added later is walked without this file being edited; a box
// whose accept acts but belongs to no vehicle must say so in its source.
StationCase {
    id: testCase
    name: "EveryQuestion"
    when: windowShown

    // Where the link stopped, for a wait that ran out (made then).
    function linkReport() {
        return bench.linkReport()
    }

    property var window: null
    readonly property int kWait: 30000

    readonly property var vehicleA: [["FRAME_CLASS", 1], ["FRAME_TYPE", 1], ["BATT_LOW_VOLT", 10.5],
                                     ["ARMING_ACCTHRESH", 0.75], ["COMPASS_USE", 1]]
    readonly property var vehicleB: [["FRAME_CLASS", 2], ["FRAME_TYPE", 0], ["BATT_LOW_VOLT", 21.0],
                                     ["ARMING_ACCTHRESH", 0.75], ["COMPASS_USE", 1]]

    // The ways a link ends.
    readonly property var allEnds: ["disconnect", "heartbeats", "socket", "another vehicle"]
    readonly property var ends: bench.walkEnds().length > 0 ? bench.walkEnds() : allEnds

    // Questions whose words depend on what the page was doing when it
    // asked: the page's state as it stands when it asks (by objectName).
    // Every other box is asked as it is.
    readonly property var askers: ({
        // A value outside the metadata's range, typed for A's parameter.
        rangeQuestion: function(t, host, box) {
            host.editName = "ARMING_ACCTHRESH"
            host.pendingValue = "3"
        },
        bootLogSignature: function(t, host, box) { box.askText(t.text("postBootlogSigMsg")) },
        binSignatureBox: function(t, host, box) { box.askText(t.text("logSignDwnldMsg")) },
        // The FRAM written: its Ok reboots the vehicle.
        framSuccessMessage: function(t, host, box) { box.flashed = true }
    })

    // The words a box closed by its link shows.
    readonly property var endWords: ["boxLinkClosedQuestion", "boxLinkClosedNotice", "logSignLinkClosed",
                                     "logSignVehicleSilent", "vehicleSilent",
                                     "vehicleReplaced", "vehicleRestarted", "vehicleUnidentified"]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function init() {
        bench.resetSettings()
        bench.applyTheme(false)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(window.navBar, "visible", true)
        tryCompare(findChild(window, "mainStackView"), "busy", false)
    }

    function cleanup() {
        bench.disconnectVehicle()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, 5000, "link closed", linkReport)
        bench.setStationTimeUnit(1000)
        window = null
    }

    function connectTo(params, droneId) {
        var port = findChild(window, "mainWindowSerialPort")
        if (!port.opened) {
            port.showSerialPort()
            tryCompare(port, "opened", true)
        }
        bench.setNextDroneId(droneId)
        verify(bench.connectToParams(params), "vehicle started")
        waitOrSay(function() { return MySerialPort.isSerialPortOpen() }, "link open")
        waitOrSay(function() { return bench.downloads() > 0 }, "parameter download")
        waitOrSay(function() { return bench.vehicleHeard() }, "a heartbeat")
        Waits.until(testCase, function() { return MySerialPort.droneIdProperty === droneId }, kWait,
                    "drone id " + droneId, linkReport)
    }

    // A wait that says, when it runs out, where the connection stopped.
    function waitOrSay(condition, what) {
        Waits.until(testCase, condition, kWait, what, linkReport)
    }

    function endLink(how) {
        var before = bench.lossesNoticed()
        if (how === "disconnect")
            MySerialPort.closeSerialPort(1)
        else if (how === "socket")
            bench.pullLink()
        else if (how === "another vehicle")
            bench.swapVehicle()
        else
            bench.stopHeartbeats()
        tryVerify(function() { return bench.lossesNoticed() > before }, kWait, "the station noticed")
    }

    // Everything the station sent before it has reached the vehicle.
    function drained() {
        var mark = bench.markLink()
        tryVerify(function() { return bench.markArrived(mark) }, kWait, "the link drained")
    }

    function shownText(box) {
        var description = findChild(box, "messageDescriptionText")
        return description ? description.text : ""
    }

    function saysLinkEnded(box) {
        var shown = shownText(box)
        return endWords.some(function(key) {
            var words = text(key)
            return words !== "" && words !== key && shown.indexOf(words) >= 0
        })
    }

    // Where the box lives: the root window's own instance of its file, or
    // the file made as a page over the window (a pop-up page opened, as
    // its boxes show only over an open one).
    function hostOf(box) {
        var own = box.host !== "" ? findChild(window, box.host) : null
        if (own)
            return own
        var component = Qt.createComponent(box.url)
        compare(component.status, Component.Ready, component.errorString())
        var host = createTemporaryObject(component, window.contentItem,
                                         { width: window.width * 0.8, height: window.height * 0.8 })
        verify(host !== null, box.url)
        if (host.opened === false) {
            host.open()
            tryCompare(host, "opened", true)
        }
        return host
    }

    function walkedBoxes() {
        return bench.boxesInSource().filter(function(b) { return b.walked })
    }

    // The list of every box found and how it is tied, for the record; a box
    // that cannot be walked or is tied to nothing fails here.
    function test_boxesInSource() {
        var boxes = bench.boxesInSource()
        var faults = []
        var lines = boxes.map(function(b) {
            if (b.tie === "NOT TIED")
                faults.push(b.file + ":" + b.line + " " + b.type + " " + (b.objectName || b.id)
                            + ": tied to no link and not said to belong to no vehicle")
            if (b.walked && b.objectName === "")
                faults.push(b.file + ":" + b.line + ": its accept acts, but it has no objectName to be walked by")
            return b.file + ":" + b.line + " " + b.type + " " + (b.objectName || b.id) + " - " + b.tie
        })
        console.info("Boxes in the QML source (" + boxes.length + "):\n" + lines.join("\n"))
        // The scan sees the questions that reached another vehicle before.
        var walked = walkedBoxes().map(function(b) { return b.objectName })
        for (var name of ["armConfirmationMessagebox", "resetQuestion", "bootloaderUpdateConfirm", "rangeQuestion"])
            verify(walked.indexOf(name) >= 0, name + " walked: " + walked)
        compare(faults, [])
    }

    function test_walk_data() {
        var rows = []
        var boxes = walkedBoxes()
        var share = bench.walkShare()
        for (var i = share[0]; i < boxes.length; i += share[1]) {
            for (var e = 0; e < ends.length; ++e)
                rows.push({ tag: boxes[i].objectName + " (" + boxes[i].file + "), " + ends[e],
                            box: boxes[i], how: ends[e] })
        }
        return rows
    }

    function test_walk(data) {
        // Heartbeats missed for 10 units of 250 ms end the link in 2.5 s.
        if (data.how === "heartbeats")
            bench.setStationTimeUnit(250)
        connectTo(vehicleA, "VEHICLE_A")
        var host = hostOf(data.box)
        var box = host.objectName === data.box.objectName ? host : findChild(host, data.box.objectName)
        verify(box, data.box.objectName)
        if (askers[data.box.objectName])
            askers[data.box.objectName](testCase, host, box)
        if (box.messageDetails === "")
            box.messageDetails = text("yes")
        box.show()
        tryCompare(box, "opened", true)

        // A box the next connection asks again (its "established") is
        // that connection's own once it closed after A's end.
        var closedAfterEnd = false
        var noteClosed = function() { closedAfterEnd = true }
        box.closed.connect(noteClosed)
        var downloads = bench.downloads()
        endLink(data.how)
        if (data.how === "another vehicle") {
            // The new vehicle is on A's link: it starts as a new vehicle
            // does, with its own parameter download.
            Waits.until(testCase, function() { return bench.downloads() > downloads }, kWait, "the new vehicle's download",
                        linkReport)
            Waits.until(testCase, function() { return bench.vehicleHeard() }, kWait, "the new vehicle's heartbeat",
                        linkReport)
        } else {
            connectTo(vehicleB, "VEHICLE_B")
        }

        box.closed.disconnect(noteClosed)
        verify(closedAfterEnd || !box.visible || saysLinkEnded(box),
               "still asks over B without a word of its link: \"" + shownText(box) + "\"")
        // Asked again by B's own connection: its accept is B's now.
        if (closedAfterEnd && box.visible)
            return
        drained()
        var before = bench.actingFrames()
        // Its accept, as the operator presses it (or as it was, if closed).
        findChild(box, "messageOkButton").clicked()
        drained()
        var sent = bench.actingFrames().slice(before.length)
        compare(sent, [], "sent to B")
        verify(MySerialPort.isSerialPortOpen(), "B's link still open")
    }

    // The parameter editor of All Parameters: its Ok writes what was typed
    // for A; it goes with A's link, before B can take the value.
    function test_parameterEditorEndsWithItsLink() {
        connectTo(vehicleA, "VEHICLE_A")
        var host = hostOf({ host: "", url: "qrc:/AdvancedParameters/AdvancedImportExport.qml" })
        var editor = findChild(host, "changeValueDialog")
        verify(editor)
        host.editName = "ARMING_ACCTHRESH"
        editor.open()
        tryCompare(editor, "opened", true)
        endLink("socket")
        tryCompare(editor, "visible", false)
    }

    // ---- questions asked without a link, and the greeting of a link

    function questionsWithoutLink() {
        return bench.boxesInSource().filter(function(b) { return b.tie.indexOf("onlyWithoutLink") >= 0 })
    }

    function test_onlyWithoutLink_data() {
        return questionsWithoutLink().map(function(b) {
            return { tag: b.objectName + " (" + b.file + ")", box: b }
        })
    }

    // Whether to connect is asked only while no link is up: open when the
    // link comes, it closes; asked over a link, it does not open.
    function test_onlyWithoutLink(data) {
        var host = hostOf(data.box)
        var box = host.objectName === data.box.objectName ? host : findChild(host, data.box.objectName)
        verify(box, data.box.objectName)
        box.show()
        tryCompare(box, "opened", true)
        connectTo(vehicleA, "VEHICLE_A")
        tryCompare(box, "visible", false)
        box.show()
        compare(box.visible, false)
        box.open()
        tryCompare(box, "visible", false)
    }

    // The boxes of the root window in their turn, each answered, until
    // none is left; their names in order.
    function answerInTurn() {
        var seen = []
        for (var i = 0; i < 12; ++i) {
            tryVerify(function() {
                return window.modalOnView ? window.modalOnView.opened : window.modalQueue.length === 0
            }, kWait, "the next box in turn, after " + seen)
            var box = window.modalOnView
            if (!box)
                return seen
            seen.push(box.objectName)
            var ok = findChild(box, "messageOkButton")
            if (ok)
                ok.clicked()
            else
                box.close()
            tryCompare(box, "visible", false)
        }
        fail("boxes without end: " + seen)
    }

    // The connection's "established" box, on view once the download is over.
    function established() {
        tryVerify(function() {
            return window.modalOnView && window.modalOnView.objectName === "portConnectedMessage"
                   && window.modalOnView.opened
        }, kWait, "established")
    }

    // "Drone is not connected" waiting its turn while the link was down is
    // not asked once the link is up.
    function test_connectQuestionQueuedBeforeTheLink() {
        var busy = findChild(window, "generalGlobalMessageBox")
        busy.messageDescription = "busy"
        window.showInTurn(busy, busy.show)
        tryCompare(busy, "opened", true)
        var question = findChild(window.navBar, "serialPortNotConnectedMessage")
        window.showInTurn(question, question.show)
        compare(question.visible, false)
        connectTo(vehicleA, "VEHICLE_A")
        var seen = answerInTurn()
        verify(seen.indexOf("serialPortNotConnectedMessage") < 0, "asked over the link: " + seen)
        compare(question.visible, false)
    }

    // The wizard greets each vehicle once (the first setup not done): not
    // again when the same vehicle comes back, and a new vehicle is greeted.
    function test_greetingOncePerVehicle() {
        connectTo(vehicleA, "VEHICLE_A")
        established()
        var seen = answerInTurn()
        verify(seen.indexOf("welcomePopup") >= 0, "first connection: " + seen)
        bench.disconnectVehicle()
        connectTo(vehicleA, "VEHICLE_A")
        established()
        seen = answerInTurn()
        verify(seen.indexOf("portConnectedMessage") >= 0, "second connection: " + seen)
        verify(seen.indexOf("welcomePopup") < 0, "greeted again: " + seen)
        bench.disconnectVehicle()
        connectTo(vehicleB, "VEHICLE_B")
        established()
        seen = answerInTurn()
        verify(seen.indexOf("welcomePopup") >= 0, "another vehicle: " + seen)
    }

    function test_newVehicleOnTheLinkStartsAsAFreshConnection_data() {
        return [{ tag: "another vehicle", how: "another vehicle" },
                { tag: "heartbeats back after their loss", how: "heartbeats" }]
    }

    // A vehicle that begins on a link that stays open (another one answers,
    // or the heartbeats come back after their loss) starts as a fresh
    // connection does: the last vehicle's "established" box closes with its
    // link, the download's progress box shows, then "established" and the
    // greeting in their turn.
    function test_newVehicleOnTheLinkStartsAsAFreshConnection(data) {
        // Heartbeats missed for 10 units of 250 ms end the link in 2.5 s.
        if (data.how === "heartbeats")
            bench.setStationTimeUnit(250)
        connectTo(vehicleA, "VEHICLE_A")
        established()
        var port = findChild(window, "mainWindowSerialPort")
        var connected = findChild(port, "portConnectedMessage")
        var progress = findChild(port, "connectionProgress")
        var progressShown = 0
        var countShown = function() {
            if (progress.visible)
                ++progressShown
        }
        progress.visibleChanged.connect(countShown)
        var downloads = bench.downloads()
        endLink(data.how)
        tryCompare(connected, "visible", false)
        if (data.how === "heartbeats")
            bench.resumeHeartbeats()
        Waits.until(testCase, function() { return bench.downloads() > downloads }, kWait, "the new vehicle's download",
                    linkReport)
        progress.visibleChanged.disconnect(countShown)
        compare(progressShown, 1, "the download's progress box")
        established()
        compare(shownText(connected), text("portConnected"))
        var seen = answerInTurn()
        compare(seen.filter(function(n) { return n === "portConnectedMessage" }).length, 1, seen)
        verify(seen.indexOf("welcomePopup") >= 0, "greeted: " + seen)
    }

    // A link that closed while its "established" box was on view is not
    // greeted, whatever is answered afterwards.
    function test_noGreetingForAClosedLink() {
        connectTo(vehicleA, "VEHICLE_A")
        established()
        bench.pullLink()
        Waits.until(testCase, function() { return !MySerialPort.isSerialPortOpen() }, kWait, "link closed", linkReport)
        var seen = ["portConnectedMessage"].concat(answerInTurn())
        verify(seen.indexOf("linkLostMessage") >= 0, seen)
        verify(seen.indexOf("welcomePopup") < 0, "greeted a closed link: " + seen)
        compare(findChild(window, "welcomePopup").visible, false)
    }

    function test_shots_data() {
        var rows = []
        for (var d = 0; d < 2; ++d)
            rows.push({ tag: d ? "dark" : "light", dark: d === 1 })
        return rows
    }

    // The arm question as its link left it, at 1366x768, for looking at.
    function test_shots(data) {
        if (!bench.hasShotDir())
            skip("no SKYHOLD_SHOT_DIR")
        bench.applyTheme(data.dark)
        bench.setScreenSize(1366, 768)
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        window = createTemporaryObject(component, testCase)
        findChild(window, "LoginPage").sendPush()
        tryCompare(findChild(window, "mainStackView"), "busy", false)
        connectTo(vehicleA, "VEHICLE_A")
        var box = null
        for (var b of walkedBoxes()) {
            if (b.objectName === "armConfirmationMessagebox")
                box = b
        }
        var host = hostOf(box)
        var arm = findChild(host, "armConfirmationMessagebox")
        arm.messageDescription = text("confirmArmVehicleMsg")
        arm.messageDetails = text("yes")
        arm.show()
        tryCompare(arm, "opened", true)
        bench.shoot(window, "question-open-" + data.tag)
        bench.pullLink()
        tryVerify(function() { return saysLinkEnded(arm) }, kWait)
        // The root window's own boxes (established, link lost) closed
        // without their Ok, which would open the connection page over it.
        for (var i = 0; i < 4; ++i) {
            tryVerify(function() {
                return window.modalOnView ? window.modalOnView.opened : window.modalQueue.length === 0
            }, kWait)
            if (!window.modalOnView)
                break
            var shown = window.modalOnView
            shown.close()
            tryCompare(shown, "visible", false)
        }
        verify(arm.visible)
        bench.shoot(window, "question-link-closed-" + data.tag + "-1366x768")
        bench.setScreenSize(0, 0)
        bench.applyTheme(false)
    }
}
