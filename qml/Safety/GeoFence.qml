import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."

// The geofence page: fence on or off (FENCE_ENABLE), what a breach does
// (FENCE_ACTION, in the vehicle kind's own documented actions: each kind
// numbers them its own way), the highest altitude and
// the radius around home, in metres. Texts from LocalStrings, sizes and
// colours from the theme.
//
// Each control is bound to its parameter and follows the vehicle. Update
// checks a changed altitude (10 to 1000) and radius (30 to 10000) before
// anything is written: a bad one shows its message and the fence stays as it
// was, FENCE_ENABLE included. Then what the operator changed goes out in the
// page's order, and the message says what the vehicle confirmed
// (ParamConfirmation). A parameter the vehicle lacks shows empty and is named
// in one line under the title. An action the list has no entry for (one
// the kind does not document) is said in the list with its number and never
// written unless the operator picks an entry; the same for a fence switch
// value other than on or off.
Rectangle {
    id: geoFence
    objectName: "GeoFence"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function say(key) {
        show(text(key))
    }

    // Called by the tab container each time it shows the page; the switch,
    // the list and the fields follow the vehicle by themselves.
    function refresh() {
        missing.refresh()
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        ParamBindings.update([fenceSwitch, actionBox, altitudeField, radiusField], outcome,
                             text("parameterMessage"), show)
    }

    ParamConfirmation {
        id: outcome
        onReported: geoFence.show(message)
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            objectName: "pageTitle"
            text: geoFence.text("geofenceLabel")
        }
        MissingParamsLine {
            id: missing
            scopes: [content]
            maxWidth: geoFence.width * 0.9
        }
        Row {
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: geoFence.text("fenceEnable")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            }
            GCSSwitch {
                id: fenceSwitch
                objectName: "fenceSwitch"
                param: "FENCE_ENABLE"
            }
        }
        Row {
            // Room for the selector's title, drawn above it.
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
            GenericComboBox {
                id: actionBox
                objectName: "fenceActionBox"
                param: "FENCE_ACTION"
                paramDocumented: true
                paramWithheld: FailsafeActions.endsFlight
                titleText: geoFence.text("fenceAction")
                currentIndex: -1
            }
        }
        Row {
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
            NumberField {
                id: altitudeField
                objectName: "fenceAltitudeField"
                param: "FENCE_ALT_MAX"
                titleText: geoFence.text("fenceMaxAltitude")
                unitText: geoFence.text("mUnit")
            }
            NumberField {
                id: radiusField
                objectName: "fenceRadiusField"
                param: "FENCE_RADIUS"
                titleText: geoFence.text("fenceMaxRadius")
                unitText: geoFence.text("mUnit")
            }
        }
        GenericRoundButton {
            objectName: "updateButton"
            textBtn: geoFence.text("update")
            Component.onCompleted: setActive(true)
            onClicked: geoFence.update()
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "geoFencePageMessage"
        onOkButtonClickSignal: hide()
    }
}
