/*
 * A live vehicle item: it paints its picture smoothed, and on each position report it records the
 * trail, moves, and can re-centre the map. It also marks nearby waypoints reached and tracks
 * whether it is inside the home item's safety radius. UpdatePosition is the entry point and does
 * nothing for an unchanged position. Heading either turns the picture or, in CenterAndRotateMap
 * mode, turns the map instead.
 */
#include "UAVItem.h"

#include "HomeItem.h"
#include "MapGraphicItem.h"
#include "OPMapWidget.h"

#include <QPainter>
#include <QPointer>

namespace mapcontrol {

// Leaves a distance trail with points 20 m apart unless changed.
UAVItem::UAVItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picture)
    : TrailedItem(map, widget, picture, 20)
{
}

UAVItem::~UAVItem()
{
    // When the map item goes first it takes the group with it.
    if (map->childItems().contains(trailGroup))
        delete trailGroup;
}

void UAVItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    PaintPicture(painter);
}

void UAVItem::UpdatePosition(internals::PointLatLng const &position, int const &altitude, QColor const &colour)
{
    // Point and segment share one colour. With false, a trailDistance of 0 adds a point only when
    // the distance test passes, that is, after any move greater than zero.
    if (!RecordTrail(position, altitude, colour, colour, false))
        return;
    coord = position;
    this->altitude = altitude;
    // The refresh also places a point just recorded, because the group's child count changed.
    RefreshPos();
    if (followMode == UAVMapFollowType::CenterMap || followMode == UAVMapFollowType::CenterAndRotateMap)
        map->Core()->SetCurrentPosition(coord);
    update();
    if (autoReach) {
        // Every update while the vehicle stays near: the host decides what a
        // repeated report means.
        // Guarded: a receiver of the report may delete waypoints.
        QList<QPointer<WayPointItem>> waypoints;
        const QList<QGraphicsItem *> children = map->childItems();
        for (QGraphicsItem *child : children) {
            if (child->type() == WayPointItem::Type)
                waypoints.append(static_cast<WayPointItem *>(child));
        }
        for (const QPointer<WayPointItem> &wp : waypoints) {
            // Both sides are in metres; the waypoint's altitude is truncated to a whole metre
            // first. Example: a waypoint 60 m away over ground and 50 m lower is about 78 m away,
            // inside the default 100 m.
            if (wp && autoReachDistance > SlantDistance(wp->Coord(), int(wp->Altitude()))) {
                wp->SetReached(true);
                emit UAVReachedWayPoint(wp->Number(), wp);
            }
        }
    }
    HomeItem *home = widget ? widget->Home() : nullptr;
    if (home) {
        const double d = SlantDistance(home->Coord(), home->Altitude());
        // The signal fires only on the change from safe to outside. Coming back inside sets safe
        // again without a signal, and home repaints in both cases.
        if (d > home->safeAreaRadius) {
            if (home->safe) {
                home->safe = false;
                home->update();
                emit UAVLeftSafetyBouble(coord);
            }
        } else if (!home->safe) {
            home->safe = true;
            home->update();
        }
    }
}

void UAVItem::UpdateHeading(double const &heading)
{
    if (followMode == UAVMapFollowType::CenterAndRotateMap) {
        // The map turns by the negative heading, and the picture keeps its own rotation.
        if (widget)
            widget->SetRotate(-heading);
    } else if (rotation() != heading) {
        setRotation(heading);
    }
}

} // namespace mapcontrol
