#include "RCCalibrationSettings.h"

RCCalibrationSettings *RCCalibrationSettings::s_instance = nullptr;

RCCalibrationSettings *RCCalibrationSettings::instance()
{
    if (!s_instance)
        s_instance = new RCCalibrationSettings();
    return s_instance;
}

RCCalibrationSettings::RCCalibrationSettings(QObject *parent)
    : QObject(parent)
{
}

RCCalibrationSettings::~RCCalibrationSettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
