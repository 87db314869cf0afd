#pragma once

#include "Extent.h"
#include "FetchDiagnostics.h"
#include "GeoCoderStatusCode.h"
#include "MapType.h"
#include "MouseWheelZoomType.h"
#include "PixelRect.h"
#include "Point.h"
#include "PointLatLng.h"
#include "PureProjection.h"
#include "RectLatLng.h"
#include "TileGrid.h"
#include "TileRequest.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace internals {

// The map view without a window: where the view is (centre, zoom, offset,
// size), which tiles it needs, and the loading of those tiles on a thread
// pool of its own (at most 10 runs, at most 5 of them fetching). The view half
// runs on the GUI thread; the object itself is the pool's runnable, started
// once per queued tile. Signals emitted by runs reach GUI receivers queued.
//
// Cancelling (ResetTiles, ApplyZoom, DrainLoads) empties the queue and starts
// a new load generation: a run of an older generation makes no further fetch,
// publishes nothing and signals nothing. A tile is published only while its
// zoom is the core's, checked under the lock that zoom changes and grid
// clearing hold.
//
// Lock order: queueLock, then pendingLock; visibleLock, then the grid's lock;
// publishLock, then the grid's lock; the engine's tileLock alone.
class Core : public QObject, public QRunnable
{
    Q_OBJECT
public:
    static constexpr int kMaxLoaderThreads = 10;
    static constexpr int kMaxFetching = 5; // protects the map service and the tile database

    Core();
    // Cancels what is queued and waits for the fetches under way.
    ~Core() override;

    // ---- view half (GUI thread) ----
    PointLatLng LocalToLatLng(int x, int y);
    core::Point LatLngToLocal(const PointLatLng &point);
    RectLatLng ViewAreaLatLng();
    void RecomputeCenterTile();
    void SetCurrentPosition(const PointLatLng &point);
    void CenterOnCurrentPosition();
    void StartDrag(const core::Point &p);
    void DragTo(const core::Point &p);
    void FinishDrag();
    void DragBy(const core::Point &offset);
    void ApplyZoom(int z);
    void PlaceViewAfterZoom();
    void ResizeView(int width, int height);
    void ChangeMapType(core::MapType::Types type);
    void StartLoading();
    int LargestZoomFitting(const RectLatLng &rect);
    void RecomputeScaleLengths();
    core::GeoCoderStatusCode::Types CenterOnPlaceName(const QString &place);

    // ---- loading half ----
    void CollectVisibleTiles(QList<core::Point> &list);
    void QueueVisibleTiles();
    void run() override;
    void ResetTiles();
    // Empties the queue, cancels the queued runs and waits only for the
    // fetches under way.
    void DrainLoads();
    core::FetchDiagnostics ReadDiagnostics();
    // Blocks until every started run has ended (tools, benchmarks, tests); false
    // when msecs passed first.
    bool WaitForLoads(int msecs = -1);

    int Zoom() const { return zoom; }
    core::MapType::Types MapType() const { return core::MapType::Types(mapType.load()); }
    TileGrid &Grid() { return grid; }
    QList<core::Point> VisibleTiles() const;
    int TilesPending() const;
    int QueuedRequests() const;

    // ---- view state, read and set by the map item ----
    bool wheelZooming = false;
    PointLatLng currentPosition {0, 0};
    core::Point currentPixel {0, 0};
    core::Point viewOffset {0, 0};
    core::Point centerTile;
    core::Point lastCenterTile;
    core::Point dragAnchor {0, 0};
    core::Extent paintPixel;
    core::Extent tileExtent;
    core::Point pressPoint;
    bool dragAllowed = true;
    core::Point pointerPoint;
    PointLatLng lastLocationInBounds {-1, -1};
    core::Point wheelZoomPoint;
    int wheelZoomType = MouseWheelZoomType::MousePositionAndCenter;
    core::Extent tileRadius;
    core::Extent minTile;
    core::Extent maxTile;
    core::Point paintTile;
    PixelRect viewRect;
    std::unique_ptr<PureProjection> projection;
    bool dragging = false;
    int maxZoom = 21;
    bool started = false;
    core::Extent viewSize;
    int scalePixels[6] = {0, 0, 0, 0, 0, 0};

signals:
    void OnCurrentPositionChanged(internals::PointLatLng point);
    void OnTileLoadComplete();
    void OnTilesStillToLoad(int number);
    void OnTileLoadStart();
    void OnMapDrag();
    void OnMapZoomChanged();
    void OnMapTypeChanged(core::MapType::Types type);
    void OnEmptyTileError(int zoom, core::Point pos);
    void OnNeedInvalidation();

private:
    // Empties the queue and starts a new generation (callers hold no lock).
    void CancelQueued();
    bool IsCurrent(quint64 generation) const { return generation == loadGeneration.load(); }
    // Sleeps up to ms; returns early (false) when the generation ends.
    bool PauseUnlessCancelled(int ms, quint64 generation);
    QByteArray FetchLayer(core::MapType::Types layer, const core::Point &pos, int zoom, quint64 generation);
    // Takes one off the pending count of the generation: what is left, or -1
    // when the generation has ended.
    int CountDown(quint64 generation);
    // One permitted run: loads the tile unless it is loaded, prunes after the
    // last request, reports progress.
    void LoadTile(const TileRequest &request, quint64 generation, bool last);
    // Waits its turn for a load permit, however long the loads before it
    // take: false only when the generation ended meanwhile (the view moved
    // on, or the core is going), never for lack of time.
    bool AcquirePermit(quint64 generation);
    void ReleasePermit();
    void BuildAndPublish(const TileRequest &request, quint64 generation);

    QList<core::Point> visibleTiles;
    TileGrid grid;
    QList<TileRequest> loadQueue;
    int zoom = 0;
    std::atomic<int> mapType{0};
    std::atomic<quint64> loadGeneration{0};

    mutable QMutex queueLock;
    QMutex tileImagesLock;
    mutable QMutex visibleLock;
    QMutex publishLock;
    // Permits not taken (of kMaxFetching); under cancelMutex, released with
    // cancelWake so that a waiting run takes it.
    int freePermits = kMaxFetching;
    QThreadPool loaderPool;
    mutable QMutex pendingLock;
    int tilesPending = 0;
    QMutex diagLock;
    int runningLoads = 0;
    core::FetchDiagnostics diagnostics;
    QMutex cancelMutex;
    QWaitCondition cancelWake;
};

} // namespace internals
