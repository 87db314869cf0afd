// The map view: the map item's zoom, placeholder, mouse and wheel, conversions
// and drawing; the widget's zoom, items, diagnostics and geodesy; the GPS,
// vehicle and home items with their trails. Peer: the loopback tile server.

#include "MapViewSupport.h"

#include "TrailItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsSvgItem>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace mapview;
using mapcontrol::GPSItem;
using mapcontrol::UAVItem;
using mapcontrol::UAVTrailType;

namespace {

// A clock the test moves by hand.
class HandClock : public mapcontrol::TrailClock
{
public:
    qint64 nowMs() const override { return now; }
    // Milliseconds returned by nowMs. Tests add to it between UpdatePosition calls, so the time
    // rule sees exact gaps such as 4.9 s and 5.1 s with no real waiting.
    qint64 now = 1000;
};

// Counts only the direct children of group whose type() equals type. Grandchildren are not
// visited, so pass the group that holds the items themselves, as the trail tests do with
// TrailGroup and TrailLineGroup.
int countOfType(QGraphicsItem *group, int type)
{
    int n = 0;
    for (QGraphicsItem *child : group->childItems())
        n += child->type() == type ? 1 : 0;
    return n;
}

// Delivers one synthetic mouse event straight to item, bypassing the view. The same point is used
// as item and scene position, which only holds while the item's coordinates coincide with the
// scene's; the tests send to the map item this way.
void sendMouse(QGraphicsScene *scene, QGraphicsItem *item, QEvent::Type type, const QPointF &pos,
               Qt::KeyboardModifiers modifiers, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setPos(pos);
    event.setScenePos(pos);
    event.setButton(button);
    // A release reports no button still held, as a real release of the only pressed button would,
    // while press and move report the pressed button.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setModifiers(modifiers);
    scene->sendEvent(item, &event);
}

} // namespace

// Each slot builds its own MapFixture, so no widget, tile server state or item carries over
// between tests. Most slots call start() and, where drawing matters, show() with a size, a centre
// and a zoom.
class TestMapView : public QObject
{
    Q_OBJECT

private slots:
    // ---- map view item ------------------------------------------------------
    void setZoom_data();
    void setZoom();
    void setZoomToTheCurrentValueDoesNothing();
    void placeholder_data();
    void placeholder();
    void noPlaceholderAtConstruction();
    void wheel_data();
    void wheel();
    void altSelectionIsDrawnOnly();
    void shiftSelectionZoomsToIt();
    void gridLabels();
    void conversionsRoundTrip();
    void rotationLaysOutTheItem();
    void zoomToRectTooLarge();
    // ---- what is drawn -------------------------------------------------------
    void visibleTilesAreDrawnWhereTheyBelong();
    void centreTileRotatedAndMagnified_data();
    void centreTileRotatedAndMagnified();
    void placeholderShowsTheOldViewMagnified();
    // ---- widget ---------------------------------------------------------------
    void freshWidget();
    void zoomSignalsBeforeAndAfterTheFirstShow();
    void zoomBeyondTheTiles();
    void gpsItemsMadeTwice();
    void vehicleShownTwiceAndRemoved();
    void diagnosticsOnAndOff();
    void bearingsAndDestination();
    void closingWhileTheServerHoldsEveryRequest();
    void openGLOnlyWhereAContextExists();
    // ---- items with trails ----------------------------------------------------
    void distanceRule_data();
    void distanceRule();
    void noTrail();
    void timeRule();
    void hiddenPictureKeepsItsSize();
    void noMoveUntilRefreshPos();
    void leavingTheHomeCircle();
    void trailPointTooltip();
    void followModes();
};

// ---------------------------------------------------------------------------

void TestMapView::setZoom_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("realZoom");
    QTest::addColumn<double>("digitalZoom");
    QTest::addColumn<double>("digitalScale");
    QTest::addColumn<int>("tileZoom");
    // Rows trace the split of a requested zoom. 5.5 keeps tiles of level 5 magnified by 1.5. 22.5
    // and 25 stop the tiles at 21 and carry the rest as digital zoom 1.5 and 4, with scales 3.0
    // and 5.0. 1 is raised to the minimum 2.
    QTest::newRow("5.5: magnified tiles of 5") << 5.5 << 5.5 << 0.0 << 1.5 << 5;
    QTest::newRow("22.5: beyond the tiles") << 22.5 << 21.0 << 1.5 << 3.0 << 21;
    QTest::newRow("1: below the minimum") << 1.0 << 2.0 << 0.0 << 1.0 << 2;
    QTest::newRow("17") << 17.0 << 17.0 << 0.0 << 1.0 << 17;
    QTest::newRow("25") << 25.0 << 21.0 << 4.0 << 5.0 << 21;
}

