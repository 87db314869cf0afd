// The map view core against the loopback tile server: a 5 x 5 view within the
// permit limit (every request waits its turn), re-queueing, cancelling, failing layers, hybrid and Pergo
// tiles, a zoom or map-type change while fetches are under way, the pending
// count; and the view half's edge cases (zoom while dragging, centre tile at
// zoom 0, tile radius, scale lengths, largest zoom fitting).

#include <QtTest>

#include "Core.h"
#include "MapTestSupport.h"
#include "MercatorProjection.h"

#include <atomic>
#include <memory>

using core::MapType;
using core::Point;
using internals::Core;
using internals::PointLatLng;

namespace {

const PointLatLng kBudapest(47.4979, 19.0402);
constexpr int kZoom = 10;

// Signals counted where they are emitted (any thread).
struct LoadSignals
{
    std::atomic<int> progress{0};
    std::atomic<bool> sawZero{false};
    std::atomic<int> complete{0};
    std::atomic<int> starts{0};
    std::atomic<int> typeChanges{0};

    void watch(Core &core)
    {
        QObject::connect(&core, &Core::OnTilesStillToLoad, [this](int left) {
            ++progress;
            if (left == 0)
                sawZero = true;
        });
        QObject::connect(&core, &Core::OnTileLoadComplete, [this] { ++complete; });
        QObject::connect(&core, &Core::OnTileLoadStart, [this] { ++starts; });
        QObject::connect(&core, &Core::OnMapTypeChanged, [this] { ++typeChanges; });
    }
};

Point centreTileOf(const PointLatLng &p, int zoom)
{
    projections::MercatorProjection mercator;
    return mercator.PixelToTile(mercator.LatLngToPixel(p, zoom));
}

} // namespace

class TestLoaderCore : public QObject
{
    Q_OBJECT

private:
    SimTileServer m_server;
    core::OPMaps *m_engine = nullptr;
    std::unique_ptr<Core> m_core;
    std::unique_ptr<LoadSignals> m_signals;

    // A 1000 x 600 view (5 x 5 tiles) over Budapest, loading from start.
    Core &startView(MapType::Types type, int zoom = kZoom, const PointLatLng &where = kBudapest)
    {
        m_core->ResizeView(1000, 600);
        m_core->SetCurrentPosition(where);
        m_core->ApplyZoom(zoom);
        m_core->ChangeMapType(type);
        m_core->StartLoading();
        return *m_core;
    }

