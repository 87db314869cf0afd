import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

// The radio pages: "RC Calibration" (the live channels and the calibration)
// and "RC Settings" (attitude channels, dead zone, safety switch, failsafe,
// flight modes, signal strength), each a new page per visit of its tab.
Rectangle {
    id: rcSetup
    objectName: "RcCalibrationSetup"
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
        text: rcSetup.text("rc")
    }

    GenericTabbar {
        id: tabbar
        objectName: "rcTabbar"
        anchors.top: pageTitle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        tabRecLeftMargin: pageTitle.anchors.margins
        tabWidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
        modelData: [
            { name: rcSetup.text("rcCalLabel"), qmlUri: "qrc:/Base/RcCalibration/RcChannelMonitor.qml" },
            { name: rcSetup.text("rcSettings"), qmlUri: "qrc:/Base/RcCalibration/AttitudeChannelSettings.qml" }
        ]
    }

    // The calibration tab first, whenever the page is opened.
    Component.onCompleted: tabbar.initialTabView(tabbar.modelData[0].qmlUri)
}
