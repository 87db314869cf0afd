import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import AllSensorListModelLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import ParamBindingLib 1.0
import "../GenericComp"
import "SensorLabels.js" as Labels
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."

// The GPS receivers: the type of the first and second receiver, where each
// is attached (CAN or serial), the serial port with its baud rate and
// protocol, and the CAN bus with its driver and protocol. Where each receiver
// is attached is shown from its type (CAN for the DroneCAN types, serial for
// the others), not chosen. Texts from
// LocalStrings, sizes and colours from the theme.
//
// The lists of parameters are bound to the vehicle's values (the back end's
// code tables say which code each entry stands for): they show what the
// vehicle holds, no entry for a value the list lacks (said in the box) and
// nothing for a name the vehicle does not have. Update sends only what the
// operator changed, then keeps the port and bus choices in the
// settings file and rebuilds the sensor list; "Refresh" rebuilds the list
// alone.
Rectangle {
    id: page
    objectName: "GpsESSettings"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    readonly property var gpsTexts: ["0:None"].concat(AllSensorListModel.sensorTable("gps").map(function(t) { return t.text }))
    readonly property var gpsCodes: [0].concat(AllSensorListModel.sensorTable("gps").map(function(t) { return t.code }))

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function codes(table) {
        return AllSensorListModel.sensorTable(table).map(function(e) { return e.code })
    }

    // The name the vehicle uses for each receiver's type: older autopilots
    // say GPS_TYPE and GPS_TYPE2, newer ones GPS1_TYPE and GPS2_TYPE. The
    // box binds the one the vehicle reported, so a write never goes to a
    // name the vehicle does not have.
    ParamBinding { id: oldGps1; name: "GPS_TYPE" }
    ParamBinding { id: oldGps2; name: "GPS_TYPE2" }
    readonly property string gps1Name: oldGps1.present ? "GPS_TYPE" : "GPS1_TYPE"
    readonly property string gps2Name: oldGps2.present ? "GPS_TYPE2" : "GPS2_TYPE"

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    // The serial port the vehicle runs its GPS protocol (5) on, the first
    // from Serial 1; -1 when none does.
    function gpsSerialPort() {
        for (var n = 1; n < Labels.serialPorts.length; ++n) {
            portProtocol.name = "SERIAL" + n + "_PROTOCOL"
            if (portProtocol.present && Math.trunc(portProtocol.value) === 5)
                return n
        }
        return -1
    }
    ParamBinding { id: portProtocol }

    // The lists bound to parameters follow the vehicle by themselves; the
    // interface, port and bus choices are the station's own (kept in the
    // settings file), except that the port is the one the vehicle runs its
    // GPS on when it says so.
    function refresh() {
        var port = gpsSerialPort()
        if (port < 0)
            port = flight.getGPSSerialIndex()
        serialBox.currentIndex = port < 0 || port > 6 ? 0 : port
        canBox.currentIndex = flight.getCANGPSIndex() === 1 ? 1 : 0
    }

    // Where a receiver is attached follows from its type (the one chosen,
    // else the vehicle's): 0 CAN, 1 serial, -1 no receiver. It is shown,
    // never chosen: the vehicle has no setting of its own for it.
    function interfaceIndex(box) {
        var code = box.currentIndex >= 0 ? page.gpsCodes[box.currentIndex] : box.paramBinding.value
        var iface = AllSensorListModel.gpsInterface(code)
        return iface === "CAN" ? 0 : iface === "Serial" ? 1 : -1
    }

    // The interfaces follow their receiver's box. As Binding elements they
    // survive the boxes' own end with the link, which sets them aside.
    Binding { target: gps1InterfaceBox; property: "currentIndex"; value: page.interfaceIndex(gps1Box) }
    Binding { target: gps2InterfaceBox; property: "currentIndex"; value: page.interfaceIndex(gps2Box) }

    readonly property bool serialUsed: (gps1Box.currentIndex > 0 && gps1InterfaceBox.currentIndex === 1)
                                       || (gps2Box.currentIndex > 0 && gps2InterfaceBox.currentIndex === 1)
    readonly property bool canUsed: (gps1Box.currentIndex > 0 && gps1InterfaceBox.currentIndex === 0)
                                    || (gps2Box.currentIndex > 0 && gps2InterfaceBox.currentIndex === 0)

    // Sends only the lists the operator changed (ParamBindings); the
    // station's own choices are stored whatever the vehicle answers.
    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var sent = ParamBindings.update(ParamBindings.controlsIn(content), outcome, text("sensorUpdatedMsg"), page.say)
        if (sent === null)
            return
        if (serialUsed)
            flight.storeGPSSerialIndex(serialBox.currentIndex)
        if (canUsed)
            flight.storeCANGPSIndex(canBox.currentIndex)
        AllSensorListModel.addDroneSensorParamIntoList()
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    SetFlightParameters { id: flight }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()

    component Box: GenericComboBox {
        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 2.2
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.35

        GenericRPAHeader {
            objectName: "pageTitle"
            text: page.text("gpsSettingsTitle")
        }
        MissingParamsLine {
            id: missing
            scopes: [content]
            maxWidth: content.width
        }
        Flow {
            width: parent.width
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
            Box { id: gps1Box; objectName: "gps1Box"; titleText: "GPS 1"; model: page.gpsTexts; param: page.gps1Name; paramCodes: page.gpsCodes }
            Box { id: gps1InterfaceBox; objectName: "gps1InterfaceBox"; titleText: page.text("intFace"); model: ["CAN", "Serial"]
                  enabled: false; opacity: 0.6 }
            Box { id: gps2Box; objectName: "gps2Box"; titleText: "GPS 2"; model: page.gpsTexts; param: page.gps2Name; paramCodes: page.gpsCodes }
            Box { id: gps2InterfaceBox; objectName: "gps2InterfaceBox"; titleText: page.text("intFace"); model: ["CAN", "Serial"]
                  enabled: false; opacity: 0.6 }
        }
        Flow {
            width: parent.width
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
            visible: page.serialUsed
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
            Box {
                id: serialBox
                objectName: "serialBox"
                titleText: page.text("gpsSerialPort")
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
            width: parent.width
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
            visible: page.canUsed
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
            Box {
                id: canBox
                objectName: "canBox"
                titleText: page.text("gpsCanBus")
                model: ["CAN 1", "CAN 2"]
            }
            Box {
                id: canDriverBox
                objectName: "canDriverBox"
                titleText: page.text("canDriver")
                model: Labels.driverNames
                param: "CAN_P" + (canBox.currentIndex + 1) + "_DRIVER"
                paramCodes: page.codes("canDriver")
            }
            Box {
                id: canProtocolBox
                objectName: "canProtocolBox"
                titleText: page.text("canProtocol")
                model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                param: "CAN_D" + (canBox.currentIndex + 1) + "_PROTOCOL"
                paramCodes: page.codes("canProtocol")
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
        GenericRoundButton {
            objectName: "refreshButton"
            textBtn: page.text("refresh")
            onClicked: AllSensorListModel.addDroneSensorParamIntoList()
        }
        GenericRoundButton {
            objectName: "updateButton"
            textBtn: page.text("update")
            Component.onCompleted: setActive(true)
            onClicked: page.update()
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "gpsPageMessage"
        onOkButtonClickSignal: hide()
    }
}
