import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import CommandSenderLib 1.0

// The ends of the commands the station sent on this link, one line each, in
// words naming what was asked: accepted, refused, not answered, or cut by the
// link closing. An end that follows another at once (a reset's reboot) is
// shown beside it, not in its place. The same end again is one line with its
// count; the ends beyond the newest few are kept in a list the line opens.
// The lines stay until the operator closes them or the link ends.
// Nothing here moves under the operator's pointer: the line is as wide and
// as high whatever it holds (the root window keeps a place of that height
// for it), so its buttons stay where they are as ends come and go; ends
// beyond its rows scroll inside it, the newest in view, and the older list
// opens above it, over the page, only on the operator's click.
Rectangle {
    id: banner
    objectName: "commandOutcomeBanner"

    // The newest end's words, the ends on the line, and the older ones.
    readonly property string text: CommandSender.lastText
    readonly property var ends: CommandSender.shownEnds
    readonly property var earlier: CommandSender.earlierEnds
    readonly property bool shown: ends.length > 0
    // Whether the older ends are open above the line.
    property bool showEarlier: false
    // The open list scrolls beyond this height.
    readonly property real maxEarlierHeight: StyleGlobalConsts.defaultButtonHeight() * 6
    // The line's width: its owner's choice, half its parent otherwise.
    property real maxWidth: parent ? parent.width * 0.5 : 600
    readonly property real pad: StyleGlobalConsts.defaultButtonHeight() * 0.4
    // Rows of words the line shows at once; more scroll inside it.
    readonly property int rows: 2
    // The line's own height, whatever it holds: the place the root window
    // keeps for it.
    readonly property real lineHeight: Math.ceil(Math.max(rows * rowMetrics.lineSpacing,
                                                          StyleGlobalConsts.defaultButtonHeight() * 0.8) + pad)
    readonly property bool allGood: {
        var all = earlier.concat(ends)
        for (var i = 0; i < all.length; ++i)
            if (!all[i].good)
                return false
        return true
    }
    // Where the line starts: under the older ends while they are open.
    readonly property real lineTop: earlierView.visible ? earlierView.height + pad * 0.5 : 0
    onShownChanged: if (!shown) showEarlier = false

    visible: shown
    z: 1000
    width: maxWidth
    height: lineTop + lineHeight
    radius: StyleGlobalConsts.defaultButtonRadius() * 2
    color: StyleGlobalConsts.dialogBackgroundColor()
    border.width: 2
    border.color: allGood ? StyleGlobalConsts.gradientGreenColor() : StyleGlobalConsts.redColor()

    FontMetrics {
        id: rowMetrics
        font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
    }

    // One end: its mark, its words, and how often it came.
    component EndLine: Row {
        property string lineName
        spacing: banner.pad * 0.5
        width: parent ? parent.width : 0
        Rectangle {
            id: mark
            width: banner.pad * 0.3
            height: lineText.height
            radius: width / 2
            color: modelData.good ? StyleGlobalConsts.gradientGreenColor()
                                  : StyleGlobalConsts.redColor()
        }
        Text {
            id: lineText
            objectName: lineName
            width: parent.width - mark.width - parent.spacing
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            text: modelData.count > 1
                  ? LocalStrings.getLocalTextValue("cmdOutcomeRepeated").arg(modelData.text).arg(modelData.count)
                  : modelData.text
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
        }
    }

    // The line's ends, newest last and in view; the older ones of the
    // line scroll into view.
    Flickable {
        id: linesView
        objectName: "commandOutcomeLines"
        anchors.top: parent.top
        anchors.topMargin: banner.lineTop + banner.pad * 0.5
        anchors.left: parent.left
        anchors.leftMargin: banner.pad
        anchors.right: buttons.left
        anchors.rightMargin: banner.pad
        height: banner.lineHeight - banner.pad
        contentWidth: width
        contentHeight: lines.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: linesView.contentHeight > linesView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
        onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
        onHeightChanged: contentY = Math.max(0, contentHeight - height)

        Column {
            id: lines
            width: linesView.width
            // A single row sits in the middle of the line.
            y: Math.max(0, (linesView.height - implicitHeight) / 2)
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.1
            Repeater {
                id: lineRepeater
                model: banner.ends
                delegate: EndLine { lineName: "commandOutcomeLine" }
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: banner.pad * 0.5
        y: banner.lineTop + (banner.lineHeight - height) / 2
        spacing: banner.pad * 0.5

        Button {
            id: earlierButton
            objectName: "commandOutcomeEarlier"
            visible: banner.earlier.length > 0
            height: StyleGlobalConsts.defaultButtonHeight() * 0.8
            text: banner.showEarlier
                  ? LocalStrings.getLocalTextValue("cmdOutcomeEarlierHide")
                  : LocalStrings.getLocalTextValue("cmdOutcomeEarlier").arg(banner.earlier.length)
            onClicked: banner.showEarlier = !banner.showEarlier
        }

        Button {
            id: closeButton
            objectName: "commandOutcomeClose"
            height: StyleGlobalConsts.defaultButtonHeight() * 0.8
            text: LocalStrings.getLocalTextValue("ok")
            onClicked: CommandSender.dismissEnds()
        }
    }

    // The older ends, above the line while the operator has them open.
    Flickable {
        id: earlierView
        objectName: "commandOutcomeEarlierList"
        visible: banner.showEarlier && banner.earlier.length > 0
        anchors.top: parent.top
        anchors.topMargin: banner.pad * 0.5
        anchors.left: parent.left
        anchors.leftMargin: banner.pad
        anchors.right: parent.right
        anchors.rightMargin: banner.pad
        height: visible ? Math.min(earlierColumn.implicitHeight, banner.maxEarlierHeight) : 0
        contentHeight: earlierColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // Opened at its newest end, next to the line.
        onContentHeightChanged: contentY = Math.max(0, contentHeight - height)

        Column {
            id: earlierColumn
            width: earlierView.width
            spacing: lines.spacing
            Repeater {
                id: earlierRepeater
                model: banner.showEarlier ? banner.earlier : []
                delegate: EndLine { lineName: "commandOutcomeEarlierLine" }
            }
        }
    }
}
