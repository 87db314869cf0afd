/*
 * A line between two waypoints that redraws when either one reports a change or the map changes,
 * and schedules its own deletion when either waypoint is destroyed. It keeps copies of both
 * coordinates, so RefreshPos can project them again. updateWPValues instead takes the waypoints'
 * current positions.
 */
#include "WaypointLineItem.h"

#include "MapGraphicItem.h"
#include "WayPointItem.h"

#include <QPen>

namespace mapcontrol {

WaypointLineItem::WaypointLineItem(WayPointItem *from, WayPointItem *to, QColor const &colour, MapGraphicItem *map)
    : QGraphicsLineItem(map), source(from), destination(to), map(map)
{
    setPen(QPen(QBrush(colour), 2));
    coord1 = from->Coord();
    coord2 = to->Coord();
    const core::Point p1 = map->LatLngToItem(coord1);
    const core::Point p2 = map->LatLngToItem(coord2);
    setLine(p1.X, p1.Y, p2.X, p2.Y);
    connect(from, &WayPointItem::WPValuesChanged, this,
            QOverload<WayPointItem *>::of(&WaypointLineItem::updateWPValues));
    connect(to, &WayPointItem::WPValuesChanged, this,
            QOverload<WayPointItem *>::of(&WaypointLineItem::updateWPValues));
    // The line is deleted later because destroyed is emitted while the waypoint is itself being
    // destroyed.
    connect(from, &QObject::destroyed, this, &QObject::deleteLater);
    connect(to, &QObject::destroyed, this, &QObject::deleteLater);
    // The no-argument overload is chosen for mapChanged.
    connect(map, &MapGraphicItem::mapChanged, this, QOverload<>::of(&WaypointLineItem::updateWPValues));
}

void WaypointLineItem::updateWPValues(WayPointItem *waypoint)
{
    Q_UNUSED(waypoint)
    updateWPValues();
}

void WaypointLineItem::updateWPValues()
{
    if (!source || !destination)
        return;
    coord1 = source->Coord();
    coord2 = destination->Coord();
    // Uses the waypoints' positions as they stand, without projecting the coordinates again.
    setLine(QLineF(source->pos(), destination->pos()));
}

void WaypointLineItem::RefreshPos()
{
    const core::Point p1 = map->LatLngToItem(coord1);
    const core::Point p2 = map->LatLngToItem(coord2);
    // An empty projected point leaves the line where it was.
    if (p1.IsEmpty() || p2.IsEmpty())
        return;
    setLine(p1.X, p1.Y, p2.X, p2.Y);
}

} // namespace mapcontrol