void TestMapView::setZoom()
{
    QFETCH(double, value);
    QFETCH(double, realZoom);
    QFETCH(double, digitalZoom);
    QFETCH(double, digitalScale);
    QFETCH(int, tileZoom);
    MapFixture f;
    QVERIFY(f.start());
    // No show() here: the split is checked on the started but hidden map, so no drawing or tile
    // traffic is involved.
    f.map()->SetZoom(value);
    QCOMPARE(f.map()->zoomValue(), realZoom);
    QCOMPARE(f.map()->zoomDigital(), digitalZoom);
    QCOMPARE(f.map()->DigitalScale(), digitalScale);
    QCOMPARE(f.map()->tileZoom(), tileZoom);
}

void TestMapView::setZoomToTheCurrentValueDoesNothing()
{
    MapFixture f;
    QVERIFY(f.start());
    // Set once before the spy so that only the second, repeated call is observed. Zero signals and
    // an unchanged tile zoom mean the call had no effect.
    f.map()->SetZoom(7);
    QSignalSpy zoom(f.map(), &mapcontrol::MapGraphicItem::zoomChanged);
    f.map()->SetZoom(7);
    QCOMPARE(zoom.count(), 0);
    QCOMPARE(f.map()->tileZoom(), 7);
}

void TestMapView::placeholder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("factor");
    // Factor is the magnification applied to the kept snapshot: 2 for one level in, 4 for two.
    // Three levels in, any zoom out, and a request past 21 from 21 keep no placeholder, shown as
    // factor 0.
    QTest::newRow("one level in") << 10 << 11.0 << 2;
    QTest::newRow("two levels in") << 10 << 12.0 << 4;
    QTest::newRow("three levels in") << 10 << 13.0 << 0;
    QTest::newRow("one level out") << 10 << 9.0 << 0;
    QTest::newRow("beyond 21 from 21") << 21 << 22.0 << 0;
}

void TestMapView::placeholder()
{
    QFETCH(int, from);
    QFETCH(double, to);
    QFETCH(int, factor);
    MapFixture f;
    QVERIFY(f.start());
    // Reached by a jump of more than two levels: no placeholder to start with.
    f.show(800, 600, kHome, from);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    QCOMPARE(f.map()->PlaceholderFactor(), 0);
    // While the server holds every request, no new tile arrives, so the placeholder is read in the
    // state SetZoom leaves before any reload.
    f.server.hold();
    f.map()->SetZoom(to);
    QCOMPARE(f.map()->PlaceholderFactor(), factor);
    if (factor) {
        // A snapshot at the view's own size: 4 bytes a view pixel.
        const QRectF r = f.map()->MapRect();
        // The snapshot matches MapRect in size, truncated to whole pixels.
        QCOMPARE(f.map()->PlaceholderImage().size(), QSize(int(r.width()), int(r.height())));
        QVERIFY(f.map()->PlaceholderImage().sizeInBytes() <= qint64(800 * 600 * 4));
    }
}

void TestMapView::noPlaceholderAtConstruction()
{
    // The constructor's zoom from 0 to 2 has no tile to keep.
    MapFixture f;
    QVERIFY(f.start());
    QVERIFY(f.map()->PlaceholderImage().isNull());
    QCOMPARE(f.map()->PlaceholderFactor(), 0);
    QCOMPARE(f.map()->tileZoom(), 2);
}

void TestMapView::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("change");
    // Deltas up to 8 in either direction are ignored. From 9 on, one event moves exactly one
    // level, and 120 still gives only one.
    QTest::newRow("+8") << 8 << 0.0;
    QTest::newRow("-8") << -8 << 0.0;
    QTest::newRow("+9") << 9 << 1.0;
    QTest::newRow("-9") << -9 << -1.0;
    QTest::newRow("+120") << 120 << 1.0;
}

void TestMapView::wheel()
{
    QFETCH(int, delta);
    QFETCH(double, change);
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 10);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    // At the centre of the 640 x 480 view, so where the wheel turns plays no part in the zoom
    // total being compared.
    event.setPos(QPointF(320, 240));
    event.setDelta(delta);
    f.widget->scene()->sendEvent(f.map(), &event);
    QCOMPARE(f.map()->zoomTotal(), 10 + change);
}

void TestMapView::altSelectionIsDrawnOnly()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 10);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    QGraphicsScene *scene = f.widget->scene();
    sendMouse(scene, f.map(), QEvent::GraphicsSceneMousePress, QPointF(200, 150), Qt::AltModifier);
    sendMouse(scene, f.map(), QEvent::GraphicsSceneMouseMove, QPointF(400, 300), Qt::AltModifier);
    sendMouse(scene, f.map(), QEvent::GraphicsSceneMouseRelease, QPointF(400, 300), Qt::AltModifier);
    // Alt selects without zooming, and the area is still there after the release.
    const internals::RectLatLng area = f.map()->SelectedArea();
    QVERIFY(!area.IsEmpty());
    const internals::PointLatLng a = f.map()->ItemToLatLng(200, 150);
    const internals::PointLatLng b = f.map()->ItemToLatLng(400, 300);
    // The rectangle's corner is the press point, the north-west one since the drag goes right and
    // down. Width grows eastwards, and height is the latitude lost going down to the release
    // point.
    QCOMPARE(area.Lat, a.Lat);
    QCOMPARE(area.Lng, a.Lng);
    QCOMPARE(area.WidthLng, b.Lng - a.Lng);
    QCOMPARE(area.HeightLat, a.Lat - b.Lat);
    QCOMPARE(f.map()->zoomTotal(), 10.0);
    // The selection stays drawn: a translucent fill over the tiles inside it.
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    // Both pictures are taken after loading, so the only difference between them is the selection
    // fill.
    const QImage selected = f.picture();
    f.map()->SetSelectedArea(internals::RectLatLng::Empty);
    const QImage plain = f.picture();
    // (300, 220) lies inside the dragged rectangle from (200, 150) to (400, 300) and must change;
    // (100, 100) lies outside and must not.
    QVERIFY(selected.pixel(300, 220) != plain.pixel(300, 220));
    QCOMPARE(selected.pixel(100, 100), plain.pixel(100, 100));
}

