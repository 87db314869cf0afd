/*
 * Base for items that show a picture at a map position and leave a trail of TrailItem dots and
 * TrailLineItem segments behind them. A subclass's position update calls RecordTrail, which
 * applies the trail mode (elapsed time or distance) and appends children to two groups parented to
 * the map item. RefreshPos then moves the picture and, for each visible group, either re-places
 * every child, shifts the whole group, or does nothing. The choice depends on the Placement
 * recorded for that group at its last full placement. The trail timer, the distance reference
 * lastTrailCoord and the last point are shared between RecordTrail and the mode and clock setters.
 */
#include "TrailedItem.h"

#include "MapGraphicItem.h"
#include "PureProjection.h"
#include "TrailItem.h"

#include <QPainter>

#include <cmath>

namespace mapcontrol {

TrailedItem::TrailedItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picturePath, int trailDistance)
    : GraphicsItem(map, widget), trailDistance(trailDistance)
{
    picture.load(picturePath);
    // Starts at the map core's current position; later placements use coord instead.
    const core::Point at = map->LatLngToItem(map->Core()->currentPosition);
    setPos(at.X, at.Y);
    setZValue(4);
    // Both groups hang under the map item, not under this item, so the picture's rotation and
    // ignored transformations do not reach the trail.
    trailGroup = new QGraphicsItemGroup(map);
    trailLineGroup = new QGraphicsItemGroup(map);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    // Under the time rule, the first point is timed from construction.
    trailTimerStart = clock->nowMs();
}

QRectF TrailedItem::boundingRect() const
{
    if (picture.isNull())
        return QRectF();
    // Integer halves centre the picture: a 33-pixel-wide picture spans -16 to 17.
    return QRectF(-picture.width() / 2, -picture.height() / 2, picture.width(), picture.height());
}

void TrailedItem::PaintPicture(QPainter *painter)
{
    if (!picture.isNull())
        painter->drawPixmap(-picture.width() / 2, -picture.height() / 2, picture);
}

// Every trail point and segment is drawn at LatLngToItem of its coordinates.
// A trail of a long flight holds tens of thousands of them, and the map item
// refreshes its children twice per drag step: each child keeps its map pixel
// for the zoom; a group is placed again only when the view changed, and a
// hidden group only when it is shown again; a drag at whole magnification
// moves the group (a child's position is relative to its group, which sits
// at the item origin after every full placement).
void TrailedItem::RefreshPos()
{
    const core::Point at = map->LatLngToItem(coord);
    setPos(at.X, at.Y);
    if (trailGroup->isVisible())
        PlacePoints();
    if (trailLineGroup->isVisible())
        PlaceLines();
}

TrailedItem::Placement TrailedItem::CurrentPlacement(QGraphicsItemGroup *group) const
{
    Placement p;
    p.zoom = map->Core()->Zoom();
    p.offset = map->Core()->viewOffset;
    p.scale = map->DigitalScale();
    p.size = map->boundingRect().size();
    // The child count is part of the placement, so adding or clearing a point forces a full
    // placement, which is how new children get their first position.
    p.count = group->childItems().size();
    return p;
}

template <typename PlaceChild>
void TrailedItem::Place(QGraphicsItemGroup *group, Placement &placed, PlaceChild placeChild)
{
    const Placement now = CurrentPlacement(group);
    if (now == placed)
        return;
    // Example at scale 1: placed at offset (100, 50), now at (130, 40), so the group moves to (30,
    // -10). The shift is measured from the last full placement, because placed is not updated on
    // this path.
    if (now.SameMap(placed) && now.scale == 1.0) {
        // Children keep their place in the group; the group carries the drag.
        group->setPos(now.offset.X - placed.offset.X, now.offset.Y - placed.offset.Y);
        return;
    }
    // The group goes back to the origin because the children below get absolute item coordinates.
    group->setPos(0, 0);
    const QList<QGraphicsItem *> children = group->childItems();
    for (QGraphicsItem *child : children)
        placeChild(child, now);
    // Recorded only after a full placement, so later drags are measured from this offset.
    placed = now;
}

void TrailedItem::PlacePoints()
{
    internals::PureProjection &projection = *map->Core()->projection;
    Place(trailGroup, placedPoints, [&](QGraphicsItem *child, const Placement &now) {
        if (child->type() != TrailItem::Type)
            return;
        auto *point = static_cast<TrailItem *>(child);
        // Projecting to map pixels depends only on zoom, so it runs again only when the zoom
        // changed. A new point has pixelZoom -1 and is projected at its first placement.
        if (point->pixelZoom != now.zoom) {
            point->pixel = projection.LatLngToPixel(point->coord, now.zoom);
            point->pixelZoom = now.zoom;
        }
        // The stored map pixel plus the current view offset, converted to item coordinates.
        const core::Point p = map->LocalToItem(point->pixel + now.offset);
        point->setPos(p.X, p.Y);
    });
}

