#include "TileTable.h"

#include "MapTrace.h"

namespace core {

void TileTable::TrimToCapacity()
{
    // Stops when nothing is left to drop as well: bytes counted for tiles that
    // are gone must never keep the loop turning.
    while (double(usedBytes) / kBytesPerMiB > Capacity() && !tiles.isEmpty() && !arrival.isEmpty()) {
        MAP_TRACE << "Cleaning Memory cache=" << " started with " << tiles.size() << " tile "
                  << "ocupying " << usedBytes << " bytes";
        const TileKey oldest = arrival.dequeue();
        // A key queued twice finds its entry gone the second time: nothing to take off.
        const auto it = tiles.constFind(oldest);
        if (it != tiles.constEnd()) {
            usedBytes -= it.value().size();
            tiles.erase(it);
        }
    }
    MAP_TRACE << "Cleaning Memory cache=" << " ended with " << tiles.size() << " tile "
              << "ocupying " << usedBytes << " bytes";
}

int TileTable::Capacity() const
{
    QReadLocker locker(&capacityLock);
    return capacity;
}

void TileTable::SetCapacity(int mebibytes)
{
    QWriteLocker locker(&capacityLock);
    capacity = mebibytes;
}

} // namespace core