void TestMapView::shiftSelectionZoomsToIt()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 10);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    QGraphicsScene *scene = f.widget->scene();
    sendMouse(scene, f.map(), QEvent::GraphicsSceneMousePress, QPointF(280, 200), Qt::ShiftModifier);
    sendMouse(scene, f.map(), QEvent::GraphicsSceneMouseMove, QPointF(360, 280), Qt::ShiftModifier);
    // Read between move and release, because the centring after the release is compared against
    // this dragged rectangle.
    const internals::RectLatLng area = f.map()->SelectedArea();
    sendMouse(scene, f.map(), QEvent::GraphicsSceneMouseRelease, QPointF(360, 280), Qt::ShiftModifier);
    // An 80-pixel square at zoom 10 fits the 640 x 480 view from zoom 12.
    QCOMPARE(f.map()->zoomTotal(), 12.0);
    // Worked: each level doubles the square, from 80 to 160 to 320 pixels at 12, while 640 at 13
    // would exceed the 480-pixel height. The new centre must be the middle of the selection.
    const internals::PointLatLng centre = f.core()->currentPosition;
    QCOMPARE(centre.Lat, area.Lat - area.HeightLat / 2);
    QCOMPARE(centre.Lng, area.Lng + area.WidthLng / 2);
}

void TestMapView::gridLabels()
{
    // GridLabel is static. A tile equal to the second argument, the centre tile, is labelled
    // CENTER and any other TILE, with negative indices printed as they are.
    QCOMPARE(mapcontrol::MapGraphicItem::GridLabel(core::Point(5, 7), core::Point(5, 7)),
             QStringLiteral("CENTER: {5,7}"));
    QCOMPARE(mapcontrol::MapGraphicItem::GridLabel(core::Point(3, -1), core::Point(5, 7)),
             QStringLiteral("TILE: {3,-1}"));

    // Drawn: red text and white outlines on top of the tiles.
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 10);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    const QImage plain = f.picture();
    f.widget->SetShowTileGridLines(true);
    const QImage grid = f.picture();
    // Counts strongly red pixels that were not already there in the plain picture, so red in the
    // tile images themselves cannot make up the count.
    int red = 0;
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            const QRgb p = grid.pixel(x, y);
            red += (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60 && p != plain.pixel(x, y)) ? 1 : 0;
        }
    }
    // The count is printed on failure to show how far short of 50 it fell.
    QVERIFY2(red > 50, qPrintable(QString::number(red)));
}

void TestMapView::conversionsRoundTrip()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 15);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    const QList<internals::PointLatLng> points = {kHome, {47.38, 8.55}, {47.37, 8.53}};
    for (const internals::PointLatLng &p : points) {
        // LatLngToItem returns whole pixels, so the round trip loses the fraction. The bound of
        // 1.5 pixels' worth of metres at this zoom and latitude allows for that.
        const core::Point item = f.map()->LatLngToItem(p);
        const internals::PointLatLng back = f.map()->ItemToLatLng(item.X, item.Y);
        const double metres = internals::DistanceKm(p, back) * 1000;
        const double perPixel = f.core()->projection->MetersPerPixel(15, p.Lat);
        QVERIFY2(metres <= 1.5 * perPixel, qPrintable(QString::number(metres)));
    }
}

void TestMapView::rotationLaysOutTheItem()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(400, 300, kHome, 10);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    // Unrotated, the map item fills the 400 x 300 view exactly.
    QCOMPARE(f.map()->MapRect().size(), QSizeF(400, 300));
    // At 90 degrees the item swaps to 300 x 400 so that, turned, it still covers the view, and the
    // core's view rectangle follows the same size.
    f.widget->SetRotate(90);
    QCOMPARE(f.map()->rotation(), 90.0);
    QVERIFY(std::fabs(f.map()->MapRect().width() - 300) < 1e-3);
    QVERIFY(std::fabs(f.map()->MapRect().height() - 400) < 1e-3);
    QCOMPARE(f.core()->viewRect, internals::PixelRect(0, 0, 300, 400));
    f.widget->SetRotate(45);
    // At 45 degrees a square covers the turned view: each side is (400 + 300) times sqrt(0.5),
    // about 494.97.
    const double side = (400 + 300) * std::sqrt(0.5);
    QVERIFY(std::fabs(f.map()->MapRect().width() - side) < 1e-2);
    QVERIFY(std::fabs(f.map()->MapRect().height() - side) < 1e-2);
}

