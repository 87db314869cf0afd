import QtQuick 2.15
import LocalStringsLib 1.0
import LinkLifetimeLib 1.0
import LogDownloadControllerLib 1.0
import ".."

// The signature step of the log pages: first the question whether to have
// the vehicle sign the downloaded log, naming the file (sts 1), then its
// signature (sts 2).
// The question belongs to the link it was asked on: when that link closes
// the box says so and its Yes can no longer ask anything (the next vehicle
// never signs the last one's log); a vehicle that does not sign within
// signWaitMs ends the wait in words.
MessageBox {
    id: box

    property int sts: 0
    property int rowIndex: 0
    property string question: ""
    // Appended to the question (or replacing the text) while the vehicle signs.
    property string waitText: ""
    property bool replaceOnWait: true
    // The waiting text alone replaces the question (the boot log's box).
    property bool waitAlone: false
    // How long the vehicle may take to sign; then the wait ends in words.
    property int signWaitMs: 15000
    readonly property bool waiting: signWait.running
    property bool asked: false
    // What Yes asks of the vehicle (the boot log's box asks for its own).
    property var request: function() { LogDownloadController.signature(rowIndex < 0 ? 0 : rowIndex) }

    plainDescription: true
    // A signature is one run without blanks.
    breakLongRuns: true
    // Its question and wait end in their own words (below).
    ownsLinkEnd: true

    // file: the whole path of the log just saved.
    function ask(file) {
        askText(LocalStrings.getLocalTextValue("logFileSaved") + file + "\n\n"
                + LocalStrings.getLocalTextValue("logSignDwnldMsg"))
        show()
    }

    // The question, tied to the link open now; shown by the caller.
    function askText(text) {
        signWait.stop()
        question = text
        messageDescription = question
        messageDetails = LocalStrings.getLocalTextValue("yes")
        sts = 1
        LinkLifetime.join()
    }

    // Only the answer to this box's own request is shown: a question never
    // asked, or one whose link closed, takes no signature.
    function showSignature(signature) {
        if (!asked)
            return
        asked = false
        signWait.stop()
        messageDescription = LocalStrings.getLocalTextValue("logSignature") + signature
        messageDetails = ""
        sts = 2
        show()
    }

    // The question is over without a signature: said, with Ok only.
    function endInWords(key) {
        asked = false
        signWait.stop()
        LinkLifetime.leave()
        messageDescription = LocalStrings.getLocalTextValue(key)
        messageDetails = ""
        sts = 2
        show()
    }

    // A question not on screen yet (asked ahead of its download) is dropped.
    function forget() {
        asked = false
        signWait.stop()
        LinkLifetime.leave()
        sts = 0
    }

    // Heard by boxes built on this one after the question's own end.
    signal linkEnded()

    // A vehicle that only stopped answering is still on an open link.
    function linkEndKey() {
        return LinkLifetime.endReason === LinkLifetime.VehicleSilent ? "logSignVehicleSilent" : "logSignLinkClosed"
    }

    LinkLifetime.onEnded: {
        linkEnded()
        if (sts !== 1)
            return
        if (visible || asked)
            endInWords(linkEndKey())
        else
            forget()
    }

    Timer {
        id: signWait
        interval: box.signWaitMs
        repeat: false
        onTriggered: box.endInWords("logSignNoAnswer")
    }

    onOkButtonClickSignal: {
        if (sts === 1) {
            if (!LinkLifetime.held) {
                endInWords(linkEndKey())
                return
            }
            asked = true
            request()
            signWait.restart()
            if (waitAlone)
                messageDescription = waitText
            else
                messageDescription = replaceOnWait ? question + waitText : messageDescription + waitText
        } else {
            hide()
        }
    }
    onCancelButtonClickSignal: {
        forget()
        hide()
    }
}
