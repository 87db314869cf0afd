import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import SerialPortLib 1.0
import "../GenericComp"

// The wizard's task list: nine tasks in order, only the reached ones open;
// minimise goes back to the current task, pause and close keep the run in
// the settings file.
Popup {
    id: statusPopup
    objectName: "vizardStatusPopup"

    // The task the run is on.
    property int vizardIndex: 0
    property alias vizModel: vizModel

    readonly property var tasks: [
        ["Firmware Upgrade", "Setup/FirmwareFlasher/FimwareSetup.qml", "optionFirmwareUpgradeIndex",
         "In this section, you will see the details about firmware flashing and data import export."],
        ["Airframe settings", "Base/AirFrame/AirFrameTabbar.qml", "optionAirframeSettingsIndex",
         "In this section, the airframe has already been configured. You can view the airframe type, class, and its propeller structure."],
        ["Sensor Calibration", "Base/Sensors/SensorCalibration.qml", "optionSensorCalibrationIndex",
         "Here, you can calibrate the accelerometer and compass. The calibrated values are displayed, along with details about the number of connected compasses and their priority."],
        ["RC Calibration", "Base/RcCalibration/RcCalibrationSetup.qml", "optionRCCalibrationIndex",
         "In this section, you can view the RC settings. Follow the provided instructions to calibrate the RC."],
        ["ESC Calibration", "Base/MotorTestFail/EscCalibration.qml", "optionESCCalibrationIndex",
         "In this section,ESC Calibration providing precise motor control, ESCs enhance smoother flights, improve endurance, and increase responsiveness"],
        ["Motor Calibration", "Base/MotorTestFail/MotorTabbar.qml", "optionMotorCalibrationIndex",
         "In this section,Perform Motor Calibration for optimal stability."],
        ["Protect", "qrc:/Safety/ProtectSetup.qml", "optionProtectIndex",
         "In this section, Configure First and Second Alarm Actions, Critical Thresholds, GCS Fault Protection, and Return to Launch (RTL) for enhanced safety."],
        ["Geofence", "qrc:/Safety/GeoFence.qml", "optionGeofenceIndex",
         "In this section, Set boundaries and trigger actions like Return to Launch or Landing to ensure safety and compliance."],
        ["Pump", "SprayingConfiguration/SprayingPumpConfiguration.qml", "optionPumpIndex",
         "In this section, Configure spraying settings, including Enable Spraying, PWM values, and RC switch settings. Check that the pump, the spinner and the flow meter are connected, then save the settings with the update button."]
    ]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // A task's words for the connected vehicle: the airframe is ArduPilot's
    // (a PX4 vehicle has no frame class or type the station sets), so on
    // PX4 it is said not to be available rather than configured.
    function detailsOf(index, details) {
        // A row on its way out of a list being built again has no task.
        var task = tasks[index]
        return task !== undefined && task[2] === "optionAirframeSettingsIndex" && MySerialPort.px4Vehicle
                ? text("notAvailableForVehicle") : details
    }

    function resetVizModel() {
        vizModel.clear()
        for (var i = 0; i < tasks.length; ++i)
            vizModel.append({ name: tasks[i][0], details: tasks[i][3], qmlUri: tasks[i][1],
                              isCompleted: false, isEnable: i === 0 })
    }

    function showVizardStatus() { open() }
    function closeVizardPopup() { close() }

    // The drone the run on view is for: the drone the link proves (none
    // while it proves none). Its run is stored under it and offered to it
    // alone.
    property string runDrone: ""

    function provenDrone() {
        return MySerialPort.provenDroneId()
    }

    // Whether the run on view is the vehicle's on the link.
    function runIsTheVehicles() {
        return runDrone === provenDrone()
    }

    // A new run from the welcome pop-up.
    function startRun() {
        resetVizModel()
        runDrone = provenDrone()
        vizardIndex = 0
        mainWindowWithStackView.completedTasks = []
        showVizardStatus()
    }

    // The paused run of the settings file, on view in the task list (the
    // greeting's Resume).
    function resumeRun() {
        resetVizModel()
        restoreRun()
        showVizardStatus()
    }

    // A paused run, as the settings file keeps it.
    function restoreRun() {
        var drone = provenDrone()
        var state = SettingsHandler.resumeWizardState(drone)
        if (!state.isPaused)
            return
        runDrone = drone
        vizardIndex = state.currentVizardIndex
        mainWindowWithStackView.isPaused = state.isPaused
        mainWindowWithStackView.wizardIsInProgress = state.isWizardIsInProgress
        mainWindowWithStackView.completedTasks = state.completedTasks
        for (var i = 0; i < state.completedTasks.length; ++i) {
            vizModel.setProperty(state.completedTasks[i], "isCompleted", true)
            vizModel.setProperty(state.completedTasks[i], "isEnable", true)
        }
        vizModel.setProperty(vizardIndex, "isEnable", true)
    }

    function configWindow() {
        return mainStackView.find(function(item) {
            return item.objectName === statusPopup.text("rPAStackView")
        })
    }

    // Opens a task's page in the configuration window with the task panel
    // beside it.
    function chooseTask(index) {
        if (index < 0 || index >= vizModel.count || !vizModel.get(index).isEnable)
            return
        if (mainWindowWithStackView.getCurrentViewName() !== text("rPAStackView"))
            mainStackView.pop(null)
        var window = configWindow()
        if (!window)
            return
        vizardIndex = index
        window.vizardCurrentIndex = index
        window.disableComponentsForWizard()
        closeVizardPopup()
        window.showVizardStatusPopup()
        window.selectEntry(window[tasks[index][2]])
        mainWindowWithStackView.navBar.navItemClicked(vizModel.get(index).qmlUri)
        var row = vizModel.get(index)
        window.modelClickedName(row.name, detailsOf(index, row.details), row.isCompleted, index, vizModel.count)
    }

    function minimise() {
        mainWindowWithStackView.wizardMinEnable = true
        chooseTask(vizardIndex)
    }

    // Why the run's state was not kept, shown in the popup, which stays
    // open: closing it would look as if the pause had been kept.
    property string saveProblem: ""

    function store(paused, inProgress) {
        if (!SettingsHandler.saveWizardState(vizardIndex, mainWindowWithStackView.completedTasks, paused,
                                             inProgress, runDrone)) {
            saveProblem = text("wizardNotSaved").arg(SettingsHandler.wizardSaveProblem())
            return
        }
        saveProblem = ""
        var window = configWindow()
        if (window)
            window.enableComponentsForWizard()
        mainWindowWithStackView.isPaused = paused
        mainWindowWithStackView.wizardIsInProgress = inProgress
        closeVizardPopup()
    }

    // The run can be taken up again, also after a restart.
    function pause() { store(true, true) }
    // The run ends here; the next one starts from the welcome.
    function closeRun() { store(false, false) }

    Component.onCompleted: {
        resetVizModel()
        restoreRun()
    }

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: StyleGlobalConsts.getRectWidth()
    height: StyleGlobalConsts.getRectHeight()
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.5

    ListModel { id: vizModel }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    component HeaderButton: Rectangle {
        property string glyph: ""
        property string tip: ""
        signal clicked()
        width: StyleGlobalConsts.defaultButtonHeight() * 0.7
        height: width
        radius: width / 2
        color: area.containsMouse ? StyleGlobalConsts.compsHovrColor() : StyleGlobalConsts.getTransparentColor()
        Text {
            anchors.centerIn: parent
            text: parent.glyph
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: parent.height * 0.5
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: parent.clicked()
        }
        ToolTip.visible: area.containsMouse
        ToolTip.text: tip
    }

    contentItem: Item {
        GenericRPAHeader {
            id: title
            objectName: "pageTitle"
            text: statusPopup.text("wizard")
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: title.verticalCenter
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            HeaderButton { objectName: "wizardMinimize"; glyph: "\u2013"; tip: statusPopup.text("minimize"); onClicked: statusPopup.minimise() }
            HeaderButton { objectName: "wizardPause"; glyph: "\u2016"; tip: statusPopup.text("pause"); onClicked: statusPopup.pause() }
            HeaderButton { objectName: "wizardClose"; glyph: "\u2715"; tip: statusPopup.text("close"); onClicked: statusPopup.closeRun() }
        }
        Text {
            id: saveProblemText
            objectName: "wizardSaveProblem"
            anchors.top: title.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            visible: statusPopup.saveProblem !== ""
            height: visible ? implicitHeight : 0
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: statusPopup.saveProblem
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        }
        Flickable {
            id: taskList
            objectName: "wizardTaskList"
            anchors.top: saveProblemText.bottom
            anchors.topMargin: StyleGlobalConsts.defaultButtonHeight() * 0.3
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentHeight: taskColumnList.height
            Column {
                id: taskColumnList
                width: taskList.width
                spacing: StyleGlobalConsts.defaultButtonRadius() * 2
                Repeater {
                    model: vizModel
                    delegate: Rectangle {
                        objectName: "wizardTask_" + index
                        property bool completed: isCompleted
                        width: taskColumnList.width
                        height: taskColumn.implicitHeight + StyleGlobalConsts.defaultButtonRadius() * 4
                        radius: StyleGlobalConsts.defaultButtonRadius()
                        enabled: isEnable
                        opacity: enabled ? 1.0 : 0.45
                        color: taskArea.containsMouse ? StyleGlobalConsts.compsHovrColor() : StyleGlobalConsts.getBackgroundSecondaryColor()
                        border.color: isCompleted ? "#19BD0B" : StyleGlobalConsts.getGenericBorderColor()
                        Column {
                            id: taskColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.margins: StyleGlobalConsts.defaultButtonRadius() * 2
                            Text {
                                text: (index + 1) + ". " + name + (isCompleted ? "  \u2713" : "")
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getTextPrimaryColor()
                                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                                font.bold: true
                            }
                            Text {
                                width: parent.width
                                text: statusPopup.detailsOf(index, details)
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                color: StyleGlobalConsts.getTextSecondaryColor()
                                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
                            }
                        }
                        MouseArea {
                            id: taskArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: statusPopup.chooseTask(index)
                        }
                    }
                }
            }
        }
    }
}
