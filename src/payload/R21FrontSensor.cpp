#include "R21FrontSensor.h"

R21FrontSensor *R21FrontSensor::s_instance = nullptr;

R21FrontSensor *R21FrontSensor::instance()
{
    if (!s_instance)
        s_instance = new R21FrontSensor();
    return s_instance;
}

R21FrontSensor::R21FrontSensor(QObject *parent)
    : QObject(parent)
{
}

R21FrontSensor::~R21FrontSensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
