import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A button of the firmware pages: filled in the theme colour when primary,
// outlined otherwise.
Button {
    id: firmwareButton

    property bool primary: true

    width: StyleGlobalConsts.defaultButtonWidth()
    height: StyleGlobalConsts.defaultButtonHeight()
    font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
    font.family: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.skyholdDefaultFonts
                                                                : Qt.application.font.family
    opacity: enabled ? 1.0 : 0.5

    contentItem: Text {
        text: firmwareButton.text
        font: firmwareButton.font
        textFormat: Text.PlainText
        color: firmwareButton.primary ? StyleGlobalConsts.whiteColor() : StyleGlobalConsts.getThemeColor()
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: firmwareButton.primary
               ? (firmwareButton.hovered ? StyleGlobalConsts.buttonHovrColor() : StyleGlobalConsts.getThemeColor())
               : (firmwareButton.hovered ? StyleGlobalConsts.compsHovrColor() : StyleGlobalConsts.dialogBackgroundColor())
        border.color: StyleGlobalConsts.getThemeColor()
    }
}
