import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import BasictuningLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// The advanced tuning page: the 49 rate, velocity, limit, angle, position
// and motor parameters, each in a box titled with its parameter name and
// read from the tables. Update checks all 49 first (each must hold a finite
// number, else "enterInput" and nothing is written), then calls BasicTuning's
// setters in step order. Texts from LocalStrings, sizes and colours from the
// theme.
Rectangle {
    id: page
    objectName: "AdvanceTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Sections in step order; each step is [parameter, BasicTuning setter].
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
            ["MOT_BAT_VOLT_MIN", "setMinVoltCompensationValue"], ["MOT_SPIN_MAX", "setMotorSpinMaxValue"],
            ["MOT_PWM_MIN", "setMotorMinPWMValue"], ["MOT_PWM_MAX", "setMotorMaxPWMValue"],
            ["MOT_THST_HOVER", "setMotorThrustHoverValue"]] }
    ]
    // Every step in order, with its box: [parameter, setter].
    readonly property var steps: sections.reduce(function(all, s) { return all.concat(s.steps) }, [])

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name ? params.getParamValue() : NaN
    }

    function box(name) {
        return boxes[name]
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // The boxes by parameter, filled as they are made.
    property var boxes: ({})

    // Called by the tab container each time it shows the page.
    function refresh() {
        for (var i = 0; i < steps.length; ++i)
            box(steps[i][0]).text = FieldRules.shown(param(steps[i][0]))
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            show(text("advanceTuningNoLink"))
            return
        }
        var values = []
        for (var i = 0; i < steps.length; ++i) {
            values.push(FieldRules.number(box(steps[i][0]).text))
            if (isNaN(values[i])) {
                show(text("enterInput"))
                return
            }
        }
        outcome.begin()
        for (var s = 0; s < steps.length; ++s)
            BasicTuning[steps[s][1]](values[s])
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.show(message)
    }

    ReadDatabase { id: params }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentHeight: column.height
        contentWidth: width
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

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
                                allowValidation: false
                                valid2: RegularExpressionValidator { regularExpression: /-?[0-9]*\.?[0-9]*/ }
                                textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.2
                                titleText: modelData[0]
                                Component.onCompleted: page.boxes[modelData[0]] = this
                            }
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
        objectName: "advanceTuningPageMessage"
        onOkButtonClickSignal: hide()
    }
}
