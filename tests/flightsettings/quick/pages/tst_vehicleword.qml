import QtQuick 2.15
import QtTest 1.15
import SerialPortLib 1.0
import "qrc:/GenericComp"
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// The settings pages say and send the vehicle's word, over the real back end
// and the simulated vehicle on TCP: what goes out is the number the field's
// check read, a whole field refuses a fraction, a choice that cannot show
// the vehicle's value says so and leaves it, the vehicle's own values pass
// Update on a stock copter (whose success text still comes), a vehicle that
// never echoes gets no success, and each battery failsafe action has one
// meaning.
Item {
    id: stage
    width: 1280
    height: 800

    StationCase {
        id: testCase
        name: "VehicleWord"
        when: windowShown

        property var page: null
        // The stock copter's download is long: its cases share one link.
        property bool stockConnected: false
        readonly property string notConfirmed: "The vehicle did not confirm: "

        // A case that took the vehicle for a type leaves none behind.
        function cleanup() {
            bench.setVehicleType("")
        }

        function cleanupTestCase() {
            // The other page suites connect a vehicle of their own.
            bench.disconnectVehicle()
            bench.setEchoWaitMs(2000)
        }

        function connect(how, params) {
            stockConnected = false
            return bench[how](params)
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

        function sent() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function sentNames() {
            return bench.paramSets().map(function(p) { return p.name })
        }

        // The number the field's check accepted is the number sent.
        // The frame page names the connected vehicle's type, and none once
        // its link ended.
        function test_frameTypeGoesWithTheLink() {
            verify(connect("connectVehicle", { "FRAME_CLASS": 1, "FRAME_TYPE": 1 }))
            bench.setVehicleType("QuadCopter")
            makePage("qrc:/Base/AirFrame/AirFrame.qml")
            var label = child("vehicleTypeLabel")
            compare(label.text, "QuadCopter")
            bench.disconnectVehicle()
            tryCompare(label, "text", "Vehicle type not known yet: connect and download the parameters.")
        }

        function test_typedNumberSent_data() {
            return [
                { tag: "5e3", typed: "5e3", value: 5000 },
                { tag: "5.2e3", typed: "5.2e3", value: 5200 },
                { tag: ".5e4", typed: ".5e4", value: 5000 },
                { tag: "blanks around", typed: " 4200 ", value: 4200 }
            ]
        }

        function test_typedNumberSent(data) {
            verify(connect("connectVehicle", { "BATT_MONITOR": 4, "BATT_CAPACITY": 3300 }))
            makePage("qrc:/Safety/BatteryPowerSetup.qml")
            child("capacityField").text = data.typed
            child("updateButton").clicked()
            compare(message("powerPageMessage"), "Parameters are sent to device")
            // The monitor was not touched: only the capacity goes out.
            compare(sent(), ["BATT_CAPACITY=" + data.value])
        }

        // A whole-number field refuses a fraction: nothing goes out.
        function test_wholeRefusesFraction() {
            verify(connect("connectVehicle", { "BATT_MONITOR": 4, "BATT_CAPACITY": 3300 }))
            makePage("qrc:/Safety/BatteryPowerSetup.qml")
            child("capacityField").text = "5000.5"
            child("updateButton").clicked()
            verify(message("powerPageMessage").indexOf("Battery Capacity") === 0)
            compare(sent(), [])
        }

        // A value the list or switch has no entry for is said, and an Update
        // that changed something else leaves it as the vehicle has it.
        function test_unlistedChoiceKept_data() {
            return [
                { tag: "fence action 9", url: "qrc:/Safety/GeoFence.qml",
                  params: { "FENCE_ENABLE": 1, "FENCE_ACTION": 9, "FENCE_ALT_MAX": 100, "FENCE_RADIUS": 300 },
                  box: "fenceActionBox", shows: "Vehicle: 9", edit: { "fenceRadiusField": "350" },
                  button: "updateButton", dialog: "geoFencePageMessage", kept: "FENCE_ACTION",
                  sent: ["FENCE_RADIUS=350"] },
                // The documentation's meaning; a capacity-only Update leaves it.
                { tag: "battery monitor 13", url: "qrc:/Safety/BatteryPowerSetup.qml",
                  params: { "BATT_MONITOR": 13, "BATT_CAPACITY": 3300 }, vehicleType: "QuadCopter",
                  box: "monitorBox", shows: "Vehicle: 13 (SMBUS-SUI3)", edit: { "capacityField": "5000" },
                  button: "updateButton", dialog: "powerPageMessage", kept: "BATT_MONITOR",
                  sent: ["BATT_CAPACITY=5000"] },
                { tag: "battery action terminate", url: "qrc:/Safety/Protect.qml",
                  params: { "BATT_FS_LOW_ACT": 5, "BATT_FS_CRT_ACT": 1, "BATT_LOW_VOLT": 10.5, "BATT_CRT_VOLT": 10,
                            "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0, "BATT_VLT_OFFSET": 0, "BATT_AMP_OFFSET": 0,
                            // Bit 64 is an option no page shows: it stays.
                            "FS_OPTIONS": 80, "FS_GCS_ENABLE": 1, "RTL_ALT": 1500, "LAND_SPEED": 50,
                            "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17 },
                  box: "lowActionBox", shows: "Vehicle: 5 (Terminate)", edit: { "lowVoltField": "10.6" },
                  button: "updateFailsafeButton", dialog: "protectPageMessage", kept: "BATT_FS_LOW_ACT",
                  sent: ["BATT_LOW_VOLT=10.6"] },
                { tag: "pump output of a motor", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
                  params: { "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 33, "SERVO10_FUNCTION": 23, "SERVO9_MIN": 1100,
                            "SERVO9_MAX": 1900, "SERVO10_MIN": 1100, "SERVO10_MAX": 1900, "SPRAY_SPINNER": 1500,
                            "SPRAY_SPEED_MIN": 100, "BATT2_AMP_PERVLT": 17 },
                  toggle: "pumpSwitch", shows: "Vehicle: 33", edit: { "pumpMinField": "1000" },
                  button: "updateButton", dialog: "sprayerPageMessage", kept: "SERVO9_FUNCTION",
                  sent: ["SERVO9_MIN=1000"] }
            ]
        }

        function test_unlistedChoiceKept(data) {
            verify(connect("connectVehicle", data.params))
            if (data.vehicleType)
                bench.setVehicleType(data.vehicleType)
            makePage(data.url)
            if (data.box) {
                compare(child(data.box).currentIndex, -1)
                compare(child(data.box).displayText, data.shows)
            } else {
                verify(child(data.toggle).unknown)
                verify(child(data.toggle).enabled)
                var label = child(data.toggle).contentItem.text
                verify(label.indexOf(data.shows) > 0, label)
            }
            for (var name in data.edit)
                child(name).text = data.edit[name]
            child(data.button).clicked()
            compare(message(data.dialog), "Parameters are sent to device")
            var out = sent().filter(function(s) { return s.indexOf("RC") !== 0 })
            compare(out, data.sent)
            verify(sentNames().indexOf(data.kept) < 0)
        }

        // A fraction typed for a parameter the vehicle holds as an integer is
        // refused in words that say so, whatever the page's own range; nothing
        // goes out.
        function test_wholeForIntegerParam_data() {
            return [
                { tag: "return altitude INT32", url: "qrc:/Safety/Protect.qml",
                  params: { "RTL_ALT": { value: 1500, type: 6 }, "LAND_SPEED": 50 },
                  choose: "specificAltitudeChoice", field: "returnAltitudeField", text: "1500.5",
                  button: "updateReturnButton", dialog: "protectPageMessage" },
                { tag: "motor PWM INT16", url: "qrc:/Tunning/AdvanceTuning.qml",
                  params: { "MOT_PWM_MIN": { value: 1000, type: 4 }, "MOT_PWM_MAX": { value: 2000, type: 4 } },
                  field: "field_MOT_PWM_MIN", text: "1100.7", button: "updateButton",
                  dialog: "advanceTuningPageMessage" }
            ]
        }

        function test_wholeForIntegerParam(data) {
            verify(connect("connectVehicle", data.params))
            makePage(data.url)
            if (data.choose)
                child(data.choose).checked = true
            child(data.field).text = data.text
            child(data.button).clicked()
            var said = message(data.dialog)
            verify(said.indexOf("whole number") >= 0, said)
            verify(said.indexOf(data.text) >= 0, said)
            compare(sent(), [])
        }

        // Bits of a bitmask no box shows stay as the vehicle has them: yaw D
        // (8) of AUTOTUNE_AXES 15 is kept when yaw is unticked.
        function test_bitsKept() {
            verify(connect("connectVehicle", { "AUTOTUNE_AXES": 15, "TUNE": 0, "TUNE_MIN": 0, "TUNE_MAX": 1 }))
            makePage("qrc:/Tunning/AutoTuning.qml")
            verify(child("rollBox").checked && child("pitchBox").checked && child("yawBox").checked)
            child("yawBox").checked = false
            child("updateButton").clicked()
            compare(message("autoTuningPageMessage"), "Parameters are sent to device")
            compare(sent(), ["AUTOTUNE_AXES=11"])
        }

        // The operator's pick replaces the vehicle's unlisted value.
        function test_unlistedChoicePicked() {
            verify(connect("connectVehicle", { "FENCE_ENABLE": 1, "FENCE_ACTION": 9, "FENCE_ALT_MAX": 100,
                                          "FENCE_RADIUS": 300 }))
            makePage("qrc:/Safety/GeoFence.qml")
            var box = child("fenceActionBox")
            box.currentIndex = 1
            box.activated(1)
            compare(box.displayText, "RTL or Land")
            child("updateButton").clicked()
            compare(message("geoFencePageMessage"), "Parameters are sent to device")
            verify(sent().indexOf("FENCE_ACTION=1") >= 0)
        }

        // Untouched pages on the autopilot's own defaults: the vehicle's
        // values are not refused (PSC_VELZ_I 0 lies below the 0.02 that
        // advanced tuning offers) and the page's own success text comes. A
        // page whose controls follow the vehicle (bound) sends nothing at
        // all; one that still writes its whole set sends it back exactly,
        // and its text waits for the echoes.
        function test_stockCopterUntouched_data() {
            return [
                { tag: "advanced tuning", url: "qrc:/Tunning/AdvanceTuning.qml", button: "updateButton",
                  dialog: "advanceTuningPageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "basic tuning", url: "qrc:/Tunning/BasicTuning.qml", button: "updateButton",
                  dialog: "basicTuningPageMessage", success: "Basic Tuning parameters updated successfully.",
                  bound: true },
                { tag: "motor advanced", url: "qrc:/Base/MotorTestFail/MotorAdvanced.qml", button: "updateButton",
                  dialog: "motorAdvancedPageMessage", success: "Other parameters settings updated successfully.",
                  bound: true },
                { tag: "protect failsafe", url: "qrc:/Safety/Protect.qml", button: "updateFailsafeButton",
                  dialog: "protectPageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "protect return", url: "qrc:/Safety/Protect.qml", button: "updateReturnButton",
                  dialog: "protectPageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "protect voltage", url: "qrc:/Safety/Protect.qml", button: "updateVoltageButton",
                  dialog: "protectPageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "geofence", url: "qrc:/Safety/GeoFence.qml", button: "updateButton",
                  dialog: "geoFencePageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "power", url: "qrc:/Safety/BatteryPowerSetup.qml", button: "updateButton",
                  dialog: "powerPageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "other parameters", url: "qrc:/AdSafety/OtherParams.qml", button: "updateButton",
                  dialog: "otherParamsPageMessage", success: "Parameters are sent to device", bound: true },
                { tag: "autotune", url: "qrc:/Tunning/AutoTuning.qml", button: "updateButton",
                  dialog: "autoTuningPageMessage", success: "Parameters are sent to device", bound: true }
            ]
        }

        function test_stockCopterUntouched(data) {
            if (!bench.stockCopterAvailable())
                skip("the stock copter's parameter file is not in the shared test data")
            if (!stockConnected || !MySerialPort.isSerialPortOpen())
                verify(bench.connectStockCopter())
            stockConnected = true
            makePage(data.url)
            child(data.button).clicked()
            compare(message(data.dialog), data.bound ? "Nothing was changed: nothing was sent to the vehicle."
                                                     : data.success)
            if (data.bound)
                compare(bench.paramSets(), [])
            else
                verify(bench.paramSets().length > 0)
        }

        // A vehicle that holds every name but never echoes: no success text,
        // the message names what was not confirmed.
        function test_neverEchoes_data() {
            return [
                { tag: "geofence", url: "qrc:/Safety/GeoFence.qml", button: "updateButton",
                  dialog: "geoFencePageMessage",
                  params: { "FENCE_ENABLE": 1, "FENCE_ACTION": 1, "FENCE_ALT_MAX": 100, "FENCE_RADIUS": 300 },
                  edit: { "fenceAltitudeField": "120", "fenceRadiusField": "350" },
                  names: ["FENCE_ALT_MAX", "FENCE_RADIUS"] },
                { tag: "power", url: "qrc:/Safety/BatteryPowerSetup.qml", button: "updateButton",
                  dialog: "powerPageMessage", params: { "BATT_MONITOR": 4, "BATT_CAPACITY": 3300 },
                  edit: { "capacityField": "3400" }, names: ["BATT_CAPACITY"] },
                { tag: "motor advanced", url: "qrc:/Base/MotorTestFail/MotorAdvanced.qml", button: "updateButton",
                  dialog: "motorAdvancedPageMessage",
                  params: { "MOT_THST_EXPO": 0.65, "MOT_BAT_VOLT_MAX": 25.2, "MOT_BAT_VOLT_MIN": 19.8,
                            "MOT_SPIN_MAX": 0.95, "MOT_PWM_MIN": 1000, "MOT_PWM_MAX": 2000, "MOT_THST_HOVER": 0.35 },
                  edit: { "field_MOT_SPIN_MAX": "0.9", "field_MOT_PWM_MIN": "1100" },
                  names: ["MOT_SPIN_MAX", "MOT_PWM_MIN"] }
            ]
        }

        function test_neverEchoes(data) {
            bench.setEchoWaitMs(300)
            verify(connect("connectSilentVehicle", data.params))
            makePage(data.url)
            for (var field in data.edit)
                child(field).text = data.edit[field]
            child(data.button).clicked()
            var said = message(data.dialog)
            bench.setEchoWaitMs(2000)
            verify(said.indexOf(notConfirmed) === 0, said)
            var names = data.names !== undefined ? data.names : Object.keys(data.params)
            names.forEach(function(name) { verify(said.indexOf(name) >= 0, name) })
            verify(bench.paramSets().length > 0)
        }

        // Fields show their range under them: the page's for a name the
        // metadata gives none, the metadata's (the vehicle's type's, for a
        // name it reported) otherwise.
        function test_rangesShown_data() {
            return [
                { tag: "protect low volts", url: "qrc:/Safety/Protect.qml", field: "lowVoltField", range: "[Min 0 - Max 53]" },
                { tag: "protect critical mAh", url: "qrc:/Safety/Protect.qml", field: "criticalMahField",
                  range: "[Min 0 - Max 1000000]" },
                { tag: "protect volt offset", url: "qrc:/Safety/Protect.qml", field: "voltOffsetField",
                  range: "[Min -53 - Max 53]" },
                { tag: "sprayer pump min", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
                  field: "pumpMinField", range: "[Min 800 - Max 2200]", params: { "SERVO9_MIN": 1100 } },
                { tag: "sprayer speed", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
                  field: "speedMinField", range: "[Min 0 - Max 1000]", params: { "SPRAY_SPEED_MIN": 100 } }
            ]
        }

        function test_rangesShown(data) {
            if (data.params !== undefined) {
                verify(connect("connectVehicle", data.params))
                bench.setVehicleType("QuadCopter")
            } else if (!MySerialPort.isSerialPortOpen()) {
                verify(connect("connectVehicle", {}))
            }
            makePage(data.url)
            var range = findChild(child(data.field), "rectRange")
            verify(range.visible)
            compare(range.text, data.range)
        }

        // One meaning per battery failsafe value: the vehicle kind's
        // documentation's, on Protect and where the dashboard reads it.
        function test_batteryActionMeaning_data() {
            return [
                { tag: "1 land", value: 1, text: "Land" },
                { tag: "2 return", value: 2, text: "RTL" },
                { tag: "3", value: 3, text: "SmartRTL or RTL" },
                { tag: "4", value: 4, text: "SmartRTL or Land" }
            ]
        }

        function test_batteryActionMeaning(data) {
            verify(connect("connectVehicle", { "BATT_FS_LOW_ACT": data.value, "BATT_FS_CRT_ACT": data.value }))
            makePage("qrc:/Safety/Protect.qml")
            compare(child("lowActionBox").displayText, data.text)
            compare(child("criticalActionBox").displayText, data.text)
            compare(FailsafeActions.actionText("BATT_FS_LOW_ACT", data.value), data.text)
        }

        // The pages with values they cannot show, in both themes and at two
        // screen sizes, for a person to look at.
        function test_zz_shot() {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            verify(connect("connectVehicle", {
                "FENCE_ENABLE": 3, "FENCE_ACTION": 9, "FENCE_ALT_MAX": 100, "FENCE_RADIUS": 300,
                "BATT_FS_LOW_ACT": 5, "BATT_FS_CRT_ACT": 7, "BATT_LOW_VOLT": 10.5, "BATT_CRT_VOLT": 10,
                "BATT_LOW_MAH": 0, "BATT_CRT_MAH": 0, "BATT_VLT_OFFSET": 0, "BATT_AMP_OFFSET": 0, "FS_GCS_ENABLE": 9,
                "RTL_ALT": 1500, "LAND_SPEED": 50, "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17,
                "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 33, "SERVO10_FUNCTION": 23, "SERVO9_MIN": 1100,
                "SERVO9_MAX": 1900, "SERVO10_MIN": 1100, "SERVO10_MAX": 1900, "SPRAY_SPINNER": 1500,
                "SPRAY_SPEED_MIN": 100, "BATT2_AMP_PERVLT": 17 }))
            var urls = { "protect": "qrc:/Safety/Protect.qml", "geofence": "qrc:/Safety/GeoFence.qml",
                         "sprayer": "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml" }
            var sizes = [[1920, 1080], [1366, 768]]
            for (var s = 0; s < sizes.length; ++s) {
                stage.width = sizes[s][0]
                stage.height = sizes[s][1]
                bench.setScreen(sizes[s][0], sizes[s][1])
                for (var t = 0; t < 2; ++t) {
                    bench.applyTheme(t === 1)
                    for (var name in urls) {
                        makePage(urls[name])
                        wait(300)
                        grabImage(stage).save(bench.shotDir() + "/word-" + name + "-" + sizes[s][0] + "-"
                                              + (t === 1 ? "dark" : "light") + ".png")
                        page.destroy()
                    }
                }
            }
            bench.setScreen(0, 0)
            bench.applyTheme(false)
            stage.width = 1280
            stage.height = 800
        }
    }
}
