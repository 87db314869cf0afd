/*
 * Shows a log's GPS track on a tile map beside a vertical zoom slider, with a marker that follows
 * the record the operator picks. setDataStorage hands over the store and finds the GPS and
 * attitude record types and the names of their latitude, longitude, fix status and yaw series.
 * createUAVTrail then reads those series, keeps the fixes that pass, draws the trail and puts the
 * follower at its first point, and updateUAVPosition moves the follower to the fix near a given
 * index. The slider counts tenths of a zoom level. Zoom, map centre and window geometry are
 * restored at construction and written back at destruction and when the application quits.
 */
#include "LogAnalysisMap.h"

#include "LocalStrings.h"
#include "MapGraphicItem.h"
#include "OPMaps.h"
#include "SettingsStoreFile.h"
#include "StyleGlobalConsts.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QPainter>
#include <QSettings>

#include <cmath>

const QString LogAnalysisMap::kSettingsGroup = QStringLiteral("LOGANALYSIS_MAP_SETTINGS");

namespace {

const QString kGeometryKey = QStringLiteral("GEOMETRY");
const QString kZoomKey = QStringLiteral("ZOOM");
const QString kLatitudeKey = QStringLiteral("MAP_POSITION_LAT");
const QString kLongitudeKey = QStringLiteral("MAP_POSITION_LON");
// Every call of this window passes the same altitude: the log's own is not shown.
const int kAltitude = 10;
// The size used when no usable geometry is stored.
const QSize kDefaultSize(640, 300);

// Rejects NaN and infinite values, values off the earth's ranges, and the exact (0, 0) that a
// receiver with no fix reports.
bool validFix(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180
           && !(lat == 0 && lon == 0);
}

} // namespace

// Builds the form in code. The map fills the stretching first cell, and the slider stands to its
// right across two rows. The slider's maximum of 600 here is replaced by the constructor.
void LogAnalysisMapForm::setupUi(QWidget *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("LogAnalysisMap"));
    window->resize(kDefaultSize);
    window->setWindowTitle(QStringLiteral("Form"));
    gridLayout = new QGridLayout(window);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(3);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    map = new mapcontrol::OPMapWidget(window, new mapcontrol::MapViewConfig());
    map->setObjectName(QStringLiteral("map"));
    gridLayout->addWidget(map, 0, 0, 1, 1);
    zoomSlider = new QSlider(window);
    zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    zoomSlider->setMaximum(600);
    zoomSlider->setPageStep(5);
    zoomSlider->setOrientation(Qt::Vertical);
    zoomSlider->setTickPosition(QSlider::TicksBelow);
    zoomSlider->setTickInterval(0);
    gridLayout->addWidget(zoomSlider, 0, 1, 2, 1);
    gridLayout->setRowStretch(0, 100);
}

LogAnalysisMap::LogAnalysisMap(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);
    // Slider range and value are the map's zoom levels times ten; a fractional zoom loses its
    // fraction here.
    ui.zoomSlider->setMinimum(ui.map->Map()->minZoom * 10);
    ui.zoomSlider->setMaximum(ui.map->Core()->maxZoom * 10);
    ui.zoomSlider->setValue(int(ui.map->Map()->zoomValue()) * 10);
    // Both connections are made before restoreSettings, so the zoom it restores reaches the slider
    // and the map alike.
    connect(ui.zoomSlider, &QSlider::valueChanged, this, &LogAnalysisMap::setMapZoom);
    connect(ui.map, QOverload<int>::of(&mapcontrol::OPMapWidget::zoomChanged), this, &LogAnalysisMap::setZoom);
    restoreSettings();
    // The notice lies over the map at its top left and stays hidden until a round of tile loads
    // ends with no tile loaded.
    noTilesLabel = new QLabel(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("flightMapNoTiles")),
                              ui.map);
    noTilesLabel->setObjectName(QStringLiteral("noTilesNotice"));
    noTilesLabel->setTextFormat(Qt::PlainText);
    noTilesLabel->setWordWrap(true);
    noTilesLabel->setMargin(6);
    const StyleGlobalConsts *style = StyleGlobalConsts::getInstance();
    noTilesLabel->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border: 1px solid %2;")
                                    .arg(style->whiteColor(), style->darkGrayColor()));
    noTilesLabel->move(8, 8);
    noTilesLabel->setFixedWidth(360);
    noTilesLabel->hide();
    // Takes the same look as the tile notice; placeNotices puts it below that notice whenever both
    // are shown.
    withoutFixLabel = new QLabel(ui.map);
    withoutFixLabel->setObjectName(QStringLiteral("withoutFixNotice"));
    withoutFixLabel->setTextFormat(Qt::PlainText);
    withoutFixLabel->setWordWrap(true);
    withoutFixLabel->setMargin(6);
    withoutFixLabel->setStyleSheet(noTilesLabel->styleSheet());
    withoutFixLabel->setFixedWidth(360);
    withoutFixLabel->move(8, 8);
    withoutFixLabel->hide();
    // Each completed round of tile loads checks again whether any visible tile arrived.
    connect(ui.map, &mapcontrol::OPMapWidget::OnTileLoadComplete, this, &LogAnalysisMap::tileLoadsEnded);
    // Quitting (SIGTERM and SIGINT end the event loop too) leaves this window
    // open and never destroys it, so the destructor alone would store nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LogAnalysisMap::storeSettings);
    ui.map->SetUseOpenGL(true);
    qDebug() << "LogAnalysisMap::LogAnalysisMap - CTOR";
}

