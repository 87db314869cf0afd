#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "ParamWrite.h"
#include "ReadDatabase.h"

// The write side of the sensor, serial, GPS, avoidance and flight-limit pages:
// one invokable per autopilot parameter, each turning what the page hands it
// (a value, a list position or a set of switches) into the autopilot value,
// sending it as one PARAM_SET and recording it in the parameter tables at once.
// List positions go through fixed tables (kBaudRates, ...); an index outside a
// table writes the last value chosen through that setter again, and nothing at
// all while none was chosen yet. Each instance keeps its own last choices.
//
// It also keeps some pages' list positions in the settings file, one keyed
// integer each (-1 while none is stored, 0 for a stored value that is not a
// whole number).
class SetFlightParameters : public QObject
{
    Q_OBJECT
public:
    explicit SetFlightParameters(QObject *parent = nullptr);
    ~SetFlightParameters() override;

    // The value sent for list position 0, 1, 2, ...
    static const QVector<int> kBaudRates;
    static const QVector<int> kConsoleProtocols;
    static const QVector<int> kSerialProtocols;
    static const QVector<int> kProximityTypes;
    static const QVector<int> kIdentity4; // positions 0-3 sent as they are
    static const QVector<int> kIdentity2; // positions 0-1
    static const QVector<int> kRangefinderTypes;
    static const QVector<int> kOrientations;
    static const QVector<int> kCanProtocols;
    static const QVector<int> kGpsTypes;

    Q_INVOKABLE void setFenceEnableDisable(int value);
    Q_INVOKABLE void setSerialZeroBaudRate(int index);
    Q_INVOKABLE void setSerialZeroProtocol(int index);
    Q_INVOKABLE void setSerialOneBaudRate(int index);
    Q_INVOKABLE void setSerialOneProtocol(int index);
    Q_INVOKABLE void setSerialTwoBaudRate(int index);
    Q_INVOKABLE void setSerialTwoProtocol(int index);
    Q_INVOKABLE void setSerialThreeBaudRate(int index);
    Q_INVOKABLE void setSerialThreeProtocol(int index);
    Q_INVOKABLE void setSerialFourBaudRate(int index);
    Q_INVOKABLE void setSerialFourProtocol(int index);
    Q_INVOKABLE void setSerialFiveBaudRate(int index);
    Q_INVOKABLE void setSerialFiveProtocol(int index);
    Q_INVOKABLE void setSerialSixBaudRate(int index);
    Q_INVOKABLE void setSerialSixProtocol(int index);
    Q_INVOKABLE void setPRX1Type(int index);
    Q_INVOKABLE void setAvoidEnable(int index);
    Q_INVOKABLE void setAvoidBehave(int index);
    Q_INVOKABLE void setAvoidanceAngle(float value);
    Q_INVOKABLE void setAvoidanceDistance(float value);
    Q_INVOKABLE void setAvoidanceMargin(float value);
    Q_INVOKABLE void setOAType(int index);
    Q_INVOKABLE void setOALookAheadValue(float value);
    Q_INVOKABLE void setOAMargin(float value);
    // "PRX_TYPE", then "PRX_ORIENT".
    Q_INVOKABLE void setLidarSettings(int type, int orientation);
    Q_INVOKABLE void setRFType(int index);
    Q_INVOKABLE void setRFOrient(int index);
    Q_INVOKABLE void setRFGroundClearDist(float value);
    Q_INVOKABLE void setRFMinDist(float value);
    Q_INVOKABLE void setRFMaxDist(float value);
    Q_INVOKABLE void setCan2Value(int index);
    Q_INVOKABLE void setCan1Value(int index);
    Q_INVOKABLE void setCan1ProtocolValue(int index);
    Q_INVOKABLE void setCan2ProtocolValue(int index);
    Q_INVOKABLE void setGPSType(int index);
    // "NTF_LED_TYPES" from bits 0, 1, 2, 5, 6 and 7.
    Q_INVOKABLE void sendGpsCheckMsg(bool a, bool b, bool c, bool d, bool e, bool f);
    Q_INVOKABLE void angleMax(float value);
    Q_INVOKABLE void pilotAccelZVal(float value);
    Q_INVOKABLE void fsCrashCheck(float value);
    Q_INVOKABLE void wpYawBehavior(float value);
    Q_INVOKABLE void loitBrkAccel(float value);
    Q_INVOKABLE void loitBrkDelay(float value);
    Q_INVOKABLE void loitMaxAccel(float value);
    Q_INVOKABLE void loitBrkJerk(float value);
    Q_INVOKABLE void pilotYawRate(int value);
    Q_INVOKABLE void servo11Function(float value);
    Q_INVOKABLE void servo13Function(float value);
    Q_INVOKABLE void gps2Type(int index);
    Q_INVOKABLE void wpSpeedUp(float value);
    Q_INVOKABLE void wpSpeedDwn(float value);
    Q_INVOKABLE void pilotSpeedUP(float value);
    Q_INVOKABLE void pilotSpeedDwn(float value);
    Q_INVOKABLE void rtlSpeed(float value);
    // The same as setRFType, on the same last choice.
    Q_INVOKABLE void setRNGFND1Type(int index);
    Q_INVOKABLE void setRNGFND2Type(int value);
    Q_INVOKABLE void setRNGFND3Type(int value);
    Q_INVOKABLE void setRNGFND1MSGID(float value);
    Q_INVOKABLE void setRNGFND1MSGBYTE(float value);
    Q_INVOKABLE void setCANP1BITRATE(float value);
    Q_INVOKABLE void setCANP2BITRATE(float value);
    Q_INVOKABLE void setAHRSOrient(float value);
    Q_INVOKABLE void setLoitAngMax(float value);
    Q_INVOKABLE void setTerrainEnable(int value);
    Q_INVOKABLE void setTrottleMixingInManualMode(float value);
    Q_INVOKABLE void setEnableHarmonicNFilterForPrimary(int value);
    Q_INVOKABLE void setEnableHarmonicNFilterForSecondary(int value);

