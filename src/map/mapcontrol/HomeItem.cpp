/*
 * Draws the home marker, a 30 by 30 picture centred on its position, and optionally a circle of
 * safeAreaRadius metres turned into pixels at the current zoom and latitude, green when safe and
 * red otherwise.
 */
#include "HomeItem.h"

#include "MapGraphicItem.h"

#include <QPainter>

namespace mapcontrol {

HomeItem::HomeItem(MapGraphicItem *map, OPMapWidget *widget) : GraphicsItem(map, widget)
{
    const QPixmap loaded(QStringLiteral(":/markers/images/home2.svg"));
    if (!loaded.isNull())
        picture = loaded.scaled(30, 30, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The picture keeps its pixel size whatever the view's scale.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    const core::Point at = map->LatLngToItem(map->Core()->currentPosition);
    setPos(at.X, at.Y);
    setZValue(4);
    coord = internals::PointLatLng(50, 50);
}

QRectF HomeItem::boundingRect() const
{
    // With the safe area shown, the bounds are the circle's square rather than the picture.
    if (showSafeArea)
        return QRectF(-safeAreaPixels, -safeAreaPixels, 2 * safeAreaPixels, 2 * safeAreaPixels);
    if (picture.isNull())
        return QRectF();
    return QRectF(-picture.width() / 2, -picture.height() / 2, picture.width(), picture.height());
}

void HomeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (!picture.isNull())
        painter->drawPixmap(-picture.width() / 2, -picture.height() / 2, picture);
    if (showSafeArea) {
        painter->setPen(QColor(safe ? Qt::green : Qt::red));
        painter->drawEllipse(QRectF(-safeAreaPixels, -safeAreaPixels, 2 * safeAreaPixels, 2 * safeAreaPixels));
    }
}

void HomeItem::RefreshPos()
{
    // Needed before the position and safeAreaPixels change, since boundingRect depends on
    // safeAreaPixels.
    prepareGeometryChange();
    const core::Point at = map->LatLngToItem(coord);
    setPos(at.X, at.Y);
    // Example: a radius of 100 m at 2 m per pixel gives 50 pixels.
    if (showSafeArea)
        safeAreaPixels = int(safeAreaRadius
                             / map->Core()->projection->MetersPerPixel(int(map->zoomTotal()), coord.Lat));
}

} // namespace mapcontrol
