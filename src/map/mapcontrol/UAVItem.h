#pragma once

#include "TrailedItem.h"
#include "UAVTrailType.h"
#include "WayPointItem.h"

namespace mapcontrol {

// A live vehicle: a picture at a position that leaves a trail in its own
// colour, can centre (and turn) the map on itself, and watches the home
// item's safety circle.
class UAVItem : public TrailedItem
{
    Q_OBJECT
public:
    enum { Type = GraphicsItem::UAVType };

    UAVItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picture);
    // Takes its trail points with it; the segments stay under the map item.
    ~UAVItem() override;

    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void UpdatePosition(internals::PointLatLng const &position, int const &altitude, QColor const &colour);
    void UpdateHeading(double const &heading);

    UAVMapFollowType::Types followMode = UAVMapFollowType::None;
    bool autoReach = true;
    double autoReachDistance = 100.0; // metres

signals:
    void UAVReachedWayPoint(int waypointnumber, mapcontrol::WayPointItem *waypoint);
    void UAVLeftSafetyBouble(internals::PointLatLng position);
};

} // namespace mapcontrol
