// The loading half of the map view core: visible tiles, the load queue, the
// pool runs that fetch them, cancelling and diagnostics.

#include "Core.h"

#include "MapTrace.h"
#include "OPMaps.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace internals {

void Core::CollectVisibleTiles(QList<core::Point> &list)
{
    list.clear();
    for (int i = -tileRadius.Width; i <= tileRadius.Width; ++i) {
        for (int j = -tileRadius.Height; j <= tileRadius.Height; ++j) {
            const core::Point p(centerTile.X + i, centerTile.Y + j);
            if (p.X >= minTile.Width && p.Y >= minTile.Height && p.X <= maxTile.Width && p.Y <= maxTile.Height
                && !list.contains(p))
                list.append(p);
        }
    }
}

void Core::QueueVisibleTiles()
{
    QList<core::Point> tiles;
    {
        QMutexLocker visible(&visibleLock);
        CollectVisibleTiles(visibleTiles);
        tiles = visibleTiles;
    }
    // Signalled with no lock held: a receiver on this thread may ask the core
    // for its visible tiles.
    emit OnTileLoadStart();
    for (const core::Point &p : tiles) {
        const TileRequest request(p, zoom);
        QMutexLocker queue(&queueLock);
        if (loadQueue.contains(request))
            continue;
        {
            QMutexLocker pending(&pendingLock);
            ++tilesPending;
        }
        loadQueue.append(request);
        loaderPool.start(this, 0);
    }
    RecomputeScaleLengths();
}

void Core::CancelQueued()
{
    {
        QMutexLocker queue(&queueLock);
        loadQueue.clear();
        ++loadGeneration;
    }
    {
        QMutexLocker pending(&pendingLock);
        tilesPending = 0;
    }
    // Runs pausing between attempts wake up and end.
    QMutexLocker cancel(&cancelMutex);
    cancelWake.wakeAll();
}

void Core::ResetTiles()
{
    CancelQueued();
    {
        QMutexLocker locker(&publishLock);
        grid.ClearAll();
    }
    emit OnNeedInvalidation();
}

void Core::DrainLoads()
{
    CancelQueued();
    // Runs not yet started would only find the queue empty.
    loaderPool.clear();
    loaderPool.waitForDone();
}

bool Core::WaitForLoads(int msecs)
{
    return loaderPool.waitForDone(msecs);
}

QList<core::Point> Core::VisibleTiles() const
{
    QMutexLocker locker(&visibleLock);
    return visibleTiles;
}

int Core::TilesPending() const
{
    QMutexLocker locker(&pendingLock);
    return tilesPending;
}

int Core::QueuedRequests() const
{
    QMutexLocker locker(&queueLock);
    return loadQueue.size();
}

core::FetchDiagnostics Core::ReadDiagnostics()
{
    QMutexLocker locker(&diagLock);
    diagnostics = core::OPMaps::Instance()->ReadDiagnostics();
    diagnostics.runningThreads = runningLoads;
    return diagnostics;
}

bool Core::PauseUnlessCancelled(int ms, quint64 generation)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker cancel(&cancelMutex);
    while (IsCurrent(generation)) {
        if (!cancelWake.wait(&cancelMutex, deadline))
            return IsCurrent(generation);
    }
    return false;
}

QByteArray Core::FetchLayer(core::MapType::Types layer, const core::Point &pos, int tileZoom, quint64 generation)
{
    core::OPMaps *engine = core::OPMaps::Instance();
    const int attempts = engine->loadAttempts;
    // At least one fetch per layer; a cancelled run makes no further one.
    for (int attempt = 0;;) {
        const QByteArray image = engine->GetImageFrom(layer, pos, tileZoom);
        if (!image.isEmpty())
            return image;
        if (attempts > 0 && !PauseUnlessCancelled(engine->retryPauseMs, generation))
            return QByteArray();
        if (++attempt >= attempts || !IsCurrent(generation))
            return QByteArray();
    }
}

