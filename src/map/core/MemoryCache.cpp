#include "MemoryCache.h"

#include "MapTrace.h"

namespace core {

QByteArray MemoryCache::FindTile(const TileKey &key) const
{
    QReadLocker locker(&tileLock);
    return table.tiles.value(key);
}

void MemoryCache::StoreTile(const TileKey &key, const QByteArray &bytes)
{
    QWriteLocker locker(&tileLock);
    const int before = table.tiles.size();
    auto it = table.tiles.find(key);
    // A replaced array no longer counts: without this the count drifts up and
    // the trim drops good tiles for bytes that are no longer held.
    if (it != table.tiles.end()) {
        table.usedBytes -= it.value().size();
        it.value() = bytes;
    } else {
        table.tiles.insert(key, bytes);
    }
    table.usedBytes += bytes.size();
    MAP_TRACE << "Current memory=" << table.usedBytes << " in " << before << " tiles";
    // Queued again also when present: the first of its queue entries to come up
    // drops the tile, a later one finds nothing left to take off.
    table.arrival.enqueue(key);
}

qint64 MemoryCache::UsedBytes() const
{
    QReadLocker locker(&tileLock);
    return table.usedBytes;
}

} // namespace core
