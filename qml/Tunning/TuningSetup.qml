import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"

// The tuning screen: basic (BasicTuning.qml), advanced (AdvanceTuning.qml)
// and AutoTune with the in-flight tuning knob (AutoTuning.qml), a new page
// per visit of a tab.
Rectangle {
    id: tuningSetup
    objectName: "TuningSetup"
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
        text: tuningSetup.text("advGains")
    }

    GenericTabbar {
        id: tabbar
        objectName: "tuningTabbar"
        anchors.top: pageTitle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        tabRecLeftMargin: pageTitle.anchors.margins
        tabWidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
        modelData: [
            { name: tuningSetup.text("basicTuning"), qmlUri: "qrc:/Tunning/BasicTuning.qml" },
            { name: tuningSetup.text("advanceTuning"), qmlUri: "qrc:/Tunning/AdvanceTuning.qml" },
            { name: tuningSetup.text("autoTuning"), qmlUri: "qrc:/Tunning/AutoTuning.qml" }
        ]
    }

    Component.onCompleted: tabbar.initialTabView(tabbar.modelData[0].qmlUri)
}
