import QtQuick 2.15
import LocalStringsLib 1.0
import FileManagerLib 1.0
import LogDownloadControllerLib 1.0

// The boot log's signature, following its download on the drone details
// page: prepare() when the page starts the download; once the file is in,
// the question (sts 1); "Yes" asks the vehicle to sign the boot log (again
// on a second "Yes": the vehicle may take a while); then the signature and
// where it was stored (sts 2). The vehicle's text is shown plain.
MessageBox {
    id: box
    objectName: "bootLogSignature"

    property int sts: 0
    property bool prepared: false

    plainDescription: true

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function prepare() {
        messageDescription = text("bootlogDownSucee") + "\n\n" + text("postBootlogSigMsg")
        messageDetails = text("yes")
        sts = 1
        prepared = true
    }

    // The page's busy indicator ends with the download too.
    signal downloadEnded()

    Connections {
        target: FileManager
        function onBootlogDownloadComplete() {
            if (!box.prepared)
                return
            box.prepared = false
            box.downloadEnded()
            box.show()
        }
    }

    Connections {
        target: LogDownloadController
        function onBootLogsinatureReceived(signature) {
            box.messageDescription = box.text("logSignature") + signature
            box.messageDetails = ""
            box.sts = 2
            box.show()
        }
        function onLogdownloadcomplete() {
            box.downloadEnded()
        }
    }

    onOkButtonClickSignal: {
        if (sts === 1) {
            LogDownloadController.bootLogSignature(0)
            var waiting = "\n" + text("bootLogSignWait")
            if (messageDescription.indexOf(waiting) < 0)
                messageDescription = waiting
        } else {
            hide()
        }
    }
    onCancelButtonClickSignal: hide()
}
