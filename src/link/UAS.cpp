#include "UAS.h"

#include "LinkConstants.h"
#include "MySerialPort.h"
#include "FramePacker.h"

#include <QDebug>

UAS::UAS(QObject *parent) : QObject(parent) {}

UAS::~UAS() = default;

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
    const QByteArray frame = FramePacker::packCommandLong(
        MySerialPort::getMavlinkSystemIDValue(), link->getMavlinkComponentID(),
        MAV_CMD_PREFLIGHT_CALIBRATION, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
    qDebug() << "Calibration command length" << frame.size();
    link->sendMaskedBytes(frame);
}

void UAS::stopCalibration()
{
    // Addressed to the vehicle, as the start command is.
    MySerialPort *link = MySerialPort::getInstance();
    const QByteArray frame = FramePacker::packCommandLong(MySerialPort::getMavlinkSystemIDValue(),
                                                          9, MAV_CMD_PREFLIGHT_CALIBRATION, {});
    link->sendMaskedBytes(frame);
}
