import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0
import LocalStringsLib 1.0
import ParamBindingLib 1.0
import "ParamBindings.js" as ParamBindings

// A check box in the theme's colours.
//
// unknown: no mark and a faint box, for a parameter the vehicle lacks; the
// operator's toggle gives it a state again, and a page writes it only while
// it is not unknown.
CheckBox {
    id: control

    property bool unknown: false
    onToggled: {
        unknown = false
        if (param !== "")
            bound.touch()
    }
    // What the vehicle holds when that is neither on nor off, said beside
    // the label while the box is unknown.
    property string unlistedText: ""

    // Bound to a parameter (param: its name): the control follows the
    // vehicle's value by itself (ParamBindings.followSwitch): on for
    // paramOn, off for paramOff, or the bit paramBit of a bitmask; no state
    // for a name the vehicle lacks (also disabled) or a value that is
    // neither, said beside the label. edited: the operator toggled it since
    // it last showed the vehicle's value, and it stands otherwise
    // (ParamBindings.switchEdited).
    property string param: ""
    property int paramBit: 0
    property real paramOn: 1
    property real paramOff: 0
    property var paramMeaning: null
    property var followed: undefined
    // The following is setting the state (ParamBindings.followSwitch): any
    // other change of it is the operator's touch.
    property bool following: false
    onCheckedChanged: {
        if (!following && param !== "")
            bound.touch()
    }
    readonly property alias paramBinding: bound
    readonly property bool edited: ParamBindings.switchEdited(control)
    function pendingValue(from) {
        return ParamBindings.switchValue(control, from)
    }
    function followVehicle() {
        if (param !== "")
            ParamBindings.followSwitch(control, LocalStrings.getLocalTextValue("vehicleChoice"))
    }
    enabled: param === "" || bound.present
    ParamBinding {
        id: bound
        name: control.param
        onChanged: control.followVehicle()
        onNotTaken: {
            control.followed = undefined
            control.followVehicle()
        }
    }
    onParamChanged: {
        followed = undefined
        followVehicle()
    }
    Component.onCompleted: followVehicle()

    indicator: Rectangle {
        implicitWidth: StyleGlobalConsts.defaultButtonHeight() * 0.45
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: parent.height / 2 - height / 2
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: control.checked && !control.unknown ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTransparentColor()
        border.color: control.unknown ? StyleGlobalConsts.getGenericBorderColor() : StyleGlobalConsts.getThemeColor()
        opacity: control.enabled ? 1 : 0.5
        Text {
            anchors.centerIn: parent
            visible: control.checked && !control.unknown
            text: "\u2713"
            color: StyleGlobalConsts.whiteColor()
            font.pixelSize: parent.height * 0.8
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.unknown && control.unlistedText !== "" ? control.text + "  (" + control.unlistedText + ")"
                                                             : control.text
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextPrimaryColor()
        opacity: control.enabled ? 1 : 0.5
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        verticalAlignment: Text.AlignVCenter
    }
}