// Returns a null image when the grab is empty or the painter cannot open the image; otherwise the
// image keeps the grab's device pixel ratio.
QImage LogAnalysisMap::picture()
{
    const QPixmap grabbed = grab();
    const QSize size = grabbed.size();
    if (grabbed.isNull() || size.isEmpty())
        return QImage();
    // Opaque, so that a pixel the viewport left with no colour (an OpenGL
    // buffer never cleared, a transparent corner) reads as the background.
    QImage out(size, QImage::Format_RGB32);
    out.setDevicePixelRatio(grabbed.devicePixelRatio());
    // Filled with the map's own no-tile background before the grab is drawn over it.
    out.fill(mapcontrol::MapGraphicItem::noTileBackground());
    QPainter painter(&out);
    if (!painter.isActive())
        return QImage();
    painter.drawPixmap(0, 0, grabbed);
    return out;
}

LogAnalysisMap::~LogAnalysisMap()
{
    qDebug() << "LogAnalysisMap::~LogAnalysisMap - DTOR";
    storeSettings();
}

// A missing or unreadable geometry leaves the default size. A stored zoom that is not a number or
// lies outside the map's limits falls back to kDefaultZoom and is logged, but a zoom that was
// never stored falls back without a log.
void LogAnalysisMap::restoreSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    if (!restoreGeometry(settings.value(kGeometryKey).toByteArray()))
        resize(kDefaultSize);

    bool ok = false;
    int zoom = settings.value(kZoomKey, kDefaultZoom).toInt(&ok);
    if (!ok || zoom < ui.map->MinZoom() || zoom > ui.map->MaxZoom()) {
        if (settings.contains(kZoomKey))
            qDebug() << "LogAnalysisMap: stored zoom out of range, using" << kDefaultZoom;
        zoom = kDefaultZoom;
    }
    ui.map->SetZoom(zoom);
    ui.zoomSlider->setValue(zoom * 10);

    // A damaged or foreign value must not put the map off the earth.
    double lat = settings.value(kLatitudeKey, 0.0).toDouble(&ok);
    if (!ok || !std::isfinite(lat) || std::fabs(lat) > 90)
        lat = 0;
    double lon = settings.value(kLongitudeKey, 0.0).toDouble(&ok);
    if (!ok || !std::isfinite(lon) || std::fabs(lon) > 180)
        lon = 0;
    // Each coordinate falls back to 0 on its own, so a good latitude survives a bad longitude.
    ui.map->Core()->SetCurrentPosition(internals::PointLatLng(lat, lon));
    settings.endGroup();
}

// The centre is read before the settings are opened. The zoom is stored in whole levels, since the
// slider's tenths are cut by integer division: a value of 147 is stored as 14.
void LogAnalysisMap::storeSettings()
{
    const internals::PointLatLng centre = ui.map->Core()->currentPosition;
    storefile::changeSettings([&](QSettings &settings) {
        settings.beginGroup(kSettingsGroup);
        settings.setValue(kGeometryKey, saveGeometry());
        settings.setValue(kZoomKey, ui.zoomSlider->value() / 10);
        settings.setValue(kLatitudeKey, centre.Lat);
        settings.setValue(kLongitudeKey, centre.Lng);
        settings.endGroup();
    });
}

