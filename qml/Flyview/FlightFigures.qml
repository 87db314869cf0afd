import QtQuick 2.15
import QtPositioning 5.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import SettingsHandlerLib 1.0
import FlightStatesticsLib 1.0
import "FlightFiguresState.js" as FlightFiguresState

// The fly view's flight figures: flight time, distance covered, distance
// from home (once the vehicle has told its home position and has a position
// of its own) and altitude above home, in the operator's distance unit. They
// move on the ticks of the arm timer, which runs from arming to disarming;
// after a disarm they keep the last flight's values, also in a fly view
// made anew. Time stamps come from FlightStatestics (the
// operations clock), labels from LocalStrings, sizes and colours from the
// theme.
Rectangle {
    id: figures

    // One tick a second in flight; a test shortens it.
    property int tickIntervalMs: 1000
    // Ticks so far: a test waits for ticks, never for time.
    property int ticks: 0
    readonly property bool running: armTimer.running
    // Seconds since the epoch when the vehicle armed.
    property double startTime: 0
    // The arming of a flight whose link was lost, kept until the vehicle
    // proves to be back, the same and not restarted (0: none).
    property double lostFlightStart: 0

    property string flightTime: "00:00:00"
    property string coveredDistance: "0.00"
    property string homeDistance: ""
    property string altitude: "0.00"
    property bool feet: false

    readonly property bool homeKnown: SettingsHandler.homeLatitude !== 0 || SettingsHandler.homeLongitude !== 0

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function start() {
        startTime = FlightStatestics.getTimeStampSec(0)
        // The way flown before the first tick belongs to the flight.
        FlightStatestics.restartCoveredDistance()
        armTimer.restart()
    }

    function keep() {
        FlightFiguresState.shown = { flightTime: flightTime, coveredDistance: coveredDistance,
                                     homeDistance: homeDistance, altitude: altitude, feet: feet }
    }

    function clearFigures() {
        flightTime = "00:00:00"
        coveredDistance = "0.00"
        homeDistance = ""
        altitude = "0.00"
    }

    // Back to no flight at all.
    function forgetLastFlight() {
        FlightFiguresState.shown = null
        clearFigures()
    }

    function restore() {
        var last = FlightFiguresState.shown
        if (!last)
            return
        flightTime = last.flightTime
        coveredDistance = last.coveredDistance
        homeDistance = last.homeDistance
        altitude = last.altitude
        feet = last.feet
    }

    function stop() {
        armTimer.stop()
    }

    function tick() {
        var elapsed = FlightStatestics.getTimeStampSec(0) - startTime
        feet = SettingsHandler.getDistanceUnit() === 1
        if (homeKnown && FlightStatestics.vehiclePositionKnown()) {
            var home = QtPositioning.coordinate(SettingsHandler.homeLatitude, SettingsHandler.homeLongitude)
            var here = QtPositioning.coordinate(Number(UIUpdater.getGPSLatitudeValue().toFixed(6)),
                                                Number(UIUpdater.getGPSLongitudeValue().toFixed(6)))
            var metres = FlightStatestics.calcDistanceBetweenTwoWaypoint(home, here)
            homeDistance = SettingsHandler.convertMetersIntoFeets(SettingsHandler.currentAltUnit, metres).toFixed(2)
        } else {
            homeDistance = ""
        }
        if (MySerialPort.isSerialPortOpen()) {
            flightTime = FlightStatestics.getFlightCoveredTime(elapsed)
            var covered = FlightStatestics.coveredDistanceNow().toFixed(2)
            SettingsHandler.setCoveredDistance(Number(covered))
            coveredDistance = covered
        }
        altitude = FlightStatestics.getFlightCurrentAltitude().toFixed(2)
        keep()
        ++ticks
    }

    width: grid.width + StyleGlobalConsts.defaultButtonHeight()
    height: grid.height + StyleGlobalConsts.defaultButtonHeight() * 0.5
    radius: StyleGlobalConsts.defaultButtonRadius()
    color: StyleGlobalConsts.getBackgroundSecondaryColor()
    border.color: StyleGlobalConsts.getGenericBorderColor()

    Component.onCompleted: {
        // The operator's units as the general settings hold them now.
        SettingsHandler.readGeneralSettingsData()
        feet = SettingsHandler.getDistanceUnit() === 1
        restore()
        // Opened in flight: the figures run from now.
        if (UIUpdater.getFlightArmedDisArmedStatus() === "ARMED")
            start()
    }

    Timer {
        id: armTimer
        interval: figures.tickIntervalMs
        repeat: true
        onTriggered: figures.tick()
    }

    Connections {
        target: MySerialPort
        function onVehicleArmed() {
            figures.start()
        }
        function onVehicleDisArmed() {
            figures.stop()
        }
        // The link closed: the figures were that vehicle's flight.
        function onVehicleLinkClosed() {
            figures.lostFlightStart = figures.running ? figures.startTime : 0
            figures.stop()
            figures.startTime = 0
            figures.forgetLastFlight()
        }
        // The same vehicle is back: its flight time runs from its arming.
        function onVehicleResumed() {
            if (figures.lostFlightStart <= 0)
                return
            figures.startTime = figures.lostFlightStart
            figures.lostFlightStart = 0
            if (!armTimer.running && UIUpdater.getFlightArmedDisArmedStatus() === "ARMED")
                armTimer.restart()
        }
    }

    Grid {
        id: grid
        anchors.centerIn: parent
        columns: 2
        columnSpacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
        rowSpacing: StyleGlobalConsts.defaultButtonHeight() * 0.15

        Repeater {
            model: [
                { label: "flightTimeLabel", name: "flightTimeValue", value: figures.flightTime, unit: false },
                { label: "coveredDistanceLabel", name: "coveredDistanceValue", value: figures.coveredDistance, unit: true },
                { label: "homeDistanceLabel", name: "homeDistanceValue",
                  value: figures.homeDistance !== "" ? figures.homeDistance
                         : figures.text(figures.homeKnown ? "positionUnknown" : "homeUnknown"),
                  unit: figures.homeDistance !== "" },
                { label: "altitudeLabel", name: "altitudeValue", value: figures.altitude, unit: true }
            ]
            delegate: Item {
                width: row.width
                height: row.height
                // Label and value side by side: two cells of the grid would
                // need two repeaters kept in step.
                Row {
                    id: row
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5
                    Text {
                        width: StyleGlobalConsts.defaultButtonWidth() * 1.3
                        text: figures.text(modelData.label)
                        textFormat: Text.PlainText
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        color: StyleGlobalConsts.getTextSecondaryColor()
                    }
                    Text {
                        objectName: modelData.name
                        text: modelData.value + (modelData.unit
                              ? " " + figures.text(figures.feet ? "unitFeet" : "unitMetres") : "")
                        textFormat: Text.PlainText
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                        font.bold: true
                        color: StyleGlobalConsts.getTextPrimaryColor()
                    }
                }
            }
        }
    }
}
