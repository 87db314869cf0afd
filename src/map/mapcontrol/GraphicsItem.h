#pragma once

#include "PointLatLng.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>

namespace mapcontrol {

class MapGraphicItem;
class OPMapWidget;

// Base of the overlay items that stand at a geographic position (GPS,
// vehicle, home, waypoints): children of the map view item, which calls
// RefreshPos after every drag and zoom.
class GraphicsItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    // Overlay item types (QGraphicsItem::UserType + n): the map tells its
    // children apart by them.
    enum ItemType {
        WayPointType = UserType + 1,
        UAVType = UserType + 2,
        TrailType = UserType + 3,
        HomeType = UserType + 4,
        GPSType = UserType + 5,
        WaypointLineType = UserType + 6,
        TrailLineType = UserType + 7,
    };

    GraphicsItem(MapGraphicItem *map, OPMapWidget *widget) : map(map), widget(widget) {}

    // Places the item at its geographic coordinate in map item coordinates.
    virtual void RefreshPos() = 0;

    internals::PointLatLng Coord() const { return coord; }
    const QPixmap &Picture() const { return picture; }

protected:
    MapGraphicItem *map;
    OPMapWidget *widget;
    QPixmap picture; // null when loading it failed: nothing is drawn
    internals::PointLatLng coord;
};

} // namespace mapcontrol
