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
// The lines stay until the operator closes them or the link ends; the root
// window shows them over every page and box.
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
    // The widest the line may grow: its owner's choice, half its parent
    // otherwise.
    property real maxWidth: parent ? parent.width * 0.5 : 600
    readonly property real pad: StyleGlobalConsts.defaultButtonHeight() * 0.4
    readonly property bool allGood: {
        var all = earlier.concat(ends)
        for (var i = 0; i < all.length; ++i)
            if (!all[i].good)
                return false
        return true
    }
    onShownChanged: if (!shown) showEarlier = false

    visible: shown
    z: 1000
    width: Math.min(maxWidth, widest + buttons.width + pad * 3)
    height: Math.max(lines.implicitHeight, buttons.implicitHeight) + pad
    radius: StyleGlobalConsts.defaultButtonRadius() * 2
    color: StyleGlobalConsts.dialogBackgroundColor()
    border.width: 2
    border.color: allGood ? StyleGlobalConsts.gradientGreenColor() : StyleGlobalConsts.redColor()

    // The widest line unwrapped, which the line's width follows up to maxWidth.
    property real widest: 0
    function measure() {
        var w = 0
        var repeaters = [lineRepeater, earlierRepeater]
        for (var r = 0; r < repeaters.length; ++r) {
            for (var i = 0; i < repeaters[r].count; ++i) {
                var item = repeaters[r].itemAt(i)
                if (item)
                    w = Math.max(w, item.naturalWidth)
            }
        }
        widest = w
    }

    // One end: its mark, its words, and how often it came.
    component EndLine: Row {
        property string lineName
        readonly property real naturalWidth: mark.width + spacing + lineText.implicitWidth
        spacing: banner.pad * 0.5
        width: lines.width
        onNaturalWidthChanged: Qt.callLater(banner.measure)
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

    Column {
        id: lines
        anchors.left: parent.left
        anchors.leftMargin: banner.pad
        anchors.right: buttons.left
        anchors.rightMargin: banner.pad
        anchors.verticalCenter: parent.verticalCenter
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.1

        Flickable {
            id: earlierView
            objectName: "commandOutcomeEarlierList"
            visible: banner.showEarlier && banner.earlier.length > 0
            width: lines.width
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
                    onCountChanged: Qt.callLater(banner.measure)
                    delegate: EndLine { lineName: "commandOutcomeEarlierLine" }
                }
            }
        }

        Repeater {
            id: lineRepeater
            model: banner.ends
            onCountChanged: Qt.callLater(banner.measure)
            delegate: EndLine { lineName: "commandOutcomeLine" }
        }
    }

    Column {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: banner.pad * 0.5
        anchors.verticalCenter: parent.verticalCenter
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.1

        Button {
            id: earlierButton
            objectName: "commandOutcomeEarlier"
            visible: banner.earlier.length > 0
            height: StyleGlobalConsts.defaultButtonHeight() * 0.8
            width: Math.max(implicitWidth, closeButton.implicitWidth)
            text: banner.showEarlier
                  ? LocalStrings.getLocalTextValue("cmdOutcomeEarlierHide")
                  : LocalStrings.getLocalTextValue("cmdOutcomeEarlier").arg(banner.earlier.length)
            onClicked: banner.showEarlier = !banner.showEarlier
        }

        Button {
            id: closeButton
            objectName: "commandOutcomeClose"
            width: earlierButton.visible ? earlierButton.width : implicitWidth
            height: StyleGlobalConsts.defaultButtonHeight() * 0.8
            text: LocalStrings.getLocalTextValue("ok")
            onClicked: CommandSender.dismissEnds()
        }
    }
}
