import QtQuick 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

// The airframe screen: one tab, the frame class and type (AirFrame.qml), a
// new page per visit.
Rectangle {
    id: airFrameTabbar
    objectName: "AirFrameTabbar"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    property alias tabbar: tabbar

    GenericRPAHeader {
        id: pageTitle
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 3
        text: LocalStrings.getLocalTextValue("frame")
    }

    GenericTabbar {
        id: tabbar
        objectName: "airFrameTabbar"
        anchors.top: pageTitle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        tabRecLeftMargin: pageTitle.anchors.margins
        tabWidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
        modelData: [
            { name: LocalStrings.getLocalTextValue("frameSetup"), qmlUri: "qrc:/Base/AirFrame/AirFrame.qml" }
        ]
    }

    Component.onCompleted: tabbar.initialTabView(tabbar.modelData[0].qmlUri)
}
