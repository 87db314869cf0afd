import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A progress panel that asks for its progress: start() polls updateProgress()
// every updateInterval ms for a fraction 0..1 (1 or more is done) and shows
// the whole-number percentage; completion calls callAfterComplete() and ends
// the panel. With timeoutTicks above 0, that many polls without a change call
// callAfterTimeOut(). The button calls cancelButton(). The four callbacks
// and the texts are the page's.
Rectangle {
    id: root

    property real progress: 0
    property real progress_old: 0
    property var callAfterComplete
    property var callAfterTimeOut
    property var updateProgress
    property var cancelButton
    property var show: false
    property var description: ""
    property var primaryButtonTextValue: ""
    property int updateInterval: 200
    property int minimum: 0
    property int maximum: 100
    property int value: 0
    property int timeoutTicks: 0

    readonly property bool running: ticker.running
    readonly property string percentText: value + "%"
    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""
    property int unchangedTicks: 0

    function start() {
        progress = 0
        progress_old = 0
        value = minimum
        unchangedTicks = 0
        show = true
        ticker.start()
    }

    function end() {
        ticker.stop()
        show = false
    }

    // Takes one reading of the progress.
    function onUpdate() {
        if (typeof updateProgress !== "function")
            return
        progress_old = progress
        var p = Number(updateProgress())
        if (isNaN(p))
            p = 0
        progress = Math.max(0, Math.min(1, p))
        value = minimum + Math.floor(progress * (maximum - minimum))
        unchangedTicks = progress === progress_old ? unchangedTicks + 1 : 0
        if (p >= 1)
            onCompleteProgress()
        else if (timeoutTicks > 0 && unchangedTicks >= timeoutTicks)
            onTimeOutProcess()
    }

    function onCompleteProgress() {
        ticker.stop()
        if (typeof callAfterComplete === "function")
            callAfterComplete()
    }

    function onTimeOutProcess() {
        unchangedTicks = 0
        if (typeof callAfterTimeOut === "function")
            callAfterTimeOut()
    }

    function onCancel() {
        if (typeof cancelButton === "function")
            cancelButton()
    }

    visible: show === true
    color: StyleGlobalConsts.dialogBackgroundColor()
    radius: StyleGlobalConsts.defaultButtonRadius() * 2
    implicitWidth: StyleGlobalConsts.getRectWidth() * 0.75
    implicitHeight: content.implicitHeight + StyleGlobalConsts.defaultButtonHeight()

    Timer {
        id: ticker
        interval: root.updateInterval
        repeat: true
        onTriggered: root.onUpdate()
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        Text {
            objectName: "progressDescription"
            width: parent.width
            text: root.description === undefined ? "" : String(root.description)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
            font.family: root.fontFamily
        }

        Row {
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonRadius() * 3

            Rectangle {
                id: track
                width: parent.width - percent.width - parent.spacing
                height: StyleGlobalConsts.defaultButtonHeight() * 0.3
                anchors.verticalCenter: parent.verticalCenter
                radius: height / 2
                // The theme's progress colour is the track; the done part is
                // the theme colour, which stands out on it in both themes.
                color: StyleGlobalConsts.getProgressBarColor() !== "" ? StyleGlobalConsts.getProgressBarColor()
                                                                     : StyleGlobalConsts.getSliderBackColr()
                Rectangle {
                    objectName: "progressDone"
                    width: track.width * (root.maximum > root.minimum
                                          ? (root.value - root.minimum) / (root.maximum - root.minimum) : 0)
                    height: parent.height
                    radius: parent.radius
                    color: StyleGlobalConsts.getThemeColor()
                }
            }
            Text {
                id: percent
                objectName: "progressPercent"
                text: root.percentText
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                font.family: root.fontFamily
            }
        }

        GenericRoundButton {
            objectName: "progressCancel"
            anchors.right: parent.right
            visible: root.primaryButtonTextValue !== undefined && String(root.primaryButtonTextValue) !== ""
            textBtn: visible ? String(root.primaryButtonTextValue) : ""
            isActive: false
            onClicked: root.onCancel()
        }
    }
}
