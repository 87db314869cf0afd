/*
 * Sends the rear obstacle-sensor page's settings as autopilot parameter writes, with each setter
 * forwarding to one RangefinderWriter built for rangefinder 3. Inside the writer, list positions
 * go through kRearTypes, SetFlightParameters tables or MR72Sensor's tables, and a code the vehicle
 * already reports is not sent again. Plain numbers are sent on every call.
 */
#include "R21BackSensor.h"

R21BackSensor *R21BackSensor::s_instance = nullptr;

// Position 2 holds kNoCode, so setR21BType(2) never takes the writer's already-held shortcut and
// is left to ParamWrite::writeChoice. Position 3 gives code 37.
const QVector<int> R21BackSensor::kRearTypes {0, 39, ParamWrite::kNoCode, 37};

R21BackSensor *R21BackSensor::instance()
{
    if (!s_instance)
        s_instance = new R21BackSensor();
    return s_instance;
}

// Rangefinder 3 makes the prefix "RNGFND3_", so setR21BMinDist writes RNGFND3_MIN_CM and
// setRNGFND3MSGBYTE writes RNGFND3_MSGBYTE.
R21BackSensor::R21BackSensor(QObject *parent)
    : QObject(parent), m_writer(3, kRearTypes, QStringLiteral("R21BACKCAN_Index"))
{
}

R21BackSensor::~R21BackSensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void R21BackSensor::setR21BType(int index) { m_writer.type(index); }
void R21BackSensor::setR21BOrient(int index) { m_writer.orient(index); }
void R21BackSensor::setR21BGroundClearDist(float value) { m_writer.rangefinderValue("GNDCLEAR", value); }
void R21BackSensor::setR21BMinDist(float value) { m_writer.rangefinderValue("MIN_CM", value); }
void R21BackSensor::setR21BMaxDist(float value) { m_writer.rangefinderValue("MAX_CM", value); }
void R21BackSensor::setRNGFND3MSGID(float value) { m_writer.rangefinderValue("MSGID", value); }
void R21BackSensor::setRNGFND3MSGBYTE(float value) { m_writer.rangefinderValue("MSGBYTE", value); }
void R21BackSensor::setR21BPRX1Type(int index) { m_writer.prx1Type(index); }
void R21BackSensor::setR21BAvoidEnable(int index) { m_writer.avoidEnable(index); }
void R21BackSensor::setR21BAvoidBehave(int index) { m_writer.avoidBehave(index); }
void R21BackSensor::setR21BAvoidanceAngle(float value) { m_writer.value("AVOID_ANGLE_MAX", value); }
void R21BackSensor::setR21BAvoidanceDistance(float value) { m_writer.value("AVOID_DIST_MAX", value); }
void R21BackSensor::setR21BAvoidanceMargin(float value) { m_writer.value("AVOID_MARGIN", value); }
// The int widens to the double of value() and is sent as the code itself, with no table.
void R21BackSensor::setR21BOAType(int value) { m_writer.value("OA_TYPE", value); }
void R21BackSensor::setR21BOALookAheadValue(float value) { m_writer.value("OA_BR_LOOKAHEAD", value); }
void R21BackSensor::setR21BOAMargin(float value) { m_writer.value("OA_MARGIN_MAX", value); }
// Port 1 names CAN_P1_DRIVER and uses the writer's m_canDriver[0]. Only 1 and 2 fit the two-slot
// arrays.
void R21BackSensor::setR21BCan1Value(int index) { m_writer.canDriver(1, index); }
void R21BackSensor::setR21BCan2Value(int index) { m_writer.canDriver(2, index); }
void R21BackSensor::setR21BCan1ProtocolValue(int index) { m_writer.canProtocol(1, index); }
void R21BackSensor::setR21BCan2ProtocolValue(int index) { m_writer.canProtocol(2, index); }
// Bitrates have no table: the float is sent as given, on every call.
void R21BackSensor::setCANP1BITRATE(float value) { m_writer.value("CAN_P1_BITRATE", value); }
void R21BackSensor::setCANP2BITRATE(float value) { m_writer.value("CAN_P2_BITRATE", value); }
// The value is stored under the key given to the constructor, R21BACKCAN_Index, apart from the
// front and MR72 keys.
void R21BackSensor::storeR21BCANIndex(int index) { m_writer.storeCanIndex(index); }
int R21BackSensor::getR21BCANIndex() { return m_writer.canIndex(); }
