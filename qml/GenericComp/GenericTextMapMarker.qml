import QtQuick 2.15
import QtLocation 5.15
import QtPositioning 5.15
import StyleGlobalConstsLib 1.0

// A numbered marker on a map; draggable when enableDrag is set.
MapQuickItem {
    id: marker

    property string color: StyleGlobalConsts.getThemeColor()
    property string colorActive: StyleGlobalConsts.redColor()
    property bool enableDrag: false
    property real factor: 1.0
    property string label: ""
    property bool active: false

    signal coordinateMoving(var coordinate)
    signal coordinateMoved()
    signal landAltMarkerSignal()
    signal takeoffEntryPointSignal()

    anchorPoint.x: body.width / 2
    anchorPoint.y: body.height / 2

    sourceItem: Rectangle {
        id: body
        width: StyleGlobalConsts.defaultButtonHeight() * 0.7 * marker.factor
        height: width
        radius: width / 2
        color: marker.active ? marker.colorActive : marker.color
        border.color: StyleGlobalConsts.whiteColor()
        border.width: 2
        Text {
            anchors.centerIn: parent
            text: marker.label
            textFormat: Text.PlainText
            color: StyleGlobalConsts.whiteColor()
            font.pixelSize: parent.height * 0.5
            font.bold: true
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: marker.enableDrag
        drag.target: marker.enableDrag ? marker : null
        onPositionChanged: if (drag.active) marker.coordinateMoving(marker.coordinate)
        onReleased: marker.coordinateMoved()
    }
}
