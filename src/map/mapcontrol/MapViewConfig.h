#pragma once

#include "AccessMode.h"
#include "LanguageType.h"

#include <QFont>
#include <QPen>

namespace mapcontrol {

// The view settings the widget's creator hands to the widget: how the tile
// grid is outlined and labelled, and which button drags the map. The engine
// operations read or write the process-wide tile engine and keep nothing here.
class MapViewConfig
{
public:
    MapViewConfig();

    QPen gridPen;
    QFont gridFont;
    Qt::MouseButton dragButton = Qt::LeftButton;

    void SetEngineAccessMode(core::AccessMode::Types const &type);
    core::AccessMode::Types EngineAccessMode();
    // The language code put in tile URLs does not follow it.
    void SetEngineLanguage(core::LanguageType::Types const &type);
    core::LanguageType::Types EngineLanguage();
    void SetEngineMemoryCache(bool const &value);
};

} // namespace mapcontrol
