import QtQuick 2.15
import QtTest 1.15
import VehicleTypeManagerLib 1.0
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import GCSLogsLib 1.0
import LocalStringsLib 1.0
import ReadDatabaseLib 1.0
import AllSensorListModelLib 1.0
import R21FrontSensorLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The external-sensor pages over the real back end and the simulated vehicle
// on TCP: the front page's exact writes for an R21, the radar choice and its
// confirmation, each validation (shown, nothing sent), a closed link, the
// rear and altimeter pages' actions in the drone's log, and the summary's
// cards and switches for an R21 vehicle.
Item {
    id: stage
    width: 1400
    height: 900

    ReadDatabase { id: tables }

    StationCase {
        id: testCase
        name: "ExternalPages"
        when: windowShown

        property var page: null
        property int caseNumber: 0
        readonly property var vehicleParams: ({
            "FRAME_CLASS": 1, "CAN_P1_DRIVER": 1, "CAN_D1_PROTOCOL": 1, "CAN_P2_DRIVER": 0, "CAN_D2_PROTOCOL": 0,
            "CAN_P1_BITRATE": 1000000, "CAN_P2_BITRATE": 1000000, "SERIAL0_BAUD": 115, "SERIAL0_PROTOCOL": 2,
            "PRX1_TYPE": 0, "RNGFND1_TYPE": 0, "RNGFND2_TYPE": 0, "RNGFND3_TYPE": 0, "AVOID_ENABLE": 0, "AVOID_BEHAVE": 0,
            "AVOID_ANGLE_MAX": 1000, "AVOID_DIST_MAX": 5, "AVOID_MARGIN": 2, "PRX1_MIN": 0, "PRX1_MAX": 0,
            "RNGFND2_MIN_CM": 20, "RNGFND2_MAX_CM": 700, "RNGFND2_GNDCLEAR": 10, "RNGFND3_MIN_CM": 20,
            "RNGFND3_MAX_CM": 700, "RNGFND3_GNDCLEAR": 10, "RNGFND1_GNDCLEAR": 10, "RNGFND1_MIN_CM": 20,
            "RNGFND1_MAX_CM": 700, "RNGFND1_ORIENT": 25, "BATT2_MONITOR": 0, "GPS_TYPE": 0, "GPS_TYPE2": 0,
            "RNGFND2_ORIENT": 0, "RNGFND2_MSGID": 0, "RNGFND2_MSGBYTE": 0, "RNGFND3_ORIENT": 0,
            "BATT2_AMP_PERVLT": 17
        })

        function init() {
            if (!MySerialPort.isSerialPortOpen())
                verify(bench.connectVehicle(vehicleParams))
            // An ArduCopter, as its banner names it: the metadata of its type
            // gives the fields their ranges.
            VehicleTypeManager.currentVehicleType = "QuadCopter"
            MySerialPort.droneIdProperty = "SENSORPAGES_" + (++caseNumber) + "_" + Date.now()
            for (var name in vehicleParams)
                tables.updateValueInDatabase(name, vehicleParams[name])
            bench.clearReceived()
        }

        function open(path) {
            var component = Qt.createComponent(path)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            return page
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function logged() {
            return GCSLogs.readLogEntriesForCurrentDrone().map(function(e) { return e.action })
                    .filter(function(a) { return !isWriteRow(a) })
        }

        // The rows every confirmed write has, whatever page sent it (the
        // one sender's, from the echo): "NAME changed from OLD to NEW ...".
        function isWriteRow(action) {
            var template = LocalStrings.getLocalTextValue("actionParamChanged")
            return action.indexOf(template.substring(template.indexOf("%3") + 2)) > 0
        }

        function writeRows() {
            return GCSLogs.readLogEntriesForCurrentDrone().map(function(e) { return e.action })
                    .filter(isWriteRow)
        }

        // The rows once the vehicle's echoes are in: a row is written when
        // the vehicle confirms, which can be after its write has arrived.
        function loggedOnEcho(expected) {
            tryVerify(function() { return JSON.stringify(logged()) === JSON.stringify(expected) }, 5000)
            compare(logged(), expected)
        }

        function message(name) {
            var box = child(name)
            tryCompare(box, "opened", true)
            var text = box.messageDescription
            box.hide()
            return text
        }

        function choose(name, index) {
            var box = child(name)
            box.currentIndex = index
            box.activated(index)
        }

        // An R21 at the front, everything else as the vehicle has it.
        function setUpR21Front() {
            open("qrc:/ExternalSensors/ObsParam.qml")
            choose("sensorBox", 1)
            choose("proximityBox", 4)
            choose("canBox", 0)
            child("bitRateField").text = "500000"
            child("msgIdField").text = "3"
            child("msgByteField").text = "1"
            child("minField").text = "20"
            child("maxField").text = "700"
            child("groundField").text = "12"
            choose("avoidBox", 2)
            choose("behaveBox", 1)
            child("angleField").text = "1500"
            child("distanceField").text = "6"
            child("marginField").text = "3"
        }

        function test_frontR21() {
            setUpR21Front()
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            // Only what differs from the vehicle's values, then the type of the
            // sensor chosen (the orientation, forward, the vehicle holds
            // already).
            compare(writes(), [
                "CAN_P1_BITRATE=500000", "PRX1_TYPE=4", "RNGFND2_MSGID=3", "RNGFND2_MSGBYTE=1",
                "RNGFND2_GNDCLEAR=12", "AVOID_ENABLE=2", "AVOID_BEHAVE=1", "AVOID_ANGLE_MAX=1500",
                "AVOID_DIST_MAX=6", "AVOID_MARGIN=3", "RNGFND2_TYPE=38"])
            compare(logged(), ["R21 Front sensor enable"])
            compare(AllSensorListModel.getOASensorParameter("oa", "R21 Front", "interface"), "CAN1")
            compare(AllSensorListModel.getOASensorParameter("oa", "R21 Front", "prxtype"), "4:Rangefinder")
            compare(AllSensorListModel.getOASensorParameter("oa", "R21 Front", "groundClear"), "12")
            // The list shows the new sensor.
            var rows = AllSensorListModel.ModelDataList
            var names = []
            for (var i = 0; i < rows.length; ++i)
                names.push(rows[i].getSensorName + " : " + rows[i].getSpecificSenName)
            verify(names.indexOf("OA : R21 Front") >= 0, names)
        }

        // The radar: RNGFND2_TYPE 0 once, the position stored.
        function test_frontRadar() {
            open("qrc:/ExternalSensors/ObsParam.qml")
            choose("sensorBox", 2)
            choose("proximityBox", 6)
            child("bitRateField").text = "1000000"
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            var sent = writes()
            compare(sent.filter(function(w) { return w.indexOf("RNGFND2_TYPE") === 0 }), ["RNGFND2_TYPE=0"])
            verify(sent.indexOf("PRX1_TYPE=6") >= 0, sent)
            compare(AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty), "MR72 Front")
            compare(logged(), ["MR72 Front sensor enable"])
        }

        // The radar kept at the back: asked first, nothing sent until Yes.
        function test_radarMovedAsksFirst() {
            AllSensorListModel.storeMR72Sensor(MySerialPort.droneIdProperty, "MR72 Back")
            open("qrc:/ExternalSensors/ObsParam.qml")
            choose("sensorBox", 2)
            choose("proximityBox", 6)
            child("bitRateField").text = "1000000"
            child("updateButton").clicked()
            var box = child("radarMoveQuestion")
            tryCompare(box, "opened", true)
            compare(box.messageDescription,
                    "The MR72 radar is set up as MR72 Back on this drone. Set it up as MR72 Front instead?")
            compare(writes(), [])
            box.okButtonClickSignal()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            verify(writes().length > 0)
            compare(AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty), "MR72 Front")
        }

        function test_radarMovedCancelled() {
            AllSensorListModel.storeMR72Sensor(MySerialPort.droneIdProperty, "MR72 Back")
            open("qrc:/ExternalSensors/ObsParam.qml")
            var shown = child("sensorBox").currentIndex
            choose("sensorBox", 2)
            choose("proximityBox", 6)
            child("bitRateField").text = "1000000"
            child("updateButton").clicked()
            var box = child("radarMoveQuestion")
            tryCompare(box, "opened", true)
            box.cancelButtonClickSignal()
            // Nothing went: the page says so and shows the vehicle's sensor.
            compare(message("obstaclePageMessage"), LocalStrings.getLocalTextValue("pageNotSentNo"))
            compare(child("sensorBox").currentIndex, shown)
            compare(writes(), [])
            compare(AllSensorListModel.getMR72Sensor(MySerialPort.droneIdProperty), "MR72 Back")
            compare(logged(), [])
        }

        // The ranges are the metadata's, and the page's for the distances, which
        // the metadata gives none; each message names the field and its range.
        function test_validation_data() {
            return [
                { tag: "bit rate 9999", sensor: 1, field: "bitRateField", text: "9999",
                  message: "CAN Bit Rate is incorrect. Please enter a value within [Min 10000 - Max 1000000]." },
                { tag: "proximity maximum 501", sensor: 3, field: "prxMaxField", text: "501",
                  message: "Proximity Maximum is incorrect. Please enter a value within [Min 0 - Max 500]." },
                { tag: "proximity minimum blank", sensor: 3, field: "prxMinField", text: "",
                  message: "Proximity Minimum is incorrect. Please enter a value within [Min 0 - Max 500]." },
                { tag: "minimum 0", sensor: 1, field: "minField", text: "0",
                  message: "Min Distance is incorrect. Please enter a value within [Min 1 - Max 32767]." },
                { tag: "ground clearance 4", sensor: 1, field: "groundField", text: "4",
                  message: "Ground Clearance is incorrect. Please enter a value within [Min 5 - Max 127]." },
                { tag: "avoidance angle 4501", sensor: 1, field: "angleField", text: "4501",
                  message: "Avoidance Angle is incorrect. Please enter a value within [Min 0 - Max 4500]." },
                { tag: "avoidance distance abc", sensor: 1, field: "distanceField", text: "abc",
                  message: "Avoid Distance is incorrect. Please enter a value within [Min 1 - Max 30]." }
            ]
        }

        function test_validation(data) {
            setUpR21Front()
            child("prxMinField").text = "10"
            child("prxMaxField").text = "400"
            choose("sensorBox", data.sensor)
            if (data.sensor === 3)
                choose("proximityBox", 12)
            child(data.field).text = data.text
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), data.message)
            compare(writes(), [])
            compare(logged(), [])
            // The field keeps what was typed.
            compare(child(data.field).text, data.text)
        }

        function test_closedLink() {
            setUpR21Front()
            bench.disconnectVehicle()
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Communication link not established.")
            verify(bench.connectVehicle(vehicleParams))
            compare(writes(), [])
            compare(logged(), [])
        }

        function test_rearActions() {
            open("qrc:/ExternalSensors/R21BackPopup.qml")
            compare(child("pageTitle").text, "Obstacle Avoidance Back Sensor")
            compare(child("proximityBox").count, 12)
            choose("sensorBox", 1)
            choose("proximityBox", 4)
            child("bitRateField").text = "1000000"
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            var sent = writes()
            verify(sent.indexOf("RNGFND3_TYPE=39") >= 0, sent)
            verify(sent.indexOf("RNGFND3_ORIENT=4") >= 0, sent)
            choose("sensorBox", 0)
            choose("proximityBox", 0)
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            compare(logged(), ["R21 Back sensor enable", "Back sensor disable"])
        }

        // The radar at the back on a vehicle whose rear rangefinder is off
        // already: RNGFND3_TYPE 0 is not sent again, and the radar's side is
        // recorded only once the vehicle confirmed the writes.
        function test_rearRadarRecordedOnEcho_data() {
            return [{ tag: "echoed", ignore: false }, { tag: "never echoed", ignore: true }]
        }

        function test_rearRadarRecordedOnEcho(data) {
            bench.disconnectVehicle()
            bench.setEchoWaitMs(300)
            verify(bench.connectVehicle(vehicleParams))
            var drone = "SENSORPAGES_REAR_" + Date.now()
            MySerialPort.droneIdProperty = drone
            if (data.ignore)
                bench.ignoreWrites()
            bench.clearReceived()
            open("qrc:/ExternalSensors/R21BackPopup.qml")
            choose("sensorBox", 2)
            choose("proximityBox", 6)
            child("updateButton").clicked()
            compare(AllSensorListModel.getMR72Sensor(drone), "", "nothing recorded before the vehicle's word")
            var said = message("obstaclePageMessage")
            var sent = writes()
            compare(sent.filter(function(w) { return w.indexOf("RNGFND3_TYPE") === 0 }), [])
            verify(sent.indexOf("PRX1_TYPE=6") >= 0, sent)
            if (data.ignore) {
                verify(said.indexOf("The vehicle did not confirm") === 0, said)
                compare(AllSensorListModel.getMR72Sensor(drone), "")
            } else {
                compare(said, "Parameters are updated successfully.")
                compare(AllSensorListModel.getMR72Sensor(drone), "MR72 Back")
            }
            bench.setEchoWaitMs(2000)
            bench.disconnectVehicle()
        }

        // The radar chosen at the back where the vehicle holds every value
        // already: nothing is sent, so nothing is recorded.
        function test_rearRadarNotRecordedWithoutWrites() {
            bench.disconnectVehicle()
            var params = JSON.parse(JSON.stringify(vehicleParams))
            params["PRX1_TYPE"] = 6
            verify(bench.connectVehicle(params))
            var drone = "SENSORPAGES_SAME_" + Date.now()
            MySerialPort.droneIdProperty = drone
            bench.clearReceived()
            open("qrc:/ExternalSensors/R21BackPopup.qml")
            choose("sensorBox", 2)
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Nothing was changed: nothing was sent to the vehicle.")
            compare(writes(), [])
            compare(AllSensorListModel.getMR72Sensor(drone), "")
            bench.disconnectVehicle()
        }

        // The radar question asked for one vehicle whose link then ended:
        // the next vehicle's messages never answer it, nothing is written
        // to that vehicle and "MR72 Back" is recorded for neither.
        function test_radarQuestionEndsWithItsLink() {
            var first = MySerialPort.droneIdProperty
            AllSensorListModel.storeMR72Sensor(first, "MR72 Front")
            open("qrc:/ExternalSensors/R21BackPopup.qml")
            choose("sensorBox", 2)
            choose("proximityBox", 6)
            child("updateButton").clicked()
            var question = child("radarMoveQuestion")
            tryCompare(question, "opened", true)
            bench.disconnectVehicle()
            question.answerOk()
            question.hide()
            verify(bench.connectVehicle(vehicleParams))
            VehicleTypeManager.currentVehicleType = "QuadCopter"
            var next = "SENSORPAGES_NEXT_" + Date.now()
            MySerialPort.droneIdProperty = next
            bench.clearReceived()
            // A refusal of the next vehicle's page, then its Ok.
            child("bitRateField").text = "9999"
            child("updateButton").clicked()
            var box = child("obstaclePageMessage")
            tryCompare(box, "opened", true)
            verify(box.messageDescription.indexOf("CAN Bit Rate is incorrect") === 0, box.messageDescription)
            box.answerOk()
            tryCompare(box, "opened", false)
            wait(300)
            compare(writes(), [])
            compare(AllSensorListModel.getMR72Sensor(next), "")
            compare(AllSensorListModel.getMR72Sensor(first), "MR72 Front")
            bench.disconnectVehicle()
        }

        // A vehicle without the rear rangefinder's orientation: the rest of
        // the page is written, the orientation is not sent, and the page says
        // what the vehicle took and what it does not have.
        function test_rearWithoutOrientation() {
            var params = {}
            for (var k in vehicleParams)
                if (k !== "RNGFND3_ORIENT")
                    params[k] = vehicleParams[k]
            bench.disconnectVehicle()
            verify(bench.connectVehicle(params))
            bench.clearReceived()
            open("qrc:/ExternalSensors/R21BackPopup.qml")
            choose("sensorBox", 1)
            choose("proximityBox", 4)
            child("bitRateField").text = "1000000"
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"),
                    "Updated: PRX1_TYPE, RNGFND3_TYPE. This vehicle does not have: RNGFND3_ORIENT")
            var sent = writes()
            verify(sent.indexOf("RNGFND3_TYPE=39") >= 0, sent)
            compare(sent.filter(function(w) { return w.indexOf("RNGFND3_ORIENT") === 0 }), [])
            bench.disconnectVehicle()
        }

        function test_frontDisableAndCan() {
            open("qrc:/ExternalSensors/ObsParam.qml")
            compare(child("pageTitle").text, "Obstacle Avoidance Front Sensor")
            choose("sensorBox", 4)
            choose("proximityBox", 4)
            child("bitRateField").text = "1000000"
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            verify(writes().indexOf("RNGFND2_TYPE=37") >= 0)
            bench.clearReceived()
            // No sensor: its type goes to 0 whatever the proximity list says.
            choose("sensorBox", 0)
            child("updateButton").clicked()
            compare(message("obstaclePageMessage"), "Parameters are updated successfully.")
            compare(writes().filter(function(w) { return w.indexOf("RNGFND2_TYPE") === 0 }), ["RNGFND2_TYPE=0"])
            compare(logged(), ["Front CAN sensor enable", "Front sensor disable"])
        }

        function test_altimeterActions() {
            open("qrc:/ExternalSensors/AltimeterES.qml")
            compare(child("orientBox").currentText, "Down")
            choose("typeBox", 5) // NEW_ALTIMETER, on CAN
            choose("canBox", 1)
            child("bitRate1Field").text = "1000000"
            child("bitRate2Field").text = "500000"
            child("updateButton").clicked()
            compare(message("altimeterPageMessage"), "Parameters are updated successfully.")
            var sent = writes()
            verify(sent.indexOf("RNGFND1_TYPE=37") >= 0, sent)
            // Left as the vehicle has it: not written again.
            verify(sent.indexOf("RNGFND1_ORIENT=25") < 0, sent)
            verify(sent.indexOf("CAN_P1_BITRATE=1000000") < 0, sent)
            verify(sent.indexOf("CAN_P2_BITRATE=500000") >= 0, sent)
            compare(AllSensorListModel.getAllSensorParameter("altimeter", "interface"), "CAN 2")
            choose("typeBox", 0)
            child("updateButton").clicked()
            compare(message("altimeterPageMessage"), "Parameters are updated successfully.")
            compare(writes().slice(-1), ["RNGFND1_TYPE=0"])
            compare(logged(), ["Altimeter NEW_ALTIMETER sensor enable", "Altimeter sensor disable"])
        }

        // A type the list has no entry for (the stock analog rangefinder)
        // is said in the vehicle kind's own words and kept; the rest of
        // the page still updates.
        function test_altimeterOfAnotherType() {
            var params = {}
            for (var k in vehicleParams)
                params[k] = vehicleParams[k]
            params["RNGFND1_TYPE"] = 1
            bench.disconnectVehicle()
            verify(bench.connectVehicle(params))
            bench.clearReceived()
            open("qrc:/ExternalSensors/AltimeterES.qml")
            compare(child("typeBox").currentIndex, -1)
            compare(child("typeBox").displayText, "Vehicle: 1 (Analog)")
            child("minField").text = "30"
            child("updateButton").clicked()
            compare(message("altimeterPageMessage"), "Parameters are updated successfully.")
            compare(writes(), ["RNGFND1_MIN_CM=30"])
            bench.disconnectVehicle()
        }

        // The distances state the range they are judged by (the metadata
        // gives none), as every bounded field does.
        function test_altimeterDistancesShowTheirRange() {
            open("qrc:/ExternalSensors/AltimeterES.qml")
            var fields = ["minField", "maxField"]
            for (var i = 0; i < fields.length; ++i) {
                var note = findChild(child(fields[i]), "rectRange")
                compare(note.visible, true, fields[i])
                compare(note.text, "[Min 1 - Max 32767]")
            }
        }

        function test_altimeterValidation() {
            open("qrc:/ExternalSensors/AltimeterES.qml")
            choose("typeBox", 2)
            child("groundField").text = "200"
            child("updateButton").clicked()
            compare(message("altimeterPageMessage"),
                    "Ground Clearance is incorrect. Please enter a value within [Min 5 - Max 127].")
            compare(writes(), [])
        }

        // The GPS page writes the names the vehicle has and only what the
        // operator changed; its serial port is the one the vehicle runs
        // its GPS protocol on.
        function test_gps_data() {
            var serial = { "SERIAL3_BAUD": 57, "SERIAL3_PROTOCOL": 1, "SERIAL4_BAUD": 38, "SERIAL4_PROTOCOL": 1 }
            function vehicle(extra) {
                var params = {}
                for (var k in vehicleParams)
                    params[k] = vehicleParams[k]
                for (var n in serial)
                    params[n] = serial[n]
                for (var e in extra)
                    params[e] = extra[e]
                return params
            }
            var newer = vehicle({ "GPS1_TYPE": 0, "GPS2_TYPE": 0 })
            delete newer["GPS_TYPE"]
            delete newer["GPS_TYPE2"]
            return [
                { tag: "older names", params: vehicle({}), port: -1,
                  picks: [["gps1Box", 2], ["serialBox", 3], ["baudBox", 8], ["protocolBox", 5]],
                  writes: ["GPS_TYPE=2", "SERIAL3_BAUD=115", "SERIAL3_PROTOCOL=5"],
                  asked: "SERIAL3_PROTOCOL = 5 changes serial port 3 from protocol 1 to 5" },
                { tag: "newer names", params: newer, port: -1,
                  picks: [["gps1Box", 2], ["serialBox", 3], ["protocolBox", 5]],
                  writes: ["GPS1_TYPE=2", "SERIAL3_PROTOCOL=5"],
                  asked: "SERIAL3_PROTOCOL = 5 changes serial port 3 from protocol 1 to 5" },
                { tag: "port of the vehicle's gps", params: vehicle({ "SERIAL4_PROTOCOL": 5 }), port: 4,
                  picks: [["gps1Box", 2]],
                  writes: ["GPS_TYPE=2"] },
                // A receiver on the CAN bus chosen: its type is the change
                // (no "nothing was changed"), and it is shown on CAN.
                { tag: "a CAN receiver", params: vehicle({}), port: -1,
                  picks: [["gps1Box", 1 + AllSensorListModel.sensorTable("gps").map(function(t) { return t.code }).indexOf(9)]],
                  writes: ["GPS_TYPE=9"], attached: "CAN" }
            ]
        }

        function test_gps(data) {
            bench.disconnectVehicle()
            verify(bench.connectVehicle(data.params))
            bench.clearReceived()
            open("qrc:/ExternalSensors/GpsESSettings.qml")
            if (data.port >= 0)
                compare(child("serialBox").currentIndex, data.port)
            data.picks.forEach(function(p) { choose(p[0], p[1]) })
            var attached = data.attached !== undefined ? data.attached : "Serial"
            compare(child("gps1InterfaceBox").displayText, attached)
            child("updateButton").clicked()
            if (data.asked !== undefined) {
                // The port's protocol moved (a radio wired there stops being
                // understood): the station's question names it, the one
                // box until it is answered, and its Yes sends it; the
                // page's outcome follows the vehicle's echo.
                verify(WriteEffects.heldQuestion().indexOf(data.asked) === 0, WriteEffects.heldQuestion())
                compare(child("gpsPageMessage").opened, false)
                WriteEffects.sendHeld()
                tryVerify(function() { return writes().length === data.writes.length }, 3000)
            }
            compare(message("gpsPageMessage"), "Parameters are updated successfully.")
            compare(writes(), data.writes)
            var rows = AllSensorListModel.ModelDataList
            compare(rows[0].getSensorName, "GPS1")
            compare(rows[0].getLabel1, attached)
            bench.disconnectVehicle()
        }

        // Where a GPS is attached follows from the vehicle's type (DroneCAN
        // on CAN, the others serial), on the page and in the summary alike:
        // never a choice of the station's shown in its place.
        function test_gpsInterfaceFromType() {
            var params = {}
            for (var k in vehicleParams)
                params[k] = vehicleParams[k]
            params["GPS_TYPE"] = 9
            params["GPS_TYPE2"] = 2
            bench.disconnectVehicle()
            verify(bench.connectVehicle(params))
            open("qrc:/ExternalSensors/GpsESSettings.qml")
            compare(child("gps1InterfaceBox").displayText, "CAN")
            compare(child("gps2InterfaceBox").displayText, "Serial")
            compare(child("gps1InterfaceBox").enabled, false)
            AllSensorListModel.addDroneSensorParamIntoList()
            var rows = AllSensorListModel.ModelDataList
            var shown = rows.filter(function(r) { return r.getSensorName.indexOf("GPS") === 0 })
                            .map(function(r) { return r.getSensorName + "=" + r.getLabel1 })
            compare(shown, ["GPS1=CAN", "GPS2=Serial"])
            bench.disconnectVehicle()
        }

        // The summary of an R21 vehicle; its front switch turned off.
        function test_summary() {
            tables.updateValueInDatabase("PRX1_TYPE", 4)
            tables.updateValueInDatabase("RNGFND2_TYPE", 38)
            tables.updateValueInDatabase("RNGFND2_GNDCLEAR", 15)
            tables.updateValueInDatabase("BATT2_MONITOR", 4)
            open("qrc:/ExternalSensors/SummeryES.qml")
            var card0 = child("sensorCard0")
            compare(findChild(card0, "cardTitle").text, "Flow : Analog V & I")
            // The second monitor's values as the vehicle holds them: no
            // current pin, servo or low voltage of its own, 17 amps per volt.
            var flow = []
            for (var j = 0; j < 5; ++j) {
                var w = findChild(card0, "cardValue" + j)
                flow.push(w.caption + "=" + w.value)
            }
            compare(flow, ["Battery Monitor=Battery 2", "Current Pin=", "Servo Function=", "Amps per volt=17", "Low Voltage="])
            var card1 = child("sensorCard1")
            compare(findChild(card1, "cardTitle").text, "OA : R21 Front")
            var shown = []
            for (var i = 0; i < 4; ++i) {
                var v = findChild(card1, "cardValue" + i)
                shown.push(v.caption + "=" + v.value)
            }
            var index = R21FrontSensor.getR21FCANIndex()
            var can = index === 0 ? "CAN 1" : index === 1 ? "CAN 2" : ""
            compare(shown, ["Ground Clearance=15", "Interface=" + can, "Orientation=Forward", "Proximity Type=4:Rangefinder"])
            var front = child("frontSwitch")
            verify(front.checked)
            compare(child("rearSwitch").checked, false)
            front.checked = false
            front.operatorToggled(false)
            compare(writes(), ["RNGFND2_TYPE=0"])
            loggedOnEcho(["Front sensor disable"])
            compare(AllSensorListModel.ModelDataList.length, 1)
            verify(!front.checked)
        }

        function test_summaryAltimeterOff() {
            tables.updateValueInDatabase("RNGFND1_TYPE", 37)
            open("qrc:/ExternalSensors/SummeryES.qml")
            var sw = child("altimeterSwitch")
            verify(sw.checked)
            sw.checked = false
            sw.operatorToggled(false)
            compare(writes(), ["RNGFND1_TYPE=0"])
            loggedOnEcho(["Altimeter sensor disable"])
            verify(!sw.checked)
        }

        // The summary is the vehicle's word: a switch turned off that the
        // vehicle never took shows its sensor again, with the outcome said;
        // sensor types the station has no name for are listed with the
        // vehicle's number.
        function test_summaryFollowsTheVehicle() {
            var params = {}
            for (var k in vehicleParams)
                params[k] = vehicleParams[k]
            params["RNGFND1_TYPE"] = 19
            bench.disconnectVehicle()
            bench.setEchoWaitMs(300)
            verify(bench.connectVehicle(params))
            bench.ignoreWrites()
            bench.clearReceived()
            open("qrc:/ExternalSensors/SummeryES.qml")
            var sw = child("altimeterSwitch")
            verify(sw.checked)
            sw.checked = false
            sw.operatorToggled(false)
            var said = message("summaryPageMessage")
            bench.setEchoWaitMs(2000)
            verify(said.indexOf("The vehicle did not confirm") === 0, said)
            tryVerify(function() { return sw.checked }, 5000)
            compare(bench.vehicleValue("RNGFND1_TYPE"), 19)
            bench.disconnectVehicle()
        }

        function test_summaryUnnamedTypes() {
            var params = {}
            for (var k in vehicleParams)
                params[k] = vehicleParams[k]
            delete params["GPS_TYPE"]
            params["GPS1_TYPE"] = 24
            params["RNGFND1_TYPE"] = 1
            bench.disconnectVehicle()
            verify(bench.connectVehicle(params))
            open("qrc:/ExternalSensors/SummeryES.qml")
            var titles = []
            for (var i = 0; i < AllSensorListModel.ModelDataList.length; ++i)
                titles.push(findChild(child("sensorCard" + i), "cardTitle").text)
            verify(titles.indexOf("GPS1 : Vehicle: 24") >= 0, titles.join(", "))
            verify(titles.indexOf("Altimeter : Vehicle: 1") >= 0, titles.join(", "))
            verify(child("altimeterSwitch").checked)
            bench.disconnectVehicle()
        }

        function test_summaryIoTechOff() {
            tables.updateValueInDatabase("PRX1_TYPE", 15)
            open("qrc:/ExternalSensors/SummeryES.qml")
            var sw = child("frontSwitch")
            verify(sw.checked)
            sw.checked = false
            sw.operatorToggled(false)
            compare(writes(), ["PRX1_TYPE=0"])
            loggedOnEcho(["IoTech Proximity sensor disable"])
        }

        function test_summaryBackOffAltimeterOn() {
            tables.updateValueInDatabase("PRX1_TYPE", 4)
            tables.updateValueInDatabase("RNGFND3_TYPE", 39)
            open("qrc:/ExternalSensors/SummeryES.qml")
            var rear = child("rearSwitch")
            verify(rear.checked)
            rear.checked = false
            rear.operatorToggled(false)
            compare(writes(), ["RNGFND3_TYPE=0"])
            // The row is written from the echo: the outcome says it came.
            compare(message("summaryPageMessage"), "Parameters are updated successfully.")
            var altimeter = child("altimeterSwitch")
            altimeter.checked = true
            altimeter.operatorToggled(true)
            var popup = child("altimeterPopup")
            tryCompare(popup, "opened", true)
            popup.close()
            // Turning the altimeter on sends nothing, so it logs nothing.
            loggedOnEcho(["Back sensor disable"])
            compare(writes(), ["RNGFND3_TYPE=0"])
        }

        // Turning a sensor on opens its page; nothing is written.
        function test_summarySwitchOnOpensPage() {
            open("qrc:/ExternalSensors/SummeryES.qml")
            var sw = child("rearSwitch")
            sw.checked = true
            sw.operatorToggled(true)
            var popup = child("ObstclePopup")
            tryCompare(popup, "opened", true)
            compare(popup.currentSide, 1)
            popup.close()
            tryCompare(popup, "opened", false)
            verify(!sw.checked)
            compare(writes(), [])
        }

        // Pictures of the pages in both themes, when asked for.
        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            tables.updateValueInDatabase("PRX1_TYPE", 4)
            tables.updateValueInDatabase("RNGFND2_TYPE", 38)
            tables.updateValueInDatabase("RNGFND1_TYPE", 37)
            tables.updateValueInDatabase("BATT2_MONITOR", 4)
            tables.updateValueInDatabase("GPS_TYPE", 2)
            var pages = ["SummeryES", "ObsParam", "R21BackPopup", "AltimeterES", "GpsESSettings"]
            var themes = [false, true]
            for (var t = 0; t < themes.length; ++t) {
                bench.applyTheme(themes[t])
                for (var p = 0; p < pages.length; ++p) {
                    open("qrc:/ExternalSensors/" + pages[p] + ".qml")
                    wait(300)
                    grabImage(stage.parent).save(bench.shotDir() + "/" + pages[p] + "-" + (themes[t] ? "dark" : "light") + ".png")
                    page.destroy()
                }
            }
            bench.applyTheme(false)
        }
    }
}
