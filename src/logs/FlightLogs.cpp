#include "FlightLogs.h"

FlightLogs *FlightLogs::s_instance = nullptr;

FlightLogs *FlightLogs::instance()
{
    if (!s_instance)
        s_instance = new FlightLogs();
    return s_instance;
}

FlightLogs::FlightLogs(QObject *parent)
    : QObject(parent)
{
}

FlightLogs::~FlightLogs()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