void TestMapView::zoomToRectTooLarge()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(400, 300, kHome, 10);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    const internals::PointLatLng before = f.core()->currentPosition;
    // The rectangle spans 340 degrees of longitude and 160 of latitude. The call must return false
    // and leave both zoom and centre as they were.
    QVERIFY(!f.map()->ZoomToRect(internals::RectLatLng(80, -170, 340, 160)));
    QCOMPARE(f.map()->zoomTotal(), 10.0);
    QCOMPARE(f.core()->currentPosition, before);
}

// ---------------------------------------------------------------------------

void TestMapView::visibleTilesAreDrawnWhereTheyBelong()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(900, 700, kHome, 12);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    const QImage picture = f.picture();
    int checked = 0;
    // Each visible tile's centre pixel must decode to the layer, indices and zoom the loopback
    // server painted for it; only the low eight bits of each index are compared.
    for (const core::Point &t : f.core()->VisibleTiles()) {
        const QPoint c = f.tileCentre(t);
        // Tiles only partly on screen may have their centre outside the picture; those are skipped
        // rather than failed.
        if (!picture.rect().contains(c))
            continue;
        const SimTileServer::TileId id = SimTileServer::decodePixel(picture.pixel(c));
        QVERIFY(id.valid);
        QCOMPARE(id.layer, int(SimTileServer::kSatelliteLayer));
        QCOMPARE(id.x, t.X & 0xFF);
        QCOMPARE(id.y, t.Y & 0xFF);
        QCOMPARE(id.zoom, f.core()->Zoom());
        ++checked;
    }
    // Guards against a loop that checks too little: at least six tiles must have been verified.
    QVERIFY(checked >= 6);
}

void TestMapView::centreTileRotatedAndMagnified_data()
{
    QTest::addColumn<double>("rotate");
    QTest::addColumn<double>("zoom");
    // Two cases: a turned view, and a fractional zoom drawn with magnified tiles. In both, the
    // pixel at the view centre (400, 300) must still come from the tile under currentPosition.
    QTest::newRow("Rotate 90") << 90.0 << 12.0;
    QTest::newRow("SetZoom(5.5)") << 0.0 << 5.5;
}

void TestMapView::centreTileRotatedAndMagnified()
{
    QFETCH(double, rotate);
    QFETCH(double, zoom);
    MapFixture f;
    QVERIFY(f.start());
    f.show(800, 600, kHome, zoom);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    // Rotation 0 in the second row leaves the view unturned.
    f.widget->SetRotate(rotate);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    const QImage picture = f.picture();
    const core::Point t = tileOf(f.core(), f.core()->currentPosition, f.core()->Zoom());
    const SimTileServer::TileId id = SimTileServer::decodePixel(picture.pixel(400, 300));
    QVERIFY(id.valid);
    QCOMPARE(id.x, t.X & 0xFF);
    QCOMPARE(id.y, t.Y & 0xFF);
    // int(zoom) is the tile level, so 5.5 draws tiles of level 5.
    QCOMPARE(id.zoom, int(zoom));
}

void TestMapView::placeholderShowsTheOldViewMagnified()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(800, 600, kHome, 12);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    const QPoint centre(400, 300);
    // Positions are taken at zoom 12 before the switch, so their tiles at level 12 say what the
    // old view showed there.
    const internals::PointLatLng atCentre = f.map()->ItemToLatLng(centre.x(), centre.y());
    const internals::PointLatLng eastOfCentre = f.map()->ItemToLatLng(centre.x() + 60, centre.y());
    // Holding the server leaves zoom 13 without tiles, so only the magnified snapshot is drawn;
    // the empty grid confirms that no new tile has arrived.
    f.server.hold();
    f.map()->SetZoom(13);
    QCOMPARE(f.core()->Grid().Count(), 0);
    const QImage picture = f.picture();
    // The old centre tile lies under the centre; 120 pixels east shows what
    // was 60 pixels east before: the old view twice as large.
    const core::Point oldCentre = tileOf(f.core(), atCentre, 12);
    const core::Point oldEast = tileOf(f.core(), eastOfCentre, 12);
    const SimTileServer::TileId a = SimTileServer::decodePixel(picture.pixel(centre));
    const SimTileServer::TileId b = SimTileServer::decodePixel(picture.pixel(centre + QPoint(120, 0)));
    QVERIFY(a.valid && b.valid);
    QCOMPARE(a.zoom, 12);
    QCOMPARE(a.x, oldCentre.X & 0xFF);
    QCOMPARE(a.y, oldCentre.Y & 0xFF);
    QCOMPARE(b.zoom, 12);
    QCOMPARE(b.x, oldEast.X & 0xFF);
    // Once the server is released, tiles of level 13 replace the snapshot under the centre.
    f.server.release();
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    const SimTileServer::TileId fresh = SimTileServer::decodePixel(f.picture().pixel(centre));
    QCOMPARE(fresh.zoom, 13);
}

