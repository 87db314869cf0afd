import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// The rich-text log and the progress bar of a flash. The upgrade controller
// appends HTML entries through append() and writes the bar's value as a
// fraction; the page shows the percentage. Lines of the page's own go
// through appendLine(), escaped.
Item {
    id: statusLogRoot
    objectName: "firmwareStatusLog"

    property alias progressBar: progress
    property alias downloadBar: download
    property alias logArea: logArea
    readonly property var logScrollBar: logScroll.ScrollBar.vertical
    readonly property alias logHeight: logScroll.height
    // The lines the log shows at least; the dialog grows to give them room.
    // A line of the flash log carries a 17 px mark and a paragraph gap.
    property int minimumLines: 7
    readonly property real lineHeight: Math.max(logMetrics.height, 17) * 1.7
    readonly property real minimumHeight: minimumLines * lineHeight
                                          + StyleGlobalConsts.defaultButtonRadius() * 4
                                          + progressRow.height
    // What the operator reads in the log, without the markup.
    readonly property string plainText: logArea.getText(0, logArea.length)

    function append(entry) {
        logArea.append(entry)
        logArea.cursorPosition = logArea.length
        Qt.callLater(showNewest)
        return true
    }

    // The newest line in sight: an outcome ("Upgrade complete") is read
    // without scrolling.
    function showNewest() {
        var bar = logScroll.ScrollBar.vertical
        if (bar.size < 1)
            bar.position = 1 - bar.size
    }

    function appendLine(text) {
        append("<br>" + escapeHtml(text))
    }

    function clear() {
        logArea.clear()
        resetBars()
    }

    function resetBars() {
        progress.value = 0
        download.value = 0
    }

    function escapeHtml(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;")
                           .replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }

    Rectangle {
        id: logFrame
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: progressRow.top
        anchors.bottomMargin: StyleGlobalConsts.defaultButtonRadius() * 2
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius()

        ScrollView {
            id: logScroll
            objectName: "firmwareLogScroll"
            anchors.fill: parent
            anchors.margins: StyleGlobalConsts.defaultButtonRadius()
            clip: true
            ScrollBar.vertical.policy: logArea.contentHeight > logScroll.height ? ScrollBar.AlwaysOn
                                                                               : ScrollBar.AsNeeded

            TextArea {
                id: logArea
                objectName: "firmwareLogText"
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                background: null
                onContentHeightChanged: Qt.callLater(statusLogRoot.showNewest)
            }
        }
    }

    FontMetrics {
        id: logMetrics
        font: logArea.font
    }

    // A fetch and a flash are shown apart: a firmware downloaded to the
    // end is no flashed board. The download part shows once something was
    // fetched; a local file has none.
    Row {
        id: progressRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: percentText.implicitHeight
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2

        readonly property bool showDownload: download.value > 0
        readonly property real barWidth: (width - (showDownload ? 2 : 1) * (flashLabel.width + percentText.width)
                                          - (showDownload ? 7 : 2) * spacing) / (showDownload ? 2 : 1)

        Text {
            id: downloadLabel
            objectName: "firmwareDownloadLabel"
            visible: progressRow.showDownload
            width: flashLabel.width
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            text: LocalStrings.getLocalTextValue("fwDownloadedLabel")
        }
        FirmwareProgressBar {
            id: download
            objectName: "firmwareDownloadBar"
            visible: progressRow.showDownload
            width: progressRow.barWidth
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "firmwareDownloadPercentText"
            visible: progressRow.showDownload
            width: percentText.width
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            text: LocalStrings.getLocalTextValue("fwPercent")
                      .arg(Math.round(Math.min(1, Math.max(0, download.value)) * 100))
        }
        Item {
            visible: progressRow.showDownload
            width: progressRow.spacing
            height: 1
        }
        Text {
            id: flashLabel
            objectName: "firmwareFlashLabel"
            width: Math.max(implicitWidth, downloadLabel.implicitWidth)
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            text: LocalStrings.getLocalTextValue("fwFlashedLabel")
        }
        FirmwareProgressBar {
            id: progress
            objectName: "firmwareProgressBar"
            width: progressRow.barWidth
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            id: percentText
            objectName: "firmwarePercentText"
            width: StyleGlobalConsts.defaultButtonWidth() * 0.6
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            // The erase may run past its estimate; the text stays at 100.
            text: LocalStrings.getLocalTextValue("fwPercent")
                      .arg(Math.round(Math.min(1, Math.max(0, progress.value)) * 100))
        }
    }
}
