import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "GenericComp"

// Stands in for the page until its subsystem fills it: the page's title.
Rectangle {
    objectName: "DroneDetailWin"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    GenericRPAHeader {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: LocalStrings.getLocalTextValue("droneDetails")
    }

    // The boot log's signature after its download: prepare() it when the
    // download starts.
    BootLogSignature {
        id: bootLogSignature
    }
}
