#include "FlightStatestics.h"

FlightStatestics *FlightStatestics::s_instance = nullptr;

FlightStatestics *FlightStatestics::instance()
{
    if (!s_instance)
        s_instance = new FlightStatestics();
    return s_instance;
}

FlightStatestics::FlightStatestics(QObject *parent)
    : QObject(parent)
{
}

FlightStatestics::~FlightStatestics()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
