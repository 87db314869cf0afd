import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import BasictuningLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// The basic tuning page: RC feel, the roll and pitch rate P and I, the climb
// sensitivity P, I and D, and the armed and minimum motor spin, read from
// the tables with six decimals. Update checks all ten boxes first (each must
// hold a number within the range it shows, else a message naming the box
// and nothing is written), then writes the ten as one set; its message waits
// for the vehicle's echoes (ParamConfirmation). A parameter the vehicle lacks
// shows an empty box and is named in the line above them. Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "BasicTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Title key, range hint, getter, parameter and the range the hint
    // shows, in the order of the basic set.
    readonly property var boxes: [
        ["rcFeelRollPitch", "0 - 1", "getRCFeelRollPitchValue", "ATC_INPUT_TC", 0, 1],
        ["rollRateP", "0.01 - 0.5", "getRCATCRATRLLPChannels", "ATC_RAT_RLL_P", 0.01, 0.5],
        ["rollRateI", "0.01 - 2.0", "getRCATCRATRLLIChannels", "ATC_RAT_RLL_I", 0.01, 2],
        ["pitchRateP", "0.01 - 0.5", "getRCATCRATPITPChannels", "ATC_RAT_PIT_P", 0.01, 0.5],
        ["pitchRateI", "0.01 - 2.0", "getRCATCRATPITIChannels", "ATC_RAT_PIT_I", 0.01, 2],
        ["climbSensitivityP", "0.2 - 1.5", "getClimbSensitivityPValue", "PSC_ACCZ_P", 0.2, 1.5],
        ["climbSensitivityI", "0 - 3", "getClimbSensitivityIValue", "PSC_ACCZ_I", 0, 3],
        ["climbSensitivityD", "0 - 0.4", "getClimbSensitivityDValue", "PSC_ACCZ_D", 0, 0.4],
        ["motorSpinArm", "0 - 0.2", "getMotorSpinArm", "MOT_SPIN_ARM", 0, 0.2],
        ["motorSpinMin", "0 - 0.3", "getMotorSpinMin", "MOT_SPIN_MIN", 0, 0.3]
    ]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function box(i) {
        return fields.itemAt(i)
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        for (var i = 0; i < boxes.length; ++i) {
            var value = missing.isMissing(boxes[i][3]) ? NaN : Number(BasicTuning[boxes[i][2]]())
            box(i).hold(value, value.toFixed(6))
        }
        missing.refresh()
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            show(text("portDisconnected"))
            return
        }
        var v = []
        var checks = []
        for (var i = 0; i < boxes.length; ++i) {
            v.push(box(i).value())
            checks.push(box(i).check())
        }
        var failure = FieldRules.firstFailure(checks)
        if (failure !== "") {
            show(failure)
            return
        }
        outcome.begin()
        outcome.finish(BasicTuning.setBasicTuningParameters(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.show(message)
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentHeight: column.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.2
            MissingParamsLine {
                id: missing
                names: page.boxes.map(function(b) { return b[3] })
                maxWidth: page.width * 0.9
            }
            Grid {
                columns: 2
                columnSpacing: StyleGlobalConsts.defaultButtonHeight() * 0.6
                rowSpacing: StyleGlobalConsts.defaultButtonHeight() * 0.2
                Repeater {
                    id: fields
                    model: page.boxes.length
                    delegate: GenericRectangle {
                        objectName: "box_" + index
                        allowValidation: false
                        titleText: page.text(page.boxes[index][0])
                        rangeText: page.boxes[index][1]
                        minimum: page.boxes[index][4]
                        maximum: page.boxes[index][5]
                    }
                }
            }
            GenericRoundButton {
                objectName: "updateButton"
                textBtn: page.text("update")
                Component.onCompleted: setActive(true)
                onClicked: page.update()
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "basicTuningPageMessage"
        onOkButtonClickSignal: hide()
    }
}
