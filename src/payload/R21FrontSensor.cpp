#include "R21FrontSensor.h"

R21FrontSensor *R21FrontSensor::s_instance = nullptr;

const QVector<int> R21FrontSensor::kFrontTypes {0, 38, 37, 0, 37};

R21FrontSensor *R21FrontSensor::instance()
{
    if (!s_instance)
        s_instance = new R21FrontSensor();
    return s_instance;
}

R21FrontSensor::R21FrontSensor(QObject *parent)
    : QObject(parent), w(2, kFrontTypes, QStringLiteral("R21FRONTCAN_Index"))
{
}

R21FrontSensor::~R21FrontSensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void R21FrontSensor::setR21FType(int index) { w.type(index); }
void R21FrontSensor::setR21FOrient(int index) { w.orient(index); }
void R21FrontSensor::setR21FGroundClearDist(float value) { w.rangefinderValue("GNDCLEAR", value); }
void R21FrontSensor::setR21FMinDist(float value) { w.rangefinderValue("MIN_CM", value); }
void R21FrontSensor::setR21FMaxDist(float value) { w.rangefinderValue("MAX_CM", value); }
void R21FrontSensor::setRNGFND2MSGID(float value) { w.rangefinderValue("MSGID", value); }
void R21FrontSensor::setRNGFND2MSGBYTE(float value) { w.rangefinderValue("MSGBYTE", value); }
void R21FrontSensor::setR21FPRX1Type(int index) { w.prx1Type(index); }
void R21FrontSensor::setPRXMinDist(float value) { w.value("PRX1_MIN", value); }
void R21FrontSensor::setPRXMaxDist(float value) { w.value("PRX1_MAX", value); }
void R21FrontSensor::setR21FAvoidEnable(int index) { w.avoidEnable(index); }
void R21FrontSensor::setR21FAvoidBehave(int index) { w.avoidBehave(index); }
void R21FrontSensor::setR21FAvoidanceAngle(float value) { w.value("AVOID_ANGLE_MAX", value); }
void R21FrontSensor::setR21FAvoidanceDistance(float value) { w.value("AVOID_DIST_MAX", value); }
void R21FrontSensor::setR21FAvoidanceMargin(float value) { w.value("AVOID_MARGIN", value); }
void R21FrontSensor::setR21FOAType(int value) { w.value("OA_TYPE", value); }
void R21FrontSensor::setR21FOALookAheadValue(float value) { w.value("OA_BR_LOOKAHEAD", value); }
void R21FrontSensor::setR21FOAMargin(float value) { w.value("OA_MARGIN_MAX", value); }
void R21FrontSensor::setR21FCan1Value(int index) { w.canDriver(1, index); }
void R21FrontSensor::setR21FCan2Value(int index) { w.canDriver(2, index); }
void R21FrontSensor::setR21FCan1ProtocolValue(int index) { w.canProtocol(1, index); }
void R21FrontSensor::setR21FCan2ProtocolValue(int index) { w.canProtocol(2, index); }
void R21FrontSensor::setCANP1BITRATE(float value) { w.value("CAN_P1_BITRATE", value); }
void R21FrontSensor::setCANP2BITRATE(float value) { w.value("CAN_P2_BITRATE", value); }
void R21FrontSensor::storeR21FCANIndex(int index) { w.storeCanIndex(index); }
int R21FrontSensor::getR21FCANIndex() { return w.canIndex(); }
