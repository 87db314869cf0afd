import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3 as Dialogs
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// Label, chosen path and a Browse button whose dialog offers .apj files;
// the chosen file arrives as a URL through fileChosen.
Row {
    id: fileRow

    property string path: ""

    signal fileChosen(url fileUrl)

    spacing: StyleGlobalConsts.defaultButtonRadius() * 2
    height: fileField.height

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    Text {
        width: StyleGlobalConsts.defaultButtonWidth() * 1.3
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: fileRow.text("fwFileLabel")
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    }

    TextField {
        id: fileField
        objectName: "firmwareFileField"
        width: fileRow.width - StyleGlobalConsts.defaultButtonWidth() * 2.3 - fileRow.spacing * 2
        height: StyleGlobalConsts.defaultButtonHeight()
        readOnly: true
        text: fileRow.path
        placeholderText: fileRow.text("fwNoFile")
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        // The theme's field, in the dark theme too (the plain control keeps
        // a light field, grey with pale text once disabled).
        color: enabled ? StyleGlobalConsts.getTextPrimaryColor() : StyleGlobalConsts.getTextSecondaryColor()
        placeholderTextColor: StyleGlobalConsts.getTextSecondaryColor()
        background: Rectangle {
            objectName: "firmwareFileFieldBackground"
            color: StyleGlobalConsts.getBackgroundSecondaryColor()
            border.width: 1
            border.color: StyleGlobalConsts.getGenericBorderColor()
            radius: StyleGlobalConsts.defaultButtonRadius()
        }
    }

    FirmwareButton {
        objectName: "browseButton"
        primary: false
        text: fileRow.text("fwBrowse")
        onClicked: fileDialog.open()
    }

    Dialogs.FileDialog {
        id: fileDialog
        title: fileRow.text("fwFileDialogTitle")
        nameFilters: [fileRow.text("fwFileFilter")]
        selectExisting: true
        selectMultiple: false
        onAccepted: fileRow.fileChosen(fileUrl)
    }
}
