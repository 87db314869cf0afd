#include "SensorsComponentController.h"

#include "MySerialPort.h"
#include "OwnChannelSender.h"
#include "SettingsHandler.h"

namespace {
OwnChannelSender &rebootSender()
{
    static OwnChannelSender s;
    return s;
}
} // namespace

SensorsComponentController::SensorsComponentController(QObject *parent)
    : QObject(parent)
{
}

void SensorsComponentController::rebootVehicle()
{
    MySerialPort *link = MySerialPort::getInstance();
    SettingsHandler::getInstance()->setManualRebootFlag(1);
    const QByteArray frame = rebootSender().packCommandLong(
        link->getMavlinkChannel(), MySerialPort::getMavlinkSystemIDValue(),
        link->getMavlinkComponentID(), MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, {1, 0, 0, 0, 0, 0, 0});
    link->sendMaskedBytes(frame);
    link->disconnectDevice(true);
}
