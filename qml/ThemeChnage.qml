import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import MainWindowGlobalContextLib 1.0
import "GenericComp"

// The theme choice: dark (0) or light (1), stored in the settings file. The
// theme is applied once at start-up: while the stored choice is not the
// theme the window is drawn in (chosen now or on an earlier visit), the note
// says that it takes effect after a restart.
Column {
    id: themeChoice
    objectName: "themeChoice"

    // The stored theme: 1 light, anything else dark (as start-up reads it).
    property int stored: MainWindowGlobalContext.getGCSTheme()
    // The theme the window is drawn in, coded as stored.
    readonly property int inForce: LocalStrings.themeInForce()
    readonly property bool changed: (stored === 1 ? 1 : 0) !== inForce

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function choose(value) {
        if (value === (stored === 1 ? 1 : 0))
            return
        MainWindowGlobalContext.setGCSTheme(value)
        stored = MainWindowGlobalContext.getGCSTheme()
    }

    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

    Text {
        objectName: "themeHeading"
        text: themeChoice.text("selectTheme")
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getGenericTitleColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        font.bold: true
    }

    GenericRadioButton {
        objectName: "themeDark"
        text: themeChoice.text("skyholdDark")
        checked: themeChoice.stored !== 1
        onClicked: themeChoice.choose(0)
    }

    GenericRadioButton {
        objectName: "themeLight"
        text: themeChoice.text("skyholdLight")
        checked: themeChoice.stored === 1
        onClicked: themeChoice.choose(1)
    }

    Text {
        objectName: "themeRestartNote"
        width: parent.width
        visible: themeChoice.changed
        text: themeChoice.text("restartApplicationToApplyThemeChanges")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: StyleGlobalConsts.getThemeColor()
        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        font.bold: true
    }
}
