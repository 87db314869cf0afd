#pragma once

#include "MapTile.h"
#include "Point.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

namespace internals {

// The loaded tiles of the current zoom, at most one per index. Tiles are
// shared: the grid drops its reference when it replaces or prunes a tile, and
// a reader that got the tile from TileAt keeps it alive (and unchanged) for as
// long as it holds it, while loader threads go on publishing and pruning.
class TileGrid
{
public:
    using TilePtr = QSharedPointer<MapTile>;

    // The tile at pos, or null.
    TilePtr TileAt(const core::Point &pos) const;
    // Publishes a completely filled tile at pos, replacing any tile there.
    void SetTileAt(const core::Point &pos, const TilePtr &tile);
    void ClearAll();
    // Drops every tile whose index is not in keep. Uses one scratch list, so
    // two calls must not overlap (the loader calls it under its visible-tile lock).
    void ClearTilesNotIn(const QList<core::Point> &keep);

    int Count() const;
    QList<core::Point> Positions() const;

private:
    QHash<core::Point, TilePtr> tiles;
    QList<core::Point> removal;
    mutable QMutex lock;
};

} // namespace internals