// ---------------------------------------------------------------------------

void TestMapView::freshWidget()
{
    MapFixture f;
    QVERIFY(f.start());
    // Defaults before any show: zoom range 2 to 21, starting zoom 2, and a 1024 square size hint.
    // The compass item exists but has an empty bounding rect, and diagnostics start off, with no
    // timer.
    QCOMPARE(f.widget->MinZoom(), 2);
    QCOMPARE(f.widget->MaxZoom(), 21);
    QCOMPARE(f.widget->CurrentZoom(), 2.0);
    QCOMPARE(f.widget->sizeHint(), QSize(1024, 1024));
    QVERIFY(f.widget->Compass());
    QVERIFY(f.widget->Compass()->boundingRect().isEmpty());
    QVERIFY(!f.widget->DiagnosticsTimer());
}

void TestMapView::zoomSignalsBeforeAndAfterTheFirstShow()
{
    MapFixture f;
    QVERIFY(f.start());
    // The two overloads of zoomChanged are spied separately: the three-value one and the
    // whole-level one.
    QSignalSpy total(f.widget.get(), QOverload<double, double, double>::of(&mapcontrol::OPMapWidget::zoomChanged));
    QSignalSpy whole(f.widget.get(), QOverload<int>::of(&mapcontrol::OPMapWidget::zoomChanged));
    f.widget->SetZoom(9);
    // Before the first show only the three-value signal fires; the whole-level one stays silent.
    QCOMPARE(total.count(), 1);
    QCOMPARE(whole.count(), 0);
    f.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    total.clear();
    f.widget->SetZoom(17);
    QCOMPARE(total.count(), 1);
    // For 17, inside the tile range, the arguments are 17, 17 and 0.
    QCOMPARE(total.first(), (QList<QVariant>{17.0, 17.0, 0.0}));
    QCOMPARE(whole.count(), 1);
    QCOMPARE(whole.first().first().toInt(), 17);
}

void TestMapView::zoomBeyondTheTiles()
{
    MapFixture f;
    QVERIFY(f.start());
    // Set through the Qt property rather than SetZoom. The property returns the 25 asked for,
    // while CurrentZoom stops at 21 and the rest shows as a digital scale of 5.
    f.widget->setProperty("Zoom", 25.0);
    QCOMPARE(f.widget->CurrentZoom(), 21.0);
    QCOMPARE(f.widget->property("Zoom").toDouble(), 25.0);
    QCOMPARE(f.map()->DigitalScale(), 5.0);
}

void TestMapView::gpsItemsMadeTwice()
{
    MapFixture f;
    QVERIFY(f.start());
    // Each call makes a new item, parented to the map item, with a 40 x 40 picture.
    GPSItem *a = f.widget->AddGPSItem();
    GPSItem *b = f.widget->AddGPSItem();
    QVERIFY(a && b && a != b);
    QCOMPARE(a->parentItem(), f.map());
    QCOMPARE(b->parentItem(), f.map());
    QCOMPARE(a->type(), 65541);
    QCOMPARE(a->Picture().size(), QSize(40, 40));
}

void TestMapView::vehicleShownTwiceAndRemoved()
{
    MapFixture f;
    QVERIFY(f.start());
    f.widget->ShowVehicle(true);
    UAVItem *vehicle = f.widget->Vehicle();
    GPSItem *gps = f.widget->VehicleGps();
    QVERIFY(vehicle && gps);
    // A second ShowVehicle(true) keeps the same vehicle and GPS items and adds no second vehicle
    // child.
    f.widget->ShowVehicle(true);
    QCOMPARE(f.widget->Vehicle(), vehicle);
    QCOMPARE(f.widget->VehicleGps(), gps);
    int vehicles = 0;
    for (QGraphicsItem *child : f.map()->childItems())
        vehicles += child->type() == UAVItem::Type ? 1 : 0;
    QCOMPARE(vehicles, 1);
    // Hiding removes both items from the map item's children and clears both accessors to null.
    f.widget->ShowVehicle(false);
    QVERIFY(!f.widget->Vehicle());
    QVERIFY(!f.widget->VehicleGps());
    for (QGraphicsItem *child : f.map()->childItems())
        QVERIFY(child->type() != UAVItem::Type && child->type() != GPSItem::Type);

    // A vehicle added by id is found through VehicleById and has a group; after removal the id
    // finds nothing.
    UAVItem *one = f.widget->AddVehicle(1);
    QCOMPARE(f.widget->VehicleById(1), one);
    QVERIFY(f.widget->VehicleGroupById(1));
    f.widget->RemoveVehicle(1);
    QVERIFY(!f.widget->VehicleById(1));
    // Removing an id that was never added is called to check that it is tolerated.
    f.widget->RemoveVehicle(7);
}

