import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A bar of the firmware status log; its value is a fraction that the
// upgrade controller and the cloud download write.
ProgressBar {
    id: bar
    from: 0
    to: 1
    value: 0

    contentItem: Item {
        implicitHeight: StyleGlobalConsts.getSwitchHeight()
        Rectangle {
            objectName: "progressFill"
            // Nothing done draws no fill at all, not a rounded dot.
            visible: bar.visualPosition > 0
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: StyleGlobalConsts.getThemeColor()
        }
    }
    // The track is the theme's neutral field colour, never a shade of the
    // fill: an empty bar must not read as a full one.
    background: Rectangle {
        objectName: "progressTrack"
        implicitHeight: StyleGlobalConsts.getSwitchHeight()
        radius: height / 2
        color: StyleGlobalConsts.compsHovrColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
    }
}