// The fix notice goes 4 px below the tile notice when that notice shows, else at y 8. For example,
// a tile notice at y 8 and 40 px tall has bottom() 47, so the fix notice moves to y 51.
void LogAnalysisMap::placeNotices()
{
    // One under the other, never over each other.
    const int top = noTilesLabel->isVisible() ? noTilesLabel->geometry().bottom() + 4 : 8;
    withoutFixLabel->move(8, top);
}

void LogAnalysisMap::tileLoadsEnded()
{
    internals::Core *core = ui.map->Core();
    bool anyLoaded = false;
    // One loaded tile anywhere in view is enough to hide the notice.
    for (const core::Point &at : core->VisibleTiles()) {
        const auto tile = core->Grid().TileAt(at);
        if (tile && tile->IsLoaded()) {
            anyLoaded = true;
            break;
        }
    }
    noTilesLabel->setVisible(!anyLoaded);
    if (!anyLoaded) {
        // A server that answered is there: only its tiles were not usable.
        const core::FetchDiagnostics fetched = core::OPMaps::Instance()->ReadDiagnostics();
        LocalStrings *strings = LocalStrings::getInstance();
        noTilesLabel->setText(fetched.lastFailureAnswered
                                  ? strings->getLocalTextValue(QStringLiteral("flightMapTilesRefused"))
                                        .arg(fetched.lastFailure)
                                  : strings->getLocalTextValue(QStringLiteral("flightMapNoTiles")));
        noTilesLabel->adjustSize();
        // Above the map's view, which may have been replaced since.
        noTilesLabel->raise();
    }
    placeNotices();
}

// Only the series names are derived again here; a trail already drawn stays until createUAVTrail
// runs.
void LogAnalysisMap::setDataStorage(QSharedPointer<LogdataStorage> storage)
{
    m_dataStoragePtr = storage;
    findDataModelNames();
}

// Builds a path from the type name, then the instance field with ":0." when the unit ids mark one
// with '#', then each label that matches a wanted name regardless of case, in format order. For
// example, labels TimeUS, I, Lat with '#' at position 1 give GPS.I:0.Lat. When nothing matches,
// the name ends in the dot.
QString LogAnalysisMap::seriesName(const LogdataStorage::formatEntry &format, const QStringList &wanted) const
{
    QString name = format.name + QLatin1Char('.');
    // A type with instances (several receivers) takes instance 0 only.
    const QByteArray unitIds = m_dataStoragePtr->formatUnitIds(format.typeId).second;
    const int instance = unitIds.indexOf('#');
    if (instance >= 0 && instance < format.labels.size())
        name += format.labels.at(instance) + QStringLiteral(":0.");
    for (const QString &label : format.labels) {
        for (const QString &w : wanted) {
            if (label.compare(w, Qt::CaseInsensitive) == 0)
                name += label;
        }
    }
    return name;
}

// A format with length 0 counts as "not found". Only the first GPS or GPS_RAW_INT type and the
// first ATT or ATTITUDE type are taken. Without a GPS type every name stays empty and
// createUAVTrail shows no trail; without an attitude type only the heading is left out.
void LogAnalysisMap::findDataModelNames()
{
    if (!m_dataStoragePtr) {
        qDebug() << "LogAnalysisMap: m_dataStoragePtr is not set. Can not create UAV trail!";
        return;
    }
    // A store handed over again is looked at afresh.
    gpsType = LogdataStorage::formatEntry();
    attType = LogdataStorage::formatEntry();
    latName.clear();
    lonName.clear();
    headingName.clear();
    statusName.clear();
    const QVector<LogdataStorage::formatEntry> formats = m_dataStoragePtr->messageFormats();
    for (const LogdataStorage::formatEntry &f : formats) {
        if (gpsType.length == 0 && (f.name == QLatin1String("GPS") || f.name == QLatin1String("GPS_RAW_INT")))
            gpsType = f;
        if (attType.length == 0 && (f.name == QLatin1String("ATT") || f.name == QLatin1String("ATTITUDE")))
            attType = f;
        if (gpsType.length != 0 && attType.length != 0)
            break;
    }
    if (gpsType.length == 0) {
        qDebug() << "LogAnalysisMap: No GPS data found. Can't create trail.";
        return;
    }
    if (attType.length == 0)
        qDebug() << "LogAnalysisMap: No heading data found.";

    latName = seriesName(gpsType, {QStringLiteral("lat")});
    lonName = seriesName(gpsType, {QStringLiteral("lng"), QStringLiteral("lon")});
    statusName = seriesName(gpsType, {QStringLiteral("status"), QStringLiteral("fix_type")});
    if (attType.length != 0)
        headingName = seriesName(attType, {QStringLiteral("yaw")});
    qDebug() << "LogAnalysisMap: datamodel name for Gps latitude:" << latName;
    qDebug() << "LogAnalysisMap: datamodel name for Gps longitudes:" << lonName;
    qDebug() << "LogAnalysisMap: datamodel name for heading:" << headingName;
}

