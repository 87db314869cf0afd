import QtQuick 2.15

// The page the configuration window opens for the sensors: the sensor
// overview itself.
Loader {
    objectName: "SensorCalibration"
    source: "Calibration.qml"
}
