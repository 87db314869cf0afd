import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import AllSensorListModelLib 1.0
import SetFlightParametersLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "SensorLabels.js" as Labels
import ".."

// The GPS receivers: the type of the first and second receiver, where each
// is attached (CAN or serial), the serial port with its baud rate and
// protocol, and the CAN bus with its driver and protocol. Writes through
// SetFlightParameters and keeps the list positions in the settings file.
// Texts from LocalStrings, sizes and colours from the theme.
//
// Shown, the lists select the vehicle's values through the back end's code
// tables and the stored positions. Update writes, stores the positions and
// rebuilds the sensor list; "Refresh" rebuilds the list alone.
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

    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name ? params.getParamValue() : NaN
    }

    // The list shows the first name the vehicle has (newer autopilots say
    // GPS1_TYPE): no entry when it has none, the value said when the list
    // lacks it. A list showing no entry writes nothing: a receiver type
    // the page does not offer is never turned into "None" by looking.
    function showGpsType(box, names) {
        for (var i = 0; i < names.length; ++i) {
            var v = param(names[i])
            if (!isNaN(v)) {
                box.showCode(Math.trunc(v), gpsCodes)
                return
            }
        }
        box.showCode(NaN)
    }

    function showChoice(box, table, value) {
        box.showCode(isNaN(value) ? NaN : Math.trunc(value), codes(table))
    }

    function say(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function refresh() {
        showGpsType(gps1Box, ["GPS_TYPE", "GPS1_TYPE"])
        showGpsType(gps2Box, ["GPS_TYPE2", "GPS2_TYPE"])
        gps1InterfaceBox.currentIndex = flight.getGPSInterfaceIndexGPS1() === 0 ? 0 : 1
        gps2InterfaceBox.currentIndex = flight.getGPSInterfaceIndexGPS2() === 0 ? 0 : 1
        var port = flight.getGPSSerialIndex()
        serialBox.currentIndex = port < 0 || port > 6 ? 0 : port
        selectPort()
        canBox.currentIndex = flight.getCANGPSIndex() === 1 ? 1 : 0
        selectCan()
    }

    function selectPort() {
        var n = serialBox.currentIndex
        showChoice(baudBox, "baud", param("SERIAL" + n + "_BAUD"))
        protocolBox.model = Labels.named(codes(n === 0 ? "consoleProtocol" : "serialProtocol"), Labels.protocolNames)
        showChoice(protocolBox, n === 0 ? "consoleProtocol" : "serialProtocol", param("SERIAL" + n + "_PROTOCOL"))
    }

    function selectCan() {
        var n = canBox.currentIndex + 1
        showChoice(canDriverBox, "canDriver", param("CAN_P" + n + "_DRIVER"))
        showChoice(canProtocolBox, "canProtocol", param("CAN_D" + n + "_PROTOCOL"))
    }

    readonly property bool serialUsed: (gps1Box.currentIndex > 0 && gps1InterfaceBox.currentIndex === 1)
                                       || (gps2Box.currentIndex > 0 && gps2InterfaceBox.currentIndex === 1)
    readonly property bool canUsed: (gps1Box.currentIndex > 0 && gps1InterfaceBox.currentIndex === 0)
                                    || (gps2Box.currentIndex > 0 && gps2InterfaceBox.currentIndex === 0)

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        outcome.begin()
        if (gps1Box.currentIndex >= 0) {
            flight.setGPSType(gps1Box.currentIndex)
            flight.storeGPSTypeIndex(gps1Box.currentIndex)
        }
        if (gps2Box.currentIndex >= 0)
            flight.gps2Type(gps2Box.currentIndex)
        flight.storeGPSInterfaceIndex(gps1InterfaceBox.currentIndex)
        flight.storeGPSInterfaceIndexGPS1(gps1InterfaceBox.currentIndex)
        flight.storeGPSInterfaceIndexGPS2(gps2InterfaceBox.currentIndex)
        var words = ["Zero", "One", "Two", "Three", "Four", "Five", "Six"]
        if (serialUsed) {
            var port = serialBox.currentIndex
            flight.storeGPSSerialIndex(port)
            if (baudBox.currentIndex >= 0)
                flight["setSerial" + words[port] + "BaudRate"](baudBox.currentIndex)
            if (protocolBox.currentIndex >= 0)
                flight["setSerial" + words[port] + "Protocol"](protocolBox.currentIndex)
        }
        if (canUsed) {
            flight.storeCANGPSIndex(canBox.currentIndex)
            var first = canBox.currentIndex === 0
            if (canDriverBox.currentIndex >= 0)
                flight[first ? "setCan1Value" : "setCan2Value"](canDriverBox.currentIndex)
            if (canProtocolBox.currentIndex >= 0)
                flight[first ? "setCan1ProtocolValue" : "setCan2ProtocolValue"](canProtocolBox.currentIndex)
        }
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

    component Box: GenericComboBox {
        comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 2.2
    }

    Column {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.5
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.35

        GenericRPAHeader {
            objectName: "pageTitle"
            text: page.text("gpsSettingsTitle")
        }
        Flow {
            width: parent.width
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
            Box { id: gps1Box; objectName: "gps1Box"; titleText: "GPS 1"; model: page.gpsTexts }
            Box { id: gps1InterfaceBox; objectName: "gps1InterfaceBox"; titleText: page.text("intFace"); model: ["CAN", "Serial"] }
            Box { id: gps2Box; objectName: "gps2Box"; titleText: "GPS 2"; model: page.gpsTexts }
            Box { id: gps2InterfaceBox; objectName: "gps2InterfaceBox"; titleText: page.text("intFace"); model: ["CAN", "Serial"] }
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
                onActivated: page.selectPort()
            }
            Box { id: baudBox; objectName: "baudBox"; titleText: page.text("baudRate"); model: Labels.baudLabels }
            Box { id: protocolBox; objectName: "protocolBox"; titleText: page.text("serialProtocol") }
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
                onActivated: page.selectCan()
            }
            Box { id: canDriverBox; objectName: "canDriverBox"; titleText: page.text("canDriver"); model: Labels.driverNames }
            Box {
                id: canProtocolBox
                objectName: "canProtocolBox"
                titleText: page.text("canProtocol")
                model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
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
