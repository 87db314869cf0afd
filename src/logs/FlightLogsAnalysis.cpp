#include "FlightLogsAnalysis.h"

FlightLogsAnalysis *FlightLogsAnalysis::s_instance = nullptr;

FlightLogsAnalysis *FlightLogsAnalysis::instance()
{
    if (!s_instance)
        s_instance = new FlightLogsAnalysis();
    return s_instance;
}

FlightLogsAnalysis::FlightLogsAnalysis(QObject *parent)
    : QObject(parent)
{
}

FlightLogsAnalysis::~FlightLogsAnalysis()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
