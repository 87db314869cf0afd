#include "SprayingConfiguration.h"

SprayingConfiguration *SprayingConfiguration::s_instance = nullptr;

SprayingConfiguration *SprayingConfiguration::instance()
{
    if (!s_instance)
        s_instance = new SprayingConfiguration();
    return s_instance;
}

SprayingConfiguration::SprayingConfiguration(QObject *parent)
    : QObject(parent)
{
}

SprayingConfiguration::~SprayingConfiguration()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
