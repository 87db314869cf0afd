/*
 * Turns settings pages' field values and list positions into parameter writes, and keeps some page
 * positions in the settings file. Free values go through write(), which hands the value to
 * ParamWrite::write with no type of its own. List positions go through writeChoice(). It maps a
 * position through one of the code tables below and remembers the last valid code in a Choice
 * member kept for each parameter. A list that loses its selection then sends that code again. All
 * writes share the object's m_db tables. No setter returns whether the write went out.
 */
#include "SetFlightParameters.h"

#include <QDebug>

#include <cstdint>

#include "ParamWrite.h"
#include "SettingsHandler.h"

// Position i of a list writes table[i], so reordering a table changes what each list entry sends.
// kBaudRates serves all seven serial ports, and kGpsTypes serves both GPS type lists.
const QVector<int> SetFlightParameters::kBaudRates {1, 2, 4, 9, 19, 38, 57, 111, 115, 256, 500, 921, 1500};
const QVector<int> SetFlightParameters::kConsoleProtocols {1, 2};
// Here -1 is an ordinary code: only kNoCode marks a hole, so position 0 writes -1.
const QVector<int> SetFlightParameters::kSerialProtocols {-1, 1, 2, 3, 4, 5, 7, 8, 9, 10,
                                                          11, 13, 14, 15, 16, 17, 18, 19, 20};
