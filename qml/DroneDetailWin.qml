import QtQuick 2.15
import FileManagerLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "GenericComp"

// The drone details window. So far: the page's title and the boot-log
// download into the Downloads folder.
Rectangle {
    id: droneDetailWin
    objectName: "DroneDetailWin"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Set while this page's boot-log download runs.
    property bool bootlogRequested: false
    property string bootlogMessage: ""

    Column {
        anchors.centerIn: parent
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.45

        GenericRPAHeader {
            objectName: "pageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: LocalStrings.getLocalTextValue("droneDetails")
        }

        GenericRoundButton {
            objectName: "downloadBootlogButton"
            anchors.horizontalCenter: parent.horizontalCenter
            textBtn: LocalStrings.getLocalTextValue("bootlogDownload")
            isActive: true
            enabled: !droneDetailWin.bootlogRequested
            onClicked: {
                droneDetailWin.bootlogMessage = ""
                droneDetailWin.bootlogRequested = true
                bootLogSignature.prepare()
                FileManager.streamPath()
            }
        }

        // What the vehicle's boot log came to is that vehicle's: none of it
        // stands for the next one.
        VehicleNote {
            objectName: "bootlogMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            said: droneDetailWin.bootlogMessage
            wrapMode: Text.NoWrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
        }
    }

    Connections {
        target: FileManager
        function onBootlogDownloadComplete() {
            if (!droneDetailWin.bootlogRequested)
                return
            droneDetailWin.bootlogRequested = false
            // The name taken: an earlier boot log keeps its own, the new
            // one may carry a number.
            droneDetailWin.bootlogMessage = LocalStrings.getLocalTextValue("bootlogDownSucee")
                    + "\n" + FileManager.lastDownloadPath()
        }
        function onCommandError(error) {
            if (!droneDetailWin.bootlogRequested)
                return
            droneDetailWin.bootlogRequested = false
            bootLogSignature.prepared = false
            droneDetailWin.bootlogMessage = error
        }
    }

    // The boot log's signature after its download: prepared when the
    // download starts, forgotten when it fails.
    BootLogSignature {
        id: bootLogSignature
    }
}
