import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import ReadDatabaseLib 1.0
import AirFrameLib 1.0
import VehicleTypeManagerLib 1.0
import ParamConfirmationLib 1.0
import ParamBindingLib 1.0
import "../../GenericComp"
import "../../GenericComp/ParamBindings.js" as ParamBindings
import "../.."

// The frame class and type. A multicopter chooses its class (Quadcopter,
// Hexacopter: FRAME_CLASS 1, 2) and its type (Plus, X: FRAME_TYPE 0, 1),
// named as the dashboard names them, with a drawing of the motors and their
// turning directions. A plane has no FRAME_CLASS of its own: the page
// records 4 (plane) or 3 (quad-plane) in the tables only and writes Q_ENABLE
// (VTOL motors on or off) instead; the class it records and shows is the one
// the vehicle's Q_ENABLE gives, so it moves only once the vehicle confirmed
// the write (a write not sent or not confirmed leaves the vehicle's class in
// the box and the tables). A PX4 vehicle has none of these: the page
// says it is not available. A copter's class and type lists are bound to
// the vehicle's values (an unlisted value is said in the box, a name the
// vehicle lacks leaves its list empty and closed) and Update sends only the
// one the operator changed. The message after Update says what the vehicle
// confirmed (ParamConfirmation). Texts from LocalStrings, sizes and colours
// from the theme.
Rectangle {
    id: page
    objectName: "AirFrame"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // The values read at the last refresh.
    property string vehicleType: ""
    property int frameClass: 0
    property int frameType: -1
    property real qEnable: 0

    readonly property bool copter: vehicleType === text("quadCopter")
    readonly property bool quadPlane: vehicleType === text("quadPlane")
    readonly property bool planeOnly: vehicleType === text("plane")
    readonly property bool px4: MySerialPort.px4Vehicle
    // The choices by vehicle: [value, text key].
    readonly property var classChoices: copter ? [[1, "quad"], [2, "hexa"]]
                                               : (quadPlane || planeOnly ? [[3, "quadPlane"], [4, "plane"]] : [])
    readonly property var typeChoices: [[0, "plusFrame"], [1, "xFrame"]]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // The value of a parameter; NaN when the vehicle lacks it.
    function param(name) {
        params.readFromDatabase(name)
        return params.getParamId() === name ? params.getParamValue() : NaN
    }

    function indexOfValue(choices, value) {
        for (var i = 0; i < choices.length; ++i)
            if (choices[i][0] === value)
                return i
        return -1
    }

    function say(key) {
        pageMessage.messageDescription = text(key)
        pageMessage.show()
    }

    // Called by the tab container each time it shows the page, and after
    // each parameter download.
    function refresh() {
        vehicleType = VehicleTypeManager.getVehicleType()
        var q = param("Q_ENABLE")
        qEnable = isNaN(q) ? 0 : q
        var c = param("FRAME_CLASS")
        var t = param("FRAME_TYPE")
        frameType = isNaN(t) ? -1 : t
        if (planeOnly && qEnable === 0)
            frameClass = 4
        else if (quadPlane && qEnable === 1)
            frameClass = 3
        else
            frameClass = isNaN(c) ? 0 : c
        // A plane's class lives in the tables only; a copter's lists
        // follow the vehicle by themselves.
        if ((planeOnly && qEnable === 0) || (quadPlane && qEnable === 1))
            airframe.setAirframeClass(frameClass)
        if (!copter)
            classBox.currentIndex = indexOfValue(classChoices, frameClass)
        // The lists' names follow the vehicle type read just now.
        missing.refresh()
    }

    function sayText(message) {
        pageMessage.messageDescription = message
        pageMessage.show()
    }

    function update() {
        if (!MySerialPort.isSerialPortOpen()) {
            say("portDisconnected")
            return
        }
        if (px4) {
            say("notAvailableForVehicle")
            return
        }
        if (copter) {
            ParamBindings.update([classBox, typeBox], outcome, text("parameterMessage"), sayText)
            return
        }
        if (classBox.currentIndex < 0) {
            say("enterInput")
            return
        }
        var chosenClass = classChoices[classBox.currentIndex][0]
        // The choice shows until the outcome: the class moves in the tables
        // only with the vehicle's echo (settleClass).
        outcome.begin()
        VehicleTypeManager.setVTOLEnableParam(chosenClass === 3 ? 1 : 0)
        outcome.finish(text("parameterMessage"))
    }

    // A plane's class is the vehicle's Q_ENABLE (1, after truncation, a
    // quad-plane, as VehicleTypeManager reads it), never the operator's
    // choice alone: after an Update's outcome (its echo, or its wait over,
    // when the tables hold the vehicle's value again) and after a write the
    // vehicle never got (No to the question, refused, the vehicle in doubt),
    // the box and the tables show it. A vehicle without Q_ENABLE keeps the
    // class the page showed before.
    function settleClass() {
        if (!quadPlane && !planeOnly)
            return
        var q = param("Q_ENABLE")
        if (!isNaN(q)) {
            qEnable = q
            frameClass = Math.trunc(q) === 1 ? 3 : 4
            airframe.setAirframeClass(frameClass)
        }
        classBox.currentIndex = indexOfValue(classChoices, frameClass)
    }

    ParamConfirmation {
        id: outcome
        onReported: {
            page.settleClass()
            pageMessage.messageDescription = message
            pageMessage.show()
        }
    }

    ParamBinding {
        name: page.quadPlane || page.planeOnly ? "Q_ENABLE" : ""
        onNotTaken: page.settleClass()
    }

    ReadDatabase { id: params }
    AirFrame { id: airframe }

    Connections {
        target: MySerialPort
        function onParamDownloadSuccessfully() {
            page.refresh()
        }
    }

    // The type is the connected vehicle's: it goes when the link ends, and
    // the page never goes on naming the last vehicle's.
    Connections {
        target: VehicleTypeManager
        function onVehicleTypeChanged() {
            page.refresh()
        }
    }

    Row {
        anchors.fill: parent
        anchors.margins: StyleGlobalConsts.defaultButtonHeight() * 0.6
        spacing: StyleGlobalConsts.defaultButtonHeight()

        Column {
            id: choices
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4
            topPadding: StyleGlobalConsts.defaultButtonHeight() * 0.6

            GenericComboBox {
                id: classBox
                objectName: "frameClassBox"
                visible: !page.px4
                titleText: page.text("frameClass")
                model: page.classChoices.map(function(c) { return page.text(c[1]) })
                currentIndex: -1
                param: page.copter ? "FRAME_CLASS" : ""
                paramCodes: page.classChoices.map(function(c) { return c[0] })
            }
            Item { width: 1; height: StyleGlobalConsts.defaultButtonHeight() * 0.3 }
            GenericComboBox {
                id: typeBox
                objectName: "frameTypeBox"
                visible: !page.quadPlane && !page.planeOnly && !page.px4
                titleText: page.text("frameType")
                model: page.typeChoices.map(function(c) { return page.text(c[1]) })
                currentIndex: -1
                param: page.copter ? "FRAME_TYPE" : ""
                paramCodes: page.typeChoices.map(function(c) { return c[0] })
            }
            Text {
                objectName: "vehicleTypeLabel"
                width: classBox.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: page.px4 ? page.text("notAvailableForVehicle")
                               : (page.vehicleType === "" ? page.text("frameVehicleUnknown") : page.vehicleType)
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
            GenericRoundButton {
                objectName: "updateButton"
                textBtn: page.text("update")
                Component.onCompleted: setActive(true)
                onClicked: page.update()
            }
            // Below the lists: a list's title is drawn above it.
            MissingParamsLine {
                id: missing
                visible: text !== "" && !page.px4
                scopes: [choices]
                maxWidth: classBox.width
            }
        }

        Column {
            visible: page.copter
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.2

            FrameDrawing {
                id: frameDrawing
                objectName: "frameDrawing"
                width: Math.min(page.width * 0.45, page.height * 0.75)
                height: width
                frameClass: classBox.currentIndex >= 0 && classBox.currentIndex < page.classChoices.length && page.copter
                            ? page.classChoices[classBox.currentIndex][0] : 0
                frameType: typeBox.currentIndex >= 0 && typeBox.currentIndex < page.typeChoices.length
                           ? page.typeChoices[typeBox.currentIndex][0] : -1
            }
            // The drawing is where motors get wired from: its numbers are the
            // motor test's, which are not the autopilot's output numbers.
            Text {
                objectName: "frameNumbersNote"
                width: frameDrawing.width
                visible: frameDrawing.motors.length > 0
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: page.text("frameNumbersNote")
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }
    }

    MessageBox {
        id: pageMessage
        objectName: "airFramePageMessage"
        onOkButtonClickSignal: hide()
    }
}
