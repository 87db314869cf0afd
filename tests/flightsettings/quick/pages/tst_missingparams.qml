import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The settings pages against vehicles that lack their parameters and, as
// stock autopilots, ignore writes of names they do not have: the PX4
// quadrotor of `skyhold-simvehicle --px4` and copters missing some of a
// page's names, over the real back end on TCP. Fields of missing names stay
// empty, one line names them; a page bound to the vehicle's parameters never
// sends them, one that is not still does, and the message claims success
// only for what the vehicle echoed.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "MissingParams"
        when: windowShown

        property var page: null
        readonly property string notConfirmed: "The vehicle did not confirm: "

        readonly property var tuningNames: ["ATC_INPUT_TC", "ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_PIT_P",
            "ATC_RAT_PIT_I", "PSC_ACCZ_P", "PSC_ACCZ_I", "PSC_ACCZ_D", "MOT_SPIN_ARM", "MOT_SPIN_MIN"]
        // The fields' names: a list, switch or choice of a name the vehicle
        // lacks shows no state and is not written (named all the same).
        readonly property var protectFailsafeNames: ["BATT_VLT_OFFSET", "BATT_AMP_OFFSET", "BATT_LOW_VOLT",
            "BATT_CRT_VOLT", "BATT_LOW_MAH", "BATT_CRT_MAH"]
        readonly property var protectChoiceNames: ["BATT_FS_LOW_ACT", "BATT_FS_CRT_ACT", "FS_OPTIONS", "FS_GCS_ENABLE"]
        readonly property var advancedNames: ["ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_RLL_D", "ATC_RAT_RLL_FLTE",
            "ATC_RAT_RLL_FLTD", "ATC_RAT_RLL_FLTT", "ATC_RAT_RLL_IMAX", "ATC_RAT_PIT_P", "ATC_RAT_PIT_I",
            "ATC_RAT_PIT_D", "ATC_RAT_PIT_FLTE", "ATC_RAT_PIT_FLTD", "ATC_RAT_PIT_FLTT", "ATC_RAT_PIT_IMAX",
            "ATC_RAT_YAW_P", "ATC_RAT_YAW_I", "ATC_RAT_YAW_D", "ATC_RAT_YAW_FLTE", "ATC_RAT_YAW_FLTD",
            "ATC_RAT_YAW_FLTT", "ATC_RAT_YAW_IMAX", "PSC_VELZ_P", "PSC_VELZ_I", "PSC_VELZ_D", "PSC_VELZ_FLTE",
            "PSC_VELZ_FLTD", "PSC_VELXY_P", "PSC_VELXY_I", "PSC_VELXY_D", "ATC_ACCEL_P_MAX", "ATC_ACCEL_R_MAX",
            "ATC_ACCEL_Y_MAX", "ACRO_Y_RATE", "ATC_SLEW_YAW", "ATC_RATE_P_MAX", "ATC_RATE_R_MAX", "ATC_RATE_Y_MAX",
            "ATC_ANG_RLL_P", "ATC_ANG_PIT_P", "ATC_ANG_YAW_P", "PSC_POSZ_P", "PSC_POSXY_P", "MOT_THST_EXPO",
            "MOT_BAT_VOLT_MAX", "MOT_BAT_VOLT_MIN", "MOT_SPIN_MAX", "MOT_PWM_MIN", "MOT_PWM_MAX", "MOT_THST_HOVER"]
        readonly property var motorNames: ["MOT_THST_EXPO", "MOT_BAT_VOLT_MAX", "MOT_BAT_VOLT_MIN", "MOT_SPIN_MAX",
            "MOT_PWM_MIN", "MOT_PWM_MAX", "MOT_THST_HOVER"]

        // Each page: its file, the fields a missing parameter leaves empty,
        // how to fill it for an Update, its button and message box, the
        // names the Update writes, the choices it leaves alone (shown with
        // no state, named, not written), and its text for the all-confirmed
        // case.
        function pages() {
            return [
                { tag: "basic tuning", bound: true, url: "qrc:/Tunning/BasicTuning.qml",
                  empty: tuningNames.map(function(n, i) { return "box_" + i }),
                  // Each within the range its box shows (climb P is 0.2 - 1.5).
                  fill: function() { for (var i = 0; i < 10; ++i) child("box_" + i).text = i === 5 ? "0.5" : "0.1" },
                  button: "updateButton", box: "basicTuningPageMessage", written: tuningNames,
                  success: "Basic Tuning parameters updated successfully." },
                { tag: "geofence", bound: true, url: "qrc:/Safety/GeoFence.qml",
                  empty: ["fenceAltitudeField", "fenceRadiusField"],
                  fill: function() {
                      child("fenceAltitudeField").text = "100"
                      child("fenceRadiusField").text = "300"
                  },
                  button: "updateButton", box: "geoFencePageMessage",
                  written: ["FENCE_ALT_MAX", "FENCE_RADIUS"],
                  choices: { "fenceSwitch": "FENCE_ENABLE", "fenceActionBox": "FENCE_ACTION" },
                  success: "Parameters are sent to device" },
                { tag: "protect failsafe", bound: true, url: "qrc:/Safety/Protect.qml",
                  empty: ["lowVoltField", "criticalVoltField", "lowMahField", "criticalMahField", "voltOffsetField",
                          "ampOffsetField", "landSpeedField", "multiplierField", "ampsPerVoltField"],
                  fill: function() {
                      var fields = ["lowVoltField", "criticalVoltField", "lowMahField", "criticalMahField",
                                    "voltOffsetField", "ampOffsetField"]
                      for (var i = 0; i < fields.length; ++i)
                          child(fields[i]).text = "1"
                  },
                  button: "updateFailsafeButton", box: "protectPageMessage", written: protectFailsafeNames,
                  choices: { "lowActionBox": "BATT_FS_LOW_ACT", "criticalActionBox": "BATT_FS_CRT_ACT",
                             "gcsActionBox": "FS_GCS_ENABLE" },
                  // No option of FS_OPTIONS is offered, yet the name is said.
                  absent: { "option_1": "FS_OPTIONS" },
                  success: "Parameters are sent to device" },
                { tag: "protect return", bound: true, url: "qrc:/Safety/Protect.qml",
                  empty: ["returnAltitudeField", "landSpeedField"],
                  fill: function() {
                      child("landSpeedField").text = "50"
                  },
                  button: "updateReturnButton", box: "protectPageMessage", written: ["LAND_SPEED"],
                  choices: { "specificAltitudeChoice": "RTL_ALT", "currentAltitudeChoice": "RTL_ALT" },
                  success: "Parameters are sent to device" },
                { tag: "power", bound: true, url: "qrc:/Safety/BatteryPowerSetup.qml", empty: ["capacityField"],
                  fill: function() {
                      child("capacityField").text = "5000"
                  },
                  button: "updateButton", box: "powerPageMessage", written: ["BATT_CAPACITY"],
                  choices: { "monitorBox": "BATT_MONITOR" },
                  success: "Parameters are sent to device" },
                { tag: "other parameters", bound: true, url: "qrc:/AdSafety/OtherParams.qml",
                  empty: ["field_LOIT_SPEED", "field_WPNAV_SPEED_UP", "field_AVOID_DIST_MAX", "field_AVOID_MARGIN"],
                  fill: function() {
                      child("field_LOIT_SPEED").text = "500"
                      child("field_AVOID_DIST_MAX").text = "5"
                      child("field_AVOID_MARGIN").text = "2"
                  },
                  button: "updateButton", box: "otherParamsPageMessage",
                  written: ["LOIT_SPEED", "AVOID_DIST_MAX", "AVOID_MARGIN"],
                  choices: { "switch_FS_CRASH_CHECK": "FS_CRASH_CHECK", "switch_TERRAIN_ENABLE": "TERRAIN_ENABLE",
                             "yawBehaviourBox": "WP_YAW_BEHAVIOR" },
                  success: "Parameters are sent to device" },
                { tag: "advanced tuning", bound: true, url: "qrc:/Tunning/AdvanceTuning.qml",
                  empty: advancedNames.map(function(n) { return "field_" + n }),
                  // Each at the lowest of its range.
                  fill: function() {
                      for (var i = 0; i < page.steps.length; ++i) {
                          var field = child("field_" + page.steps[i][0])
                          field.text = String(field.lowest)
                      }
                  },
                  button: "updateButton", box: "advanceTuningPageMessage", written: advancedNames,
                  success: "Parameters are sent to device" },
                { tag: "autotune", bound: true, url: "qrc:/Tunning/AutoTuning.qml", empty: ["tuneMinField", "tuneMaxField"],
                  fill: function() {
                      child("tuneMinField").text = "0"
                      child("tuneMaxField").text = "1"
                  },
                  button: "updateButton", box: "autoTuningPageMessage",
                  written: ["TUNE_MIN", "TUNE_MAX"],
                  choices: { "rollBox": "AUTOTUNE_AXES", "tuningOptionBox": "TUNE" },
                  success: "Parameters are sent to device" },
                { tag: "motor advanced", bound: true, url: "qrc:/Base/MotorTestFail/MotorAdvanced.qml",
                  empty: motorNames.map(function(n) { return "field_" + n }),
                  fill: function() {
                      var values = ["0.65", "25.2", "19.8", "0.95", "1000", "2000", "0.35"]
                      for (var i = 0; i < motorNames.length; ++i)
                          child("field_" + motorNames[i]).text = values[i]
                  },
                  button: "updateButton", box: "motorAdvancedPageMessage", written: motorNames,
                  success: "Other parameters settings updated successfully." },
                { tag: "sprayer", bound: true, url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
                  empty: ["pumpMinField", "pumpMaxField", "spinnerMinField", "spinnerMaxField", "spinnerField",
                          "speedMinField", "ampsField"],
                  fill: function() {
                      var values = { "pumpMinField": "1000", "pumpMaxField": "2000", "spinnerMinField": "1000",
                                     "spinnerMaxField": "2000", "spinnerField": "1500", "speedMinField": "0" }
                      for (var name in values)
                          child(name).text = values[name]
                  },
                  button: "updateButton", box: "sprayerPageMessage",
                  written: ["SERVO9_MIN", "SERVO9_MAX", "SERVO10_MIN", "SERVO10_MAX", "SPRAY_SPINNER",
                            "SPRAY_SPEED_MIN"],
                  choices: { "enableSwitch": "SPRAY_ENABLE", "pumpSwitch": "SERVO9_FUNCTION",
                             "spinnerSwitch": "SERVO10_FUNCTION", "sprayerChannelBox": "RC1_OPTION" },
                  success: "Parameters are sent to device" }
            ]
        }

        // Pages whose fields a missing parameter leaves empty, and the
        // names their line gives.
        function shownPages() {
            return [
                { tag: "altimeter", url: "qrc:/ExternalSensors/AltimeterES.qml",
                  empty: ["bitRate1Field", "bitRate2Field", "groundField", "minField", "maxField"],
                  names: ["CAN_P1_BITRATE", "CAN_P2_BITRATE", "RNGFND1_GNDCLEAR", "RNGFND1_MIN_CM", "RNGFND1_MAX_CM",
                          "RNGFND1_TYPE", "RNGFND1_ORIENT"],
                  noEntry: ["typeBox", "orientBox"] },
                { tag: "obstacle front", url: "qrc:/ExternalSensors/ObsParam.qml",
                  empty: ["prxMinField", "prxMaxField", "msgIdField", "msgByteField", "minField", "maxField",
                          "groundField", "angleField", "distanceField", "marginField"],
                  names: ["PRX1_MIN", "PRX1_MAX", "RNGFND2_MSGID", "RNGFND2_MSGBYTE", "RNGFND2_MIN_CM",
                          "RNGFND2_MAX_CM", "RNGFND2_GNDCLEAR", "AVOID_ANGLE_MAX", "AVOID_DIST_MAX", "AVOID_MARGIN"] },
                { tag: "obstacle rear", url: "qrc:/ExternalSensors/R21BackPopup.qml",
                  empty: ["minField", "maxField", "groundField"],
                  names: ["RNGFND3_MIN_CM", "RNGFND3_MAX_CM", "RNGFND3_GNDCLEAR"] }
            ]
        }

        function cleanupTestCase() {
            // The other page suites connect a vehicle of their own.
            bench.disconnectVehicle()
        }

        function makePage(url) {
            var component = Qt.createComponent(url)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            if (page.refresh)
                page.refresh()
            bench.clearReceived()
        }

        function child(name) {
            return Waits.child(testCase, page, name, 2)
        }

        function message(box) {
            var dialog = child(box)
            tryCompare(dialog, "opened", true, 10000)
            var text = dialog.messageDescription
            dialog.hide()
            return text
        }

        function sentNames() {
            return bench.paramSets().map(function(p) { return p.name })
        }

        function test_px4_data() {
            return pages()
        }

        function test_px4(data) {
            verify(bench.connectPx4Vehicle())
            makePage(data.url)
            for (var i = 0; i < data.empty.length; ++i)
                compare(child(data.empty[i]).text, "", data.empty[i])
            var line = child("missingParamsLine")
            verify(line.visible)
            verify(line.text.indexOf("This vehicle does not have: ") === 0, line.text)
            for (var n = 0; n < data.written.length; ++n)
                verify(line.text.indexOf(data.written[n]) >= 0, data.written[n])

            // Its choices show no state, cannot be changed, and are named.
            var choices = data.choices || {}
            for (var c in choices) {
                verify(!child(c).enabled, c)
                if (child(c).currentIndex !== undefined)
                    compare(child(c).currentIndex, -1, c)
                else if (child(c).unknown !== undefined)
                    verify(child(c).unknown, c)
                else
                    verify(!child(c).checked, c)
                verify(line.text.indexOf(choices[c]) >= 0, choices[c])
            }
            var absent = data.absent || {}
            for (var a in absent) {
                compare(findChild(page, a), null, a)
                verify(line.text.indexOf(absent[a]) >= 0, absent[a])
            }

            data.fill()
            child(data.button).clicked()
            var said = message(data.box)
            var sent = sentNames()
            if (data.bound) {
                // Controls bound to names the vehicle lacks take no typing
                // and are neither judged nor sent: nothing goes out, and
                // the page says so.
                compare(sent, [])
                compare(said, "Nothing was changed: nothing was sent to the vehicle.")
                // Their fields are closed to typing (the fill above is no
                // operator's: a person cannot type into them).
                for (var k = 0; k < data.empty.length; ++k)
                    verify(!child(data.empty[k]).field.enabled, data.empty[k])
                return
            }
            // Update still sends what it sends; nothing of it is called done.
            for (var w = 0; w < data.written.length; ++w) {
                verify(sent.indexOf(data.written[w]) >= 0, data.written[w])
                verify(said.indexOf(data.written[w]) >= 0, said)
            }
            for (var d in choices)
                verify(sent.indexOf(choices[d]) < 0, choices[d])
            verify(said.indexOf(notConfirmed) === 0, said)
            verify(said.indexOf("Updated") < 0, said)
            verify(said !== data.success)

            // What the page wrote is still no value of this vehicle.
            page.refresh()
            for (var e = 0; e < data.empty.length; ++e)
                compare(child(data.empty[e]).text, "", data.empty[e])
        }

        function test_px4Shown_data() {
            return shownPages()
        }

        function test_px4Shown(data) {
            verify(bench.connectPx4Vehicle())
            makePage(data.url)
            for (var i = 0; i < data.empty.length; ++i)
                compare(child(data.empty[i]).text, "", data.empty[i])
            var line = child("missingParamsLine")
            verify(line.visible)
            verify(line.text.indexOf("This vehicle does not have: ") === 0, line.text)
            for (var n = 0; n < data.names.length; ++n)
                verify(line.text.indexOf(data.names[n]) >= 0, data.names[n])
            var lists = data.noEntry || []
            for (var b = 0; b < lists.length; ++b) {
                compare(child(lists[b]).currentIndex, -1, lists[b])
                compare(child(lists[b]).displayText, "", lists[b])
            }
        }

        // Pages built on ArduPilot's frames and modes say so for a PX4
        // vehicle, instead of an empty list or a stale state.
        function test_px4NotAvailable_data() {
            return [
                { tag: "frame page", url: "qrc:/Base/AirFrame/AirFrame.qml", item: "vehicleTypeLabel",
                  text: "Not available for this vehicle" },
                // No chooser of ArduPilot's modes: the line names the
                // vehicle's own mode, one outside PX4's table by its number.
                { tag: "fly view modes", url: "qrc:/Flyview/Flyview.qml", item: "flightModeNotAvailable",
                  text: "Flight Mode: Mode 0" },
                { tag: "motor test", url: "qrc:/Base/MotorTestFail/motorTestFile.qml", item: "motorHint",
                  text: "Not available for this vehicle" }
            ]
        }

        function test_px4NotAvailable(data) {
            verify(bench.connectPx4Vehicle())
            makePage(data.url)
            var shown = child(data.item)
            tryCompare(shown, "visible", true)
            tryCompare(shown, "text", data.text)
            // A copter again: the page's own content comes back.
            verify(bench.connectStrictVehicle({ "FRAME_CLASS": 1, "FRAME_TYPE": 1 }))
            tryVerify(function() { return !shown.visible || shown.text !== data.text })
        }

        // A copter with some of a page's names: those it has are reported
        // done, the others named, and their fields left empty.
        function test_partialCopter_data() {
            return [
                { tag: "geofence", url: "qrc:/Safety/GeoFence.qml",
                  params: { "FENCE_ENABLE": 0, "FENCE_ACTION": 1 },
                  filled: { "fenceAltitudeField": "100", "fenceRadiusField": "300" },
                  empty: ["fenceAltitudeField", "fenceRadiusField"], button: "updateButton", box: "geoFencePageMessage",
                  line: "This vehicle does not have: FENCE_ALT_MAX, FENCE_RADIUS",
                  // Only the action was changed; the missing names are not sent.
                  said: "Parameters are sent to device", sent: ["FENCE_ACTION"] },
                { tag: "basic tuning", url: "qrc:/Tunning/BasicTuning.qml",
                  params: { "ATC_INPUT_TC": 0.15, "ATC_RAT_RLL_P": 0.135, "ATC_RAT_RLL_I": 0.135,
                            "ATC_RAT_PIT_P": 0.135, "ATC_RAT_PIT_I": 0.135, "PSC_ACCZ_P": 0.5, "PSC_ACCZ_I": 1,
                            "PSC_ACCZ_D": 0 },
                  filled: { "box_0": "0.2", "box_1": "0.1", "box_2": "0.1", "box_3": "0.1", "box_4": "0.1",
                            "box_5": "0.5", "box_6": "1", "box_7": "0", "box_8": "0.1", "box_9": "0.15" },
                  empty: ["box_8", "box_9"], button: "updateButton", box: "basicTuningPageMessage",
                  line: "This vehicle does not have: MOT_SPIN_ARM, MOT_SPIN_MIN",
                  // Boxes 5 to 7 hold the vehicle's own values; the missing names are not sent.
                  said: "Basic Tuning parameters updated successfully.",
                  sent: ["ATC_INPUT_TC", "ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_PIT_P", "ATC_RAT_PIT_I"] }
            ]
        }

        function test_partialCopter(data) {
            verify(bench.connectStrictVehicle(data.params))
            makePage(data.url)
            for (var i = 0; i < data.empty.length; ++i)
                compare(child(data.empty[i]).text, "", data.empty[i])
            compare(child("missingParamsLine").text, data.line)
            if (data.url.indexOf("GeoFence") >= 0) {
                // The change that sets the stage: report only, with the
                // operator's yes to its question.
                WriteEffects.consent("FENCE_ACTION", 0)
                child("fenceActionBox").currentIndex = 0
            }
            for (var name in data.filled)
                child(name).text = data.filled[name]
            child(data.button).clicked()
            compare(message(data.box), data.said)
            compare(sentNames(), data.sent)
        }

        // The pages as a PX4 vehicle leaves them, in both themes and at two
        // screen sizes, for a person to look at.
        function test_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            verify(bench.connectPx4Vehicle())
            var urls = { "basictuning": "qrc:/Tunning/BasicTuning.qml", "protect": "qrc:/Safety/Protect.qml",
                         "geofence": "qrc:/Safety/GeoFence.qml", "power": "qrc:/Safety/BatteryPowerSetup.qml",
                         "otherparams": "qrc:/AdSafety/OtherParams.qml", "frame": "qrc:/Base/AirFrame/AirFrame.qml",
                         "flyview": "qrc:/Flyview/Flyview.qml", "advancetuning": "qrc:/Tunning/AdvanceTuning.qml",
                         "autotuning": "qrc:/Tunning/AutoTuning.qml",
                         "motoradvanced": "qrc:/Base/MotorTestFail/MotorAdvanced.qml",
                         "sprayer": "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
                         "altimeter": "qrc:/ExternalSensors/AltimeterES.qml",
                         "obstaclefront": "qrc:/ExternalSensors/ObsParam.qml",
                         "motortest": "qrc:/Base/MotorTestFail/motorTestFile.qml" }
            var sizes = [[1920, 1080], [1366, 768]]
            for (var s = 0; s < sizes.length; ++s) {
                stage.width = sizes[s][0]
                stage.height = sizes[s][1]
                for (var t = 0; t < 2; ++t) {
                    bench.applyTheme(t === 1)
                    for (var name in urls) {
                        makePage(urls[name])
                        wait(300)
                        grabImage(stage).save(bench.shotDir() + "/px4-" + name + "-" + sizes[s][0] + "-"
                                              + (t === 1 ? "dark" : "light") + ".png")
                        page.destroy()
                    }
                }
            }
            bench.applyTheme(false)
            stage.width = 1280
            stage.height = 800
        }

        // Every name there and echoed: the page's own text, as before.
        function test_allConfirmed() {
            verify(bench.connectStrictVehicle({ "FENCE_ENABLE": 0, "FENCE_ACTION": 1, "FENCE_ALT_MAX": 100,
                                                "FENCE_RADIUS": 300 }))
            makePage("qrc:/Safety/GeoFence.qml")
            verify(!child("missingParamsLine").visible)
            child("fenceRadiusField").text = "400"
            child("updateButton").clicked()
            compare(message("geoFencePageMessage"), "Parameters are sent to device")
        }
    }
}
