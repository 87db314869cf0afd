import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SensorComponentControllerLib 1.0
import CompassSensorParametersLib 1.0
import ParamBindingLib 1.0
import ParamConfirmationLib 1.0
import SerialPortLib 1.0
import LinkLifetimeLib 1.0
import "../../GenericComp"
import "../../GenericComp/ParamBindings.js" as ParamBindings
import "../../GenericComp/ValueMeanings.js" as ValueMeanings
import "../.."
import WriteEffectsLib 1.0

// The sensor overview: which sensors still need a calibration, the two
// calibration dialogs, the reboot, and the compass settings (declination,
// fitness, priority order).
Rectangle {
    id: calibrationPage
    objectName: "Calibration"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Bumped whenever the parameters may have changed; the setup states are
    // read anew from the controller at each bump.
    property int revision: 0
    readonly property bool accelNeeded: { revision; return controller.accelSetupNeeded }
    readonly property bool compassNeeded: { revision; return controller.compassSetupNeeded }
    readonly property bool levelNeeded: { revision; return controller.levelHorizonSetupNeeded }
    readonly property bool pressureNeeded: { revision; return controller.pressureSetupNeeded }
    // Without a vehicle no sensor is ready or in need: the rows say so.
    readonly property bool linked: LinkLifetime.open
    readonly property real rowHeight: StyleGlobalConsts.defaultButtonHeight() * 1.3
    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    // A page the configuration stack let go of lives on until its deferred
    // deletion, still hearing the vehicle but with its names gone (null):
    // nothing of it is shown any more, so it rebuilds nothing.
    function left() {
        return !compassModel
    }

    function refresh() {
        if (left())
            return
        readReported()
        revision += 1
        CompassSensorParameters.getUpdatedCompassSensorParameters()
        buildCompassList()
    }

    function showSettingsOutcome(message) {
        declinationMessage.messageDescription = message
        declinationMessage.show()
    }

    // The declination and the fitness are bound to the vehicle's values;
    // each is sent alone, and what the vehicle took is said.
    function applyDeclination() {
        ParamBindings.update([declinationField], settingsOutcome,
                             LocalStrings.getLocalTextValue("parameterMessage"), showSettingsOutcome)
    }

    function applyFitness() {
        ParamBindings.update([fitnessChooser], settingsOutcome,
                             LocalStrings.getLocalTextValue("parameterMessage"), showSettingsOutcome)
    }

    ParamConfirmation {
        id: settingsOutcome
        onReported: calibrationPage.showSettingsOutcome(message)
    }

    // The compasses the vehicle reported, by their device ids: a name it
    // lacks (a vehicle without a second compass, a PX4 vehicle) has no row,
    // never a made-up id 0.
    ParamBinding { id: deviceIdParam }

    // The sensors whose parameters the vehicle never reported (a PX4
    // vehicle's accelerometer offsets, say), by row name, read anew at each
    // refresh and link change: such a sensor is neither judged nor offered
    // a calibration here. A state judged from no names of the vehicle's own
    // (level, pressure) is not shown on PX4, which has none of them.
    readonly property var sensorNames: ({
        "accelerometer": ["INS_ACCOFFS_X", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"],
        "compass": ["COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"],
        "levelHorizon": [],
        "pressure": []
    })
    property var unreported: ({})
    function readReported() {
        var found = {}
        for (var row in sensorNames) {
            var names = sensorNames[row]
            var any = false
            for (var i = 0; i < names.length && !any; ++i) {
                deviceIdParam.name = names[i]
                any = deviceIdParam.present
            }
            found[row] = names.length > 0 ? !any : MySerialPort.px4Vehicle
        }
        unreported = found
    }
    Connections {
        target: MySerialPort
        function onAutopilotKindChanged() { calibrationPage.refresh() }
    }
    // The compasses in the vehicle's priority order (COMPASS_PRIOn_ID), the
    // first the primary, as the dashboard lists them; a compass with device
    // id 0 is no compass.
    property int priorityCount: 0
    // The device ids the rows show in priority order, first the primary: a
    // move is made only while the vehicle's order is still this one.
    property var shownOrder: []
    function buildCompassList() {
        if (left())
            return
        compassModel.clear()
        var rows = CompassSensorParameters.compassRows()
        var order = []
        for (var i = 0; i < rows.length; ++i) {
            compassModel.append({ "compassNumber": rows[i].slot, "deviceId": rows[i].deviceId,
                                  "place": rows[i].place })
            if (rows[i].place >= 0)
                order.push(rows[i].deviceId)
        }
        shownOrder = order
        priorityCount = order.length
    }

    // The order follows the vehicle while the page is open: another station
    // (or the vehicle itself) may change the priority or the compasses.
    component OrderSource: ParamBinding {
        onChanged: {
            if (LinkLifetime.open)
                calibrationPage.buildCompassList()
        }
    }
    OrderSource { name: "COMPASS_PRIO1_ID" }
    OrderSource { name: "COMPASS_PRIO2_ID" }
    OrderSource { name: "COMPASS_PRIO3_ID" }
    OrderSource { id: compassDevId1; name: "COMPASS_DEV_ID" }
    OrderSource { id: compassDevId2; name: "COMPASS_DEV_ID2" }
    OrderSource { id: compassDevId3; name: "COMPASS_DEV_ID3" }

    // The vehicle reported its compass slots and declares no compass in any
    // (every device id 0): there is nothing to calibrate, and the row says
    // so as the calibration dialog does, never that a calibration is due.
    readonly property bool noCompass: {
        var ids = [compassDevId1.reported, compassDevId2.reported, compassDevId3.reported]
        return linked && ids.some(function(v) { return !isNaN(v) })
                && ids.every(function(v) { return !(v > 0) })
    }

    function placeText(place) {
        var keys = ["compassPrimary", "compassSecondary", "compassTertiary"]
        return place >= 0 && place < keys.length ? " (" + LocalStrings.getLocalTextValue(keys[place]) + ")" : ""
    }

    function calibrationCompleted(calType) {
        refresh()
        if (calType === SensorComponentController.CalTypeAccel)
            accelNote.text = LocalStrings.getLocalTextValue("calibrationCompleted")
        else if (calType === SensorComponentController.CalTypeOffboardCompass)
            compassNote.text = LocalStrings.getLocalTextValue("compassCompleteMessage")
        else if (calType === SensorComponentController.CalTypeOnboardCompass)
            compassNote.text = LocalStrings.getLocalTextValue("calibrationCompleted")
    }

    // What the page holds of a vehicle belongs to its link. When it closes
    // the outcome notes go, and a dialog with nothing running closes; a
    // running calibration ends itself with the link-lost words. When the
    // next link opens, whatever the last vehicle's dialog still shows goes,
    // so none of it stands over the new vehicle's pages.
    LinkLifetime.onEnded: {
        priorityOutcome.abandon()
        priorityMoving = false
        readReported()
        // The compasses were that vehicle's: no Up or Down stays offered
        // for an order nobody can take. The next vehicle's list comes with
        // its parameters.
        compassModel.clear()
        priorityCount = 0
        accelNote.text = ""
        compassNote.text = ""
        revision += 1
        if (dialogLoader.item && !dialogLoader.item.running)
            dialogPopup.close()
    }
    LinkLifetime.onBegan: {
        readReported()
        dialogPopup.close()
        revision += 1
    }

    // A priority move is in flight from its writes until its outcome (every
    // name confirmed, one not confirmed or refused, no answer within the
    // wait) or the end of the link: Up and Down stay closed meanwhile, as a
    // second move would build on an order the vehicle has not taken yet.
    property bool priorityMoving: false

    function movePriority(place, direction) {
        // The vehicle takes a new priority order at its next start: the
        // reboot follows only once it echoed every COMPASS_PRIO*_ID written,
        // and a move that changes nothing writes nothing and reboots nothing.
        if (priorityMoving)
            return
        priorityOutcome.begin()
        var sent = CompassSensorParameters.moveShownCompass(shownOrder, place, direction)
        if (sent === CompassSensorParameters.OrderChanged) {
            // The rows were out of date at the click: they show the
            // vehicle's order now, and the operator chooses again on it.
            priorityOutcome.abandon()
            buildCompassList()
            priorityMessage.messageDescription = LocalStrings.getLocalTextValue("compassOrderChanged")
            priorityMessage.show()
            return
        }
        if (sent === CompassSensorParameters.Refused) {
            // The one write judged the order (armed, one compass twice) as
            // it judges every writer's: its own words say why.
            priorityOutcome.abandon()
            priorityMessage.messageDescription = CompassSensorParameters.moveRefusal()
            priorityMessage.show()
            return
        }
        if (sent === 0) {
            priorityOutcome.abandon()
            priorityMessage.messageDescription = LocalStrings.getLocalTextValue("nothingChanged")
            priorityMessage.show()
            return
        }
        priorityMoving = true
        // The buttons stand under the note that a move reboots the vehicle:
        // the click is the consent. The reboot is still judged when it
        // follows: refused while armed, and not made on an order the
        // vehicle does not hold as moved.
        WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
        priorityOutcome.finish(LocalStrings.getLocalTextValue("writesConfirmedRebooting"))
    }

    ParamConfirmation {
        id: priorityOutcome
        objectName: "compassPriorityOutcome"
        onReported: {
            calibrationPage.priorityMoving = false
            calibrationPage.buildCompassList()
            var rebooting = message === LocalStrings.getLocalTextValue("writesConfirmedRebooting")
            // The reboot is judged on the vehicle as it is now: armed, or its
            // order mixed by another station meanwhile, it is not made.
            var held = rebooting ? CompassSensorParameters.mixedOrderText() : ""
            // The refusal says itself that the vehicle is not rebooted.
            if (held === "" && rebooting && controller.rebootRefusal() !== "")
                held = controller.rebootRefusal()
            if (held !== "") {
                priorityMessage.messageDescription = held
                priorityMessage.show()
                return
            }
            priorityMessage.messageDescription = rebooting
                    ? message : message + " " + LocalStrings.getLocalTextValue("notRebootedUnconfirmed")
            priorityMessage.show()
            if (rebooting)
                controller.rebootVehicle()
        }
    }

    MessageBox {
        id: priorityMessage
        objectName: "compassPriorityMessage"
        plainDescription: true
        onOkButtonClickSignal: hide()
    }

    SensorComponentController {
        id: controller
        onCalibrationComplete: calibrationPage.calibrationCompleted(calType)
    }


    Connections {
        target: CompassSensorParameters
        function onPriorityChanged() { calibrationPage.buildCompassList() }
    }
    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() { calibrationPage.refresh() }
    }

    // Opening the page changes nothing on the vehicle: the priority order
    // is the vehicle's until the operator moves a compass.
    Component.onCompleted: refresh()

    ListModel { id: compassModel }

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: column.height
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 14

            // As tall as the reboot button beside it, so the first row starts
            // below the button, not under it.
            Item {
                width: column.width
                height: Math.max(pageTitle.height, rebootButton.height)
                GenericRPAHeader {
                    id: pageTitle
                    objectName: "pageTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: LocalStrings.getLocalTextValue("sensor")
                }
            }

            // One row a sensor: its name, its state and, where the station
            // can start one, its calibration.
            Repeater {
                id: sensorRows
                model: [
                    { key: "accelerometer", name: "accelerometer", dialog: "accel" },
                    { key: "sensorCalCompass", name: "compass", dialog: "compass" },
                    { key: "sensorCalLevelHorizon", name: "levelHorizon", dialog: "" },
                    { key: "sensorCalPressure", name: "pressure", dialog: "" }
                ]
                Rectangle {
                    readonly property bool needed: {
                        switch (modelData.name) {
                        case "accelerometer": return calibrationPage.accelNeeded
                        case "compass": return calibrationPage.compassNeeded
                        case "levelHorizon": return calibrationPage.levelNeeded
                        default: return calibrationPage.pressureNeeded
                        }
                    }
                    // An alarm only where this page offers the calibration: a
                    // state the operator cannot act on here is said plainly,
                    // with the reason.
                    readonly property bool vehicleless: !calibrationPage.linked
                    // The vehicle never reported this sensor's parameters.
                    readonly property bool unreported: !vehicleless
                                                       && calibrationPage.unreported[modelData.name] === true
                    readonly property bool absent: modelData.name === "compass" && calibrationPage.noCompass
                    readonly property bool alarm: needed && modelData.dialog !== "" && calibrationPage.linked
                                                  && !unreported && !absent
                    objectName: "sensorRow_" + modelData.name
                    width: column.width
                    height: calibrationPage.rowHeight
                    radius: 6
                    color: StyleGlobalConsts.getBackgroundSecondaryColor()
                    // Neither alarm nor "calibrated" for a state no page changes.
                    readonly property color stateColor: alarm ? StyleGlobalConsts.sensorNotCalibratedColor()
                                                        : needed || vehicleless || unreported || absent ? StyleGlobalConsts.getGenericBorderColor()
                                                        : StyleGlobalConsts.getsensorCalibrateBorderColor()
                    border.color: stateColor
                    // The state's colour as a stripe, readable in both themes.
                    Rectangle {
                        width: 6
                        height: parent.height - 2
                        anchors.verticalCenter: parent.verticalCenter
                        x: 1
                        radius: 3
                        color: parent.stateColor
                    }
                    Text {
                        text: LocalStrings.getLocalTextValue(modelData.key)
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextPrimaryColor()
                        font.pixelSize: StyleGlobalConsts.getRPASettingsLabelPixelSize()
                        font.family: calibrationPage.fontFamily
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "sensorState_" + modelData.name
                        text: parent.vehicleless ? LocalStrings.getLocalTextValue("sensorCalNoVehicle")
                              : parent.unreported ? LocalStrings.getLocalTextValue("notAvailableForVehicle")
                              : parent.absent ? LocalStrings.getLocalTextValue("sensorCalNoCompassFound")
                              : parent.alarm ? ValueMeanings.calibrationRequiredText()
                              : parent.needed ? LocalStrings.getLocalTextValue("sensorCalNoPage")
                              : ValueMeanings.calibratedText()
                        textFormat: Text.PlainText
                        color: parent.alarm ? StyleGlobalConsts.redColor()
                             : parent.needed || parent.vehicleless || parent.unreported || parent.absent
                               ? StyleGlobalConsts.getTextSecondaryColor()
                             : StyleGlobalConsts.getThemeColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        font.family: calibrationPage.fontFamily
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    GenericRoundButton {
                        objectName: "calibrate_" + modelData.name
                        visible: modelData.dialog !== "" && !parent.unreported
                        textBtn: LocalStrings.getLocalTextValue("sensorCalCalibrate")
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: {
                            dialogLoader.source = modelData.dialog === "accel" ? "Accelerometer.qml"
                                                                                : "CompassCalibrationWindow.qml"
                            dialogPopup.open()
                        }
                    }
                }
            }

            Text {
                id: accelNote
                objectName: "accelNote"
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getThemeColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                visible: text !== ""
            }
            Text {
                id: compassNote
                objectName: "compassNote"
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getThemeColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                visible: text !== ""
            }

            // Compass settings, and the names of them this vehicle lacks.
            MissingParamsLine {
                id: missing
                scopes: [compassSettings]
                maxWidth: column.width
            }
            Row {
                id: compassSettings
                spacing: 16
                // COMPASS_DEC takes the field's number unconverted, in the
                // parameter's metadata range (-3.142 to 3.142).
                GenericRectangle {
                    id: declinationField
                    objectName: "declinationField"
                    anchors.verticalCenter: parent.verticalCenter
                    textBoxwidth: 120
                    textBoxTopMargin: 0
                    allowValidation: false
                    param: "COMPASS_DEC"
                    titleText: LocalStrings.getLocalTextValue("sensorCalDeclination")
                }
                GenericRoundButton {
                    objectName: "declinationApply"
                    textBtn: LocalStrings.getLocalTextValue("sensorCalApply")
                    onClicked: calibrationPage.applyDeclination()
                }
                Text {
                    text: LocalStrings.getLocalTextValue("sensorCalFitness")
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextSecondaryColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    anchors.verticalCenter: parent.verticalCenter
                }
                // The vehicle's fitness; another value than the four offered
                // (24, say) is said in the box and never rewritten by looking.
                GenericComboBox {
                    id: fitnessChooser
                    objectName: "fitnessChooser"
                    anchors.verticalCenter: parent.verticalCenter
                    comboboxWidth: 180
                    model: [LocalStrings.getLocalTextValue("sensorCalFitnessVeryStrict"),
                            LocalStrings.getLocalTextValue("sensorCalFitnessStrict"),
                            LocalStrings.getLocalTextValue("sensorCalFitnessDefault"),
                            LocalStrings.getLocalTextValue("sensorCalFitnessRelaxed")]
                    param: "COMPASS_CAL_FIT"
                    paramCodes: [4, 8, 16, 32]
                    // The pick writes at once: only an explicit one in the
                    // open list, never a key or the wheel on the closed box.
                    onChosenInList: calibrationPage.applyFitness()
                }
            }

            Text {
                text: LocalStrings.getLocalTextValue("sensorCalPriority")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTitleThemeColor()
                font.pixelSize: StyleGlobalConsts.getRPASettingsLabelPixelSize()
                font.bold: true
            }
            Text {
                text: LocalStrings.getLocalTextValue("sensorCalPriorityNote")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
            }
            Text {
                objectName: "priorityWaitingNote"
                visible: calibrationPage.priorityMoving
                text: LocalStrings.getLocalTextValue("sensorCalPriorityWaiting")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
            }
            Repeater {
                objectName: "compassList"
                model: compassModel
                Rectangle {
                    objectName: "compassRow" + index
                    width: column.width
                    height: calibrationPage.rowHeight
                    radius: 6
                    color: StyleGlobalConsts.getBackgroundSecondaryColor()
                    border.color: StyleGlobalConsts.getGenericBorderColor()
                    Text {
                        objectName: "compassRowText" + index
                        text: LocalStrings.getLocalTextValue("sensorCalCompass")
                              + (compassNumber > 0 ? " " + compassNumber : "") + calibrationPage.placeText(place)
                              + "    " + LocalStrings.getLocalTextValue("sensorCalDeviceId") + " " + deviceId
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextPrimaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Row {
                        spacing: 8
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        GenericRoundButton {
                            objectName: "priorityUp" + index
                            enabled: place > 0 && !calibrationPage.priorityMoving
                            visible: place >= 0
                            textBtn: LocalStrings.getLocalTextValue("sensorCalUp")
                            onClicked: calibrationPage.movePriority(place, 1)
                        }
                        GenericRoundButton {
                            objectName: "priorityDown" + index
                            enabled: place >= 0 && place < calibrationPage.priorityCount - 1
                                     && !calibrationPage.priorityMoving
                            visible: place >= 0
                            textBtn: LocalStrings.getLocalTextValue("sensorCalDown")
                            onClicked: calibrationPage.movePriority(place, 0)
                        }
                    }
                }
            }
        }
    }

    // Beside the title, always in view.
    GenericRoundButton {
        id: rebootButton
        objectName: "rebootButton"
        isActive: true
        textBtn: LocalStrings.getLocalTextValue("sensorCalRebootVehicle")
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        onClicked: calibrationPage.askReboot()
    }

    // A restart stops the vehicle's motors and closes the link: asked
    // first, and refused with words while the vehicle is armed.
    function askReboot() {
        rebootQuestion.ask()
    }

    RebootQuestion {
        id: rebootQuestion
        sender: controller
    }

    Popup {
        id: dialogPopup
        objectName: "sensorDialogPopup"
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 760)
        height: Math.min(parent.height - 40, 520)
        padding: 0
        background: null
        onClosed: dialogLoader.source = ""
        Loader {
            id: dialogLoader
            objectName: "sensorDialogLoader"
            anchors.fill: parent
        }
        Connections {
            target: dialogLoader.item
            ignoreUnknownSignals: true
            function onCloseRequested() { dialogPopup.close() }
            function onCompleted(calType) { calibrationPage.calibrationCompleted(calType) }
        }
    }

    MessageBox {
        id: declinationMessage
        objectName: "declinationMessage"
        onOkButtonClickSignal: hide()
    }
}
