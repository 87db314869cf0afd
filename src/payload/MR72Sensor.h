#pragma once

#include <QObject>
#include <QVector>

#include "ParamWrite.h"
#include "ReadDatabase.h"

// The write side of the obstacle pages for an MR72 radar on a serial port or
// a CAN bus: one invokable per autopilot parameter, each sending one
// PARAM_SET through the shared parameter write (and recording the value in
// the parameter tables before the echo). List positions go through fixed
// tables; an index outside a table writes the last code chosen through that
// setter again, and nothing before a valid one was chosen.
//
// It also keeps three of the pages' choices in the settings file, one keyed
// integer each: -1 while none is stored, 0 for a stored value that is not a
// whole number.
class MR72Sensor : public QObject
{
    Q_OBJECT
public:
    static MR72Sensor *instance();
    ~MR72Sensor() override;

    // "AVOID_ENABLE" is a bit mask (1 fence, 2 proximity, 4 beacon fence);
    // the list offers 4 before 3.
    static const QVector<int> kAvoidEnableCodes;
    // "CAN_Dn_PROTOCOL" as the sensor pages offer it (no scripting 2).
    static const QVector<int> kCanProtocolCodes;

    Q_INVOKABLE void setMR72SerialZeroBaudRate(int index);
    Q_INVOKABLE void setMR72SerialOneBaudRate(int index);
    Q_INVOKABLE void setMR72SerialTwoBaudRate(int index);
    Q_INVOKABLE void setMR72SerialThreeBaudRate(int index);
    Q_INVOKABLE void setMR72SerialFourBaudRate(int index);
    Q_INVOKABLE void setMR72SerialFiveBaudRate(int index);
    Q_INVOKABLE void setMR72SerialSixBaudRate(int index);
    Q_INVOKABLE void setMR72SerialZeroProtocol(int index);
    Q_INVOKABLE void setMR72SerialOneProtocol(int index);
    Q_INVOKABLE void setMR72SerialTwoProtocol(int index);
    Q_INVOKABLE void setMR72SerialThreeProtocol(int index);
    Q_INVOKABLE void setMR72SerialFourProtocol(int index);
    Q_INVOKABLE void setMR72SerialFiveProtocol(int index);
    Q_INVOKABLE void setMR72SerialSixProtocol(int index);
    Q_INVOKABLE void setMR72PRX1Type(int index);
    Q_INVOKABLE void setMR72AvoidEnable(int index);
    Q_INVOKABLE void setMR72AvoidBehave(int index);
    Q_INVOKABLE void setMR72AvoidanceAngle(float value);
    Q_INVOKABLE void setMR72AvoidanceDistance(float value);
    Q_INVOKABLE void setMR72AvoidanceMargin(float value);
    Q_INVOKABLE void setMR72OAType(int value);
    Q_INVOKABLE void setMR72OALookAheadValue(float value);
    Q_INVOKABLE void setMR72OAMargin(float value);
    Q_INVOKABLE void setCan1Value(int index);
    Q_INVOKABLE void setCan2Value(int index);
    Q_INVOKABLE void setCan1ProtocolValue(int index);
    Q_INVOKABLE void setCan2ProtocolValue(int index);

    // Keys "MR72Interface_Index", "MR72CAN_Index" and "MR72Serial_Index".
    Q_INVOKABLE void storeMR72InterfaceIndex(int index);
    Q_INVOKABLE int getMR72InterfaceIndex();
    Q_INVOKABLE void storeMR72CANIndex(int index);
    Q_INVOKABLE int getMR72CANIndex();
    Q_INVOKABLE void storeMR72SerialIndex(int index);
    Q_INVOKABLE int getMR72SerialIndex();

private:
    using Choice = ParamWrite::Choice;
    explicit MR72Sensor(QObject *parent = nullptr);
    void write(const char *name, double value);
    void writeChoice(const char *name, const QVector<int> &table, int index, Choice *choice);

    static MR72Sensor *s_instance;
    ReadDatabase m_db;
    Choice m_serialBaud[7];
    Choice m_serialProtocol[7];
    Choice m_prx1Type;
    Choice m_avoidEnable;
    Choice m_avoidBehave;
    Choice m_canDriver[2];
    Choice m_canProtocol[2];
};
