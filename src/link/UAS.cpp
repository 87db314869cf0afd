#include "UAS.h"

#include "LinkConstants.h"
#include "MySerialPort.h"
#include "OwnChannelSender.h"

#include <QDebug>

UAS::UAS(QObject *parent) : QObject(parent) {}

UAS::~UAS() = default;

OwnChannelSender &UAS::sender()
{
    static OwnChannelSender s;
    return s;
}

void UAS::startCalibration(UAS::StartCalibrationType calType)
{
    float p[7] = {0, 0, 0, 0, 0, 0, 0};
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
    MySerialPort *link = MySerialPort::getInstance();
    mavlink_command_long_t c {};
    c.param1 = p[0];
    c.param2 = p[1];
    c.param3 = p[2];
    c.param4 = p[3];
    c.param5 = p[4];
    c.param6 = p[5];
    c.param7 = p[6];
    c.command = LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_CALIBRATION);
    c.target_system = 1;
    c.target_component = 1;
    c.confirmation = 0;
    QByteArray frame = SK_PACK_OWN(sender(), link->getMavlinkChannel(),
                                   MySerialPort::getMavlinkSystemIDValue(),
                                   link->getMavlinkComponentID(), COMMAND_LONG, c);
    qDebug() << frame.size();
    link->sendMaskedBytes(frame);
}

void UAS::stopCalibration()
{
    // Addressed to the vehicle, as the start command is.
    MySerialPort *link = MySerialPort::getInstance();
    mavlink_command_long_t c {};
    c.command = LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_CALIBRATION);
    c.target_system = 1;
    c.target_component = 1;
    c.confirmation = 0;
    QByteArray frame = SK_PACK_OWN(sender(), 0, MySerialPort::getMavlinkSystemIDValue(), 9,
                                   COMMAND_LONG, c);
    link->sendMaskedBytes(frame);
}