void TestMapView::diagnosticsOnAndOff()
{
    MapFixture f;
    QVERIFY(f.start());
    f.widget->ShowDiagnostics(true);
    // QPointer turns null when the timer object is destroyed, which is how the test sees it
    // replaced.
    QPointer<QTimer> first = f.widget->DiagnosticsTimer();
    QVERIFY(first && first->isActive());
    QCOMPARE(first->interval(), mapcontrol::OPMapWidget::kDiagnosticsIntervalMs);
    // Switched on twice: the timer is replaced, never two running.
    f.widget->ShowDiagnostics(true);
    QVERIFY(first.isNull());
    QVERIFY(f.widget->DiagnosticsTimer()->isActive());
    // The text item is waited for with QTRY, since it may not be there right away.
    QTRY_VERIFY(f.widget->DiagnosticsText());
    // Network errors must be 0 with the loopback server answering; the other counters are only
    // checked for presence.
    QVERIFY(f.widget->DiagnosticsText()->toPlainText().startsWith(QStringLiteral("Network errors:0\nEmpty Tiles:")));
    QVERIFY(f.widget->DiagnosticsText()->toPlainText().contains(QStringLiteral("TilesFromDB:")));
    // Switched off, both the text and the timer are gone.
    f.widget->ShowDiagnostics(false);
    QVERIFY(!f.widget->DiagnosticsText());
    QVERIFY(!f.widget->DiagnosticsTimer());
}

void TestMapView::bearingsAndDestination()
{
    using mapcontrol::OPMapWidget;
    // Bearings are in degrees clockwise from north: due east is 90, due north 0, and due west 270
    // rather than -90, the last compared with a tolerance.
    QCOMPARE(OPMapWidget::InitialBearing({0, 0}, {0, 1}), 90.0);
    QCOMPARE(OPMapWidget::InitialBearing({0, 0}, {1, 0}), 0.0);
    QVERIFY(std::fabs(OPMapWidget::InitialBearing({0, 0}, {0, -1}) - 270) < 1e-9);
    // 6371 * pi / 180 km is one degree of arc on a 6371 km sphere, so going 90 degrees from (0, 0)
    // must end at (0, 1).
    const internals::PointLatLng d = OPMapWidget::DestinationPoint({0, 0}, 90, 6371 * M_PI / 180);
    QVERIFY(std::fabs(d.Lat) < 1e-12);
    QVERIFY(std::fabs(d.Lng - 1) < 1e-12);
}

void TestMapView::closingWhileTheServerHoldsEveryRequest()
{
    MapFixture f;
    // A held fetch ends at the engine's time limit.
    QVERIFY(f.start(300));
    // Holding before show keeps the first tile fetches in flight when the window closes.
    f.server.hold();
    f.show(640, 480, kHome, 11);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    QTRY_VERIFY(f.server.inFlight() > 0);
    f.widget->close();
    // Requests seen so far. The count after release and a wait must not grow, and the core's queue
    // must be empty, so closing stops new fetches.
    const int seen = tileRequests(f.server);
    f.server.release();
    // 800 ms outlasts the 300 given to start, so the held fetches have ended by now.
    QTest::qWait(800);
    QCOMPARE(tileRequests(f.server), seen);
    QCOMPARE(f.core()->QueuedRequests(), 0);
}

void TestMapView::openGLOnlyWhereAContextExists()
{
    // Offscreen there is no OpenGL: a plain viewport, and the map still draws.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("checks the offscreen platform");
    MapFixture f;
    QVERIFY(f.start());
    // Asked for OpenGL without a context, the widget refuses it and keeps a plain viewport.
    f.widget->SetUseOpenGL(true);
    QVERIFY(!f.widget->UseOpenGL());
    QVERIFY(f.widget->viewport());
    f.show(400, 300, kHome, 10);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
    // The pixel at the view centre still decodes to a tile id, so the map draws without OpenGL.
    QVERIFY(SimTileServer::decodePixel(f.picture().pixel(200, 150)).valid);
}

// ---------------------------------------------------------------------------

void TestMapView::distanceRule_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<QVector<QPointF>>("positions"); // (lat, lng)
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("segments");
    // Steps of 0.0001 degree of latitude, about 11 m each.
    const QVector<QPointF> walk = {{47.0, 8.0}, {47.0001, 8.0}, {47.0002, 8.0}, {47.0003, 8.0}};
    QTest::newRow("distance 0: every new position") << 0 << walk << 4 << 3;
    QTest::newRow("distance 0: a repeated position adds nothing")
        << 0 << QVector<QPointF>{{47.0, 8.0}, {47.0, 8.0}, {47.0001, 8.0}, {47.0001, 8.0}} << 2 << 1;
    // 11 m steps against 20 m: the first (from no position), then every other.
    QTest::newRow("distance 20 m") << 20 << walk << 2 << 1;
}

