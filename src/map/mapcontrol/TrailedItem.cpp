#include "TrailedItem.h"

#include "MapGraphicItem.h"
#include "TrailItem.h"

#include <QPainter>

#include <cmath>

namespace mapcontrol {

TrailedItem::TrailedItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picturePath, int trailDistance)
    : GraphicsItem(map, widget), trailDistance(trailDistance)
{
    picture.load(picturePath);
    const core::Point at = map->LatLngToItem(map->Core()->currentPosition);
    setPos(at.X, at.Y);
    setZValue(4);
    trailGroup = new QGraphicsItemGroup(map);
    trailLineGroup = new QGraphicsItemGroup(map);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    trailTimerStart = clock->nowMs();
}

QRectF TrailedItem::boundingRect() const
{
    if (picture.isNull())
        return QRectF();
    return QRectF(-picture.width() / 2, -picture.height() / 2, picture.width(), picture.height());
}

void TrailedItem::PaintPicture(QPainter *painter)
{
    if (!picture.isNull())
        painter->drawPixmap(-picture.width() / 2, -picture.height() / 2, picture);
}

void TrailedItem::RefreshPos()
{
    const core::Point at = map->LatLngToItem(coord);
    setPos(at.X, at.Y);
    const QList<QGraphicsItem *> points = trailGroup->childItems();
    for (QGraphicsItem *child : points) {
        if (child->type() == TrailItem::Type) {
            auto *point = static_cast<TrailItem *>(child);
            const core::Point p = map->LatLngToItem(point->coord);
            point->setPos(p.X, p.Y);
        }
    }
    const QList<QGraphicsItem *> lines = trailLineGroup->childItems();
    for (QGraphicsItem *child : lines) {
        if (child->type() == TrailLineItem::Type) {
            auto *line = static_cast<TrailLineItem *>(child);
            const core::Point a = map->LatLngToItem(line->coord1);
            const core::Point b = map->LatLngToItem(line->coord2);
            line->setLine(a.X, a.Y, b.X, b.Y);
        }
    }
}

void TrailedItem::SetTrailMode(UAVTrailType::Types const &mode)
{
    trailMode = mode;
    if (mode == UAVTrailType::ByTimeElapsed)
        trailTimerStart = clock->nowMs();
}

void TrailedItem::SetTrailClock(const TrailClock *value)
{
    clock = value ? value : TrailClock::steady();
    trailTimerStart = clock->nowMs();
}

void TrailedItem::ShowTrailGroup(bool const &visible)
{
    trailGroup->setVisible(visible);
}

void TrailedItem::ShowTrailLineGroup(bool const &visible)
{
    trailLineGroup->setVisible(visible);
}

void TrailedItem::ClearTrail()
{
    qDeleteAll(trailGroup->childItems());
    qDeleteAll(trailLineGroup->childItems());
}

double TrailedItem::SlantDistance(internals::PointLatLng const &p, int const &alt)
{
    const double ground = internals::DistanceKm(coord, p) * 1000;
    const double vertical = double(float(altitude - alt));
    return std::sqrt(ground * ground + vertical * vertical);
}

void TrailedItem::SetPicture(QString const &name)
{
    prepareGeometryChange();
    picture.load(QStringLiteral(":/uavs/images/") + name);
    update();
}

void TrailedItem::AddTrailPoint(internals::PointLatLng const &position, int altitude, QColor const &pointColour,
                                QColor const &lineColour)
{
    trailGroup->addToGroup(new TrailItem(position, altitude, QBrush(pointColour), map));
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
        if (clock->nowMs() - trailTimerStart > qint64(trailTime) * 1000) {
            AddTrailPoint(position, altitude, pointColour, lineColour);
            lastTrailPoint = position;
            trailTimerStart = clock->nowMs();
        }
        break;
    case UAVTrailType::ByDistance:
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
    return true;
}

} // namespace mapcontrol
