import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

// The motor test screen: spinning one motor at a time (motorTestFile.qml)
// and the advanced motor settings (MotorAdvanced.qml), a new page per visit
// of a tab.
Rectangle {
    id: motorTabbar
    objectName: "MotorTabbar"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    property alias tabbar: tabbar

    GenericRPAHeader {
        id: pageTitle
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 3
        text: LocalStrings.getLocalTextValue("motorCal")
    }

    GenericTabbar {
        id: tabbar
        objectName: "motorTabbar"
        anchors.top: pageTitle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        tabRecLeftMargin: pageTitle.anchors.margins
        tabWidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
        modelData: [
            { name: LocalStrings.getLocalTextValue("motorTest"), qmlUri: "qrc:/Base/MotorTestFail/motorTestFile.qml" },
            { name: LocalStrings.getLocalTextValue("motorAdvanced"), qmlUri: "qrc:/Base/MotorTestFail/MotorAdvanced.qml" }
        ]
    }

    Component.onCompleted: tabbar.initialTabView(tabbar.modelData[0].qmlUri)
}
