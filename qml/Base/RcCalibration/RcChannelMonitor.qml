import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import ReadDatabaseLib 1.0
import RCChannelModelLib 1.0
import RCCalibrationControllerLib 1.0
import ParamConfirmationLib 1.0
import "../../GenericComp"
import "../.."

// The "RC Calibration" tab: whether the radio still needs calibrating, the
// sixteen live channels with their functions, and the calibration as a row
// of message boxes (start, move the sticks, centre them, write, the values
// found). The controller widens each channel's travel on every RC_CHANNELS
// while the capture runs; the page's sampling timer adds its ticks. The
// calibration says it completed only once the vehicle confirmed every value
// written (ParamConfirmation); otherwise it names what was not confirmed and
// ends there. A link lost before the write ends the calibration unwritten
// and says so.
Rectangle {
    id: monitor
    objectName: "RcChannelMonitor"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // 0: no calibration; 1 to 7: the step whose box or button is showing.
    property int calibrationStep: 0
    property string statusText: ""
    property bool statusRequired: false
    property var channelValues: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    // Entry n-1 for channel n; rebound on every rebuild of the model.
    property var channelList: RCChannelModel.ModelDataList
    property alias statusTimer: statusTimer
    property alias samplingTimer: samplingTimer

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function setSubtitle(title) {
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView.navBar)
            mainWindowWithStackView.navBar.onUpdateNavBarSubTitle(title)
    }

    function frameClass() {
        params.readFromDatabase("FRAME_CLASS")
        return params.getParamId() === "FRAME_CLASS" ? params.getParamValue() : 0
    }

    function showStatus(required) {
        statusRequired = required
        statusText = text(required ? "rcCalReq" : "rcCalReady")
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        RCChannelModel.findRCChannelWithValue()
        setSubtitle(text("rcCalLabel"))
        showStatus(RCCalibrationController.rcSetupNeeded() || frameClass() === 0)
        statusTimer.start()
        RCCalibrationController.getRCRollPitchYawUpdatedChannels()
    }

    function statusTick() {
        if (frameClass() === 0) {
            showStatus(true)
            RCCalibrationController.clearRcSetupNeeded()
        } else {
            showStatus(RCCalibrationController.rcSetupNeeded())
        }
    }

    function readChannels() {
        var values = [RCCalibrationController.getChannel1PwmValue(), RCCalibrationController.getChannel2PwmValue(),
                      RCCalibrationController.getChannel3PwmValue(), RCCalibrationController.getChannel4PwmValue(),
                      RCCalibrationController.getChannel5PwmValue(), RCCalibrationController.getChannel6PwmValue()]
        for (var i = 6; i < 16; ++i)
            values.push(RCCalibrationController.getRCChannelValueAtIndex(i))
        channelValues = values
    }

    function functionOf(index) {
        return channelList && index < channelList.length ? channelList[index].getFunctionName : ""
    }

    function showMessage(description) {
        calMessage.messageDescription = description
        calMessage.show()
    }

    // Minimum and maximum of channels 1 to 8 beside those of 9 to 16.
    function detectedValues() {
        var c = RCCalibrationController
        var textOut = text("detectedRCValues") + "<br>"
        for (var n = 1; n <= 8; ++n) {
            var m = n + 8
            textOut += "<br>Channel - " + n + " : <\t>" + c.getRCCalibratedMinValues(n - 1) + " | "
                    + c.getRCCalibratedMaxValues(n - 1) + (n === 1 ? "   " : "")
                    + "            Channel - " + m + " : <\t>" + c.getRCCalibratedMinValues(m - 1) + " | "
                    + c.getRCCalibratedMaxValues(m - 1)
        }
        return textOut
    }

    function startCalibration() {
        statusTimer.stop()
        samplingTimer.start()
        RCCalibrationController.saveRCCalCurrentValues()
        // No text of its own: the line stays empty while the sticks move.
        statusText = text("calibratingrc")
        calibrationStep = 1
        showMessage(text("beforeRCCal"))
    }

    // The capture of the vehicle that left is gone (the link's reset ends
    // it); a calibration not yet written stops here, without a write.
    function linkLost() {
        if (calibrationStep === 0 || calibrationStep > 4)
            return
        samplingTimer.stop()
        calMessage.hide()
        calibrationStep = 0
        statusRequired = true
        statusText = text("rcCalLinkLost")
    }

    // The operator's way out before the write: the capture is dropped and
    // nothing is written.
    function cancelCalibration() {
        if (calibrationStep === 0 || calibrationStep > 4)
            return
        samplingTimer.stop()
        calMessage.hide()
        RCCalibrationController.forgetCapture()
        calibrationStep = 0
        statusRequired = true
        statusText = text("rcCalCancelled")
    }

    function clickWhenDone() {
        calibrationStep = 4
        showMessage(text("rcCalInst2"))
    }

    function messageAccepted() {
        calMessage.hide()
        switch (calibrationStep) {
        case 1:
            calibrationStep = 2
            showMessage(text("rcCalInst1"))
            break
        case 2:
            calibrationStep = 3
            break
        case 4:
            RCCalibrationController.setRCCalibratedPWMTrimValues()
            completedText = text("rcCalInst3") + UIUpdater.getRCChannelCounts()
            outcome.begin()
            RCCalibrationController.writeRCCalibratedPWMValues()
            outcome.finish(completedText)
            break
        case 5:
            calibrationStep = 6
            showMessage(detectedValues())
            break
        case 6:
            samplingTimer.stop()
            calibrationStep = 7
            break
        default:
            break
        }
    }

    property string completedText: ""

    ParamConfirmation {
        id: outcome
        onReported: {
            // Not confirmed: the detected values were not taken, and the
            // next OK ends the calibration.
            monitor.calibrationStep = message === monitor.completedText ? 5 : 6
            monitor.showMessage(message)
        }
    }

    Timer {
        id: statusTimer
        interval: 1000
        repeat: true
        onTriggered: monitor.statusTick()
    }

    Timer {
        id: samplingTimer
        interval: 1000
        repeat: true
        onTriggered: RCCalibrationController.rcChannelsPWMChanged()
    }

    Connections {
        target: MySerialPort
        function onRcPWMChannelSignal() { monitor.readChannels() }
        // The bars show no value of a vehicle that left (the reset cleared them).
        function onVehicleLinkClosed() {
            monitor.readChannels()
            monitor.linkLost()
        }
    }

    ReadDatabase { id: params }

    Text {
        id: status
        objectName: "rcStatusText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        wrapMode: Text.WordWrap
        text: monitor.statusText
        textFormat: Text.PlainText
        color: monitor.statusRequired ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize() + 2
        font.bold: true
    }

    Grid {
        id: bars
        objectName: "channelBars"
        anchors.left: parent.left
        anchors.top: status.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        columns: 2
        flow: Grid.TopToBottom
        rows: 8
        columnSpacing: StyleGlobalConsts.defaultButtonHeight()
        rowSpacing: StyleGlobalConsts.defaultButtonRadius()

        Repeater {
            model: 16
            delegate: RcChannelBar {
                objectName: "channelBar" + (index + 1)
                caption: monitor.text("chan" + (index + 1))
                functionName: monitor.functionOf(index)
                value: monitor.channelValues[index]
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2

        GenericRoundButton {
            objectName: "calibrateButton"
            visible: monitor.calibrationStep === 0
            textBtn: monitor.text("calibrate")
            onClicked: monitor.startCalibration()
        }
        GenericRoundButton {
            objectName: "clickWhenDoneButton"
            visible: monitor.calibrationStep === 3
            textBtn: monitor.text("clickWdone")
            onClicked: monitor.clickWhenDone()
        }
        GenericRoundButton {
            objectName: "rcCalCancelButton"
            visible: monitor.calibrationStep === 3
            textBtn: monitor.text("cancel")
            onClicked: monitor.cancelCalibration()
        }
        GenericRoundButton {
            objectName: "nextButton"
            visible: monitor.calibrationStep === 7
            textBtn: monitor.text("completed")
            // As after the sticks were moved: centre them and write again.
            onClicked: monitor.calibrationStep = 3
        }
    }

    MessageBox {
        id: calMessage
        objectName: "rcCalMessage"
        onOkButtonClickSignal: monitor.messageAccepted()
    }
}
