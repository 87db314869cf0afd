/*
 * Declares the calibration object; Q_ENUM exposes its type names to Qt's meta-object system, and
 * its slots send the commands built in UAS.cpp.
 */
#pragma once

#include <QObject>

// Starts and stops a sensor calibration on the vehicle.
class UAS : public QObject
{
    Q_OBJECT
public:
    // startCalibration switches on these numbers, so renumbering a value changes the parameter it
    // sets.
    enum StartCalibrationType {
        StartCalibrationRadio = 0,
        StartCalibrationGyro = 1,
        StartCalibrationMag = 2,
        StartCalibrationAirspeed = 3,
        StartCalibrationAccel = 4,
        StartCalibrationLevel = 5,
        StartCalibrationPressure = 6,
        StartCalibrationEsc = 7,
        StartCalibrationCopyTrims = 8,
        StartCalibrationUavcanEsc = 9,
        StartCalibrationCompassMot = 10,
    };
    Q_ENUM(StartCalibrationType)

    explicit UAS(QObject *parent = nullptr);
    ~UAS() override;

public slots:
    void startCalibration(UAS::StartCalibrationType calType);
    void stopCalibration();
};
