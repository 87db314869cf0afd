import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SkyholdLoginLib 1.0
import "GenericComp"

// "Update Available": offered only when the cloud announced a newer build
// than this one. What the buttons start belongs to the installer; the
// dialog stays while the download runs and says how it ended (the page that
// owns it calls downloadEnded), so a refusal or a failure is never silent.
Popup {
    id: updateDialog
    objectName: "softwareUpdateDialog"

    // Read when the dialog shows: the announcement may change while it is closed.
    property string announced: ""
    property string current: ""

    signal updateNow()
    signal skip()

    // A download under way, and the words of its end.
    property bool downloading: false
    property string outcome: ""
    property bool outcomeGood: false

    function downloadStarted() {
        downloading = true
        outcomeGood = false
        outcome = text("installerDownloading")
    }

    function downloadEnded(good, words) {
        downloading = false
        outcomeGood = good
        outcome = words
        if (!opened)
            open()
    }

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth() * 0.7
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.8

    onAboutToShow: {
        announced = SkyholdLogin.getUpdatedBuildVersion()
        current = SkyholdLogin.getCurrentBuildNumber()
    }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            objectName: "updateTitle"
            text: updateDialog.text("updateAvailable")
        }

        Text {
            objectName: "updateVersion"
            width: parent.width
            text: updateDialog.text("updateText") + updateDialog.announced
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: updateDialog.fontFamily
        }

        Text {
            width: parent.width
            text: updateDialog.text("currentBuild") + updateDialog.current
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: updateDialog.fontFamily
        }

        Text {
            objectName: "updateOutcome"
            width: parent.width
            visible: text !== ""
            text: updateDialog.outcome
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: updateDialog.downloading || updateDialog.outcomeGood ? StyleGlobalConsts.getTextPrimaryColor()
                                                                         : StyleGlobalConsts.redColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: updateDialog.fontFamily
        }

        Row {
            anchors.right: parent.right
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                objectName: "skipButton"
                textBtn: updateDialog.text("skip")
                enabled: !updateDialog.downloading
                onClicked: {
                    updateDialog.outcome = ""
                    updateDialog.close()
                    updateDialog.skip()
                }
            }
            GenericRoundButton {
                objectName: "updateNowButton"
                textBtn: updateDialog.text("updateNow")
                isActive: true
                enabled: !updateDialog.downloading
                onClicked: updateDialog.updateNow()
            }
        }
    }
}
