import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// Our own drawing of the vehicle in the position the calibration asks for:
// "level", "left", "right", "noseDown", "noseUp", "back", "failed", or ""
// for none. Level and the nose positions show the vehicle from its side,
// the side and back positions from its front; the line under it is the
// table it rests on.
Item {
    id: drawing

    property string pose: ""
    readonly property bool sideView: drawing.pose === "level" || drawing.pose === "noseDown"
                                     || drawing.pose === "noseUp"
    readonly property real unit: Math.min(width, height) / 10
    readonly property color bodyColor: StyleGlobalConsts.getThemeColor()
    readonly property color lineColor: StyleGlobalConsts.getTextPrimaryColor()

    implicitWidth: 220
    implicitHeight: 180

    // The table.
    Rectangle {
        objectName: "poseGround"
        visible: drawing.pose !== "" && drawing.pose !== "failed"
        width: parent.width * 0.8
        height: Math.max(2, unit * 0.15)
        color: drawing.lineColor
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.85
    }

    // The vehicle, drawn level and turned into the position.
    Item {
        id: vehicle
        objectName: "poseVehicle"
        visible: drawing.pose !== "" && drawing.pose !== "failed"
        width: unit * 6
        height: unit * 3
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.85 - height / 2 - (rotation % 180 === 0 ? height / 2 : width / 2)
        rotation: {
            switch (drawing.pose) {
            case "noseDown": return 90
            case "noseUp": return -90
            case "left": return -90
            case "right": return 90
            case "back": return 180
            default: return 0
            }
        }

        // Body.
        Rectangle {
            width: parent.width * 0.45
            height: parent.height * 0.35
            radius: height / 3
            color: drawing.bodyColor
            anchors.centerIn: parent
        }
        // Arms with their propellers (front view: both sides; side view:
        // front and rear).
        Repeater {
            model: 2
            Item {
                width: parent.width * 0.5
                height: parent.height
                x: index === 0 ? 0 : parent.width * 0.5
                Rectangle {
                    width: parent.width * 0.8
                    height: unit * 0.25
                    color: drawing.lineColor
                    anchors.verticalCenter: parent.verticalCenter
                    x: index === 0 ? parent.width * 0.1 : parent.width * 0.1
                }
                Rectangle {
                    width: parent.width * 0.7
                    height: unit * 0.3
                    radius: height / 2
                    color: drawing.lineColor
                    opacity: 0.6
                    y: parent.height * 0.2
                    x: index === 0 ? 0 : parent.width * 0.3
                }
            }
        }
        // Legs, towards the table when level.
        Repeater {
            model: 2
            Rectangle {
                width: unit * 0.2
                height: vehicle.height * 0.35
                color: drawing.lineColor
                y: vehicle.height * 0.6
                x: vehicle.width * (index === 0 ? 0.32 : 0.66)
            }
        }
        // The nose: an arrow in the side view, a camera dot in the front view.
        Rectangle {
            objectName: "poseNose"
            visible: drawing.sideView
            width: unit * 0.9
            height: unit * 0.9
            rotation: 45
            color: StyleGlobalConsts.redColor()
            x: vehicle.width * 0.72
            anchors.verticalCenter: parent.verticalCenter
            z: -1
        }
        Rectangle {
            visible: !drawing.sideView
            width: unit * 0.6
            height: width
            radius: width / 2
            color: StyleGlobalConsts.redColor()
            anchors.centerIn: parent
        }
    }

    // A failed calibration: a cross.
    Repeater {
        model: drawing.pose === "failed" ? 2 : 0
        Rectangle {
            objectName: "poseFailed"
            width: unit * 6
            height: unit * 0.6
            radius: height / 2
            color: StyleGlobalConsts.redColor()
            anchors.centerIn: parent
            rotation: index === 0 ? 45 : -45
        }
    }
}
