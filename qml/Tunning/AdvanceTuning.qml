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

// The advanced tuning page: the 49 rate, velocity, limit, angle, position
// and motor parameters, each in a box titled with its parameter name and
// bound to it (it follows the vehicle), its range below it. Update checks
// the boxes the operator changed first (each must hold a number within its
// range, a whole one where the vehicle holds an integer, else a message
// naming the parameter and nothing is written; a box still holding the
// vehicle's own value is not judged, as stock defaults such as PSC_VELZ_I 0
// lie outside the range offered), and refuses, naming both values, a spin
// maximum below the vehicle's minimum spin or a PWM minimum above the
// maximum; then it sends only those, in step order. Texts from LocalStrings,
// sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "AdvanceTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Sections in step order; each step is [parameter, the back end's setter
    // (unused here: each box writes its own parameter)]. The range is the
    // parameter's metadata range; MOT_SPIN_MAX, which the metadata gives
    // none, adds the motor page's [lowest, highest].
    readonly property var sections: [
        { key: "tuningRollRate", steps: [
            ["ATC_RAT_RLL_P", "setRCRollPGains"], ["ATC_RAT_RLL_I", "setRCRollIGains"],
            ["ATC_RAT_RLL_D", "setAttitudeRollAxisDGain"], ["ATC_RAT_RLL_FLTE", "setRollaxisErrorFreq"],
            ["ATC_RAT_RLL_FLTD", "setRollaxisderivativeFreq"], ["ATC_RAT_RLL_FLTT", "setAttitudeFltt"],
            ["ATC_RAT_RLL_IMAX", "setAttitudeRollAxisIGain"]] },
        { key: "tuningPitchRate", steps: [
            ["ATC_RAT_PIT_P", "setRCPitchPGain"], ["ATC_RAT_PIT_I", "setRCPitchIGains"],
            ["ATC_RAT_PIT_D", "setAttitudePitchAxisDGain"], ["ATC_RAT_PIT_FLTE", "setPitchaxisErrorFreq"],
            ["ATC_RAT_PIT_FLTD", "setPITRate"], ["ATC_RAT_PIT_FLTT", "setPitchaxisTargetFreq"],
            ["ATC_RAT_PIT_IMAX", "setAttitudePitchAxisIGain"]] },
        { key: "tuningYawRate", steps: [
            ["ATC_RAT_YAW_P", "setAttitudeYawAxisPGain"], ["ATC_RAT_YAW_I", "setAttitudeYawAxisIGain"],
            ["ATC_RAT_YAW_D", "setAttitudeYawAxisDGain"], ["ATC_RAT_YAW_FLTE", "setYawaxisErrorFreq"],
            ["ATC_RAT_YAW_FLTD", "setYawaxisderivativeFreq"], ["ATC_RAT_YAW_FLTT", "setyawaxisTargetFreq"],
            ["ATC_RAT_YAW_IMAX", "setAttitudeYawAxisIMaxGain"]] },
        { key: "tuningVelocityZ", steps: [
            ["PSC_VELZ_P", "setVelocityControllerPGain"], ["PSC_VELZ_I", "setVelocityControllerIGain"],
            ["PSC_VELZ_D", "setVelocityControllerDGain"], ["PSC_VELZ_FLTE", "setVelocityErrorFilter"],
            ["PSC_VELZ_FLTD", "setVelocityInputFltrforDTerm"]] },
        { key: "tuningVelocityXY", steps: [
            ["PSC_VELXY_P", "setVelocityPGain"], ["PSC_VELXY_I", "setVelocityIGain"],
            ["PSC_VELXY_D", "setVelocityDGain"]] },
        { key: "tuningLimits", steps: [
            ["ATC_ACCEL_P_MAX", "setStabilizeAccelMaxPitch"], ["ATC_ACCEL_R_MAX", "setStabilizeAccelMaxRoll"],
            ["ATC_ACCEL_Y_MAX", "setStabilizeAccelMaxYaw"], ["ACRO_Y_RATE", "setAcroYawRate"],
            ["ATC_SLEW_YAW", "setSlewYawRate"], ["ATC_RATE_P_MAX", "setRatePMax"],
            ["ATC_RATE_R_MAX", "setRateRMax"], ["ATC_RATE_Y_MAX", "setRateYMax"]] },
        { key: "tuningAngle", steps: [
            ["ATC_ANG_RLL_P", "setStabilizeRollP"], ["ATC_ANG_PIT_P", "setStabilizePitchP"],
            ["ATC_ANG_YAW_P", "setStabilizeYawP"], ["PSC_POSZ_P", "setPSCPosZP"],
            ["PSC_POSXY_P", "setPositionPGain"]] },
        { key: "tuningMotor", steps: [
            ["MOT_THST_EXPO", "setMotorThrustExpoValue"], ["MOT_BAT_VOLT_MAX", "setMaxVoltCompensationValue"],
            ["MOT_BAT_VOLT_MIN", "setMinVoltCompensationValue"], ["MOT_SPIN_MAX", "setMotorSpinMaxValue", 0, 1],
            ["MOT_PWM_MIN", "setMotorMinPWMValue"], ["MOT_PWM_MAX", "setMotorMaxPWMValue"],
            ["MOT_THST_HOVER", "setMotorThrustHoverValue"]] }
    ]
    // Every step in order, with its box: [parameter, setter].
    readonly property var steps: sections.reduce(function(all, s) { return all.concat(s.steps) }, [])

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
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
            show(text("advanceTuningNoLink"))
            return
        }
        var controls = ParamBindings.controlsIn(column)
        ParamBindings.update(controls, outcome, text("parameterMessage"), show, orders(controls))
    }

    // What the vehicle refuses to arm with, judged before anything goes
    // out: the flying minimum spin (set on the basic tuning page; the
    // vehicle's value here) above the maximum, and a PWM minimum above the
    // maximum (0 leaves the range to the autopilot).
    function orders(controls) {
        var boxOf = function(name) {
            return controls.filter(function(c) { return c.param === name })[0]
        }
        return [
            { lower: { binding: spinMin, title: "MOT_SPIN_MIN" }, higher: boxOf("MOT_SPIN_MAX") },
            { lower: boxOf("MOT_PWM_MIN"), higher: boxOf("MOT_PWM_MAX"), zeroOff: true }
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


    // The 49 boxes are taller than a 1366 x 768 window: they scroll under a
    // bar that stays in sight, and Update stays below them, always in reach.
    Flickable {
        id: boxesView
        objectName: "advanceTuningBoxes"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: updateButton.top
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentHeight: column.height
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            id: boxesBar
            objectName: "advanceTuningScrollBar"
            policy: boxesView.contentHeight > boxesView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: column
            // No box under the bar.
            width: boxesView.width - boxesBar.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

            MissingParamsLine {
                id: missing
                scopes: [column]
                maxWidth: column.width
            }
            Repeater {
                model: page.sections
                delegate: Column {
                    width: column.width
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.2
                    GenericRPAHeader { text: page.text(modelData.key) }
                    Flow {
                        width: parent.width
                        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                        Repeater {
                            model: modelData.steps
                            delegate: GenericRectangle {
                                objectName: "field_" + modelData[0]
                                param: modelData[0]
                                allowValidation: false
                                textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.2
                                titleText: modelData[0]
                                minimum: modelData.length > 2 ? modelData[2] : -FieldRules.floatMax
                                maximum: modelData.length > 2 ? modelData[3] : FieldRules.floatMax
                            }
                        }
                    }
                }
            }
        }
    }

    GenericRoundButton {
        id: updateButton
        objectName: "updateButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        textBtn: page.text("update")
        Component.onCompleted: setActive(true)
        onClicked: page.update()
    }

    MessageBox {
        id: pageMessage
        objectName: "advanceTuningPageMessage"
        onOkButtonClickSignal: hide()
    }
}
