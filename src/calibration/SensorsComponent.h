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

    // True when no compass has a device id, a use flag and three offsets set.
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
