#pragma once

#include "LogdataStorage.h"
#include "OPMapWidget.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QSharedPointer>
#include <QSlider>
#include <QVector>
#include <QWidget>

// The form of the flight map window: the map and, beside it, a vertical zoom
// slider in tenths of a zoom level.
struct LogAnalysisMapForm
{
    QGridLayout *gridLayout = nullptr;
    mapcontrol::OPMapWidget *map = nullptr;
    QSlider *zoomSlider = nullptr;

    void setupUi(QWidget *window);
};

// The flight map of the log analysis window: the loaded log's GPS path as a
// trail over map tiles (in a colour that shows on a map without tiles too,
// which then says that no tiles could be loaded), and an icon that jumps to the position and
// heading of the record selected in the analysis window's table. Everything
// comes from the store the analysis window hands over. Geometry, zoom and map
// centre survive in the settings group "LOGANALYSIS_MAP_SETTINGS", stored when
// the window goes and when the application quits with it open.
//
// Positions: the first "GPS" or "GPS_RAW_INT" type to arrive, instance 0
// where the type has instances. Fixes that are NaN, out of range or (0, 0)
// are left out wherever they stand. Coordinates the store scales are degrees
// already; an unscaled 32-bit integer field counts 1e-7 degree.
class LogAnalysisMap : public QWidget
{
    Q_OBJECT
public:
    explicit LogAnalysisMap(QWidget *parent = nullptr);
    // Stores the settings (as the application's quit does).
    ~LogAnalysisMap() override;

    void setDataStorage(QSharedPointer<LogdataStorage> storage);
    void findDataModelNames();
    void createUAVTrail();
    void updateUAVPosition(int index);

    // The sample of v (ascending global rows) for the row t: the exact match
    // met on the way of a bisection, else the last index probed.
    static int find(int t, const QVector<double> &v);

    const LogAnalysisMapForm &form() const { return ui; }
    QString latitudeName() const { return latName; }
    QString longitudeName() const { return lonName; }
    QString headingSeriesName() const { return headingName; }
    QString fixStatusName() const { return statusName; }
    // Positions the receiver did not mark as a 3D fix (or better), left out
    // of the trail, and the notice over the map that says how many.
    int positionsWithoutFix() const { return withoutFix; }
    QLabel *withoutFixNotice() const { return withoutFixLabel; }
    mapcontrol::GPSItem *trail() const { return trailItem; }
    mapcontrol::GPSItem *follower() const { return followerItem; }
    // Shown over the map while none of the tiles in view could be loaded.
    QLabel *noTilesNotice() const { return noTilesLabel; }
    // The window as shown, every pixel defined: drawn over a target filled
    // with the map's no-tile background first, opaque. A null image when
    // the window could not be grabbed.
    QImage picture();
    // The kept position samples (degrees) with their global rows, and the
    // heading samples with theirs.
    const QVector<double> &positionRows() const { return gpsX; }
    const QVector<double> &latitudes() const { return gpsLat; }
    const QVector<double> &longitudes() const { return gpsLon; }
    const QVector<double> &headingRows() const { return headingX; }
    const QVector<double> &headings() const { return heading; }

    static const QString kSettingsGroup;
    static constexpr int kDefaultZoom = 10;
    // The receiver's fix status from which a position is drawn: 3D fix.
    static constexpr int kMinimumFixStatus = 3;

public slots:
    void setMapZoom(int value);
    void setZoom(int zoom);

private:
    void restoreSettings();
    void tileLoadsEnded();
    void placeNotices();
    void storeSettings();
    // 1 when the field's values reach the series as degrees, 1e7 when they are
    // integers counting 1e-7 degree.
    double degreeDivisor(const LogdataStorage::formatEntry &format, const QString &seriesName) const;
    QString seriesName(const LogdataStorage::formatEntry &format, const QStringList &wanted) const;

    LogAnalysisMapForm ui;
    QSharedPointer<LogdataStorage> m_dataStoragePtr;
    LogdataStorage::formatEntry gpsType;
    QString latName;
    QString lonName;
    LogdataStorage::formatEntry attType;
    QString headingName;
    QString statusName;
    int withoutFix = 0;
    QLabel *withoutFixLabel = nullptr;
    // The map stays empty: the notice says the log holds no position to draw.
    void sayNoTrail();
    mapcontrol::GPSItem *trailItem = nullptr;
    mapcontrol::GPSItem *followerItem = nullptr;
    QLabel *noTilesLabel = nullptr;
    QVector<double> gpsX;
    QVector<double> gpsLat;
    QVector<double> gpsLon;
    int firstValid = 0;
    QVector<double> headingX;
    QVector<double> heading;
};
