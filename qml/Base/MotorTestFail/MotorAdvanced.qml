import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import MotorTestLib 1.0
import ParamConfirmationLib 1.0
import ParamBindingLib 1.0
import "../../GenericComp"
import "../../GenericComp/FieldRules.js" as FieldRules
import "../../GenericComp/ParamBindings.js" as ParamBindings
import "../.."

// The advanced motor settings: thrust expo, battery voltage compensation,
// spin maximum, PWM range (0 and 0: the autopilot's own range) and hover
// thrust. The fields are bound to the vehicle's values (empty and closed for
// a name it lacks). Update checks the fields the operator changed: a blank
// one with MotorTest's check (it cannot be empty), the others against the
// range each field states, and a spin maximum below the vehicle's minimum
// spin or a PWM minimum above the maximum is refused naming both values;
// only after a pass are the changed ones written, and nothing at all after
// a failure.
Rectangle {
    id: page
    objectName: "MotorAdvanced"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Parameter, title key, a value inside MotorTest's range, in MotorTest's
    // argument order. The fields judge the ranges: the metadata's, and for
    // MOT_SPIN_MAX, which the metadata gives none, MotorTest's [0, 1].
    readonly property var settings: [
        ["MOT_THST_EXPO", "motThrustExpo", -1],
        ["MOT_BAT_VOLT_MAX", "motBattVoltMax", 6],
        ["MOT_BAT_VOLT_MIN", "motBattVoltMin", 6],
        ["MOT_SPIN_MAX", "motSpinMax", 0, 0, 1],
        ["MOT_PWM_MIN", "motPwmMin", 0],
        ["MOT_PWM_MAX", "motPwmMax", 0],
        ["MOT_THST_HOVER", "motThrustHover", 0.125]
    ]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function field(i) {
        return fields.itemAt(i)
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // Called by the tab container each time it shows the page. The fields
    // are bound to the vehicle's values and follow them by themselves.
    function refresh() {
        missing.refresh()
    }

    function controls() {
        var list = []
        for (var i = 0; i < settings.length; ++i)
            list.push(field(i))
        return list
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            show(text("portDisconnected"))
            return
        }
        // MotorTest says that a field the operator emptied cannot be empty;
        // the ranges are the fields' own (the one the field states), judged
        // with the other fields below, so MotorTest is given a value inside
        // its own range for every other field. A field the operator left as
        // the vehicle has it, or of a name the vehicle lacks, is neither
        // judged (a stock default may lie outside the range offered) nor
        // sent.
        var judged = []
        for (var i = 0; i < settings.length; ++i) {
            var f = field(i)
            judged.push(f.edited && FieldRules.isBlank(f.text) ? NaN : settings[i][2])
        }
        var result = MotorTest.advancedMotorSettings(judged[0], judged[1], judged[2], judged[3], judged[4],
                                                     judged[5], judged[6])
        if (result !== text("otherParamsUpdated")) {
            show(result)
            return
        }
        // A fraction where the vehicle holds whole numbers (MOT_PWM_MIN),
        // and what the vehicle refuses to arm with.
        ParamBindings.update(controls(), outcome, result, page.show, orders())
    }

    function fieldOf(name) {
        for (var i = 0; i < settings.length; ++i)
            if (settings[i][0] === name)
                return field(i)
        return null
    }

    // The flying minimum spin (set on the basic tuning page; the vehicle's
    // value here) above the maximum, or a PWM minimum above the maximum (0
    // leaves the range to the autopilot): the vehicle does not arm like
    // that, so it is refused before anything goes out, naming both values.
    function orders() {
        return [
            { lower: { binding: spinMin, title: text("motorSpinMin") + " (MOT_SPIN_MIN)" },
              higher: fieldOf("MOT_SPIN_MAX") },
            { lower: fieldOf("MOT_PWM_MIN"), higher: fieldOf("MOT_PWM_MAX"), zeroOff: true }
        ]
    }

    ParamBinding {
        id: spinMin
        name: "MOT_SPIN_MIN"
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
                scopes: [fieldGrid]
                maxWidth: page.width * 0.9
            }
            Grid {
                id: fieldGrid
                columns: 2
                columnSpacing: StyleGlobalConsts.defaultButtonHeight() * 0.6
                rowSpacing: StyleGlobalConsts.defaultButtonHeight() * 0.2
                Repeater {
                    id: fields
                    model: page.settings.length
                    delegate: GenericRectangle {
                        id: cell
                        objectName: "field_" + page.settings[index][0]
                        param: page.settings[index][0]
                        allowValidation: false
                        titleText: page.text(page.settings[index][1]) + " (" + page.settings[index][0] + ")"
                        minimum: page.settings[index].length > 3 ? page.settings[index][3] : -FieldRules.floatMax
                        maximum: page.settings[index].length > 3 ? page.settings[index][4] : FieldRules.floatMax
                        // The titles are longer than the box: each cell is as wide
                        // as its title, so the next column starts after it.
                        width: Math.max(implicitWidth, titleWidth.advanceWidth)
                        TextMetrics {
                            id: titleWidth
                            font.pixelSize: cell.recTextFont
                            font.family: cell.fontFamily
                            text: cell.titleText
                        }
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
        objectName: "motorAdvancedPageMessage"
        onOkButtonClickSignal: hide()
    }
}
