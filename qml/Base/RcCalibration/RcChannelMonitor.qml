import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import ReadDatabaseLib 1.0
import RCChannelModelLib 1.0
import RCCalibrationControllerLib 1.0
import ParamConfirmationLib 1.0
import LinkLifetimeLib 1.0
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
// and says so. Nothing is written while a stick did not move (the
// controller keeps to it too), and a channel that did not move keeps the
// vehicle's values; the words name those channels. Every run ends with its
// outcome in words under the status line, and the next run is a new
// Calibrate, never a second write of the same capture. The outcome and the
// words a run ended in are the vehicle's: none of them stands for the next.
Rectangle {
    id: monitor
    objectName: "RcChannelMonitor"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // 0: no calibration; 1 to 6: the step whose box or button is showing;
    // 8: the box of an outcome that ends the run.
    property int calibrationStep: 0
    property string statusText: ""
    property bool statusRequired: false
    // What the last run came to; empty until one ended.
    property string outcomeText: ""
    property bool outcomeFailed: false
    // -1: no value (no RC_CHANNELS, or a channel the receiver does not send).
    property var channelValues: [-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1]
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

    // The vehicle's FRAME_CLASS; -1 when it reported none (PX4 has none).
    function frameClass() {
        params.readFromDatabase("FRAME_CLASS")
        return params.getParamId() === "FRAME_CLASS" ? params.getParamValue() : -1
    }

    function showStatus(required) {
        statusRequired = required
        statusText = text(required ? "rcCalReq" : "rcCalReady")
    }

    // Judged from what the vehicle reported only: without its radio
    // channels or its RCn_MIN/MAX there is no state to tell.
    function statusTick() {
        if (!RCCalibrationController.rcSetupKnown()) {
            statusRequired = false
            statusText = text("rcCalUnknown")
        } else if (frameClass() === 0) {
            showStatus(true)
            RCCalibrationController.clearRcSetupNeeded()
        } else {
            showStatus(RCCalibrationController.rcSetupNeeded())
        }
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        RCChannelModel.findRCChannelWithValue()
        setSubtitle(text("rcCalLabel"))
        RCCalibrationController.getRCRollPitchYawUpdatedChannels()
        statusTick()
        statusTimer.start()
        readChannels()
    }

    function readChannels() {
        var c = RCCalibrationController
        var values = [c.getChannel1PwmValue(), c.getChannel2PwmValue(), c.getChannel3PwmValue(),
                      c.getChannel4PwmValue(), c.getChannel5PwmValue(), c.getChannel6PwmValue()]
        for (var i = 6; i < 16; ++i)
            values.push(c.getRCChannelValueAtIndex(i))
        // Only the channels the receiver reports carry a value.
        var count = UIUpdater.getRCChannelCounts()
        for (var n = 0; n < values.length; ++n)
            if (n >= count || values[n] === 0 || values[n] === 65535)
                values[n] = -1
        channelValues = values
    }

    function channelNumbers(numbers) {
        return numbers.join(", ")
    }

    // The run is over: its outcome stays in words, the status is the
    // vehicle's again, and only a new Calibrate captures anew.
    function endCalibration(words, failed) {
        samplingTimer.stop()
        calMessage.hide()
        RCCalibrationController.forgetCapture()
        calibrationStep = 0
        outcomeText = words
        outcomeFailed = failed
        statusTick()
        statusTimer.start()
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
        var textOut = text("detectedRCValues") + "<br>"
        for (var n = 1; n <= 8; ++n) {
            var m = n + 8
            textOut += "<br>Channel - " + n + " : <\t>" + detectedRange(n - 1) + (n === 1 ? "   " : "")
                    + "            Channel - " + m + " : <\t>" + detectedRange(m - 1)
        }
        return textOut
    }

    // A channel the receiver does not send (RC_CHANNELS marks it 65535, an
    // older receiver 0) has no range: nothing is shown for it.
    function detectedRange(index) {
        var c = RCCalibrationController
        var low = c.getRCCalibratedMinValues(index)
        var high = c.getRCCalibratedMaxValues(index)
        var unsent = function(v) { return v === 0 || v === 65535 }
        return unsent(low) || unsent(high) ? "" : low + " | " + high
    }

    function startCalibration() {
        outcomeText = ""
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
        case 4: {
            samplingTimer.stop()
            RCCalibrationController.setRCCalibratedPWMTrimValues()
            var still = RCCalibrationController.unmovedSticks()
            if (still.length > 0) {
                // Sticks left alone: nothing is sent, the vehicle keeps its
                // calibration.
                endingText = text("rcCalSticksNotMoved").arg(channelNumbers(still))
                endingFailed = true
                calibrationStep = 8
                showMessage(endingText)
                break
            }
            var unmoved = RCCalibrationController.unmovedChannels()
            keptText = unmoved.length > 0 ? text("rcCalChannelsKept").arg(channelNumbers(unmoved)) : ""
            completedText = text("rcCalInst3") + UIUpdater.getRCChannelCounts()
            outcome.begin()
            RCCalibrationController.writeRCCalibratedPWMValues()
            outcome.finish(completedText)
            break
        }
        case 5:
            calibrationStep = 6
            showMessage(detectedValues())
            break
        case 6:
            endCalibration(text("rcCalSaved") + (keptText !== "" ? " " + keptText : ""), false)
            break
        case 8:
            endCalibration(endingText, endingFailed)
            break
        default:
            break
        }
    }

    property string completedText: ""
    // The channels that did not move and kept the vehicle's values.
    property string keptText: ""
    // The words a run that ends without a calibration leaves.
    property string endingText: ""
    // Whether that ending is a failure (a calibration the vehicle already
    // held, so nothing was sent, is none).
    property bool endingFailed: true

    ParamConfirmation {
        id: outcome
        onReported: {
            if (message === monitor.completedText) {
                monitor.calibrationStep = 5
                monitor.showMessage(message + (monitor.keptText !== "" ? "\n" + monitor.keptText : ""))
                return
            }
            // The vehicle held every value measured: nothing went out, and
            // the words say so rather than "saved" or "not confirmed".
            if (message === monitor.text("nothingChanged")) {
                monitor.endingText = message
                monitor.endingFailed = false
                monitor.calibrationStep = 8
                monitor.showMessage(message)
                return
            }
            // Not confirmed: the detected values were not taken, and the
            // next OK ends the calibration.
            monitor.endingText = monitor.text("rcCalNotConfirmed")
            monitor.endingFailed = true
            monitor.calibrationStep = 8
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

    // The next vehicle's status is its own: the words a run of the last
    // one ended in (cancelled, the link lost) do not stand for it.
    LinkLifetime.onBegan: {
        if (calibrationStep !== 0)
            return
        statusTick()
        statusTimer.start()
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

    // The last run's outcome is the vehicle's it ran on.
    VehicleNote {
        id: outcomeLine
        objectName: "rcCalOutcomeText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: status.bottom
        anchors.leftMargin: StyleGlobalConsts.defaultButtonHeight() * 0.6
        anchors.rightMargin: StyleGlobalConsts.defaultButtonHeight() * 0.6
        said: monitor.outcomeText
        color: monitor.outcomeFailed ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }

    Grid {
        id: bars
        objectName: "channelBars"
        anchors.left: parent.left
        anchors.top: outcomeLine.visible ? outcomeLine.bottom : status.bottom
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
    }

    MessageBox {
        id: calMessage
        objectName: "rcCalMessage"
        onOkButtonClickSignal: monitor.messageAccepted()
    }
}
