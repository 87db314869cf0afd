import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamConfirmationLib 1.0
import ParamBindingLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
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

    // Title key, the back end's getter (unused here: each box follows its
    // parameter) and parameter, in the order of the basic set. The range is
    // the parameter's metadata range; the motor spins, which the metadata
    // gives none, add the range the page judges them by [lowest, highest].
    readonly property var boxes: [
        ["rcFeelRollPitch", "getRCFeelRollPitchValue", "ATC_INPUT_TC"],
        ["rollRateP", "getRCATCRATRLLPChannels", "ATC_RAT_RLL_P"],
        ["rollRateI", "getRCATCRATRLLIChannels", "ATC_RAT_RLL_I"],
        ["pitchRateP", "getRCATCRATPITPChannels", "ATC_RAT_PIT_P"],
        ["pitchRateI", "getRCATCRATPITIChannels", "ATC_RAT_PIT_I"],
        ["climbSensitivityP", "getClimbSensitivityPValue", "PSC_ACCZ_P"],
        ["climbSensitivityI", "getClimbSensitivityIValue", "PSC_ACCZ_I"],
        ["climbSensitivityD", "getClimbSensitivityDValue", "PSC_ACCZ_D"],
        ["motorSpinArm", "getMotorSpinArm", "MOT_SPIN_ARM", 0, 0.2],
        ["motorSpinMin", "getMotorSpinMin", "MOT_SPIN_MIN", 0, 0.3]
    ]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function box(i) {
        return fields.itemAt(i)
    }

    function boxOf(name) {
        for (var i = 0; i < boxes.length; ++i)
            if (boxes[i][2] === name)
                return box(i)
        return null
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
        ParamBindings.update(ParamBindings.controlsIn(column), outcome, text("basicTuningUpdated"), show,
                             spinOrders())
    }

    // The motors spin armed below their flying minimum, which stays below
    // the maximum: the vehicle refuses to arm otherwise. The maximum is set
    // on another page; its value here is the vehicle's.
    function spinOrders() {
        return [
            { lower: boxOf("MOT_SPIN_ARM"), higher: boxOf("MOT_SPIN_MIN") },
            { lower: boxOf("MOT_SPIN_MIN"), higher: { binding: spinMax, title: text("motSpinMax") } }
        ]
    }

    ParamBinding {
        id: spinMax
        name: "MOT_SPIN_MAX"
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
                    delegate: NumberField {
                        readonly property var entry: page.boxes[index]
                        objectName: "box_" + index
                        param: entry[2]
                        titleText: page.text(entry[0])
                        minimum: entry.length > 3 ? entry[3] : -FieldRules.floatMax
                        maximum: entry.length > 3 ? entry[4] : FieldRules.floatMax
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
