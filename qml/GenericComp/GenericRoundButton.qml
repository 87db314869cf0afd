import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A page button. setActive(true) makes it the filled theme-coloured button
// of a pair (Connect / Disconnect, the chosen one of a row of choices);
// setActive(false) the outlined one. Hovering lightens either.
//
// Only a pointer's press presses it, never a key: many of these start a job
// or send (Start, Save, Download, Ok in the dialogs), and a button a click
// left focused would be pressed again by the Space (or a held key) that
// follows. Keys answer the page's fields and choosers, not its buttons.
RoundButton {
    id: control

    property string textBtn: ""
    property bool isActive: false
    property int paddings: 0
    property int paddings2: 0
    property real buttonRadius: StyleGlobalConsts.defaultButtonRadius()
    property real btnTextSize: StyleGlobalConsts.getSmallLabelPixelSize()

    function setActive(active) {
        isActive = active
        state = active ? "active" : "deactive"
    }

    text: textBtn
    radius: buttonRadius
    leftPadding: paddings > 0 ? paddings : StyleGlobalConsts.defaultButtonHeight() * 0.4
    rightPadding: leftPadding
    topPadding: paddings2 > 0 ? paddings2 : StyleGlobalConsts.defaultButtonHeight() * 0.15
    bottomPadding: topPadding
    implicitHeight: StyleGlobalConsts.defaultButtonHeight()
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    font.pixelSize: btnTextSize
    font.family: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.skyholdDefaultFonts : ""
    state: isActive ? "active" : "deactive"

    property color fillColor: StyleGlobalConsts.dialogBackgroundColor()
    property color lineColor: StyleGlobalConsts.getThemeColor()
    property color captionColor: StyleGlobalConsts.getThemeColor()

    states: [
        State {
            name: "active"
            PropertyChanges {
                target: control
                fillColor: control.hovered ? StyleGlobalConsts.buttonHovrColor() : StyleGlobalConsts.getThemeColor()
                lineColor: StyleGlobalConsts.getThemeColor()
                captionColor: StyleGlobalConsts.whiteColor()
            }
        },
        State {
            name: "deactive"
            PropertyChanges {
                target: control
                fillColor: control.hovered ? StyleGlobalConsts.compsHovrColor()
                                           : StyleGlobalConsts.dialogBackgroundColor()
                lineColor: control.hovered ? StyleGlobalConsts.buttonHovrColor() : StyleGlobalConsts.getThemeColor()
                captionColor: StyleGlobalConsts.getThemeColor()
            }
        }
    ]

    contentItem: Text {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        color: control.captionColor
        opacity: control.enabled ? 1.0 : 0.5
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: StyleGlobalConsts.defaultButtonWidth()
        implicitHeight: StyleGlobalConsts.defaultButtonHeight()
        radius: control.buttonRadius
        color: control.fillColor
        border.color: control.lineColor
        border.width: 1
        opacity: control.enabled ? 1.0 : 0.5
    }
}
