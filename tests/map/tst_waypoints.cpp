// Waypoints on the map widget: numbering through create, insert, renumber and
// delete, tooltips, line items, dragging by mouse and the vehicle's reached
// check, on a widget whose tiles come from the loopback tile server.

#include "MapViewSupport.h"
#include "WayPointItem.h"
#include "WaypointLineItem.h"

#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QRandomGenerator>

using internals::PointLatLng;
using mapcontrol::OPMapWidget;
using mapcontrol::WayPointItem;
using mapview::kHome;
using mapview::MapFixture;

namespace {

// Each waypoint's number, in the order the list holds them.
QList<int> numbers(const QList<WayPointItem *> &items)
{
    QList<int> n;
    for (WayPointItem *w : items)
        n << w->Number();
    return n;
}

// Moves both latitude and longitude 0.001 degree per step from home, so near(2) is kHome plus
// 0.002 on each axis and near(-3) lies the other way; equal i gives the same point, as with step %
// 20 in the random test.
PointLatLng near(int i) { return PointLatLng(kHome.Lat + 0.001 * i, kHome.Lng + 0.001 * i); }

} // namespace

class TestWaypoints : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every test function, and WayPointItem::NextNumber is a static
    // counter shared by all waypoints, so each test has to leave it back at zero when its fixture
    // goes out of scope or the next test fails here before doing anything.
    void init() { QCOMPARE(WayPointItem::NextNumber(), 0); }

    void createdInARow()
    {
        MapFixture f;
        // QVERIFY returns from the test function when start fails, so nothing below ever runs
        // against a widget that did not start; every test repeats this check.
        QVERIFY(f.start());
        QList<WayPointItem *> wp;
        // The three overloads are covered in turn: no arguments, coordinate and altitude, then
        // coordinate, altitude and description.
        wp << f.widget->CreateWaypoint() << f.widget->CreateWaypoint(near(1), 20)
           << f.widget->CreateWaypoint(near(2), 30, QStringLiteral("x"));
        // Numbers follow creation order from 0, and the counter ends one past the last number
        // given out.
        QCOMPARE(numbers(wp), (QList<int> {0, 1, 2}));
        QCOMPARE(WayPointItem::NextNumber(), 3);
        for (WayPointItem *w : wp) {
            QCOMPARE(w->type(), 65537);
            QCOMPARE(w->parentItem(), f.map());
            QVERIFY(w->flags() & QGraphicsItem::ItemIsMovable);
            QVERIFY(w->flags() & QGraphicsItem::ItemIsSelectable);
            // The label shows the number as plain decimal text; the later tests compare it again
            // after every renumbering.
            QCOMPARE(w->NumberText()->text(), QString::number(w->Number()));
        }
        // The overload without arguments places the waypoint at the widget's current position.
        QCOMPARE(wp[0]->Coord(), f.widget->CurrentPosition());
        QCOMPARE(wp[2]->Altitude(), 30.0);
        QCOMPARE(wp[2]->Description(), QStringLiteral("x"));
    }

    // Operations on 0, 1, 2, 3 (a list of four made in a row): the numbers of
    // the four (and of an inserted fifth) afterwards.
    void operations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("counter");
        // Expected lists follow the order of wp: the four originals, then the inserted fifth.
        // Inserting at 1 shifts the originals at 1, 2 and 3 up to 2, 3 and 4, the new one takes 1,
        // and the counter becomes 5.
        QTest::newRow("insert at 1") << "insert" << 1 << 0 << QList<int> {0, 2, 3, 4, 1} << 5;
        QTest::newRow("insert at 0") << "insert" << 0 << 0 << QList<int> {1, 2, 3, 4, 0} << 5;
        // Inserting at 4, one past the last number, shifts nothing, so the new waypoint simply
        // comes last.
        QTest::newRow("insert at end") << "insert" << 4 << 0 << QList<int> {0, 1, 2, 3, 4} << 5;
        // The deleted slot reads -1 because the test nulls it, and the numbers after it close up:
        // 2 and 3 become 1 and 2, and the counter drops to 3.
        QTest::newRow("delete 1") << "delete" << 1 << 0 << QList<int> {0, -1, 1, 2} << 3;
        QTest::newRow("delete 3") << "delete" << 3 << 0 << QList<int> {0, 1, 2, -1} << 3;
        // Moving 3 forward to 1 pushes the old 1 and 2 up to 2 and 3, and the counter stays at 4.
        QTest::newRow("renumber 3 to 1") << "renumber" << 3 << 1 << QList<int> {0, 2, 3, 1} << 4;
        // Moving a waypoint later closes its old place: no gap, nothing past 3.
        QTest::newRow("renumber 1 to 3") << "renumber" << 1 << 3 << QList<int> {0, 3, 1, 2} << 4;
        // Moving 0 back to 2 pulls the old 1 and 2 down to 0 and 1, and 3 is left alone.
        QTest::newRow("renumber 0 to 2") << "renumber" << 0 << 2 << QList<int> {2, 0, 1, 3} << 4;
        // Renumbering to the same number changes nothing, but the checks below still require
        // exactly one WPNumberChanged.
        QTest::newRow("renumber 2 to 2") << "renumber" << 2 << 2 << QList<int> {0, 1, 2, 3} << 4;
    }

    void operations()
    {
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QList<int>, expected);
        QFETCH(int, counter);
        MapFixture f;
        QVERIFY(f.start());
        QList<WayPointItem *> wp;
        for (int i = 0; i < 4; ++i)
            wp << f.widget->CreateWaypoint(near(i), 10 * i);
        // The spies are made after the four creations, so they count only the signals of the
        // operation under test.
        QSignalSpy inserted(f.widget.get(), &OPMapWidget::WPInserted);
        QSignalSpy deleted(f.widget.get(), &OPMapWidget::WPDeleted);
        QSignalSpy renumbered(f.widget.get(), &OPMapWidget::WPNumberChanged);
        if (op == QLatin1String("insert")) {
            WayPointItem *n = f.widget->InsertWaypoint(near(9), 5, a);
            wp << n;
            QCOMPARE(inserted.count(), 1);
            QCOMPARE(inserted.first().at(0).toInt(), a);
            QCOMPARE(renumbered.count(), 0); // numbered before it is wired
        } else if (op == QLatin1String("delete")) {
            f.widget->DeleteWaypoint(wp[a]);
            // With the slot nulled, the loop below records -1 for it and never reads the deleted
            // item.
            wp[a] = nullptr;
            QCOMPARE(deleted.count(), 1);
            QCOMPARE(deleted.first().at(0).toInt(), a);
        } else {
            f.widget->RenumberWaypoint(wp[a], b);
            QCOMPARE(renumbered.count(), 1);
            // The signal carries the old number first and the new one second.
            QCOMPARE(renumbered.first().at(0).toInt(), a);
            QCOMPARE(renumbered.first().at(1).toInt(), b);
        }
        QList<int> got;
        for (WayPointItem *w : wp) {
            got << (w ? w->Number() : -1);
            if (w) {
                QCOMPARE(w->NumberText()->text(), QString::number(w->Number()));
                // The tooltip starts with the current number, so it has to be rebuilt on every
                // renumbering and not only when the item is made.
                QVERIFY(w->toolTip().startsWith(QStringLiteral("WayPoint Number: %1\n").arg(w->Number())));
            }
        }
        QCOMPARE(got, expected);
        // Every operation keeps the counter equal to the number of live waypoints: 5 after an
        // insert, 3 after a delete, 4 after a renumber.
        QCOMPARE(WayPointItem::NextNumber(), counter);
        // The next waypoint made takes the next free number.
        QCOMPARE(f.widget->CreateWaypoint()->Number(), counter);
    }

    // A few hundred random operations keep the numbers 0..n-1.
    void randomSequenceStaysDense()
    {
        MapFixture f;
        QVERIFY(f.start());
        // The fixed seed makes the 400 steps the same on every run, so a failing step and
        // operation can be reproduced from the message below.
        QRandomGenerator rng(4711);
        QList<WayPointItem *> wp;
        for (int step = 0; step < 400; ++step) {
            const int n = wp.size();
            // Insert, renumber and delete all pick an index in the list, so an empty list forces a
            // create.
            const int op = n == 0 ? 0 : int(rng.bounded(4));
            switch (op) {
            case 0:
                wp << f.widget->CreateWaypoint(near(step % 20), step);
                break;
            case 1:
                // The insert position ranges over 0..n, so appending after the last waypoint is
                // one of the cases.
                wp << f.widget->InsertWaypoint(near(step % 20), step, int(rng.bounded(n + 1)));
                break;
            case 2:
                f.widget->RenumberWaypoint(wp[int(rng.bounded(n))], int(rng.bounded(n)));
                break;
            default: {
                // takeAt removes the pointer from the test's list before the item is deleted, so
                // wp never holds a deleted waypoint.
                WayPointItem *gone = wp.takeAt(int(rng.bounded(n)));
                f.widget->DeleteWaypoint(gone);
            }
            }
            QList<int> got = numbers(wp);
            // The list is kept in creation order, not number order, so it is sorted before it is
            // compared with 0..n-1.
            std::sort(got.begin(), got.end());
            QList<int> dense;
            for (int i = 0; i < wp.size(); ++i)
                dense << i;
            QVERIFY2(got == dense, qPrintable(QStringLiteral("step %1, operation %2").arg(step).arg(op)));
            QCOMPARE(WayPointItem::NextNumber(), wp.size());
        }
    }

    void deleteAllSendsNothing()
    {
        MapFixture f;
        QVERIFY(f.start());
        for (int i = 0; i < 4; ++i)
            f.widget->CreateWaypoint(near(i), 0);
        QSignalSpy deleted(f.widget.get(), &OPMapWidget::WPDeleted);
        f.widget->DeleteAllWaypoints();
        // The bulk delete sends no WPDeleted at all, unlike DeleteWaypoint, which sends one per
        // call.
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(WayPointItem::NextNumber(), 0);
        // Scanning the map's children by type shows that the items are gone from the scene, not
        // only that the counter is reset.
        for (QGraphicsItem *child : f.map()->childItems())
            QVERIFY(child->type() != WayPointItem::Type);
        QCOMPARE(f.widget->CreateWaypoint()->Number(), 0);
    }

    void tooltip()
    {
        MapFixture f;
        QVERIFY(f.start());
        // The two waypoints made first give the one under test the number 2.
        f.widget->CreateWaypoint(near(0), 0);
        f.widget->CreateWaypoint(near(1), 0);
        WayPointItem *w = f.widget->CreateWaypoint(PointLatLng(47.123456, 8.5), 120, QStringLiteral("x"));
        w->SetHeading(270);
        // The exact format: coordinate with six decimals and three spaces between latitude and
        // longitude, altitude with no decimals when it is whole, and no newline after the heading
        // line.
        QCOMPARE(w->toolTip(), QStringLiteral("WayPoint Number: 2\nDescription: x\n"
                                              "Coordinate: 47.123456   8.500000\nAltitude: 120 m\nHeading: 270 deg"));
        w->SetAltitude(12.3456789);
        // The altitude is shown to six significant digits, so 12.3456789 becomes 12.3457.
        QVERIFY(w->toolTip().contains(QStringLiteral("Altitude: 12.3457 m")));
        // A description is shown as typed, placeholders and all.
        w->SetDescription(QStringLiteral("100% %5"));
        QVERIFY(w->toolTip().contains(QStringLiteral("Description: 100% %5\n")));
        // The altitude line is checked again after the description with % placeholders, so the
        // placeholders in the text cannot take the place of the altitude.
        QVERIFY(w->toolTip().contains(QStringLiteral("Altitude: 12.3457 m")));
    }

    // The host's marker picture: anchored at its bottom centre, the number
    // label 18 px right of it.
    void geometry()
    {
        MapFixture f;
        QVERIFY(f.start());
        WayPointItem *w = f.widget->CreateWaypoint(kHome, 0);
        const QPixmap &pic = w->Picture();
        QVERIFY(!pic.isNull());
        // The picture hangs above the anchor, centred on it; with integer halving, a picture 21 px
        // wide would start at -10.
        QCOMPARE(w->boundingRect(), QRectF(-pic.width() / 2, -pic.height(), pic.width(), pic.height()));
        QCOMPARE(w->NumberText()->pos(), QPointF(18, -pic.height() / 2 - 2));
        // The label background is the text's rectangle widened 2 px on the left and 1 px on the
        // right.
        QCOMPARE(w->NumberBack()->rect(), w->NumberText()->boundingRect().adjusted(-2, 0, 1, 0));
        // The coordinate text stays hidden until a drag starts, as dragByMouse shows.
        QVERIFY(!w->CoordText()->isVisible());
        w->SetShowNumber(false);
        // Turning the number off removes the label item, so NumberText returns null; turning it on
        // makes a new label with the current number.
        QVERIFY(!w->NumberText());
        w->SetShowNumber(true);
        QCOMPARE(w->NumberText()->text(), QStringLiteral("0"));
        const core::Point at = f.map()->LatLngToItem(kHome);
        // The item's position is its coordinate in the map item's pixel space.
        QCOMPARE(w->pos(), QPointF(at.X, at.Y));
    }

    void reached()
    {
        MapFixture f;
        QVERIFY(f.start());
        // The vehicle item is shown before it is fetched and spied on.
        f.widget->ShowVehicle(true);
        mapcontrol::UAVItem *vehicle = f.widget->Vehicle();
        WayPointItem *w = f.widget->CreateWaypoint(kHome, 0);
        QSignalSpy reachedSpy(vehicle, &mapcontrol::UAVItem::UAVReachedWayPoint);
        QSignalSpy values(w, &WayPointItem::WPValuesChanged);
        // 100 m straight above: not reached.
        vehicle->UpdatePosition(OPMapWidget::DestinationPoint(kHome, 0, 1), 100, Qt::red);
        vehicle->UpdatePosition(kHome, 100, Qt::red);
        QCOMPARE(reachedSpy.count(), 0);
        QVERIFY(!w->Reached());
        // 99.9 m away on the ground: reached, at every update while near.
        vehicle->UpdatePosition(OPMapWidget::DestinationPoint(kHome, 90, 0.0999), 0, Qt::red);
        QCOMPARE(reachedSpy.count(), 1);
        QVERIFY(w->Reached());
        // The signal carries the waypoint's number, then the item itself.
        QCOMPARE(reachedSpy.first().at(0).toInt(), 0);
        QCOMPARE(reachedSpy.first().at(1).value<WayPointItem *>(), w);
        vehicle->UpdatePosition(OPMapWidget::DestinationPoint(kHome, 180, 0.05), 0, Qt::red);
        // A second update still inside the radius signals again, so the reached state is reported
        // on each update and not only when the vehicle enters the radius.
        QCOMPARE(reachedSpy.count(), 2);
        QVERIFY(values.count() >= 2);
        // Off: nothing is marked.
        vehicle->autoReach = false;
        vehicle->UpdatePosition(OPMapWidget::DestinationPoint(kHome, 0, 0.01), 0, Qt::red);
        QCOMPARE(reachedSpy.count(), 2);
    }

    void lineFollowsAndGoes()
    {
        MapFixture f;
        QVERIFY(f.start());
        f.show(640, 480, kHome, 15);
        WayPointItem *a = f.widget->CreateWaypoint(near(0), 0);
        WayPointItem *b = f.widget->CreateWaypoint(near(2), 0);
        // A QPointer is used because the line is expected to go away by itself when one of its
        // waypoints is deleted; the pointer becomes null instead of dangling.
        QPointer<mapcontrol::WaypointLineItem> line = new mapcontrol::WaypointLineItem(a, b, Qt::green, f.map());
        QCOMPARE(line->type(), 65542);
        QCOMPARE(line->parentItem(), f.map());
        QCOMPARE(line->pen().width(), 2);
        QCOMPARE(line->line(), QLineF(a->pos(), b->pos()));
        // Moving an endpoint updates the line's stored coordinate and its drawn segment at once,
        // without waiting for the event loop.
        a->SetCoord(near(-3));
        QCOMPARE(line->Coord1(), near(-3));
        QCOMPARE(line->line(), QLineF(a->pos(), b->pos()));
        // The map moves: the line follows its waypoints.
        const QPointF was = b->pos();
        // The zoom change moves the items on the event loop, so the new position is polled with
        // QTRY rather than read right away.
        f.widget->SetZoom(14);
        QTRY_VERIFY(b->pos() != was);
        QCOMPARE(line->line(), QLineF(a->pos(), b->pos()));
        f.widget->DeleteWaypoint(b);
        // QTRY_VERIFY keeps processing events, so the check also passes when the line is destroyed
        // on the event loop rather than inside DeleteWaypoint.
        QTRY_VERIFY(!line);
    }

    // Dragged with the mouse: after the release the waypoint's coordinate is
    // where it stands, and the last WPValuesChanged says so.
    void dragByMouse()
    {
        MapFixture f;
        QVERIFY(f.start());
        f.show(640, 480, kHome, 15);
        // The window has to be exposed before scene and viewport coordinates map to real pixels
        // and the sent events reach the item.
        QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
        WayPointItem *w = f.widget->CreateWaypoint(kHome, 0);
        const PointLatLng before = w->Coord();
        QSignalSpy values(f.widget.get(), &OPMapWidget::WPValuesChanged);
        QWidget *vp = f.widget->viewport();
        // The picture spans -height to 0 above the anchor, so -height/2 is its middle and the
        // press lands on the item and not beside it.
        const QPoint start =
            f.widget->mapFromScene(w->mapToScene(QPointF(0, -w->Picture().height() / 2)));
        // Events go straight to the viewport, where QGraphicsView receives its mouse input, and
        // they are delivered at once by sendEvent.
        auto send = [vp](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, vp->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(w->CoordText()->isVisible());
        QPoint at = start;
        for (int i = 0; i < 5; ++i) {
            // Five steps of (12, 7) add up to (60, 35), the offset checked after the release.
            at += QPoint(12, 7);
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            // Each step: the coordinate of where the item now stands.
            QCOMPARE(w->Coord(), f.map()->ItemToLatLng(int(w->pos().x()), int(w->pos().y())));
        }
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!w->CoordText()->isVisible());
        QVERIFY(w->Coord() != before);
        QCOMPARE(w->pos(), QPointF(f.map()->LatLngToItem(before).X + 60, f.map()->LatLngToItem(before).Y + 35));
        QCOMPARE(w->Coord(), f.map()->ItemToLatLng(int(w->pos().x()), int(w->pos().y())));
        // At least six emissions across the five moves and the release; only the last one's sender
        // is checked.
        QVERIFY(values.count() >= 6);
        QCOMPARE(values.last().first().value<WayPointItem *>(), w);
        // The coordinate text begins with a space.
        QVERIFY(w->CoordText()->text().startsWith(QLatin1Char(' ')));
    }
};

QTEST_MAIN(TestWaypoints)
#include "tst_waypoints.moc"
