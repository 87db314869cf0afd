import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// A page heading: theme title colour, navigation heading size, default font.
Text {
    color: StyleGlobalConsts.getTitleThemeColor()
    font.pixelSize: StyleGlobalConsts.getNavbarHeadingPixelSize()
    font.family: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.skyholdDefaultFonts : ""
    font.bold: true
    textFormat: Text.PlainText
    elide: Text.ElideRight
}
