import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"

// The protection pages: "Protect" (battery and ground-station failsafes,
// return altitude and land speed) and "Power" (the battery monitor), each a
// new page per visit of its tab.
Rectangle {
    id: protectSetup
    objectName: "ProtectSetup"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    property alias tabbar: tabbar

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    GenericRPAHeader {
        id: pageTitle
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 3
        text: protectSetup.text("protect")
    }

    GenericTabbar {
        id: tabbar
        objectName: "protectTabbar"
        anchors.top: pageTitle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        tabRecLeftMargin: pageTitle.anchors.margins
        tabWidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
        modelData: [
            { name: protectSetup.text("protect"), qmlUri: "qrc:/Safety/Protect.qml" },
            { name: protectSetup.text("pwr"), qmlUri: "qrc:/Safety/BatteryPowerSetup.qml" }
        ]
    }

    Component.onCompleted: tabbar.initialTabView(tabbar.modelData[0].qmlUri)
}
