/*
 * Builds the default grid look (a white pen, 10-point Times at Qt's bold weight) and passes each
 * engine setting straight to the OPMaps singleton, so all widgets share one value and it outlives
 * this config.
 */
#include "MapViewConfig.h"

#include "OPMaps.h"

namespace mapcontrol {

MapViewConfig::MapViewConfig() : gridPen(QColor(Qt::white)), gridFont(QStringLiteral("Times"), 10, 75, false)
{
}

void MapViewConfig::SetEngineAccessMode(core::AccessMode::Types const &type)
{
    core::OPMaps::Instance()->accessMode = type;
}

core::AccessMode::Types MapViewConfig::EngineAccessMode()
{
    return core::OPMaps::Instance()->accessMode;
}

void MapViewConfig::SetEngineLanguage(core::LanguageType::Types const &type)
{
    core::OPMaps::Instance()->language = type;
}

core::LanguageType::Types MapViewConfig::EngineLanguage()
{
    return core::OPMaps::Instance()->language;
}

void MapViewConfig::SetEngineMemoryCache(bool const &value)
{
    core::OPMaps::Instance()->memoryCacheEnabled = value;
}

} // namespace mapcontrol
