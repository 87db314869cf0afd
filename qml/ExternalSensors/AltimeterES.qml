import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import AllSensorListModelLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "SensorLabels.js" as Labels
import ".."

// The altimeter: the autopilot's rangefinder 1, its type, where it is
// attached (a serial port with its baud rate and protocol, or a CAN bus with
// its drivers, protocols and bit rates), its orientation, ground clearance
// and distances. Writes through SetFlightParameters. Texts from LocalStrings,
// sizes and colours from the theme.
//
// Shown, the lists select the vehicle's values through the back end's code
// tables and the stored port. Update checks every entry first (FieldRules):
// one out of range shows its message and nothing at all is written. Then the
// parameters go out, the altimeter is recorded in the sensor file and list,
// and the change in the drone's action log.
Rectangle {
    id: page
    objectName: "AltimeterES"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    readonly property var types: AllSensorListModel.sensorTable("altimeter")
    readonly property var serialTypes: [11, 19, 27]
    readonly property int chosenCode: typeBox.currentIndex > 0 ? types[typeBox.currentIndex - 1].code : 0
    readonly property bool serialShown: serialTypes.indexOf(chosenCode) >= 0
    readonly property bool canShown: chosenCode !== 0 && !serialShown

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function codes(table) {
        return AllSensorListModel.sensorTable(table).map(function(e) { return e.code })
    }

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name ? params.getParamValue() : NaN
    }

    // The parameters refresh() last showed, for the missing line.
    property var fieldNames: []
    // A parameter's value as shown: NaN (empty, no entry) for one the
    // vehicle lacks.
    function shownValue(name) {
        fieldNames.push(name)
        return missing.isMissing(name) ? NaN : param(name)
    }
    // A list of a table's codes showing the vehicle's value; one the vehicle
    // lacks shows no entry and cannot be chosen, so Update leaves it alone.
    function showChoice(box, name, codes) {
        var value = shownValue(name)
        box.showCode(isNaN(value) ? NaN : Math.trunc(value), codes)
        box.enabled = !isNaN(value)
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function refresh() {
        fieldNames = []
        showChoice(typeBox, "RNGFND1_TYPE", [0].concat(codes("altimeter")))
        showChoice(orientBox, "RNGFND1_ORIENT", codes("orientation"))
        var port = flight.getSerialIndex()
        serialBox.currentIndex = port < 0 || port > 6 ? 0 : port
        selectPort()
        canBox.currentIndex = flight.getCANIndex() === 1 ? 1 : 0
        showChoice(can1DriverBox, "CAN_P1_DRIVER", codes("canDriver"))
        showChoice(can1ProtocolBox, "CAN_D1_PROTOCOL", codes("canProtocol"))
        showChoice(can2DriverBox, "CAN_P2_DRIVER", codes("canDriver"))
        showChoice(can2ProtocolBox, "CAN_D2_PROTOCOL", codes("canProtocol"))
        bitRate1Field.hold(shownValue("CAN_P1_BITRATE"))
        bitRate2Field.hold(shownValue("CAN_P2_BITRATE"))
        groundField.hold(shownValue("RNGFND1_GNDCLEAR"))
        minField.hold(shownValue("RNGFND1_MIN_CM"))
        maxField.hold(shownValue("RNGFND1_MAX_CM"))
        missing.names = fieldNames
        missing.refresh()
    }

    function selectPort() {
        var n = serialBox.currentIndex
        var protocols = n === 0 ? "consoleProtocol" : "serialProtocol"
        var baud = param("SERIAL" + n + "_BAUD")
        baudBox.showCode(isNaN(baud) ? NaN : Math.trunc(baud), codes("baud"))
        protocolBox.model = Labels.named(codes(protocols), Labels.protocolNames)
        var protocol = param("SERIAL" + n + "_PROTOCOL")
        protocolBox.showCode(isNaN(protocol) ? NaN : Math.trunc(protocol), codes(protocols))
    }

    function checks() {
        // The type decides what else is written: with no entry shown (a
        // type the vehicle lacks or the list does not know) nothing is.
        var c = [FieldRules.check(typeBox.currentIndex >= 0, text("enterInput"))]
        if (chosenCode === 0)
            return c
        c.push(minField.check())
        c.push(maxField.check())
        c.push(groundField.check(text("groundClearMsg")))
        if (canShown) {
            c.push(bitRate1Field.check())
            c.push(bitRate2Field.check())
        }
        return c
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var failure = FieldRules.firstFailure(checks())
        if (failure !== "") {
            say(failure)
            return
        }
        outcome.begin()
        if (chosenCode === 0) {
            flight.setRFType(0)
            ParamEchoRows.logOnEcho("RNGFND1_TYPE", "Altimeter sensor disable")
            AllSensorListModel.addDroneSensorParamIntoList()
            outcome.finish(text("sensorUpdatedMsg"))
            return
        }
        var words = ["Zero", "One", "Two", "Three", "Four", "Five", "Six"]
        if (serialShown) {
            var port = serialBox.currentIndex
            flight.storeSerialIndex(port)
            // A list showing no entry leaves the vehicle's value alone.
            if (baudBox.currentIndex >= 0)
                flight["setSerial" + words[port] + "BaudRate"](baudBox.currentIndex)
            if (protocolBox.currentIndex >= 0)
                flight["setSerial" + words[port] + "Protocol"](protocolBox.currentIndex)
        } else {
            flight.storeCANIndex(canBox.currentIndex)
            if (can1DriverBox.currentIndex >= 0)
                flight.setCan1Value(can1DriverBox.currentIndex)
            if (can1ProtocolBox.currentIndex >= 0)
                flight.setCan1ProtocolValue(can1ProtocolBox.currentIndex)
            if (can2DriverBox.currentIndex >= 0)
                flight.setCan2Value(can2DriverBox.currentIndex)
            if (can2ProtocolBox.currentIndex >= 0)
                flight.setCan2ProtocolValue(can2ProtocolBox.currentIndex)
            flight.setCANP1BITRATE(bitRate1Field.value())
            flight.setCANP2BITRATE(bitRate2Field.value())
        }
        flight.setRFType(typeBox.currentIndex)
        if (orientBox.currentIndex >= 0)
            flight.setRFOrient(orientBox.currentIndex)
        flight.setRFGroundClearDist(groundField.value())
        flight.setRFMinDist(minField.value())
        flight.setRFMaxDist(maxField.value())
        ParamEchoRows.logOnEcho("RNGFND1_TYPE", "Altimeter " + typeBox.currentText + " sensor enable")
        AllSensorListModel.addSensorParamIntoList("Altimeter", typeBox.currentText,
            canShown ? canBox.currentText : serialShown ? serialBox.currentText : "DefaultStatus",
            orientBox.currentText, groundField.text, minField.text, maxField.text, " ", " ",
            bitRate1Field.text, bitRate2Field.text, "")
        AllSensorListModel.addDroneSensorParamIntoList()
        outcome.finish(text("sensorUpdatedMsg"))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    ReadDatabase { id: params }
    SetFlightParameters { id: flight }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()

    component NumberField: GenericRectangle {
        allowValidation: false
        textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
    }
    // A rangefinder distance (RNGFND1_MIN_CM, RNGFND1_MAX_CM): whole
    // centimetres above zero in the parameter's 16 bits; the metadata gives
    // no range.
    component DistanceField: NumberField {
        minimum: 1
        maximum: 32767
        whole: true
    }
    component Box: GenericComboBox {
        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 1.8
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        anchors.bottomMargin: StyleGlobalConsts.defaultButtonHeight() * 1.8
        contentWidth: width
        contentHeight: content.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.35

            GenericRPAHeader {
                objectName: "pageTitle"
                text: page.text("altimeterTitle")
            }
            MissingParamsLine {
                id: missing
                maxWidth: parent.width
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: typeBox
                    objectName: "typeBox"
                    titleText: page.text("altimeterType")
                    model: [page.text("none")].concat(page.types.map(function(t) { return t.text }))
                }
                Box {
                    id: orientBox
                    objectName: "orientBox"
                    titleText: page.text("orient")
                    model: AllSensorListModel.sensorTable("orientation").map(function(t) { return t.text })
                }
                NumberField { id: groundField; objectName: "groundField"; minimum: 5; maximum: 127; titleText: page.text("groundClear"); unitText: "cm"; rangeText: "[5 - 127]" }
                DistanceField { id: minField; objectName: "minField"; titleText: page.text("minDistance"); unitText: "cm" }
                DistanceField { id: maxField; objectName: "maxField"; titleText: page.text("maxDistance"); unitText: "cm" }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                visible: page.serialShown
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: serialBox
                    objectName: "serialBox"
                    titleText: page.text("intFace")
                    model: Labels.serialPorts
                    onActivated: page.selectPort()
                }
                Box { id: baudBox; objectName: "baudBox"; titleText: page.text("baudRate"); model: Labels.baudLabels }
                Box { id: protocolBox; objectName: "protocolBox"; titleText: page.text("serialProtocol") }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                visible: page.canShown
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box { id: canBox; objectName: "canBox"; titleText: page.text("intFace"); model: ["CAN 1", "CAN 2"] }
                Box { id: can1DriverBox; objectName: "can1DriverBox"; titleText: page.text("can1Driver"); model: Labels.driverNames }
                Box {
                    id: can1ProtocolBox
                    objectName: "can1ProtocolBox"
                    titleText: page.text("can1Protocol")
                    model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                }
                NumberField { id: bitRate1Field; objectName: "bitRate1Field"; minimum: 10000; maximum: 1000000; whole: true; titleText: page.text("can1BitRate"); rangeText: "[10000 - 1000000]" }
                Box { id: can2DriverBox; objectName: "can2DriverBox"; titleText: page.text("can2Driver"); model: Labels.driverNames }
                Box {
                    id: can2ProtocolBox
                    objectName: "can2ProtocolBox"
                    titleText: page.text("can2Protocol")
                    model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                }
                NumberField { id: bitRate2Field; objectName: "bitRate2Field"; minimum: 10000; maximum: 1000000; whole: true; titleText: page.text("can2BitRate"); rangeText: "[10000 - 1000000]" }
            }
        }
    }

    GenericRoundButton {
        objectName: "updateButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        textBtn: page.text("update")
        Component.onCompleted: setActive(true)
        onClicked: page.update()
    }

    MessageBox {
        id: pageMessage
        objectName: "altimeterPageMessage"
        onOkButtonClickSignal: hide()
    }
}
