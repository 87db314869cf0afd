#pragma once

#include "GraphicsItem.h"
#include "Point.h"
#include "TrailClock.h"
#include "UAVTrailType.h"

#include <QColor>
#include <QGraphicsItemGroup>

namespace mapcontrol {

// What the GPS and vehicle items share: a picture at a position that ignores
// the view's transformations, and a trail of points and segments kept in two
// item groups under the map item. A new trail point and segment are placed
// only at the next RefreshPos.
class TrailedItem : public GraphicsItem
{
    Q_OBJECT
public:
    TrailedItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picture, int trailDistance);

    QRectF boundingRect() const override;
    void RefreshPos() override;

    void SetTrailMode(UAVTrailType::Types const &mode);
    UAVTrailType::Types TrailMode() const { return trailMode; }
    void ShowTrailGroup(bool const &visible);
    void ShowTrailLineGroup(bool const &visible);
    void ClearTrail();
    double SlantDistance(internals::PointLatLng const &p, int const &alt);
    void SetPicture(QString const &name);
    int Altitude() const { return altitude; }
    QGraphicsItemGroup *TrailGroup() const { return trailGroup; }
    QGraphicsItemGroup *TrailLineGroup() const { return trailLineGroup; }
    // The clock of the time rule (the steady clock unless a test sets one);
    // restarts the trail timer.
    void SetTrailClock(const TrailClock *clock);

    int trailTime = 5;  // seconds between points under ByTimeElapsed
    int trailDistance;  // metres between points under ByDistance

protected:
    // Steps shared by both items' UpdatePosition: false (nothing done) when
    // the position equals the present one; otherwise the trail rule has run.
    // zeroDistanceAlways: a trailDistance of 0 adds a point at every call
    // (GPS); otherwise only the distance test counts (vehicle).
    bool RecordTrail(internals::PointLatLng const &position, int altitude, QColor const &pointColour,
                     QColor const &lineColour, bool zeroDistanceAlways);
    void PaintPicture(QPainter *painter);

    int altitude = 0;
    UAVTrailType::Types trailMode = UAVTrailType::ByDistance;
    internals::PointLatLng lastTrailCoord;
    QGraphicsItemGroup *trailGroup;
    QGraphicsItemGroup *trailLineGroup;
    internals::PointLatLng lastTrailPoint;
    const TrailClock *clock = TrailClock::steady();
    qint64 trailTimerStart = 0;

private:
    // What the placement of a trail group depends on: when none of it
    // changed (the second refresh of one drag step, a refresh without a
    // move), the group is where it should be.
    struct Placement
    {
        int zoom = -1;
        core::Point offset;
        double scale = 0;
        QSizeF size;
        int count = -1;
        bool operator==(const Placement &o) const { return SameMap(o) && offset == o.offset; }
        // Only the view offset may differ: a drag.
        bool SameMap(const Placement &o) const
        {
            return zoom == o.zoom && scale == o.scale && size == o.size && count == o.count;
        }
    };
    // Places the children of a group at their coordinates, or, after a drag
    // at whole magnification, moves the group by the drag instead.
    template <typename PlaceChild>
    void Place(QGraphicsItemGroup *group, Placement &placed, PlaceChild placeChild);
    Placement CurrentPlacement(QGraphicsItemGroup *group) const;
    void PlacePoints();
    void PlaceLines();

    Placement placedPoints;
    Placement placedLines;

    void AddTrailPoint(internals::PointLatLng const &position, int altitude, QColor const &pointColour,
                       QColor const &lineColour);
};

} // namespace mapcontrol
