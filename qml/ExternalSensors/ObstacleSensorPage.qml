import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ParamBindingLib 1.0
import GCSLogsLib 1.0
import ParamEchoRowsLib 1.0
import AllSensorListModelLib 1.0
import MR72SensorLib 1.0
import R21FrontSensorLib 1.0
import R21BackSensorLib 1.0
import ParamConfirmationLib 1.0
import LinkLifetimeLib 1.0
import "../GenericComp"
import "../GenericComp/ParamBindings.js" as ParamBindings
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
// The lists and fields are bound to the vehicle's values (the back end's code
// tables say which code an entry stands for). Update judges what the operator
// changed first: one out of range shows its message and nothing at all is
// written. Then only the changed values go out in the set-up order, the type
// parameters only when another sensor or proximity type was chosen and the
// vehicle does not hold them already, and the sensor is recorded in the
// sensor list, its file (the radar's side in "mr72_config.json") and the
// drone's action log once the vehicle confirmed every write (for that drone,
// while the link the Update was made on is up; an Update that sent nothing
// records nothing). Choosing the radar while the other side holds it asks
// first, in a question of its own.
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

    // The value of a parameter as the vehicle reported it (or a write
    // awaiting its echo); NaN when the vehicle lacks it.
    function param(name) {
        lookup.name = name
        return lookup.value
    }
    ParamBinding { id: lookup }

    // These sensors are ArduPilot's: a PX4 vehicle is told so, and no
    // sensor is chosen or set up for it.
    readonly property bool px4: MySerialPort.px4Vehicle

    // The sensor the vehicle's values stand for now (its type parameters,
    // and the station's record of where the radar is): the type parameters
    // are written only when the operator picked another sensor (the box's
    // touched, judged against this at the press) or proximity type.
    function vehicleSensor() {
        var prx = param("PRX1_TYPE")
        var type = param(rf("TYPE"))
        var radarAt = AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty)
        if (prx === 6 && radarAt === ownRadar)
            return radarIndex
        if (front && prx === 15)
            return iotechIndex
        if (type === (front ? 38 : 39))
            return 1
        if (type === 37)
            return canSensorIndex
        return 0
    }

    function say(message) {
        pageMessage.messageDetails = ""
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function rf(suffix) {
        return "RNGFND" + rangefinder + "_" + suffix
    }

    // The bound lists and fields follow the vehicle by themselves; the
    // sensor shown is read from its type parameters, the buses and port are
    // the station's own choices.
    function refresh() {
        var chosen = vehicleSensor()
        sensorBox.showVehicleIndex(px4 ? -1 : chosen)
        sensorBox.unlistedText = px4 ? text("notAvailableForVehicle") : ""
        var iface = AllSensorListModel.getOASensorParameter("oa", sensorNames[chosen], "interface")
        var stored = sensor[front ? "getR21FCANIndex" : "getR21BCANIndex"]()
        canBox.currentIndex = iface === "CAN2" ? 1 : iface === "CAN1" ? 0 : (stored === 1 ? 1 : 0)
        radarCanBox.currentIndex = MR72Sensor.getMR72CANIndex() === 1 ? 1 : 0
        var port = MR72Sensor.getMR72SerialIndex()
        serialBox.currentIndex = port < 0 || port > 6 ? 0 : port
        missing.refresh()
    }

    function protocolModel(port) {
        return Labels.named(codes(port === 0 ? "consoleProtocol" : "serialProtocol"), Labels.protocolNames)
    }

    readonly property bool rangefinderChosen: proximityBox.currentIndex === 4
        && (sensorBox.currentIndex === 1 || sensorBox.currentIndex === canSensorIndex)

    // The bound controls Update may send, in the set-up order: the buses,
    // the radar's port, the bit rate and proximity type, the IoTech's
    // distances, the rangefinder's message and distances, the avoidance.
    function updatable() {
        var list = [can1DriverBox, can1ProtocolBox, can2DriverBox, can2ProtocolBox, radarDriverBox, radarSecondBox,
                    baudBox, protocolBox, bitRateField, proximityBox]
        if (front && sensorBox.currentIndex === iotechIndex)
            list = list.concat([prxMinField, prxMaxField])
        if (rangefinderChosen)
            list = list.concat([msgIdField, msgByteField, minField, maxField, groundField])
        list.push(avoidBox)
        if (avoidBox.currentIndex > 0)
            list = list.concat([behaveBox, angleField, distanceField, marginField])
        return list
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
        if (px4) {
            say(text("notAvailableForVehicle"))
            return
        }
        var failure = ParamBindings.failure(updatable())
        if (failure !== "") {
            // The refused field keeps what was typed, for the operator to mend.
            say(failure)
            return
        }
        if (sensorBox.currentIndex === radarIndex
                && AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty) === otherRadar) {
            radarQuestion.names = ["PRX1_TYPE", rf("TYPE")]
            radarQuestion.ask(text("radarMoveMsg").arg(otherRadar).arg(ownRadar))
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
        // Judged before the sends: a sent value shows as the vehicle's at once.
        var setupChanged = ParamBindings.ownChoiceChanged(sensorBox.touched, chosen, vehicleSensor())
                           || proximityBox.edited

        call("storeR21FCANIndex", "storeR21BCANIndex", canIndex)
        MR72Sensor.storeMR72CANIndex(radarCanBox.currentIndex)
        MR72Sensor.storeMR72SerialIndex(serialBox.currentIndex)
        // Only what the operator changed; a list showing no entry (a value
        // the vehicle lacks or the list does not know) is never edited.
        var sent = ParamBindings.send(updatable())

        if (setupChanged) {
            // No sensor chosen disables the rangefinder too, whatever the
            // proximity list says: the action log then tells the truth.
            if (prx === 0 || chosen === radarIndex || chosen === 0)
                call("setR21FType", "setR21BType", 0)
            else if (rangefinderChosen || (front && prx === 12 && chosen === iotechIndex))
                call("setR21FType", "setR21BType", chosen)
            if (rangefinderChosen)
                call("setR21FOrient", "setR21BOrient", front ? 0 : 4)
            if (front && chosen === iotechIndex && prx === 12)
                sensor.setR21FOrient(0)
            sent.push(rf("TYPE"))
        }

        if (chosen === 0 && radarWasHere && prx === 6)
            call("setR21FPRX1Type", "setR21BPRX1Type", 0)

        // The station's records (the radar's side, the sensor list and its
        // file) follow the vehicle: written once it confirmed every write of
        // this Update, at once when nothing had to be sent.
        LinkLifetime.join()
        pendingRecord = { "chosen": chosen, "droneId": droneId, "radarWasHere": radarWasHere, "canIndex": canIndex,
                          "canText": canBox.currentText, "ground": groundField.text, "min": minField.text,
                          "max": maxField.text, "prxMin": prxMinField.text, "prxMax": prxMaxField.text,
                          "bitRate": bitRateField.text }
        if (setupChanged && chosen < enableLogs.length && enableLogs[chosen] !== "")
            ParamEchoRows.logOnEcho("RNGFND" + rangefinder + "_TYPE", enableLogs[chosen])
        outcome.finish(ParamBindings.finishText(sent, text("sensorUpdatedMsg")))
    }

    // The records of the last Update, kept until the vehicle confirmed it,
    // for the drone and the link it was made on.
    property var pendingRecord: null
    function recordChosen() {
        var r = pendingRecord
        pendingRecord = null
        if (!r || !LinkLifetime.held || r.droneId === "" || r.droneId !== MySerialPort.droneIdProperty)
            return
        if (r.chosen === radarIndex) {
            AllSensorListModel.storeMR72Sensor(r.droneId, ownRadar)
            AllSensorListModel.addDroneSensorParamIntoList()
            return
        }
        if (r.radarWasHere) {
            AllSensorListModel.removeMR72FileIfInvalid()
            AllSensorListModel.addDroneSensorParamIntoList()
        }
        if (r.chosen !== 0) {
            var iotech = r.chosen === iotechIndex
            AllSensorListModel.addDroneSensorParamIntoList()
            AllSensorListModel.saveOASensorDataToJsonFile("oa", sensorNames[r.chosen], r.canText,
                iotech ? text("forward") : (front ? text("forward") : text("back")),
                iotech ? "15:IoTech Proximity" : "4:" + text("rangefinder"),
                r.ground, iotech ? r.prxMin : r.min, iotech ? r.prxMax : r.max, " ", " ",
                r.canIndex === 0 ? r.bitRate : "", r.canIndex === 1 ? r.bitRate : "")
            AllSensorListModel.removeMR72FileIfInvalid()
        }
    }

    ParamConfirmation {
        id: outcome
        onReported: {
            // Only the vehicle's echo of every write records the sensor: an
            // Update that sent nothing has nothing of the vehicle's to record.
            if (message === page.text("sensorUpdatedMsg"))
                page.recordChosen()
            else
                page.pendingRecord = null
            page.say(message)
        }
    }

    // An Update belongs to the link it was made on: when that link ends
    // nothing of it is recorded, for that vehicle or the next.
    LinkLifetime.onEnded: {
        outcome.abandon()
        pendingRecord = null
    }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()

    // A rangefinder distance (RNGFNDn_MIN_CM, RNGFNDn_MAX_CM): whole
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
                text: page.front ? "Obstacle Avoidance Front Sensor" : "Obstacle Avoidance Back Sensor"
            }
            MissingParamsLine {
                id: missing
                scopes: [content]
                // Written without a bound control: the sensor's type.
                names: ["PRX1_TYPE", page.rf("TYPE")]
                maxWidth: parent.width
            }
            // In full: the sensor list is too narrow for these words.
            Text {
                objectName: "notAvailableText"
                visible: page.px4
                text: page.text("notAvailableForVehicle")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                Box {
                    id: sensorBox
                    objectName: "sensorBox"
                    enabled: !page.px4
                    opacity: enabled ? 1 : 0.5
                    titleText: page.text("sensorLabel")
                    model: page.sensorNames.map(function(n, i) { return i === 0 ? page.text("noSensor") : n })
                }
                Box {
                    id: proximityBox
                    objectName: "proximityBox"
                    titleText: page.text("prxType")
                    model: paramCodes.map(function(c) { return c + ":" + page.proximityNames[c] })
                    param: "PRX1_TYPE"
                    paramCodes: page.codes("proximity").slice(0, page.front ? 13 : 12)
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
                    narrow: true
                    whole: true
                    titleText: page.text("canBitRate")
                    param: canBox.currentIndex === 1 ? "CAN_P2_BITRATE" : "CAN_P1_BITRATE"
                }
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
                    param: page.front ? "CAN_P1_DRIVER" : "CAN_P2_DRIVER"
                    paramCodes: page.codes("canDriver")
                }
                Box {
                    id: radarSecondBox
                    objectName: "radarSecondBox"
                    titleText: page.front ? page.text("can2Driver") : page.text("can2Protocol")
                    model: page.front ? Labels.driverNames
                                      : Labels.named(page.codes("canProtocol"), Labels.canProtocolNames)
                    param: page.front ? "CAN_P2_DRIVER" : "CAN_D2_PROTOCOL"
                    paramCodes: page.codes(page.front ? "canDriver" : "canProtocol")
                }
                Box {
                    id: serialBox
                    objectName: "serialBox"
                    titleText: page.text("radarSerialPort")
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
                    model: page.protocolModel(serialBox.currentIndex)
                    param: "SERIAL" + serialBox.currentIndex + "_PROTOCOL"
                    paramCodes: page.codes(serialBox.currentIndex === 0 ? "consoleProtocol" : "serialProtocol")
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
                    narrow: true
                    titleText: page.text("prxMinimum")
                    param: "PRX1_MIN"
                }
                NumberField {
                    id: prxMaxField
                    objectName: "prxMaxField"
                    narrow: true
                    titleText: page.text("prxMaximum")
                    param: "PRX1_MAX"
                }
            }
            Flow {
                width: parent.width
                topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.7
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.9
                // The message id and byte may be left blank: nothing is written for them.
                NumberField { id: msgIdField; objectName: "msgIdField"; narrow: true; titleText: page.text("rangefinderMsgId"); param: page.rf("MSGID"); blankKeeps: true; checkMessage: page.text("msgIdMsg") }
                NumberField { id: msgByteField; objectName: "msgByteField"; narrow: true; titleText: page.text("rangefinderMsgByte"); param: page.rf("MSGBYTE"); blankKeeps: true; checkMessage: page.text("msgByteMsg") }
                DistanceField { id: minField; objectName: "minField"; titleText: page.text("minDistance"); unitText: "cm"; param: page.rf("MIN_CM") }
                DistanceField { id: maxField; objectName: "maxField"; titleText: page.text("maxDistance"); unitText: "cm"; param: page.rf("MAX_CM") }
                NumberField { id: groundField; objectName: "groundField"; narrow: true; titleText: page.text("groundClear"); unitText: "cm"; param: page.rf("GNDCLEAR") }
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
                    param: "AVOID_ENABLE"
                    paramCodes: page.codes("avoidEnable")
                }
                Box {
                    id: behaveBox
                    objectName: "behaveBox"
                    titleText: page.text("avoidBehave")
                    model: ["Slide", "Stop"]
                    param: "AVOID_BEHAVE"
                    paramCodes: page.codes("avoidBehave")
                }
                NumberField { id: angleField; objectName: "angleField"; narrow: true; titleText: page.text("avoidAngle"); unitText: "cdeg"; param: "AVOID_ANGLE_MAX" }
                NumberField { id: distanceField; objectName: "distanceField"; narrow: true; titleText: page.text("avoidDistance"); unitText: "m"; param: "AVOID_DIST_MAX" }
                NumberField { id: marginField; objectName: "marginField"; narrow: true; titleText: page.text("avoidMargin"); unitText: "m"; param: "AVOID_MARGIN" }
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
        onOkButtonClickSignal: hide()
    }

    // Its own box: an answer to it is never taken from another message,
    // and its Yes reaches only the link it was asked on.
    ParamQuestion {
        id: radarQuestion
        objectName: "radarMoveQuestion"
        // No sends nothing of the Update: the page shows the vehicle's
        // values and sensor again, and says so.
        scope: page
        say: page.say
        onAccepted: page.write()
        onDeclined: page.refresh()
    }
}
