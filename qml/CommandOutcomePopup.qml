import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// The outcome line as the root window shows it: a popup of its own, above
// every dialog, so a modal dialog neither hides it nor takes its Ok, and at
// the window's top, where it covers no dialog's buttons (they sit at the
// dialogs' feet). The root window puts it under its bar, whose buttons
// (Connect among them) must stay pressable while an end is shown, in the
// place it keeps for it: the line is as high and as wide whatever it holds,
// so an end that comes or goes moves neither a page nor the line's own
// buttons.
Popup {
    id: outcomePopup
    objectName: "commandOutcomePopup"

    // The line's width.
    property real maxWidth: parent ? parent.width * 0.5 : 600
    // Where the line's top sits in the window.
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
    y: top
    contentItem: CommandOutcomeBanner {
        id: outcomeBanner
        maxWidth: outcomePopup.maxWidth
    }
}
