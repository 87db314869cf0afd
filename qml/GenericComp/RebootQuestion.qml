import QtQuick 2.15
import LocalStringsLib 1.0
import ".."
import WriteEffectsLib 1.0

// The one question before the vehicle is restarted, for every page that
// offers a reboot: a restart stops the motors and closes the link, so it is
// asked first, and refused in words while the vehicle is armed, at the
// press and again at the answer. The restart itself leaves through the
// sensors controller's reboot, the one way a reboot is sent.
Item {
    id: root

    // A SensorComponentController: rebootRefusal() and rebootVehicle().
    property var sender: null
    // The question's words; a page that restarts for a reason of its own
    // says it here.
    property string question: LocalStrings.getLocalTextValue("rebootQuestion")
    // Words that ask for Ok: Ok and Cancel rather than Yes and No.
    property bool okCancel: false

    function ask() {
        var refusal = sender.rebootRefusal()
        if (refusal !== "") {
            notice.messageDescription = refusal
            notice.show()
            return
        }
        questionBox.messageDescription = question
        questionBox.messageDetails = okCancel ? "" : LocalStrings.getLocalTextValue("yes")
        questionBox.okCancel = okCancel
        questionBox.show()
    }

    MessageBox {
        id: questionBox
        objectName: "rebootQuestion"
        onOkButtonClickSignal: {
            hide()
            var refusal = root.sender.rebootRefusal()
            if (refusal !== "") {
                notice.messageDescription = refusal
                notice.show()
                return
            }
            // The yes to a question naming the restart is the sender's consent.
            WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
            root.sender.rebootVehicle()
        }
        onCancelButtonClickSignal: hide()
    }

    MessageBox {
        id: notice
        objectName: "rebootNotice"
        onOkButtonClickSignal: hide()
    }
}
