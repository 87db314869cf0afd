#pragma once

#include <QObject>
#include <QString>

class ReadDatabase;

// Whether the compasses, accelerometers, level horizon and pressure sensor
// still need a calibration, judged from the parameter tables. Changes
// nothing and talks to no vehicle. A parameter the vehicle lacks counts as 0;
// a value that is not a number counts as set.
class SensorsComponent : public QObject
{
    Q_OBJECT
public:
    explicit SensorsComponent(QObject *parent = nullptr);
    ~SensorsComponent() override;

    // One compass's state, the one judgement of every page (the sensor
    // page's compass row and the dashboard's compass rows): absent (device
    // id 0), not in use (COMPASS_USEn 0), calibrated (its three offsets
    // set), or in need of a calibration.
    enum CompassState { CompassAbsent = 0, CompassNotUsed, CompassCalibrated, CompassNeedsCalibration };
    // slot: 1 to 3 (COMPASS_DEV_ID, _ID2, _ID3).
    Q_INVOKABLE int compassState(int slot) const;
    // True when no compass is calibrated, or when a compass in use is not.
    Q_INVOKABLE bool compassSetupNeeded() const;
    // True when INS_ACCOFFS_X, _Y and _Z are all 0.
    Q_INVOKABLE bool accelSetupNeeded() const;
    // True when |PITCH| and |ROLL| are both below 2.0.
    bool levelHorizonSetupNeeded() const;
    // True when PRESSURE_OFFSET is 0.
    bool pressureSetupNeeded() const;

    // The value of a parameter as the tables hold it; 0 when they lack it.
    static float parameterOrZero(ReadDatabase &reader, const QString &name);
};
