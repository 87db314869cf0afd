import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import LinkLifetimeLib 1.0
import UIUpdaterLib 1.0
import VehicleTypeManagerLib 1.0
import FlightflyplanningLib 1.0
import CommandSenderLib 1.0
import "../GenericComp"
import ".."

// The fly view's vehicle commands: Arm and Disarm after a yes/no question,
// and the flight-mode selector that shows the mode the vehicle's heartbeat
// reports and commands the one the operator picks (the pick is said under
// the buttons while asked, never shown as the vehicle's); its failsafe warnings (FailsafeWarnings.qml); the
// payload controls (FlyviewPayload.qml); the flight figures while armed
// (FlightFigures.qml). The rest of the fly view grows around them. The
// selector's modes are ArduPilot's: for a PX4 vehicle it gives way to a line
// naming the mode PX4 reports, or "Not available for this vehicle".
Rectangle {
    id: flyview
    objectName: "Flyview"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The mode names of the vehicle's type; position = custom mode.
    property var modeList: []
    // The positions the selector offers, in list order (no placeholder):
    // selector index -> position.
    property var offeredModes: []
    // The mode name the selector shows now: announced only when it changes,
    // not on every heartbeat. The record of the vehicle's modes and arming
    // is the vehicle model's (VehicleRecord), kept whatever page is shown.
    property string shownMode: ""
    // The mode the operator asked for, while the vehicle's answer or its
    // heartbeat in that mode is awaited: said under the selector only.
    property string askingMode: ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function ask(box, key) {
        box.messageDescription = text(key)
        box.messageDetails = text("yes")
        box.show()
    }

    // Arm or disarm: only from the opposite state, over an open link.
    function requestArming(arm) {
        armRefusalText.text = ""
        if (!MySerialPort.isSerialPortOpen()) {
            ask(notConnectedBox, "deviceNotConnectedMsg")
            return
        }
        var state = UIUpdater.getFlightArmedDisArmedStatus()
        if (arm && state === "DISARMED")
            ask(armBox, "confirmArmVehicleMsg")
        else if (!arm && state === "ARMED")
            ask(disarmBox, "disarmVehicleMsg")
    }

    // The list of the vehicle's type, with the shown entry kept (silently).
    function refreshModeList() {
        modeList = UIUpdater.getCustomeModeList()
        offeredModes = Flightflyplanning.offeredModes()
        showVehicleMode(modeList.indexOf(shownMode))
    }

    // The selector on the vehicle's mode (its position in modeList): its
    // entry, or its name alone for a mode the selector does not offer.
    function showVehicleMode(position) {
        modeSelector.currentIndex = offeredModes.indexOf(position)
        modeSelector.unlistedText = modeSelector.currentIndex < 0 ? shownMode : ""
    }

    function followKnownMode() {
        var name = UIUpdater.knownMode
        if (name !== "" && name === askingMode)
            askingMode = ""
        if (name === shownMode) {
            // Nothing to announce, but the selector is on the heartbeat's
            // mode again whatever moved it (a pick, a lifetime that began
            // anew for the same vehicle, as when two on one system id
            // became one again).
            showVehicleMode(modeList.indexOf(shownMode))
            return
        }
        shownMode = name
        showVehicleMode(Flightflyplanning.changeFlightModePopupIndex(name))
    }

    Component.onCompleted: {
        shownMode = UIUpdater.knownMode
        refreshModeList()
    }

    GenericRPAHeader {
        id: pageTitle
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: StyleGlobalConsts.defaultButtonHeight()
        text: flyview.text("navbarFLyViewTitle")
    }

    Column {
        id: commands
        anchors.left: parent.left
        anchors.top: pageTitle.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5

        GenericComboBox {
            id: modeSelector
            objectName: "flightModeSelector"
            titleText: flyview.text("flightMode")
            model: flyview.offeredModes.map(function(p) { return flyview.modeList[p] })
            visible: !MySerialPort.px4Vehicle
            // The pick alone commands, and only an explicit one in the open
            // list: a mode (LAND, FLIP) must never follow a key press that
            // merely passed over it. Following the vehicle never commands.
            onChosenInList: {
                var position = flyview.offeredModes[index]
                // Only an offered mode, and only one the vehicle is not in
                // at the pick (its heartbeat's word then), is a command.
                if (position !== undefined && flyview.modeList[position] !== UIUpdater.knownMode) {
                    Flightflyplanning.changeFlightMode(position)
                    flyview.askingMode = CommandSender.isWaiting(11) ? flyview.modeList[position] : ""
                }
                // The pick is no report of the vehicle's: the entry stays
                // the heartbeat's mode until a heartbeat says otherwise.
                flyview.showVehicleMode(flyview.modeList.indexOf(flyview.shownMode))
            }
        }
        // The selector's names are ArduPilot's: a PX4 vehicle's mode is only
        // named (the heartbeat's, as the dashboard names it), never offered.
        Text {
            objectName: "flightModeNotAvailable"
            visible: MySerialPort.px4Vehicle
            text: flyview.text("flightMode") + ": "
                  + (UIUpdater.knownMode !== "" ? UIUpdater.knownMode : flyview.text("notAvailableForVehicle"))
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }

        Row {
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

            Button {
                id: armButton
                objectName: "armButton"
                text: flyview.text("armBtn")
                width: StyleGlobalConsts.defaultButtonWidth()
                height: StyleGlobalConsts.defaultButtonHeight()
                font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                onClicked: flyview.requestArming(true)
                contentItem: Text {
                    text: armButton.text
                    font: armButton.font
                    color: StyleGlobalConsts.whiteColor()
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: StyleGlobalConsts.defaultButtonRadius()
                    color: armButton.hovered ? StyleGlobalConsts.buttonHovrColor()
                                             : StyleGlobalConsts.getThemeColor()
                }
            }

            Button {
                id: disarmButton
                objectName: "disarmButton"
                text: flyview.text("disarmBtn")
                width: StyleGlobalConsts.defaultButtonWidth()
                height: StyleGlobalConsts.defaultButtonHeight()
                font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                onClicked: flyview.requestArming(false)
                contentItem: Text {
                    text: disarmButton.text
                    font: disarmButton.font
                    color: StyleGlobalConsts.getThemeColor()
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: StyleGlobalConsts.defaultButtonRadius()
                    color: disarmButton.hovered ? StyleGlobalConsts.compsHovrColor()
                                                : StyleGlobalConsts.getBackgroundSecondaryColor()
                    border.color: StyleGlobalConsts.getThemeColor()
                }
            }
        }
        // Words that come and go (a mode asked, a refusal, what the
        // vehicle did not show) sit under Arm and Disarm, never between
        // them and the selector: they move no button under the pointer.
        // The mode asked for while the vehicle's word on it is awaited.
        Text {
            objectName: "modeAskingText"
            visible: text !== ""
            text: flyview.askingMode !== "" && !MySerialPort.px4Vehicle
                  ? flyview.text("modeAsking").arg(flyview.askingMode) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: modeSelector.width
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        // A mode the vehicle accepted but does not fly: said under the
        // buttons, the selector back on the heartbeat's mode.
        Text {
            objectName: "modeNotShownText"
            visible: text !== ""
            text: UIUpdater.modeNotShown
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: modeSelector.width
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        // A vehicle of a kind nothing names has no modes to offer: said,
        // not an empty selector alone.
        Text {
            objectName: "kindUnknownText"
            visible: text !== ""
            text: UIUpdater.kindUnknownWords
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: modeSelector.width
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        // The vehicle's refusal of the operator's Arm or Disarm, with its
        // own reason where it gave one, beside the buttons; the outcome
        // line says it too. It stands until the next press or the
        // vehicle's own change of state.
        Text {
            id: armRefusalText
            objectName: "armRefusalText"
            visible: text !== ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: modeSelector.width
            color: StyleGlobalConsts.redColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        // An arming, take-off, landing or return the vehicle accepted but
        // its reports do not show: the state stays the vehicle's, and this
        // says so.
        Text {
            objectName: "commandNotShownText"
            visible: text !== ""
            text: UIUpdater.commandNotShown
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: modeSelector.width
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
    }

    FlightFigures {
        objectName: "flightFigures"
        anchors.right: parent.right
        anchors.top: pageTitle.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
    }

    // Gimbal panel, camera buttons and obstacle markers.
    FlyviewPayload {
        anchors.fill: parent
    }

    FailsafeWarnings {
        id: failsafeWarnings
        objectName: "failsafeWarnings"
    }

    // A battery failsafe stays in sight on the view for as long as it lasts,
    // not only in the notification list.
    Rectangle {
        objectName: "batteryFailsafeBanner"
        visible: failsafeWarnings.batteryFailsafeActive
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: pageTitle.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonHeight() * 0.3
        width: bannerText.implicitWidth + StyleGlobalConsts.defaultButtonHeight()
        height: bannerText.implicitHeight + StyleGlobalConsts.defaultButtonHeight() * 0.4
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: StyleGlobalConsts.redColor()
        Text {
            id: bannerText
            objectName: "batteryFailsafeText"
            anchors.centerIn: parent
            text: failsafeWarnings.batteryFailsafeText
            textFormat: Text.PlainText
            color: StyleGlobalConsts.whiteColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.bold: true
        }
    }

    MessageBox {
        id: armBox
        objectName: "armConfirmationMessagebox"
        onOkButtonClickSignal: {
            Flightflyplanning.setFlightArmed()
            hide()
        }
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: disarmBox
        objectName: "disarmConfirmationMessagebox"
        onOkButtonClickSignal: {
            Flightflyplanning.setFlightDisarmed()
            hide()
        }
        onCancelButtonClickSignal: hide()
    }

    // A refused arm or disarm is said once, by the root window's outcome
    // line naming it with the vehicle's answer; the heartbeat keeps the
    // armed state shown.

    MessageBox {
        id: notConnectedBox
        objectName: "flyviewNotConnectedMessagebox"
        onlyWithoutLink: true
        onOkButtonClickSignal: {
            hide()
            // The connection dialog of the root window, where there is one.
            if (typeof serialPortDialog !== "undefined")
                serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: hide()
    }

    // A mode change the vehicle refused or never answered: the selector goes
    // back to the heartbeat's mode (the root window says why).
    Connections {
        target: CommandSender
        function onEnded(command, outcome, result, words) {
            if (command === 11 && outcome !== CommandSender.Accepted) { // SET_MODE
                flyview.askingMode = ""
                flyview.showVehicleMode(flyview.modeList.indexOf(flyview.shownMode))
            }
            if (command === 400) // ARM_DISARM
                armRefusalText.text = outcome === CommandSender.Refused ? words : ""
        }
        // A refusal's reason that came after it.
        function onAnsweredLate(command, outcome, result, words) {
            if (command === 400)
                armRefusalText.text = outcome === CommandSender.Refused ? words : ""
        }
    }

    Connections {
        target: UIUpdater
        function onLastKnownModeChanged() {
            flyview.followKnownMode()
        }
        // The vehicle's kind is known or changed: its own modes are offered.
        function onModeListChanged() {
            flyview.refreshModeList()
        }
        // The heartbeats did not show the accepted mode: the selector shows
        // theirs again.
        function onModeNotShownChanged() {
            if (UIUpdater.modeNotShown !== "") {
                flyview.askingMode = ""
                flyview.showVehicleMode(flyview.modeList.indexOf(flyview.shownMode))
            }
        }
    }

    // The refusal and the mode asked were this link's vehicle's.
    LinkLifetime.onEnded: {
        armRefusalText.text = ""
        askingMode = ""
    }

    Connections {
        target: VehicleTypeManager
        function onVehicleTypeChanged() {
            flyview.refreshModeList()
        }
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            flyview.refreshModeList()
        }
        function onVehicleArmed() {
            armRefusalText.text = ""
        }
        function onVehicleDisArmed() {
            armRefusalText.text = ""
        }
    }
}
