/*
 * Draws the items that make up a recorded trail: a 4-pixel dot for each trail point and a thin
 * line for each segment joining two points. Each item keeps its geographic coordinates and brush
 * from construction, and its owner places it on the map later. The dot's tooltip is built once in
 * the constructor, so its time is when the point was made, not when it is hovered.
 */
#include "TrailItem.h"

#include <QDateTime>
#include <QPainter>

namespace mapcontrol {

TrailItem::TrailItem(internals::PointLatLng const &coord, int const &altitude, QBrush const &brush,
                     QGraphicsItem *parent)
    : QGraphicsItem(parent), coord(coord), brush(brush)
{
    // Six fixed decimals with no minimum width, so latitude and longitude line up in the same
    // format whatever their sign or size.
    const QString position = QStringLiteral(" %1   %2").arg(coord.Lat, 0, 'f', 6).arg(coord.Lng, 0, 'f', 6);
    setToolTip(tr("Position:") + QStringLiteral("%1\n").arg(position) + tr("Altitude:")
               + QStringLiteral("%1\n").arg(altitude) + tr("Time:")
               + QStringLiteral("%1").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
}

QRectF TrailItem::boundingRect() const
{
    // The same 4 by 4 square that paint fills, centred on the item's position.
    return QRectF(-2, -2, 4, 4);
}

void TrailItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    painter->setBrush(brush);
    painter->drawEllipse(QRect(-2, -2, 4, 4));
}

TrailLineItem::TrailLineItem(internals::PointLatLng const &coord1, internals::PointLatLng const &coord2,
                             QBrush const &brush, QGraphicsItem *parent)
    : QGraphicsLineItem(parent), coord1(coord1), coord2(coord2), brush(brush)
{
    linePen.setBrush(brush);
    linePen.setWidth(1);
    setPen(linePen);
}

QRectF TrailLineItem::boundingRect() const
{
    // Half the pen each way covers the square caps and the joins of a
    // single segment.
    const qreal grow = linePen.widthF() / 2 + 1;
    const QLineF l = line();
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-grow, -grow, grow, grow);
}

void TrailLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    painter->setPen(linePen);
    painter->drawLine(line());
}

} // namespace mapcontrol
