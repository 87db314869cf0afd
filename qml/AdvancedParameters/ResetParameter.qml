import QtQuick 2.15
import QtQuick.Controls 2.15
import MavlinkAdapterLib 1.0
import SerialPortLib 1.0
import SetFlightParametersLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"
import ".."
import WriteEffectsLib 1.0

// The reset tab of the parameter setup: after a question, the vehicle is
// told to restore its default parameters and, once it accepted, reboots.
// Nothing is sent without an open link; a refusal from the vehicle, and a
// vehicle that does not answer, are shown in words.
Rectangle {
    id: page
    objectName: "ResetParameter"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function askReset() {
        question.messageDescription = text("allResetMsg")
        question.messageDetails = text("yes")
        question.show()
    }

    function reset() {
        if (MySerialPort.isPortOpen) {
            // A refusal is said once, by the outcome line naming the reset.
            // The question named the reset, which the reboot follows.
            WriteEffects.consentCommand(245) // MAV_CMD_PREFLIGHT_STORAGE
            WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
            MavlinkAdapter.restoreParameters()
        } else {
            notice.messageDescription = text("paramNoLink")
            notice.messageDetails = ""
            notice.show()
        }
    }

    Connections {
        target: MavlinkAdapter
        function onParameterResetUnanswered() {
            notice.messageDescription = page.text("paramResetUnanswered")
            notice.messageDetails = ""
            notice.show()
        }
    }

    // Declared as the other settings pages do; the reset writes no parameter.
    SetFlightParameters {
        id: setParams
    }

    Column {
        anchors.centerIn: parent
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.6

        GenericRPAHeader {
            objectName: "pageTitle"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            text: page.text("paramResetTab")
        }
        GenericRoundButton {
            objectName: "resetButton"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            textBtn: page.text("paramResetTab")
            isActive: true
            onClicked: page.askReset()
        }
    }

    MessageBox {
        id: question
        objectName: "resetQuestion"
        onOkButtonClickSignal: {
            close()
            page.reset()
        }
        onCancelButtonClickSignal: close()
    }

    MessageBox {
        id: notice
        objectName: "resetNotice"
        onOkButtonClickSignal: close()
    }
}
