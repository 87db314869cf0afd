import QtQuick 2.15
import StyleGlobalConstsLib 1.0
import "FrameLayout.js" as FrameLayout

// A multicopter seen from above, nose up: the arms, and at each arm's end
// the motor with its test number and an arrow of its turning direction
// (FrameLayout.js). With `pressable` each motor is a button that emits
// motorPressed(number).
Item {
    id: drawing

    property int frameClass: 0
    property int frameType: -1
    property bool pressable: false
    property bool pressEnabled: true
    readonly property var motors: FrameLayout.motors(frameClass, frameType)
    readonly property real motorSize: Math.min(width, height) * 0.2
    readonly property real armLength: Math.min(width, height) / 2 - motorSize * 0.65
    // The arms in the theme's secondary text colour: its border colour is
    // nearly the dark theme's page colour and left the arms hard to see.
    readonly property color armColor: StyleGlobalConsts.getTextSecondaryColor()

    signal motorPressed(int number)

    onMotorsChanged: arms.requestPaint()
    onWidthChanged: arms.requestPaint()
    onHeightChanged: arms.requestPaint()

    Canvas {
        id: arms
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var cx = width / 2, cy = height / 2
            ctx.strokeStyle = drawing.armColor
            ctx.lineWidth = Math.max(2, drawing.motorSize * 0.12)
            for (var i = 0; i < drawing.motors.length; ++i) {
                var p = FrameLayout.position(drawing.motors[i].angle, drawing.armLength, cx, cy)
                ctx.beginPath()
                ctx.moveTo(cx, cy)
                ctx.lineTo(p.x, p.y)
                ctx.stroke()
            }
            if (drawing.motors.length === 0)
                return
            // The body, and the nose as a triangle ahead of it.
            var body = drawing.motorSize * 0.45
            ctx.fillStyle = StyleGlobalConsts.getThemeColor()
            ctx.fillRect(cx - body / 2, cy - body / 2, body, body)
            ctx.beginPath()
            ctx.moveTo(cx, cy - body * 1.4)
            ctx.lineTo(cx - body / 2, cy - body * 0.7)
            ctx.lineTo(cx + body / 2, cy - body * 0.7)
            ctx.closePath()
            ctx.fill()
        }
    }

    Repeater {
        model: drawing.motors
        delegate: Rectangle {
            readonly property var spot: FrameLayout.position(modelData.angle, drawing.armLength,
                                                             drawing.width / 2, drawing.height / 2)
            objectName: "motor_" + modelData.number
            property int number: modelData.number
            property bool clockwise: modelData.clockwise
            x: spot.x - width / 2
            y: spot.y - height / 2
            width: drawing.motorSize
            height: width
            radius: width / 2
            color: press.pressed ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getBackgroundSecondaryColor()
            border.width: 2
            // Colours of their own: the theme's accent is green in the dark
            // theme and would make both directions look alike.
            border.color: modelData.clockwise ? StyleGlobalConsts.blueColor() : StyleGlobalConsts.gradientGreenColor()
            opacity: !drawing.pressable || drawing.pressEnabled ? 1 : 0.5

            Text {
                anchors.centerIn: parent
                text: modelData.number
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: parent.height * 0.32
                font.bold: true
            }
            // The turning direction: an arrow over the rim.
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                text: modelData.clockwise ? "\u21bb" : "\u21ba"
                textFormat: Text.PlainText
                color: parent.border.color
                font.pixelSize: parent.height * 0.3
            }
            MouseArea {
                id: press
                anchors.fill: parent
                enabled: drawing.pressable
                cursorShape: drawing.pressable ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: drawing.motorPressed(modelData.number)
            }
        }
    }
}
