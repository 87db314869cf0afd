import QtQuick 2.15
import LocalStringsLib 1.0
import LinkLifetimeLib 1.0
import LogDownloadControllerLib 1.0
import SerialPortLib 1.0
import ".."

// The signature step of the log pages: first the question whether to have
// the vehicle sign the downloaded log, naming the file (sts 1), then its
// signature (sts 2).
// The question belongs to the link it was asked on: when that link closes
// the box says so and its Yes can no longer ask anything (the next vehicle
// never signs the last one's log); a vehicle that does not sign within
// signWaitMs ends the wait in words.
// A vehicle that only stopped answering may come back on the link still
// open: the box then waits for it (sts 3, Ok drops the question), says so
// in the same box, and asks the question again there once the vehicle is
// proven the same one. Another vehicle (or the same one restarted), a link
// that closes, or no proven return within returnWaitMs end the question in
// words, once: never a second box, never words that ask the operator to do
// what has already happened.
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
    // How long a vehicle that fell silent has to come back proven the same.
    property int returnWaitMs: 60000
    readonly property bool waiting: signWait.running
    property bool asked: false
    // What Yes asks of the vehicle (the boot log's box asks for its own).
    // The row is the one the question was asked about: the list may be
    // emptied and filled again (the vehicle silent and back) under it.
    property var request: function() { LogDownloadController.signature(askedRow < 0 ? 0 : askedRow) }
    property int askedRow: 0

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
        askedRow = rowIndex
        pose(text)
    }

    // The question about the row asked before.
    function pose(text) {
        signWait.stop()
        returnWait.stop()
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
        endInWordsText(LocalStrings.getLocalTextValue(key))
    }

    function endInWordsText(words) {
        asked = false
        signWait.stop()
        returnWait.stop()
        messageDescription = words
        messageDetails = ""
        // Over before the link is left: the change leaving says is not
        // heard as another end of a question still waited for.
        sts = 2
        LinkLifetime.leave()
        show()
    }

    // A question not on screen yet (asked ahead of its download) is dropped.
    function forget() {
        asked = false
        signWait.stop()
        returnWait.stop()
        LinkLifetime.leave()
        sts = 0
    }

    // Heard by boxes built on this one after the question's own end.
    signal linkEnded()

    // A vehicle that only stopped answering is still on an open link.
    function linkEndKey() {
        return LinkLifetime.endReason === LinkLifetime.VehicleSilent ? "logSignVehicleSilent" : "logSignLinkClosed"
    }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // The question on screen, its vehicle silent on a link still open: it
    // waits for that vehicle, in words that say what will happen.
    function awaitReturn() {
        asked = false
        signWait.stop()
        LinkLifetime.leave()
        sts = 3
        sayAwaiting()
        show()
        returnWait.restart()
    }

    function returnWaitWords(key) {
        return text(key).arg(Math.round(returnWaitMs / 1000))
    }

    function sayAwaiting() {
        var words = returnWaitWords("logSignAwaitReturn")
        // Heard again, not yet proven: said, so that nobody waits for it.
        if (LinkLifetime.open)
            words += "\n\n" + text("logSignReturnInDoubt")
        messageDescription = words
        messageDetails = ""
    }

    // Proven back: the same question, in the same box, tied to the link
    // as it is now.
    function askAgain() {
        pose(question)
        messageDescription = text("logSignAskedAgain") + "\n\n" + question
        show()
    }

    LinkLifetime.onEnded: {
        linkEnded()
        // Heard again and silent again before it was proven: still waited
        // for, within the same bound.
        if (sts === 3) {
            sayAwaiting()
            return
        }
        if (sts !== 1)
            return
        if (visible && LinkLifetime.endReason === LinkLifetime.VehicleSilent)
            awaitReturn()
        else if (visible || asked)
            endInWords(linkEndKey())
        else
            forget()
    }
    // Any other end while it is waited for (the operator's Disconnect, a
    // port gone, another vehicle taking the link) ends the question. Heard
    // here, not at "ended": a link already ended by the silence closes
    // without one.
    LinkLifetime.onChanged: {
        if (sts !== 3 || LinkLifetime.open || LinkLifetime.endReason === LinkLifetime.VehicleSilent)
            return
        if (LinkLifetime.endWords !== "")
            endInWordsText(text("logSignNotSigned") + " " + LinkLifetime.endWords)
        else
            endInWords("logSignLinkClosed")
    }
    LinkLifetime.onBegan: {
        if (sts === 3)
            sayAwaiting()
    }

    Connections {
        target: MySerialPort
        function onVehicleResumed() {
            if (box.sts === 3)
                box.askAgain()
        }
        function onVehicleNotResumed() {
            if (box.sts === 3)
                box.endInWords("logSignOtherVehicle")
        }
    }

    Timer {
        id: returnWait
        interval: box.returnWaitMs
        repeat: false
        onTriggered: if (box.sts === 3) box.endInWordsText(box.returnWaitWords("logSignNoReturn"))
    }

    Timer {
        id: signWait
        interval: box.signWaitMs
        repeat: false
        onTriggered: box.endInWords("logSignNoAnswer")
    }

    onOkButtonClickSignal: {
        if (sts === 3) {
            // Not waited for any more: nothing is asked when it comes back.
            forget()
            hide()
        } else if (sts === 1) {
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
