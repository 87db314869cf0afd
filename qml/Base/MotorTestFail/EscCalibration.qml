import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import PowerSetupLib 1.0
import ParamConfirmationLib 1.0
import "../../GenericComp"
import "../.."

// ESC calibration: the steps, and Calibrate, which asks the autopilot to
// calibrate its ESCs at its next start (PowerSetup.calibrateEsc). The page
// says the calibration is set only once the vehicle confirmed the write
// (ParamConfirmation); a vehicle without ESC_CALIBRATION is named and sent
// nothing. Without a link it says so and sends nothing. Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "EscCalibration"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    readonly property var stepKeys: ["escStep1", "escStep2", "escStep3", "escStep4", "escStep5"]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(key) {
        pageMessage.messageDescription = text(key)
        pageMessage.show()
    }

    function calibrate() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var missing = outcome.missingLine(["ESC_CALIBRATION"])
        if (missing !== "") {
            pageMessage.messageDescription = missing
            pageMessage.show()
            return
        }
        outcome.begin()
        PowerSetup.calibrateEsc()
        outcome.finish(text("escCalibrationAsked"))
    }

    ParamConfirmation {
        id: outcome
        onReported: {
            pageMessage.messageDescription = message
            pageMessage.show()
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 3
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

        GenericRPAHeader {
            objectName: "pageTitle"
            text: page.text("escCalib")
        }
        Repeater {
            model: page.stepKeys
            delegate: Text {
                objectName: "escStep_" + index
                width: page.width * 0.7
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: (index + 1) + ". " + page.text(modelData)
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }
        GenericRoundButton {
            objectName: "calibrateButton"
            textBtn: page.text("calibrate")
            Component.onCompleted: setActive(true)
            onClicked: page.calibrate()
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "escPageMessage"
        onOkButtonClickSignal: hide()
    }
}
