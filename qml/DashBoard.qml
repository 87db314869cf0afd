import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import HandleMavlinkResponseLib 1.0
import ReadDatabaseLib 1.0
import AirFrameLib 1.0
import safetyLib 1.0
import SensorComponentControllerLib 1.0
import CompassSensorParametersLib 1.0
import RCChannelModelLib 1.0
import RCCalibrationControllerLib 1.0
import AllSensorListModelLib 1.0
import GCSLogsLib 1.0
import SkyholdLoginLib 1.0
import InstallerLauncherLib 1.0
import ParamConfirmationLib 1.0
import "GenericComp"
import "DashboardState.js" as DashboardState
import "CompassPlan.js" as CompassPlan
import "GenericComp/ValueMeanings.js" as ValueMeanings
import "GenericComp/FieldRules.js" as FieldRules

// The summary of the connected vehicle: airframe, power, sensors, external
// sensors, failsafes, GPS, state, warnings and radio. A panel click opens the
// topic's page. Compass parameters that need tidying are only written after
// the operator confirms the listed changes, by the dashboard on view; the
// question is asked once per link, closes with every answer and with the
// link, and a Yes ends in one outcome for all its writes (what the vehicle
// confirmed, what it did not).
// Every figure read from parameters is the vehicle's own value: a write
// still waiting for its echo shows nothing new here, and a name the vehicle
// does not have shows empty (ReadDatabase.reportedOnly).
Rectangle {
    id: dashboard
    objectName: "DashBoard"

    property int frameClassIndex: 0
    property int frameTypeIndex: 0
    property string firmwareVersion: ""
    property var compassDevId: 0
    property var compassDevId2: 0
    property var compassDevId3: 0
    property var compassUse: 0
    property var compassUse2: 0
    property var compassUse3: 0
    property bool isCompass1Calibrated: false
    property bool isCompass2Calibrated: false
    property bool isCompass3Calibrated: false
    property var busType: ""
    property var busType2: ""
    property var busType3: ""
    property var busTypes: [text("unknowLabel"), text("i2C"), text("sPI"), text("uAVCAN"),
                            text("sitl"), text("mSP"), text("sERIAL")]
    // undefined while the vehicle has reported none.
    property var lowVtgThreshold: undefined
    property var criticalVtgThreshold: undefined
    property var returnSpecificAltitudeVal: undefined
    property var landSpeed: undefined
    property real currentLatitude: Number(UIUpdater.lat.toFixed(2))
    property real currentLongitude: Number(UIUpdater.lon.toFixed(2))
    property int gpsSatelites: UIUpdater.satelliteVisible
    property real gpsHDOP: Number(UIUpdater.gpsHDOP.toFixed(1))
    property real vehicalBatt: UIUpdater.sysBatteryVoltage
    property real currentConsumed: UIUpdater.sysBatteryRemaining
    property string currentMode: UIUpdater.vehicleArmingStatus
    property string flightmode: UIUpdater.knownMode
    // The warnings as a list model: one row in per status text, so the view
    // keeps the rows it has built.
    property var errorMessages: HandleMavlinkResponse.warnings

    // Shown texts that the refresh functions set.
    property string frameClassText: text("undefine")
    property string frameClassPicture: themePicture("hexacopter-icon.png")
    property string frameTypeText: text("undefine")
    property string lowActionText: ""
    property string criticalActionText: ""
    property string rcStatusText: ""
    property string rcStatusColor: StyleGlobalConsts.getTextSecondaryColor()
    property var rcFunctionNames: ["", "", "", "", "", ""]
    // Channels 1 to 5 by the role the vehicle gives them (RCMAP_*,
    // FLTMODE_CH), else by their function; empty where it names none.
    property var rcRoleNames: ["", "", "", "", ""]
    // -1: no figure.
    property int rollPwm: -1
    property int pitchPwm: -1
    property int yawPwm: -1
    property int throttlePwm: -1
    property bool accelCalibrated: false
    // False when the vehicle holds no accelerometer offsets to judge by.
    property bool accelAvailable: true
    property string accelStatusText: ""
    property string armingLabel: ""
    property bool linkUp: MySerialPort.isPortOpen
    // Pages the panels open, with the configuration window's entry of each.
    readonly property var panelPages: ({
        "airframe": ["optionAirframeSettingsIndex", "Base/AirFrame/AirFrameTabbar.qml"],
        "sensors": ["optionSensorCalibrationIndex", "Base/Sensors/SensorCalibration.qml"],
        "external": ["optionExternalIndex", "ExternalSensors/SummeryES.qml"],
        "protect": ["optionProtectIndex", "Safety/Protect.qml"],
        "rc": ["optionRCCalibrationIndex", "Base/RcCalibration/RcCalibrationSetup.qml"]
    })
    // The compass changes the operator is asked about.
    property var pendingCompassPlan: null

    color: StyleGlobalConsts.getBackgroundStackViewColor()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function themePicture(file) {
        return StyleGlobalConsts.getThemeAssetPath() + file
    }

    function linkOpen() {
        return MySerialPort.isSerialPortOpen()
    }

    function param(name) {
        readData.readFromDatabase(name)
        return readData.getParamValue()
    }

    function readSlotParam(name) {
        readData.readFromDatabase(name)
        return { present: readData.getParamId() !== "", value: readData.getParamValue() }
    }

    // A channel map entry as the vehicle names it: ArduPilot's RCMAP_ROLL
    // (a rover's mode channel is MODE_CH), or PX4's RC_MAP_ROLL (0 there:
    // no channel).
    function reportedMap(name) {
        var v = reported(name)
        if (v === undefined && name === "FLTMODE_CH")
            v = reported("MODE_CH")
        if (v === undefined)
            v = reported(name === "FLTMODE_CH" ? "RC_MAP_FLTMODE" : "RC_MAP_" + name.substring(6))
        return v !== undefined && v >= 1 ? v : undefined
    }

    // The vehicle's value, or undefined when it reported none.
    function reported(name) {
        var slot = readSlotParam(name)
        return slot.present ? slot.value : undefined
    }

    // A figure as shown: empty without a link or a value, the float the
    // table holds as the number the vehicle meant (16, not 15.99999...), as
    // every field shows a parameter's value.
    function figure(value, unit) {
        if (!linkUp || value === undefined)
            return ""
        return FieldRules.shown(value) + (unit === undefined ? "" : unit)
    }

    // ---- panel texts ----

    // Figures the vehicle has not sent on this link (no vehicle, one that
    // sends only heartbeats) are shown empty, never as 0.
    readonly property bool statusHeard: linkUp && UIUpdater.systemStatusHeard
    readonly property bool gpsHeard: linkUp && UIUpdater.gpsHeard

    function batteryRemainingText() {
        if (!statusHeard)
            return ""
        // SYS_STATUS reports -1 (read as 65535) when the charge is unknown.
        if (currentConsumed < 0 || currentConsumed > 100)
            return "--"
        return currentConsumed + " %"
    }

    function batteryCurrentText() {
        return statusHeard ? mainWindowWithStackView.currentBatteryInAmpereStatus : ""
    }

    function batteryVoltageText() {
        return statusHeard ? vehicalBatt.toFixed(2) + " V" : ""
    }

    // A warning entry is the vehicle's text, "_" and the time; the text may
    // hold "_" itself, the time never does.
    function warningRow(entry) {
        var at = entry.lastIndexOf("_")
        if (at < 0)
            return entry
        return entry.substring(at + 1) + " " + entry.substring(0, at)
    }

    // List entries offer their texts as getters or as properties of that name.
    function entryText(entry, member) {
        var value = entry[member]
        return typeof value === "function" ? entry[member]() : String(value)
    }

    function sensorName(entry) {
        return entryText(entry, "getSensorName") + " : " + entryText(entry, "getSpecificSenName")
    }

    // ---- refreshes ----

    function frameChanged() {
        frameClassIndex = param("FRAME_CLASS")
        if (linkOpen()) {
            if (frameClassIndex === 1) {
                frameClassText = text("quad")
                frameClassPicture = themePicture("airFrame-X.png")
            } else if (frameClassIndex === 2) {
                frameClassText = text("hexa")
                frameClassPicture = themePicture("hexacopter-icon.png")
            } else {
                frameClassText = text("undefine")
                frameClassPicture = themePicture("hexacopter-icon.png")
            }
        }
        // A type the vehicle has not sent (yet) is no "Plus".
        var frameType = readSlotParam("FRAME_TYPE")
        frameTypeIndex = frameType.present ? frameType.value : -1
        if (linkOpen())
            frameTypeText = frameTypeIndex === 0 ? "Plus" : (frameTypeIndex === 1 ? "X" : text("undefine"))
        // A PX4 vehicle has no ArduPilot frame class or type: a 0 read for
        // the missing name is no "Plus".
        if (linkOpen() && MySerialPort.px4Vehicle) {
            frameClassText = text("notAvailableForVehicle")
            frameTypeText = text("notAvailableForVehicle")
        }
        // A plane, a rover and a sub keep their frame in parameters of their
        // own (a plane only as a QuadPlane, a sub has no type): named from
        // their kind's list, never a copter's.
        var kind = UIUpdater.vehicleKindWord
        if (linkOpen() && !MySerialPort.px4Vehicle && (kind === "plane" || kind === "rover" || kind === "sub")) {
            frameClassText = kindFrameText(UIUpdater.frameClassParam(), true)
            frameTypeText = kindFrameText(UIUpdater.frameTypeParam(), false)
        }
        // A kind nothing names (heartbeat type 0, no banner): its
        // FRAME_CLASS is no copter's "Quadcopter, Plus".
        if (linkOpen() && UIUpdater.kindUnknownWords !== "") {
            frameClassText = text("vehicleKindUnknownShort")
            frameTypeText = ""
        }
    }

    // The name of the kind's frame value, its number where the list has
    // none, "not available" where the kind or the vehicle has no such value.
    function kindFrameText(name, isClass) {
        var value = name === "" ? undefined : reported(name)
        if (value === undefined)
            return text("notAvailableForVehicle")
        var shown = isClass ? UIUpdater.frameClassName(Math.trunc(value))
                            : UIUpdater.frameTypeName(Math.trunc(value))
        return shown !== "" ? shown : String(Math.trunc(value))
    }

    // The link closed: every figure of its vehicle returns to the empty
    // state of a dashboard that never saw one; the next vehicle fills it
    // from its own messages (battery, GPS and mode follow UIUpdater).
    function forgetVehicle() {
        firmwareVersion = MySerialPort.fmuvProperty
        frameClassIndex = 0
        frameTypeIndex = -1
        frameClassText = text("undefine")
        frameClassPicture = themePicture("hexacopter-icon.png")
        frameTypeText = text("undefine")
        lowVtgThreshold = undefined
        criticalVtgThreshold = undefined
        returnSpecificAltitudeVal = undefined
        landSpeed = undefined
        lowActionText = ""
        criticalActionText = ""
        rollPwm = -1
        pitchPwm = -1
        yawPwm = -1
        throttlePwm = -1
        rcFunctionNames = ["", "", "", "", "", ""]
        rcRoleNames = ["", "", "", "", ""]
        compassDevId = 0
        compassDevId2 = 0
        compassDevId3 = 0
        compassUse = 0
        compassUse2 = 0
        compassUse3 = 0
        isCompass1Calibrated = false
        isCompass2Calibrated = false
        isCompass3Calibrated = false
        compassWindowModel.clear()
        pendingCompassPlan = null
        // The radio state and the compass question were the closed link's
        // vehicle's: neither is said of the next one.
        rcStatusText = ""
        rcStatusColor = StyleGlobalConsts.getTextSecondaryColor()
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView)
            mainWindowWithStackView.withdrawInTurn(compassQuestion)
        compassQuestion.hide()
        // An outcome still waiting is the closed link's: not said of the next.
        compassOutcome.abandon()
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView)
            mainWindowWithStackView.withdrawInTurn(compassOutcomeBox)
        compassOutcomeBox.messageDescription = ""
        compassOutcomeBox.hide()
        accelerometerState(true)
        setArmingLabel()
    }

    // No action for a vehicle without the parameter: an empty text, not
    // "Disable". The action in the words of the vehicle kind's
    // documentation, as the protection page offers it; a value it does not
    // document is said with the vehicle's number.
    function failsafeActionText(name, value) {
        if (value === undefined)
            return ""
        var meaning = FailsafeActions.actionText(name, value)
        return meaning !== "" ? meaning : text("vehicleChoice").arg(String(value))
    }

    readonly property var protectNames: ["BATT_LOW_VOLT", "BATT_CRT_VOLT", "RTL_ALT", "BATT_FS_LOW_ACT",
                                         "LAND_SPEED", "BATT_FS_CRT_ACT"]

    function protectFigures() {
        lowVtgThreshold = reported("BATT_LOW_VOLT")
        criticalVtgThreshold = reported("BATT_CRT_VOLT")
        returnSpecificAltitudeVal = reported("RTL_ALT")
        lowActionText = failsafeActionText("BATT_FS_LOW_ACT", reported("BATT_FS_LOW_ACT"))
        landSpeed = reported("LAND_SPEED")
        criticalActionText = failsafeActionText("BATT_FS_CRT_ACT", reported("BATT_FS_CRT_ACT"))
    }

    function protectVoltageValue() {
        // Never a name the vehicle does not have (a PX4's): no answer comes.
        MySerialPort.requestReportedParam("BATT_FS_LOW_ACT")
        MySerialPort.requestReportedParam("BATT_FS_CRT_ACT")
        protectFigures()
    }

    function rcChannelValue() {
        var open = linkOpen()
        // The vehicle's sticks on the channels it maps them to; -1 (no
        // RC_CHANNELS, no map, no link) shows empty.
        rollPwm = open ? UIUpdater.getRCRollPWMValue() : -1
        pitchPwm = open ? UIUpdater.getRCPitchPWMValue() : -1
        yawPwm = open ? UIUpdater.getRCYawPWMValue() : -1
        throttlePwm = open ? UIUpdater.getRCThrottlePWMValue() : -1
        // Frame class 0 asks for a calibration only when the vehicle has one.
        var frameClass = reported("FRAME_CLASS")
        frameClassIndex = frameClass === undefined ? 0 : frameClass
        // No vehicle: no state to tell.
        if (!open) {
            rcStatusText = ""
            rcStatusColor = StyleGlobalConsts.getTextSecondaryColor()
        } else if (!RCCalibrationController.rcSetupKnown()) {
            // Nothing of the vehicle's to judge by (no RC_CHANNELS, no
            // RCn_MIN/MAX reported): no state.
            rcStatusText = ""
            rcStatusColor = StyleGlobalConsts.getTextSecondaryColor()
        } else if (RCCalibrationController.rcSetupNeeded() || frameClass === 0) {
            rcStatusText = "Status: " + text("rcCalReq")
            rcStatusColor = StyleGlobalConsts.redColor()
        } else {
            rcStatusText = "Status: " + text("rcCalReady")
            rcStatusColor = StyleGlobalConsts.getTextSecondaryColor()
        }
        // The sticks and the mode switch sit where the vehicle maps them.
        var roles = {}
        var mapping = [["RCMAP_ROLL", text("roll")], ["RCMAP_PITCH", text("pitch")], ["RCMAP_THROTTLE", "Throttle"],
                       ["RCMAP_YAW", text("yaw")], ["FLTMODE_CH", "Flight Modes"]]
        mapping.forEach(function(m) {
            var channel = open ? reportedMap(m[0]) : undefined
            if (channel !== undefined && roles[channel] === undefined)
                roles[channel] = m[1]
        })
        var list = open ? RCChannelModel.ModelDataList : []
        // Channels 1 to 5 likewise: a PX4 switch the vehicle maps there
        // (RC_MAP_KILL_SW 5) is named, an option it never reported is not.
        var firstFive = []
        for (var c = 1; c <= 5; ++c)
            firstFive.push(roles[c] !== undefined ? roles[c]
                           : c - 1 < list.length ? entryText(list[c - 1], "getFunctionName") : "")
        rcRoleNames = firstFive
        // Channels 6 to 11: a role the vehicle maps there, else the
        // channel's function.
        var entries = [5, 6, 7, 8, 9, 10]
        var names = []
        for (var i = 0; i < entries.length; ++i) {
            var role = roles[entries[i] + 1]
            names.push(role !== undefined ? role
                       : entries[i] < list.length ? entryText(list[entries[i]], "getFunctionName") : "")
        }
        rcFunctionNames = names
    }

    // Judged by the offsets the vehicle reported (all three 0: not
    // calibrated). A vehicle whose whole set lacks them (PX4) has no such
    // state: neither alarm nor "calibrated".
    function accelerometerState(withLinkTest) {
        var offsets = [reported("INS_ACCOFFS_X"), reported("INS_ACCOFFS_Y"), reported("INS_ACCOFFS_Z")]
        var known = offsets.indexOf(undefined) < 0
        // No vehicle: no state to tell, neither alarm nor "calibrated".
        if (!linkOpen()) {
            accelAvailable = false
            accelCalibrated = false
            accelStatusText = ""
            return
        }
        accelAvailable = known || !DashboardState.parametersComplete
        var unset = !known || (offsets[0] === 0 && offsets[1] === 0 && offsets[2] === 0)
        accelCalibrated = !unset
        accelStatusText = !accelAvailable ? text("notAvailableForVehicle")
                        : accelCalibrated ? ValueMeanings.calibratedText() : ValueMeanings.calibrationRequiredText()
    }

    function setArmingLabel() {
        armingLabel = linkOpen() ? currentMode : ""
    }

    function updateCompassModel() {
        offerCompassWrites()
        compassFigures()
    }

    // The compass rows as the vehicle reported its compasses.
    function compassFigures() {
        compassDevId = param("COMPASS_DEV_ID")
        compassUse = param("COMPASS_USE")
        compassDevId2 = param("COMPASS_DEV_ID2")
        compassUse2 = param("COMPASS_USE2")
        compassDevId3 = param("COMPASS_DEV_ID3")
        compassUse3 = param("COMPASS_USE3")

        var ids = [compassDevId, compassDevId2, compassDevId3]
        var uses = [compassUse, compassUse2, compassUse3]
        // The sensor page's judgement of each compass, the one there is.
        var states = []
        var buses = []
        for (var n = 0; n < 3; ++n) {
            states.push(sensorController.compassState(n + 1))
            buses.push(busTypes[ids[n] & 7])
        }
        isCompass1Calibrated = states[0] === SensorComponentController.CompassCalibrated
        isCompass2Calibrated = states[1] === SensorComponentController.CompassCalibrated
        isCompass3Calibrated = states[2] === SensorComponentController.CompassCalibrated
        busType = buses[0]
        busType2 = buses[1]
        busType3 = buses[2]
        // In the vehicle's priority order, "Primary" its COMPASS_PRIO1_ID,
        // as the sensor page lists them.
        var places = ["compassPrimary", "compassSecondary", "compassTertiary"]
        compassWindowModel.clear()
        var rows = CompassSensorParameters.compassRows()
        for (var r = 0; r < rows.length; ++r) {
            var slot = rows[r].slot
            var state = slot > 0 ? states[slot - 1] : SensorComponentController.CompassAbsent
            compassWindowModel.append({ CompassName: text("sensorCalCompass") + (slot > 0 ? " " + slot : ""),
                                        devId: rows[r].deviceId,
                                        bus: slot > 0 ? buses[slot - 1] : busTypes[rows[r].deviceId & 7],
                                        Status: state === SensorComponentController.CompassCalibrated,
                                        judged: state === SensorComponentController.CompassCalibrated
                                                || state === SensorComponentController.CompassNeedsCalibration,
                                        calibrateText: "Calibrate",
                                        usedFirst: slot > 0 && uses[slot - 1] === 1,
                                        compPrimary: rows[r].place >= 0 && rows[r].place < places.length
                                                     ? "( " + text(places[rows[r].place]) + " )" : "" })
        }
    }

    // The dashboard is what the window shows: visible, and in the root
    // window the configuration window is the page on view and has arrived
    // (a page pushed over it, such as the fly view, takes the view before
    // its transition ends; on its return the window makes a fresh
    // dashboard, which asks).
    function onView() {
        if (!visible)
            return false
        if (typeof mainWindowWithStackView === "undefined")
            return true
        return mainWindowWithStackView.getCurrentViewName() === text("rPAStackView") && !mainStackView.busy
    }

    function showCompassQuestion() {
        // Its turn may come after the window left the dashboard: it waits
        // for the next time the dashboard is on view.
        if (onView() && pendingCompassPlan)
            compassQuestion.show()
    }

    // Asks once per link, and only on the dashboard the operator sees.
    function offerCompassWrites() {
        if (!linkOpen() || !onView() || !DashboardState.parametersComplete
                || DashboardState.compassQuestionAnswered || compassQuestion.visible)
            return
        var plan = CompassPlan.plan(CompassPlan.currentSlots(readSlotParam))
        if (plan.changes.length === 0)
            return
        pendingCompassPlan = plan
        compassQuestion.watchedNames = plan.changes.map(function(c) { return c.name })
        compassQuestion.messageDescription = text("compassChangesQuestion") + "\n"
                + CompassPlan.describe(plan.changes) + "\n" + text("compassChangesConfirm")
        if (typeof mainWindowWithStackView !== "undefined")
            mainWindowWithStackView.showInTurn(compassQuestion, showCompassQuestion)
        else
            compassQuestion.show()
    }

    // One Update for all the plan's writes: the outcome says what the
    // vehicle confirmed of them, and names what it did not (or what never
    // went out), once.
    function applyCompassPlan() {
        var plan = pendingCompassPlan
        pendingCompassPlan = null
        if (!plan || !linkOpen())
            return
        // Re-checked against the vehicle's values: a value that arrived
        // meanwhile is not sent again.
        var fresh = CompassPlan.plan(CompassPlan.currentSlots(readSlotParam))
        var shown = {}
        plan.changes.forEach(function(c) { shown[c.name] = c.to })
        // Each listed name the vehicle still holds another value of, with
        // the value the operator was shown, alone: a name the vehicle lacks
        // is never in the plan and never sent.
        compassOutcome.begin()
        var meant = []
        for (var i = 0; i < fresh.changes.length; ++i) {
            var change = fresh.changes[i]
            if (shown[change.name] === undefined)
                continue
            meant.push(change.name)
            CompassSensorParameters.setCompassSlotParameter(change.name, shown[change.name])
        }
        compassOutcome.expect(meant)
        compassOutcome.finish(text(meant.length > 0 ? "compassChangesWritten" : "nothingChanged"))
        compassFigures()
    }

    function showCompassOutcome() {
        if (compassOutcomeBox.messageDescription !== "")
            compassOutcomeBox.show()
    }

    function refreshOnView() {
        firmwareVersion = MySerialPort.fmuvProperty
        frameChanged()
        // The channels' functions are read from the vehicle's values before
        // the radio panel shows them: a dashboard opened after the download
        // names them at once, not at the next RC_CHANNELS.
        if (linkOpen())
            RCChannelModel.findRCChannelWithValue()
        rcChannelValue()
        accelerometerState(true)
        if (linkOpen())
            updateCompassModel()
        else
            compassWindowModel.clear()
        setArmingLabel()
        // Without a link the tables still hold the last vehicle's values.
        if (linkOpen()) {
            AllSensorListModel.addDroneSensorParamIntoList()
            protectVoltageValue()
        }
    }

    // A tracking file another drone left is taken up to the cloud.
    function uploadOtherDronesTracking() {
        var trackedId = GCSLogs.getDroneIdFromTrackingFiles()
        var tracked = GCSLogs.isAnyTrackingFilePresent()
        console.debug("Tracking files:", trackedId, MySerialPort.droneIdProperty, tracked)
        if (tracked && trackedId !== MySerialPort.droneIdProperty)
            GCSLogs.logsTrackingapiCall(trackedId)
    }

    function afterParameterDownload() {
        DashboardState.parametersComplete = true
        // The upload waits for the cloud in an event loop of its own: run
        // from here, inside the link's handling of the list's last value, it
        // would hold the link's reading for as long as it waits. It runs
        // once that handling is over.
        Qt.callLater(dashboard.uploadOtherDronesTracking)
        mainWindowWithStackView.paramFileDwnldCheck = true
        firmwareVersion = MySerialPort.fmuvProperty
        frameChanged()
        rcChannelValue()
        accelerometerState(false)
        CompassSensorParameters.getUpdatedCompassSensorParameters()
        updateCompassModel()
        protectVoltageValue()
        UIUpdater.getCustomeModeList()
        setArmingLabel()
        AllSensorListModel.addDroneSensorParamIntoList()
        RCChannelModel.findRCChannelWithValue()
        rcChannelValue()
    }

    // A panel that opens a page needs the link; without it the operator is
    // asked to connect.
    function openPanel(panel) {
        var option = panelPages[panel][0]
        var path = panelPages[panel][1]
        if (!linkOpen()) {
            connectQuestion.show()
            return
        }
        SettingsHandler.setSerialCloseFlag(true)
        var window = mainStackView.find(function(item) {
            return item.objectName === dashboard.text("rPAStackView")
        })
        if (window)
            window.selectEntry(window[option])
        mainWindowWithStackView.navBar.navItemClicked(path)
    }

    onActiveFocusChanged: refreshOnView()
    onVisibleChanged: if (visible) refreshOnView()
    // Shown by the configuration window's stack once it has placed the page.
    StackView.onActivated: refreshOnView()
    onLinkUpChanged: {
        // A new link downloads anew and asks again; a dashboard made while
        // the link is up changes nothing here.
        if (DashboardState.linkUp !== linkUp) {
            DashboardState.linkUp = linkUp
            DashboardState.parametersComplete = false
            DashboardState.compassQuestionAnswered = false
        }
        refreshOnView()
    }

    ReadDatabase { id: readData; reportedOnly: true }
    AirFrame { id: airFrame }
    SafetyController { id: safetyController }
    SensorComponentController { id: sensorController }

    ListModel {
        id: compassWindowModel
        Component.onCompleted: {
            dashboard.refreshOnView()
        }
    }

    // The vehicle's kind names its frame: it may come after the download.
    Connections {
        target: UIUpdater
        function onModeListChanged() {
            dashboard.frameChanged()
        }
        function onKindUnknownWordsChanged() {
            dashboard.frameChanged()
        }
    }

    // The firmware version as the vehicle reports it, whenever it does: an
    // AUTOPILOT_VERSION that comes late, or a new one while shown.
    Connections {
        target: MySerialPort
        function onFirmwareVersionReceived() {
            dashboard.firmwareVersion = MySerialPort.fmuvProperty
        }
    }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            dashboard.afterParameterDownload()
        }
        // The heartbeat that says PX4 may come after the download.
        function onAutopilotKindChanged() {
            dashboard.frameChanged()
        }
        function onRcPWMChannelSignal() {
            dashboard.rcChannelValue()
        }
        // The vehicle's word on a figure (an echo, an answer to a read)
        // shows at once: read after this signal's other receivers, the
        // record of reported values among them.
        function onParamUpdated(paramId, paramVal) {
            if (!dashboard.linkUp)
                return
            if (dashboard.protectNames.indexOf(paramId) >= 0)
                Qt.callLater(dashboard.protectFigures)
            else if (paramId.indexOf("COMPASS_") === 0 && DashboardState.parametersComplete)
                Qt.callLater(dashboard.compassFigures)
        }
        function onVehicleLinkClosed() {
            dashboard.forgetVehicle()
        }
    }

    // The channel labels follow the vehicle while shown: the list is made
    // anew whenever a channel's function or a map changes (another
    // station's write included).
    Connections {
        target: RCChannelModel
        function onDataListPropertyChanged() { dashboard.rcChannelValue() }
    }

    // A question held back while the window moved pages comes once it
    // stands still on the dashboard.
    Connections {
        target: typeof mainStackView !== "undefined" ? mainStackView : null
        function onBusyChanged() {
            if (!mainStackView.busy && dashboard.linkOpen())
                dashboard.offerCompassWrites()
        }
    }

    Connections {
        target: SkyholdLogin
        function onServerBuildNO() {
            if (SkyholdLogin.isUpdateAvailable()) {
                mainWindowWithStackView.navBar.swUpdateVisible()
            } else {
                mainWindowWithStackView.navBar.swUpdateDisable()
                if (InstallerLauncher.skipCount > 0)
                    InstallerLauncher.resetSkipCount()
            }
        }
    }

    Connections {
        target: sensorController
        function onCalibrationComplete(calType) {
            if (calType === SensorComponentController.CalTypeAccel) {
                dashboard.accelCalibrated = true
                dashboard.accelStatusText = ValueMeanings.calibratedText()
            } else if (calType === SensorComponentController.CalTypeOffboardCompass) {
                dashboard.accelStatusText = dashboard.text("compassCompleteMessage")
            } else if (calType === SensorComponentController.CalTypeOnboardCompass) {
                dashboard.accelStatusText = dashboard.text("calibrationCompleted")
            }
        }
    }

    MessageBox {
        id: connectQuestion
        objectName: "dashboardConnectQuestion"
        onlyWithoutLink: true
        messageDescription: dashboard.text("confgConnectMsg")
        messageDetails: dashboard.text("yes")
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: hide()
    }

    Component.onDestruction: {
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView) {
            mainWindowWithStackView.withdrawInTurn(compassQuestion)
            mainWindowWithStackView.withdrawInTurn(compassOutcomeBox)
        }
    }

    MessageBox {
        id: compassQuestion
        objectName: "compassWriteQuestion"
        messageDetails: dashboard.text("yes")
        plainDescription: true
        // Either answer closes the question for this link.
        onOkButtonClickSignal: {
            DashboardState.compassQuestionAnswered = true
            hide()
            dashboard.applyCompassPlan()
        }
        onCancelButtonClickSignal: {
            DashboardState.compassQuestionAnswered = true
            hide()
            dashboard.pendingCompassPlan = null
        }
        // Armed, disarmed or a compass value written elsewhere while it was
        // open: it ends in its words and nothing is sent; the plan is
        // offered again on the vehicle as it is now, at the next view.
        onQuestionEnded: dashboard.pendingCompassPlan = null
    }

    // What came of a Yes, in its turn among the window's boxes.
    ParamConfirmation {
        id: compassOutcome
        onReported: {
            compassOutcomeBox.messageDescription = message
            if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView)
                mainWindowWithStackView.showInTurn(compassOutcomeBox, dashboard.showCompassOutcome)
            else
                dashboard.showCompassOutcome()
        }
    }

    MessageBox {
        id: compassOutcomeBox
        objectName: "compassWriteOutcome"
        plainDescription: true
        onOkButtonClickSignal: {
            hide()
            messageDescription = ""
        }
    }

    // ---- layout ----

    component Panel: Rectangle {
        id: panel
        property string title: ""
        property bool clickable: false
        // The height its content takes, and the panel's whole with it: its
        // row of the page is never lower.
        property real need: 0
        readonly property real needed: Math.ceil(panelTitle.anchors.margins * 3 + panelTitle.height + need)
        signal panelClicked()
        default property alias content: body.data
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
        color: panelArea.containsMouse && clickable ? StyleGlobalConsts.stackViewHovrColor()
                                                     : StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getDashboardBorderColor()
        MouseArea {
            id: panelArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: panel.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (panel.clickable) panel.panelClicked()
        }
        Text {
            id: panelTitle
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 3
            width: panel.width - anchors.margins * 2
            elide: Text.ElideRight
            text: panel.title
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTitleThemeColor()
            font.pixelSize: StyleGlobalConsts.getRPASettingsLabelPixelSize()
            font.bold: true
        }
        Item {
            id: body
            anchors.top: panelTitle.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 3
        }
    }

    component ValueLine: Row {
        property alias label: caption.text
        property alias value: shown.text
        property alias valueObjectName: shown.objectName
        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
        Text {
            id: caption
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
        }
        Text {
            id: shown
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.bold: true
        }
    }

    readonly property real gap: StyleGlobalConsts.defaultButtonRadius() * 3
    readonly property real cellW: Math.floor((width - gap * 4) / 3)
    // A row shares the page's height with the others, but never holds less
    // than its panels' contents: on a low window the page scrolls to them.
    readonly property real cellFill: (panelsView.height - gap * 2) / 3
    readonly property real row1H: Math.max(cellFill, airframePanel.needed, powerPanel.needed, sensorsPanel.needed)
    readonly property real row2H: Math.max(cellFill, externalPanel.needed, protectPanel.needed, gpsPanel.needed)
    readonly property real row3H: Math.max(cellFill, statusPanel.needed, rcPanel.needed)

    GenericRPAHeader {
        id: pageTitle
        objectName: "pageTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: dashboard.gap
        text: dashboard.text("dashboard")
    }

    // Three panels a row; the radio panel takes two places of the last. The
    // scroll bar runs in the right margin.
    Flickable {
        id: panelsView
        objectName: "dashboardPanels"
        anchors.top: pageTitle.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: dashboard.gap
        anchors.leftMargin: dashboard.gap
        anchors.bottomMargin: dashboard.gap
        contentWidth: width
        contentHeight: panelFlow.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: panelsView.contentHeight > panelsView.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Flow {
            id: panelFlow
            width: panelsView.width - dashboard.gap
            spacing: dashboard.gap

            Panel {
                id: airframePanel
                objectName: "airframePanel"
                width: dashboard.cellW
                height: dashboard.row1H
                title: dashboard.text("airframe")
                clickable: true
                onPanelClicked: dashboard.openPanel("airframe")
                need: airframeColumn.implicitHeight
                Column {
                    id: airframeColumn
                    spacing: dashboard.gap * 0.5
                    Text {
                        objectName: "firmwareText"
                        text: dashboard.text("firmVersion") + dashboard.firmwareVersion
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextSecondaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                    ValueLine { label: dashboard.text("airframeclass"); value: dashboard.frameClassText; valueObjectName: "frameClassText" }
                    ValueLine { label: dashboard.text("airframetype"); value: dashboard.frameTypeText; valueObjectName: "frameTypeText" }
                }
            }

            Panel {
                id: powerPanel
                objectName: "powerPanel"
                width: dashboard.cellW
                height: dashboard.row1H
                title: dashboard.text("pwr")
                need: powerColumn.implicitHeight
                Column {
                    id: powerColumn
                    spacing: dashboard.gap * 0.5
                    ValueLine { label: dashboard.text("batRemaining"); value: dashboard.batteryRemainingText(); valueObjectName: "batteryRemainingText" }
                    ValueLine { label: dashboard.text("currAmp"); value: dashboard.batteryCurrentText(); valueObjectName: "batteryCurrentText" }
                    ValueLine { label: dashboard.text("batVoltage"); value: dashboard.batteryVoltageText(); valueObjectName: "batteryVoltageText" }
                }
            }

            Panel {
                id: sensorsPanel
                objectName: "sensorsPanel"
                width: dashboard.cellW
                height: dashboard.row1H
                title: dashboard.text("sensor") + " - " + dashboard.text("intersensor")
                clickable: true
                onPanelClicked: dashboard.openPanel("sensors")
                need: sensorsColumn.implicitHeight
                Column {
                    id: sensorsColumn
                    width: parent.width
                    spacing: dashboard.gap * 0.4
                    Rectangle {
                        objectName: "accelBox"
                        property bool calibrated: dashboard.accelCalibrated
                        property bool available: dashboard.accelAvailable
                        width: parent.width
                        height: StyleGlobalConsts.defaultButtonHeight() * 0.8
                        radius: StyleGlobalConsts.defaultButtonRadius()
                        color: !available ? StyleGlobalConsts.getBackgroundSecondaryColor()
                                          : calibrated ? StyleGlobalConsts.getsensorRectCalibrateColor()
                                                       : StyleGlobalConsts.getsensorRectNotCalibrateColor()
                        border.color: !available ? StyleGlobalConsts.getGenericBorderColor()
                                                 : calibrated ? StyleGlobalConsts.getsensorCalibrateBorderColor()
                                                              : StyleGlobalConsts.sensorNotCalibratedColor()
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.leftMargin: dashboard.gap * 0.5
                            text: dashboard.text("accelerometer")
                            textFormat: Text.PlainText
                            color: parent.available ? StyleGlobalConsts.sensorRowTextColor()
                                                    : StyleGlobalConsts.getTextPrimaryColor()
                            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        }
                        Text {
                            objectName: "accelStatus"
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: parent.right
                            anchors.rightMargin: dashboard.gap * 0.5
                            text: dashboard.accelStatusText
                            textFormat: Text.PlainText
                            // On the state's row (a tint of green or red, the
                            // state said by the row and its border) the text of
                            // the compass rows: the state's own bright green or
                            // red is unreadable on it.
                            color: !dashboard.accelAvailable ? StyleGlobalConsts.getTextSecondaryColor()
                                                             : StyleGlobalConsts.sensorRowTextColor()
                            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
                        }
                    }
                    Repeater {
                        id: compassRows
                        objectName: "compassRows"
                        model: compassWindowModel
                        delegate: Rectangle {
                            objectName: "compassRow_" + index
                            property string rowName: CompassName
                            property string rowBus: bus
                            property string rowPlace: compPrimary
                            // A compass the vehicle does not use (or has no slot
                            // for) is not judged: neither alarm nor "calibrated".
                            property string rowStatus: !judged ? dashboard.text("compassNotInUse")
                                                       : Status ? ValueMeanings.calibratedText()
                                                       : ValueMeanings.calibrationRequiredText()
                            width: parent.width
                            height: StyleGlobalConsts.defaultButtonHeight() * 0.7
                            radius: StyleGlobalConsts.defaultButtonRadius()
                            color: !judged ? StyleGlobalConsts.getBackgroundSecondaryColor()
                                   : Status ? StyleGlobalConsts.getsensorRectCalibrateColor()
                                            : StyleGlobalConsts.getsensorRectNotCalibrateColor()
                            border.color: !judged ? StyleGlobalConsts.getGenericBorderColor()
                                          : Status ? StyleGlobalConsts.getsensorCalibrateBorderColor()
                                                   : StyleGlobalConsts.sensorNotCalibratedColor()
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.left: parent.left
                                anchors.leftMargin: dashboard.gap * 0.5
                                text: CompassName + " " + compPrimary + "  " + bus
                                textFormat: Text.PlainText
                                color: judged ? StyleGlobalConsts.sensorRowTextColor() : StyleGlobalConsts.getTextSecondaryColor()
                                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: parent.right
                                anchors.rightMargin: dashboard.gap * 0.5
                                text: parent.rowStatus
                                textFormat: Text.PlainText
                                color: judged ? StyleGlobalConsts.sensorRowTextColor() : StyleGlobalConsts.getTextSecondaryColor()
                                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
                            }
                        }
                    }
                    Row {
                        spacing: dashboard.gap
                        Text {
                            text: "\u25A0 " + ValueMeanings.calibrationRequiredText()
                            textFormat: Text.PlainText
                            color: StyleGlobalConsts.sensorNotCalibratedColor()
                            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 1
                        }
                        Text {
                            text: "\u25A0 " + ValueMeanings.calibratedText()
                            textFormat: Text.PlainText
                            color: StyleGlobalConsts.getsensorCalibrateBorderColor()
                            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 1
                        }
                    }
                }
            }

            Panel {
                id: externalPanel
                objectName: "externalPanel"
                width: dashboard.cellW
                height: dashboard.row2H
                title: dashboard.text("externalSensorsAvailable")
                clickable: true
                onPanelClicked: dashboard.openPanel("external")
                need: sensorGrid.contentHeight
                GridView {
                    id: sensorGrid
                    objectName: "sensorGrid"
                    anchors.fill: parent
                    interactive: false
                    model: AllSensorListModel.ModelDataList
                    cellWidth: width / 2
                    cellHeight: StyleGlobalConsts.defaultButtonHeight() * 0.7
                    delegate: Text {
                        text: dashboard.linkUp ? dashboard.sensorName(modelData) : ""
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextPrimaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                }
            }

            Panel {
                id: protectPanel
                objectName: "protectPanel"
                width: dashboard.cellW
                height: dashboard.row2H
                title: dashboard.text("protect") + " (Failsafe)"
                clickable: true
                onPanelClicked: dashboard.openPanel("protect")
                need: protectGrid.implicitHeight
                Grid {
                    id: protectGrid
                    columns: 3
                    spacing: dashboard.gap * 0.4
                    readonly property real cell: (parent.width - spacing * 2) / 3
                    GenericProtectComp { objectName: "protectLowV"; width: parent.cell; lbl: dashboard.text("lowV"); lblVal: dashboard.figure(dashboard.lowVtgThreshold) }
                    GenericProtectComp { objectName: "protectCriticalV"; width: parent.cell; lbl: dashboard.text("criticalV"); lblVal: dashboard.figure(dashboard.criticalVtgThreshold) }
                    GenericProtectComp { objectName: "protectReturnAlt"; width: parent.cell; lbl: dashboard.text("returnAlt"); lblVal: dashboard.linkUp ? ValueMeanings.returnAltitudeText(dashboard.returnSpecificAltitudeVal, dashboard.figure) : "" }
                    GenericProtectComp { objectName: "protectLowAction"; width: parent.cell; lbl: dashboard.text("lowActi"); lblVal: dashboard.lowActionText }
                    GenericProtectComp { objectName: "protectLandSpeed"; width: parent.cell; lbl: dashboard.text("landSpeed"); lblVal: dashboard.figure(dashboard.landSpeed) }
                    GenericProtectComp { objectName: "protectCriticalAction"; width: parent.cell; lbl: dashboard.text("criticalActi"); lblVal: dashboard.criticalActionText }
                }
            }

            Panel {
                id: gpsPanel
                objectName: "gpsPanel"
                width: dashboard.cellW
                height: dashboard.row2H
                title: dashboard.text("gps")
                need: gpsColumn.implicitHeight
                Column {
                    id: gpsColumn
                    GenericGPSComp { objectName: "gpsLocation"; lblName: dashboard.text("location"); gpsValue: dashboard.gpsHeard ? dashboard.currentLatitude : ""; gpsValue2: dashboard.gpsHeard ? dashboard.currentLongitude : "" }
                    GenericGPSComp { objectName: "gpsSatellites"; lblName: dashboard.text("satCount"); gpsValue: dashboard.gpsHeard ? dashboard.gpsSatelites : "" }
                    GenericGPSComp { objectName: "gpsHdop"; lblName: dashboard.text("hDop"); gpsValue: dashboard.gpsHeard ? dashboard.gpsHDOP : "" }
                }
            }

            Panel {
                id: statusPanel
                objectName: "statusPanel"
                width: dashboard.cellW
                height: dashboard.row3H
                title: dashboard.text("droninfo")
                // The arming and mode words and a few warnings; more scroll in
                // their list.
                need: statusRow.height * 4 + dashboard.gap * 0.4
                Column {
                    anchors.fill: parent
                    spacing: dashboard.gap * 0.4
                    Row {
                        id: statusRow
                        // The card's own colour chooses the shade: the arming and
                        // mode words must stay readable (a 4.5 contrast) on the
                        // light and the dark card alike.
                        property color card: StyleGlobalConsts.dialogBackgroundColor()
                        readonly property bool darkCard: card.hslLightness < 0.5
                        spacing: dashboard.gap
                        Text {
                            objectName: "armingText"
                            text: dashboard.linkUp ? dashboard.currentMode : ""
                            textFormat: Text.PlainText
                            color: parent.darkCard ? "#FF6B6B" : "#C40000"
                            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                            font.bold: true
                        }
                        Text {
                            objectName: "flightModeText"
                            text: dashboard.linkUp ? dashboard.flightmode : ""
                            textFormat: Text.PlainText
                            color: parent.darkCard ? StyleGlobalConsts.blueColor() : "#1F63B5"
                            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                            font.bold: true
                        }
                    }
                    ListView {
                        id: warningList
                        objectName: "warningList"
                        width: parent.width
                        height: parent.height - y
                        clip: true
                        // A copy of the page that is not on view (the root window's
                        // hidden one, or one under another page) has no size to
                        // lay its rows out in, and would build them all.
                        model: dashboard.visible ? dashboard.errorMessages : null
                        delegate: Text {
                            objectName: "warningRow_" + index
                            width: warningList.width
                            // Vehicle texts: never markup.
                            text: dashboard.linkUp ? dashboard.warningRow(model.warning) : " "
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: StyleGlobalConsts.getTextSecondaryColor()
                            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
                        }
                    }
                }
            }

            Panel {
                id: rcPanel
                objectName: "rcPanel"
                width: dashboard.cellW * 2 + dashboard.gap
                height: dashboard.row3H
                title: dashboard.text("rc")
                clickable: true
                onPanelClicked: dashboard.openPanel("rc")
                need: rcColumn.implicitHeight
                Column {
                    id: rcColumn
                    anchors.fill: parent
                    spacing: dashboard.gap * 0.4
                    Text {
                        objectName: "rcStatusText"
                        text: dashboard.rcStatusText
                        textFormat: Text.PlainText
                        color: dashboard.rcStatusColor
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                    Row {
                        spacing: dashboard.gap
                        GenericRCComp { objectName: "rcRoll"; rcChannelLbl: dashboard.text("roll"); rcchannelValue: dashboard.rollPwm >= 0 ? dashboard.rollPwm : "" }
                        GenericRCComp { objectName: "rcPitch"; rcChannelLbl: dashboard.text("pitch"); rcchannelValue: dashboard.pitchPwm >= 0 ? dashboard.pitchPwm : "" }
                        GenericRCComp { objectName: "rcYaw"; rcChannelLbl: dashboard.text("yaw"); rcchannelValue: dashboard.yawPwm >= 0 ? dashboard.yawPwm : "" }
                        GenericRCComp { objectName: "rcThrottle"; rcChannelLbl: "Throttle"; rcchannelValue: dashboard.throttlePwm >= 0 ? dashboard.throttlePwm : "" }
                    }
                    Grid {
                        id: channelGrid
                        objectName: "channelGrid"
                        width: parent.width
                        // As many columns as the widest channel's words allow,
                        // up to five, so each function shows whole ("CH11:
                        // Motor Emergency Stop"); words too long for the whole
                        // panel are cut, whole in their tip.
                        readonly property real widest: Math.max(rcCh1.implicitWidth, rcCh2.implicitWidth, rcCh3.implicitWidth,
                                                                rcCh4.implicitWidth, rcCh5.implicitWidth, rcCh6.implicitWidth,
                                                                rcCh7.implicitWidth, rcCh8.implicitWidth, rcCh9.implicitWidth,
                                                                rcCh10.implicitWidth, rcCh11.implicitWidth)
                        columns: Math.max(1, Math.min(5, Math.floor((width + columnSpacing) / (widest + columnSpacing))))
                        function cell(wanted) {
                            return Math.min(wanted, width)
                        }
                        columnSpacing: dashboard.gap
                        rowSpacing: dashboard.gap * 0.3
                        GenericRCLabel { id: rcCh1; objectName: "rcCh1"; width: channelGrid.cell(implicitWidth); channelLabel: "CH1: " + dashboard.rcRoleNames[0] }
                        GenericRCLabel { id: rcCh2; objectName: "rcCh2"; width: channelGrid.cell(implicitWidth); channelLabel: "CH2: " + dashboard.rcRoleNames[1] }
                        GenericRCLabel { id: rcCh3; objectName: "rcCh3"; width: channelGrid.cell(implicitWidth); channelLabel: "CH3: " + dashboard.rcRoleNames[2] }
                        GenericRCLabel { id: rcCh4; objectName: "rcCh4"; width: channelGrid.cell(implicitWidth); channelLabel: "CH4: " + dashboard.rcRoleNames[3] }
                        GenericRCLabel { id: rcCh5; objectName: "rcCh5"; width: channelGrid.cell(implicitWidth); channelLabel: "CH5: " + dashboard.rcRoleNames[4] }
                        GenericRCLabel { id: rcCh6; objectName: "rcCh6"; width: channelGrid.cell(implicitWidth); channelLabel: "CH6: " + dashboard.rcFunctionNames[0] }
                        GenericRCLabel { id: rcCh7; objectName: "rcCh7"; width: channelGrid.cell(implicitWidth); channelLabel: "CH7: " + dashboard.rcFunctionNames[1] }
                        GenericRCLabel { id: rcCh8; objectName: "rcCh8"; width: channelGrid.cell(implicitWidth); channelLabel: "CH8: " + dashboard.rcFunctionNames[2] }
                        GenericRCLabel { id: rcCh9; objectName: "rcCh9"; width: channelGrid.cell(implicitWidth); channelLabel: "CH9: " + dashboard.rcFunctionNames[3] }
                        GenericRCLabel { id: rcCh10; objectName: "rcCh10"; width: channelGrid.cell(implicitWidth); channelLabel: "CH10: " + dashboard.rcFunctionNames[4] }
                        GenericRCLabel { id: rcCh11; objectName: "rcCh11"; width: channelGrid.cell(implicitWidth); channelLabel: "CH11: " + dashboard.rcFunctionNames[5] }
                    }
                }
            }
        }
    }
}
