import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import AllSensorListModelLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import ParamBindingLib 1.0
import "../GenericComp"
import ".."

// The external sensors the connected vehicle is set up for, one card per row
// of AllSensorListModel (second battery monitor, GPS 1 and 2, altimeter,
// front and rear obstacle sensors) with its values under captions that
// depend on the row's kind. Texts from LocalStrings (row values come from the
// vehicle's parameters: plain text), sizes and colours from the theme.
//
// The list is rebuilt when the page gains focus, after a parameter download
// and from "Refresh". The switches tell whether the altimeter and the front
// and rear obstacle sensors are set up: turning one on opens its set-up page;
// turning one off sets its type to 0 (the IoTech proximity sensor: PRX1_TYPE
// 0), forgets a radar position kept for it, logs the action and says what
// the vehicle took. The cards follow the vehicle's values as they are
// reported; a sensor type the station does not name is listed with the
// vehicle's number.
Rectangle {
    id: page
    objectName: "SummeryES"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Captions of the five values by row kind.
    readonly property var captions: ({
        "Flow": ["batMoni", "currentPin", "ServFun", "ampsPerVolt", "lowVoltSource"],
        "GPS1": ["intFace", "driLEDTyp"],
        "GPS2": ["intFace", "driLEDTyp"],
        "Altimeter": ["intFace", "orient", "groundClear", "minDistance", "maxDistance"],
        "OA": ["groundClear", "intFace", "orient", "prxType"]
    })
    readonly property var frontNames: ["R21 Front", "CAN Sensor1", "IoTech Proximity", "MR72 Front"]
    readonly property var rearNames: ["R21 Back", "CAN Sensor2", "MR72 Back"]
    property string radarPosition: ""
    // The front and rear rows' sensor names, "" for none.
    property string frontSensor: ""
    property string rearSensor: ""
    property bool altimeterSet: false
    // The sensors' type parameters as the vehicle reported them: a switch
    // of a sensor whose type the vehicle lacks (every one on PX4) is closed.
    ParamBinding { id: altimeterType; name: "RNGFND1_TYPE" }
    ParamBinding { id: frontType; name: "RNGFND2_TYPE" }
    ParamBinding { id: proximityType; name: "PRX1_TYPE" }
    ParamBinding { id: rearType; name: "RNGFND3_TYPE" }
    // These sensors are ArduPilot's: a PX4 vehicle is told so.
    readonly property bool px4: MySerialPort.px4Vehicle

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function refresh() {
        AllSensorListModel.addDroneSensorParamIntoList()
        radarPosition = AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty)
        readSwitches()
    }

    function readSwitches() {
        var rows = AllSensorListModel.ModelDataList
        var f = "", r = "", a = false
        for (var i = 0; i < rows.length; ++i) {
            var kind = rows[i].getSensorName
            var name = rows[i].getSpecificSenName
            if (kind === "Altimeter")
                a = true
            else if (kind === "OA" && frontNames.indexOf(name) >= 0)
                f = name
            else if (kind === "OA" && rearNames.indexOf(name) >= 0)
                r = name
        }
        frontSensor = f
        rearSensor = r
        altimeterSet = a
        altimeterSwitch.checked = a
        frontSwitch.checked = f !== ""
        rearSwitch.checked = r !== ""
    }

    // The operator turned a switch: on opens the set-up page, off disables
    // the sensor on the vehicle.
    function switched(which, on) {
        if (!on && !MySerialPort.isSerialPortOpen()) {
            readSwitches()
            say(text("portDisconnected"))
            return
        }
        if (on && which === "altimeter") {
            // Nothing is sent yet: the page's Update logs what it sends.
            altimeterPopup.open()
            return
        }
        if (on) {
            obstaclePopup.openSide(which === "rear")
            return
        }
        // The switch says what the vehicle took: the cards follow the
        // vehicle's answer, and the operator reads it.
        outcome.begin()
        disable(which)
        outcome.finish(text("sensorUpdatedMsg"))
        refresh()
    }

    function disable(which) {
        if (which === "altimeter") {
            flight.setRFType(0)
            ParamEchoRows.logOnEcho("RNGFND1_TYPE", "Altimeter sensor disable")
        } else if (which === "front") {
            if (frontSensor === "IoTech Proximity") {
                flight.setPRX1Type(0)
                ParamEchoRows.logOnEcho("PRX1_TYPE", "IoTech Proximity sensor disable")
            } else {
                flight.setRNGFND2Type(0)
                ParamEchoRows.logOnEcho("RNGFND2_TYPE", "Front sensor disable")
            }
            forgetRadar(frontSensor)
        } else {
            flight.setRNGFND3Type(0)
            ParamEchoRows.logOnEcho("RNGFND3_TYPE", "Back sensor disable")
            forgetRadar(rearSensor)
        }
        if (!frontSwitch.checked && !rearSwitch.checked)
            AllSensorListModel.removeMR72FileIfInvalid()
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    function forgetRadar(name) {
        if (name.indexOf("MR72") === 0
                && AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty) === name)
            AllSensorListModel.removeMR72FileIfInvalid()
    }

    SetFlightParameters { id: flight }

    Component.onCompleted: refresh()
    onActiveFocusChanged: if (activeFocus) refresh()

    // The cards are the vehicle's word: a sensor's parameter reported while
    // the page is open, or a write of one the vehicle never took, shows at
    // once.
    function follow(name) {
        if (/^(RNGFND|PRX|GPS|BATT2_|SERIAL|CAN_)/.test(name))
            Qt.callLater(page.refresh)
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() { page.refresh() }
        function onParamUpdated(paramId, paramVal) { page.follow(paramId) }
        function onParamWriteUndone(paramId) { page.follow(paramId) }
    }

    component SensorSwitch: Row {
        property alias checked: toggle.checked
        property alias toggle: toggle
        property string label: ""
        signal operatorToggled(bool on)
        spacing: StyleGlobalConsts.defaultButtonRadius()
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        GCSSwitch {
            id: toggle
            onToggled: parent.operatorToggled(checked)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            objectName: "pageTitle"
            text: page.text("externals")
        }
        Flow {
            Layout.fillWidth: true
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.6
            SensorSwitch {
                id: altimeterSwitch
                objectName: "altimeterSwitch"
                toggle.enabled: altimeterType.present
                label: page.text("altimeterTitle")
                onOperatorToggled: page.switched("altimeter", on)
            }
            SensorSwitch {
                id: frontSwitch
                objectName: "frontSwitch"
                toggle.enabled: frontType.present || proximityType.present
                label: page.text("frontSensor")
                onOperatorToggled: page.switched("front", on)
            }
            SensorSwitch {
                id: rearSwitch
                objectName: "rearSwitch"
                toggle.enabled: rearType.present
                label: page.text("backSensor")
                onOperatorToggled: page.switched("rear", on)
            }
            GenericRoundButton {
                objectName: "gpsButton"
                textBtn: page.text("gpsSettingsTitle")
                onClicked: gpsPopup.open()
            }
            GenericRoundButton {
                objectName: "refreshButton"
                textBtn: page.text("refresh")
                Component.onCompleted: setActive(true)
                onClicked: page.refresh()
            }
        }
        Text {
            objectName: "noSensorsText"
            visible: sensorRepeater.count === 0
            text: page.text(page.px4 ? "notAvailableForVehicle" : "noExternalSensors")
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: cards.height
            clip: true
            ScrollBar.vertical: ScrollBar {}
            Flow {
                id: cards
                width: parent.width
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
                Repeater {
                    id: sensorRepeater
                    model: AllSensorListModel.ModelDataList
                    delegate: Rectangle {
                        objectName: "sensorCard" + index
                        readonly property var row: modelData
                        readonly property var values: [row.getLabel1, row.getLabel2, row.getLabel3, row.getLabel4, row.getLabel5]
                        readonly property var keys: page.captions[row.getSensorName] || []
                        width: StyleGlobalConsts.defaultButtonWidth() * 5
                        height: cardColumn.height + StyleGlobalConsts.defaultButtonRadius() * 4
                        radius: StyleGlobalConsts.defaultButtonRadius() * 2
                        color: StyleGlobalConsts.getBackgroundSecondaryColor()
                        border.color: StyleGlobalConsts.getGenericBorderColor()
                        Column {
                            id: cardColumn
                            x: StyleGlobalConsts.defaultButtonRadius() * 2
                            y: StyleGlobalConsts.defaultButtonRadius() * 2
                            width: parent.width - x * 2
                            spacing: StyleGlobalConsts.defaultButtonRadius()
                            Text {
                                objectName: "cardTitle"
                                text: row.getSensorName + " : " + row.getSpecificSenName
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getTextPrimaryColor()
                                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                                font.bold: true
                            }
                            Repeater {
                                model: keys.length
                                delegate: Row {
                                    objectName: "cardValue" + index
                                    property string caption: page.text(keys[index])
                                    property string value: values[index]
                                    spacing: StyleGlobalConsts.defaultButtonRadius() * 2
                                    Text {
                                        width: cardColumn.width * 0.45
                                        text: parent.caption
                                        textFormat: Text.PlainText
                                        color: StyleGlobalConsts.getTextSecondaryColor()
                                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                                    }
                                    Text {
                                        text: parent.value
                                        textFormat: Text.PlainText
                                        color: StyleGlobalConsts.getTextPrimaryColor()
                                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component PagePopup: Popup {
        id: pagePopup
        property alias source: loader.source
        property alias item: loader.item
        parent: Overlay.overlay
        // Above the place the root window keeps for its outcome line.
        topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
        bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
        anchors.centerIn: parent
        width: parent ? parent.width * 0.92 : 1200
        height: parent ? parent.height * 0.92 : 760
        modal: true
        closePolicy: Popup.CloseOnEscape
        padding: StyleGlobalConsts.defaultButtonRadius() * 2
        background: Rectangle {
            color: StyleGlobalConsts.getBackgroundStackViewColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()
            radius: StyleGlobalConsts.defaultButtonRadius() * 2
        }
        Loader {
            id: loader
            anchors.fill: parent
            active: pagePopup.visible
        }
        GenericRoundButton {
            anchors.right: parent.right
            anchors.top: parent.top
            textBtn: page.text("close")
            onClicked: pagePopup.close()
        }
        onClosed: page.refresh()
    }

    PagePopup {
        id: altimeterPopup
        objectName: "altimeterPopup"
        source: "AltimeterES.qml"
    }
    PagePopup {
        id: gpsPopup
        objectName: "gpsPopup"
        source: "GpsESSettings.qml"
    }
    ObstclePopup {
        id: obstaclePopup
        onClosed: page.refresh()
    }

    MessageBox {
        id: pageMessage
        objectName: "summaryPageMessage"
        onOkButtonClickSignal: hide()
    }
}
