#include "GPSUpdate.h"

GPSUpdate *GPSUpdate::s_instance = nullptr;

GPSUpdate *GPSUpdate::getInstance()
{
    if (!s_instance)
        s_instance = new GPSUpdate();
    return s_instance;
}

GPSUpdate::GPSUpdate(QObject *parent) : QObject(parent) {}

GPSUpdate::~GPSUpdate()
{
    if (s_instance == this)
        s_instance = nullptr;
}
