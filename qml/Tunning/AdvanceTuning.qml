import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamConfirmationLib 1.0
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
// lie outside the range offered), then sends only those, in step order. Texts from LocalStrings, sizes and colours from the
// theme.
Rectangle {
    id: page
    objectName: "AdvanceTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Sections in step order; each step is [parameter, the back end's setter
    // (unused here: each box writes its own parameter), lowest, highest]. The range is the parameter's metadata range, except
    // MOT_SPIN_MAX and MOT_THST_HOVER, which take the range the motor page
    // shows for them (the metadata gives MOT_SPIN_MAX none).
    readonly property var sections: [
        { key: "tuningRollRate", steps: [
            ["ATC_RAT_RLL_P", "setRCRollPGains", 0.01, 0.5], ["ATC_RAT_RLL_I", "setRCRollIGains", 0.01, 2],
            ["ATC_RAT_RLL_D", "setAttitudeRollAxisDGain", 0, 0.05], ["ATC_RAT_RLL_FLTE", "setRollaxisErrorFreq", 0, 100],
            ["ATC_RAT_RLL_FLTD", "setRollaxisderivativeFreq", 5, 100], ["ATC_RAT_RLL_FLTT", "setAttitudeFltt", 5, 100],
            ["ATC_RAT_RLL_IMAX", "setAttitudeRollAxisIGain", 0, 1]] },
        { key: "tuningPitchRate", steps: [
            ["ATC_RAT_PIT_P", "setRCPitchPGain", 0.01, 0.5], ["ATC_RAT_PIT_I", "setRCPitchIGains", 0.01, 2],
            ["ATC_RAT_PIT_D", "setAttitudePitchAxisDGain", 0, 0.05], ["ATC_RAT_PIT_FLTE", "setPitchaxisErrorFreq", 0, 100],
            ["ATC_RAT_PIT_FLTD", "setPITRate", 5, 100], ["ATC_RAT_PIT_FLTT", "setPitchaxisTargetFreq", 5, 100],
            ["ATC_RAT_PIT_IMAX", "setAttitudePitchAxisIGain", 0, 1]] },
        { key: "tuningYawRate", steps: [
            ["ATC_RAT_YAW_P", "setAttitudeYawAxisPGain", 0.1, 2.5], ["ATC_RAT_YAW_I", "setAttitudeYawAxisIGain", 0.01, 1],
            ["ATC_RAT_YAW_D", "setAttitudeYawAxisDGain", 0, 0.02], ["ATC_RAT_YAW_FLTE", "setYawaxisErrorFreq", 0, 20],
            ["ATC_RAT_YAW_FLTD", "setYawaxisderivativeFreq", 5, 50], ["ATC_RAT_YAW_FLTT", "setyawaxisTargetFreq", 1, 50],
            ["ATC_RAT_YAW_IMAX", "setAttitudeYawAxisIMaxGain", 0, 1]] },
        { key: "tuningVelocityZ", steps: [
            ["PSC_VELZ_P", "setVelocityControllerPGain", 1, 8], ["PSC_VELZ_I", "setVelocityControllerIGain", 0.02, 1],
            ["PSC_VELZ_D", "setVelocityControllerDGain", 0, 1], ["PSC_VELZ_FLTE", "setVelocityErrorFilter", 0, 100],
            ["PSC_VELZ_FLTD", "setVelocityInputFltrforDTerm", 0, 100]] },
        { key: "tuningVelocityXY", steps: [
            ["PSC_VELXY_P", "setVelocityPGain", 0.1, 6], ["PSC_VELXY_I", "setVelocityIGain", 0.02, 1],
            ["PSC_VELXY_D", "setVelocityDGain", 0, 1]] },
        { key: "tuningLimits", steps: [
            ["ATC_ACCEL_P_MAX", "setStabilizeAccelMaxPitch", 0, 180000], ["ATC_ACCEL_R_MAX", "setStabilizeAccelMaxRoll", 0, 180000],
            ["ATC_ACCEL_Y_MAX", "setStabilizeAccelMaxYaw", 0, 72000], ["ACRO_Y_RATE", "setAcroYawRate", 1, 360],
            ["ATC_SLEW_YAW", "setSlewYawRate", 500, 18000], ["ATC_RATE_P_MAX", "setRatePMax", 0, 1080],
            ["ATC_RATE_R_MAX", "setRateRMax", 0, 1080], ["ATC_RATE_Y_MAX", "setRateYMax", 0, 1080]] },
        { key: "tuningAngle", steps: [
            ["ATC_ANG_RLL_P", "setStabilizeRollP", 3, 12], ["ATC_ANG_PIT_P", "setStabilizePitchP", 3, 12],
            ["ATC_ANG_YAW_P", "setStabilizeYawP", 3, 12], ["PSC_POSZ_P", "setPSCPosZP", 1, 3],
            ["PSC_POSXY_P", "setPositionPGain", 0.5, 2]] },
        { key: "tuningMotor", steps: [
            ["MOT_THST_EXPO", "setMotorThrustExpoValue", -1, 1], ["MOT_BAT_VOLT_MAX", "setMaxVoltCompensationValue", 6, 53],
            ["MOT_BAT_VOLT_MIN", "setMinVoltCompensationValue", 6, 42], ["MOT_SPIN_MAX", "setMotorSpinMaxValue", 0, 1],
            ["MOT_PWM_MIN", "setMotorMinPWMValue", 0, 2000], ["MOT_PWM_MAX", "setMotorMaxPWMValue", 0, 2000],
            ["MOT_THST_HOVER", "setMotorThrustHoverValue", 0.125, 0.6875]] }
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
        ParamBindings.update(ParamBindings.controlsIn(column), outcome, text("parameterMessage"), show)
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
                                minimum: modelData[2]
                                maximum: modelData[3]
                                rangeText: FieldRules.rangeText(modelData[2], modelData[3])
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
