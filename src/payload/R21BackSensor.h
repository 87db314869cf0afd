#pragma once

#include <QObject>
#include <QVector>

#include "RangefinderWriter.h"

// The write side of the rear obstacle-sensor page: the autopilot's
// rangefinder 3 ("RNGFND3_" parameters) with the proximity, avoidance and
// CAN parameters, one PARAM_SET per call through RangefinderWriter, and the
// sensor's CAN bus under the settings key "R21BACKCAN_Index".
class R21BackSensor : public QObject
{
    Q_OBJECT
public:
    static R21BackSensor *instance();
    ~R21BackSensor() override;

    // "RNGFND3_TYPE" by sensor list position (position 2, the radar, is no sensor type).
    static const QVector<int> kRearTypes;

    Q_INVOKABLE void setR21BType(int index);
    Q_INVOKABLE void setR21BOrient(int index);
    Q_INVOKABLE void setR21BGroundClearDist(float value);
    Q_INVOKABLE void setR21BMinDist(float value);
    Q_INVOKABLE void setR21BMaxDist(float value);
    Q_INVOKABLE void setRNGFND3MSGID(float value);
    Q_INVOKABLE void setRNGFND3MSGBYTE(float value);
    Q_INVOKABLE void setR21BPRX1Type(int index);
    Q_INVOKABLE void setR21BAvoidEnable(int index);
    Q_INVOKABLE void setR21BAvoidBehave(int index);
    Q_INVOKABLE void setR21BAvoidanceAngle(float value);
    Q_INVOKABLE void setR21BAvoidanceDistance(float value);
    Q_INVOKABLE void setR21BAvoidanceMargin(float value);
    Q_INVOKABLE void setR21BOAType(int value);
    Q_INVOKABLE void setR21BOALookAheadValue(float value);
    Q_INVOKABLE void setR21BOAMargin(float value);
    Q_INVOKABLE void setR21BCan1Value(int index);
    Q_INVOKABLE void setR21BCan2Value(int index);
    Q_INVOKABLE void setR21BCan1ProtocolValue(int index);
    Q_INVOKABLE void setR21BCan2ProtocolValue(int index);
    Q_INVOKABLE void setCANP1BITRATE(float value);
    Q_INVOKABLE void setCANP2BITRATE(float value);
    Q_INVOKABLE void storeR21BCANIndex(int index);
    Q_INVOKABLE int getR21BCANIndex();

private:
    explicit R21BackSensor(QObject *parent = nullptr);
    static R21BackSensor *s_instance;
    RangefinderWriter m_writer;
};
