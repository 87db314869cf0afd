import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"

// The obstacle-avoidance sensors in one window: the front page and the rear
// page, one at a time. open(rear) shows the side asked for.
Popup {
    id: popup
    objectName: "ObstclePopup"
    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    width: parent ? parent.width * 0.92 : 1200
    height: parent ? parent.height * 0.92 : 760
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: StyleGlobalConsts.defaultButtonRadius() * 2

    property alias currentSide: pages.currentIndex

    function openSide(rear) {
        pages.currentIndex = rear ? 1 : 0
        open()
    }

    background: Rectangle {
        color: StyleGlobalConsts.getBackgroundStackViewColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    ColumnLayout {
        anchors.fill: parent
        Row {
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                objectName: "frontTab"
                textBtn: LocalStrings.getLocalTextValue("frontSensor")
                isActive: pages.currentIndex === 0
                onClicked: pages.currentIndex = 0
            }
            GenericRoundButton {
                objectName: "rearTab"
                textBtn: LocalStrings.getLocalTextValue("backSensor")
                isActive: pages.currentIndex === 1
                onClicked: pages.currentIndex = 1
            }
            GenericRoundButton {
                objectName: "closeObstacles"
                textBtn: LocalStrings.getLocalTextValue("close")
                onClicked: popup.close()
            }
        }
        StackLayout {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true
            ObsParam { objectName: "frontPage" }
            R21BackPopup { objectName: "rearPage" }
        }
    }
}
