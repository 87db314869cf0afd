/*
 * A draggable, numbered waypoint marker with a tooltip and two child labels: an optional number
 * label, and a coordinate read-out shown only during a left-button drag. After construction, the
 * slots WPDeleted, WPInserted and WPRenumbered each adjust this waypoint's number for a change
 * made to another one. Setters store the value, refresh the tooltip and emit WPValuesChanged so
 * that lines and hosts follow. A drag turns the item's position back into a coordinate at each
 * move and again on release.
 */
#include "WayPointItem.h"

#include "MapGraphicItem.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

namespace mapcontrol {

int WayPointItem::nextNumber = 0;

namespace {

QString coordinateText(internals::PointLatLng const &c)
{
    return QString::number(c.Lat, 'f', 6) + QStringLiteral("   ") + QString::number(c.Lng, 'f', 6);
}

} // namespace

WayPointItem::WayPointItem(internals::PointLatLng const &coord, double const &altitude, MapGraphicItem *map,
                           OPMapWidget *widget, QString const &description)
    : GraphicsItem(map, widget), description(description), altitude(altitude)
{
    this->coord = coord;
    // The station ships no marker picture: the item is then its number label.
    picture.load(QStringLiteral(":/markers/images/marker.png"));
    // Example: with two waypoints alive the counter is 2, so this one is number 2 and the counter
    // becomes 3.
    number = nextNumber++;
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // The picture is loaded above because the number label's position depends on its height.
    SetShowNumber(showNumber);
    RefreshToolTip();
    RefreshPos();
    setAcceptedMouseButtons(Qt::LeftButton);

    coordText = new QGraphicsSimpleTextItem(this);
    coordTextBack = new QGraphicsRectItem(this);
    // With no description the read-out gets red outlined text on a fainter back; with one, filled
    // red text on a more opaque back.
    if (description.isEmpty()) {
        coordText->setPen(QPen(Qt::red));
        coordTextBack->setBrush(QBrush(QColor(255, 255, 255, 128)));
        coordTextBack->setOpacity(0.5);
    } else {
        coordText->setBrush(QBrush(Qt::red));
        coordTextBack->setBrush(QBrush(QColor(255, 255, 255, 200)));
        coordTextBack->setOpacity(0.8);
    }
    coordText->setZValue(3);
    // With no picture the height is 0, and the read-out sits at (10, 0).
    const int h = picture.height();
    coordText->setPos(10, -h);
    coordTextBack->setPos(10, -h);
    coordText->setVisible(false);
    coordTextBack->setVisible(false);
}

WayPointItem::~WayPointItem()
{
    --nextNumber;
    delete coordText;
    delete coordTextBack;
}

void WayPointItem::RefreshPos()
{
    const core::Point at = map->LatLngToItem(coord);
    setPos(at.X, at.Y);
}

QRectF WayPointItem::boundingRect() const
{
    // The picture sits above the item's position, centred on it, so the position is its
    // bottom-centre point.
    return QRectF(-picture.width() / 2, -picture.height(), picture.width(), picture.height());
}

void WayPointItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    const int w = picture.width();
    const int h = picture.height();
    if (!picture.isNull())
        painter->drawPixmap(-w / 2, -h, picture);
    if (isSelected())
        painter->drawRect(QRectF(-w / 2, -h, w - 1, h - 1));
}

void WayPointItem::ShowNumberLabel(bool fitBack)
{
    if (!numberText)
        return;
    numberText->setText(QString::number(number));
    if (fitBack)
        numberBack->setRect(numberText->boundingRect().adjusted(-2, 0, 1, 0));
}

void WayPointItem::SetShowNumber(bool const &value)
{
    showNumber = value;
    if (value && !numberText) {
        numberText = new QGraphicsSimpleTextItem(this);
        numberBack = new QGraphicsRectItem(this);
        numberBack->setBrush(QBrush(Qt::black));
        numberBack->setOpacity(0.5);
        numberText->setZValue(3);
        numberText->setBrush(QBrush(Qt::white));
        // Example: with a 40-pixel-high picture the label sits at (18, -22).
        const QPointF at(18, -picture.height() / 2 - 2);
        numberText->setPos(at);
        numberBack->setPos(at);
        ShowNumberLabel(true);
    } else if (!value && numberText) {
        delete numberText;
        delete numberBack;
        numberText = nullptr;
        numberBack = nullptr;
    }
    update();
}

