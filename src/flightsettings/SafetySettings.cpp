#include "SafetySettings.h"

SafetySettings *SafetySettings::s_instance = nullptr;

SafetySettings *SafetySettings::instance()
{
    if (!s_instance)
        s_instance = new SafetySettings();
    return s_instance;
}

SafetySettings::SafetySettings(QObject *parent)
    : QObject(parent)
{
}

SafetySettings::~SafetySettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
