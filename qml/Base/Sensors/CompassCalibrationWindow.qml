import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SensorComponentControllerLib 1.0
import UIUpdaterLib 1.0
import GCSLogsLib 1.0
import "../../GenericComp"
import WriteEffectsLib 1.0

// The compass calibration: Calibrate starts the vehicle's own; when the
// vehicle refuses, the station's calibration guides the operator through the
// six sides by its "[cal]" lines, with its progress in the bar; a vehicle
// without a compass, a run with no offsets to write or whose offsets the
// vehicle did not echo, and a link lost midway fail and say why. Cancel
// stops either while one runs; Reboot restarts the vehicle to take the new
// offsets.
Rectangle {
    id: compassDialog
    objectName: "compassDialog"

    signal closeRequested()
    signal completed(int calType)

    property bool running: false
    property bool succeeded: false
    property bool failed: false
    // The run ended by the operator's Cancel (failed stays true: not done).
    property bool cancelled: false
    property bool cancelling: false
    property int progress: 0

    color: StyleGlobalConsts.dialogBackgroundColor()
    border.color: StyleGlobalConsts.getGenericBorderColor()
    radius: StyleGlobalConsts.defaultButtonRadius()
    implicitWidth: 760
    implicitHeight: 520

    SensorComponentController {
        id: controller
        statusLog: logArea
        cancelButton: cancelButton

        onSetAllCalButtonsEnabled: compassDialog.running = !enabled
        onWaitingForCancelChanged: compassDialog.cancelling = controller.waitingForCancel
        // The vehicle's own calibration ends with its compass results,
        // without a finish of the controller.
        onMagCalSuccessfullSignal: {
            GCSLogs.logAction("Compass is calibrated successfully")
            compassDialog.succeeded = true
            compassDialog.failed = false
            compassDialog.running = false
        }
        onMagCalFailedSignal: {
            GCSLogs.logAction(controller.failureText())
            compassDialog.failed = true
            compassDialog.running = false
        }
        // Cancelled by the operator: said in plain colour.
        onMagCalCancelledSignal: {
            compassDialog.cancelled = true
            compassDialog.failed = true
            compassDialog.running = false
        }
        onCalibrationComplete: {
            compassDialog.succeeded = true
            compassDialog.progress = UIUpdater.getMagCalPercentage()
            compassDialog.completed(calType)
        }
    }

    // The calibration's progress as the telemetry state keeps it.
    Timer {
        interval: 250
        repeat: true
        running: compassDialog.running
        onTriggered: compassDialog.progress = UIUpdater.getMagCalPercentage()
    }

    GenericRPAHeader {
        id: title
        objectName: "compassTitle"
        text: LocalStrings.getLocalTextValue("sensorCalCompassTitle")
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 20
    }

    Text {
        id: help
        objectName: "compassHelp"
        text: compassDialog.cancelling ? LocalStrings.getLocalTextValue("sensorCalCancelling")
              : compassDialog.succeeded ? LocalStrings.getLocalTextValue("sensorCalSuccess")
              : compassDialog.failed ? controller.failureText()
              : LocalStrings.getLocalTextValue("sensorCalCompassHelp")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: compassDialog.failed && !compassDialog.cancelled ? StyleGlobalConsts.redColor()
                                                                : StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.margins: 20
    }

    // Progress: the done part in the theme colour on the progress track.
    Rectangle {
        id: bar
        objectName: "compassProgress"
        property int value: compassDialog.progress
        height: 10
        radius: 5
        color: StyleGlobalConsts.getSliderBackColr()
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: help.bottom
        anchors.margins: 20
        Rectangle {
            width: parent.width * Math.max(0, Math.min(100, bar.value)) / 100
            height: parent.height
            radius: parent.radius
            // A failed run's bar is no success mark, however far it got.
            color: compassDialog.failed ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getThemeColor()
        }
    }
    Text {
        objectName: "compassProgressText"
        text: bar.value + "%"
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
        anchors.right: bar.right
        anchors.top: bar.bottom
        anchors.topMargin: 4
    }

    Rectangle {
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: buttons.top
        anchors.margins: 20
        anchors.topMargin: 28

        ScrollView {
            anchors.fill: parent
            anchors.margins: 6
            clip: true
            TextArea {
                id: logArea
                objectName: "compassLog"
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
            objectName: "compassCalibrate"
            isActive: true
            enabled: !compassDialog.running
            textBtn: LocalStrings.getLocalTextValue("sensorCalCalibrate")
            onClicked: {
                compassDialog.succeeded = false
                compassDialog.failed = false
                compassDialog.cancelled = false
                compassDialog.progress = 0
                UIUpdater.setcompassProgressVal(0)
                controller.calibrateCompass()
            }
        }
        GenericRoundButton {
            id: cancelButton
            objectName: "compassCancel"
            enabled: false
            textBtn: LocalStrings.getLocalTextValue("cancel")
            // The controller has no cancel outcome of its own for the compass
            // (a refused orientation fails the same way), so the operator's
            // cancel is logged here; the button is enabled only while one runs.
            onClicked: {
                controller.cancelCalibration()
                GCSLogs.logAction("Cancel compass Calibration")
            }
        }
        GenericRoundButton {
            objectName: "compassReboot"
            enabled: !compassDialog.running
            textBtn: LocalStrings.getLocalTextValue("sensorCalReboot")
            // The button names the restart: its press is the consent.
            onClicked: {
                WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
                controller.rebootVehicle()
            }
        }
        GenericRoundButton {
            objectName: "compassClose"
            enabled: !compassDialog.running
            textBtn: LocalStrings.getLocalTextValue("close")
            onClicked: compassDialog.closeRequested()
        }
    }
}
