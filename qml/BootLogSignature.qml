import QtQuick 2.15
import LocalStringsLib 1.0
import FileManagerLib 1.0
import LogDownloadControllerLib 1.0
import "LogAnalyzer"

// The boot log's signature, following its download on the drone details
// page: prepare() when the page starts the download; once the file is in,
// the question (sts 1); "Yes" asks the vehicle to sign the boot log (again
// on a second "Yes": the vehicle may take a while); then the signature and
// where it was stored (sts 2). The vehicle's text is shown plain. Like every
// signature question it belongs to the link it was asked on.
BinSignatureBox {
    id: box
    objectName: "bootLogSignature"

    property bool prepared: false

    waitText: "\n" + text("bootLogSignWait")
    waitAlone: true
    request: function() { LogDownloadController.bootLogSignature(0) }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function prepare() {
        askText(text("bootlogDownSucee") + "\n\n" + text("postBootlogSigMsg"))
        prepared = true
    }

    // The page's busy indicator ends with the download too.
    signal downloadEnded()

    onLinkEnded: {
        if (!box.prepared)
            return
        box.prepared = false
        box.downloadEnded()
    }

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
            box.showSignature(signature)
        }
        function onLogdownloadcomplete() {
            box.downloadEnded()
        }
    }
}
