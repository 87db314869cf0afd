/*
 * Maps a map type to the layers it is drawn from, splitting hybrid into satellite and labels.
 */
#include "AllLayersOfType.h"

namespace core {

QList<MapType::Types> AllLayersOfType::LayersOf(MapType::Types type) const
{
    if (type == MapType::GoogleHybrid)
        return {MapType::GoogleSatellite, MapType::GoogleLabels};
    return {type};
}

} // namespace core
