import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0

// A spinning ring in the theme colour, shown while something runs.
BusyIndicator {
    id: control
    implicitWidth: StyleGlobalConsts.defaultButtonHeight()
    implicitHeight: implicitWidth

    contentItem: Item {
        implicitWidth: control.implicitWidth
        implicitHeight: control.implicitHeight
        visible: control.running

        Item {
            id: ring
            anchors.fill: parent
            RotationAnimator on rotation {
                running: control.running && control.visible
                from: 0
                to: 360
                loops: Animation.Infinite
                duration: 1200
            }
            Repeater {
                model: 8
                Rectangle {
                    readonly property real step: 2 * Math.PI / 8
                    width: ring.width * 0.16
                    height: width
                    radius: width / 2
                    color: StyleGlobalConsts.getThemeColor()
                    opacity: 0.2 + 0.8 * (index + 1) / 8
                    x: ring.width / 2 - width / 2 + (ring.width / 2 - width / 2) * Math.cos(index * step)
                    y: ring.height / 2 - height / 2 + (ring.height / 2 - height / 2) * Math.sin(index * step)
                }
            }
        }
    }
}
