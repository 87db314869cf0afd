/*
 * Sends the MR72 obstacle pages' settings to the autopilot as parameter writes and keeps three
 * page choices in the settings file. Each list setter maps its list position through a code table,
 * fixed here or taken from SetFlightParameters, and hands the result to ParamWrite::writeChoice
 * with a Choice member of its own. Number setters go to ParamWrite::write unchanged. Both paths
 * share one ReadDatabase, m_db. Unlike RangefinderWriter, nothing here checks what the vehicle
 * already holds, so every call is passed on to ParamWrite.
 */
#include "MR72Sensor.h"

#include "SetFlightParameters.h"
#include "SettingsHandler.h"

// Created by the first instance() call and cleared by the destructor, so a call after the QML
// engine has deleted the object builds a fresh one whose Choice members start anew.
MR72Sensor *MR72Sensor::s_instance = nullptr;

// Looked up by list position: index 3 gives code 4 and index 4 gives code 3. RangefinderWriter's
// avoidEnable() uses this same table.
const QVector<int> MR72Sensor::kAvoidEnableCodes {0, 1, 2, 4, 3, 5, 6, 7};
// Position 2 gives code 4, so from there on positions and codes differ. Both CAN protocol setters
// here and those in RangefinderWriter use this table.
const QVector<int> MR72Sensor::kCanProtocolCodes {0, 1, 4, 5, 6, 7, 8, 10, 11};

MR72Sensor *MR72Sensor::instance()
{
    if (!s_instance)
        s_instance = new MR72Sensor();
    return s_instance;
}

MR72Sensor::MR72Sensor(QObject *parent)
    : QObject(parent)
{
}

MR72Sensor::~MR72Sensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// Float setters widen to double here, and the name is the full parameter name with no prefix
// added.
void MR72Sensor::write(const char *name, double value)
{
    ParamWrite::write(m_db, QString::fromLatin1(name), value);
}

// Each caller passes a Choice of its own, so parameters that share a table, such as the seven baud
// rates, never share a remembered code.
void MR72Sensor::writeChoice(const char *name, const QVector<int> &table, int index, Choice *choice)
{
    ParamWrite::writeChoice(m_db, QString::fromLatin1(name), table, index, choice);
}

using SFP = SetFlightParameters;