void TrailedItem::PlaceLines()
{
    internals::PureProjection &projection = *map->Core()->projection;
    Place(trailLineGroup, placedLines, [&](QGraphicsItem *child, const Placement &now) {
        if (child->type() != TrailLineItem::Type)
            return;
        auto *line = static_cast<TrailLineItem *>(child);
        if (line->pixelZoom != now.zoom) {
            line->pixel1 = projection.LatLngToPixel(line->coord1, now.zoom);
            line->pixel2 = projection.LatLngToPixel(line->coord2, now.zoom);
            line->pixelZoom = now.zoom;
        }
        const core::Point a = map->LocalToItem(line->pixel1 + now.offset);
        const core::Point b = map->LocalToItem(line->pixel2 + now.offset);
        // Both ends go through the same conversion as the points, so each segment meets its dots.
        line->setLine(a.X, a.Y, b.X, b.Y);
    });
}

void TrailedItem::SetTrailMode(UAVTrailType::Types const &mode)
{
    trailMode = mode;
    // Switching to the time rule restarts the timer, so the next point comes only after more than
    // trailTime seconds.
    if (mode == UAVTrailType::ByTimeElapsed)
        trailTimerStart = clock->nowMs();
}

void TrailedItem::SetTrailClock(const TrailClock *value)
{
    // A null clock falls back to the steady clock, so clock is never null.
    clock = value ? value : TrailClock::steady();
    trailTimerStart = clock->nowMs();
}

void TrailedItem::ShowTrailGroup(bool const &visible)
{
    trailGroup->setVisible(visible);
    if (visible)
        PlacePoints();
}

void TrailedItem::ShowTrailLineGroup(bool const &visible)
{
    trailLineGroup->setVisible(visible);
    if (visible)
        PlaceLines();
}

void TrailedItem::ClearTrail()
{
    qDeleteAll(trailGroup->childItems());
    qDeleteAll(trailLineGroup->childItems());
}

double TrailedItem::SlantDistance(internals::PointLatLng const &p, int const &alt)
{
    // Example: 0.3 km over ground and a 400 m altitude difference give sqrt(300² + 400²) = 500 m.
    const double ground = internals::DistanceKm(coord, p) * 1000;
    const double vertical = double(float(altitude - alt));
    return std::sqrt(ground * ground + vertical * vertical);
}

void TrailedItem::SetPicture(QString const &name)
{
    // The bounding rectangle follows the picture's size, so the scene must hear of the change
    // before the picture is replaced.
    prepareGeometryChange();
    picture.load(QStringLiteral(":/uavs/images/") + name);
    update();
}

void TrailedItem::AddTrailPoint(internals::PointLatLng const &position, int altitude, QColor const &pointColour,
                                QColor const &lineColour)
{
    trailGroup->addToGroup(new TrailItem(position, altitude, QBrush(pointColour), map));
    // The first point gets no segment while lastTrailPoint is still empty; the caller sets it only
    // after this returns.
    if (!lastTrailPoint.IsEmpty())
        trailLineGroup->addToGroup(new TrailLineItem(lastTrailPoint, position, QBrush(lineColour), map));
}

bool TrailedItem::RecordTrail(internals::PointLatLng const &position, int altitude, QColor const &pointColour,
                              QColor const &lineColour, bool zeroDistanceAlways)
{
    if (coord.IsEmpty())
        lastTrailCoord = coord;
    if (position == coord)
        return false;
    switch (trailMode) {
    case UAVTrailType::ByTimeElapsed:
        // Example: with trailTime 5, a point is added once more than 5000 ms have passed since the
        // last point or restart. The timer restarts at each point.
        if (clock->nowMs() - trailTimerStart > qint64(trailTime) * 1000) {
            AddTrailPoint(position, altitude, pointColour, lineColour);
            lastTrailPoint = position;
            trailTimerStart = clock->nowMs();
        }
        break;
    case UAVTrailType::ByDistance:
        // Distance is measured from the last recorded point, not the last position, so small moves
        // add up. Example: with trailDistance 20, a point 15 m away adds nothing and one 25 m away
        // adds a point and becomes the new reference.
        if ((zeroDistanceAlways && trailDistance == 0)
            || std::fabs(internals::DistanceKm(lastTrailCoord, position) * 1000) > trailDistance) {
            AddTrailPoint(position, altitude, pointColour, lineColour);
            lastTrailPoint = position;
            lastTrailCoord = position;
        }
        break;
    default:
        break;
    }
    // True whenever the position changed, whether or not a point was added.
    return true;
}

} // namespace mapcontrol
