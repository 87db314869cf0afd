import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "GenericComp"

// The theme page of the root window's stack, opened from the profile: the
// theme choice, and Back to the page it was opened from.
Rectangle {
    id: themePage
    objectName: "ThemeGeneralSettings"

    readonly property real gap: StyleGlobalConsts.defaultButtonHeight() * 0.6
    // The bar's heading of the page below, given back on the way out.
    property string headerBelow: ""

    color: StyleGlobalConsts.getBackgroundStackViewColor()

    StackView.onActivated: {
        headerBelow = mainWindowWithStackView.navBar.header
        mainWindowWithStackView.navBar.header = LocalStrings.getLocalTextValue("themeLabel")
    }
    StackView.onDeactivated: mainWindowWithStackView.navBar.header = headerBelow

    Rectangle {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: themePage.gap * 2
        width: Math.min(parent.width - themePage.gap * 2, StyleGlobalConsts.getRectWidth())
        height: content.implicitHeight + themePage.gap * 2
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: themePage.gap
            spacing: themePage.gap

            GenericRPAHeader {
                objectName: "themePageTitle"
                width: parent.width
                text: LocalStrings.getLocalTextValue("themeLabel")
            }

            ThemeChnage {
                width: parent.width
            }

            GenericRoundButton {
                objectName: "themeBack"
                anchors.right: parent.right
                textBtn: LocalStrings.getLocalTextValue("back")
                isActive: true
                onClicked: mainStackView.pop()
            }
        }
    }
}
