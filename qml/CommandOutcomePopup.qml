import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// The outcome line as the root window shows it: a popup of its own, above
// every dialog, so a modal dialog neither hides it nor takes its Ok. The
// root window puts it at its foot, in the place it keeps for it, under the
// pages and the dialogs, which keep above it: the line is as high and as
// wide whatever it holds, so an end that comes or goes moves neither a page
// nor the line's own buttons. The older ends open above it, over the page,
// on the operator's click.
Popup {
    id: outcomePopup
    objectName: "commandOutcomePopup"

    // The line's width.
    property real maxWidth: parent ? parent.width * 0.5 : 600
    // Where the line's top sits in the window (the older ends open above).
    property real top: StyleGlobalConsts.defaultButtonHeight() * 0.2
    readonly property alias banner: outcomeBanner
    // The height of the line, which the root window keeps for it.
    readonly property real lineHeight: outcomeBanner.lineHeight

    parent: Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: null
    visible: outcomeBanner.shown
    width: outcomeBanner.width
    height: outcomeBanner.height
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: top - (outcomeBanner.height - outcomeBanner.lineHeight)
    contentItem: CommandOutcomeBanner {
        id: outcomeBanner
        maxWidth: outcomePopup.maxWidth
    }
}
