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
    // Compared as the float it is: the vehicle may send any value, and one
    // beyond an int has no defined conversion.
    const float channel = link->paramValueText(index).toFloat();
    if (channel >= 1.0f && channel < 9.0f)
        m_modeChannelValue = values[static_cast<int>(channel) - 1];
}
