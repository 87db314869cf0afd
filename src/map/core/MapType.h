#pragma once

#include <QObject>

namespace core {

// The map types a tile can belong to. Stored as a signed 32-bit integer in tile
// keys, queued writes, the tile database and URLs. GoogleHybrid has no layer of
// its own: it is drawn from satellite plus labels (AllLayersOfType).
class MapType : public QObject
{
    Q_OBJECT
public:
    enum Types {
        GoogleMap = 1,
        GoogleSatellite = 4,
        GoogleLabels = 8,
        GoogleTerrain = 16,
        GoogleHybrid = 20,
        PergoTurkeyMap = 2001
    };
    Q_ENUM(Types)
};

} // namespace core
