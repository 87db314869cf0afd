#include "FlightModesController.h"

#include "MySerialPort.h"

FlightModesController *FlightModesController::s_instance = nullptr;

FlightModesController *FlightModesController::instance()
{
    if (!s_instance)
        s_instance = new FlightModesController();
    return s_instance;
}

FlightModesController::FlightModesController(QObject *parent)
    : QObject(parent)
{
}

FlightModesController::~FlightModesController()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void FlightModesController::setRcChannelPWMValue(const int values[8])
{
    const MySerialPort *link = MySerialPort::getInstance();
    const int index = link->paramIndexOf(QStringLiteral("FLTMODE_CH"));
    if (index < 0)
        return;
    const int channel = static_cast<int>(link->paramValueText(index).toFloat());
    if (channel >= 1 && channel <= 8)
        m_modeChannelValue = values[channel - 1];
}
