import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A scrolling area whose bar takes the theme colour.
ScrollView {
    id: view
    clip: true
    ScrollBar.vertical.policy: ScrollBar.AsNeeded
    ScrollBar.vertical.contentItem: Rectangle {
        implicitWidth: StyleGlobalConsts.defaultButtonRadius() * 1.5
        radius: width / 2
        color: StyleGlobalConsts.getThemeColor()
        opacity: view.ScrollBar.vertical.active ? 0.9 : 0.5
    }
}
