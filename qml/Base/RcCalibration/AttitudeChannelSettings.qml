import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import FlightModesControllerLib 1.0
import "../../GenericComp"
import "../.."

// The radio settings page. Its flight-mode section: three selectors, one per
// pair of switch positions (1-2, 3-4, 5-6), offering Loiter, RTL and Land;
// the selector of the position the switch selects now is highlighted. A
// selector shows no entry for a pair whose mode is none of the three, and
// Update writes only the pairs the operator changed, so a mode the page does
// not offer is never overwritten by looking at it.
Rectangle {
    id: attitudeChannelSettings
    objectName: "AttitudeChannelSettings"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // One flag per flight-mode selector, raised by an operator's pick only.
    property var flightModeEdited: [false, false, false]
    readonly property bool flightModeChanged: flightModeEdited.indexOf(true) >= 0
    // The switch position (1 to 6) last highlighted.
    property int activeFlightModeSlot: 0

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function flightModeSelectors() {
        return [flightModeSelector1, flightModeSelector2, flightModeSelector3]
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        refreshFlightModes()
    }

    function highlightFlightModeSlot(slot) {
        if (slot < 1 || slot > 6)
            return
        activeFlightModeSlot = slot
    }

    function refreshFlightModes() {
        FlightModesController.getAllUpdatedFlightModesFromDatabase()
        highlightFlightModeSlot(FlightModesController.getRcChannelPwmValue())
        flightModeTimer.start()
        // Each selector stands for a pair; the pair's second slot is shown.
        flightModeSelector1.currentIndex = FlightModesController.getFlightMode1()
        flightModeSelector1.currentIndex = FlightModesController.getFlightMode2()
        flightModeSelector2.currentIndex = FlightModesController.getFlightMode3()
        flightModeSelector2.currentIndex = FlightModesController.getFlightMode4()
        flightModeSelector3.currentIndex = FlightModesController.getFlightMode5()
        flightModeSelector3.currentIndex = FlightModesController.getFlightMode6()
        flightModeEdited = [false, false, false]
        highlightFlightModeSlot(FlightModesController.getRcChannelPwmValue())
    }

    function markFlightModeEdited(selector) {
        var edited = flightModeEdited.slice()
        edited[selector] = true
        flightModeEdited = edited
    }

    // The pairs the operator changed; a selector showing no entry writes nothing.
    function updateFlightModes() {
        var selectors = flightModeSelectors()
        for (var i = 0; i < 3; ++i) {
            var index = selectors[i].currentIndex
            if (!flightModeEdited[i] || index < 0)
                continue
            if (i === 0) {
                FlightModesController.setFlightMode1(index)
                FlightModesController.setFlightMode2(index)
            } else if (i === 1) {
                FlightModesController.setFlightMode3(index)
                FlightModesController.setFlightMode4(index)
            } else {
                FlightModesController.setFlightMode5(index)
                FlightModesController.setFlightMode6(index)
            }
        }
        flightModeEdited = [false, false, false]
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            pageMessage.messageDescription = text("portDisconnected")
            pageMessage.show()
            return
        }
        updateFlightModes()
        pageMessage.messageDescription = text("parameterMessage")
        pageMessage.show()
    }

    Timer {
        id: flightModeTimer
        interval: 500
        repeat: true
        onTriggered: attitudeChannelSettings.highlightFlightModeSlot(
                         FlightModesController.getRcChannelPwmValue())
    }

    Column {
        id: flightModeSection
        objectName: "flightModeSection"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            text: attitudeChannelSettings.text("flightModesSection")
        }

        Row {
            // Room for the selectors' titles, drawn above them.
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5

            FlightModeSelector { id: flightModeSelector1; pair: 0 }
            FlightModeSelector { id: flightModeSelector2; pair: 1 }
            FlightModeSelector { id: flightModeSelector3; pair: 2 }
        }
    }

    // A selector for one pair of switch positions.
    component FlightModeSelector: GenericComboBox {
        property int pair: 0
        objectName: "flightModeSelector" + (pair + 1)
        titleText: attitudeChannelSettings.text("flightMode" + (pair + 1))
        model: [attitudeChannelSettings.text("loit"), attitudeChannelSettings.text("rtl"),
                attitudeChannelSettings.text("land1")]
        currentIndex: -1
        borderColor: Math.floor((attitudeChannelSettings.activeFlightModeSlot - 1) / 2) === pair
                     ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getGenericBorderColor()
        onActivated: attitudeChannelSettings.markFlightModeEdited(pair)
    }

    Button {
        id: updateButton
        objectName: "updateButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        width: StyleGlobalConsts.defaultButtonWidth()
        height: StyleGlobalConsts.defaultButtonHeight()
        text: attitudeChannelSettings.text("update")
        font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
        onClicked: attitudeChannelSettings.update()
        contentItem: Text {
            text: updateButton.text
            font: updateButton.font
            color: StyleGlobalConsts.whiteColor()
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: StyleGlobalConsts.defaultButtonRadius()
            color: updateButton.hovered ? StyleGlobalConsts.buttonHovrColor()
                                        : StyleGlobalConsts.getThemeColor()
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "attitudePageMessage"
        onOkButtonClickSignal: hide()
    }
}