void TestMapView::distanceRule()
{
    QFETCH(int, distance);
    // Each QPointF carries latitude in x and longitude in y.
    QFETCH(QVector<QPointF>, positions);
    QFETCH(int, points);
    QFETCH(int, segments);
    MapFixture f;
    QVERIFY(f.start());
    GPSItem *gps = f.widget->AddGPSItem();
    // Set before any position, so every update below is judged against the same distance.
    gps->trailDistance = distance;
    for (const QPointF &p : positions)
        gps->UpdatePosition(internals::PointLatLng(p.x(), p.y()), 10);
    QCOMPARE(countOfType(gps->TrailGroup(), mapcontrol::TrailItem::Type), points);
    // Segments join consecutive trail points; each row expects one segment fewer than points.
    QCOMPARE(countOfType(gps->TrailLineGroup(), mapcontrol::TrailLineItem::Type), segments);
}

void TestMapView::noTrail()
{
    MapFixture f;
    QVERIFY(f.start());
    GPSItem *gps = f.widget->AddGPSItem();
    // With no trail the item still moves to each new position, but neither group gets a child.
    gps->SetTrailMode(UAVTrailType::NoTrail);
    gps->UpdatePosition({47.0, 8.0}, 10);
    gps->UpdatePosition({47.1, 8.1}, 10);
    QCOMPARE(gps->Coord(), internals::PointLatLng(47.1, 8.1));
    QCOMPARE(gps->TrailGroup()->childItems().size(), 0);
    QCOMPARE(gps->TrailLineGroup()->childItems().size(), 0);
}

void TestMapView::timeRule()
{
    MapFixture f;
    QVERIFY(f.start());
    HandClock clock;
    GPSItem *gps = f.widget->AddGPSItem();
    gps->SetTrailClock(&clock);
    gps->SetTrailMode(UAVTrailType::ByTimeElapsed);
    // Worked: 4.9 s after the start gives no point, and 5.1 s gives the first. The next point
    // again needs just over 5 s since the last one, since 4.9 s is not enough, so the threshold
    // lies between the two.
    clock.now += 4900;
    gps->UpdatePosition({47.0, 8.0}, 10);
    QCOMPARE(gps->TrailGroup()->childItems().size(), 0);
    clock.now += 200; // 5.1 s since the timer started
    gps->UpdatePosition({47.001, 8.0}, 10);
    QCOMPARE(gps->TrailGroup()->childItems().size(), 1);
    // A single point has no segment; the second point adds the first one.
    QCOMPARE(gps->TrailLineGroup()->childItems().size(), 0);
    clock.now += 4900;
    gps->UpdatePosition({47.002, 8.0}, 10);
    QCOMPARE(gps->TrailGroup()->childItems().size(), 1);
    clock.now += 200;
    gps->UpdatePosition({47.003, 8.0}, 10);
    QCOMPARE(gps->TrailGroup()->childItems().size(), 2);
    QCOMPARE(gps->TrailLineGroup()->childItems().size(), 1);
}

void TestMapView::hiddenPictureKeepsItsSize()
{
    MapFixture f;
    QVERIFY(f.start());
    GPSItem *gps = f.widget->AddGPSItem();
    // The hidden picture keeps the 40 x 40 bounding rect centred on the item, so the area it
    // covers in the scene does not change.
    gps->showPicture = false;
    QCOMPARE(gps->boundingRect(), QRectF(-20, -20, 40, 40));
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The painter is moved to the image centre because the item draws around its own origin.
    QPainter painter(&image);
    painter.translate(20, 20);
    gps->paint(&painter, nullptr, nullptr);
    painter.end();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    gps->showPicture = true;
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.translate(20, 20);
    gps->paint(&painter, nullptr, nullptr);
    painter.end();
    // Shown again, the centre pixel is drawn.
    QVERIFY(qAlpha(image.pixel(20, 20)) > 0);
}

void TestMapView::noMoveUntilRefreshPos()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 14);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    GPSItem *gps = f.widget->AddGPSItem();
    // Distance 0 records each new position, so the two updates below give one segment.
    gps->trailDistance = 0;
    gps->RefreshPos();
    const QPointF before = gps->pos();
    const internals::PointLatLng a(47.378, 8.543);
    const internals::PointLatLng b(47.379, 8.545);
    gps->UpdatePosition(a, 10);
    gps->UpdatePosition(b, 10);
    // UpdatePosition moves neither the item nor the segment: the item stays where it was and the
    // segment line stays null until RefreshPos.
    QCOMPARE(gps->pos(), before);
    auto *segment = static_cast<mapcontrol::TrailLineItem *>(gps->TrailLineGroup()->childItems().first());
    QCOMPARE(segment->line(), QLineF());
    gps->RefreshPos();
    const core::Point at = f.map()->LatLngToItem(b);
    // After RefreshPos the item and both segment ends sit at the map's item coordinates for b and
    // a.
    QCOMPARE(gps->pos(), QPointF(at.X, at.Y));
    const core::Point from = f.map()->LatLngToItem(a);
    QCOMPARE(segment->line(), QLineF(from.X, from.Y, at.X, at.Y));

    // Dragged, and zoomed: the segment is drawn where the map now puts its ends.
    for (double zoom : {14.0, 15.0, 15.5}) {
        // 14.0 repeats the current zoom, which does nothing, so only the scroll acts, while 15.5
        // adds a magnified fractional level. RefreshPos is not called here: processing events must
        // bring the items up to date.
        f.map()->SetZoom(zoom);
        f.map()->ScrollBy(30, -12);
        QCoreApplication::processEvents();
        const core::Point p1 = f.map()->LatLngToItem(a);
        const core::Point p2 = f.map()->LatLngToItem(b);
        // mapToItem is used because the segment sits inside a group, so its own coordinates are
        // compared after mapping into the map item's.
        QCOMPARE(segment->mapToItem(f.map(), segment->line().p1()), QPointF(p1.X, p1.Y));
        QCOMPARE(segment->mapToItem(f.map(), segment->line().p2()), QPointF(p2.X, p2.Y));
        QCOMPARE(gps->pos(), QPointF(p2.X, p2.Y));
    }
}

