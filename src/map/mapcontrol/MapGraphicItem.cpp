/*
 * Shows the tile map as one scene item and converts between geographic, core and item coordinates.
 * SetZoom splits a zoom into a whole tile level, which ApplyTileZoom hands to the core, and a
 * digital magnification, digitalScale. PaintScaled applies that magnification about the item's
 * centre, and LocalToItem and ItemToLatLng apply the same transform so that overlays and mouse
 * positions match the pixels. PaintTiles draws the background, any placeholder snapshot, and then
 * every visible tile's decoded layers, which are cached per grid position and pruned by frame.
 * Mouse handlers drive the core's drag or an Alt/Shift area selection, and core signals reposition
 * the child overlay items.
 */
#include "MapGraphicItem.h"

#include "GraphicsItem.h"
#include "OPMaps.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>

#include <cmath>

namespace mapcontrol {

MapGraphicItem::MapGraphicItem(internals::Core *core, MapViewConfig *settings) : core(core), settings(settings)
{
    // Matches the default mapRect until resize gives the core the scene's real size.
    core->viewRect = internals::PixelRect(0, 0, 1022, 680);
    core->ChangeMapType(core::MapType::GoogleSatellite);
    // realZoom and digitalZoom start at 0, so the unchanged-total check in SetZoom does not stop
    // this first call.
    SetZoom(2.0);
    connect(core, &internals::Core::OnNeedInvalidation, this, &MapGraphicItem::Core_OnNeedInvalidation);
    connect(core, &internals::Core::OnMapDrag, this, &MapGraphicItem::ChildPosRefresh);
    connect(core, &internals::Core::OnMapZoomChanged, this, &MapGraphicItem::ChildPosRefresh);
}

QRectF MapGraphicItem::boundingRect() const
{
    return QRectF(mapRect.x() - 1, mapRect.y() - 1, mapRect.width() + 2, mapRect.height() + 2);
}

void MapGraphicItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (digitalScale == 1.0) {
        PaintTiles(painter);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setRenderHint(QPainter::Antialiasing, true); // the high-quality hint is deprecated: the same in Qt 5.15
    PaintScaled(painter);
    painter->restore();
}

void MapGraphicItem::PaintScaled(QPainter *painter)
{
    if (digitalScale == 1.0) {
        PaintTiles(painter);
        return;
    }
    // Combined with the view's transform (not replacing it), so that a
    // rotated or scrolled view magnifies in place.
    const QRectF b = boundingRect();
    const double s = digitalScale;
    painter->save();
    // Shifts by half the growth so the centre stays fixed. For example, with width 1000 and s =
    // 1.5 the shift is -250, and x = 500 still lands on 500 × 1.5 - 250 = 500.
    painter->translate(-(b.width() * s - b.width()) * 0.5, -(b.height() * s - b.height()) * 0.5);
    painter->scale(s, s);
    PaintTiles(painter);
    painter->restore();
}

const QVector<QPixmap> &MapGraphicItem::LayerPixmaps(const core::Point &pos,
                                                     const QSharedPointer<internals::MapTile> &tile)
{
    // operator[] inserts an empty entry for a new position; its null weak pointer never equals the
    // live tile, so the tile is decoded.
    DecodedTile &entry = decoded[pos];
    // Compares object identity: a different or freed tile object at this position forces a new
    // decode.
    if (entry.tile.toStrongRef() != tile) {
        entry.tile = tile.toWeakRef();
        entry.layers.clear();
        entry.layers.reserve(tile->Overlays.size());
        for (const QByteArray &image : qAsConst(tile->Overlays))
            entry.layers.append(image.isEmpty() ? QPixmap() : core::TileImageToPixmap(image));
    }
    // Marks the entry as used in this frame so the pruning at the end of PaintTiles keeps it.
    entry.frame = paintFrame;
    return entry.layers;
}

void MapGraphicItem::PaintPlaceholder(QPainter *painter)
{
    // The snapshot pixel u showed the item pixel u; magnified f times it
    // covers the item pixels from q + 1 + f u, where the magnified capture
    // (whose origin was the bounding rectangle's, one pixel out) put it.
    const int f = placeholderFactor;
    const QPoint at(core->viewOffset.X - placeholderOffset.X + 1, core->viewOffset.Y - placeholderOffset.Y + 1);
    const QRect whole(at, placeholderImage.size() * f);
    const QRect visible = whole & boundingRect().toAlignedRect();
    if (visible.isEmpty())
        return;
    // Only the snapshot pixels that reach the view, each a whole f x f block.
    const int u0 = (visible.left() - at.x()) / f;
    const int v0 = (visible.top() - at.y()) / f;
    const int u1 = (visible.right() - at.x()) / f;
    const int v1 = (visible.bottom() - at.y()) / f;
    const QRect source(u0, v0, u1 - u0 + 1, v1 - v0 + 1);
    const QRect target(at.x() + u0 * f, at.y() + v0 * f, source.width() * f, source.height() * f);
    painter->save();
    // No filtering: each snapshot pixel stays a sharp f × f block.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, placeholderImage, source);
    painter->restore();
}

void MapGraphicItem::PaintTiles(QPainter *painter)
{
    // Each paint gets a new frame number; cache entries not stamped with it are dropped below.
    ++paintFrame;
    painter->fillRect(boundingRect(), noTileBackground());
    if (!placeholderImage.isNull())
        PaintPlaceholder(painter);

    const core::Extent tile = core->tileExtent;
    const internals::PixelRect &v = core->viewRect;
    // Walks the tiles within tileRadius of the centre tile, in tile coordinates.
    for (int i = -core->tileRadius.Width; i <= core->tileRadius.Width; ++i) {
        for (int j = -core->tileRadius.Height; j <= core->tileRadius.Height; ++j) {
            const core::Point t(core->centerTile.X + i, core->centerTile.Y + j);
            const QRect r(t.X * tile.Width + core->viewOffset.X, t.Y * tile.Height + core->viewOffset.Y, tile.Width,
                          tile.Height);
            // Half-open overlap test against viewRect: tiles that only touch the view's edge are
            // skipped.
            if (!(r.x() < v.X + v.Width && v.X < r.x() + r.width() && r.y() < v.Y + v.Height
                  && v.Y < r.y() + r.height()))
                continue;
            // A tile missing from the grid leaves the background and placeholder showing.
            const QSharedPointer<internals::MapTile> loaded = core->Grid().TileAt(t);
            if (loaded) {
                for (const QPixmap &layer : LayerPixmaps(t, loaded)) {
                    if (!layer.isNull())
                        painter->drawPixmap(r, layer);
                }
            }
            if (showTileGridLines) {
                painter->setPen(settings->gridPen);
                // The corner one pixel in keeps the outline inside the tile's own rectangle.
                painter->drawRect(QRect(r.topLeft(), QPoint(r.x() + r.width() - 1, r.y() + r.height() - 1)));
                painter->setFont(settings->gridFont);
                painter->setPen(QColor(Qt::red));
                painter->drawText(r, Qt::AlignCenter, GridLabel(t, core->centerTile));
            }
            if (!selectedArea.IsEmpty()) {
                // Lat and Lng are the north-west corner; the south-east corner is Lat - HeightLat
                // and Lng + WidthLng, and both are magnified through LatLngToItem.
                const core::Point p1 = LatLngToItem(internals::PointLatLng(selectedArea.Lat, selectedArea.Lng));
                const core::Point p2 = LatLngToItem(internals::PointLatLng(selectedArea.Lat - selectedArea.HeightLat,
                                                                           selectedArea.Lng + selectedArea.WidthLng));
                painter->setPen(QColor(Qt::black));
                painter->setBrush(QBrush(QColor(50, 50, 100, 20)));
                painter->drawRect(QRect(QPoint(p1.X, p1.Y), QPoint(p2.X - 1, p2.Y - 1)));
            }
        }
    }
    // Tiles out of view give their pixmaps back.
    for (auto it = decoded.begin(); it != decoded.end();) {
        // Entries of tiles that left the view, or whose grid slot is empty, release their pixmaps
        // here.
        if (it->frame != paintFrame)
            it = decoded.erase(it);
        else
            ++it;
    }
}

QString MapGraphicItem::GridLabel(const core::Point &t, const core::Point &centre)
{
    // For example, t = (3,5) away from the centre gives "TILE: {3,5}".
    return (t == centre ? QStringLiteral("CENTER: ") : QStringLiteral("TILE: ")) + QLatin1Char('{')
           + QString::number(t.X) + QLatin1Char(',') + QString::number(t.Y) + QLatin1Char('}');
}

void MapGraphicItem::SetZoom(double value)
{
    // Compares against the total zoom, so moving between the same total split differently is not
    // possible.
    if (value == zoomTotal())
        return;
    const int m = core->maxZoom;
    bool digitalPart = false;
    // Past maxZoom the tile level stops at the maximum and the excess becomes digital. For
    // example, with maxZoom 19, value 20 gives realZoom 19 and digitalZoom 1.
    if (value > m) {
        realZoom = m;
        digitalZoom = value - m;
        digitalPart = true;
    } else {
        digitalZoom = 0;
        // Values below minZoom are raised to minZoom.
        realZoom = value < minZoom ? minZoom : value;
    }
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    if (fraction != 0 || digitalPart) {
        // The scale is rounded through float. Continuing the example, fraction 0 + digitalZoom 1 +
        // 1 gives a scale of 2 at tile level 19; value 5.5 below the maximum gives a scale of 1.5
        // at tile level 5.
        digitalScale = double(float(fraction + digitalZoom + 1));
        ApplyTileZoom(int(std::min(double(m), whole)));
    } else {
        digitalScale = 1.0;
        ApplyTileZoom(int(value));
        // realZoom is read back from the core after the level is applied.
        realZoom = core->Zoom();
    }
    update();
}

void MapGraphicItem::ApplyTileZoom(int z)
{
    // d counts how many levels the tile zoom rises; the snapshot must be taken before the core
    // changes level.
    const int d = z - core->Zoom();
    const int m = core->maxZoom;
    // Only a rise of one or two levels within maxZoom captures a snapshot. Staying at or dropping
    // to the maximum while d ≤ 0 keeps the current one, and every other change drops it.
    if (d > 0 && d <= 2 && z <= m)
        CapturePlaceholder(d);
    else if (!(d <= 0 && z == m))
        placeholderImage = QImage();

    // The applied level is clamped to [minZoom, maxZoom]; the emitted total adds digitalZoom to
    // the clamped level.
    if (z > m) {
        core->ApplyZoom(m);
        emit zoomChanged(m + digitalZoom, realZoom, digitalZoom);
    } else if (z < minZoom) {
        core->ApplyZoom(minZoom);
        emit zoomChanged(minZoom + digitalZoom, realZoom, digitalZoom);
    } else {
        core->ApplyZoom(z);
        emit zoomChanged(z + digitalZoom, realZoom, digitalZoom);
    }
}

void MapGraphicItem::CapturePlaceholder(int k)
{
    // With no tiles in the grid there is nothing worth capturing.
    if (core->Grid().Count() == 0) {
        placeholderImage = QImage();
        return;
    }
    // The view's own size, 4 bytes a pixel: the magnification happens when
    // it is drawn.
    QImage image(int(std::lround(mapRect.width())), int(std::lround(mapRect.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    // Moves the item's rectangle origin to the image's (0,0).
    painter.translate(-mapRect.x(), -mapRect.y());
    // Paints at the old level, with its current digital scale.
    PaintScaled(&painter);
    painter.end();
    // For example, a rise of one level (k = 1) magnifies 2 times, and a rise of two (k = 2)
    // magnifies 4 times.
    placeholderFactor = 2 * k;
    // The old view offset is scaled to the new level, so PaintPlaceholder can locate the snapshot
    // against the new viewOffset.
    placeholderOffset = core::Point(core->viewOffset.X * 2 * k, core->viewOffset.Y * 2 * k);
    placeholderImage = image;
}

core::Point MapGraphicItem::LatLngToItem(internals::PointLatLng const &point)
{
    return LocalToItem(core->LatLngToLocal(point));
}

core::Point MapGraphicItem::LocalToItem(const core::Point &q) const
{
    // Same centred magnification as PaintScaled. For example, with width 1000 and s = 2, core x
    // 100 becomes 200 - 500 = -300.
    if (digitalScale == 1.0)
        return q;
    const QRectF b = boundingRect();
    const double s = digitalScale;
    return core::Point(int(int(q.X * s) - (b.width() * s - b.width()) * 0.5),
                       int(int(q.Y * s) - (b.height() * s - b.height()) * 0.5));
}

internals::PointLatLng MapGraphicItem::ItemToLatLng(int x, int y)
{
    if (digitalScale == 1.0)
        return core->LocalToLatLng(x, y);
    const QRectF b = boundingRect();
    const double s = digitalScale;
    // Inverse of LocalToItem: (500 + (-300)) / 2 gives back 100 in the example above.
    const int lx = int(int((b.width() * s - b.width()) * 0.5 + x) / s);
    const int ly = int(int((b.height() * s - b.height()) * 0.5 + y) / s);
    return core->LocalToLatLng(lx, ly);
}

bool MapGraphicItem::ZoomToRect(internals::RectLatLng const &rect)
{
    int z = core->LargestZoomFitting(rect);
    // Below level 1 nothing fits; the map is neither moved nor zoomed.
    if (z < 1)
        return false;
    // Centre of the rectangle: Lat is its northern edge and Lng its western edge.
    core->SetCurrentPosition(internals::PointLatLng(rect.Lat - rect.HeightLat / 2, rect.Lng + rect.WidthLng / 2));
    z = std::min(z, core->maxZoom);
    // Only the whole tile level is compared, so a digital zoom at the same level is left as it is.
    if (z != int(realZoom))
        SetZoom(z);
    return true;
}

void MapGraphicItem::SetMapRotation(double value)
{
    if (value == mapRotation)
        return;
    mapRotation = value;
    // The bounding rectangle depends on the rotation, so the geometry is recomputed.
    resize();
}

void MapGraphicItem::ScrollBy(int dx, int dy)
{
    core->DragBy(core::Point(dx, dy));
}

float MapGraphicItem::MetresToPixels(double metres, double const &lat)
{
    // The digital part counts only in whole levels, because the total is truncated.
    return float(metres / core->projection->MetersPerPixel(int(zoomTotal()), lat));
}

QSize MapGraphicItem::WorldSizeHint() const
{
    const core::Extent m = core->projection->MaxTileAt(minZoom);
    const core::Extent t = core->projection->TileExtent();
    // Tile counts are the highest tile index plus one, taken at minZoom.
    return QSize((m.Width + 1) * t.Width, (m.Height + 1) * t.Height);
}

void MapGraphicItem::Start()
{
    core->StartLoading();
}

void MapGraphicItem::SetSelectedArea(internals::RectLatLng value)
{
    selectedArea = value;
    update();
}

void MapGraphicItem::Core_OnNeedInvalidation()
{
    // A null rectangle repaints the whole item.
    update(QRectF());
    ChildPosRefresh();
}

void MapGraphicItem::ChildPosRefresh()
{
    const QList<QGraphicsItem *> children = childItems();
    for (QGraphicsItem *child : children) {
        // Only GraphicsItem children are repositioned; other children are left alone.
        if (auto *item = dynamic_cast<GraphicsItem *>(child))
            item->RefreshPos();
        // Emitted inside the loop: once per child, and not at all without children.
        emit mapChanged();
    }
}

void MapGraphicItem::resize(QRectF rect)
{
    Q_UNUSED(rect)
    resize();
}

void MapGraphicItem::resize()
{
    // The size comes from the scene, so nothing happens before the item is added to one.
    if (!scene())
        return;
    prepareGeometryChange();
    const QRectF s = scene()->sceneRect();
    const double a = mapRotation * 2 * M_PI / 360;
    const float c = std::fabs(float(std::cos(a)));
    const float n = std::fabs(float(std::sin(a)));
    // Bounding box of the rotated scene rectangle. For example, at 90° width and height swap, and
    // at 45° an 800×600 scene gives about 990×990.
    const double w = c * s.width() + n * s.height();
    const double h = c * s.height() + n * s.width();
    mapRect = QRectF(s.x(), s.y(), w, h);
    // Centres the enlarged rectangle on the scene, so it still covers the scene's corners after
    // rotating.
    setTransform(QTransform::fromTranslate(-(w - s.width()) * 0.5, -(h - s.height()) * 0.5));
    // Rotation is about the rectangle's centre.
    setTransformOriginPoint(mapRect.center());
    setRotation(mapRotation);
    // The core loads tiles for the enlarged size, so rotated corners are not left empty.
    core->ResizeView(int(w), int(h));
    core->viewRect = internals::PixelRect(0, 0, int(w), int(h));
    if (isVisible())
        core->CenterOnCurrentPosition();
}

namespace {

bool exactlyAltOrShift(Qt::KeyboardModifiers m)
{
    // Exactly one of Alt or Shift, with no other modifier; Alt+Shift counts as neither.
    return m == Qt::AltModifier || m == Qt::ShiftModifier;
}

core::Point truncated(const QPointF &p)
{
    // Truncates toward zero.
    return core::Point(int(p.x()), int(p.y()));
}

} // namespace

void MapGraphicItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A drag needs the configured button, the core's permission and no Alt/Shift; with Alt or
    // Shift alone, any button starts a selection.
    if (event->button() == settings->dragButton && core->dragAllowed && !exactlyAltOrShift(event->modifiers())) {
        core->pressPoint = truncated(event->pos());
        setCursor(Qt::SizeAllCursor);
        core->StartDrag(core->pressPoint);
        update();
    } else if (!selecting && exactlyAltOrShift(event->modifiers())) {
        selecting = true;
        // Clears the old area and end point, so a release without moving does not zoom.
        selectedArea = internals::RectLatLng::Empty;
        update();
        selectionEnd = internals::PointLatLng::Empty;
        const core::Point p = truncated(event->pos());
        selectionStart = ItemToLatLng(p.X, p.Y);
    }
}

void MapGraphicItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (core->dragging) {
        const double s = digitalScale;
        // Under magnification the pointer's distance from the press point is divided by the scale.
        // For example, s = 2, a press at x 100 and a pointer at 140 give 120 in core pixels.
        if (s == 1.0) {
            core->pointerPoint = truncated(event->pos());
        } else {
            const core::Point &p = core->pressPoint;
            core->pointerPoint = core::Point(int(p.X + (event->pos().x() - p.X) / s),
                                             int(p.Y + (event->pos().y() - p.Y) / s));
        }
        core->DragTo(core->pointerPoint);
    } else if (selecting && !selectionStart.IsEmpty() && exactlyAltOrShift(event->modifiers())) {
        const core::Point p = truncated(event->pos());
        selectionEnd = ItemToLatLng(p.X, p.Y);
        // Orders the corners so dragging in any direction yields a north-west corner and positive
        // sizes.
        const double west = std::min(selectionStart.Lng, selectionEnd.Lng);
        const double east = std::max(selectionStart.Lng, selectionEnd.Lng);
        const double north = std::max(selectionStart.Lat, selectionEnd.Lat);
        const double south = std::min(selectionStart.Lat, selectionEnd.Lat);
        selectedArea = internals::RectLatLng(north, west, east - west, north - south);
        update();
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void MapGraphicItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // Any release ends the selection gesture.
    selecting = false;
    if (core->dragging) {
        core->FinishDrag();
        setCursor(Qt::ArrowCursor);
    } else if (!selectionEnd.IsEmpty() && !selectionStart.IsEmpty() && !selectedArea.IsEmpty()
               && event->modifiers() == Qt::ShiftModifier) {
        ZoomToRect(selectedArea);
    }
}

void MapGraphicItem::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    // Wheel input is ignored during a drag.
    if (core->dragging)
        return;
    const QPointF p = event->pos();
    // The zoom anchor is recomputed only when the pointer moved since the last wheel event.
    if (p.x() != core->wheelZoomPoint.X || p.y() != core->wheelZoomPoint.Y) {
        switch (core->wheelZoomType) {
        case internals::MouseWheelZoomType::MousePositionAndCenter:
        case internals::MouseWheelZoomType::MousePositionWithoutCenter:
            core->SetCurrentPosition(ItemToLatLng(int(p.x()), int(p.y())));
            break;
        case internals::MouseWheelZoomType::ViewCenter:
            // The view centre comes from mapRect, in item pixels.
            core->SetCurrentPosition(ItemToLatLng(int(mapRect.width()) / 2, int(mapRect.height()) / 2));
            break;
        default:
            break;
        }
        core->wheelZoomPoint = truncated(p);
    }
    // true only for the duration of the SetZoom call below.
    core->wheelZooming = true;
    // Deltas of 8 or less are ignored; larger ones change the zoom by one whole level.
    if (event->delta() > 8)
        SetZoom(zoomTotal() + 1);
    else if (event->delta() < -8)
        SetZoom(zoomTotal() - 1);
    core->wheelZooming = false;
}

} // namespace mapcontrol
