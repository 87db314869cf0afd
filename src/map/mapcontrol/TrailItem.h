#pragma once

#include "GraphicsItem.h"
#include "Point.h"
#include "PointLatLng.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QObject>
#include <QPen>

namespace mapcontrol {

// One point of a trail: a small filled circle at a geographic position, with
// the position, altitude and time of its making as tooltip. Placed by its
// owner's RefreshPos, never by itself.
class TrailItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    enum { Type = GraphicsItem::TrailType };

    TrailItem(internals::PointLatLng const &coord, int const &altitude, QBrush const &brush, QGraphicsItem *parent);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    internals::PointLatLng coord;
    QBrush brush;

    // The map pixel of coord at pixelZoom, kept by the owner's RefreshPos: a
    // drag moves the view, not the map.
    core::Point pixel;
    int pixelZoom = -1;
};

// One segment of a trail, from the previous trail point to the new one. Its
// line stays (0, 0)-(0, 0) until its owner's RefreshPos.
class TrailLineItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    enum { Type = GraphicsItem::TrailLineType };

    TrailLineItem(internals::PointLatLng const &coord1, internals::PointLatLng const &coord2, QBrush const &brush,
                  QGraphicsItem *parent);

    int type() const override { return Type; }
    // The line's rectangle grown by the pen: the stroked outline the base
    // class would build for it costs more than drawing the line, and a long
    // trail asks for it tens of thousands of times per drag step.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    internals::PointLatLng coord1;
    internals::PointLatLng coord2;
    QBrush brush;

    // The map pixels of both ends at pixelZoom (see TrailItem).
    core::Point pixel1;
    core::Point pixel2;
    int pixelZoom = -1;

private:
    QPen linePen; // the one pen it draws with (width 1): copied once, not per frame
};

} // namespace mapcontrol
