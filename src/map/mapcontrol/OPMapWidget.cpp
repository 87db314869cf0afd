/*
 * Builds the map widget around one scene: the core loads tiles, the map item draws them and
 * parents the vehicle, GPS, home and waypoint items, while the compass and diagnostics text sit
 * directly in the scene above it. Core signals are re-sent as the widget's own. Loading begins in
 * showEvent, which also ties the scene rectangle (kept equal to the widget by resizeEvent) to the
 * map item's size. Waypoints keep their numbers through signals that pass through the widget to
 * every wired item.
 */
#include "OPMapWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QGLWidget>
#include <QGraphicsSvgItem>
#include <QGraphicsTextItem>
#include <QOpenGLContext>
#include <QTimer>

#include <cmath>

// Q_INIT_RESOURCE has to be called from the global namespace, hence this helper outside
// mapcontrol; the constructor calls it so the :/assets paths resolve.
static void initMapAssets()
{
    Q_INIT_RESOURCE(map_assets);
}

namespace mapcontrol {

namespace {

const QString kItemPicture = QStringLiteral(":/assets/quadTrail.png");

// Whether this platform can give an OpenGL context at all: the offscreen
// platform and displays without OpenGL cannot, and a viewport that needs one
// would draw nothing there.
bool openGLAvailable()
{
    // A throwaway context: only whether create() succeeds is kept, and the context is destroyed on
    // return.
    QOpenGLContext probe;
    return probe.create();
}

} // namespace

OPMapWidget::OPMapWidget(QWidget *parent, MapViewConfig *settings) : QGraphicsView(parent), settings(settings)
{
    initMapAssets();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The scene rectangle is the widget's size: a frame would make the view
    // smaller than the scene and bring up scroll bars.
    setFrameShape(QFrame::NoFrame);
    // The widget owns core and map and deletes both in its destructor, the map first.
    core = new internals::Core();
    map = new MapGraphicItem(core, settings);
    // Every overlay item moves at every drag step: keeping a spatial index of
    // them costs more than it saves.
    mapScene.setItemIndexMethod(QGraphicsScene::NoIndex);
    mapScene.addItem(map);
    setScene(&mapScene);
    // Around the map item as well (a resize before the item follows).
    setBackgroundBrush(MapGraphicItem::noTileBackground());
    adjustSize();

    connect(map, &MapGraphicItem::zoomChanged, this,
            QOverload<double, double, double>::of(&OPMapWidget::zoomChanged));
    connect(core, &internals::Core::OnCurrentPositionChanged, this, &OPMapWidget::OnCurrentPositionChanged);
    connect(core, &internals::Core::OnEmptyTileError, this, &OPMapWidget::OnEmptyTileError);
    connect(core, &internals::Core::OnMapDrag, this, &OPMapWidget::OnMapDrag);
    connect(core, &internals::Core::OnMapTypeChanged, this, &OPMapWidget::OnMapTypeChanged);
    connect(core, &internals::Core::OnMapZoomChanged, this, &OPMapWidget::OnMapZoomChanged);
    // The same core signal also drives the int zoomChanged, sent after the forwarded
    // OnMapZoomChanged because slots run in the order they were connected.
    connect(core, &internals::Core::OnMapZoomChanged, this, &OPMapWidget::emitMapZoomChanged);
    connect(core, &internals::Core::OnTileLoadComplete, this, &OPMapWidget::OnTileLoadComplete);
    connect(core, &internals::Core::OnTileLoadStart, this, &OPMapWidget::OnTileLoadStart);
    connect(core, &internals::Core::OnTilesStillToLoad, this, &OPMapWidget::OnTilesStillToLoad);

    // Applies the member defaults: diagnostics off, mouse tracking on so mouseMoveEvent updates
    // MousePosition without a pressed button, and a compass from the start.
    ShowDiagnostics(showDiagnostics);
    setAttribute(Qt::WA_MouseTracking, trackMouse);
    ShowCompass(true);
}

OPMapWidget::~OPMapWidget()
{
    // A download reads the core's projection between levels: it ends first,
    // after the tile under way.
    for (const QPointer<MapRipper> &ripper : qAsConst(rippers))
        delete ripper.data();
    // Deleting a child item removes it from the map, so the map's own deletion of its children
    // does not reach these a second time; delete on a null pointer does nothing.
    delete vehicle;
    delete gpsItem;
    delete secondGpsItem;
    qDeleteAll(vehicles);
    delete home;
    // The map goes before the core it reads, and takes its remaining children (waypoints, the
    // vehicle GPS item, the vehicle groups) with it.
    delete map;
    delete core;
    delete settings;
    delete diagTimer;
    // Whatever is left in the view: the compass and the diagnostics text.
    const QList<QGraphicsItem *> left = items();
    for (QGraphicsItem *item : left) {
        if (!item->parentItem())
            delete item;
    }
}

QSize OPMapWidget::sizeHint() const
{
    return map->WorldSizeHint();
}

void OPMapWidget::SetShowTileGridLines(bool value)
{
    map->showTileGridLines = value;
    map->update();
}

void OPMapWidget::SetRotate(double value)
{
    map->SetMapRotation(value);
    if (compass && compass->rotation() != value)
        compass->setRotation(value);
}

void OPMapWidget::SetUseOpenGL(bool const &value)
{
    // Reset first, so UseOpenGL reports false on every path that ends on a plain viewport.
    useOpenGL = false;
    // openGLAvailable is checked before a QGLWidget is built; one that still fails isValid is
    // deleted, and the view falls back below.
    if (value && openGLAvailable()) {
        auto *gl = new QGLWidget(QGLFormat(QGL::SampleBuffers));
        if (gl->isValid()) {
            setViewport(gl);
            useOpenGL = true;
        } else {
            delete gl;
        }
    }
    // Three outcomes: OpenGL asked for and made (viewport already set), asked for but unavailable
    // (logged, plain viewport), or not asked for (plain viewport, no log).
    if (value && !useOpenGL) {
        qDebug() << "OPMapWidget::SetUseOpenGL - no OpenGL context on this display, drawing without OpenGL";
        setViewport(new QWidget());
    } else if (!value) {
        setViewport(new QWidget());
    }
    update();
}

GPSItem *OPMapWidget::NewGPSItem()
{
    // Every vehicle and GPS item uses the same trail picture and is parented to the map item, so
    // it moves with the map and is deleted with it.
    auto *item = new GPSItem(map, this, kItemPicture);
    item->setParentItem(map);
    return item;
}

UAVItem *OPMapWidget::NewVehicleItem()
{
    auto *item = new UAVItem(map, this, kItemPicture);
    item->setParentItem(map);
    return item;
}

GPSItem *OPMapWidget::AddGPSItem()
{
    // A second call makes a new item and repoints gpsItem; the earlier one stays a child of the
    // map.
    gpsItem = NewGPSItem();
    return gpsItem;
}

GPSItem *OPMapWidget::AddSecondGPSItem()
{
    secondGpsItem = NewGPSItem();
    return secondGpsItem;
}

void OPMapWidget::ShowDiagnostics(bool const &value)
{
    showDiagnostics = value;
    if (value) {
        // A second call replaces the timer: never two refreshing one text.
        delete diagTimer;
        // The timer has no parent, so the widget deletes it itself, here or in the destructor.
        diagTimer = new QTimer();
        connect(diagTimer, &QTimer::timeout, this, &OPMapWidget::diagRefresh);
        // The text item appears only at the first timeout, 500 ms after this.
        diagTimer->start(kDiagnosticsIntervalMs);
    } else {
        delete diagText;
        diagText = nullptr;
        delete diagTimer;
        diagTimer = nullptr;
    }
}

void OPMapWidget::diagRefresh()
{
    if (showDiagnostics) {
        // Created lazily at the first tick: at (10, 100), z 3 to stay above the map, and draggable
        // by the operator.
        if (!diagText) {
            diagText = new QGraphicsTextItem();
            mapScene.addItem(diagText);
            diagText->setPos(10, 100);
            diagText->setZValue(3);
            diagText->setFlag(QGraphicsItem::ItemIsMovable, true);
            diagText->setDefaultTextColor(Qt::yellow);
        }
        const core::FetchDiagnostics d = core->ReadDiagnostics();
        diagText->setPlainText(QStringLiteral("Network errors:%1\nEmpty Tiles:%2\nTimeOuts:%3\nRunningThreads:%4\n"
                                              "TilesFromMem:%5\nTilesFromNet:%6\nTilesFromDB:%7")
                                   .arg(d.networkErrors)
                                   .arg(d.emptyTiles)
                                   .arg(d.timeOuts)
                                   .arg(d.runningThreads)
                                   .arg(d.tilesFromMem)
                                   .arg(d.tilesFromNet)
                                   .arg(d.tilesFromDB));
    } else if (diagText) {
        delete diagText;
        diagText = nullptr;
    }
}

double OPMapWidget::CompassScale() const
{
    // Grows with the widget's area: at 1000 x 600 it is 0.1 + 0.05 = 0.15; at 2000 x 1200 it is
    // 0.1 + 0.2 = 0.3.
    return 0.1 + width() * 0.05 / 1000 * height() / 600;
}

void OPMapWidget::ShowCompass(bool const &value)
{
    if (value && !compass) {
        // The station ships no compass picture: the item stays empty and
        // invisible, but turns and scales with the map all the same.
        const QString picture = QStringLiteral(":/assets/compass2.png");
        compass = QFile::exists(picture) ? new QGraphicsSvgItem(picture) : new QGraphicsSvgItem();
        compass->setScale(CompassScale());
        compass->setFlag(QGraphicsItem::ItemIsMovable, true);
        mapScene.addItem(compass);
        const QRectF b = compass->boundingRect();
        // Turning and scaling about the centre, with the position offset by half the bounds, keeps
        // the compass centred on (55, 55) at any scale or rotation.
        compass->setTransformOriginPoint(b.center());
        compass->setPos(55 - b.width() / 2, 55 - b.height() / 2);
        compass->setZValue(3);
        compass->setOpacity(0.7);
    } else if (!value && compass) {
        delete compass;
        compass = nullptr;
    }
}

void OPMapWidget::ShowVehicle(bool const &value)
{
    if (value) {
        // Each part is made only when absent, so repeated calls add nothing; the vehicle's two
        // signals are re-sent as the widget's own.
        if (!vehicle) {
            vehicle = NewVehicleItem();
            connect(vehicle, &UAVItem::UAVLeftSafetyBouble, this, &OPMapWidget::UAVLeftSafetyBouble);
            connect(vehicle, &UAVItem::UAVReachedWayPoint, this, &OPMapWidget::UAVReachedWayPoint);
        }
        if (!vehicleGps)
            vehicleGps = NewGPSItem();
    } else {
        delete vehicle;
        vehicle = nullptr;
        delete vehicleGps;
        vehicleGps = nullptr;
    }
}

void OPMapWidget::ShowHome(bool const &value)
{
    if (value) {
        if (!home) {
            home = new HomeItem(map, this);
            home->setParentItem(map);
        }
    } else {
        delete home;
        home = nullptr;
    }
}

void OPMapWidget::SetVehiclePicture(QString const &name)
{
    if (vehicle)
        vehicle->SetPicture(name);
    if (vehicleGps)
        vehicleGps->SetPicture(name);
}

UAVItem *OPMapWidget::AddVehicle(int id)
{
    // Each id gets a vehicle item and an empty group, both children of the map; an id already
    // present is overwritten in both maps.
    UAVItem *item = NewVehicleItem();
    vehicles.insert(id, item);
    vehicleGroups.insert(id, new QGraphicsItemGroup(map));
    return item;
}

void OPMapWidget::AddVehicle(int id, UAVItem *item)
{
    item->setParentItem(map);
    vehicleGroups.insert(id, new QGraphicsItemGroup(map));
    vehicles.insert(id, item);
}

void OPMapWidget::RemoveVehicle(int id)
{
    // take removes the entry and returns it, so no entry is left pointing at a deleted item; an
    // unknown id does nothing.
    if (vehicles.contains(id))
        delete vehicles.take(id);
    if (vehicleGroups.contains(id))
        delete vehicleGroups.take(id);
}

WayPointItem *OPMapWidget::NewWaypoint(internals::PointLatLng const &coord, int altitude,
                                       QString const &description)
{
    return new WayPointItem(coord, altitude, map, this, description);
}

void OPMapWidget::ConnectWP(WayPointItem *item)
{
    // UniqueConnection makes wiring one item more than once harmless. WPNumberChanged runs both
    // ways: an item's renumbering reaches the widget, whose signal reaches every wired item's
    // WPRenumbered.
    connect(item, &WayPointItem::WPNumberChanged, this, &OPMapWidget::WPNumberChanged, Qt::UniqueConnection);
    connect(item, &WayPointItem::WPValuesChanged, this, &OPMapWidget::WPValuesChanged, Qt::UniqueConnection);
    connect(this, &OPMapWidget::WPInserted, item, &WayPointItem::WPInserted, Qt::UniqueConnection);
    connect(this, &OPMapWidget::WPNumberChanged, item, &WayPointItem::WPRenumbered, Qt::UniqueConnection);
    connect(this, &OPMapWidget::WPDeleted, item, &WayPointItem::WPDeleted, Qt::UniqueConnection);
}

WayPointItem *OPMapWidget::CreateWaypoint()
{
    return CreateWaypoint(core->currentPosition, 0, QString());
}

WayPointItem *OPMapWidget::CreateWaypoint(internals::PointLatLng const &coord, int const &altitude)
{
    return CreateWaypoint(coord, altitude, QString());
}

WayPointItem *OPMapWidget::CreateWaypoint(internals::PointLatLng const &coord, int const &altitude,
                                          QString const &description)
{
    // Unlike InsertWaypoint, no number is set and no WPInserted is sent.
    WayPointItem *item = NewWaypoint(coord, altitude, description);
    AddWaypoint(item);
    return item;
}

void OPMapWidget::AddWaypoint(WayPointItem *item)
{
    ConnectWP(item);
    item->setParentItem(map);
}

void OPMapWidget::InsertWaypoint(WayPointItem *item, int const &position)
{
    // Numbered before it is wired: the others move on WPInserted only.
    item->SetNumber(position);
    ConnectWP(item);
    item->setParentItem(map);
    emit WPInserted(position, item);
}

WayPointItem *OPMapWidget::InsertWaypoint(int const &position)
{
    return InsertWaypoint(core->currentPosition, 0, QString(), position);
}

WayPointItem *OPMapWidget::InsertWaypoint(internals::PointLatLng const &coord, int const &altitude,
                                          int const &position)
{
    return InsertWaypoint(coord, altitude, QString(), position);
}

WayPointItem *OPMapWidget::InsertWaypoint(internals::PointLatLng const &coord, int const &altitude,
                                          QString const &description, int const &position)
{
    WayPointItem *item = NewWaypoint(coord, altitude, description);
    InsertWaypoint(item, position);
    return item;
}

void OPMapWidget::RenumberWaypoint(WayPointItem *item, int const &number)
{
    item->SetNumber(number);
}

void OPMapWidget::DeleteWaypoint(WayPointItem *item)
{
    // Sent while the item still exists and its number can be read; the others react before the
    // delete, because direct connections run inside emit.
    emit WPDeleted(item->Number());
    delete item;
}

void OPMapWidget::DeleteAllWaypoints()
{
    // Copied before the loop because each deletion changes the map's child list; only direct
    // children of type WayPointItem::Type are deleted.
    const QList<QGraphicsItem *> children = map->childItems();
    for (QGraphicsItem *child : children) {
        if (child->type() == WayPointItem::Type)
            delete child;
    }
}

QList<WayPointItem *> OPMapWidget::SelectedWaypoints()
{
    QList<WayPointItem *> list;
    // Scans the whole scene's selection; the type() test is what the static_cast relies on.
    const QList<QGraphicsItem *> selected = mapScene.selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == WayPointItem::Type)
            list.append(static_cast<WayPointItem *>(item));
    }
    return list;
}