// Decides what the raw values are divided by to give degrees. A name whose last part is not a
// field of the format is taken as degrees. A field with a multiplier that is not NaN is taken as
// already scaled. Otherwise a field whose format code is one of i, I, L, e or E is divided by 1e7,
// as in 473977420 / 1e7 = 47.397742.
double LogAnalysisMap::degreeDivisor(const LogdataStorage::formatEntry &format, const QString &name) const
{
    const QString label = LogdataStorage::splitFieldPath(name).last();
    const int k = format.labels.indexOf(label);
    if (k < 0)
        return 1;
    if (k < format.multipliers.size() && !std::isnan(format.multipliers.at(k)))
        return 1; // the store scales it: degrees
    const QChar code = k < format.format.size() ? format.format.at(k) : QChar();
    if (QStringLiteral("iILeE").contains(code))
        return 1e7;
    return 1; // floating point: degrees
}

void LogAnalysisMap::sayNoTrail()
{
    withoutFixLabel->setText(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("flightMapNoTrail")));
    withoutFixLabel->adjustSize();
    placeNotices();
    withoutFixLabel->show();
    withoutFixLabel->raise();
}

// Needs setDataStorage first, since with no names no series is fetched and the map shows the
// no-trail notice. The longitude fetch writes gpsX again after the latitude fetch, and the size
// checks below make sure that x, latitude and longitude line up row for row.
void LogAnalysisMap::createUAVTrail()
{
    if (!m_dataStoragePtr) {
        qDebug() << "LogAnalysisMap: m_dataStoragePtr is not set. Can not create UAV trail!";
        return;
    }
    setWindowTitle(tr("Map: %1").arg(m_dataStoragePtr->sourceFile()));
    setWindowIcon(QIcon(QStringLiteral(":/assets/location-mark.png")));

    if (!latName.isEmpty()) {
        m_dataStoragePtr->fetchPlotSeries(latName, false, gpsX, gpsLat);
        m_dataStoragePtr->fetchPlotSeries(lonName, false, gpsX, gpsLon);
    }
    QVector<double> statusX, status;
    if (!statusName.isEmpty())
        m_dataStoragePtr->fetchPlotSeries(statusName, false, statusX, status);
    if (!headingName.isEmpty())
        m_dataStoragePtr->fetchPlotSeries(headingName, false, headingX, heading);
    if (gpsLat.isEmpty() || gpsLon.isEmpty() || gpsLat.size() != gpsLon.size() || gpsX.size() != gpsLat.size()) {
        qDebug() << "LogAnalysisMap: No GPS data - no trail";
        gpsX.clear();
        gpsLat.clear();
        gpsLon.clear();
        sayNoTrail();
        return;
    }
    // A heading whose values and x differ in count is dropped as a whole, leaving the follower
    // without a heading.
    if (heading.size() != headingX.size()) {
        headingX.clear();
        heading.clear();
    }

    // Degrees, and only fixes that are fixes: a NaN, a value off the earth or
    // the (0, 0) of no fix would draw a line across the world.
    const double latDivisor = degreeDivisor(gpsType, latName);
    const double lonDivisor = degreeDivisor(gpsType, lonName);
    if (latDivisor != 1 || lonDivisor != 1)
        qDebug() << "LogAnalysisMap: Scale the GPS-Values by " << std::max(latDivisor, lonDivisor);
    // A receiver without a 3D fix reports what it last had or guesses: the
    // trail and the map's centre take only the fixes it vouches for.
    const bool judged = !status.isEmpty() && statusX == gpsX;
    withoutFix = 0;
    int kept = 0;
    // Compacts in place: kept never passes i, so each write lands on a row already read.
    for (int i = 0; i < gpsLat.size(); ++i) {
        if (judged && !(status.at(i) >= kMinimumFixStatus)) {
            ++withoutFix;
            continue;
        }
        const double lat = gpsLat.at(i) / latDivisor;
        const double lon = gpsLon.at(i) / lonDivisor;
        if (!validFix(lat, lon))
            continue;
        gpsX[kept] = gpsX.at(i);
        gpsLat[kept] = lat;
        gpsLon[kept] = lon;
        ++kept;
    }
    gpsX.resize(kept);
    gpsLat.resize(kept);
    gpsLon.resize(kept);
    firstValid = 0;
    if (withoutFix > 0) {
        withoutFixLabel->setText(LocalStrings::getInstance()
                                     ->getLocalTextValue(QStringLiteral("flightMapWithoutFix"))
                                     .arg(withoutFix));
        withoutFixLabel->adjustSize();
        placeNotices();
        withoutFixLabel->show();
        withoutFixLabel->raise();
    } else {
        withoutFixLabel->hide();
    }
    // With no fix kept, no trail item is added and any earlier follower is left where it was.
    if (kept == 0) {
        qDebug() << "LogAnalysisMap: No valid GPS fix - no trail";
        // Fixes left out are said above; otherwise the empty map says why.
        if (withoutFix == 0)
            sayNoTrail();
        return;
    }

    trailItem = ui.map->AddGPSItem();
    trailItem->showPicture = false;
    trailItem->trailDistance = 0;
    // White would vanish on a map without tiles.
    const QColor trailColour(StyleGlobalConsts::getInstance()->flightTrailColor());
    trailItem->trailPointColour = trailColour;
    trailItem->trailLineColour = trailColour;
    const internals::PointLatLng first(gpsLat.at(firstValid), gpsLon.at(firstValid));
    ui.map->Core()->SetCurrentPosition(first);
    for (int i = firstValid; i < gpsLat.size(); ++i)
        trailItem->UpdatePosition(internals::PointLatLng(gpsLat.at(i), gpsLon.at(i)), kAltitude);
    trailItem->ShowTrailGroup(false);
    trailItem->RefreshPos();

    // The follower is made once and reused by later trails; it draws no trail of its own and
    // starts at the trail's first fix.
    if (!followerItem)
        followerItem = ui.map->AddSecondGPSItem();
    followerItem->SetTrailMode(mapcontrol::UAVTrailType::NoTrail);
    followerItem->showPicture = true;
    followerItem->UpdatePosition(first, kAltitude);
    followerItem->RefreshPos();
}

