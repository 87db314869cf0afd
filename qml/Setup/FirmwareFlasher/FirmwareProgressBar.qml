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
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: StyleGlobalConsts.getThemeColor()
        }
    }
    background: Rectangle {
        implicitHeight: StyleGlobalConsts.getSwitchHeight()
        radius: height / 2
        color: StyleGlobalConsts.getProgressBarColor()
    }
}
