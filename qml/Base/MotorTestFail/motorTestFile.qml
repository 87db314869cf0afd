import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import ParamConfirmationLib 1.0
import MotorTestLib 1.0
import SprayingConfigurationLib 1.0
import CommandOutcomeLib 1.0
import ResourceClaimsLib 1.0
import WriteEffectsLib 1.0
import "../../GenericComp"
import "../../GenericComp/ParamBindings.js" as ParamBindings
import "../AirFrame"
import "../.."

// Spinning one motor at a time. The frame (FRAME_CLASS 1 quad, 2 hexa;
// FRAME_TYPE 0 plus, 1 X) gives four or six motor buttons, each where the
// vehicle has the motor of that test number (clockwise from the front) and
// with its turning direction. A press asks the vehicle for one motor test
// at the chosen throttle; the vehicle stops the motor by itself after
// MotorTest's time-out, and until then no other motor can be started. The
// test's end (accepted, refused with the vehicle's answer, unanswered) is
// said once, by the root window's outcome line naming the motor test; a
// test that did not start frees the buttons at once.
//
// Throttle levels, modest on purpose (propellers should be off, and a motor
// test is about place and direction): Off 0 % (sends nothing), Very Slow
// 5 %, Slow 10 %, Medium 15 %, Fast 20 %. Beside each level: the throttle
// percentage sent, which the vehicle maps onto its own motor output range
// (a PWM figure here would name a value the station never sends).
//
// The motor emergency stop's radio channel (function 31) is moved with the
// shared radio-option move; a channel that holds another function or carries
// a stick is taken only after a question naming what is lost. Texts from
// LocalStrings, sizes and colours from the theme.
Rectangle {
    id: page
    objectName: "motorTestFile"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    readonly property var speedLevels: [
        { key: "motorSpeedOff", percent: 0 },
        { key: "motorSpeedVerySlow", percent: 5 },
        { key: "motorSpeedSlow", percent: 10 },
        { key: "motorSpeedMedium", percent: 15 },
        { key: "motorSpeedFast", percent: 20 }
    ]
    property int speedIndex: 0
    property int frameClass: 0
    property int frameType: -1
    // How long a pressed motor may still spin: the vehicle's time-out and a
    // margin for the link.
    property int spinMs: 2500
    readonly property bool spinning: spinTimer.running
    // The test's motor map and emergency-stop channel are ArduPilot's: a PX4
    // vehicle gets the page's "not available" instead of a frame to set.
    readonly property bool px4: MySerialPort.px4Vehicle

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name ? params.getParamValue() : NaN
    }

    function say(key) {
        sayWords(text(key))
    }

    function sayWords(words) {
        pageMessage.messageDescription = words
        pageMessage.show()
    }

    // Called by the tab container each time it shows the page.
    function refresh() {
        var c = param("FRAME_CLASS")
        var t = param("FRAME_TYPE")
        frameClass = isNaN(c) ? 0 : c
        frameType = isNaN(t) ? -1 : t
        showEmergencyChannel()
        pwmRepeater.model = 0
        pwmRepeater.model = speedLevels.length
    }

    function pressMotor(number) {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        if (px4) {
            say("notAvailableForVehicle")
            return
        }
        if (spinning) {
            say("motorStillSpinning")
            return
        }
        var percent = speedLevels[speedIndex].percent
        if (percent === 0) {
            say("motorChooseSpeed")
            return
        }
        MotorTest.startMotor(number, percent)
        commands.expect(209) // MAV_CMD_DO_MOTOR_TEST
        spinTimer.restart()
    }

    // A vehicle that refuses the test (armed, say) spins nothing: the next
    // press need not wait. The words are the outcome line's.
    CommandOutcome {
        id: commands
        onRefused: spinTimer.stop()
        onUnanswered: spinTimer.stop()
    }

    // The emergency stop sits where the vehicle says: the box is read again
    // from the option parameters whenever one of them is reported or a write
    // of one is undone, so a move the vehicle never took shows its own
    // channel again, in sight, and never a stop the operator only chose.
    function showEmergencyChannel() {
        var channel = SprayingConfiguration.findRCChannelWithValue31()
        emergencyBox.currentIndex = px4 ? -1 : channel >= 1 && channel <= 16 ? channel : 0
        emergencyBox.unlistedText = px4 ? text("notAvailableForVehicle") : ""
    }

    function followOption(name) {
        if (/^RC[0-9]+_OPTION$/.test(name))
            Qt.callLater(showEmergencyChannel)
    }

    Connections {
        target: MySerialPort
        function onParamUpdated(paramId, paramVal) { page.followOption(paramId) }
        function onParamWriteUndone(paramId) { page.followOption(paramId) }
    }

    // The move is a pair of writes (the old channel cleared, the new one
    // set); the operator is told what the vehicle took of them.
    ParamConfirmation {
        id: emergencyOutcome
        onReported: {
            pageMessage.messageDescription = message
            pageMessage.show()
        }
    }

    // confirmed: the losses the operator said Yes to; a move whose losses
    // are not those (none asked yet, or the vehicle changed meanwhile) asks.
    function chooseEmergencyChannel(index, confirmed) {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            refresh()
            return
        }
        // Moved to a channel: what it takes there; to no channel: the stop
        // itself, removed.
        var holder = SprayingConfiguration.findRCChannelWithValue31()
        var held = holder >= 1 && holder <= 16 ? holder : 0
        var lost = index > 0 ? ResourceClaims.optionLoss(index, 31, 31)
                             : held > 0 ? WriteEffects.effectOf("RC" + held + "_OPTION", 0) : ""
        if (lost !== "" && confirmed !== lost) {
            takeQuestion.channel = index
            takeQuestion.losses = lost
            takeQuestion.names = ParamBindings.optionMoveNames(held, index)
            takeQuestion.ask(ResourceClaims.question(lost))
            // The box shows the vehicle's channel until the answer.
            showEmergencyChannel()
            return
        }
        // The operator's yes to what the question named is the one write's
        // consent.
        if (lost !== "")
            WriteEffects.consent(index > 0 ? "RC" + index + "_OPTION" : "RC" + held + "_OPTION",
                                 index > 0 ? 31 : 0, takeQuestion.askedIn)
        // The channel the vehicle holds the stop on is no change; a move
        // that needs a name the vehicle lacks sends nothing at all (clearing
        // the old channel alone would leave no stop).
        var lacking = emergencyOutcome.missing(ParamBindings.optionMoveNames(held, index))
        if (index === held || lacking.length > 0) {
            pageMessage.messageDescription = index === held ? text("nothingChanged")
                                                            : emergencyOutcome.missingLine(lacking)
            pageMessage.show()
            showEmergencyChannel()
            return
        }
        emergencyOutcome.begin()
        SprayingConfiguration.setMotorEmergRCOptionValue(index, index === 0 ? "0" : "31")
        emergencyOutcome.finish(text("motorEmergencyStopSet"))
        showEmergencyChannel()
    }

    ReadDatabase { id: params }

    Timer {
        id: spinTimer
        interval: page.spinMs
    }

    Row {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        spacing: StyleGlobalConsts.defaultButtonHeight()

        Column {
            width: page.width * 0.4
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

            GenericRPAHeader { text: page.text("motorSpeed") }
            ButtonGroup { id: speedGroup }
            Repeater {
                id: pwmRepeater
                model: page.speedLevels.length
                delegate: Row {
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                    GenericRadioButton {
                        objectName: "speed_" + index
                        text: page.text(page.speedLevels[index].key)
                        checked: page.speedIndex === index
                        ButtonGroup.group: speedGroup
                        onClicked: page.speedIndex = index
                    }
                    Text {
                        objectName: "pwm_" + index
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: page.speedLevels[index].percent + " %"
                        color: StyleGlobalConsts.getTextSecondaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                }
            }
            Text {
                objectName: "motorNote"
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: page.text("motorWaitNote")
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
            Item { width: 1; height: StyleGlobalConsts.defaultButtonHeight() * 0.3 }
            GenericComboBox {
                id: emergencyBox
                objectName: "emergencyStopBox"
                enabled: !page.px4
                opacity: enabled ? 1 : 0.5
                titleText: page.text("motorEmergencyStop")
                model: {
                    var list = [page.text("noassign")]
                    for (var n = 1; n <= 16; ++n)
                        list.push(page.text("chan" + n))
                    return list
                }
                onActivated: page.chooseEmergencyChannel(index, "")
            }
        }

        Column {
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
            Text {
                objectName: "motorHint"
                width: drawing.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: page.px4 ? page.text("notAvailableForVehicle")
                               : drawing.motors.length > 0 ? page.text("motorPressHint") : page.text("motorFrameUnknown")
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
            FrameDrawing {
                id: drawing
                objectName: "motorDrawing"
                width: Math.min(page.width * 0.45, page.height * 0.75)
                height: width
                frameClass: page.frameClass
                frameType: page.frameType
                pressable: !page.px4
                pressEnabled: !page.spinning
                onMotorPressed: page.pressMotor(number)
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "motorTestPageMessage"
        onOkButtonClickSignal: hide()
    }

    // No sends nothing: the box shows the vehicle's channel, and the page
    // says so.
    ParamQuestion {
        id: takeQuestion
        objectName: "emergencyStopTakeQuestion"
        property int channel: 0
        say: page.sayWords
        onAccepted: page.chooseEmergencyChannel(channel, losses)
        onDeclined: page.showEmergencyChannel()
    }
}
