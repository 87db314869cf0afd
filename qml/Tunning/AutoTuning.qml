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

// AutoTune and the in-flight tuning knob: the axes AutoTune adjusts
// (AUTOTUNE_AXES), the gain the knob on RC channel 6 adjusts and its limits
// (TUNE, TUNE_MIN, TUNE_MAX), and the channel, 7 to 12, of the AutoTune
// switch, remembered in the settings file. The switch moves with the shared
// radio-option move, so the vehicle never keeps a second one. Update checks
// Min and Max first ("enterInput", nothing written). Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "AutoTuning"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The knob's choices in index order (BasicTuning holds their TUNE values).
    readonly property var tuningKeys: ["none", "stabRollPitchKP", "rateRollPitchKP", "rateRollPitchKI",
        "rateRollPitchKD", "stabYawKP", "rateYawKP", "rateYawKD", "rateYawFilter", "motorYawHeadroom",
        "altHoldKP", "throttleRateKP", "throttleAccelKP", "throttleAccelKI", "throttleAccelKD", "loiterPosKP",
        "velocityXYKP", "velocityXYKI", "wPSpeed", "acroRollPitchDegS", "acroYawDegS", "rCFeel", "heliExtGyro",
        "declination", "circleRate", "ratePitchKP", "ratePitchKI", "ratePitchKD", "rateRollKP", "rateRollKI",
        "rateRollKD", "ratePitchFF", "rateRollFF", "rateYawFF", "sysIDMagnitude", "pSCAngleMax"]
    readonly property var switchKeys: ["none", "chan7", "chan8", "chan9", "chan10", "chan11", "chan12"]
    property string optionTitle: text("none")
    // AutoTune's radio channel function.
    readonly property int autoTuneFunction: 17

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name && !missing.isMissing(name) ? params.getParamValue() : NaN
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // Called by the tab container each time it shows the page, and after
    // each parameter download.
    function refresh() {
        var index = BasicTuning.getAutoTuneRCxOptionIndex()
        switchBox.currentIndex = index === -7 ? 0 : (index >= 0 && index < switchKeys.length ? index : -1)
        optionTitle = switchBox.currentIndex > 0 ? "RC" + (switchBox.currentIndex + 6) + " Option" : text("none")
        var title = BasicTuning.getAutoTuneRCxOptionTitle()
        if (title === "" || title === "None")
            optionField.text = "0"
        else
            optionField.hold(param(title))
        // Choices of a parameter the vehicle lacks show no state and are not
        // written; a knob function the list lacks is said in it, not replaced.
        var axes = param("AUTOTUNE_AXES")
        var axisBoxes = [rollBox, pitchBox, yawBox]
        for (var a = 0; a < axisBoxes.length; ++a) {
            axisBoxes[a].checked = !isNaN(axes) && (axes & (1 << a)) !== 0
            axisBoxes[a].unknown = isNaN(axes)
            axisBoxes[a].enabled = !isNaN(axes)
        }
        var tune = param("TUNE")
        var tuneCodes = []
        for (var i = 0; i < tuningKeys.length; ++i)
            tuneCodes.push(BasicTuning.tuningOptionValue(i))
        tuneBox.showCode(tune, tuneCodes)
        tuneBox.enabled = !isNaN(tune)
        tuneMinField.hold(param("TUNE_MIN"))
        tuneMaxField.hold(param("TUNE_MAX"))
        var names = ["AUTOTUNE_AXES", "TUNE", "TUNE_MIN", "TUNE_MAX"]
        missing.names = title === "" || title === "None" ? names : names.concat([title])
        missing.refresh()
    }

    function chooseSwitch(index) {
        if (index <= 0) {
            optionTitle = text("none")
            optionField.text = "0"
        } else {
            optionTitle = "RC" + (index + 6) + " Option"
            optionField.text = String(autoTuneFunction)
        }
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            show(text("portDisconnected"))
            return
        }
        var failure = FieldRules.firstFailure([optionField.check(), tuneMinField.check(), tuneMaxField.check()])
        if (failure !== "") {
            show(failure)
            return
        }
        outcome.begin()
        if (!rollBox.unknown)
            BasicTuning.sendAutoTuneAxes(rollBox.checked, pitchBox.checked, yawBox.checked)
        if (tuneBox.currentIndex >= 0)
            BasicTuning.setTuningType(tuneBox.currentIndex)
        BasicTuning.setTuneMin(tuneMinField.value())
        BasicTuning.setTuneMax(tuneMaxField.value())
        if (switchBox.currentIndex >= 0) {
            // The number the field's check read, not its text a second time.
            BasicTuning.setAutoTuneRCOptionValue(switchBox.currentIndex, String(optionField.value()))
            BasicTuning.storeAutoTuneRCxOption(switchBox.currentIndex)
        }
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.show(message)
    }

    ReadDatabase { id: params }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            page.refresh()
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        contentHeight: column.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

            MissingParamsLine {
                id: missing
                maxWidth: page.width * 0.9
            }
            GenericRPAHeader { text: page.text("autoTuneAxes") }
            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GCSCheckbox { id: rollBox; objectName: "rollBox"; text: page.text("roll") }
                GCSCheckbox { id: pitchBox; objectName: "pitchBox"; text: page.text("pitch") }
                GCSCheckbox { id: yawBox; objectName: "yawBox"; text: page.text("yaw") }
            }
            Row {
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: switchBox
                    objectName: "switchChannelBox"
                    titleText: page.text("autoTuneSwitch")
                    model: page.switchKeys.map(function(k) { return page.text(k) })
                    currentIndex: 0
                    onActivated: page.chooseSwitch(index)
                }
                GenericRectangle {
                    id: optionField
                    objectName: "optionValueField"
                    anchors.bottom: switchBox.bottom
                    allowValidation: false
                    titleText: page.optionTitle
                    // A radio channel function code: a 16-bit option parameter.
                    minimum: 0
                    maximum: 32767
                }
            }
            GenericRPAHeader { text: page.text("tuningKnob") }
            Row {
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                GenericComboBox {
                    id: tuneBox
                    objectName: "tuningOptionBox"
                    titleText: page.text("tuningKnob")
                    model: page.tuningKeys.map(function(k) { return page.text(k) })
                    currentIndex: 0
                }
                GenericRectangle {
                    id: tuneMinField
                    objectName: "tuneMinField"
                    anchors.bottom: tuneBox.bottom
                    allowValidation: false
                    titleText: page.text("tuneMin")
                }
                GenericRectangle {
                    id: tuneMaxField
                    objectName: "tuneMaxField"
                    anchors.bottom: tuneBox.bottom
                    allowValidation: false
                    titleText: page.text("tuneMax")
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
        objectName: "autoTuningPageMessage"
        onOkButtonClickSignal: hide()
    }
}
