import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

Rectangle {
    objectName: "LoginPage"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    signal sendPush()

    function softUpdateSHOW() {}

    GenericRPAHeader {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: LocalStrings.getLocalTextValue("gcs_title")
    }
}
