import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// GenericProgressBar in a modal dialog of its own: it stays on screen while
// the page that started it is hidden. color tints the bar's frame.
Dialog {
    id: dialog

    property alias progress: bar.progress
    property alias progress_old: bar.progress_old
    property alias callAfterComplete: bar.callAfterComplete
    property alias callAfterTimeOut: bar.callAfterTimeOut
    property alias updateProgress: bar.updateProgress
    property alias cancelButton: bar.cancelButton
    property alias show: bar.show
    property alias description: bar.description
    property alias primaryButtonTextValue: bar.primaryButtonTextValue
    property alias updateInterval: bar.updateInterval
    property alias minimum: bar.minimum
    property alias maximum: bar.maximum
    property alias value: bar.value
    property alias timeoutTicks: bar.timeoutTicks
    property alias percentText: bar.percentText
    property alias running: bar.running
    property color color: StyleGlobalConsts.dialogBackgroundColor()

    function start() {
        bar.start()
        open()
    }
    function end() {
        bar.end()
        close()
    }
    function onCompleteProgress() { bar.onCompleteProgress() }
    function onTimeOutProcess() { bar.onTimeOutProcess() }
    function onUpdate() { bar.onUpdate() }
    function onCancel() { bar.onCancel() }

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    background: Rectangle {
        color: dialog.color
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: GenericProgressBar {
        id: bar
        show: true
        color: dialog.color
    }
}