void OPMapWidget::RipMap()
{
    // Drops entries whose ripper has already deleted itself, so the list holds only downloads
    // still alive.
    rippers.removeAll(nullptr);
    // The ripper deletes itself when it ends; an empty or oversized area yields one that only
    // deletes itself, after which Ripper() returns null.
    rippers.append(new MapRipper(core, map->SelectedArea(), ripTimings));
}

void OPMapWidget::emitMapZoomChanged()
{
    // Truncates the zoom: 12.7 is sent as 12.
    emit zoomChanged(int(map->zoomValue()));
}

void OPMapWidget::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    // Viewport coordinates serve as scene coordinates because the scene rectangle starts at 0,0
    // and matches the frameless widget; mapFromParent of the top-level map item turns them into
    // item coordinates, truncated to whole pixels.
    const QPointF p = map->mapFromParent(QPointF(event->pos()));
    mousePosition = map->ItemToLatLng(int(p.x()), int(p.y()));
}

void OPMapWidget::resizeEvent(QResizeEvent *event)
{
    // Once showEvent has connected sceneRectChanged, this also resizes the map item to the widget.
    if (scene())
        scene()->setSceneRect(0, 0, event->size().width(), event->size().height());
    QGraphicsView::resizeEvent(event);
    if (compass)
        compass->setScale(0.1 + event->size().width() * 0.05 / 1000 * event->size().height() / 600);
}

