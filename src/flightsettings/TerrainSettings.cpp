#include "TerrainSettings.h"

TerrainSettings *TerrainSettings::s_instance = nullptr;

TerrainSettings *TerrainSettings::instance()
{
    if (!s_instance)
        s_instance = new TerrainSettings();
    return s_instance;
}

TerrainSettings::TerrainSettings(QObject *parent)
    : QObject(parent)
{
}

TerrainSettings::~TerrainSettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
