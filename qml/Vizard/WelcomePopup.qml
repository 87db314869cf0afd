import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"

// The wizard's greeting: skip it, or start a run and see the task list.
Popup {
    id: welcome
    objectName: "welcomePopup"

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function welcomePopshow() { open() }
    function welcomePophide() { close() }

    function start() {
        wizardStatusObj.startRun()
        welcomePophide()
        mainWindowWithStackView.wizardIsInProgress = true
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: StyleGlobalConsts.getRectWidth()
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.6

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3

        GenericRPAHeader {
            objectName: "pageTitle"
            width: welcome.availableWidth
            text: welcome.text("heyWelTo") + " " + welcome.text("navbarRPAConfTitle")
        }
        Text {
            text: welcome.text("navbarRPAConfSubTitle")
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
        Repeater {
            model: ["vizardkeyStepsMsg1", "vizardkeyStepsMsg2", "vizardkeyStepsMsg3", "vizardkeyStepsMsg4"]
            delegate: Text {
                width: welcome.availableWidth
                text: welcome.text(modelData)
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }
        Row {
            x: welcome.availableWidth - width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
            GenericRoundButton {
                objectName: "welcomeSkip"
                textBtn: welcome.text("skip")
                onClicked: welcome.welcomePophide()
            }
            GenericRoundButton {
                objectName: "welcomeStart"
                textBtn: welcome.text("start")
                isActive: true
                onClicked: welcome.start()
            }
        }
    }
}
