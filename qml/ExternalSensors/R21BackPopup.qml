import QtQuick 2.15

// The rear obstacle-avoidance sensor: the autopilot's rangefinder 3 through
// R21BackSensor (see ObstacleSensorPage).
ObstacleSensorPage {
    objectName: "R21BackPopup"
    side: "rear"
}
