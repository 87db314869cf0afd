#pragma once

#include "TrailedItem.h"

namespace mapcontrol {

// A picture at a position, optionally leaving a trail (points joined by
// segments, green and white unless its owner chooses other colours). UpdatePosition does not move it on screen: its owner calls
// RefreshPos, as the map item does after every drag and zoom.
class GPSItem : public TrailedItem
{
    Q_OBJECT
public:
    enum { Type = GraphicsItem::GPSType };

    GPSItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picture);

    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void UpdatePosition(internals::PointLatLng const &position, int const &altitude);
    void UpdateHeading(double const &heading);

    bool showPicture = true;
    // Colours of the trail recorded from now on.
    QColor trailPointColour = Qt::green;
    QColor trailLineColour = Qt::white;
};

} // namespace mapcontrol
