#include "FlightModesController.h"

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
