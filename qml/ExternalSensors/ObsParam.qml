import QtQuick 2.15

// The front obstacle-avoidance sensor: the autopilot's rangefinder 2 through
// R21FrontSensor (see ObstacleSensorPage).
ObstacleSensorPage {
    objectName: "ObsParam"
    side: "front"
}
