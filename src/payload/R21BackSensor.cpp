#include "R21BackSensor.h"

R21BackSensor *R21BackSensor::s_instance = nullptr;

R21BackSensor *R21BackSensor::instance()
{
    if (!s_instance)
        s_instance = new R21BackSensor();
    return s_instance;
}

R21BackSensor::R21BackSensor(QObject *parent)
    : QObject(parent)
{
}

R21BackSensor::~R21BackSensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
