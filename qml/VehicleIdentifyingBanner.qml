import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0

// The one sign, over every page and box, that the vehicle on the link is in
// doubt and being asked who it is: until it answers, whatever a page sends
// waits (only the questions about its identity leave), and the line says
// so. It goes as soon as the vehicle is confirmed or the link ends. It also
// says when an action waits longer than a moment for the vehicle's proof of
// who it is, naming the action, until it is sent or ends. A popup
// of its own, as the outcome line, so that an open question does not hide
// it; the root window puts it beside that line, in the place it keeps for
// both: as wide and as high whatever it says, so it moves nothing when it
// comes, goes or changes its words. Words from LocalStrings, sizes and
// colours from the theme.
Popup {
    id: popup
    objectName: "vehicleIdentifyingBanner"

    readonly property bool shown: MySerialPort.isPortOpen
                                  && (MySerialPort.vehicleIdentifying || MySerialPort.proofWaitWords !== "")
    readonly property string text: words.text
    property real maxWidth: parent ? parent.width * 0.5 : 600
    // Where its top sits in the window, and its height: the root window's
    // place for it.
    property real top: StyleGlobalConsts.defaultButtonHeight() * 0.2
    property real placeHeight: words.implicitHeight + pad
    readonly property real pad: StyleGlobalConsts.defaultButtonHeight() * 0.4

    parent: Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: shown
    width: maxWidth
    height: placeHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: top
    background: Rectangle {
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.width: 2
        border.color: StyleGlobalConsts.redColor()
    }
    contentItem: Item {
        Text {
            id: words
            objectName: "vehicleIdentifyingText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, popup.maxWidth - popup.pad * 2)
            // Two rows, the outcome line's: all the place holds.
            maximumLineCount: 2
            elide: Text.ElideRight
            text: MySerialPort.vehicleIdentifying || MySerialPort.proofWaitWords === ""
                  ? LocalStrings.getLocalTextValue("vehicleIdentifying")
                  : MySerialPort.proofWaitWords
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
        }
    }
}
