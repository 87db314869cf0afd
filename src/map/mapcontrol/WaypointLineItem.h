#pragma once

#include "GraphicsItem.h"
#include "PointLatLng.h"

#include <QColor>
#include <QGraphicsLineItem>
#include <QObject>
#include <QPointer>

namespace mapcontrol {

class MapGraphicItem;
class WayPointItem;

// A line between two waypoints that follows them and goes away (later) with
// either of them. The widget creates none; its hosts do.
class WaypointLineItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    enum { Type = GraphicsItem::WaypointLineType };

    WaypointLineItem(WayPointItem *from, WayPointItem *to, QColor const &colour, MapGraphicItem *map);

    int type() const override { return Type; }
    internals::PointLatLng Coord1() const { return coord1; }
    internals::PointLatLng Coord2() const { return coord2; }
    WayPointItem *Source() const { return source; }
    WayPointItem *Destination() const { return destination; }

public slots:
    void updateWPValues(mapcontrol::WayPointItem *waypoint);
    void updateWPValues();
    void RefreshPos();

private:
    internals::PointLatLng coord1;
    internals::PointLatLng coord2;
    // Guarded: between a waypoint's end and this line's deferred deletion a
    // map change must not reach the waypoint.
    QPointer<WayPointItem> source;
    QPointer<WayPointItem> destination;
    MapGraphicItem *map;
};

} // namespace mapcontrol
