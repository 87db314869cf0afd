#include "SensorsComponentController.h"

#include "LinkConstants.h"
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
    mavlink_command_long_t c {};
    c.param1 = 1;
    c.command = LinkConstants::wireCommand(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
    c.target_system = 1;
    c.target_component = 1;
    c.confirmation = 0;
    QByteArray frame = SK_PACK_OWN(rebootSender(), link->getMavlinkChannel(),
                                   MySerialPort::getMavlinkSystemIDValue(),
                                   link->getMavlinkComponentID(), COMMAND_LONG, c);
    link->sendMaskedBytes(frame);
    link->disconnectDevice(true);
}