void OPMapWidget::closeEvent(QCloseEvent *event)
{
    // Only a core started by showEvent has loads to drain; the close is accepted either way.
    if (core->started)
        core->DrainLoads();
    event->accept();
}

void OPMapWidget::showEvent(QShowEvent *event)
{
    connect(&mapScene, &QGraphicsScene::sceneRectChanged, map, QOverload<QRectF>::of(&MapGraphicItem::resize));
    // Starting here rather than in the constructor means a widget that is never shown never loads
    // tiles.
    map->Start();
    // The size the widget got before its first show (a layout, a restored
    // geometry) reached the scene before this connection existed.
    map->resize();
    QGraphicsView::showEvent(event);
}

double OPMapWidget::InitialBearing(internals::PointLatLng const &from, internals::PointLatLng const &to)
{
    // Degrees to radians (pi / 180); the result is converted back with 180 / pi.
    const double toRad = 0.017453292519943295;
    const double p1 = from.Lat * toRad;
    const double p2 = to.Lat * toRad;
    const double dl = (to.Lng - from.Lng) * toRad;
    // Initial great-circle bearing, clockwise from north. From (0,0) to (0,1): dl is 1 degree and
    // p1 = p2 = 0, so atan2(sin dl, 0) gives 90 degrees.
    const double theta = std::atan2(std::sin(dl) * std::cos(p2),
                                    std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
    // Adding 360 and the loops map atan2's -180..180 into 0..360: 90 becomes 450, then 90; due
    // north, 0, becomes 360, then 0.
    double bearing = theta * 57.29577951308232 + 360;
    while (bearing < 0)
        bearing += 360;
    while (bearing >= 360)
        bearing -= 360;
    return bearing;
}

internals::PointLatLng OPMapWidget::DestinationPoint(internals::PointLatLng const &from, double bearing,
                                                     double distanceKm)
{
    const double toRad = 0.017453292519943295;
    // Angular distance on a sphere of mean Earth radius 6371 km. From (0,0), bearing 90 and 111.19
    // km give delta near 0.01745 rad (1 degree), p2 = asin(0) = 0 and l2 = atan2(sin delta, cos
    // delta) = 1 degree, so the result is (0, 1).
    const double delta = distanceKm / 6371;
    const double beta = bearing * toRad;
    const double p1 = from.Lat * toRad;
    const double l1 = from.Lng * toRad;
    const double p2 = std::asin(std::sin(p1) * std::cos(delta) + std::cos(p1) * std::sin(delta) * std::cos(beta));
    const double l2 = l1 + std::atan2(std::sin(beta) * std::sin(delta) * std::cos(p1),
                                      std::cos(delta) - std::sin(p1) * std::sin(p2));
    // The longitude is not wrapped, so a path across 180 degrees can return a value beyond it.
    return internals::PointLatLng(p2 * 57.29577951308232, l2 * 57.29577951308232);
}

} // namespace mapcontrol
