import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import LogDownloadControllerLib 1.0

// The vehicle's onboard logs as the log pages show them: a header, then one
// row per entry of LogDownloadController's list. Clicking a row makes it the
// current row and selects exactly that log for download. Sizes and colours
// come from the theme, texts from LocalStrings; entry texts are shown plain.
Rectangle {
    id: binList

    property bool showDate: true
    property alias currentIndex: listView.currentIndex
    readonly property int count: listView.count

    color: StyleGlobalConsts.getTransparentColor()
    border.color: StyleGlobalConsts.getGenericBorderColor()
    radius: StyleGlobalConsts.defaultButtonRadius()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function selectRow(i) {
        listView.currentIndex = i
        LogDownloadController.togleSelected(i)
    }

    readonly property real rowHeight: StyleGlobalConsts.defaultButtonHeight() * 0.8
    readonly property real columnGap: StyleGlobalConsts.defaultButtonRadius() * 2
    readonly property var headerTexts: [text("iD"), text("logDateTime"), text("filenm"), text("size"), text("stat")]

    // The widest text each column is expected to hold: a three-digit id, a
    // date as the controller writes it, a file name of that id, a log of a
    // few hundred megabytes and its status while it downloads.
    readonly property var widestCells: ["999", "2000-12-31 23:59:59", "999_LogFile", "999,999 kB",
                                        "999,999 kB (99,999 kB/s)"]

    // Column widths in pixels. Every column gets room for its widest
    // expected text and its header, and the space left is shared out in the
    // same proportions. On a list too narrow for that, the date and the file
    // name give way first (elided, read whole on hover): the status is what
    // the operator watches during a download and keeps its room.
    readonly property var columns: {
        // Measured in the fonts below; read here so the widths follow them.
        if (!headerFont.font || !cellFont.font)
            return [0, 0, 0, 0, 0]
        var wanted = []
        var sum = 0
        for (var i = 0; i < 5; ++i) {
            var shown = showDate || i !== 1
            var need = Math.max(headerFont.advanceWidth(headerTexts[i]), cellFont.advanceWidth(widestCells[i]))
            wanted.push(shown ? Math.ceil(need) + columnGap : 0)
            sum += wanted[i]
        }
        var room = Math.max(0, header.width)
        if (sum <= 0)
            return wanted
        if (sum <= room)
            return wanted.map(function (w) { return w * room / sum })
        var giving = wanted[1] + wanted[2]
        var kept = sum - giving
        if (kept >= room)
            return wanted.map(function (w, k) { return k === 1 || k === 2 ? 0 : w * room / kept })
        var share = (room - kept) / giving
        return wanted.map(function (w, k) { return k === 1 || k === 2 ? w * share : w })
    }

    FontMetrics {
        id: headerFont
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        font.bold: true
    }
    FontMetrics {
        id: cellFont
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }

    Row {
        id: header
        objectName: "binListHeader"
        x: StyleGlobalConsts.defaultButtonRadius()
        width: parent.width - 2 * x
        height: binList.rowHeight
        Repeater {
            model: binList.headerTexts
            delegate: Text {
                objectName: "binHeader_" + index
                visible: binList.columns[index] > 0
                width: binList.columns[index]
                height: header.height
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                ToolTip.visible: truncated && headerHover.hovered
                ToolTip.text: modelData
                HoverHandler { id: headerHover }
                font.bold: true
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }
    }

    ListView {
        id: listView
        objectName: "binListView"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonRadius()
        clip: true
        model: LogDownloadController.model
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: row
            objectName: "binRow_" + index
            readonly property var entry: LogDownloadController.model.get(index)
            readonly property bool got: entry !== null && entry.received
            width: listView.width
            height: binList.rowHeight
            color: ListView.isCurrentItem ? StyleGlobalConsts.stackViewHovrColor()
                                          : StyleGlobalConsts.getTransparentColor()
            Row {
                anchors.fill: parent
                Repeater {
                    model: [row.got ? String(index + 1) : "",
                            row.got ? row.entry.foramattedDateTime : "",
                            row.got ? String(index + 1) + "_LogFile" : "",
                            row.entry ? row.entry.sizeStr : "",
                            row.entry ? row.entry.status : ""]
                    delegate: Text {
                        objectName: "binCell_" + index
                        visible: binList.columns[index] > 0
                        width: binList.columns[index]
                        height: row.height
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        // A text cut to fit its column is read whole on hover.
                        ToolTip.visible: truncated && cellHover.hovered
                        ToolTip.text: modelData
                        HoverHandler { id: cellHover }
                        color: StyleGlobalConsts.getTextSecondaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: binList.selectRow(index)
            }
        }
    }

    // How the last list ended when the vehicle did not answer it whole:
    // an empty list alone would read as a vehicle without logs.
    Text {
        objectName: "binListProblem"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 2
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: text !== ""
        text: LogDownloadController.listUnanswered ? binList.text("logListUnanswered")
              : LogDownloadController.listIncomplete ? binList.text("logListIncomplete") : ""
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }

    Text {
        objectName: "nodata"
        anchors.centerIn: parent
        visible: false
        text: binList.text("nodata")
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
    }
}
