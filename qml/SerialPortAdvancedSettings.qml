import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import CommLinkSettingsLib 1.0
import "GenericComp"

// Telemetry settings of the link: the data-stream rates asked for on every
// connection ("-1" asks for none of that stream), the disconnection time and
// the DTR line ("Connect Reset").
Popup {
    id: serialPortAdvancedSettings
    objectName: "serialPortAdvancedSettings"

    readonly property real gap: StyleGlobalConsts.defaultButtonHeight() * 0.45
    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""
    // The rate entries shared by the choosers, by their text keys.
    readonly property var lowRates: ["minusOne", "zero", "one", "two", "three", "four", "five", "six",
                                     "seven", "eight", "nine", "ten"]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function texts(keys) {
        var out = []
        for (var i = 0; i < keys.length; ++i)
            out.push(text(keys[i]))
        return out
    }

    function showAdvanced() {
        telemTimeOutBox.text = MySerialPort.getTelemTimeOut()
        open()
    }

    // The disconnection time: whole seconds, 1 to 180; anything else is
    // refused and nothing is stored.
    function telemetryTimeout() {
        var t = telemTimeOutBox.text.trim()
        if (!/^[0-9]+$/.test(t))
            return -1
        var n = parseInt(t, 10)
        return n > 0 && n <= 180 ? n : -1
    }

    function save() {
        var seconds = telemetryTimeout()
        if (seconds < 0) {
            rangeMessage.messageDescription = text("telemTimeOutRangeMessage")
            rangeMessage.show()
            return false
        }
        MySerialPort.setDataStreamRate(Number(sensorCombobox.currentText), Number(rcCombobox.currentText),
                                       Number(positionCombobox.currentText), Number(attitudeCombobox.currentText),
                                       Number(modeStatusCombobox.currentText), 1)
        MySerialPort.setTelemTimeOut(seconds)
        close()
        return true
    }

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth() * 0.9
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.6

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        // A theme whose border is its background still shows the edge.
        border.color: StyleGlobalConsts.getGenericBorderColor() !== StyleGlobalConsts.dialogBackgroundColor()
                      ? StyleGlobalConsts.getGenericBorderColor() : StyleGlobalConsts.compsHovrColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        id: panel
        spacing: serialPortAdvancedSettings.gap

        GenericRPAHeader {
            objectName: "panelTitle"
            text: serialPortAdvancedSettings.text("temelSettingsLabel")
        }

        Rectangle {
            width: panel.width
            height: 1
            color: StyleGlobalConsts.getGenericBorderColor()
        }

        Grid {
            id: rates
            columns: 3
            columnSpacing: serialPortAdvancedSettings.gap
            rowSpacing: serialPortAdvancedSettings.gap
            readonly property real cell: (panel.width - 2 * columnSpacing) / 3

            RateChooser {
                id: attitudeCombobox
                objectName: "attitudeCombobox"
                title: "attitude"
                keys: serialPortAdvancedSettings.lowRates.concat(["fifty", "hundred"])
                preselected: 5
            }
            RateChooser {
                id: positionCombobox
                objectName: "positionCombobox"
                title: "position"
                keys: serialPortAdvancedSettings.lowRates.concat(["twenty", "fifty", "hundred"])
                preselected: 4
            }
            RateChooser {
                id: modeStatusCombobox
                objectName: "modeStatusCombobox"
                title: "modestat"
                keys: serialPortAdvancedSettings.lowRates.concat(["twentyfive", "thirtyfive", "fifty"])
                preselected: 3
            }
            RateChooser {
                id: rcCombobox
                objectName: "rcCombobox"
                title: "rc"
                keys: serialPortAdvancedSettings.lowRates.concat(["twentyfive", "thirtyfive", "fifty"])
                preselected: 3
            }
            RateChooser {
                id: sensorCombobox
                objectName: "sensorCombobox"
                title: "sensor"
                keys: serialPortAdvancedSettings.lowRates.concat(["twentyfive", "fifty", "hundred"])
                preselected: 3
            }
        }

        Row {
            spacing: serialPortAdvancedSettings.gap * 2

            GenericRectangle {
                id: telemTimeOutBox
                objectName: "telemTimeOutBox"
                textBoxwidth: rates.cell
                titleText: serialPortAdvancedSettings.text("telemTimeOutLabel")
                rangeText: serialPortAdvancedSettings.text("telemTimeOutRange")
                maximumLength: 4
            }

            CheckBox {
                id: connectReset
                objectName: "connectResetCheck"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: telemTimeOutBox.height - telemTimeOutBox.field.y - telemTimeOutBox.field.height
                checked: CommLinkSettings.getDTRBitValue() === 1
                onToggled: CommLinkSettings.setDTRBitValue(checked ? 1 : 0)
                indicator: Rectangle {
                    implicitWidth: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    implicitHeight: implicitWidth
                    x: connectReset.leftPadding
                    y: (connectReset.height - height) / 2
                    radius: StyleGlobalConsts.defaultButtonRadius()
                    color: connectReset.checked ? StyleGlobalConsts.getThemeColor()
                                                : StyleGlobalConsts.dialogBackgroundColor()
                    border.color: StyleGlobalConsts.getThemeColor()
                    Text {
                        anchors.centerIn: parent
                        visible: connectReset.checked
                        text: "\u2713"
                        color: StyleGlobalConsts.whiteColor()
                        font.pixelSize: parent.height * 0.8
                    }
                }
                contentItem: Text {
                    leftPadding: connectReset.indicator.width + connectReset.spacing
                    text: serialPortAdvancedSettings.text("connectReset")
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextPrimaryColor()
                    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                    font.family: serialPortAdvancedSettings.fontFamily
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: serialPortAdvancedSettings.gap
            GenericRoundButton {
                objectName: "advancedCancel"
                textBtn: serialPortAdvancedSettings.text("cancel")
                onClicked: serialPortAdvancedSettings.close()
            }
            GenericRoundButton {
                objectName: "advancedSave"
                textBtn: serialPortAdvancedSettings.text("save")
                isActive: true
                onClicked: serialPortAdvancedSettings.save()
            }
        }
    }

    // One rate chooser: its title above, the texts of its keys as entries.
    component RateChooser: Column {
        property string title: ""
        property var keys: []
        property int preselected: 0
        property alias currentText: chooser.currentText
        property alias currentIndex: chooser.currentIndex
        property alias chooser: chooser
        spacing: StyleGlobalConsts.defaultButtonRadius()
        Text {
            text: serialPortAdvancedSettings.text(title)
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: serialPortAdvancedSettings.fontFamily
        }
        GenericComboBox {
            id: chooser
            objectName: "rateChooser"
            // A rate the operator picks for the radio settings being edited.
            ofVehicle: false
            width: rates.cell
            model: serialPortAdvancedSettings.texts(keys)
            currentIndex: preselected
        }
    }

    MessageBox {
        id: rangeMessage
        objectName: "telemRangeMessage"
        onOkButtonClickSignal: hide()
    }
}
