#include "SensorsComponentController.h"

#include "MySerialPort.h"
#include "FramePacker.h"
#include "SettingsHandler.h"

SensorsComponentController::SensorsComponentController(QObject *parent)
    : QObject(parent)
{
}

void SensorsComponentController::rebootVehicle()
{
    MySerialPort *link = MySerialPort::getInstance();
    SettingsHandler::getInstance()->setManualRebootFlag(1);
    const QByteArray frame = FramePacker::packCommandLong(
        MySerialPort::getMavlinkSystemIDValue(), link->getMavlinkComponentID(),
        MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, {1, 0, 0, 0, 0, 0, 0});
    link->sendMaskedBytes(frame);
    link->disconnectDevice(true);
}
