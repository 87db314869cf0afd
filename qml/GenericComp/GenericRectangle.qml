import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import ParamBindingLib 1.0
import "FieldRules.js" as FieldRules

// A titled text field with an optional range note below it and a unit at
// its right end. The field hints at digits. It has no character filter of
// its own: what the operator types stays as typed, and check() judges it
// whole (FieldRules) against the range in minimum and maximum. A field of
// text that is no number may set a validator (valid1 when allowValidation
// is set, valid2 otherwise).
//
// Bound to a parameter (param: its name), the field follows the vehicle by
// itself: it shows the vehicle's value, or a write awaiting its echo, and
// shows the vehicle's word again at once when the vehicle answers another
// value or the write's wait ends unconfirmed. A name the vehicle lacks
// leaves it empty and closed to typing. edited tells that the operator
// changed the text; only then does check() judge it (whole numbers only when
// the vehicle holds the name as an integer) and ParamBindings.send() write
// it. paramScale converts: the field shows the vehicle's value times it;
// paramFormat(value), when set, writes the vehicle's value as the field
// shows it.
//
// A bound field's range is the one the vehicle's parameter documentation
// gives its name (ParamBinding: the connected vehicle's, none without a
// link), judged as the full parameter editor judges it, and its note states
// that range in the editor's words. A page's own minimum and maximum count
// only for a name the documentation gives no range, and its note then
// states them (boundsText); a bound field's note never says another range
// than the one it enforces.
//
// An unbound page shows the vehicle's value with hold(value): while the text still
// reads as that value shows, check() passes and value() is the vehicle's own
// number, exact. The vehicle's word is no entry of the operator's to judge
// (a stock default may lie outside the range a page offers), and writing it
// back unchanged must not round it to the digits shown.
Rectangle {
    id: root

    property real textBoxHeight: StyleGlobalConsts.defaultButtonHeight()
    property real textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.6
    property real textBoxTopMargin: StyleGlobalConsts.defaultButtonRadius()
    property real textBoxTitleTopMargin: 0
    property real textBoxRangeTopMargin: StyleGlobalConsts.defaultButtonRadius()
    property real recTextFont: StyleGlobalConsts.getTextEditLabelPixelSize()
    property real recRadius: StyleGlobalConsts.defaultButtonRadius()
    property real textboxUnitrightMargin: StyleGlobalConsts.defaultButtonRadius() * 2
    property string titleTextColor: StyleGlobalConsts.getTextSecondaryColor()
    property string recInptColr: StyleGlobalConsts.getBackgroundSecondaryColor()
    property bool allowValidation: true
    property var valid1: null
    property var valid2: null
    property int echoModeChange: TextInput.Normal

    property string titleText: ""
    property string rangeText: ""
    property string unitText: ""
    property alias text: field.text
    property alias maximumLength: field.maximumLength
    property alias acceptableInput: field.acceptableInput
    property alias field: field
    // The range the number must lie in, both ends included; by default any
    // number a parameter's float holds.
    property real minimum: -FieldRules.floatMax
    property real maximum: FieldRules.floatMax
    // Whole numbers only (counts, codes, addresses).
    property bool whole: false
    // The range the field enforces: the documentation's for a bound name
    // that has one, else the page's.
    readonly property bool documentedRange: param !== "" && bound.hasRange
    readonly property real lowest: documentedRange ? bound.minimum : minimum
    readonly property real highest: documentedRange ? bound.maximum : maximum
    readonly property bool bounded: lowest !== -FieldRules.floatMax || highest !== FieldRules.floatMax
    // The range as the note under a bound field states it (an unbound field
    // may show it too: rangeText: boundsText).
    readonly property string boundsText: documentedRange
                                         ? LocalStrings.getLocalTextValue("fieldRangeNote").arg(bound.rangeText)
                                         : LocalStrings.getLocalTextValue("fieldBoundsNote")
                                           .arg(String(lowest)).arg(String(highest))
    // The note shown under the field: a bound field's states its range (none
    // when it has none), whatever rangeText says; an unbound field's is its
    // rangeText.
    readonly property string shownRange: param === "" ? rangeText : bounded ? boundsText : ""
    // The vehicle's value last shown with hold() (NaN: none) and its text.
    property real heldValue: NaN
    property string heldText: ""
    readonly property bool holdsVehicleValue: heldText !== "" && FieldRules.textOf(text) === heldText

    property string param: ""
    // The message check() gives when called without one ("": the field's
    // range or number message).
    property string checkMessage: ""
    property real paramScale: 1
    property var paramFormat: null
    readonly property alias paramBinding: bound
    // A blank text leaves the vehicle's value as it is (not edited).
    property bool blankKeeps: false
    // The operator's change: text put in the field (a keystroke, a page's
    // Calculate) since it last showed the vehicle's value, reading otherwise.
    readonly property bool edited: param !== "" && bound.present && bound.touched && !holdsVehicleValue
                                   && !(blankKeeps && FieldRules.isBlank(text))
    readonly property bool wholeOnly: whole || (param !== "" && bound.whole)
    // The vehicle's value last followed (undefined: none yet).
    property var followed: undefined

    ParamBinding {
        id: bound
        name: root.param
        onChanged: root.followVehicle()
        onNotTaken: {
            root.followed = undefined
            root.followVehicle()
        }
    }
    onParamChanged: {
        followed = undefined
        followVehicle()
    }
    Component.onCompleted: followVehicle()

    // Shows the vehicle's value: at every word of the binding while the
    // operator has not touched the field; a value the operator is typing
    // stays until the vehicle says another.
    function followVehicle() {
        if (param === "")
            return
        var v = bound.value
        if (bound.touched && followed !== undefined && (v === followed || (isNaN(v) && isNaN(followed))))
            return
        followed = v
        if (isNaN(v))
            hold(NaN)
        else
            hold(v * paramScale, paramFormat ? paramFormat(v) : undefined)
    }

    // The vehicle's unit number the operator's text stands for.
    function pendingValue() {
        return holdsVehicleValue ? bound.value : FieldRules.number(text) / paramScale
    }

    // Shows the vehicle's value (NaN, a value it lacks: empty), as
    // FieldRules.shown() writes it or in the page's own format.
    function hold(value, format) {
        heldValue = value
        heldText = isNaN(value) ? "" : format !== undefined ? format : FieldRules.shown(value)
        holding = true
        text = heldText
        holding = false
        bound.shown()
    }
    // Text put in by anything but hold() is the operator's (a keystroke, a
    // paste, a page's Calculate): the field is touched (ParamBinding.touched,
    // also for a field whose page holds the vehicle's value itself).
    property bool holding: false
    onTextChanged: {
        if (!holding)
            bound.touch()
    }
    readonly property bool touched: bound.touched

    // The number to send: the vehicle's own while the field still holds it,
    // else the number the text holds (NaN for none).
    function value() {
        return holdsVehicleValue ? heldValue : FieldRules.number(text)
    }

    // The field's check for FieldRules.firstFailure(): a message naming the
    // field (and its range, when it has one) when the text holds no number
    // in the range; a page's own message instead when given.
    function check(message) {
        if (holdsVehicleValue || (param !== "" && !bound.present))
            return FieldRules.check(true, "")
        // A page's message states the page's range: for a documented range
        // the message names the field and states the documentation's.
        if (message === undefined && checkMessage !== "" && !documentedRange)
            message = checkMessage
        var template = message !== undefined ? message
                                             : LocalStrings.getLocalTextValue(bounded ? "fieldRangeMsg" : "fieldNumberMsg")
        return FieldRules.within(text, lowest, highest, template, titleText, shownRange, wholeOnly,
                                 LocalStrings.getLocalTextValue("fieldWholeMsg"),
                                 documentedRange ? function(t) { return bound.accepts(t) } : undefined)
    }

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    color: StyleGlobalConsts.getTransparentColor()
    // A title longer than the box (a larger screen's font) widens the field
    // rather than running under whatever stands beside it.
    implicitWidth: Math.max(textBoxwidth, title.implicitWidth, range.visible ? range.implicitWidth : 0)
    implicitHeight: title.height + textBoxTopMargin + textBoxHeight
                    + (range.visible ? range.height + textBoxRangeTopMargin : 0)

    Text {
        id: title
        objectName: "rectTitle"
        anchors.top: parent.top
        anchors.topMargin: root.textBoxTitleTopMargin
        anchors.left: parent.left
        text: root.titleText
        textFormat: Text.PlainText
        color: root.titleTextColor
        font.pixelSize: root.recTextFont
        font.family: root.fontFamily
    }

    TextField {
        id: field
        objectName: "rectField"
        anchors.top: title.bottom
        anchors.topMargin: root.textBoxTopMargin
        anchors.left: parent.left
        width: root.textBoxwidth
        height: root.textBoxHeight
        rightPadding: unit.visible ? unit.width + root.textboxUnitrightMargin * 2 : leftPadding
        inputMethodHints: Qt.ImhDigitsOnly
        // A name the vehicle lacks takes no typing, and looks so.
        enabled: root.param === "" || bound.present
        opacity: enabled ? 1 : 0.5
        validator: root.allowValidation ? root.valid1 : root.valid2
        echoMode: root.echoModeChange
        selectByMouse: true
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: root.recTextFont
        font.family: root.fontFamily
        verticalAlignment: TextInput.AlignVCenter
        background: Rectangle {
            radius: root.recRadius
            color: root.recInptColr
            border.width: 1
            border.color: field.activeFocus ? StyleGlobalConsts.getThemeColor()
                                            : StyleGlobalConsts.getGenericBorderColor()
        }

        Text {
            id: unit
            visible: root.unitText !== ""
            anchors.right: parent.right
            anchors.rightMargin: root.textboxUnitrightMargin
            anchors.verticalCenter: parent.verticalCenter
            text: root.unitText
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: root.recTextFont
            font.family: root.fontFamily
        }
    }

    Text {
        id: range
        objectName: "rectRange"
        visible: root.shownRange !== ""
        anchors.top: field.bottom
        anchors.topMargin: root.textBoxRangeTopMargin
        anchors.left: parent.left
        text: root.shownRange
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getMinMaxLabelPixelSize()
        font.family: root.fontFamily
    }
}
