#include "DroneParamMonitor.h"

DroneParamMonitor *DroneParamMonitor::s_instance = nullptr;

DroneParamMonitor *DroneParamMonitor::instance()
{
    if (!s_instance)
        s_instance = new DroneParamMonitor();
    return s_instance;
}

DroneParamMonitor::DroneParamMonitor(QObject *parent)
    : QObject(parent)
{
}

DroneParamMonitor::~DroneParamMonitor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void DroneParamMonitor::updateParamIntoList()
{
}
