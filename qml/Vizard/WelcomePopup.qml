import QtQuick 2.15
import QtQuick.Controls 2.15
import LinkLifetimeLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import "../GenericComp"
import ".."

// The wizard's greeting: skip it, or start a run and see the task list.
// While a paused run is stored, the greeting offers to resume it; starting
// afresh then asks first, as it throws the paused run's progress away.
// It greets a connected vehicle: one still waiting its turn in the root
// window, or on view, goes when that link ends.
Popup {
    id: welcome
    objectName: "welcomePopup"

    // The paused run as the settings file keeps it (null: none).
    property var pausedRun: null

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function welcomePopshow() { open() }
    function welcomePophide() { close() }

    LinkLifetime.onEnded: {
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView)
            mainWindowWithStackView.withdrawInTurn(welcome)
        close()
    }

    // Only the drone's own run: another drone's, or one of no drone, is
    // not offered to it.
    function readPausedRun() {
        var state = SettingsHandler.resumeWizardState(wizardStatusObj.provenDrone())
        pausedRun = state && state.isPaused === true ? state : null
    }

    function start() {
        if (pausedRun !== null) {
            startAfreshQuestion.show()
            return
        }
        startAfresh()
    }

    function startAfresh() {
        if (pausedRun !== null) {
            // Only now, with the operator's yes, the paused run goes.
            SettingsHandler.saveWizardState(0, [], false, true, wizardStatusObj.provenDrone())
            pausedRun = null
        }
        mainWindowWithStackView.isPaused = false
        wizardStatusObj.startRun()
        welcomePophide()
        mainWindowWithStackView.wizardIsInProgress = true
    }

    function resume() {
        welcomePophide()
        wizardStatusObj.resumeRun()
    }

    function pausedTaskName() {
        if (pausedRun === null)
            return ""
        var tasks = wizardStatusObj.tasks
        var at = pausedRun.currentVizardIndex
        return at >= 0 && at < tasks.length ? tasks[at][0] : ""
    }

    onAboutToShow: readPausedRun()

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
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
        Text {
            objectName: "welcomePausedRun"
            visible: welcome.pausedRun !== null
            width: welcome.availableWidth
            text: welcome.pausedRun === null ? ""
                  : welcome.text("wizardResumeMsg").arg(welcome.pausedRun.currentVizardIndex + 1)
                                                   .arg(welcome.pausedTaskName())
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getThemeColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.bold: true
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
                textBtn: welcome.text(welcome.pausedRun !== null ? "wizardStartAfresh" : "start")
                isActive: welcome.pausedRun === null
                onClicked: welcome.start()
            }
            GenericRoundButton {
                objectName: "welcomeResume"
                visible: welcome.pausedRun !== null
                textBtn: welcome.text("wizardResume")
                isActive: true
                onClicked: welcome.resume()
            }
        }
    }

    MessageBox {
        id: startAfreshQuestion
        objectName: "wizardStartAfreshQuestion"
        // The wizard's stored run: the station's settings, no vehicle.
        belongsToNoVehicle: true
        messageDescription: welcome.text("wizardStartAfreshConfirm")
        messageDetails: welcome.text("yes")
        onOkButtonClickSignal: {
            hide()
            welcome.startAfresh()
        }
        onCancelButtonClickSignal: hide()
    }
}