void WayPointItem::SetNumber(int const &value)
{
    // Emitted before the change, with both old and new numbers, so receivers can compare these
    // with their own numbers.
    emit WPNumberChanged(number, value, this);
    number = value;
    RefreshToolTip();
    ShowNumberLabel(true);
    update();
}

void WayPointItem::SetCoord(internals::PointLatLng const &value)
{
    coord = value;
    // Placed before the news goes out: a line drawn to this waypoint reads its
    // position.
    RefreshPos();
    emit WPValuesChanged(this);
    RefreshToolTip();
    update();
}

void WayPointItem::SetAltitude(double const &value)
{
    altitude = value;
    RefreshToolTip();
    emit WPValuesChanged(this);
    update();
}

void WayPointItem::SetHeading(int const &value)
{
    heading = value;
    RefreshToolTip();
    emit WPValuesChanged(this);
    update();
}

void WayPointItem::SetDescription(QString const &value)
{
    description = value;
    RefreshToolTip();
    emit WPValuesChanged(this);
    update();
}

void WayPointItem::SetReached(bool const &value)
{
    // With auto-reach off, the value is ignored and nothing is emitted.
    if (!autoReachEnabled)
        return;
    reached = value;
    emit WPValuesChanged(this);
    // No reached or unreached marker picture ships with the station.
    prepareGeometryChange();
    picture = QPixmap();
    update();
}

void WayPointItem::RefreshToolTip()
{
    // One pass over the placeholders (there is no %3): a description that
    // holds "%5" stays as typed.
    setToolTip(QStringLiteral("WayPoint Number: %1\nDescription: %2\nCoordinate: %4\nAltitude: %5 m\nHeading: %6 deg")
                   .arg(QString::number(number), description, coordinateText(coord),
                        QString::number(altitude, 'g', 6), QString::number(double(heading), 'g', 6)));
}

void WayPointItem::WPDeleted(int deleted)
{
    // Example: with waypoints 0 to 4, deleting 2 turns 3 into 2 and 4 into 3, and 0 and 1 stay the
    // same.
    if (deleted < number)
        --number;
    ShowNumberLabel(true);
    RefreshToolTip();
    update();
}

void WayPointItem::WPInserted(int inserted, WayPointItem *waypoint)
{
    // The inserted waypoint already holds its own number.
    if (waypoint == this)
        return;
    // Example: inserting at 2 turns 2 into 3 and 3 into 4.
    if (number >= inserted)
        ++number;
    ShowNumberLabel(false);
    RefreshToolTip();
    update();
}

void WayPointItem::WPRenumbered(int oldnumber, int newnumber, WayPointItem *waypoint)
{
    if (waypoint == this)
        return;
    // Example: moving 4 to 1 turns 1, 2 and 3 into 2, 3 and 4.
    if (oldnumber > number && newnumber <= number) {
        ++number;
        ShowNumberLabel(true);
        RefreshToolTip();
    } else if (oldnumber < number && newnumber >= number) {
        // Moving a waypoint past this one closes its old place: with ">=" the
        // one at the target number moves down too, so no gap opens and no
        // number reaches past the count.
        --number;
        ShowNumberLabel(true);
        RefreshToolTip();
    } else if (newnumber == number) {
        ++number;
        ShowNumberLabel(false);
        RefreshToolTip();
    }
    update();
}

void WayPointItem::CoordFromPosition()
{
    // The position is truncated to whole item pixels before conversion.
    coord = map->ItemToLatLng(int(pos().x()), int(pos().y()));
}

void WayPointItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        coordText->setVisible(true);
        coordTextBack->setVisible(true);
        RefreshToolTip();
    }
    QGraphicsItem::mousePressEvent(event);
}

void WayPointItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        // Moved first, then read: the coordinate is where the item stands now,
        // not where it stood before this step.
        QGraphicsItem::mouseMoveEvent(event);
        CoordFromPosition();
        // The leading space keeps the text off the back's left edge.
        coordText->setText(QStringLiteral(" ") + coordinateText(coord));
        coordTextBack->setRect(coordText->boundingRect());
        emit WPValuesChanged(this);
        return;
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void WayPointItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Read again on release so the coordinate is final even when no move followed the press.
        CoordFromPosition();
        coordText->setVisible(false);
        coordTextBack->setVisible(false);
        RefreshToolTip();
        emit WPValuesChanged(this);
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

} // namespace mapcontrol
