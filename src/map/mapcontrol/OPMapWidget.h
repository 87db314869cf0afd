#pragma once

#include "Core.h"
#include "GPSItem.h"
#include "HomeItem.h"
#include "MapGraphicItem.h"
#include "MapRipper.h"
#include "MapViewConfig.h"
#include "UAVItem.h"
#include "WayPointItem.h"

#include <QGraphicsView>
#include <QMap>
#include <QPointer>

class QGraphicsSvgItem;
class QGraphicsTextItem;
class QTimer;

namespace mapcontrol {

// The tile map as a widget: a graphics view with its own scene, the loader
// core, the map view item and the overlay items. Loading starts at the first
// show and is drained when the widget is closed.
class OPMapWidget : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int MinZoom READ MinZoom WRITE SetMinZoom)
    Q_PROPERTY(bool ShowTileGridLines READ ShowTileGridLines WRITE SetShowTileGridLines)
    Q_PROPERTY(double Zoom READ ZoomTotal WRITE SetZoom)
    Q_PROPERTY(double Rotate READ Rotate WRITE SetRotate)
public:
    static constexpr int kDiagnosticsIntervalMs = 500;

    // Takes ownership of settings.
    OPMapWidget(QWidget *parent = nullptr, MapViewConfig *settings = new MapViewConfig());
    ~OPMapWidget() override;

    QSize sizeHint() const override;

    int MinZoom() const { return map->minZoom; }
    void SetMinZoom(int value) { map->minZoom = value; }
    bool ShowTileGridLines() const { return map->showTileGridLines; }
    void SetShowTileGridLines(bool value);
    double ZoomTotal() const { return map->zoomTotal(); }
    double Rotate() const { return map->MapRotation(); }
    void SetRotate(double value);

    // Draws through OpenGL where a context can be made; otherwise (the
    // offscreen platform, a display without OpenGL) on a plain viewport.
    void SetUseOpenGL(bool const &value);
    bool UseOpenGL() const { return useOpenGL; }
    int MaxZoom() const { return core->maxZoom; }
    double CurrentZoom() const { return map->zoomValue(); }
    void SetCurrentPosition(internals::PointLatLng const &point) { core->SetCurrentPosition(point); }
    internals::PointLatLng CurrentPosition() const { return core->currentPosition; }
    internals::PointLatLng MousePosition() const { return mousePosition; }

    GPSItem *AddGPSItem();
    GPSItem *AddSecondGPSItem();

    void ShowDiagnostics(bool const &value);
    void ShowCompass(bool const &value);
    void ShowVehicle(bool const &value);
    void ShowHome(bool const &value);
    void SetVehiclePicture(QString const &name);
    UAVItem *AddVehicle(int id);
    void AddVehicle(int id, UAVItem *item);
    void RemoveVehicle(int id);
    UAVItem *VehicleById(int id) const { return vehicles.value(id); }
    QGraphicsItemGroup *VehicleGroupById(int id) const { return vehicleGroups.value(id); }
    QList<UAVItem *> AllVehicles() const { return vehicles.values(); }

    // Waypoints: each one made or taken here is wired to the others (they keep
    // their numbers 0..n-1 through the widget's WPInserted, WPNumberChanged
    // and WPDeleted) and is a child of the map item.
    WayPointItem *CreateWaypoint();
    WayPointItem *CreateWaypoint(internals::PointLatLng const &coord, int const &altitude);
    WayPointItem *CreateWaypoint(internals::PointLatLng const &coord, int const &altitude,
                                 QString const &description);
    void AddWaypoint(WayPointItem *item);
    void InsertWaypoint(WayPointItem *item, int const &position);
    WayPointItem *InsertWaypoint(int const &position);
    WayPointItem *InsertWaypoint(internals::PointLatLng const &coord, int const &altitude, int const &position);
    WayPointItem *InsertWaypoint(internals::PointLatLng const &coord, int const &altitude,
                                 QString const &description, int const &position);
    void RenumberWaypoint(WayPointItem *item, int const &number);
    void DeleteWaypoint(WayPointItem *item);
    // Deletes every waypoint without a signal.
    void DeleteAllWaypoints();
    QList<WayPointItem *> SelectedWaypoints();

    // The offline download started last by RipMap, while it lasts.
    MapRipper *Ripper() const { return rippers.isEmpty() ? nullptr : rippers.last().data(); }
    // The pauses RipMap gives its downloads.
    MapRipper::Timings ripTimings;

    static double InitialBearing(internals::PointLatLng const &from, internals::PointLatLng const &to);
    static internals::PointLatLng DestinationPoint(internals::PointLatLng const &from, double bearing,
                                                   double distanceKm);

    MapGraphicItem *Map() const { return map; }
    internals::Core *Core() const { return core; }
    UAVItem *Vehicle() const { return vehicle; }
    GPSItem *VehicleGps() const { return vehicleGps; }
    HomeItem *Home() const { return home; }
    QGraphicsSvgItem *Compass() const { return compass; }
    QGraphicsTextItem *DiagnosticsText() const { return diagText; }
    QTimer *DiagnosticsTimer() const { return diagTimer; }

signals:
    void zoomChanged(double zoomt, double zoom, double zoomd);
    void zoomChanged(int newZoom);
    void WPNumberChanged(int oldnumber, int newnumber, mapcontrol::WayPointItem *waypoint);
    void WPValuesChanged(mapcontrol::WayPointItem *waypoint);
    void WPReached(mapcontrol::WayPointItem *waypoint);
    void WPInserted(int number, mapcontrol::WayPointItem *waypoint);
    void WPDeleted(int number);
    void UAVReachedWayPoint(int waypointnumber, mapcontrol::WayPointItem *waypoint);
    void UAVLeftSafetyBouble(internals::PointLatLng position);
    void OnCurrentPositionChanged(internals::PointLatLng point);
    void OnTileLoadComplete();
    void OnTileLoadStart();
    void OnMapDrag();
    void OnMapZoomChanged();
    void OnMapTypeChanged(core::MapType::Types type);
    void OnEmptyTileError(int zoom, core::Point pos);
    void OnTilesStillToLoad(int number);

public slots:
    void diagRefresh();
    void SetZoom(double value) { map->SetZoom(value); }
    void SetZoom(int value) { map->SetZoom(double(value)); }
    void emitMapZoomChanged();
    // Offline download of the selected area (a window asks to begin).
    void RipMap();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ConnectWP(WayPointItem *item);
    WayPointItem *NewWaypoint(internals::PointLatLng const &coord, int altitude, QString const &description);
    GPSItem *NewGPSItem();
    UAVItem *NewVehicleItem();
    double CompassScale() const;

    MapViewConfig *settings;
    UAVItem *vehicle = nullptr;
    QMap<int, QGraphicsItemGroup *> vehicleGroups;
    GPSItem *vehicleGps = nullptr;
    HomeItem *home = nullptr;
    GPSItem *gpsItem = nullptr;
    GPSItem *secondGpsItem = nullptr;
    QMap<int, UAVItem *> vehicles;
    internals::Core *core;
    QGraphicsScene mapScene; // not "scene": that would hide QGraphicsView::scene()
    bool useOpenGL = false;
    internals::PointLatLng mousePosition;
    bool trackMouse = true;
    QGraphicsSvgItem *compass = nullptr;
    QTimer *diagTimer = nullptr;
    bool showDiagnostics = false;
    QGraphicsTextItem *diagText = nullptr;
    MapGraphicItem *map;
    // Downloads still running: cancelled and awaited before the core goes.
    QList<QPointer<MapRipper>> rippers;
};

} // namespace mapcontrol