// The codes are in the list's order, not numeric order: position 1 writes 7 and position 2 writes
// 2.
const QVector<int> SetFlightParameters::kProximityTypes {0, 7, 2, 3, 4, 5, 6, 8, 10, 12, 13, 14, 15};
// In these tables position and code are equal: positions 0 to 3 (or 0 and 1) are inside. Any other
// position sends the last choice again, or nothing before the first valid one.
const QVector<int> SetFlightParameters::kIdentity4 {0, 1, 2, 3};
const QVector<int> SetFlightParameters::kIdentity2 {0, 1};
const QVector<int> SetFlightParameters::kRangefinderTypes {0, 11, 19, 27, 36, 37, 50};
const QVector<int> SetFlightParameters::kOrientations {0, 1, 2, 3, 4, 5, 6, 7, 24, 25};
const QVector<int> SetFlightParameters::kCanProtocols {0, 1, 4, 5, 6, 7, 8, 10, 11, 13};
const QVector<int> SetFlightParameters::kGpsTypes {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 13,
                                                   14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

SetFlightParameters::SetFlightParameters(QObject *parent) : QObject(parent) {}

SetFlightParameters::~SetFlightParameters() = default;

// The float widens to a double exactly, so the value sent is the float's own: 0.1f goes out as
// 0.100000001490116… rather than 0.1. Type 0 leaves the type to the vehicle's report. The result
// is dropped, so a refusal is seen only in ParamWrite's log and signals.
void SetFlightParameters::write(const char *name, float value)
{
    ParamWrite::write(m_db, QString::fromLatin1(name), value);
}

// choice points at this object's member for the parameter, so the remembered code lasts across
// calls and belongs to this instance alone.
void SetFlightParameters::writeChoice(const char *name, const QVector<int> &table, int index,
                                      Choice *choice)
{
    ParamWrite::writeChoice(m_db, QString::fromLatin1(name), table, index, choice);
}

void SetFlightParameters::setFenceEnableDisable(int value) { write("FENCE_ENABLE", float(value)); }
// Port n keeps its own remembered codes in slot n of m_serialBaud and m_serialProtocol. Only port
// 0 takes its protocol from kConsoleProtocols; ports 1 to 6 use kSerialProtocols.
void SetFlightParameters::setSerialZeroBaudRate(int index) { writeChoice("SERIAL0_BAUD", kBaudRates, index, &m_serialBaud[0]); }
void SetFlightParameters::setSerialZeroProtocol(int index) { writeChoice("SERIAL0_PROTOCOL", kConsoleProtocols, index, &m_serialProtocol[0]); }
void SetFlightParameters::setSerialOneBaudRate(int index) { writeChoice("SERIAL1_BAUD", kBaudRates, index, &m_serialBaud[1]); }
void SetFlightParameters::setSerialOneProtocol(int index) { writeChoice("SERIAL1_PROTOCOL", kSerialProtocols, index, &m_serialProtocol[1]); }
void SetFlightParameters::setSerialTwoBaudRate(int index) { writeChoice("SERIAL2_BAUD", kBaudRates, index, &m_serialBaud[2]); }
void SetFlightParameters::setSerialTwoProtocol(int index) { writeChoice("SERIAL2_PROTOCOL", kSerialProtocols, index, &m_serialProtocol[2]); }
void SetFlightParameters::setSerialThreeBaudRate(int index) { writeChoice("SERIAL3_BAUD", kBaudRates, index, &m_serialBaud[3]); }
void SetFlightParameters::setSerialThreeProtocol(int index) { writeChoice("SERIAL3_PROTOCOL", kSerialProtocols, index, &m_serialProtocol[3]); }
void SetFlightParameters::setSerialFourBaudRate(int index) { writeChoice("SERIAL4_BAUD", kBaudRates, index, &m_serialBaud[4]); }
void SetFlightParameters::setSerialFourProtocol(int index) { writeChoice("SERIAL4_PROTOCOL", kSerialProtocols, index, &m_serialProtocol[4]); }
void SetFlightParameters::setSerialFiveBaudRate(int index) { writeChoice("SERIAL5_BAUD", kBaudRates, index, &m_serialBaud[5]); }
void SetFlightParameters::setSerialFiveProtocol(int index) { writeChoice("SERIAL5_PROTOCOL", kSerialProtocols, index, &m_serialProtocol[5]); }
void SetFlightParameters::setSerialSixBaudRate(int index) { writeChoice("SERIAL6_BAUD", kBaudRates, index, &m_serialBaud[6]); }
void SetFlightParameters::setSerialSixProtocol(int index) { writeChoice("SERIAL6_PROTOCOL", kSerialProtocols, index, &m_serialProtocol[6]); }
void SetFlightParameters::setPRX1Type(int index) { writeChoice("PRX1_TYPE", kProximityTypes, index, &m_prx1Type); }
// AVOID_ENABLE, OA_TYPE and both CAN drivers share kIdentity4 but remember their choices apart.
void SetFlightParameters::setAvoidEnable(int index) { writeChoice("AVOID_ENABLE", kIdentity4, index, &m_avoidEnable); }
void SetFlightParameters::setAvoidBehave(int index) { writeChoice("AVOID_BEHAVE", kIdentity2, index, &m_avoidBehave); }
// Free values have no table: any finite float is sent as given.
void SetFlightParameters::setAvoidanceAngle(float value) { write("AVOID_ANGLE_MAX", value); }
void SetFlightParameters::setAvoidanceDistance(float value) { write("AVOID_DIST_MAX", value); }
void SetFlightParameters::setAvoidanceMargin(float value) { write("AVOID_MARGIN", value); }
void SetFlightParameters::setOAType(int index) { writeChoice("OA_TYPE", kIdentity4, index, &m_oaType); }
void SetFlightParameters::setOALookAheadValue(float value) { write("OA_BR_LOOKAHEAD", value); }
void SetFlightParameters::setOAMargin(float value) { write("OA_MARGIN_MAX", value); }

void SetFlightParameters::setLidarSettings(int type, int orientation)
{
    // Both values are checked before either is sent. One refusal sends neither, except a name the
    // vehicle lacks, which is refused alone while the other is still written. Type and orientation
    // go out as given, with no table and no remembered choice.
    ParamWrite::writeAll(m_db, {{QStringLiteral("PRX_TYPE"), double(type)},
                                {QStringLiteral("PRX_ORIENT"), double(orientation)}});
}

void SetFlightParameters::setRFType(int index) { writeChoice("RNGFND1_TYPE", kRangefinderTypes, index, &m_rangefinderType); }
void SetFlightParameters::setRFOrient(int index) { writeChoice("RNGFND1_ORIENT", kOrientations, index, &m_rangefinderOrient); }
void SetFlightParameters::setRFGroundClearDist(float value) { write("RNGFND1_GNDCLEAR", value); }
void SetFlightParameters::setRFMinDist(float value) { write("RNGFND1_MIN_CM", value); }
void SetFlightParameters::setRFMaxDist(float value) { write("RNGFND1_MAX_CM", value); }
// P1 uses slot 0 and P2 slot 1 of m_canDriver, the reverse of the order these setters appear in.
void SetFlightParameters::setCan2Value(int index) { writeChoice("CAN_P2_DRIVER", kIdentity4, index, &m_canDriver[1]); }
void SetFlightParameters::setCan1Value(int index) { writeChoice("CAN_P1_DRIVER", kIdentity4, index, &m_canDriver[0]); }
void SetFlightParameters::setCan1ProtocolValue(int index) { writeChoice("CAN_D1_PROTOCOL", kCanProtocols, index, &m_canProtocol[0]); }
void SetFlightParameters::setCan2ProtocolValue(int index) { writeChoice("CAN_D2_PROTOCOL", kCanProtocols, index, &m_canProtocol[1]); }
// GPS_TYPE uses slot 0 of m_gpsType and GPS_TYPE2 slot 1, with the same table.
void SetFlightParameters::setGPSType(int index) { writeChoice("GPS_TYPE", kGpsTypes, index, &m_gpsType[0]); }

void SetFlightParameters::sendGpsCheckMsg(bool a, bool b, bool c, bool d, bool e, bool f)
{
    // Bits 3 and 4 are not offered by the page.
    const uint16_t mask = (a ? 1 : 0) | (b ? 2 : 0) | (c ? 4 : 0) | (d ? 32 : 0) | (e ? 64 : 0)
                          | (f ? 128 : 0);
    // With a and d checked the mask is 1|32 = 33, and with all six it is 231. Any such mask is a
    // whole number a float holds exactly.
    write("NTF_LED_TYPES", float(mask));
}

void SetFlightParameters::angleMax(float value) { write("ANGLE_MAX", value); }
void SetFlightParameters::pilotAccelZVal(float value) { write("PILOT_ACCEL_Z", value); }
void SetFlightParameters::fsCrashCheck(float value) { write("FS_CRASH_CHECK", value); }
void SetFlightParameters::wpYawBehavior(float value) { write("WP_YAW_BEHAVIOR", value); }
void SetFlightParameters::loitBrkAccel(float value) { write("LOIT_BRK_ACCEL", value); }
void SetFlightParameters::loitBrkDelay(float value) { write("LOIT_BRK_DELAY", value); }
void SetFlightParameters::loitMaxAccel(float value) { write("LOIT_ACC_MAX", value); }
void SetFlightParameters::loitBrkJerk(float value) { write("LOIT_BRK_JERK", value); }
void SetFlightParameters::pilotYawRate(int value) { write("PILOT_Y_RATE", float(value)); }
// Servo functions are sent as raw numbers, with no table to limit them.
void SetFlightParameters::servo11Function(float value) { write("SERVO11_FUNCTION", value); }
void SetFlightParameters::servo13Function(float value) { write("SERVO13_FUNCTION", value); }
void SetFlightParameters::gps2Type(int index) { writeChoice("GPS_TYPE2", kGpsTypes, index, &m_gpsType[1]); }
void SetFlightParameters::wpSpeedUp(float value) { write("WPNAV_SPEED_UP", value); }
void SetFlightParameters::wpSpeedDwn(float value) { write("WPNAV_SPEED_DN", value); }
void SetFlightParameters::pilotSpeedUP(float value) { write("PILOT_SPEED_UP", value); }
void SetFlightParameters::pilotSpeedDwn(float value) { write("PILOT_SPEED_DN", value); }
void SetFlightParameters::rtlSpeed(float value) { write("RTL_SPEED", value); }
// Shares m_rangefinderType with setRFType, so an out-of-range position here sends again whatever
// either setter last chose.
void SetFlightParameters::setRNGFND1Type(int index) { setRFType(index); }
// Unlike the first rangefinder, types 2 and 3 are written as the raw integer, not through
// kRangefinderTypes.
void SetFlightParameters::setRNGFND2Type(int value) { write("RNGFND2_TYPE", float(value)); }
void SetFlightParameters::setRNGFND3Type(int value) { write("RNGFND3_TYPE", float(value)); }

void SetFlightParameters::setRNGFND1MSGID(float value)
{
    write("RNGFND1_MSGID", value);
    // Logged after the write whatever its outcome, refused values included.
    qDebug() << "setRNGFND1MSGID paramValue" << value;
}

void SetFlightParameters::setRNGFND1MSGBYTE(float value) { write("RNGFND1_MSGBYTE", value); }
void SetFlightParameters::setCANP1BITRATE(float value) { write("CAN_P1_BITRATE", value); }
void SetFlightParameters::setCANP2BITRATE(float value) { write("CAN_P2_BITRATE", value); }
void SetFlightParameters::setAHRSOrient(float value) { write("AHRS_ORIENTATION", value); }
void SetFlightParameters::setLoitAngMax(float value) { write("LOIT_ANG_MAX", value); }
void SetFlightParameters::setTerrainEnable(int value) { write("TERRAIN_ENABLE", float(value)); }
void SetFlightParameters::setTrottleMixingInManualMode(float value) { write("ATC_THR_MIX_MAN", value); }
void SetFlightParameters::setEnableHarmonicNFilterForPrimary(int value) { write("INS_HNTCH_ENABLE", float(value)); }
void SetFlightParameters::setEnableHarmonicNFilterForSecondary(int value) { write("INS_HNTC2_ENABLE", float(value)); }

// The positions go through the settings owner's keyed integers: one writer
// of the settings file, atomic, and never over a file it could not read.
void SetFlightParameters::storeCANIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("CAN_Index"), index); }
// Each get reads the key its store writes. Changing the text on one side alone loses the stored
// position.
int SetFlightParameters::getCANIndex() { return SettingsHandler::keyedInt(QStringLiteral("CAN_Index")); }
void SetFlightParameters::storeSerialIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("Serial_Index"), index); }
int SetFlightParameters::getSerialIndex() { return SettingsHandler::keyedInt(QStringLiteral("Serial_Index")); }
void SetFlightParameters::storeCANGPSIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("CAN_GPSIndex"), index); }
int SetFlightParameters::getCANGPSIndex() { return SettingsHandler::keyedInt(QStringLiteral("CAN_GPSIndex")); }
// GPS type, interface and serial positions each have their own key, so the two GPS interface lists
// never share a stored position.
void SetFlightParameters::storeGPSTypeIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("GPSTypeIndex"), index); }
int SetFlightParameters::getGPSTypeIndex() { return SettingsHandler::keyedInt(QStringLiteral("GPSTypeIndex")); }
void SetFlightParameters::storeGPSInterfaceIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("GPSInterface_Index"), index); }
int SetFlightParameters::getGPSInterfaceIndex() { return SettingsHandler::keyedInt(QStringLiteral("GPSInterface_Index")); }
void SetFlightParameters::storeGPSSerialIndex(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("GPSSerial_Index"), index); }
int SetFlightParameters::getGPSSerialIndex() { return SettingsHandler::keyedInt(QStringLiteral("GPSSerial_Index")); }
void SetFlightParameters::storeGPSInterfaceIndexGPS1(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("GPS1Interface_Index"), index); }
int SetFlightParameters::getGPSInterfaceIndexGPS1() { return SettingsHandler::keyedInt(QStringLiteral("GPS1Interface_Index")); }
void SetFlightParameters::storeGPSInterfaceIndexGPS2(int index) { SettingsHandler::storeKeyedInt(QStringLiteral("GPS2Interface_Index"), index); }
int SetFlightParameters::getGPSInterfaceIndexGPS2() { return SettingsHandler::keyedInt(QStringLiteral("GPS2Interface_Index")); }
