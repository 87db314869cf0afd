#include "FlightLogsDownload.h"

FlightLogsDownload *FlightLogsDownload::s_instance = nullptr;

FlightLogsDownload *FlightLogsDownload::instance()
{
    if (!s_instance)
        s_instance = new FlightLogsDownload();
    return s_instance;
}

FlightLogsDownload::FlightLogsDownload(QObject *parent)
    : QObject(parent)
{
}

FlightLogsDownload::~FlightLogsDownload()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
