import QtQuick 2.15

// The fonts every page uses; the root window hands their family names on.
Item {
    property alias defaultFontLoader: defaultFont
    property alias nunitoFontLoader: roundedFont

    FontLoader {
        id: defaultFont
        source: "qrc:/assets/fonts/Lato-Regular.ttf"
    }
    FontLoader {
        id: roundedFont
        source: "qrc:/assets/fonts/Lato-Bold.ttf"
    }
}
