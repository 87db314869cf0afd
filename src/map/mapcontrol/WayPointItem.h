#pragma once

#include "GraphicsItem.h"

#include <QString>

class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

namespace mapcontrol {

// A numbered, draggable waypoint. Numbers count the route from 0; the map
// widget wires every waypoint it holds so that creating, inserting,
// renumbering and deleting one moves the others and the numbers stay 0..n-1.
// A class-wide counter gives each new waypoint the next number and goes back
// by one for each waypoint destroyed. GUI thread only.
class WayPointItem : public GraphicsItem
{
    Q_OBJECT
public:
    enum { Type = GraphicsItem::WayPointType };

    WayPointItem(internals::PointLatLng const &coord, double const &altitude, MapGraphicItem *map,
                 OPMapWidget *widget, QString const &description = QString());
    ~WayPointItem() override;

    void RefreshPos() override;
    void SetShowNumber(bool const &value);
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    int Number() const { return number; }
    void SetNumber(int const &value);
    void SetCoord(internals::PointLatLng const &value);
    double Altitude() const { return altitude; }
    void SetAltitude(double const &value);
    int Heading() const { return heading; }
    void SetHeading(int const &value);
    QString Description() const { return description; }
    void SetDescription(QString const &value);
    bool Reached() const { return reached; }
    void SetReached(bool const &value);
    bool ShowNumber() const { return showNumber; }
    void RefreshToolTip();

    // The number the next waypoint takes.
    static int NextNumber() { return nextNumber; }

    // The labels, for hosts and tests: the number label (null while hidden)
    // and the coordinate read-out shown while dragging.
    QGraphicsSimpleTextItem *NumberText() const { return numberText; }
    QGraphicsRectItem *NumberBack() const { return numberBack; }
    QGraphicsSimpleTextItem *CoordText() const { return coordText; }
    QGraphicsRectItem *CoordTextBack() const { return coordTextBack; }

    bool autoReachEnabled = true; // SetReached has an effect

signals:
    void WPNumberChanged(int oldnumber, int newnumber, mapcontrol::WayPointItem *waypoint);
    void WPValuesChanged(mapcontrol::WayPointItem *waypoint);

public slots:
    void WPDeleted(int number);
    void WPRenumbered(int oldnumber, int newnumber, mapcontrol::WayPointItem *waypoint);
    void WPInserted(int number, mapcontrol::WayPointItem *waypoint);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // The label shows the current number; fitBack fits its background again.
    void ShowNumberLabel(bool fitBack);
    // The coordinate of where the item stands now.
    void CoordFromPosition();

    static int nextNumber;

    QGraphicsSimpleTextItem *coordText = nullptr;
    QGraphicsRectItem *coordTextBack = nullptr;
    QGraphicsSimpleTextItem *numberText = nullptr;
    QGraphicsRectItem *numberBack = nullptr;
    bool reached = false;
    QString description;
    bool showNumber = true;
    double altitude = 0;
    int heading = 0;
    int number = 0;
};

} // namespace mapcontrol
