import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A row of tabs over a page stack: each entry of modelData (name, qmlUri)
// is a tab; the chosen one replaces the page at once.
Rectangle {
    id: root

    property real tabRecHeight: StyleGlobalConsts.defaultButtonHeight()
    property real tabRecWeight: StyleGlobalConsts.defaultButtonWidth()
    property real tabRecRadius: StyleGlobalConsts.defaultButtonRadius()
    property real tabRecTopMargin: 0
    property real tabRecLeftMargin: 0
    property real tabTextLeftMargin: StyleGlobalConsts.defaultButtonRadius() * 2
    property real tabWidth: tabRecWeight
    property real rowSpacing: StyleGlobalConsts.defaultButtonRadius()
    property bool tabSepVisible: true
    property var modelData: []
    property int selectedIndex: 0
    property string view: ""
    property alias stack: tabStack

    // The selected tab's caption stands out from the selection colour of
    // either theme (blue in the light one, near white in the dark one).
    readonly property color selectionColor: StyleGlobalConsts.getTabbarSelectionColor()
    readonly property color selectedTextColor: selectionColor.hslLightness > 0.6
                                               ? StyleGlobalConsts.getBackgroundStackViewColor()
                                               : StyleGlobalConsts.whiteColor()

    signal valChanged()

    color: StyleGlobalConsts.getTransparentColor()

    // A page shown by a tab reads its current values in refresh(), once it
    // stands on the stack.
    function refreshPage(page) {
        if (page && typeof page.refresh === "function")
            page.refresh()
    }

    function initialTabView(url) {
        var first = url ? url : (view !== "" ? view : (modelData.length > 0 ? modelData[0].qmlUri : ""))
        if (first !== "")
            refreshPage(tabStack.push(Qt.resolvedUrl(first), {}, StackView.Immediate))
    }

    // The page of the tab as a new object; the one it replaces ends at once,
    // and its timers with it.
    function selectTab(index) {
        if (index < 0 || index >= modelData.length)
            return
        selectedIndex = index
        tabStack.clear(StackView.Immediate)
        refreshPage(tabStack.push(Qt.resolvedUrl(modelData[index].qmlUri), {}, StackView.Immediate))
        valChanged()
    }

    Row {
        id: tabs
        anchors.top: parent.top
        anchors.topMargin: root.tabRecTopMargin
        anchors.left: parent.left
        anchors.leftMargin: root.tabRecLeftMargin
        spacing: root.rowSpacing

        Repeater {
            model: root.modelData
            delegate: Rectangle {
                objectName: "tab_" + index
                width: root.tabWidth
                height: root.tabRecHeight
                radius: root.tabRecRadius
                color: index === root.selectedIndex ? root.selectionColor
                                                    : StyleGlobalConsts.getTransparentColor()
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: root.tabTextLeftMargin
                    text: modelData.name
                    textFormat: Text.PlainText
                    color: index === root.selectedIndex ? root.selectedTextColor
                                                        : StyleGlobalConsts.getRPATextColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
                Rectangle {
                    visible: root.tabSepVisible && index < root.modelData.length - 1
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: parent.height * 0.6
                    color: StyleGlobalConsts.getGenericBorderColor()
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.selectTab(index)
                }
            }
        }
    }

    StackView {
        id: tabStack
        objectName: "tabStack"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
    }
}
