/*
 * Draws the GPS picture and updates the item's recorded position and heading as new fixes come in.
 */
#include "GPSItem.h"

namespace mapcontrol {

GPSItem::GPSItem(MapGraphicItem *map, OPMapWidget *widget, QString const &picture)
    : TrailedItem(map, widget, picture, 10)
{
}

void GPSItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (showPicture)
        PaintPicture(painter);
}

void GPSItem::UpdatePosition(internals::PointLatLng const &position, int const &altitude)
{
    // When RecordTrail returns false, the coordinate and altitude stay as they were and nothing is
    // repainted.
    if (!RecordTrail(position, altitude, trailPointColour, trailLineColour, true))
        return;
    coord = position;
    this->altitude = altitude;
    update();
}

void GPSItem::UpdateHeading(double const &heading)
{
    // Skips setRotation when the heading already equals the rotation.
    if (rotation() != heading)
        setRotation(heading);
}

} // namespace mapcontrol