    void waitForLoads()
    {
        QVERIFY(m_core->WaitForLoads(30000));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init()
    {
        m_server.release();
        m_server.clearFaults();
        m_server.setDelay(0);
        m_engine = freshEngine(m_server);
        m_engine->versionProbeEnabled = false;
        m_engine->accessMode = core::AccessMode::ServerOnly;
        m_server.clearReceived();
        m_core = std::make_unique<Core>();
        m_signals = std::make_unique<LoadSignals>();
        m_signals->watch(*m_core);
    }
    void cleanup()
    {
        m_server.release();
        m_core.reset();
        core::OPMaps::DestroyInstance();
    }

    // ---- view half ----

    void sizeAndCentreTile()
    {
        m_core->ResizeView(1000, 600);
        QCOMPARE(m_core->tileRadius, core::Extent(2, 2));
        QCOMPARE(m_core->QueuedRequests(), 0); // not started: fields only
        m_core->StartLoading();
        // Zoom 0: the centre tile (0, 0) equals the just-emptied last centre tile.
        QCOMPARE(m_core->QueuedRequests() + m_server.requestCount(), 0);
        QCOMPARE(m_signals->starts.load(), 0);
        QCOMPARE(m_core->centerTile, Point(0, 0));
    }

    void zoomIgnoredWhileDragging()
    {
        startView(MapType::GoogleMap);
        waitForLoads();
        m_core->StartDrag(Point(500, 300));
        m_core->ApplyZoom(kZoom + 3);
        QCOMPARE(m_core->Zoom(), kZoom);
        QCOMPARE(m_core->maxTile, core::Extent(1023, 1023));
        m_core->DragTo(Point(480, 300));
        m_core->FinishDrag();
        QVERIFY(m_core->currentPosition.Lng > kBudapest.Lng);
        QCOMPARE(m_core->lastLocationInBounds, kBudapest);
    }

    void mapTypeChangesOnlyOnce()
    {
        QCOMPARE(int(m_core->MapType()), 0);
        m_core->ChangeMapType(MapType::GoogleMap);
        QCOMPARE(m_core->MapType(), MapType::GoogleMap);
        startView(MapType::GoogleMap);
        waitForLoads();
        const int requests = m_server.requestCount();
        m_core->ChangeMapType(MapType::GoogleMap);
        QCOMPARE(m_signals->typeChanges.load(), 0);
        QCOMPARE(m_server.requestCount(), requests);
    }

    void coordinatesAndScale()
    {
        startView(MapType::GoogleMap);
        const Point centre = m_core->LatLngToLocal(kBudapest);
        QVERIFY(qAbs(centre.X - 500) <= 1 && qAbs(centre.Y - 300) <= 1);
        const PointLatLng back = m_core->LocalToLatLng(500, 300);
        QVERIFY(internals::DistanceKm(back, kBudapest) < 0.2);
        const internals::RectLatLng area = m_core->ViewAreaLatLng();
        QVERIFY(area.Lat > kBudapest.Lat && area.Lat - area.HeightLat < kBudapest.Lat);
        QVERIFY(area.Lng < kBudapest.Lng && area.Lng + area.WidthLng > kBudapest.Lng);
        // The view's own area fits at this zoom and not at the next.
        QCOMPARE(m_core->LargestZoomFitting(area), kZoom);
        waitForLoads();
    }

    void largestZoomFitting()
    {
        m_core->ResizeView(200, 200);
        // Wider than the view already at zoom 1 (a 512-pixel map).
        QCOMPARE(m_core->LargestZoomFitting(internals::RectLatLng(80, -170, 340, 160)), 0);
        // A half-degree square: 182 pixels at zoom 9, 364 at zoom 10.
        QCOMPARE(m_core->LargestZoomFitting(internals::RectLatLng(0.25, -0.25, 0.5, 0.5)), 9);
    }

    void scaleLengthsAtZoom0()
    {
        m_core->ResizeView(1000, 600);
        m_core->SetCurrentPosition(PointLatLng(0, 0));
        m_core->RecomputeScaleLengths();
        QCOMPARE(QList<int>(m_core->scalePixels, m_core->scalePixels + 6), (QList<int>{0, 0, 0, 0, 6, 31}));
    }

    // ---- loading ----

    void viewWithinThePermitLimit()
    {
        m_server.hold();
        startView(MapType::GoogleMap);
        QTRY_COMPARE(m_server.inFlight(), Core::kMaxFetching);
        // Ten runs are going; only five may fetch.
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(), Core::kMaxFetching);
        m_server.release();
        waitForLoads();
        QCOMPARE(tileRequests(m_server), 25);
        QVERIFY(m_server.peakInFlight() <= Core::kMaxFetching);
        const QList<Point> visible = m_core->VisibleTiles();
        QCOMPARE(visible.size(), 25);
        QCOMPARE(visible.first(), centreTileOf(kBudapest, kZoom) - Point(2, 2));
        for (const Point &p : visible) {
            const auto tile = m_core->Grid().TileAt(p);
            QVERIFY(tile);
            QCOMPARE(tile->Overlays.size(), 1);
            const SimTileServer::TileId id = SimTileServer::decodeTile(tile->Overlays.first());
            QCOMPARE(id.x, p.X);
            QCOMPARE(id.y, p.Y);
            QCOMPARE(id.zoom, kZoom);
        }
        QCOMPARE(m_core->TilesPending(), 0);
        QVERIFY(m_signals->sawZero);
        QVERIFY(m_signals->complete >= 1);
        QCOMPARE(m_core->ReadDiagnostics().tilesFromNet, 25);
        QCOMPARE(m_core->ReadDiagnostics().runningThreads, 0);
    }

