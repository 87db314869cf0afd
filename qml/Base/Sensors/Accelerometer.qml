import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SensorComponentControllerLib 1.0
import CommandSenderLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import "../../GenericComp"
import WriteEffectsLib 1.0

// The six-position accelerometer calibration: the vehicle asks for each
// position by a text, the picture shows it, and Next tells the vehicle it is
// in place. After success Cancel is off and Next becomes Reboot, which says
// that the restart was asked for. The log shows the vehicle's
// texts as plain text.
Rectangle {
    id: accelDialog
    objectName: "accelerometerDialog"

    // Asks the page to close the dialog.
    signal closeRequested()
    // The calibration ended with success (the page refreshes its states).
    signal completed(int calType)

    property string pose: ""
    property bool succeeded: false
    property bool failed: false
    property bool cancelling: false
    // Reboot was pressed: the vehicle was told to restart.
    property bool rebooting: false
    // The vehicle came back from that reboot.
    property bool rebooted: false
    // The vehicle took the start but never asked for the first position.
    property bool notStarted: false
    // The vehicle refused the start, the cancel or the reboot (its words),
    // or left the reboot unanswered or undone.
    property string refusal: ""
    // How long a start waits for the vehicle's first words (an acknowledged
    // start may still never begin).
    property int startWaitMs: 10000
    property int logLines: 0
    // A calibration runs while its Cancel is offered (off at every end).
    readonly property bool running: cancelButton.enabled
    property var steps: []

    color: StyleGlobalConsts.dialogBackgroundColor()
    border.color: StyleGlobalConsts.getGenericBorderColor()
    radius: StyleGlobalConsts.defaultButtonRadius()
    implicitWidth: 760
    implicitHeight: 520

    function addStep(mark) {
        var s = steps.slice()
        s.push(mark)
        steps = s
    }

    SensorComponentController {
        id: controller
        statusLog: logArea
        nextButton: nextButton
        cancelButton: cancelButton

        onLevelMsgStart: accelDialog.pose = "level"
        onLeftMsgStart: accelDialog.pose = "left"
        onRightMsgStart: accelDialog.pose = "right"
        onDownMsgStart: accelDialog.pose = "noseDown"
        onUpMsgStart: accelDialog.pose = "noseUp"
        onBackMsgStart: accelDialog.pose = "back"
        onEmptyImage: accelDialog.pose = ""
        onLeftStart: accelDialog.addStep("step")
        onCalibrationFailed: {
            accelDialog.addStep("failed")
            accelDialog.pose = "failed"
        }
        onAccelTextAppendSignal: {
            startWait.stop()
            accelDialog.logLines += 1
        }
        onWaitingForCancelChanged: accelDialog.cancelling = controller.waitingForCancel
        // Each outcome goes to the drone's action log once, as the vehicle
        // reports it (a cancel counts when the vehicle confirms it).
        onAccelCalSuccessfullSignal: {
            accelDialog.failed = false
            GCSLogs.logAction("Accelerometer is calibrated successfully")
        }
        onAccelCalFailedSignal: {
            startWait.stop()
            accelDialog.failed = true
            GCSLogs.logAction(LocalStrings.getLocalTextValue("accCalibrationFail"))
        }
        onAccelCalCancelSignal: {
            startWait.stop()
            accelDialog.pose = ""
            GCSLogs.logAction(LocalStrings.getLocalTextValue("cancelAccCalibration"))
        }
        onCalibrationComplete: {
            if (calType === SensorComponentController.CalTypeAccel) {
                accelDialog.succeeded = true
                accelDialog.completed(calType)
            }
        }
    }

    Connections {
        target: controller.commandOutcome()
        function onRefused(message) {
            startWait.stop()
            accelDialog.rebooting = false
            accelDialog.refusal = message
        }
    }

    // Reboot waits for the vehicle, not for the press: its return ends the
    // wait, and so do a reboot it never answered or accepted without
    // restarting (the link manager's bound), each in words; a slow return
    // closes the link and the dialog with it.
    Connections {
        target: CommandSender
        function onEnded(command, outcome, result, words) {
            if (command === 246 && accelDialog.rebooting // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
                    && (outcome === CommandSender.Unanswered || outcome === CommandSender.LinkClosed)) {
                accelDialog.rebooting = false
                accelDialog.refusal = words
            }
        }
    }
    Connections {
        target: MySerialPort
        function onVehicleRebooted() {
            if (!accelDialog.rebooting)
                return
            accelDialog.rebooting = false
            accelDialog.rebooted = true
        }
        function onRebootNotSeen() {
            if (!accelDialog.rebooting)
                return
            accelDialog.rebooting = false
            accelDialog.refusal = LocalStrings.getLocalTextValue("sensorCalRebootNotSeen")
        }
    }

    // The vehicle said nothing after the start: the calibration is called
    // off, the dialog says why and takes Next again.
    Timer {
        id: startWait
        interval: accelDialog.startWaitMs
        onTriggered: {
            accelDialog.notStarted = true
            controller.cancelCalibration()
        }
    }

    GenericRPAHeader {
        id: title
        objectName: "accelTitle"
        text: LocalStrings.getLocalTextValue("sensorCalAccelTitle")
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 20
    }

    Text {
        id: help
        objectName: "accelHelp"
        text: accelDialog.refusal !== "" ? accelDialog.refusal
              : accelDialog.rebooting ? LocalStrings.getLocalTextValue("sensorCalRebootSent")
              : accelDialog.rebooted ? LocalStrings.getLocalTextValue("sensorCalRebooted")
              : accelDialog.cancelling ? LocalStrings.getLocalTextValue("sensorCalCancelling")
              : accelDialog.notStarted ? LocalStrings.getLocalTextValue("sensorCalNotStarted")
              : accelDialog.succeeded ? LocalStrings.getLocalTextValue("sensorCalSuccess")
                                    : accelDialog.failed ? controller.failureText()
                                                         : LocalStrings.getLocalTextValue("sensorCalAccelHelp")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: accelDialog.failed || accelDialog.notStarted || accelDialog.refusal !== ""
               ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.margins: 20
    }

    VehiclePose {
        id: picture
        objectName: "accelPicture"
        // Before the start the first position shows: the vehicle asks for it
        // level, and the step's text says so.
        pose: accelDialog.pose !== "" || accelDialog.logLines > 0 || accelDialog.steps.length > 0
              || accelDialog.failed || accelDialog.succeeded ? accelDialog.pose : "level"
        width: parent.width * 0.36
        height: width * 0.8
        anchors.left: parent.left
        anchors.top: help.bottom
        anchors.margins: 20
    }

    // One mark for each position the vehicle asked for; red for a failure.
    Row {
        objectName: "accelSteps"
        spacing: 8
        anchors.horizontalCenter: picture.horizontalCenter
        anchors.top: picture.bottom
        anchors.topMargin: 10
        Repeater {
            model: accelDialog.steps
            Rectangle {
                width: 14
                height: 14
                radius: 7
                color: modelData === "failed" ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getThemeColor()
            }
        }
    }

    Rectangle {
        id: logFrame
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: 4
        anchors.left: picture.right
        anchors.right: parent.right
        anchors.top: help.bottom
        anchors.bottom: buttons.top
        anchors.margins: 20

        ScrollView {
            anchors.fill: parent
            anchors.margins: 6
            clip: true
            TextArea {
                id: logArea
                objectName: "accelLog"
                readOnly: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                background: null
                onTextChanged: cursorPosition = length
            }
        }
    }

    Row {
        id: buttons
        spacing: 12
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20

        GenericRoundButton {
            id: cancelButton
            objectName: "accelCancel"
            textBtn: LocalStrings.getLocalTextValue("cancel")
            enabled: false
            onClicked: {
                accelDialog.refusal = ""
                controller.cancelCalibration()
            }
        }
        GenericRoundButton {
            id: nextButton
            objectName: "accelNext"
            isActive: true
            textBtn: accelDialog.succeeded ? LocalStrings.getLocalTextValue("sensorCalReboot")
                                           : LocalStrings.getLocalTextValue("sensorCalNext")
            // One reboot per success: a second press would only restart the
            // vehicle again.
            enabled: !accelDialog.rebooting
            onClicked: {
                accelDialog.refusal = ""
                if (accelDialog.succeeded) {
                    accelDialog.rebooted = false
                    accelDialog.rebooting = true
                    // The button names the restart: its press is the consent.
                    WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
                    controller.rebootVehicle()
                    return
                }
                // Every Next repeats the start before it answers the vehicle;
                // the first one waits for the vehicle's first words.
                if (accelDialog.steps.length === 0 && accelDialog.pose === "" && accelDialog.logLines === 0)
                    startWait.restart()
                accelDialog.notStarted = false
                // A new run does not carry the last one's failure.
                accelDialog.failed = false
                controller.calibrateAccel()
                controller.nextClicked()
            }
        }
        GenericRoundButton {
            objectName: "accelClose"
            textBtn: LocalStrings.getLocalTextValue("close")
            onClicked: accelDialog.closeRequested()
        }
    }
}
