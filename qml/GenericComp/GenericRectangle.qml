import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "FieldRules.js" as FieldRules

// A titled text field with an optional range note below it and a unit at
// its right end. The field hints at digits. It has no character filter of
// its own: what the operator types stays as typed, and check() judges it
// whole (FieldRules) against the range in minimum and maximum. A field of
// text that is no number may set a validator (valid1 when allowValidation
// is set, valid2 otherwise).
//
// A page shows the vehicle's value with hold(value): while the text still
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
    readonly property bool bounded: minimum !== -FieldRules.floatMax || maximum !== FieldRules.floatMax
    // The range as a note under the field states it, for a field whose
    // range has no text of its own (rangeText: boundsText).
    readonly property string boundsText: LocalStrings.getLocalTextValue("fieldBoundsNote")
                                          .arg(String(minimum)).arg(String(maximum))
    // The vehicle's value last shown with hold() (NaN: none) and its text.
    property real heldValue: NaN
    property string heldText: ""
    readonly property bool holdsVehicleValue: heldText !== "" && FieldRules.textOf(text) === heldText

    // Shows the vehicle's value (NaN, a value it lacks: empty), as
    // FieldRules.shown() writes it or in the page's own format.
    function hold(value, format) {
        heldValue = value
        heldText = isNaN(value) ? "" : format !== undefined ? format : FieldRules.shown(value)
        text = heldText
    }

    // The number to send: the vehicle's own while the field still holds it,
    // else the number the text holds (NaN for none).
    function value() {
        return holdsVehicleValue ? heldValue : FieldRules.number(text)
    }

    // The field's check for FieldRules.firstFailure(): a message naming the
    // field (and its range, when it has one) when the text holds no number
    // in the range; a page's own message instead when given.
    function check(message) {
        if (holdsVehicleValue)
            return FieldRules.check(true, "")
        var template = message !== undefined ? message
                                             : LocalStrings.getLocalTextValue(bounded ? "fieldRangeMsg" : "fieldNumberMsg")
        return FieldRules.within(text, minimum, maximum, template, titleText, rangeText, whole)
    }

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    color: StyleGlobalConsts.getTransparentColor()
    implicitWidth: textBoxwidth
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
        visible: root.rangeText !== ""
        anchors.top: field.bottom
        anchors.topMargin: root.textBoxRangeTopMargin
        anchors.left: parent.left
        text: root.rangeText
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getMinMaxLabelPixelSize()
        font.family: root.fontFamily
    }
}
