import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."

// The basic tuning page: RC feel, the roll and pitch rate P and I, the climb
// sensitivity P, I and D, and the armed and minimum motor spin, read from
// the vehicle as every field shows a value (each box bound to its parameter). Update
// checks the boxes the operator changed first (each must hold a number
// within the range it shows, else a message naming the box and nothing is
// written), then sends only those; its message waits for the vehicle's
// echoes (ParamConfirmation). A parameter the vehicle lacks
// shows an empty box and is named in the line above them. Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "BasicTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Title key, range hint, the back end's getter (unused here: each box
    // follows its parameter), parameter and the range the hint shows, in the
    // order of the basic set.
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

    // Called by the tab container each time it shows the page; the boxes
    // follow the vehicle by themselves.
    function refresh() {
        missing.refresh()
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            show(text("portDisconnected"))
            return
        }
        ParamBindings.update(ParamBindings.controlsIn(column), outcome, text("basicTuningUpdated"), show)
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
                scopes: [column]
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
                        param: page.boxes[index][3]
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
