// What the operator sees of a vehicle in doubt: the one sign over every page, the open box's words, the record;
// against the simulated vehicle over TCP.
import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import SerialPortLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

StationCase {
    id: testCase
    name: "VehicleIdentifying"
    when: windowShown

    property var window: null

    function recorded(words) {
        return bench.notifications().some(function(t) { return t.indexOf(words) === 0 })
    }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function init() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window !== null)
        verify(bench.connectVehicle())
        tryVerify(function() { return bench.vehicleKnown() }, 20000)
    }

    function cleanup() {
        bench.disconnectVehicle()
    }

    function banner() {
        return findChild(window, "vehicleIdentifyingBanner")
    }

    // A question open for the vehicle, as a page asks it.
    function openQuestion() {
        var box = findChild(window, "generalGlobalMessageBox")
        box.messageDescription = "Arm the vehicle?"
        box.messageDetails = text("yes")
        box.show()
        tryCompare(box, "visible", true)
        verify(box.tiedToLink)
        return box
    }

    function test_doubtShownOverThePages_data() {
        return [
            { tag: "the same vehicle answers", another: false },
            { tag: "another vehicle answers", another: true }
        ]
    }

    function test_doubtShownOverThePages(data) {
        verify(!banner().visible)
        var box = openQuestion()
        compare(box.shownText, "Arm the vehicle?")
        bench.silenceWithoutAnswer()
        Waits.until(testCase, function() { return MySerialPort.vehicleIdentifying }, 20000, "the vehicle in doubt",
                    function() { return bench.linkReport() })
        // One sign for every page, in the title as well.
        tryCompare(banner(), "visible", true)
        compare(banner().text, text("vehicleIdentifying"))
        verify(window.title.indexOf(text("serialPortStatusIdentifying")) > 0, window.title)
        // The open question says the vehicle is not yet known.
        compare(box.shownText, "Arm the vehicle?\n\n" + text("vehicleNotYetKnown"))
        // Its repeats fold into one row that counts them ("... (x2)").
        tryVerify(function() { return recorded(text("vehicleNotYetKnown")) })

        if (data.another)
            bench.answerAsAnother()
        else
            bench.answer()
        Waits.until(testCase, function() { return !MySerialPort.vehicleIdentifying }, 20000, "the vehicle identified",
                    function() { return bench.linkReport() })
        tryCompare(banner(), "visible", false)
        verify(window.title.indexOf(text("serialPortStatusIdentifying")) < 0, window.title)
        if (data.another) {
            // The verdict's own words in the box and in the record.
            tryCompare(box, "shownText", "Arm the vehicle?\n\n" + text("vehicleReplaced"))
            verify(box.endedWithLink)
            tryVerify(function() { return recorded(text("vehicleReplaced")) })
        } else {
            // The same vehicle: the question stands as it was asked.
            compare(box.shownText, "Arm the vehicle?")
            verify(!box.endedWithLink)
        }
        box.hide()
    }
}
