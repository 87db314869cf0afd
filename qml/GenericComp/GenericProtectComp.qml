import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// One failsafe value with its caption (and picture). A value in words
// ("Return at current altitude") takes more lines rather than being cut.
Rectangle {
    id: root

    property string lbl: ""
    property string lblVal: ""
    property string imgName: ""
    property string imgsrc: ""

    implicitWidth: StyleGlobalConsts.defaultButtonWidth() * 1.5
    implicitHeight: Math.max(StyleGlobalConsts.defaultButtonHeight() * 1.1,
                             texts.implicitHeight + StyleGlobalConsts.defaultButtonRadius() * 3)
    radius: StyleGlobalConsts.defaultButtonRadius()
    color: StyleGlobalConsts.getBackgroundSecondaryColor()

    Row {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 1.5
        spacing: StyleGlobalConsts.defaultButtonRadius()
        Image {
            visible: root.imgsrc !== ""
            source: root.imgsrc
            height: parent.height * 0.7
            width: height
            fillMode: Image.PreserveAspectFit
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: texts
            width: parent.width
            Text {
                objectName: "protectLabel"
                width: parent.width
                text: root.lbl
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
            }
            Text {
                objectName: "protectValue"
                width: parent.width
                text: root.lblVal
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                font.bold: true
            }
        }
    }
}