// The index is looked up among the trail's x values and, for the heading, among its own x values,
// so the two may land on different rows.
void LogAnalysisMap::updateUAVPosition(int index)
{
    if (!followerItem || gpsX.isEmpty()) {
        qDebug() << "LogAnalysisMap::updateUAVPosition - no trail, nothing to follow";
        return;
    }
    const int p = find(index, gpsX);
    followerItem->UpdatePosition(internals::PointLatLng(gpsLat.at(p), gpsLon.at(p)), kAltitude);
    if (heading.isEmpty())
        qDebug() << "LogAnalysisMap::updateUAVPosition - no heading data";
    else
        followerItem->UpdateHeading(heading.at(find(index, headingX)));
    followerItem->RefreshPos();
}

// Searches a vector sorted ascending for t, comparing against each value rounded to the nearest
// whole number. It returns -1 when the vector is empty, 0 for t at or below 0, and the last index
// for t at or above the last value. In between it returns an exact match or a neighbour: with 10,
// 20, 30, 40, t 30 gives index 2 and t 35 gives index 3.
int LogAnalysisMap::find(int t, const QVector<double> &v)
{
    if (v.isEmpty())
        return -1;
    if (t <= 0)
        return 0;
    const int n = v.size();
    if (t >= v.at(n - 1))
        return n - 1;
    if (n <= 1)
        return 0;
    int base = 0;
    int step = n;
    for (;;) {
        step /= 2;
        const int i = base + step;
        const int e = int(v.at(i) + 0.5);
        if (t <= e) {
            if (t == e || step == 1)
                return i;
        } else {
            base = i;
            if (step == 1)
                return i;
        }
    }
}

void LogAnalysisMap::setMapZoom(int value)
{
    // Integer division drops the tenths: a slider value of 147 sets zoom 14.
    ui.map->Map()->SetZoom(double(value / 10));
}

void LogAnalysisMap::setZoom(int zoom)
{
    // The map's whole zoom level back into the slider's tenths, such as 14 to 140.
    ui.zoomSlider->setValue(zoom * 10);
}
