/*
 * Implements the view half of the core: it converts between window pixels and latitude/longitude
 * through the projection and viewOffset, and moves the view by dragging, zooming, resizing and
 * map-type changes. Every move recomputes centerTile. Only when the centre tile changes are the
 * visible tiles queued again. Until StartLoading sets started, position, zoom, size and type
 * changes only update state and return early. Zoom and type changes cancel or drain loads first,
 * then update the tile bounds under publishLock.
 */
#include "Core.h"

#include "MercatorProjection.h"
#include "OPMaps.h"

namespace internals {

Core::Core() : projection(new projections::MercatorProjection())
{
    // These registrations let the types travel as arguments of queued signals emitted from pool
    // threads.
    qRegisterMetaType<internals::PointLatLng>("internals::PointLatLng");
    qRegisterMetaType<core::Point>("core::Point");
    qRegisterMetaType<core::MapType::Types>("core::MapType::Types");
    tileExtent = projection->TileExtent();
    // Started again and again, once per queued tile: the pool must not delete it.
    setAutoDelete(false);
    loaderPool.setMaxThreadCount(kMaxLoaderThreads);
    core::OPMaps::Instance();
}

Core::~Core()
{
    // Runs before members are destroyed, so no fetch under way outlives the fields it uses.
    DrainLoads();
}

// ---------------------------------------------------------------------------
// Coordinates

PointLatLng Core::LocalToLatLng(int x, int y)
{
    // Window coordinates become map pixels by removing viewOffset. With an offset of (100,50), the
    // local point (300,200) is map pixel (200,150).
    return projection->PixelToLatLng(core::Point(x - viewOffset.X, y - viewOffset.Y), zoom);
}

core::Point Core::LatLngToLocal(const PointLatLng &point)
{
    return projection->LatLngToPixel(point, zoom) + viewOffset;
}

RectLatLng Core::ViewAreaLatLng()
{
    const PointLatLng topLeft = projection->PixelToLatLng(-viewOffset.X, -viewOffset.Y, zoom);
    const PointLatLng topRight = projection->PixelToLatLng(viewSize.Width - viewOffset.X, -viewOffset.Y, zoom);
    const PointLatLng bottomLeft = projection->PixelToLatLng(-viewOffset.X, viewSize.Height - viewOffset.Y, zoom);
    // Latitude falls from top to bottom, so the height is top minus bottom and comes out positive.
    return RectLatLng(topLeft.Lat, topLeft.Lng, topRight.Lng - topLeft.Lng, topLeft.Lat - bottomLeft.Lat);
}

void Core::RecomputeCenterTile()
{
    const PointLatLng centre = LocalToLatLng(viewSize.Width / 2, viewSize.Height / 2);
    centerTile = projection->PixelToTile(projection->LatLngToPixel(centre, zoom));
}

// ---------------------------------------------------------------------------
// Position and dragging

void Core::SetCurrentPosition(const PointLatLng &point)
{
    currentPosition = point;
    // Kept up to date even before start, so the first centring already uses the right pixel.
    currentPixel = projection->LatLngToPixel(point, zoom);
    if (!started)
        return;
    // While dragging the drag owns the view offset.
    if (!dragging)
        CenterOnCurrentPosition();
    emit OnCurrentPositionChanged(currentPosition);
}

void Core::CenterOnCurrentPosition()
{
    viewOffset = core::Point::Empty;
    // Resetting lastCenterTile and dragAnchor makes the DragTo below use the target as the offset
    // and compare the centre tile afresh.
    lastCenterTile = core::Point::Empty;
    dragAnchor = core::Point::Empty;
    // For example, an 800x600 view with currentPixel (1000,700) gives an offset of (-600,-400),
    // which places that pixel at (400,300).
    DragTo(core::Point(viewSize.Width / 2 - currentPixel.X, viewSize.Height / 2 - currentPixel.Y));
}

void Core::StartDrag(const core::Point &p)
{
    // With this anchor, DragTo(p) gives offset = p - anchor, so the map moves exactly as far as
    // the pointer.
    dragAnchor = p - viewOffset;
    dragging = true;
}

void Core::DragTo(const core::Point &p)
{
    viewOffset = p - dragAnchor;
    RecomputeCenterTile();
    if (centerTile != lastCenterTile) {
        lastCenterTile = centerTile;
        QueueVisibleTiles();
    }
    if (dragging) {
        // The previous position is saved first. SetCurrentPosition then skips recentring because
        // dragging is set.
        lastLocationInBounds = currentPosition;
        SetCurrentPosition(LocalToLatLng(viewSize.Width / 2, viewSize.Height / 2));
    }
    emit OnNeedInvalidation();
    emit OnMapDrag();
}

void Core::FinishDrag()
{
    dragging = false;
    emit OnNeedInvalidation();
}

void Core::DragBy(const core::Point &offset)
{
    // Unlike DragTo, this path updates the position without checking dragging.
    viewOffset = viewOffset + offset;
    RecomputeCenterTile();
    if (centerTile != lastCenterTile) {
        lastCenterTile = centerTile;
        QueueVisibleTiles();
    }
    lastLocationInBounds = currentPosition;
    SetCurrentPosition(LocalToLatLng(viewSize.Width / 2, viewSize.Height / 2));
    emit OnNeedInvalidation();
    emit OnMapDrag();
}

// ---------------------------------------------------------------------------
// Zoom, size, map type

void Core::ApplyZoom(int z)
{
    // Zoom requests are ignored while a drag is in progress.
    if (dragging)
        return;
    if (started)
        CancelQueued();
    {
        // Runs publish only tiles of the zoom they find here, under this lock;
        // the grid is emptied under it too, so no old-zoom tile lands after.
        QMutexLocker locker(&publishLock);
        zoom = z;
        minTile = projection->MinTileAt(z);
        maxTile = projection->MaxTileAt(z);
        if (started)
            grid.ClearAll();
    }
    // Recomputed at the new zoom, before PlaceViewAfterZoom uses it.
    currentPixel = projection->LatLngToPixel(currentPosition, z);
    if (!started)
        return;
    PlaceViewAfterZoom();
    QueueVisibleTiles();
    emit OnMapDrag();
    emit OnMapZoomChanged();
    emit OnNeedInvalidation();
}

void Core::PlaceViewAfterZoom()
{
    viewOffset = core::Point::Empty;
    lastCenterTile = core::Point::Empty;
    dragAnchor = core::Point::Empty;
    if (wheelZooming && wheelZoomType == MouseWheelZoomType::MousePositionWithoutCenter) {
        // The current position is drawn at the wheel point instead of the view centre.
        viewOffset = wheelZoomPoint - currentPixel;
        RecomputeCenterTile();
        return;
    }
    if (!wheelZooming)
        wheelZoomPoint = core::Point::Empty;
    viewOffset = core::Point(viewSize.Width / 2 - currentPixel.X, viewSize.Height / 2 - currentPixel.Y);
    RecomputeCenterTile();
}

void Core::ResizeView(int width, int height)
{
    viewSize = core::Extent(width, height);
    // Integer division: 800 pixels over 256-pixel tiles gives 3/2+1 = 2 tiles on each side of the
    // centre.
    tileRadius = core::Extent((width / tileExtent.Width) / 2 + 1, (height / tileExtent.Height) / 2 + 1);
    RecomputeCenterTile();
    if (!started)
        return;
    QueueVisibleTiles();
    emit OnCurrentPositionChanged(currentPosition);
}

void Core::ChangeMapType(core::MapType::Types type)
{
    if (type == mapType.load())
        return;
    // Drained before anything changes, so that no run of the old type reads
    // the new fields.
    if (started)
        DrainLoads();
    mapType = type;
    // The projection and its tile extent and maxZoom are replaced only when it is not already
    // Mercator.
    if (projection->TypeName() != QLatin1String("MercatorProjection")) {
        projection.reset(new projections::MercatorProjection());
        tileExtent = projection->TileExtent();
        maxZoom = 21;
    }
    {
        QMutexLocker locker(&publishLock);
        minTile = projection->MinTileAt(zoom);
        maxTile = projection->MaxTileAt(zoom);
    }
    currentPixel = projection->LatLngToPixel(currentPosition, zoom);
    if (!started)
        return;
    ResizeView(viewSize.Width, viewSize.Height);
    CenterOnCurrentPosition();
    ResetTiles();
    CenterOnCurrentPosition();
    emit OnMapTypeChanged(type);
}

void Core::StartLoading()
{
    if (started)
        return;
    started = true;
    // This is the first queueing of tiles; every earlier change only stored state.
    ResetTiles();
    CenterOnCurrentPosition();
}

int Core::LargestZoomFitting(const RectLatLng &rect)
{
    // The pixel span grows with zoom, so the first zoom that overflows ends the search. The result
    // is 0 when even zoom 1 does not fit.
    int best = 0;
    for (int i = 1; i <= maxZoom; ++i) {
        const core::Point a = projection->LatLngToPixel(rect.Lat, rect.Lng, i);
        const core::Point b = projection->LatLngToPixel(rect.Lat - rect.HeightLat, rect.Lng + rect.WidthLng, i);
        // 10 pixels of slack: a rectangle a little larger than the view still fits.
        if (b.X - a.X > viewSize.Width + 10 || b.Y - a.Y > viewSize.Height + 10)
            return best;
        best = i;
    }
    return best;
}

void Core::RecomputeScaleLengths()
{
    static const double kMetres[6] = {100, 1000, 10000, 100000, 1000000, 5000000};
    const double perPixel = projection->MetersPerPixel(zoom, currentPosition.Lat);
    for (int i = 0; i < 6; ++i)
        scalePixels[i] = int(kMetres[i] / perPixel);
}

core::GeoCoderStatusCode::Types Core::CenterOnPlaceName(const QString &place)
{
    core::GeoCoderStatusCode::Types status = core::GeoCoderStatusCode::Unknow;
    const PointLatLng point = core::OPMaps::Instance()->LookUpLatLng(place, status);
    // The map moves only for a non-empty point with a success status; the status is returned
    // either way.
    if (!point.IsEmpty() && status == core::GeoCoderStatusCode::G_GEO_SUCCESS)
        SetCurrentPosition(point);
    return status;
}

} // namespace internals
