import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import RCChannelModelLib 1.0
import "../../../qml"

// Every chooser, check box of a bit, failsafe choice and failsafe text the
// QML source puts on a page bound to a parameter, page by page, against the
// simulated vehicle on TCP acting as a copter, a rover, a plane, a sub and a
// PX4 vehicle: each entry offered and each value said means what that kind's
// documentation says of the value (the shipped files for copter, rover and
// PX4; for plane and sub the firmware's own lists, stated here).
Item {
    id: stage
    width: 1366
    height: 768

    StationCase {
        id: walk
        name: "KindMeanings"
        when: windowShown

        property var page: null

        // Each kind with the names it has, at values whose meaning differs
        // from kind to kind.
        readonly property var radioMap: ({ "RCMAP_ROLL": 1, "RCMAP_PITCH": 2, "RCMAP_THROTTLE": 3, "RCMAP_YAW": 4 })
        readonly property var kinds: ({
            "copter": { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 5, "FS_GCS_ENABLE": 1, "FS_OPTIONS": 19,
                        "FENCE_ENABLE": 1, "FENCE_ACTION": 1, "WP_YAW_BEHAVIOR": 2, "FS_THR_ENABLE": 1,
                        "BATT_MONITOR": 4, "RSSI_TYPE": 2, "COMPASS_CAL_FIT": 16, "AHRS_ORIENTATION": 2,
                        "FLTMODE_CH": 5, "FRAME_CLASS": 1, "FRAME_TYPE": 1, "TUNE": 0 },
            "rover": { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 5, "FS_GCS_ENABLE": 1, "FS_OPTIONS": 1,
                       "FENCE_ENABLE": 1, "FENCE_ACTION": 2, "FS_THR_ENABLE": 1, "BATT_MONITOR": 4,
                       "RSSI_TYPE": 2, "COMPASS_CAL_FIT": 16, "AHRS_ORIENTATION": 2, "MODE_CH": 8 },
            "plane": { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 3, "FS_GCS_ENABL": 1, "FENCE_ENABLE": 1,
                       "FENCE_ACTION": 1, "THR_FAILSAFE": 1, "BATT_MONITOR": 4, "RSSI_TYPE": 2,
                       "COMPASS_CAL_FIT": 16, "AHRS_ORIENTATION": 2, "FLTMODE_CH": 8 },
            "sub": { "BATT_FS_LOW_ACT": 2, "BATT_FS_CRT_ACT": 3, "FS_GCS_ENABLE": 3, "WP_YAW_BEHAVIOR": 2,
                     "FENCE_ACTION": 1, "BATT_MONITOR": 4, "COMPASS_CAL_FIT": 16, "AHRS_ORIENTATION": 2 },
            "px4": { "SYS_AUTOSTART": { value: 4001, type: 6 }, "MAV_SYS_ID": { value: 1, type: 6 },
                     "COM_LOW_BAT_ACT": { value: 3, type: 6 }, "GF_ACTION": { value: 2, type: 6 },
                     "NAV_DLL_ACT": { value: 2, type: 6 }, "COM_RC_IN_MODE": { value: 0, type: 6 } }
        })

        // What the fixed-wing and the underwater firmware mean by the values
        // of the names they define their own way.
        readonly property var planeBatteryActions: ({ 0: "None", 1: "RTL", 2: "Land", 3: "Terminate", 4: "QLand",
                                                      5: "Parachute release" })
        readonly property var subBatteryActions: ({ 0: "None", 2: "Disarm", 3: "Enter surface mode" })
        readonly property var ownLists: ({
            "plane": { "BATT_FS_LOW_ACT": planeBatteryActions, "BATT_FS_CRT_ACT": planeBatteryActions,
                       "FENCE_ACTION": { 0: "Report Only", 1: "RTL", 6: "Guided", 7: "GuidedThrottlePass" } },
            "sub": { "BATT_FS_LOW_ACT": subBatteryActions, "BATT_FS_CRT_ACT": subBatteryActions,
                     "FS_GCS_ENABLE": { 0: "Disabled", 1: "Warn only", 2: "Disarm", 3: "Enter depth hold mode",
                                        4: "Enter surface mode" },
                     "WP_YAW_BEHAVIOR": { 0: "Never change yaw", 1: "Face next waypoint",
                                          2: "Face next waypoint except RTL", 3: "Face along GPS course" } }
        })
        // The shared libraries' names: one list for every ArduPilot vehicle.
        readonly property var library: /^(AHRS_ORIENTATION|BATT\d?_MONITOR|RSSI_TYPE|COMPASS_CAL_FIT|GPS\d?_TYPE\d?|RNGFND\d_TYPE|PRX\d_TYPE|SERIAL\d_PROTOCOL)$/

        // What the kind's documentation says the value means ("": nothing).
        function meaning(kind, name, value) {
            if (kind === "plane" || kind === "sub") {
                var own = ownLists[kind][name]
                if (own !== undefined)
                    return own[value] !== undefined ? own[value] : ""
                return library.test(name) ? bench.shippedLabel("copter", name, value) : ""
            }
            return bench.shippedLabel(kind, name, value)
        }

        function bitMeaning(kind, name, bit) {
            if (kind === "plane" || kind === "sub")
                return library.test(name) ? bench.shippedBitLabel("copter", name, bit) : ""
            return bench.shippedBitLabel(kind, name, bit)
        }

        // Values a box offers beyond every shipped documentation on purpose:
        // the maker's battery management systems on the CAN bus, which its
        // firmware adds to the libraries' monitor list.
        readonly property var makersOwn: ({ "BATT_MONITOR": [40, 41] })

        // Words for a value stand when they are the kind's label, or the
        // station's own words for a meaning the kind shares with the copter
        // documentation they were written for.
        function judge(faults, where, kind, name, value, words, label, copterLabel) {
            if (label === "" && kind !== "px4" && (makersOwn[name] || []).indexOf(value) >= 0)
                return
            if (label === "")
                faults.push(where + ": " + name + " " + value + " (\"" + words + "\") is not documented on a " + kind)
            else if (/\(Removed/i.test(label))
                faults.push(where + ": " + name + " " + value + " is documented as removed on a " + kind)
            else if (words !== label && label !== copterLabel)
                faults.push(where + ": " + name + " " + value + " reads \"" + words + "\"; on a " + kind + " it is \""
                            + label + "\"")
        }

        // A vehicle's value said with no entry: its meaning on the kind, or
        // its number where the kind documents none.
        function judgeSaid(faults, where, kind, name, value, said) {
            if (said === "")
                return
            var label = meaning(kind, name, value)
            var copter = meaning("copter", name, value)
            if (label === "" ? said.indexOf(String(value)) < 0 || (copter !== "" && said.indexOf(copter) >= 0)
                             : said.indexOf(label) < 0 && label !== copter)
                faults.push(where + ": " + name + " " + value + " is said \"" + said + "\" on a " + kind
                            + (label === "" ? " (no meaning: its number)" : " (\"" + label + "\")"))
        }

        function items(root) {
            var out = []
            var seen = []
            function visit(item) {
                if (!item || seen.indexOf(item) >= 0)
                    return
                seen.push(item)
                out.push(item)
                var kids = item.children || []
                for (var i = 0; i < kids.length; ++i)
                    visit(kids[i])
                if (item.contentItem)
                    visit(item.contentItem)
            }
            visit(root)
            return out
        }

        function isChooser(item) {
            return item.ofVehicle !== undefined && typeof item.forgetVehicleChoice === "function"
        }

        function isBitBox(item) {
            return item.paramBit !== undefined && item.paramBinding !== undefined && item.paramBit > 0
        }

        // The faults of every bound thing on the page.
        function faultsOf(kind, file) {
            var faults = []
            items(page).forEach(function(item) {
                var where = file + ":" + (item.objectName || item.titleText || "")
                if (isChooser(item) && item.param !== "") {
                    var bound = item.paramBinding
                    if (!bound.present) {
                        if (item.enabled)
                            faults.push(where + ": " + item.param + " is open on a " + kind + " that lacks it")
                        return
                    }
                    for (var i = 0; i < item.count; ++i) {
                        var code = item.codeAt(i)
                        judge(faults, where, kind, item.param, code, item.textAt(i),
                              meaning(kind, item.param, code), meaning("copter", item.param, code))
                    }
                    if (item.currentIndex < 0)
                        judgeSaid(faults, where, kind, item.param, bound.value, item.unlistedText)
                    else if (item.codeAt(item.currentIndex) !== bound.value)
                        faults.push(where + ": shows " + item.codeAt(item.currentIndex) + ", the vehicle holds "
                                    + bound.value)
                } else if (isBitBox(item) && item.param !== "" && item.paramBinding.present) {
                    judge(faults, where, kind, item.param, item.paramBit, item.text,
                          bitMeaning(kind, item.param, item.paramBit), bitMeaning("copter", item.param, item.paramBit))
                }
            })
            // The radio failsafe's choices, and the words for a value none stands for.
            var fs = items(page).filter(function(i) {
                return /^failsafe_\d+$/.test(i.objectName || "") && i.visible
            })
            fs.forEach(function(b) {
                var code = Number(b.objectName.substring(9))
                judge(faults, file + ":" + b.objectName, kind, "FS_THR_ENABLE", code, b.text,
                      meaning(kind, "FS_THR_ENABLE", code), meaning("copter", "FS_THR_ENABLE", code))
            })
            var fsText = findChild(page, "failsafeVehicleText")
            var params = kinds[kind]
            if (fsText && params["FS_THR_ENABLE"] !== undefined)
                judgeSaid(faults, file + ":failsafeVehicleText", kind, "FS_THR_ENABLE", params["FS_THR_ENABLE"],
                          fsText.text)
            // The dashboard's failsafe actions.
            if (page.lowActionText !== undefined) {
                ["BATT_FS_LOW_ACT", "BATT_FS_CRT_ACT"].forEach(function(name) {
                    var said = name === "BATT_FS_LOW_ACT" ? page.lowActionText : page.criticalActionText
                    var value = params[name]
                    if (value === undefined) {
                        if (said !== "")
                            faults.push(file + ": " + name + " said \"" + said + "\" on a " + kind + " that lacks it")
                        return
                    }
                    var label = meaning(kind, name, value)
                    var copter = meaning("copter", name, value)
                    if (label !== "" ? said !== label && label !== copter
                                     : said !== LocalStrings.getLocalTextValue("vehicleChoice").arg(String(value)))
                        faults.push(file + ": " + name + " " + value + " said \"" + said + "\" on a " + kind
                                    + (label !== "" ? " (\"" + label + "\")" : " (no meaning: its number)"))
                })
            }
            return faults
        }

        function cleanup() {
            bench.disconnectVehicle()
        }

        // The battery failsafe on the protection page and the dashboard, kind
        // by kind: the vehicle's value in its kind's words, the choices its
        // kind documents, and none that ends the flight.
        function test_batteryActionOfKind_data() {
            return [
                { tag: "copter 2", kind: "copter", value: 2, says: "RTL",
                  offers: ["None", "Land", "RTL", "SmartRTL or RTL", "SmartRTL or Land", "Auto DO_LAND_START or RTL"] },
                { tag: "rover 2", kind: "rover", value: 2, says: "Hold",
                  offers: ["None", "RTL", "Hold", "SmartRTL", "SmartRTL or Hold"] },
                { tag: "plane 2", kind: "plane", value: 2, says: "Land", offers: ["None", "RTL", "Land", "QLand"] },
                { tag: "plane 3", kind: "plane", value: 3, says: "Terminate", unlisted: "Vehicle: 3 (Terminate)",
                  offers: ["None", "RTL", "Land", "QLand"] },
                { tag: "sub 2", kind: "sub", value: 2, says: "Disarm", offers: ["None", "Disarm", "Enter surface mode"] },
                { tag: "sub 1", kind: "sub", value: 1, says: "Vehicle: 1", unlisted: "Vehicle: 1",
                  offers: ["None", "Disarm", "Enter surface mode"] }
            ]
        }

        function test_batteryActionOfKind(data) {
            verify(bench.connectKindVehicle(data.kind, { "BATT_FS_LOW_ACT": data.value, "BATT_FS_CRT_ACT": 0 }))
            var component = Qt.createComponent("qrc:/Safety/Protect.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            var box = findChild(page, "lowActionBox")
            var offered = []
            for (var i = 0; i < box.count; ++i)
                offered.push(box.textAt(i))
            compare(offered, data.offers)
            compare(box.displayText, data.unlisted !== undefined ? data.unlisted : data.says)
            compare(findChild(page, "gcsActionBox").count, 0)

            component = Qt.createComponent("qrc:/DashBoard.qml")
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            page.protectVoltageValue()
            tryCompare(page, "lowActionText", data.says)
        }

        // A radio channel's function (RCn_OPTION) as the radio pages and the
        // dashboard name it: the kind's own, the station's words where the
        // kind means what the copter means, the number where the kind
        // lists no such function.
        function test_radioFunctionOfKind_data() {
            return [
                { tag: "copter 15", kind: "copter", value: 15, says: "Sprayer Enable" },
                { tag: "rover 15", kind: "rover", value: 15, says: "15" },
                { tag: "rover 50", kind: "rover", value: 50, says: "LearnCruise Speed" },
                { tag: "rover 4", kind: "rover", value: 4, says: "RTL" },
                { tag: "plane 15", kind: "plane", value: 15, says: "15" },
                { tag: "sub 9", kind: "sub", value: 9, says: "9" }
            ]
        }

        function test_radioFunctionOfKind(data) {
            var params = { "RC7_OPTION": data.value }
            for (var m in radioMap)
                params[m] = radioMap[m]
            verify(bench.connectKindVehicle(data.kind, params))
            RCChannelModel.findRCChannelWithValue()
            tryVerify(function() {
                var list = RCChannelModel.ModelDataList
                return list.length >= 7 && list[6].getFunctionName === data.says
            }, 5000, "channel 7 says " + data.says)
        }

        function test_meaningsOfKind_data() {
            var files = []
            bench.choosersInSource().forEach(function(c) {
                if (c.ofVehicle && files.indexOf(c.file) < 0)
                    files.push(c.file)
            })
            // The pages whose bound switches and check boxes stand without a
            // chooser, and the dashboard's failsafe texts.
            ;["qml/DashBoard.qml", "qml/ExternalSensors/SummeryES.qml", "qml/Flyview/FlyviewPayload.qml"].forEach(function(f) {
                if (files.indexOf(f) < 0)
                    files.push(f)
            })
            files.sort()
            var rows = []
            ;["copter", "rover", "plane", "sub", "px4"].forEach(function(kind) {
                files.forEach(function(f) {
                    rows.push({ tag: kind + " " + f, kind: kind, file: f, url: "qrc:/" + f.substring(4) })
                })
            })
            return rows
        }

        function test_meaningsOfKind(data) {
            var params = {}
            var own = kinds[data.kind]
            for (var n in own)
                params[n] = own[n]
            if (data.kind !== "px4")
                for (var m in radioMap)
                    params[m] = radioMap[m]
            verify(bench.connectKindVehicle(data.kind, params))
            var component = Qt.createComponent(data.url)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            if (typeof page.refresh === "function")
                page.refresh()
            if (typeof page.protectVoltageValue === "function")
                page.protectVoltageValue()
            wait(0)
            compare(faultsOf(data.kind, data.file), [])
        }
    }
}
