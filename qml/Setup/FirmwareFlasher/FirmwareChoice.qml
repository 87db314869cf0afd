import QtQuick 2.15
import QtQuick.Controls 2.15
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

// A labelled choice of the firmware pages.
Row {
    id: firmwareChoice

    property alias label: labelText.text
    property alias model: combo.model
    property alias currentIndex: combo.currentIndex
    property alias currentText: combo.currentText
    property alias combo: combo
    property real labelWidth: StyleGlobalConsts.defaultButtonWidth() * 1.3

    signal activated(int index)

    spacing: StyleGlobalConsts.defaultButtonRadius() * 2
    height: combo.height

    Text {
        id: labelText
        width: firmwareChoice.labelWidth
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    }

    // The station's chooser: the theme's field and text colours, in the
    // dark theme too (the plain control keeps a light field).
    GenericComboBox {
        id: combo
        objectName: "firmwareChoiceBox"
        // The firmware catalogue's entries, not a vehicle's value.
        ofVehicle: false
        width: firmwareChoice.width - firmwareChoice.labelWidth - firmwareChoice.spacing
        comboboxWidth: width
        height: StyleGlobalConsts.defaultButtonHeight()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        onActivated: firmwareChoice.activated(index)
    }
}
