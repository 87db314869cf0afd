import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A button of the firmware pages: filled in the theme colour when primary,
// outlined otherwise. A pointer's press alone presses it (Flash, Back up,
// Verify): a click leaves it no focus, so no key that follows can flash.
Button {
    id: firmwareButton
    focusPolicy: Qt.NoFocus

    property bool primary: true

    width: StyleGlobalConsts.defaultButtonWidth()
    height: StyleGlobalConsts.defaultButtonHeight()
    font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
    font.family: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.skyholdDefaultFonts
                                                                : Qt.application.font.family
    // A button that cannot be pressed drops the theme colour altogether:
    // a dimmed fill of it still reads as a live button on the dark theme.
    opacity: enabled ? 1.0 : 0.6

    contentItem: Text {
        text: firmwareButton.text
        font: firmwareButton.font
        textFormat: Text.PlainText
        color: !firmwareButton.enabled ? StyleGlobalConsts.getTextSecondaryColor()
               : firmwareButton.primary ? StyleGlobalConsts.whiteColor() : StyleGlobalConsts.getThemeColor()
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: !firmwareButton.enabled ? StyleGlobalConsts.compsHovrColor()
               : firmwareButton.primary
               ? (firmwareButton.hovered ? StyleGlobalConsts.buttonHovrColor() : StyleGlobalConsts.getThemeColor())
               : (firmwareButton.hovered ? StyleGlobalConsts.compsHovrColor() : StyleGlobalConsts.dialogBackgroundColor())
        border.color: firmwareButton.enabled ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTextSecondaryColor()
    }
}
