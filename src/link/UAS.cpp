/*
 * Sends MAV_CMD_PREFLIGHT_CALIBRATION through the CommandSender instance: a start sets one of its
 * seven parameters by calibration type, and a stop sends the command to component 9 without
 * setting parameters.
 */
#include "UAS.h"

#include "LinkConstants.h"
#include "MySerialPort.h"
#include "CommandSender.h"

#include <QDebug>

UAS::UAS(QObject *parent) : QObject(parent) {}

UAS::~UAS() = default;

void UAS::startCalibration(UAS::StartCalibrationType calType)
{
    float p[7] = {0, 0, 0, 0, 0, 0, 0};
    // Accel (4) and Level (5) share p[4], as 1 and 2; Airspeed (3) and CompassMot (10) both set
    // p[5] to 1; an unlisted value sends all zeros.
    switch (static_cast<int>(calType)) {
    case 0: p[3] = 1; break;
    case 1: p[0] = 1; break;
    case 2: p[1] = 1; break;
    case 3: p[5] = 1; break;
    case 4: p[4] = 1; break;
    case 5: p[4] = 2; break;
    case 6: p[2] = 1; break;
    case 7: p[6] = 1; break;
    case 8: p[3] = 2; break;
    case 9: p[6] = 2; break;
    case 10: p[5] = 1; break;
    default: break;
    }
    CommandSender::Command c;
    c.command = MAV_CMD_PREFLIGHT_CALIBRATION;
    c.params = {p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
    CommandSender::instance()->send(c);
}

void UAS::stopCalibration()
{
    // Addressed to the vehicle, as the start command is.
    CommandSender::Command c;
    c.command = MAV_CMD_PREFLIGHT_CALIBRATION;
    c.componentId = 9;
    c.what = CommandSender::commandName(MAV_CMD_PREFLIGHT_CALIBRATION);
    CommandSender::instance()->send(c);
}
