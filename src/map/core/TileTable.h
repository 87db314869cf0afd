#pragma once

#include "TileKey.h"

#include <QByteArray>
#include <QHash>
#include <QQueue>
#include <QReadWriteLock>

namespace core {

// The memory cache's table: image bytes by key, the keys in arrival order and
// the bytes held. Everything but the capacity is guarded by the owning
// MemoryCache's tileLock; the capacity has its own lock.
class TileTable
{
public:
    static constexpr int kDefaultCapacityMiB = 22;
    static constexpr qint64 kBytesPerMiB = 1048576;

    // Drops the oldest tiles until the bytes held are at most the capacity, or
    // until nothing is left to drop. Call with tileLock held for writing.
    void TrimToCapacity();

    int Capacity() const;
    void SetCapacity(int mebibytes);

    // Guarded by tileLock, like TrimToCapacity.
    qint64 UsedBytes() const { return usedBytes; }
    int TileCount() const { return tiles.size(); }

private:
    friend class MemoryCache;

    mutable QReadWriteLock capacityLock;
    QHash<TileKey, QByteArray> tiles;
    QQueue<TileKey> arrival;
    // 64 bits: the offline download may store far more than the capacity
    // between two trims.
    qint64 usedBytes = 0;
    int capacity = kDefaultCapacityMiB;
};

} // namespace core
