import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"

Rectangle {
    objectName: "Flyview"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    GenericRPAHeader {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: LocalStrings.getLocalTextValue("navbarFLyViewTitle")
    }
}
