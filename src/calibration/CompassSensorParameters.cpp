#include "CompassSensorParameters.h"

CompassSensorParameters *CompassSensorParameters::s_instance = nullptr;

CompassSensorParameters *CompassSensorParameters::instance()
{
    if (!s_instance)
        s_instance = new CompassSensorParameters();
    return s_instance;
}

CompassSensorParameters::CompassSensorParameters(QObject *parent)
    : QObject(parent)
{
}

CompassSensorParameters::~CompassSensorParameters()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
