/*
 * Keeps the shared tile pointers in a hash guarded by one mutex; each method locks it only for its
 * own hash access, and tiles leaving the hash sit in a local so their last reference drops after
 * the unlock.
 */
#include "TileGrid.h"

#include <QSet>

namespace internals {

TileGrid::TilePtr TileGrid::TileAt(const core::Point &pos) const
{
    QMutexLocker locker(&lock);
    return tiles.value(pos);
}

void TileGrid::SetTileAt(const core::Point &pos, const TilePtr &tile)
{
    TilePtr previous;
    QMutexLocker locker(&lock);
    // The replaced tile is released after the lock: a reader may still hold it.
    previous = tiles.value(pos);
    tiles.insert(pos, tile);
    locker.unlock();
}

void TileGrid::ClearAll()
{
    QHash<core::Point, TilePtr> dropped;
    QMutexLocker locker(&lock);
    // Swapping empties the grid at once; the old tiles go when dropped leaves scope, with the lock
    // released.
    dropped.swap(tiles);
    locker.unlock();
}

void TileGrid::ClearTilesNotIn(const QList<core::Point> &keep)
{
    removal.clear();
    const QSet<core::Point> kept(keep.cbegin(), keep.cend());
    {
        QMutexLocker locker(&lock);
        for (auto it = tiles.cbegin(); it != tiles.cend(); ++it) {
            if (!kept.contains(it.key()))
                removal.append(it.key());
        }
    }
    // Each removal takes the lock on its own, so TileAt and SetTileAt can run between removals.
    for (const core::Point &pos : qAsConst(removal)) {
        TilePtr dropped;
        QMutexLocker locker(&lock);
        dropped = tiles.take(pos);
    }
    removal.clear();
}

int TileGrid::Count() const
{
    QMutexLocker locker(&lock);
    return tiles.size();
}

QList<core::Point> TileGrid::Positions() const
{
    QMutexLocker locker(&lock);
    return tiles.keys();
}

} // namespace internals
