import QtQuick 2.15
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamConfirmationLib 1.0

// One line naming the page's parameters that this vehicle does not have,
// once the parameter download is complete (ParamConfirmation::missingLine);
// nothing, and no room taken, when it has them all. The page calls
// refresh() when it reads its values; a finished download refreshes it too.
// Parameter names are the vehicle's words: plain text.
Text {
    id: line
    objectName: "missingParamsLine"

    property var names: []
    // The line.s width (it wraps within it; in a Flow it takes a row).
    property real maxWidth: 0

    function refresh() {
        text = presence.missingLine(names)
    }
    function isMissing(name) {
        return presence.isMissing(name)
    }

    visible: text !== ""
    width: maxWidth > 0 ? maxWidth : implicitWidth
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: StyleGlobalConsts.getTextSecondaryColor()
    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()

    ParamConfirmation { id: presence }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            line.refresh()
        }
    }

    Component.onCompleted: refresh()
}