    void queueingAgainAddsNothing()
    {
        startView(MapType::GoogleMap);
        waitForLoads();
        QCOMPARE(tileRequests(m_server), 25);
        m_core->QueueVisibleTiles();
        m_core->QueueVisibleTiles();
        waitForLoads();
        QCOMPARE(tileRequests(m_server), 25);
        QCOMPARE(m_core->ReadDiagnostics().tilesFromMem, 0); // loaded tiles are skipped outright
        QCOMPARE(m_core->TilesPending(), 0);
    }

    void resetCancels()
    {
        m_server.hold();
        startView(MapType::GoogleMap);
        QTRY_COMPARE(m_server.inFlight(), Core::kMaxFetching);
        m_core->ResetTiles();
        const int progress = m_signals->progress;
        const int complete = m_signals->complete;
        m_server.release();
        waitForLoads();
        QCOMPARE(m_server.requestCount(), Core::kMaxFetching);
        QCOMPARE(m_core->Grid().Count(), 0);
        QCOMPARE(m_core->TilesPending(), 0);
        QCOMPARE(m_signals->progress.load(), progress);
        QCOMPARE(m_signals->complete.load(), complete);
    }

    void failingLayerCostsItsAttempts_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::newRow("default 2") << 2;
        QTest::newRow("3") << 3;
    }
    void failingLayerCostsItsAttempts()
    {
        QFETCH(int, attempts);
        m_engine->loadAttempts = attempts;
        const Point bad = centreTileOf(kBudapest, kZoom) + Point(1, -1);
        const QByteArray match = "&x=" + QByteArray::number(bad.X) + "&y=" + QByteArray::number(bad.Y) + "&";
        m_server.setFault(SimTileServer::Fault::Error500, match);
        startView(MapType::GoogleMap);
        waitForLoads();
        QCOMPARE(m_server.requestCount(match), attempts);
        QCOMPARE(tileRequests(m_server), 24 + attempts);
        QVERIFY(!m_core->Grid().TileAt(bad));
        QCOMPARE(m_core->Grid().Count(), 24);
        QCOMPARE(m_core->ReadDiagnostics().networkErrors, attempts);
    }

    void hybridKeepsItsSatelliteLayer()
    {
        startView(MapType::GoogleHybrid);
        waitForLoads();
        // Labels have no layer at the service: every tile keeps satellite only.
        QCOMPARE(m_server.requestCount("/kh/"), 25);
        QCOMPARE(m_core->ReadDiagnostics().networkErrors, 25 * m_engine->loadAttempts);
        for (const Point &p : m_core->VisibleTiles()) {
            const auto tile = m_core->Grid().TileAt(p);
            QVERIFY(tile);
            QCOMPARE(tile->Overlays.size(), 1);
            QCOMPARE(SimTileServer::decodeTile(tile->Overlays.first()).layer, int(MapType::GoogleSatellite));
        }
    }

    void pergoTakesTheFlippedRow()
    {
        const Point centre = centreTileOf(kBudapest, kZoom);
        const int lastRow = (1 << kZoom) - 1;
        for (int x = centre.X - 3; x <= centre.X + 3; ++x)
            for (int y = centre.Y - 3; y <= centre.Y + 3; ++y)
                m_engine->StoreTile(core::TileKey(MapType::PergoTurkeyMap, Point(x, lastRow - y), kZoom),
                                    QByteArray::number(x) + ',' + QByteArray::number(y));
        startView(MapType::PergoTurkeyMap);
        waitForLoads();
        QCOMPARE(m_server.requestCount(), 0);
        QCOMPARE(m_core->Grid().Count(), 25);
        for (const Point &p : m_core->VisibleTiles())
            QCOMPARE(m_core->Grid().TileAt(p)->Overlays.first(), QByteArray::number(p.X) + ',' + QByteArray::number(p.Y));
    }

    void zoomChangeDuringHeldFetches()
    {
        // Near the north-west corner the views of zooms 3 and 4 share the
        // indexes (0..3, 0..3): an old tile published late would sit where a
        // new one belongs.
        const PointLatLng corner(76, -125);
        m_server.hold();
        startView(MapType::GoogleMap, 3, corner);
        QTRY_COMPARE(m_server.inFlight(), Core::kMaxFetching);
        m_core->ApplyZoom(4);
        QCOMPARE(m_core->VisibleTiles().size(), 25);
        m_server.release();
        waitForLoads();
        QCOMPARE(m_core->Grid().Count(), 25);
        for (const Point &p : m_core->VisibleTiles()) {
            const auto tile = m_core->Grid().TileAt(p);
            QVERIFY(tile);
            QCOMPARE(tile->Zoom, 4);
            QCOMPARE(SimTileServer::decodeTile(tile->Overlays.first()).zoom, 4);
        }
        // The old zoom's five were fetched but not shown, and nothing else of it.
        QCOMPARE(m_server.requestCount("&z=3&"), Core::kMaxFetching);
        QCOMPARE(m_core->TilesPending(), 0);
    }

    void mapTypeChangeWaitsOnlyForFetchesUnderWay()
    {
        m_engine->timeoutMs = 1000;
        m_server.setFault(SimTileServer::Fault::Silent, "/vt/");
        startView(MapType::GoogleMap);
        QTRY_COMPARE(m_server.inFlight(), Core::kMaxFetching);
        m_core->ChangeMapType(MapType::GoogleSatellite);
        // Returned once the five under way timed out; no queued street tile and
        // no second attempt was fetched.
        QCOMPARE(m_server.requestCount("/vt/"), Core::kMaxFetching);
        QCOMPARE(m_core->ReadDiagnostics().timeOuts, Core::kMaxFetching);
        QCOMPARE(m_signals->typeChanges.load(), 1);
        m_engine->timeoutMs = 20000;
        waitForLoads();
        // A satellite tile given up at the short limit on a busy machine is
        // asked for again, as the next move of the view would.
        m_core->QueueVisibleTiles();
        waitForLoads();
        QCOMPARE(m_server.requestCount("/vt/"), Core::kMaxFetching);
        QCOMPARE(m_core->Grid().Count(), 25);
        for (const Point &p : m_core->VisibleTiles())
            QCOMPARE(SimTileServer::decodeTile(m_core->Grid().TileAt(p)->Overlays.first()).layer,
                     int(MapType::GoogleSatellite));
    }

    void pendingReachesZeroWhenEveryRequestWaitsItsTurn()
    {
        // Five runs hold the permits through two silent attempts, far longer
        // than a request's time limit; the others wait for a permit as long
        // as that takes, and every tile is asked for and counted.
        m_engine->timeoutMs = 300;
        m_engine->retryPauseMs = 700;
        m_server.setFault(SimTileServer::Fault::Silent);
        startView(MapType::GoogleMap);
        QVERIFY(m_core->WaitForLoads(120000));
        QCoreApplication::processEvents();
        QCOMPARE(m_server.requestCount(), 50);
        QCOMPARE(m_core->ReadDiagnostics().timeOuts, 50);
        QCOMPARE(m_core->TilesPending(), 0);
        QVERIFY(m_signals->sawZero);
        QCOMPARE(m_core->Grid().Count(), 0);
    }
};

QTEST_MAIN(TestLoaderCore)
#include "tst_loadercore.moc"
