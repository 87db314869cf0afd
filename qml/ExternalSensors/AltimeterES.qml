import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import AllSensorListModelLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/ParamBindings.js" as ParamBindings
import "SensorLabels.js" as Labels
import ".."

// The altimeter: the autopilot's rangefinder 1, its type, where it is
// attached (a serial port with its baud rate and protocol, or a CAN bus with
// its drivers, protocols and bit rates), its orientation, ground clearance
// and distances. Writes through SetFlightParameters. Texts from LocalStrings,
// sizes and colours from the theme.
//
// The lists and fields are bound to the vehicle's values (the back end's code
// tables say which code an entry stands for); a type the list has no entry
// for is said in the box and never rewritten. Update judges what the
// operator changed first: one out of range shows its message and nothing at
// all is written. Then only the changed values go out, the altimeter is
// recorded in the sensor file and list, and the change in the drone's
// action log.
Rectangle {
    id: page
    objectName: "AltimeterES"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    readonly property var types: AllSensorListModel.sensorTable("altimeter")
    readonly property var serialTypes: [11, 19, 27]
    // The type shown: the entry chosen, or the vehicle's own code where the
    // list has no entry for it (then no interface is offered: the page does
    // not know where such a sensor is attached).
    readonly property int chosenCode: typeBox.currentIndex > 0 ? types[typeBox.currentIndex - 1].code : 0
    readonly property bool serialShown: serialTypes.indexOf(chosenCode) >= 0
    readonly property bool canShown: chosenCode !== 0 && !serialShown

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function codes(table) {
        return AllSensorListModel.sensorTable(table).map(function(e) { return e.code })
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // The bound lists and fields follow the vehicle by themselves; the port
    // and bus are the station's own choices (kept in the settings file).
    function refresh() {
        var port = flight.getSerialIndex()
        serialBox.currentIndex = port < 0 || port > 6 ? 0 : port
        canBox.currentIndex = flight.getCANIndex() === 1 ? 1 : 0
        missing.refresh()
    }

    // What Update may send: the type alone when the operator chose "None";
    // otherwise the controls of the interface in sight.
    function updatable() {
        if (typeBox.edited && typeBox.pendingValue() === 0)
            return [typeBox]
        var list = ParamBindings.controlsIn(sensorSection)
        if (serialShown)
            list = list.concat(ParamBindings.controlsIn(serialSection))
        if (canShown)
            list = list.concat(ParamBindings.controlsIn(canSection))
        return list
    }

    // Only what the operator changed is judged and sent: a type the list
    // does not know is left as the vehicle has it, and the rest can still
    // be updated.
    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var controls = updatable()
        var failure = ParamBindings.failure(controls)
        if (failure !== "") {
            say(failure)
            return
        }
        outcome.begin()
        var sent = ParamBindings.send(controls)
        if (serialShown)
            flight.storeSerialIndex(serialBox.currentIndex)
        else if (canShown)
            flight.storeCANIndex(canBox.currentIndex)
        if (sent.length > 0 && chosenCode === 0) {
            ParamEchoRows.logOnEcho("RNGFND1_TYPE", "Altimeter sensor disable")
        } else if (sent.length > 0) {
            ParamEchoRows.logOnEcho("RNGFND1_TYPE", "Altimeter " + typeBox.currentText + " sensor enable")
            AllSensorListModel.addSensorParamIntoList("Altimeter", typeBox.currentText,
                canShown ? canBox.currentText : serialShown ? serialBox.currentText : "DefaultStatus",
                orientBox.currentText, groundField.text, minField.text, maxField.text, " ", " ",
                bitRate1Field.text, bitRate2Field.text, "")
        }
        AllSensorListModel.addDroneSensorParamIntoList()
        outcome.finish(ParamBindings.finishText(sent, text("sensorUpdatedMsg")))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    SetFlightParameters { id: flight }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()

    // A rangefinder distance (RNGFND1_MIN_CM, RNGFND1_MAX_CM): whole
    // centimetres above zero in the parameter's 16 bits; the metadata gives
    // no range, so the page gives the one the field is judged by and states.
    component DistanceField: NumberField {
        narrow: true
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
                scopes: [sensorSection, serialSection, canSection]
                maxWidth: parent.width
            }
            Flow {
                id: sensorSection
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: typeBox
                    objectName: "typeBox"
                    titleText: page.text("altimeterType")
                    model: [page.text("none")].concat(page.types.map(function(t) { return t.text }))
                    param: "RNGFND1_TYPE"
                    paramCodes: [0].concat(page.codes("altimeter"))
                }
                Box {
                    id: orientBox
                    objectName: "orientBox"
                    titleText: page.text("orient")
                    model: AllSensorListModel.sensorTable("orientation").map(function(t) { return t.text })
                    param: "RNGFND1_ORIENT"
                    paramCodes: page.codes("orientation")
                }
                NumberField {
                    id: groundField
                    objectName: "groundField"
                    narrow: true
                    titleText: page.text("groundClear")
                    unitText: "cm"
                    param: "RNGFND1_GNDCLEAR"
                }
                DistanceField { id: minField; objectName: "minField"; titleText: page.text("minDistance"); unitText: "cm"; param: "RNGFND1_MIN_CM" }
                DistanceField { id: maxField; objectName: "maxField"; titleText: page.text("maxDistance"); unitText: "cm"; param: "RNGFND1_MAX_CM" }
            }
            Flow {
                id: serialSection
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                visible: page.serialShown
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: serialBox
                    objectName: "serialBox"
                    titleText: page.text("intFace")
                    model: Labels.serialPorts
                }
                Box {
                    id: baudBox
                    objectName: "baudBox"
                    titleText: page.text("baudRate")
                    model: Labels.baudLabels
                    param: "SERIAL" + serialBox.currentIndex + "_BAUD"
                    paramCodes: page.codes("baud")
                }
                Box {
                    id: protocolBox
                    objectName: "protocolBox"
                    titleText: page.text("serialProtocol")
                    readonly property string table: serialBox.currentIndex === 0 ? "consoleProtocol" : "serialProtocol"
                    model: Labels.named(page.codes(table), Labels.protocolNames)
                    param: "SERIAL" + serialBox.currentIndex + "_PROTOCOL"
                    paramCodes: page.codes(table)
                }
            }
            Flow {
                id: canSection
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                visible: page.canShown
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box { id: canBox; objectName: "canBox"; titleText: page.text("intFace"); model: ["CAN 1", "CAN 2"] }
                Box {
                    id: can1DriverBox
                    objectName: "can1DriverBox"
                    titleText: page.text("can1Driver")
                    model: Labels.driverNames
                    param: "CAN_P1_DRIVER"
                    paramCodes: page.codes("canDriver")
                }
                Box {
                    id: can1ProtocolBox
                    objectName: "can1ProtocolBox"
                    titleText: page.text("can1Protocol")
                    model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                    param: "CAN_D1_PROTOCOL"
                    paramCodes: page.codes("canProtocol")
                }
                NumberField { id: bitRate1Field; objectName: "bitRate1Field"; narrow: true; whole: true; titleText: page.text("can1BitRate"); param: "CAN_P1_BITRATE" }
                Box {
                    id: can2DriverBox
                    objectName: "can2DriverBox"
                    titleText: page.text("can2Driver")
                    model: Labels.driverNames
                    param: "CAN_P2_DRIVER"
                    paramCodes: page.codes("canDriver")
                }
                Box {
                    id: can2ProtocolBox
                    objectName: "can2ProtocolBox"
                    titleText: page.text("can2Protocol")
                    model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                    param: "CAN_D2_PROTOCOL"
                    paramCodes: page.codes("canProtocol")
                }
                NumberField { id: bitRate2Field; objectName: "bitRate2Field"; narrow: true; whole: true; titleText: page.text("can2BitRate"); param: "CAN_P2_BITRATE" }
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
