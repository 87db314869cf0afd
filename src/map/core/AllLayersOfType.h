#pragma once

#include "MapType.h"

#include <QList>

namespace core {

// The layers a map type is drawn from, bottom first.
class AllLayersOfType
{
public:
    // Hybrid is satellite then labels; any other value (also one outside the
    // enumeration) is its own single layer.
    QList<MapType::Types> LayersOf(MapType::Types type) const;
};

} // namespace core
