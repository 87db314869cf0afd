import QtQuick 2.15
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamConfirmationLib 1.0
import "ParamBindings.js" as ParamBindings

// One line naming the page's parameters that this vehicle does not have,
// once the parameter download is complete (ParamConfirmation::missingLine);
// nothing, and no room taken, when it has them all. The names are those of
// the bound controls below the items in `scopes` (ParamBindings), then
// `names` for parameters a page writes without a bound control. A finished
// download and every parameter the vehicle reports refresh it; a page may
// call refresh() too.
// Parameter names are the vehicle's words: plain text.
Text {
    id: line
    objectName: "missingParamsLine"

    property var names: []
    property var scopes: []
    // The line.s width (it wraps within it; in a Flow it takes a row).
    property real maxWidth: 0

    function allNames() {
        var all = ParamBindings.namesIn(scopes)
        names.forEach(function(n) {
            if (all.indexOf(n) < 0)
                all.push(n)
        })
        return all
    }
    function refresh() {
        text = presence.missingLine(allNames())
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

    // A refresh on the next turn, once the page has settled; owned by the
    // line, it goes with it, so none reaches a line already torn down.
    Timer {
        id: refreshLater
        interval: 0
        onTriggered: line.refresh()
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            line.refresh()
        }
        function onParamUpdated() {
            refreshLater.restart()
        }
        function onVehicleLinkClosed() {
            refreshLater.restart()
        }
    }

    onScopesChanged: refreshLater.restart()
    // The page's controls are complete after this line.
    Component.onCompleted: {
        refresh()
        refreshLater.restart()
    }
}
