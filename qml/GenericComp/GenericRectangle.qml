import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A titled text field with an optional range note below it and a unit at
// its right end. The field hints at digits; its validator is valid1 when
// allowValidation is set and valid2 otherwise (by default: digits only, and
// digits with dots, as in an address or a decimal number).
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
    property var valid1: RegularExpressionValidator { regularExpression: /[0-9]*/ }
    property var valid2: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
    property int echoModeChange: TextInput.Normal

    property string titleText: ""
    property string rangeText: ""
    property string unitText: ""
    property alias text: field.text
    property alias maximumLength: field.maximumLength
    property alias acceptableInput: field.acceptableInput
    property alias field: field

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