    // Page list positions kept in the settings file.
    Q_INVOKABLE void storeCANIndex(int index);
    Q_INVOKABLE int getCANIndex();
    Q_INVOKABLE void storeSerialIndex(int index);
    Q_INVOKABLE int getSerialIndex();
    Q_INVOKABLE void storeCANGPSIndex(int index);
    Q_INVOKABLE int getCANGPSIndex();
    Q_INVOKABLE void storeGPSTypeIndex(int index);
    Q_INVOKABLE int getGPSTypeIndex();
    Q_INVOKABLE void storeGPSInterfaceIndex(int index);
    Q_INVOKABLE int getGPSInterfaceIndex();
    Q_INVOKABLE void storeGPSSerialIndex(int index);
    Q_INVOKABLE int getGPSSerialIndex();
    Q_INVOKABLE void storeGPSInterfaceIndexGPS1(int index);
    Q_INVOKABLE int getGPSInterfaceIndexGPS1();
    Q_INVOKABLE void storeGPSInterfaceIndexGPS2(int index);
    Q_INVOKABLE int getGPSInterfaceIndexGPS2();

private:
    using Choice = ParamWrite::Choice;
    // PARAM_SET, then the table entry.
    void write(const char *name, float value);
    // A position of the table becomes the choice; the choice, if any, is written.
    void writeChoice(const char *name, const QVector<int> &table, int index, Choice *choice);

    Choice m_serialBaud[7];
    Choice m_serialProtocol[7];
    Choice m_prx1Type;
    Choice m_oaType;
    Choice m_avoidEnable;
    Choice m_avoidBehave;
    Choice m_rangefinderOrient;
    Choice m_rangefinderType;
    Choice m_canDriver[2];
    Choice m_canProtocol[2];
    Choice m_gpsType[2];
    ReadDatabase m_db;
};
