#include "CameraGimbalSettings.h"

CameraGimbalSettings *CameraGimbalSettings::s_instance = nullptr;

CameraGimbalSettings *CameraGimbalSettings::instance()
{
    if (!s_instance)
        s_instance = new CameraGimbalSettings();
    return s_instance;
}

CameraGimbalSettings::CameraGimbalSettings(QObject *parent)
    : QObject(parent)
{
}

CameraGimbalSettings::~CameraGimbalSettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