// The array slot equals the port number in the name: SERIAL3_BAUD uses m_serialBaud[3].
void MR72Sensor::setMR72SerialZeroBaudRate(int index) { writeChoice("SERIAL0_BAUD", SFP::kBaudRates, index, &m_serialBaud[0]); }
void MR72Sensor::setMR72SerialOneBaudRate(int index) { writeChoice("SERIAL1_BAUD", SFP::kBaudRates, index, &m_serialBaud[1]); }
void MR72Sensor::setMR72SerialTwoBaudRate(int index) { writeChoice("SERIAL2_BAUD", SFP::kBaudRates, index, &m_serialBaud[2]); }
void MR72Sensor::setMR72SerialThreeBaudRate(int index) { writeChoice("SERIAL3_BAUD", SFP::kBaudRates, index, &m_serialBaud[3]); }
void MR72Sensor::setMR72SerialFourBaudRate(int index) { writeChoice("SERIAL4_BAUD", SFP::kBaudRates, index, &m_serialBaud[4]); }
void MR72Sensor::setMR72SerialFiveBaudRate(int index) { writeChoice("SERIAL5_BAUD", SFP::kBaudRates, index, &m_serialBaud[5]); }
void MR72Sensor::setMR72SerialSixBaudRate(int index) { writeChoice("SERIAL6_BAUD", SFP::kBaudRates, index, &m_serialBaud[6]); }
// Port 0 looks up kConsoleProtocols while ports 1 to 6 use kSerialProtocols, so the same list
// position can yield a different code on port 0.
void MR72Sensor::setMR72SerialZeroProtocol(int index) { writeChoice("SERIAL0_PROTOCOL", SFP::kConsoleProtocols, index, &m_serialProtocol[0]); }
void MR72Sensor::setMR72SerialOneProtocol(int index) { writeChoice("SERIAL1_PROTOCOL", SFP::kSerialProtocols, index, &m_serialProtocol[1]); }
void MR72Sensor::setMR72SerialTwoProtocol(int index) { writeChoice("SERIAL2_PROTOCOL", SFP::kSerialProtocols, index, &m_serialProtocol[2]); }
void MR72Sensor::setMR72SerialThreeProtocol(int index) { writeChoice("SERIAL3_PROTOCOL", SFP::kSerialProtocols, index, &m_serialProtocol[3]); }
void MR72Sensor::setMR72SerialFourProtocol(int index) { writeChoice("SERIAL4_PROTOCOL", SFP::kSerialProtocols, index, &m_serialProtocol[4]); }
void MR72Sensor::setMR72SerialFiveProtocol(int index) { writeChoice("SERIAL5_PROTOCOL", SFP::kSerialProtocols, index, &m_serialProtocol[5]); }
void MR72Sensor::setMR72SerialSixProtocol(int index) { writeChoice("SERIAL6_PROTOCOL", SFP::kSerialProtocols, index, &m_serialProtocol[6]); }
void MR72Sensor::setMR72PRX1Type(int index) { writeChoice("PRX1_TYPE", SFP::kProximityTypes, index, &m_prx1Type); }
void MR72Sensor::setMR72AvoidEnable(int index) { writeChoice("AVOID_ENABLE", kAvoidEnableCodes, index, &m_avoidEnable); }
void MR72Sensor::setMR72AvoidBehave(int index) { writeChoice("AVOID_BEHAVE", SFP::kIdentity2, index, &m_avoidBehave); }
void MR72Sensor::setMR72AvoidanceAngle(float value) { write("AVOID_ANGLE_MAX", value); }
void MR72Sensor::setMR72AvoidanceDistance(float value) { write("AVOID_DIST_MAX", value); }
void MR72Sensor::setMR72AvoidanceMargin(float value) { write("AVOID_MARGIN", value); }
// There is no table here, so the int is sent as the code itself.
void MR72Sensor::setMR72OAType(int value) { write("OA_TYPE", float(value)); }
void MR72Sensor::setMR72OALookAheadValue(float value) { write("OA_BR_LOOKAHEAD", value); }
void MR72Sensor::setMR72OAMargin(float value) { write("OA_MARGIN_MAX", value); }
// m_canDriver[0] and [1] belong to ports P1 and P2. These slots are separate from the Choice
// members inside RangefinderWriter, which write the same parameters.
void MR72Sensor::setCan1Value(int index) { writeChoice("CAN_P1_DRIVER", SFP::kIdentity4, index, &m_canDriver[0]); }
void MR72Sensor::setCan2Value(int index) { writeChoice("CAN_P2_DRIVER", SFP::kIdentity4, index, &m_canDriver[1]); }
void MR72Sensor::setCan1ProtocolValue(int index) { writeChoice("CAN_D1_PROTOCOL", kCanProtocolCodes, index, &m_canProtocol[0]); }
void MR72Sensor::setCan2ProtocolValue(int index) { writeChoice("CAN_D2_PROTOCOL", kCanProtocolCodes, index, &m_canProtocol[1]); }

// The settings owner's keyed integers: one writer of the settings file,
// atomic, and never over a file it could not read.
void MR72Sensor::storeMR72InterfaceIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("MR72Interface_Index"), index); }
int MR72Sensor::getMR72InterfaceIndex() { return SettingsHandler::keyedInt(QStringLiteral("MR72Interface_Index")); }
// Each page keeps its CAN bus under its own key, so this value is kept apart from
// R21FRONTCAN_Index and R21BACKCAN_Index.
void MR72Sensor::storeMR72CANIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("MR72CAN_Index"), index); }
int MR72Sensor::getMR72CANIndex() { return SettingsHandler::keyedInt(QStringLiteral("MR72CAN_Index")); }
void MR72Sensor::storeMR72SerialIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("MR72Serial_Index"), index); }
int MR72Sensor::getMR72SerialIndex() { return SettingsHandler::keyedInt(QStringLiteral("MR72Serial_Index")); }
