import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// One GPS value with its picture and caption (and a second value, as for
// latitude and longitude).
Rectangle {
    id: root

    property string img: ""
    property string lblName: ""
    property string gpsValue: ""
    property string gpsValue2: ""
    property real imgHeight: StyleGlobalConsts.defaultButtonHeight() * 0.6
    property real imgWidth: imgHeight

    implicitWidth: StyleGlobalConsts.defaultButtonWidth() * 1.6
    implicitHeight: StyleGlobalConsts.defaultButtonHeight() * 1.2
    color: StyleGlobalConsts.getTransparentColor()

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
        Image {
            visible: root.img !== ""
            source: root.img
            width: root.imgWidth
            height: root.imgHeight
            fillMode: Image.PreserveAspectFit
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            Text {
                objectName: "gpsLabel"
                text: root.lblName
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
            }
            Text {
                objectName: "gpsValue"
                text: root.gpsValue2 !== "" ? root.gpsValue + ", " + root.gpsValue2 : root.gpsValue
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                font.bold: true
            }
        }
    }
}
