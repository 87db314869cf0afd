#include "MR72Sensor.h"

MR72Sensor *MR72Sensor::s_instance = nullptr;

MR72Sensor *MR72Sensor::instance()
{
    if (!s_instance)
        s_instance = new MR72Sensor();
    return s_instance;
}

MR72Sensor::MR72Sensor(QObject *parent)
    : QObject(parent)
{
}

MR72Sensor::~MR72Sensor()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