bool Core::AcquirePermit(quint64 generation)
{
    // Checked and waited for under the mutex CancelQueued wakes through: a
    // cancel between the check and the wait still wakes this run.
    QMutexLocker cancel(&cancelMutex);
    while (IsCurrent(generation) && freePermits == 0)
        cancelWake.wait(&cancelMutex);
    if (!IsCurrent(generation))
        return false;
    --freePermits;
    return true;
}

void Core::ReleasePermit()
{
    QMutexLocker cancel(&cancelMutex);
    ++freePermits;
    cancelWake.wakeAll();
}

int Core::CountDown(quint64 generation)
{
    QMutexLocker pending(&pendingLock);
    // A count of an older generation was already reset to 0 with its queue.
    if (!IsCurrent(generation))
        return -1;
    return --tilesPending;
}

void Core::BuildAndPublish(const TileRequest &request, quint64 generation)
{
    core::OPMaps *engine = core::OPMaps::Instance();
    int type;
    int lastRow;
    {
        QMutexLocker locker(&publishLock);
        type = mapType;
        lastRow = maxTile.Height;
    }
    TileGrid::TilePtr tile(new MapTile(request.Zoom, request.Pos));
    for (core::MapType::Types layer : engine->LayersOf(core::MapType::Types(type))) {
        if (!IsCurrent(generation))
            return;
        // This layer's grid counts rows from the south.
        const core::Point at = layer == core::MapType::PergoTurkeyMap
                                   ? core::Point(request.Pos.X, lastRow - request.Pos.Y)
                                   : request.Pos;
        const QByteArray image = FetchLayer(layer, at, request.Zoom, generation);
        if (!image.isEmpty()) {
            QMutexLocker images(&tileImagesLock);
            tile->Overlays.append(image);
        }
    }
    {
        QMutexLocker locker(&publishLock);
        if (!IsCurrent(generation))
            return;
        // A tile of a zoom the view has left would show the wrong imagery.
        if (request.Zoom != zoom) {
            MAP_TRACE << "Core: dropping a tile of zoom" << request.Zoom << "at" << request.Pos.X << request.Pos.Y;
            return;
        }
        if (tile->IsLoaded())
            grid.SetTileAt(request.Pos, tile);
    }
    emit OnNeedInvalidation();
}

void Core::LoadTile(const TileRequest &request, quint64 generation, bool last)
{
    CountDown(generation);
    const TileGrid::TilePtr present = grid.TileAt(request.Pos);
    if (!present || !present->IsLoaded())
        BuildAndPublish(request, generation);
    if (!IsCurrent(generation))
        return;
    if (last) {
        core::OPMaps *engine = core::OPMaps::Instance();
        {
            QWriteLocker cache(&engine->tileLock);
            engine->table.TrimToCapacity();
        }
        {
            QMutexLocker visible(&visibleLock);
            const QList<core::Point> keep = visibleTiles;
            grid.ClearTilesNotIn(keep);
        }
        emit OnTileLoadComplete();
        emit OnNeedInvalidation();
    }
    emit OnTilesStillToLoad(std::max(0, TilesPending()));
}

void Core::run()
{
    {
        QMutexLocker diag(&diagLock);
        ++runningLoads;
    }
    TileRequest request;
    quint64 generation = 0;
    bool last = false;
    {
        QMutexLocker queue(&queueLock);
        if (!loadQueue.isEmpty()) {
            request = loadQueue.takeFirst();
            last = loadQueue.isEmpty();
            generation = loadGeneration;
        }
    }
    if (!request.IsNone()) {
        if (AcquirePermit(generation)) {
            LoadTile(request, generation, last);
            ReleasePermit();
        } else {
            // Its generation ended while it waited: the count of that
            // generation was already reset (CountDown says so).
            const int left = CountDown(generation);
            if (left >= 0)
                emit OnTilesStillToLoad(left);
        }
    }
    QMutexLocker diag(&diagLock);
    --runningLoads;
}

} // namespace internals
