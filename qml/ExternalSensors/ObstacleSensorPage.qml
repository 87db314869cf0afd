import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import AllSensorListModelLib 1.0
import MR72SensorLib 1.0
import R21FrontSensorLib 1.0
import R21BackSensorLib 1.0
import ParamConfirmationLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "SensorLabels.js" as Labels
import ".."

// One obstacle-avoidance sensor page, front (rangefinder 2, R21FrontSensor)
// or rear (rangefinder 3, R21BackSensor): the sensor (an R21, the MR72 radar
// on a serial port or a CAN bus, a CAN rangefinder, at the front also the
// IoTech proximity sensor), its CAN bus and drivers, the radar's port, the
// proximity type, the rangefinder's message, distances and ground clearance,
// and the avoidance settings. Texts from LocalStrings, sizes and colours from
// the theme.
//
// Shown, the lists select the vehicle's values through the back end's own
// code tables. Update checks every entry first (FieldRules): one out of range
// shows its message and nothing at all is written. Then the parameters go out
// in the set-up order, the sensor is recorded in the sensor list, its file and
// the drone's action log. Choosing the radar while the other side holds it
// asks first.
Rectangle {
    id: page
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // "front" or "rear".
    property string side: "front"
    readonly property bool front: side === "front"
    readonly property var sensor: front ? R21FrontSensor : R21BackSensor
    readonly property int rangefinder: front ? 2 : 3
    // Sensor list positions.
    readonly property var sensorNames: front ? ["", "R21 Front", "MR72 Front", "IoTech Proximity", "CAN Sensor1"]
                                             : ["", "R21 Back", "MR72 Back", "CAN Sensor2"]
    readonly property int radarIndex: 2
    readonly property int canSensorIndex: front ? 4 : 3
    readonly property int iotechIndex: front ? 3 : -1
    readonly property string ownRadar: front ? "MR72 Front" : "MR72 Back"
    readonly property string otherRadar: front ? "MR72 Back" : "MR72 Front"
    readonly property var enableLogs: front ? ["Front sensor disable", "R21 Front sensor enable", "MR72 Front sensor enable", "", "Front CAN sensor enable"]
                                            : ["Back sensor disable", "R21 Back sensor enable", "", ""]

    // Proximity type list: code and name (the rear list stops after 14).
    readonly property var proximityNames: ({ 0: "None", 7: "LightwareSF40c", 2: "MAVLink", 3: "TeraRangerTower",
        4: text("rangefinder"), 5: "RPLidarA2", 6: "TeraRangerTowerEvo", 8: "LightwareSF45B", 10: "SITL",
        12: "AirSimSITL", 13: "CygbotD1", 14: "DroneCAN", 15: "IoTech Proximity" })

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function codes(table) {
        return AllSensorListModel.sensorTable(table).map(function(e) { return e.code })
    }

    // The list position of a code, -1 when its table lacks it.
    function position(table, code) {
        return isNaN(code) ? -1 : codes(table).indexOf(Math.trunc(code))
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
    // A list of a table's codes showing the vehicle's value: no entry for a
    // parameter the vehicle lacks (nor can one be chosen), the value said
    // for one the table lacks; a list showing no entry writes nothing.
    function showChoice(box, name, table) {
        var value = shownValue(name)
        box.showCode(isNaN(value) ? NaN : Math.trunc(value), codes(table))
        box.enabled = !isNaN(value)
    }

    function say(message) {
        pageMessage.messageDetails = ""
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function rf(suffix) {
        return "RNGFND" + rangefinder + "_" + suffix
    }

    function refresh() {
        fieldNames = []
        var prx = param("PRX1_TYPE")
        var type = param(rf("TYPE"))
        var radarAt = AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty)
        var chosen = 0
        if (prx === 6 && radarAt === ownRadar)
            chosen = radarIndex
        else if (front && prx === 15)
            chosen = iotechIndex
        else if (type === (front ? 38 : 39))
            chosen = 1
        else if (type === 37)
            chosen = canSensorIndex
        sensorBox.currentIndex = chosen
        showChoice(proximityBox, "PRX1_TYPE", "proximity")
        var iface = AllSensorListModel.getOASensorParameter("oa", sensorNames[chosen], "interface")
        var stored = sensor[front ? "getR21FCANIndex" : "getR21BCANIndex"]()
        canBox.currentIndex = iface === "CAN2" ? 1 : iface === "CAN1" ? 0 : (stored === 1 ? 1 : 0)
        can1DriverBox.currentIndex = position("canDriver", param("CAN_P1_DRIVER"))
        can2DriverBox.currentIndex = position("canDriver", param("CAN_P2_DRIVER"))
        can1ProtocolBox.currentIndex = position("canProtocol", param("CAN_D1_PROTOCOL"))
        can2ProtocolBox.currentIndex = position("canProtocol", param("CAN_D2_PROTOCOL"))
        radarCanBox.currentIndex = MR72Sensor.getMR72CANIndex() === 1 ? 1 : 0
        radarDriverBox.currentIndex = position("canDriver", param(front ? "CAN_P1_DRIVER" : "CAN_P2_DRIVER"))
        radarSecondBox.currentIndex = front ? position("canDriver", param("CAN_P2_DRIVER"))
                                            : position("canProtocol", param("CAN_D2_PROTOCOL"))
        var port = MR72Sensor.getMR72SerialIndex()
        serialBox.currentIndex = port < 0 || port > 6 ? 0 : port
        selectPort()
        bitRateField.hold(shownValue(canBox.currentIndex === 1 ? "CAN_P2_BITRATE" : "CAN_P1_BITRATE"))
        prxMinField.hold(shownValue("PRX1_MIN"))
        prxMaxField.hold(shownValue("PRX1_MAX"))
        msgIdField.hold(shownValue(rf("MSGID")))
        msgByteField.hold(shownValue(rf("MSGBYTE")))
        minField.hold(shownValue(rf("MIN_CM")))
        maxField.hold(shownValue(rf("MAX_CM")))
        groundField.hold(shownValue(rf("GNDCLEAR")))
        showChoice(avoidBox, "AVOID_ENABLE", "avoidEnable")
        showChoice(behaveBox, "AVOID_BEHAVE", "avoidBehave")
        angleField.hold(shownValue("AVOID_ANGLE_MAX"))
        distanceField.hold(shownValue("AVOID_DIST_MAX"))
        marginField.hold(shownValue("AVOID_MARGIN"))
        missing.names = fieldNames
        missing.refresh()
    }

    // The chosen serial port's baud and protocol from the vehicle.
    function selectPort() {
        var n = serialBox.currentIndex
        baudBox.currentIndex = position("baud", param("SERIAL" + n + "_BAUD"))
        protocolBox.model = protocolModel(n)
        protocolBox.currentIndex = position(n === 0 ? "consoleProtocol" : "serialProtocol", param("SERIAL" + n + "_PROTOCOL"))
    }

    function protocolModel(port) {
        return Labels.named(codes(port === 0 ? "consoleProtocol" : "serialProtocol"), Labels.protocolNames)
    }

    readonly property bool rangefinderChosen: proximityBox.currentIndex === 4
        && (sensorBox.currentIndex === 1 || sensorBox.currentIndex === canSensorIndex)

    // Every entry the update will write, in the order of the writes.
    function checks() {
        var c = []
        c.push(bitRateField.check())
        if (front && sensorBox.currentIndex === iotechIndex) {
            c.push(prxMinField.check(text("prxMinMsg")))
            c.push(prxMaxField.check(text("prxMaxMsg")))
        }
        if (rangefinderChosen) {
            // The message id and byte may stay blank: nothing is written for them.
            c.push(FieldRules.isBlank(msgIdField.text) ? FieldRules.check(true, "") : msgIdField.check(text("msgIdMsg")))
            c.push(FieldRules.isBlank(msgByteField.text) ? FieldRules.check(true, "") : msgByteField.check(text("msgByteMsg")))
            c.push(minField.check())
            c.push(maxField.check())
            c.push(groundField.check(text("groundClearMsg")))
        }
        if (avoidBox.currentIndex > 0) {
            c.push(angleField.check(text("avoidAngleMsg")))
            c.push(distanceField.check(text("avoidDistanceMsg")))
            c.push(marginField.check(text("avoidMarginMsg")))
        }
        return c
    }

    function call(frontName, rearName) {
        var args = Array.prototype.slice.call(arguments, 2)
        var f = sensor[front ? frontName : rearName]
        f.apply(sensor, args)
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say(text("portDisconnected"))
            return
        }
        var failure = FieldRules.firstFailure(checks())
        if (failure !== "") {
            // The refused field keeps what was typed, for the operator to mend.
            say(failure)
            return
        }
        if (sensorBox.currentIndex === radarIndex
                && AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty) === otherRadar) {
            pageMessage.messageDetails = text("yes")
            pageMessage.messageDescription = text("radarMoveMsg").arg(otherRadar).arg(ownRadar)
            pageMessage.confirming = true
            pageMessage.show()
            return
        }
        write()
    }

    function write() {
        outcome.begin()
        var chosen = sensorBox.currentIndex
        var prx = proximityBox.currentIndex
        var canIndex = canBox.currentIndex
        var droneId = MySerialPort.droneIdProperty
        var radarWasHere = AllSensorListModel.getMR72Sensor(droneId) === ownRadar

        call("storeR21FCANIndex", "storeR21BCANIndex", canIndex)
        // A list showing no entry (a value the vehicle lacks or the list
        // does not know) leaves the vehicle's as it is.
        if (can1DriverBox.currentIndex >= 0)
            call("setR21FCan1Value", "setR21BCan1Value", can1DriverBox.currentIndex)
        if (can1ProtocolBox.currentIndex >= 0)
            call("setR21FCan1ProtocolValue", "setR21BCan1ProtocolValue", can1ProtocolBox.currentIndex)
        if (can2DriverBox.currentIndex >= 0)
            call("setR21FCan2Value", "setR21BCan2Value", can2DriverBox.currentIndex)
        if (can2ProtocolBox.currentIndex >= 0)
            call("setR21FCan2ProtocolValue", "setR21BCan2ProtocolValue", can2ProtocolBox.currentIndex)

        MR72Sensor.storeMR72CANIndex(radarCanBox.currentIndex)
        if (radarDriverBox.currentIndex >= 0)
            MR72Sensor[front ? "setCan1Value" : "setCan2Value"](radarDriverBox.currentIndex)
        if (radarSecondBox.currentIndex >= 0)
            MR72Sensor[front ? "setCan2Value" : "setCan2ProtocolValue"](radarSecondBox.currentIndex)
        var port = serialBox.currentIndex
        MR72Sensor.storeMR72SerialIndex(port)
        var words = ["Zero", "One", "Two", "Three", "Four", "Five", "Six"]
        if (port >= 0 && port <= 6) {
            if (baudBox.currentIndex >= 0)
                MR72Sensor["setMR72Serial" + words[port] + "BaudRate"](baudBox.currentIndex)
            if (protocolBox.currentIndex >= 0)
                MR72Sensor["setMR72Serial" + words[port] + "Protocol"](protocolBox.currentIndex)
        }

        var bitRate = bitRateField.value()
        if (canIndex === 0)
            sensor.setCANP1BITRATE(bitRate)
        else if (canIndex === 1)
            sensor.setCANP2BITRATE(bitRate)
        if (prx >= 0)
            call("setR21FPRX1Type", "setR21BPRX1Type", prx)
        if (front && chosen === iotechIndex) {
            sensor.setPRXMinDist(prxMinField.value())
            sensor.setPRXMaxDist(prxMaxField.value())
        }

        // No sensor chosen disables the rangefinder too, whatever the
        // proximity list says: the action log then tells the truth.
        if (prx === 0 || chosen === radarIndex || chosen === 0)
            call("setR21FType", "setR21BType", 0)
        else if (rangefinderChosen || (front && prx === 12 && chosen === iotechIndex))
            call("setR21FType", "setR21BType", chosen)

        if (rangefinderChosen) {
            call("setR21FOrient", "setR21BOrient", front ? 0 : 4)
            if (!FieldRules.isBlank(msgIdField.text))
                sensor["setRNGFND" + rangefinder + "MSGID"](msgIdField.value())
            if (!FieldRules.isBlank(msgByteField.text))
                sensor["setRNGFND" + rangefinder + "MSGBYTE"](msgByteField.value())
            call("setR21FMinDist", "setR21BMinDist", minField.value())
            call("setR21FMaxDist", "setR21BMaxDist", maxField.value())
            call("setR21FGroundClearDist", "setR21BGroundClearDist", groundField.value())
        }
        if (front && chosen === iotechIndex && prx === 12)
            sensor.setR21FOrient(0)

        if (avoidBox.currentIndex >= 0)
            call("setR21FAvoidEnable", "setR21BAvoidEnable", avoidBox.currentIndex)
        if (avoidBox.currentIndex > 0) {
            if (behaveBox.currentIndex >= 0)
                call("setR21FAvoidBehave", "setR21BAvoidBehave", behaveBox.currentIndex)
            call("setR21FAvoidanceAngle", "setR21BAvoidanceAngle", angleField.value())
            call("setR21FAvoidanceDistance", "setR21BAvoidanceDistance", distanceField.value())
            call("setR21FAvoidanceMargin", "setR21BAvoidanceMargin", marginField.value())
        }

        if (chosen === 0 && radarWasHere && prx === 6)
            call("setR21FPRX1Type", "setR21BPRX1Type", 0)

        if (chosen === radarIndex) {
            AllSensorListModel.storeMR72Sensor(droneId, ownRadar)
            AllSensorListModel.addDroneSensorParamIntoList()
        } else {
            if (radarWasHere) {
                AllSensorListModel.removeMR72FileIfInvalid()
                AllSensorListModel.addDroneSensorParamIntoList()
            }
            if (chosen !== 0) {
                var iotech = chosen === iotechIndex
                AllSensorListModel.addDroneSensorParamIntoList()
                AllSensorListModel.saveOASensorDataToJsonFile("oa", sensorNames[chosen], canBox.currentText,
                    iotech ? text("forward") : (front ? text("forward") : text("back")),
                    iotech ? "15:IoTech Proximity" : "4:" + text("rangefinder"),
                    groundField.text, iotech ? prxMinField.text : minField.text,
                    iotech ? prxMaxField.text : maxField.text, " ", " ",
                    canIndex === 0 ? bitRateField.text : "", canIndex === 1 ? bitRateField.text : "")
                AllSensorListModel.removeMR72FileIfInvalid()
            }
        }
        if (chosen < enableLogs.length && enableLogs[chosen] !== "")
            ParamEchoRows.logOnEcho("RNGFND" + rangefinder + "_TYPE", enableLogs[chosen])
        outcome.finish(text("sensorUpdatedMsg"))
    }

    ParamConfirmation {
        id: outcome
        onReported: page.say(message)
    }

    ReadDatabase { id: params }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()

    component NumberField: GenericRectangle {
        allowValidation: false
        textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * 1.4
    }
    // A rangefinder distance (RNGFNDn_MIN_CM, RNGFNDn_MAX_CM): whole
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
                text: page.front ? "Obstacle Avoidance Front Sensor" : "Obstacle Avoidance Back Sensor"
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
                    id: sensorBox
                    objectName: "sensorBox"
                    titleText: page.text("sensorLabel")
                    model: page.sensorNames.map(function(n, i) { return i === 0 ? page.text("noSensor") : n })
                }
                Box {
                    id: proximityBox
                    objectName: "proximityBox"
                    titleText: page.text("prxType")
                    model: page.codes("proximity").slice(0, page.front ? 13 : 12)
                           .map(function(c) { return c + ":" + page.proximityNames[c] })
                }
                Box {
                    id: canBox
                    objectName: "canBox"
                    titleText: page.text("sensorCanBus")
                    model: ["CAN1", "CAN2"]
                }
                NumberField {
                    id: bitRateField
                    objectName: "bitRateField"
                    minimum: 10000
                    maximum: 1000000
                    whole: true
                    titleText: page.text("canBitRate")
                    rangeText: "[10000 - 1000000]"
                }
                Box {
                    id: can1DriverBox
                    objectName: "can1DriverBox"
                    titleText: page.text("can1Driver")
                    model: Labels.driverNames
                }
                Box {
                    id: can1ProtocolBox
                    objectName: "can1ProtocolBox"
                    titleText: page.text("can1Protocol")
                    model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                }
                Box {
                    id: can2DriverBox
                    objectName: "can2DriverBox"
                    titleText: page.text("can2Driver")
                    model: Labels.driverNames
                }
                Box {
                    id: can2ProtocolBox
                    objectName: "can2ProtocolBox"
                    titleText: page.text("can2Protocol")
                    model: Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                }
            }
            Text {
                text: page.text("radarSection")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: radarCanBox
                    objectName: "radarCanBox"
                    titleText: page.text("radarCanBus")
                    model: ["CAN1", "CAN2"]
                }
                Box {
                    id: radarDriverBox
                    objectName: "radarDriverBox"
                    titleText: page.front ? page.text("can1Driver") : page.text("can2Driver")
                    model: Labels.driverNames
                }
                Box {
                    id: radarSecondBox
                    objectName: "radarSecondBox"
                    titleText: page.front ? page.text("can2Driver") : page.text("can2Protocol")
                    model: page.front ? Labels.driverNames
                                      : Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                }
                Box {
                    id: serialBox
                    objectName: "serialBox"
                    titleText: page.text("radarSerialPort")
                    model: Labels.serialPorts
                    onActivated: page.selectPort()
                }
                Box {
                    id: baudBox
                    objectName: "baudBox"
                    titleText: page.text("baudRate")
                    model: Labels.baudLabels
                }
                Box {
                    id: protocolBox
                    objectName: "protocolBox"
                    titleText: page.text("serialProtocol")
                }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                visible: page.front
                NumberField {
                    id: prxMinField
                    objectName: "prxMinField"
                    minimum: 0
                    maximum: 500
                    titleText: page.text("prxMinimum")
                    rangeText: "[0 - 500]"
                }
                NumberField {
                    id: prxMaxField
                    objectName: "prxMaxField"
                    minimum: 0
                    maximum: 500
                    titleText: page.text("prxMaximum")
                    rangeText: "[0 - 500]"
                }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                NumberField { id: msgIdField; objectName: "msgIdField"; titleText: page.text("rangefinderMsgId") }
                NumberField { id: msgByteField; objectName: "msgByteField"; titleText: page.text("rangefinderMsgByte") }
                DistanceField { id: minField; objectName: "minField"; titleText: page.text("minDistance"); unitText: "cm" }
                DistanceField { id: maxField; objectName: "maxField"; titleText: page.text("maxDistance"); unitText: "cm" }
                NumberField { id: groundField; objectName: "groundField"; minimum: 5; maximum: 127; titleText: page.text("groundClear"); unitText: "cm"; rangeText: "[5 - 127]" }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: avoidBox
                    objectName: "avoidBox"
                    titleText: page.text("avoidEnable")
                    model: page.codes("avoidEnable").map(function(c) {
                        var parts = []
                        if (c & 1) parts.push("Fence")
                        if (c & 2) parts.push("Proximity")
                        if (c & 4) parts.push("Beacon fence")
                        return c + ":" + (parts.length ? parts.join(" + ") : "None")
                    })
                }
                Box {
                    id: behaveBox
                    objectName: "behaveBox"
                    titleText: page.text("avoidBehave")
                    model: ["Slide", "Stop"]
                }
                NumberField { id: angleField; objectName: "angleField"; minimum: 0; maximum: 4500; titleText: page.text("avoidAngle"); unitText: "cdeg"; rangeText: "[0 - 4500]" }
                NumberField { id: distanceField; objectName: "distanceField"; minimum: 1; maximum: 30; titleText: page.text("avoidDistance"); unitText: "m"; rangeText: "[1 - 30]" }
                NumberField { id: marginField; objectName: "marginField"; minimum: 1; maximum: 10; titleText: page.text("avoidMargin"); unitText: "m"; rangeText: "[1 - 10]" }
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
        objectName: "obstaclePageMessage"
        property bool confirming: false
        onOkButtonClickSignal: {
            hide()
            if (confirming) {
                confirming = false
                page.write()
            }
        }
        onCancelButtonClickSignal: {
            confirming = false
            hide()
        }
    }
}
