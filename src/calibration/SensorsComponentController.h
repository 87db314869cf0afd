#pragma once

#include <QObject>

// Sensor calibration controller (accelerometer, level, pressure, reboot).
class SensorsComponentController : public QObject
{
    Q_OBJECT
public:
    explicit SensorsComponentController(QObject *parent = nullptr);

    // Orders the vehicle to reboot and lets the link go, expecting the loss.
    Q_INVOKABLE void rebootVehicle();
};
