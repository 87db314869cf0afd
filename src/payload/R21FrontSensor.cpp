/*
 * Sends the front obstacle-sensor page's settings as autopilot parameter writes, with each setter
 * forwarding to one RangefinderWriter built for rangefinder 2. Inside the writer, list positions
 * become codes through kFrontTypes and the shared tables, skipping codes the vehicle already
 * reports. Plain numbers are sent on every call. Besides what the rear page offers, this page also
 * sets the proximity range.
 */
#include "R21FrontSensor.h"

R21FrontSensor *R21FrontSensor::s_instance = nullptr;

// Positions 0 and 3 both give 0, and positions 2 and 4 both give 37, so a code read back from the
// vehicle does not name a single list position.
const QVector<int> R21FrontSensor::kFrontTypes {0, 38, 37, 0, 37};

R21FrontSensor *R21FrontSensor::instance()
{
    if (!s_instance)
        s_instance = new R21FrontSensor();
    return s_instance;
}

// Rangefinder 2 gives the prefix "RNGFND2_", so setR21FType writes RNGFND2_TYPE and
// setRNGFND2MSGID writes RNGFND2_MSGID.
R21FrontSensor::R21FrontSensor(QObject *parent)
    : QObject(parent), m_writer(2, kFrontTypes, QStringLiteral("R21FRONTCAN_Index"))
{
}

R21FrontSensor::~R21FrontSensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void R21FrontSensor::setR21FType(int index) { m_writer.type(index); }
void R21FrontSensor::setR21FOrient(int index) { m_writer.orient(index); }
void R21FrontSensor::setR21FGroundClearDist(float value) { m_writer.rangefinderValue("GNDCLEAR", value); }
void R21FrontSensor::setR21FMinDist(float value) { m_writer.rangefinderValue("MIN_CM", value); }
void R21FrontSensor::setR21FMaxDist(float value) { m_writer.rangefinderValue("MAX_CM", value); }
void R21FrontSensor::setRNGFND2MSGID(float value) { m_writer.rangefinderValue("MSGID", value); }
void R21FrontSensor::setRNGFND2MSGBYTE(float value) { m_writer.rangefinderValue("MSGBYTE", value); }
void R21FrontSensor::setR21FPRX1Type(int index) { m_writer.prx1Type(index); }
// Only this page sets PRX1_MIN and PRX1_MAX; the rear page has no counterpart.
void R21FrontSensor::setPRXMinDist(float value) { m_writer.value("PRX1_MIN", value); }
void R21FrontSensor::setPRXMaxDist(float value) { m_writer.value("PRX1_MAX", value); }
void R21FrontSensor::setR21FAvoidEnable(int index) { m_writer.avoidEnable(index); }
void R21FrontSensor::setR21FAvoidBehave(int index) { m_writer.avoidBehave(index); }
void R21FrontSensor::setR21FAvoidanceAngle(float value) { m_writer.value("AVOID_ANGLE_MAX", value); }
void R21FrontSensor::setR21FAvoidanceDistance(float value) { m_writer.value("AVOID_DIST_MAX", value); }
void R21FrontSensor::setR21FAvoidanceMargin(float value) { m_writer.value("AVOID_MARGIN", value); }
// The int widens to the double of value() and is sent as the code itself, with no table.
void R21FrontSensor::setR21FOAType(int value) { m_writer.value("OA_TYPE", value); }
void R21FrontSensor::setR21FOALookAheadValue(float value) { m_writer.value("OA_BR_LOOKAHEAD", value); }
void R21FrontSensor::setR21FOAMargin(float value) { m_writer.value("OA_MARGIN_MAX", value); }
// The port number picks the parameter name and the writer's slot: port 2 gives CAN_P2_DRIVER and
// m_canDriver[1].
void R21FrontSensor::setR21FCan1Value(int index) { m_writer.canDriver(1, index); }
void R21FrontSensor::setR21FCan2Value(int index) { m_writer.canDriver(2, index); }
void R21FrontSensor::setR21FCan1ProtocolValue(int index) { m_writer.canProtocol(1, index); }
void R21FrontSensor::setR21FCan2ProtocolValue(int index) { m_writer.canProtocol(2, index); }
void R21FrontSensor::setCANP1BITRATE(float value) { m_writer.value("CAN_P1_BITRATE", value); }
void R21FrontSensor::setCANP2BITRATE(float value) { m_writer.value("CAN_P2_BITRATE", value); }
// The value is stored under R21FRONTCAN_Index, the key given to the constructor.
void R21FrontSensor::storeR21FCANIndex(int index) { m_writer.storeCanIndex(index); }
int R21FrontSensor::getR21FCANIndex() { return m_writer.canIndex(); }
