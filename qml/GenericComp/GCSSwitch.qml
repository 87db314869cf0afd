import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0
import LocalStringsLib 1.0
import ParamBindingLib 1.0
import "ParamBindings.js" as ParamBindings

// An on/off switch in the theme's colours.
//
// unknown: the switch shows no position (the knob in the middle of a grey
// track), for a parameter the vehicle lacks or holds at a value that is
// neither on nor off. The operator's toggle gives it a position again; a
// page writes a switch only while it is not unknown.
Switch {
    id: control

    property bool unknown: false
    // What the vehicle holds when that is neither on nor off, said beside
    // the label while the switch is unknown.
    property string unlistedText: ""
    onToggled: {
        unknown = false
        if (param !== "")
            bound.touch()
    }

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

    property real customWidth: StyleGlobalConsts.getSwitchWidth() * 2
    property real customHeight: StyleGlobalConsts.getSwitchHeight() * 1.4
    property real roundHeight: customHeight * 0.8

    indicator: Rectangle {
        id: track
        implicitWidth: control.customWidth
        implicitHeight: control.customHeight
        x: control.leftPadding
        y: parent.height / 2 - height / 2
        radius: height / 2
        // On: a track in the theme colour (the theme's switch colour is the
        // page's own white in the light theme and would leave a bare dot);
        // off: a grey track with an edge, so both states read as a switch.
        readonly property bool on: control.checked && !control.unknown
        color: on ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getSliderBackColr()
        border.color: on ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getGenericBorderColor()
        opacity: control.enabled ? 1 : 0.5
        Rectangle {
            objectName: "switchKnob"
            x: control.unknown ? (parent.width - width) / 2
                               : track.on ? parent.width - width - (parent.height - height) / 2 : (parent.height - height) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: control.roundHeight
            height: control.roundHeight
            radius: height / 2
            color: StyleGlobalConsts.whiteColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()
        }
    }
    // The label in the theme's text colour: the style's own is dark, which
    // the dark theme's background swallows.
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.unknown && control.unlistedText !== "" ? control.text + "  (" + control.unlistedText + ")"
                                                             : control.text
        textFormat: Text.PlainText
        font: control.font
        color: StyleGlobalConsts.getTextPrimaryColor()
        opacity: control.enabled ? 1 : 0.5
        verticalAlignment: Text.AlignVCenter
    }
}
