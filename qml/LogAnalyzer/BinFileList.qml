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

    readonly property var columns: showDate ? [0.1, 0.28, 0.22, 0.15, 0.25] : [0.12, 0, 0.33, 0.2, 0.35]
    readonly property real rowHeight: StyleGlobalConsts.defaultButtonHeight() * 0.8

    Row {
        id: header
        objectName: "binListHeader"
        x: StyleGlobalConsts.defaultButtonRadius()
        width: parent.width - 2 * x
        height: binList.rowHeight
        Repeater {
            model: [binList.text("iD"), binList.text("logDateTime"), binList.text("filenm"),
                    binList.text("size"), binList.text("stat")]
            delegate: Text {
                visible: binList.columns[index] > 0
                width: header.width * binList.columns[index]
                height: header.height
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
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
                        width: row.width * binList.columns[index]
                        height: row.height
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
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
