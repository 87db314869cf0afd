#pragma once

#include "TileTable.h"

namespace core {

// Recently obtained tile images, keyed by layer type, index and zoom, evicted
// oldest-stored first when the loader asks for a trim. Lookups run in
// parallel; a store excludes everything else. Lock order: tileLock, then the
// table's capacity lock.
class MemoryCache
{
public:
    // The stored bytes (shared, not copied), or an empty array.
    QByteArray FindTile(const TileKey &key) const;
    // Stores the bytes under the key, replacing (and uncounting) earlier bytes.
    void StoreTile(const TileKey &key, const QByteArray &bytes);

    // Bytes held, read under tileLock.
    qint64 UsedBytes() const;

    TileTable table;
    mutable QReadWriteLock tileLock;
};

} // namespace core