void TestMapView::leavingTheHomeCircle()
{
    MapFixture f;
    QVERIFY(f.start());
    f.widget->ShowHome(true);
    mapcontrol::HomeItem *home = f.widget->Home();
    QVERIFY(home);
    QCOMPARE(home->type(), 65540);
    home->SetCoord(kHome);
    f.widget->ShowVehicle(true);
    UAVItem *vehicle = f.widget->Vehicle();
    QSignalSpy left(f.widget.get(), &mapcontrol::OPMapWidget::UAVLeftSafetyBouble);
    const internals::PointLatLng inside(47.3770, 8.5417);  // about 10 m
    const internals::PointLatLng outside(47.3900, 8.5417); // about 1.46 km
    // Inside the circle home is safe. Leaving flips safe and emits once, and a further move
    // outside emits nothing more. Coming back sets safe again without a signal, and the next exit
    // emits a second time, carrying the outside position.
    vehicle->UpdatePosition(inside, 0, Qt::red);
    QVERIFY(home->safe);
    vehicle->UpdatePosition(outside, 0, Qt::red);
    QVERIFY(!home->safe);
    QCOMPARE(left.count(), 1);
    vehicle->UpdatePosition({47.3901, 8.5417}, 0, Qt::red);
    QCOMPARE(left.count(), 1);
    vehicle->UpdatePosition(inside, 0, Qt::red);
    QVERIFY(home->safe);
    QCOMPARE(left.count(), 1);
    vehicle->UpdatePosition(outside, 0, Qt::red);
    QCOMPARE(left.count(), 2);
    QCOMPARE(left.last().first().value<internals::PointLatLng>(), outside);
}

void TestMapView::trailPointTooltip()
{
    const QDateTime before = QDateTime::currentDateTime();
    // Built without a scene or parent. The tooltip holds the position to six decimals, the
    // altitude and the creation time on three lines.
    mapcontrol::TrailItem point(internals::PointLatLng(47.123456, 8.654321), 12, QBrush(Qt::green), nullptr);
    const QStringList lines = point.toolTip().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("Position: 47.123456   8.654321"));
    QCOMPARE(lines.at(1), QStringLiteral("Altitude:12"));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("Time:")));
    // mid(5) skips "Time:" and the rest is parsed in Qt::TextDate form. Two seconds of slack cover
    // the whole-second text and the test's own run time.
    const QDateTime made = QDateTime::fromString(lines.at(2).mid(5), Qt::TextDate);
    QVERIFY(made.isValid());
    QVERIFY(std::llabs(made.secsTo(before)) <= 2);
    QCOMPARE(point.type(), 65539);
    // A 4 x 4 box centred on the point.
    QCOMPARE(point.boundingRect(), QRectF(-2, -2, 4, 4));
}

void TestMapView::followModes()
{
    MapFixture f;
    QVERIFY(f.start());
    f.show(640, 480, kHome, 12);
    QVERIFY(QTest::qWaitForWindowExposed(f.widget.get()));
    f.widget->ShowVehicle(true);
    UAVItem *vehicle = f.widget->Vehicle();

    // CenterMap: the map centre follows the vehicle and the heading turns the vehicle icon, while
    // the map stays unrotated.
    vehicle->followMode = mapcontrol::UAVMapFollowType::CenterMap;
    const internals::PointLatLng p(47.40, 8.50);
    vehicle->UpdatePosition(p, 0, Qt::red);
    QCOMPARE(f.core()->currentPosition, p);
    vehicle->UpdateHeading(30);
    QCOMPARE(vehicle->rotation(), 30.0);
    QCOMPARE(f.widget->Rotate(), 0.0);

    // CenterAndRotateMap: the map turns by minus the heading, 45 giving -45, and the vehicle keeps
    // the 30 it had, so the heading no longer turns the icon.
    vehicle->followMode = mapcontrol::UAVMapFollowType::CenterAndRotateMap;
    const internals::PointLatLng q(47.41, 8.51);
    vehicle->UpdatePosition(q, 0, Qt::red);
    QCOMPARE(f.core()->currentPosition, q);
    vehicle->UpdateHeading(45);
    QCOMPARE(f.widget->Rotate(), -45.0);
    QCOMPARE(vehicle->rotation(), 30.0);
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because
// TestMapView is declared with Q_OBJECT in this .cpp file.
QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
