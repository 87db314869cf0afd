import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import SetFlightParametersLib 1.0
import safetyLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import ".."

// The geofence page: fence on or off (FENCE_ENABLE), what a breach does
// (FENCE_ACTION: report only, or return or land), the highest altitude and
// the radius around home, in metres. Texts from LocalStrings, sizes and
// colours from the theme.
//
// Update checks the altitude (10 to 1000) and the radius (30 to 10000)
// before anything is written: a bad one shows its message and the fence
// stays as it was, FENCE_ENABLE included. Then FENCE_ENABLE, FENCE_ACTION,
// FENCE_ALT_MAX and FENCE_RADIUS go out in that order, and the message says
// what the vehicle confirmed (ParamConfirmation). A parameter the vehicle
// lacks shows empty and is named in one line under the title. An action the
// list has no entry for (2, always land, say) is said in the list and never
// written unless the operator picks an entry; the same for a fence switch
// value other than on or off.
Rectangle {
    id: geoFence
    objectName: "GeoFence"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // FENCE_ACTION of each entry of the action list.
    readonly property var actionCodes: [0, 1]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // NaN for a parameter the tables lack or this vehicle does not have.
    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name && !missing.isMissing(name) ? params.getParamValue() : NaN
    }

    function show(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function say(key) {
        show(text(key))
    }

    function refresh() {
        var enable = param("FENCE_ENABLE")
        fenceSwitch.checked = enable === 1
        fenceSwitch.unknown = enable !== 0 && enable !== 1
        fenceSwitch.enabled = !isNaN(enable)
        fenceSwitch.unlistedText = fenceSwitch.unknown && !isNaN(enable) ? text("vehicleChoice").arg(String(enable)) : ""
        var action = param("FENCE_ACTION")
        actionBox.showCode(action, actionCodes)
        actionBox.enabled = !isNaN(action)
        altitudeField.hold(param("FENCE_ALT_MAX"))
        radiusField.hold(param("FENCE_RADIUS"))
        missing.refresh()
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        var failure = FieldRules.firstFailure([
            altitudeField.check(text("maxAltValueMsg")),
            radiusField.check(text("maxRadiusvalueMsg"))
        ])
        if (failure !== "") {
            show(failure)
            return
        }
        outcome.begin()
        // A switch or list showing no state (a value it cannot show, or a
        // parameter the vehicle lacks) leaves the vehicle's as it is.
        if (!fenceSwitch.unknown)
            flightParameters.setFenceEnableDisable(fenceSwitch.checked ? 1 : 0)
        if (actionBox.currentIndex >= 0)
            safety.geoFence(actionCodes[actionBox.currentIndex], 0, 0)
        safety.setFenceAlt(altitudeField.value())
        safety.setFenceRadi(radiusField.value())
        outcome.finish(text("parameterMessage"))
    }

    ParamConfirmation {
        id: outcome
        onReported: geoFence.show(message)
    }

    ReadDatabase { id: params }
    SafetyController { id: safety }
    SetFlightParameters { id: flightParameters }

    Component.onCompleted: refresh()

    Column {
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
            names: ["FENCE_ENABLE", "FENCE_ACTION", "FENCE_ALT_MAX", "FENCE_RADIUS"]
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
            }
        }
        Row {
            // Room for the selector's title, drawn above it.
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6
            GenericComboBox {
                id: actionBox
                objectName: "fenceActionBox"
                titleText: geoFence.text("fenceAction")
                model: [geoFence.text("reportOnly"), geoFence.text("rtlORland")]
                currentIndex: -1
            }
        }
        Row {
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
            GenericRectangle {
                id: altitudeField
                objectName: "fenceAltitudeField"
                minimum: 10
                maximum: 1000
                titleText: geoFence.text("fenceMaxAltitude")
                rangeText: geoFence.text("fenceAltitudeRange")
                unitText: geoFence.text("mUnit")
                allowValidation: false
            }
            GenericRectangle {
                id: radiusField
                objectName: "fenceRadiusField"
                minimum: 30
                maximum: 10000
                titleText: geoFence.text("fenceMaxRadius")
                rangeText: geoFence.text("fenceRadiusRange")
                unitText: geoFence.text("mUnit")
                allowValidation: false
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
