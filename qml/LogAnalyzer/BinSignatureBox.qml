import QtQuick 2.15
import LocalStringsLib 1.0
import LogDownloadControllerLib 1.0
import ".."

// The signature step of the log pages: first the question whether to have
// the vehicle sign the downloaded log (sts 1), then its signature (sts 2).
MessageBox {
    id: box

    property int sts: 0
    property int rowIndex: 0
    property string question: ""
    // Appended to the question (or replacing the text) while the vehicle signs.
    property string waitText: ""
    property bool replaceOnWait: true

    plainDescription: true

    function ask(folder) {
        question = LocalStrings.getLocalTextValue("logFileSaved") + folder + "\n\n"
                + LocalStrings.getLocalTextValue("logSignDwnldMsg")
        messageDescription = question
        messageDetails = LocalStrings.getLocalTextValue("yes")
        sts = 1
        show()
    }

    function showSignature(signature) {
        messageDescription = LocalStrings.getLocalTextValue("logSignature") + signature
        messageDetails = ""
        sts = 2
        show()
    }

    onOkButtonClickSignal: {
        if (sts === 1) {
            LogDownloadController.signature(rowIndex < 0 ? 0 : rowIndex)
            messageDescription = replaceOnWait ? question + waitText : messageDescription + waitText
        } else {
            hide()
        }
    }
    onCancelButtonClickSignal: hide()
}
