#pragma once

#include <QObject>
#include <QVector>

#include "RangefinderWriter.h"

// The write side of the front obstacle-sensor page: the autopilot's
// rangefinder 2 ("RNGFND2_" parameters) with the proximity, avoidance and
// CAN parameters, one PARAM_SET per call through RangefinderWriter, and the
// sensor's CAN bus under the settings key "R21FRONTCAN_Index".
class R21FrontSensor : public QObject
{
    Q_OBJECT
public:
    static R21FrontSensor *instance();
    ~R21FrontSensor() override;

    // "RNGFND2_TYPE" by sensor list position.
    static const QVector<int> kFrontTypes;

    Q_INVOKABLE void setR21FType(int index);
    Q_INVOKABLE void setR21FOrient(int index);
    Q_INVOKABLE void setR21FGroundClearDist(float value);
    Q_INVOKABLE void setR21FMinDist(float value);
    Q_INVOKABLE void setR21FMaxDist(float value);
    Q_INVOKABLE void setRNGFND2MSGID(float value);
    Q_INVOKABLE void setRNGFND2MSGBYTE(float value);
    Q_INVOKABLE void setR21FPRX1Type(int index);
    Q_INVOKABLE void setPRXMinDist(float value);
    Q_INVOKABLE void setPRXMaxDist(float value);
    Q_INVOKABLE void setR21FAvoidEnable(int index);
    Q_INVOKABLE void setR21FAvoidBehave(int index);
    Q_INVOKABLE void setR21FAvoidanceAngle(float value);
    Q_INVOKABLE void setR21FAvoidanceDistance(float value);
    Q_INVOKABLE void setR21FAvoidanceMargin(float value);
    Q_INVOKABLE void setR21FOAType(int value);
    Q_INVOKABLE void setR21FOALookAheadValue(float value);
    Q_INVOKABLE void setR21FOAMargin(float value);
    Q_INVOKABLE void setR21FCan1Value(int index);
    Q_INVOKABLE void setR21FCan2Value(int index);
    Q_INVOKABLE void setR21FCan1ProtocolValue(int index);
    Q_INVOKABLE void setR21FCan2ProtocolValue(int index);
    Q_INVOKABLE void setCANP1BITRATE(float value);
    Q_INVOKABLE void setCANP2BITRATE(float value);
    Q_INVOKABLE void storeR21FCANIndex(int index);
    Q_INVOKABLE int getR21FCANIndex();

private:
    explicit R21FrontSensor(QObject *parent = nullptr);
    static R21FrontSensor *s_instance;
    RangefinderWriter m_writer;
};
