// The flight map window of the log analysis: position and heading types, the
// scale of coordinates, bad fixes, the follower of the selected row, zoom and
// stored settings, real logs against tests/logs/dfreader.py (an independent
// reader run with python3), the log-analysis tool's --map. Peers: the loopback
// tile server, fixture logs written byte by byte, the real logs.

#include "LocalStrings.h"
#include "LogAnalysisMap.h"
#include "LogWindowSupport.h"
#include "MapGraphicItem.h"
#include "MapTestSupport.h"
#include "TrailItem.h"

#include <QGraphicsSvgItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace logwindow;

namespace {

// Quiet NaN used as one latitude in badFixesLeftOut, so a non-finite fix must be dropped like the
// out-of-range ones.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A log with one position type: rows of (lat, lon) as `format` packs them,
// with or without a multiplier record for the two fields, and an ATT type.
struct PositionLog
{
    // Message type name written into the FMT record for the position rows; every test here keeps
    // the default.
    QByteArray typeName = "GPS";
    // One DataFlash format letter used for both the Lat and the Lng column, so "L" gives the row
    // format "QLL" and "d" gives "Qdd".
    QByteArray latFormat = "L";
    // Column names handed to the FMT record of the position type; the first is the microsecond
    // time column.
    QByteArray labels = "TimeUS,Lat,Lng";
    bool multiplier = false; // FMTU gives Lat and Lng the factor 1e-7
    // Each pair is (lat, lon) in whatever type latFormat packs, and each pair produces one
    // position row and one ATT row.
    QVector<QPair<QVariant, QVariant>> rows;

    // The writer output starts with either the unit header plus a multiplier record, or a bare
    // FMT-of-FMT record at type 128. Next come the position FMT at type 50, the optional FMTU row
    // and the ATT FMT at type 51. Rows are stamped 1 s, 2 s, 3 s… and each ATT row comes 0.05 s
    // later with yaw t*10. Three rows therefore give yaws 10, 20 and 30, which rowPastTheLastFix
    // relies on.
    QByteArray bytes() const
    {
        DataFlashWriter w;
        if (multiplier) {
            unitHeader(w);
            // Multiplier record with id 'G' and factor 1e-7; the FMTU row below names 'G' for the
            // two coordinate columns.
            w.data(2, "Qbd", {0, int('G'), 1e-7});
        } else {
            w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
        }
        const QByteArray format = "Q" + latFormat + latFormat;
        w.fmt(50, typeName, format, labels);
        // The FMTU row refers to type 50, so it is written after that type's FMT record.
        if (multiplier)
            w.data(3, "QBNN", {0, 50, QByteArray("s--"), QByteArray("FGG")});
        w.fmt(51, "ATT", "Qf", "TimeUS,Yaw");
        double t = 1;
        for (const auto &row : rows) {
            // micros turns the seconds counter into the microsecond value for the Q time column.
            w.data(50, format, {micros(t), row.first, row.second});
            w.data(51, "Qf", {micros(t + 0.05), float(t * 10)});
            t += 1;
        }
        return w.bytes;
    }
};

// Loads the bytes through a full analysis window and hands back only its store. The result is null
// when the load does not finish, and every caller QVERIFYs it before use.
QSharedPointer<LogdataStorage> parse(const QTemporaryDir &dir, const QByteArray &bytes, const QString &name)
{
    auto window = openLog(writeLog(dir, name, bytes));
    if (!waitLoaded(*window))
        return {};
    return window->logStore();
}

// std::strtod reads both plain decimal text and C hexadecimal floats such as "0x1.8p+1" (3.0).
// That lets exact doubles pass through text without rounding. Unparsable text yields 0.
double hexDouble(const QString &text)
{
    return std::strtod(text.toLatin1().constData(), nullptr);
}

// What dfreader.py reports: the position message type it chose and its trail as (lat, lon) pairs.
struct DfTrail
{
    QString type;
    QVector<QPair<double, double>> points;
};

// Runs the independent Python reader with --trail and waits up to 120 s. A timeout or a non-zero
// exit returns an empty trail, which callers turn into a failure through their points.isEmpty()
// check. The output is a JSON object whose "points" array holds two-string arrays, parsed with
// hexDouble so no digit is lost.
DfTrail readerTrail(const QString &log)
{
    DfTrail trail;
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/logs/dfreader.py"), log, QStringLiteral("--trail")});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0)
        return trail;
    const QJsonObject o = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    trail.type = o.value(QStringLiteral("type")).toString();
    for (const QJsonValue &p : o.value(QStringLiteral("points")).toArray()) {
        const QJsonArray pair = p.toArray();
        trail.points.append({hexDouble(pair.at(0).toString()), hexDouble(pair.at(1).toString())});
    }
    return trail;
}

// Counts the point items under the trail's group. A null item means createUAVTrail drew nothing,
// and the count is then 0.
int trailPoints(mapcontrol::GPSItem *item)
{
    return item ? item->TrailGroup()->childItems().size() : 0;
}

} // namespace

// QtTest runs the private slots in declaration order, calling init before and cleanup after each
// one. A slot with a _data partner runs once per row of that table.
class TestFlightMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void find_data();
    void find();
    void scale_data();
    void scale();
    void firstRegisteredPositionType();
    void instanceZeroOnly();
    void onlyThreeDimensionalFixes_data();
    void onlyThreeDimensionalFixes();
    void lngAndLonTogether();
    void badFixesLeftOut();
    void noStoreNoTrailNoHeading();
    void storedZoom();
    void storedSettingsChecked_data();
    void storedSettingsChecked();
    void restartKeepsZoomCentreAndSize();
    void quitWithTheMapOpenStoresZoomAndCentre();
    void gpsTrailingTickedTwice();
    void offlineMapSaysSoAndShowsTheTrail_data();
    void offlineMapSaysSoAndShowsTheTrail();
    void rowPastTheLastFix();
    void noTilesPictureIsBackground();
    void realLogs_data();
    void realLogs();
    void logWithoutPositions();
    void tool();

private:
    // Loopback tile server started once for the whole run; tests inject faults into it, and init
    // clears them.
    SimTileServer server;
    // Temporary directory that holds the fixture logs written by parse and the tool's screenshot.
    QTemporaryDir dir;
    Operator atTheScreen; // answers the analysis window's message boxes
};

void TestFlightMap::initTestCase()
{
    // The default-constructed QSettings objects used below take these organisation and application
    // names, so every stored map setting lands in this test's own store.
    installQuietHandler();
    QVERIFY(server.start());
    // Both names are set before any window is built, because the map reads its zoom, centre and
    // geometry from QSettings on construction.
    QCoreApplication::setOrganizationName(QStringLiteral("SkyholdTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_flightmap"));
}

void TestFlightMap::init()
{
    // Removing the map's settings group before every test keeps zoom, centre and geometry stored
    // by an earlier test out of the next window.
    server.clearFaults();
    freshEngine(server);
    QSettings().remove(LogAnalysisMap::kSettingsGroup);
}

void TestFlightMap::cleanup()
{
    QSettings().remove(LogAnalysisMap::kSettingsGroup);
}

void TestFlightMap::find_data()
{
    // Each row gives the sorted vector handed to find, the value t looked up, and the expected
    // index.
    QTest::addColumn<QVector<double>>("v");
    QTest::addColumn<int>("t");
    QTest::addColumn<int>("index");
    const QVector<double> eight = {10, 20, 30, 40, 50, 60, 70, 80};
    QTest::newRow("35 between 30 and 40") << eight << 35 << 3;
    QTest::newRow("45 between 40 and 50") << eight << 45 << 3;
    // An exact value maps to its own index, and values past the end clamp to the last index, as in
    // 80 and 500 both giving 7.
    QTest::newRow("80 the last") << eight << 80 << 7;
    QTest::newRow("beyond the last") << eight << 500 << 7;
    // Values at or below the first sample clamp to index 0.
    QTest::newRow("0") << eight << 0 << 0;
    QTest::newRow("negative") << eight << -4 << 0;
    QTest::newRow("exact 20") << eight << 20 << 1;
    QTest::newRow("12 in five") << QVector<double>{10, 20, 30, 40, 50} << 12 << 1;
    QTest::newRow("one value") << QVector<double>{10} << 5 << 0;
    // An empty vector has no index to give, so find answers -1.
    QTest::newRow("empty") << QVector<double>{} << 5 << -1;
}

void TestFlightMap::find()
{
    QFETCH(QVector<double>, v);
    QFETCH(int, t);
    QFETCH(int, index);
    QCOMPARE(LogAnalysisMap::find(t, v), index);
}

// Each row builds a one-fix log and states the degrees the map must show for the raw values in the
// given format.
void TestFlightMap::scale_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("multiplier");
    QTest::addColumn<QVariant>("lat");
    QTest::addColumn<QVariant>("lon");
    QTest::addColumn<double>("latDegrees");
    QTest::addColumn<double>("lonDegrees");
    // The factor guessed from the size of the first fix would be 10^5 here.
    QTest::newRow("unscaled int32: 1e-7 degree") << QByteArray("i") << false << QVariant(3000000) << QVariant(1200000)
                                                 << 0.3 << 0.12;
    // An int32 without a multiplier record is still read at 1e-7 degree: 473769000 gives 47.3769.
    QTest::newRow("unscaled int32 far from the equator")
        << QByteArray("i") << false << QVariant(473769000) << QVariant(85417000) << 47.3769 << 8.5417;
    QTest::newRow("L: the store's default scaling")
        << QByteArray("L") << false << QVariant(3000000) << QVariant(1200000) << 0.3 << 0.12;
    // Same raw values as the first row, this time scaled through the FMTU/MULT records: 3000000 ×
    // 1e-7 = 0.3.
    QTest::newRow("multiplier record") << QByteArray("i") << true << QVariant(3000000) << QVariant(1200000) << 0.3
                                       << 0.12;
    // Float and double columns already hold degrees and must pass through unscaled.
    QTest::newRow("float degrees") << QByteArray("f") << false << QVariant(47.25f) << QVariant(8.5f) << 47.25 << 8.5;
    QTest::newRow("double degrees") << QByteArray("d") << false << QVariant(0.3) << QVariant(0.12) << 0.3 << 0.12;
}

// One row is enough: both coordinate vectors must hold exactly that fix within 1e-9 degree, and
// the follower must start on it.
void TestFlightMap::scale()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, multiplier);
    QFETCH(QVariant, lat);
    QFETCH(QVariant, lon);
    QFETCH(double, latDegrees);
    QFETCH(double, lonDegrees);
    PositionLog log;
    log.latFormat = format;
    log.multiplier = multiplier;
    log.rows = {{lat, lon}};
    const auto store = parse(dir, log.bytes(), QStringLiteral("scale.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    window.createUAVTrail();
    QCOMPARE(window.latitudes().size(), 1);
    QVERIFY2(std::fabs(window.latitudes().first() - latDegrees) < 1e-9,
             qPrintable(QString::number(window.latitudes().first(), 'g', 17)));
    QVERIFY(std::fabs(window.longitudes().first() - lonDegrees) < 1e-9);
    QVERIFY(window.follower());
    QVERIFY(std::fabs(window.follower()->Coord().Lat - latDegrees) < 1e-9);
}

void TestFlightMap::firstRegisteredPositionType()
{
    // Position messages of the vehicle link's name (GPS_RAW_INT) come from
    // stores filled by other readers: a DataFlash name has four letters.
    auto store = QSharedPointer<LogdataStorage>::create();
    // GPS_RAW_INT is registered before GPS. The window must take the first registered position
    // type even though a GPS type with the usual column names follows.
    store->registerMessageFormat(QStringLiteral("GPS_RAW_INT"), 52, 15, QStringLiteral("Qii"),
                                 {QStringLiteral("TimeUS"), QStringLiteral("lat"), QStringLiteral("lon")}, 0);
    store->registerMessageFormat(QStringLiteral("GPS"), 50, 15, QStringLiteral("QLL"),
                                 {QStringLiteral("TimeUS"), QStringLiteral("Lat"), QStringLiteral("Lng")}, 0);
    store->registerMessageFormat(QStringLiteral("ATTITUDE"), 51, 15, QStringLiteral("Qf"),
                                 {QStringLiteral("TimeUS"), QStringLiteral("yaw")}, 0);
    // Builds one LogFieldList from parallel label and value lists, pairing them by index.
    auto row = [](const QStringList &labels, const QVariantList &values) {
        LogFieldList list;
        for (int i = 0; i < labels.size(); ++i)
            list.append({labels.at(i), values.at(i)});
        return list;
    };
    // A GPS row is appended too, so picking GPS would show up as latitude 10.0 instead of 47.3769.
    QVERIFY(store->appendMessageRow(QStringLiteral("GPS"), row({"TimeUS", "Lat", "Lng"}, {1000, 100000000, 200000000})));
    QVERIFY(store->appendMessageRow(QStringLiteral("GPS_RAW_INT"),
                                    row({"TimeUS", "lat", "lon"}, {1000, 473769000, 85417000})));
    QVERIFY(store->appendMessageRow(QStringLiteral("ATTITUDE"), row({"TimeUS", "yaw"}, {1000, 12.5})));
    // After default scaling, the int lat 473769000 reads as 47.3769 degrees, which the latitudes()
    // comparison below expects.
    store->applyDefaultScaling();
    LogAnalysisMap window;
    window.setDataStorage(store);
    QCOMPARE(window.latitudeName(), QStringLiteral("GPS_RAW_INT.lat"));
    QCOMPARE(window.longitudeName(), QStringLiteral("GPS_RAW_INT.lon"));
    // The heading comes from ATTITUDE.yaw, and the single yaw 12.5 is taken unchanged.
    QCOMPARE(window.headingSeriesName(), QStringLiteral("ATTITUDE.yaw"));
    window.createUAVTrail();
    QCOMPARE(window.latitudes(), QVector<double>{47.3769});
    QCOMPARE(window.headings(), QVector<double>{12.5});
}

void TestFlightMap::instanceZeroOnly()
{
    // Two receivers: the trail follows instance 0 and never zig-zags.
    DataFlashWriter w;
    unitHeader(w);
    w.fmt(50, "GPS", "QBLL", "TimeUS,I,Lat,Lng");
    w.data(3, "QBNN", {0, 50, QByteArray("s#DU"), QByteArray("F-GG")});
    w.data(2, "Qbd", {0, int('G'), 1e-7});
    for (int i = 0; i < 4; ++i) {
        // Instance 0 lies at 47.0 + i × 0.0001 degrees and instance 1 at about 48, interleaved
        // half a second apart. Any latitude of 47.01 or more below therefore means instance 1 rows
        // reached the trail.
        w.data(50, "QBLL", {micros(1 + i), 0, 470000000 + i * 1000, 80000000});
        w.data(50, "QBLL", {micros(1.5 + i), 1, 480000000 + i * 1000, 90000000});
    }
    const auto store = parse(dir, w.bytes, QStringLiteral("two.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    // The series name carries the instance selector, showing that only instance 0 rows feed the
    // trail.
    QCOMPARE(window.latitudeName(), QStringLiteral("GPS.I:0.Lat"));
    window.createUAVTrail();
    QCOMPARE(window.latitudes().size(), 4);
    for (double lat : window.latitudes())
        QVERIFY(lat < 47.01);
    QCOMPARE(trailPoints(window.trail()), 4);
}

void TestFlightMap::onlyThreeDimensionalFixes_data()
{
    // Status values of 3 and above count as a 3D fix. drawn is the number of such rows; "2D fix
    // between" has 3, 3, 6 and 3, so 4 are drawn.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("drawn");
    // A receiver reports its last or guessed place before its fix: far away.
    QTest::newRow("no fix first") << QList<int>{1, 1, 0, 3, 3, 4} << 3;
    QTest::newRow("2D fix between") << QList<int>{3, 2, 3, 6, 1, 3} << 4;
    QTest::newRow("all 3D") << QList<int>{3, 3, 3} << 3;
    QTest::newRow("never a 3D fix") << QList<int>{0, 1, 2} << 0;
}

void TestFlightMap::onlyThreeDimensionalFixes()
{
    QFETCH(QList<int>, statuses);
    QFETCH(int, drawn);
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(50, "GPS", "QBBLL", "TimeUS,I,Status,Lat,Lng");
    for (int i = 0; i < statuses.size(); ++i) {
        // Fix rows sit near 51.64 / -2.53, moving by 1e-5 degree per row. Non-fix rows report a
        // far point at 63.79 / -90.89, so a latitude of 52 or more in the trail means a non-fix
        // row slipped in.
        const bool fix = statuses.at(i) >= 3;
        w.data(50, "QBBLL", {micros(1 + i * 0.1), 0, statuses.at(i), fix ? 516400000 + i * 100 : 637900000,
                             fix ? -25300000 : -908900000});
    }
    const auto store = parse(dir, w.bytes, QStringLiteral("fixes.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    QCOMPARE(window.fixStatusName(), QStringLiteral("GPS.Status"));
    window.createUAVTrail();
    QCOMPARE(window.latitudes().size(), drawn);
    for (double lat : window.latitudes())
        QVERIFY2(lat < 52.0, qPrintable(QString::number(lat)));
    // Rows left out are all those without a 3D fix; their count feeds the notice text.
    const int left = statuses.size() - drawn;
    QCOMPARE(window.positionsWithoutFix(), left);
    // The notice is shown only when at least one position was left out.
    QCOMPARE(window.withoutFixNotice()->isVisibleTo(&window), left > 0);
    if (left > 0)
        QCOMPARE(window.withoutFixNotice()->text(),
                 QStringLiteral("%1 GPS positions without a 3D fix are not drawn.").arg(left));
    if (drawn > 0) {
        QCOMPARE(trailPoints(window.trail()), drawn);
        // With something drawn, the map is centred on the first drawn fix.
        QVERIFY(std::fabs(window.form().map->CurrentPosition().Lat - window.latitudes().first()) < 1e-9);
    } else {
        // When no row has a 3D fix, no trail item is created at all.
        QVERIFY(!window.trail());
    }
}

void TestFlightMap::lngAndLonTogether()
{
    PositionLog log;
    log.labels = "TimeUS,Lat,Lng,Lon";
    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    // The type has both a Lng and a LON column; the expected longitude name joins them into
    // "GPS.LngLON".
    w.fmt(50, "GPS", "QLLL", "TimeUS,Lat,Lng,LON");
    w.data(50, "QLLL", {micros(1), 470000000, 80000000, 80000000});
    const auto store = parse(dir, w.bytes, QStringLiteral("lnglon.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    QCOMPARE(window.longitudeName(), QStringLiteral("GPS.LngLON"));
    // No series carries that joined name, so no trail is drawn.
    window.createUAVTrail();
    QVERIFY(!window.trail());
    // The empty map says why it is empty.
    QVERIFY(window.withoutFixNotice()->isVisibleTo(&window));
    QVERIFY2(window.withoutFixNotice()->text().contains(QStringLiteral("no GPS position to draw")),
             qPrintable(window.withoutFixNotice()->text()));
    QVERIFY(!window.follower());
    // Without a follower, moving to a row must return without effect.
    window.updateUAVPosition(3); // nothing to follow, nothing happens
}

void TestFlightMap::badFixesLeftOut()
{
    PositionLog log;
    log.latFormat = "d";
    // Dropped rows: the two (0, 0) pairs before the first real fix, the NaN latitude, the later
    // (0, 0), longitude 200 and latitude -95. Five fixes remain.
    log.rows = {{0.0, 0.0},     {0.0, 0.0},   {47.0, 8.0},   {kNaN, 8.1},   {47.1, 8.1},
                {0.0, 0.0},     {47.2, 200.0}, {47.2, 8.2},  {47.2, 8.2},   {-95.0, 8.3}, {47.3, 8.3}};
    const auto store = parse(dir, log.bytes(), QStringLiteral("fixes.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    window.createUAVTrail();
    QCOMPARE(window.latitudes(), (QVector<double>{47.0, 47.1, 47.2, 47.2, 47.3}));
    QCOMPARE(window.longitudes(), (QVector<double>{8.0, 8.1, 8.2, 8.2, 8.3}));
    // One point per position change; the map centred on the first fix.
    QCOMPARE(trailPoints(window.trail()), 4);
    QCOMPARE(window.trail()->TrailLineGroup()->childItems().size(), 3);
    // Every point must lie in the kept area (lat above 46, lon above 7), so no dropped fix reached
    // the trail.
    for (QGraphicsItem *child : window.trail()->TrailGroup()->childItems()) {
        const auto *point = static_cast<mapcontrol::TrailItem *>(child);
        QVERIFY(point->coord.Lat > 46 && point->coord.Lng > 7);
    }
    // The map and the follower both start on the first kept fix, not on the leading (0, 0) rows.
    QCOMPARE(window.form().map->CurrentPosition(), internals::PointLatLng(47.0, 8.0));
    QCOMPARE(window.follower()->Coord(), internals::PointLatLng(47.0, 8.0));
}

void TestFlightMap::noStoreNoTrailNoHeading()
{
    // A window that never got a store must survive trail creation and row updates, and still have
    // no trail.
    LogAnalysisMap empty;
    empty.createUAVTrail();
    empty.updateUAVPosition(5);
    QVERIFY(!empty.trail());

    DataFlashWriter w;
    w.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    w.fmt(50, "GPS", "Qdd", "TimeUS,Lat,Lng");
    w.data(50, "Qdd", {micros(1), 47.0, 8.0});
    w.data(50, "Qdd", {micros(2), 47.1, 8.1});
    const auto store = parse(dir, w.bytes, QStringLiteral("noatt.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    // The log has no ATT type, so no heading series is chosen.
    QVERIFY(window.headingSeriesName().isEmpty());
    window.createUAVTrail();
    QVERIFY(window.trail());
    // A row far past the end puts the follower on the last fix, and with no heading its rotation
    // stays 0.
    window.updateUAVPosition(1000);
    QCOMPARE(window.follower()->Coord(), internals::PointLatLng(47.1, 8.1));
    QCOMPARE(window.follower()->rotation(), 0.0);
}

void TestFlightMap::storedZoom()
{
    // Zoom is stored as a whole level, while the slider works in tenths: stored 17 shows as slider
    // 170.
    QSettings().setValue(LogAnalysisMap::kSettingsGroup + QStringLiteral("/ZOOM"), 17);
    LogAnalysisMap window;
    QCOMPARE(window.form().zoomSlider->value(), 170);
    QCOMPARE(window.form().map->CurrentZoom(), 17.0);
    // The slider range 20..210 covers zoom levels 2 to 21.
    QCOMPARE(window.form().zoomSlider->minimum(), 20);
    QCOMPARE(window.form().zoomSlider->maximum(), 210);
    // Slider to map in whole levels, map to slider.
    window.form().zoomSlider->setValue(125);
    QCOMPARE(window.form().map->CurrentZoom(), 12.0);
    // setZoom drives the slider back: level 9 shows as 90.
    window.setZoom(9);
    QCOMPARE(window.form().zoomSlider->value(), 90);
    QCOMPARE(window.form().map->CurrentZoom(), 9.0);
}

void TestFlightMap::storedSettingsChecked_data()
{
    QTest::addColumn<QVariant>("zoom");
    QTest::addColumn<QVariant>("lat");
    QTest::addColumn<QVariant>("lon");
    QTest::addColumn<QVariant>("geometry");
    QTest::addColumn<int>("expectedZoom");
    QTest::addColumn<double>("expectedLat");
    QTest::addColumn<double>("expectedLon");
    // Out-of-range or unreadable values fall back on their own. A zoom of 30 gives 10, and
    // latitude 95 gives 0 while the valid longitude 8 is kept.
    QTest::newRow("zoom 30, lat 95") << QVariant(30) << QVariant(95.0) << QVariant(8.0) << QVariant() << 10 << 0.0
                                     << 8.0;
    // Zoom 1 is below level 2 and falls back to 10. Longitude -181 becomes 0 while latitude 47 is
    // kept.
    QTest::newRow("zoom 1, lon -181") << QVariant(1) << QVariant(47.0) << QVariant(-181.0) << QVariant() << 10
                                      << 47.0 << 0.0;
    // Text, NaN and infinity are all rejected. A geometry that does not decode leaves the default
    // window size.
    QTest::newRow("zoom text, lat nan, damaged geometry")
        << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("nan")) << QVariant(QStringLiteral("inf"))
        << QVariant(QByteArray("not a geometry")) << 10 << 0.0 << 0.0;
    // Values at the edges of the ranges are kept as stored.
    QTest::newRow("zoom 2 and 21 are fine") << QVariant(21) << QVariant(-33.5) << QVariant(151.2) << QVariant()
                                            << 21 << -33.5 << 151.2;
}

void TestFlightMap::storedSettingsChecked()
{
    QFETCH(QVariant, zoom);
    QFETCH(QVariant, lat);
    QFETCH(QVariant, lon);
    QFETCH(QVariant, geometry);
    QFETCH(int, expectedZoom);
    QFETCH(double, expectedLat);
    QFETCH(double, expectedLon);
    {
        QSettings settings;
        settings.beginGroup(LogAnalysisMap::kSettingsGroup);
        settings.setValue(QStringLiteral("ZOOM"), zoom);
        settings.setValue(QStringLiteral("MAP_POSITION_LAT"), lat);
        settings.setValue(QStringLiteral("MAP_POSITION_LON"), lon);
        // Rows with no geometry write no key, and init has cleared the group, so the window must
        // come up at its default size.
        if (geometry.isValid())
            settings.setValue(QStringLiteral("GEOMETRY"), geometry);
    }
    LogAnalysisMap window;
    QCOMPARE(window.form().zoomSlider->value(), expectedZoom * 10);
    QCOMPARE(window.form().map->CurrentZoom(), double(expectedZoom));
    QCOMPARE(window.form().map->CurrentPosition(), internals::PointLatLng(expectedLat, expectedLon));
    // No row stores a usable geometry, so every row expects the default 640 × 300.
    QCOMPARE(window.size(), QSize(640, 300));
}

void TestFlightMap::restartKeepsZoomCentreAndSize()
{
    // Centre set on the first window; the second window must come back with exactly this point.
    const internals::PointLatLng centre(51.64, -2.53);
    {
        LogAnalysisMap window;
        window.resize(700, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.form().zoomSlider->setValue(170);
        window.form().map->SetCurrentPosition(centre);
        // Slider 170 means zoom 17, set before the first window goes out of scope.
        QCOMPARE(window.form().map->CurrentZoom(), 17.0);
    }
    // A new window with no store must take the zoom, centre and size the first one left in
    // settings.
    LogAnalysisMap again;
    QCOMPARE(again.form().zoomSlider->value(), 170);
    QCOMPARE(again.form().map->CurrentZoom(), 17.0);
    QCOMPARE(again.form().map->CurrentPosition(), centre);
    QCOMPARE(again.size(), QSize(700, 420));
}

void TestFlightMap::quitWithTheMapOpenStoresZoomAndCentre()
{
    // The end a SIGTERM or SIGINT takes: the event loop quits while the
    // window is open, and the window is never destroyed.
    LogAnalysisMap window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.form().zoomSlider->setValue(150);
    window.form().map->SetCurrentPosition(internals::PointLatLng(-33.5, 151.2));
    // The quit is queued, so exec returns on its first pass with the window still open.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // The window stays open and undestroyed, so the values checked below must already be in
    // settings once the event loop has quit.
    QVERIFY(window.isVisible());
    QSettings settings;
    settings.beginGroup(LogAnalysisMap::kSettingsGroup);
    QCOMPARE(settings.value(QStringLiteral("ZOOM")).toInt(), 15);
    QCOMPARE(settings.value(QStringLiteral("MAP_POSITION_LAT")).toDouble(), -33.5);
    QCOMPARE(settings.value(QStringLiteral("MAP_POSITION_LON")).toDouble(), 151.2);
    QVERIFY(settings.contains(QStringLiteral("GEOMETRY")));
}

// Relative luminance contrast of two colours (1: none, 21: black on white).
double contrast(const QColor &a, const QColor &b)
{
    // Converts each sRGB channel to linear light, then weights red, green and blue to get relative
    // luminance.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The brighter luminance over the darker, each offset by 0.05. White (1) on black (0) gives
    // 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tile server answers every request without a usable tile (an error
// status, a web page): the map says that it answered and what came, never
// that there was no connection, and the trail stands out on the blank map.
void TestFlightMap::offlineMapSaysSoAndShowsTheTrail_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("what");
    // what is a piece of text the notice must contain for that fault.
    QTest::newRow("an error status") << int(SimTileServer::Fault::Error500) << QStringLiteral("Internal Server Error");
    QTest::newRow("a web page") << int(SimTileServer::Fault::HtmlPage) << QStringLiteral("no picture");
}

void TestFlightMap::offlineMapSaysSoAndShowsTheTrail()
{
    QFETCH(int, fault);
    QFETCH(QString, what);
    server.setFault(SimTileServer::Fault(fault));
    PositionLog log;
    // "L" rows scaled by 1e-7 give fixes at 47.0/8.0, 47.1/8.1 and 47.2/8.0: three points and two
    // segments.
    log.rows = {{470000000, 80000000}, {471000000, 81000000}, {472000000, 80000000}};
    const auto store = parse(dir, log.bytes(), QStringLiteral("offline.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setDataStorage(store);
    window.createUAVTrail();
    QVERIFY(window.trail());
    // Tile requests fail asynchronously, so the notice is awaited for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(window.noTilesNotice()->isVisible(), 20000);
    // Over the map's view, not hidden behind it.
    QWidget *map = window.form().map;
    // The widget found under the notice's centre must be the notice itself, so it lies above the
    // map's view.
    QCOMPARE(map->childAt(window.noTilesNotice()->geometry().center()), window.noTilesNotice());
    const QString said = window.noTilesNotice()->text();
    QVERIFY2(said.startsWith(QStringLiteral("No map tiles could be shown: the tile server answered, but not with a "
                                            "usable tile (")),
             qPrintable(said));
    // The server did answer, so the text must name what came back and never claim there was no
    // connection.
    QVERIFY2(said.contains(what) && !said.contains(QStringLiteral("no connection")), qPrintable(said));

    // The blank where tiles would be, against the trail's segments.
    const QImage picture = window.form().map->grab().toImage();
    // With SKYHOLD_SHOT_DIR set, the whole window is saved as an image for a look by eye.
    if (!qEnvironmentVariableIsEmpty("SKYHOLD_SHOT_DIR"))
        window.grab().save(QDir(qEnvironmentVariable("SKYHOLD_SHOT_DIR")).filePath(QStringLiteral("flightmap-offline.png")));
    // The sample point, 4 px in from the bottom-right corner, is taken as blank map, away from the
    // trail and the notice.
    const QColor blank = picture.pixelColor(picture.width() - 4, picture.height() - 4);
    const QList<QGraphicsItem *> lines = window.trail()->TrailLineGroup()->childItems();
    QCOMPARE(lines.size(), 2);
    for (QGraphicsItem *line : lines) {
        const QColor colour = static_cast<mapcontrol::TrailLineItem *>(line)->brush.color();
        // Each segment's brush colour must reach a contrast ratio of at least 3 against the blank.
        QVERIFY2(contrast(colour, blank) >= 3.0,
                 qPrintable(colour.name() + QStringLiteral(" on ") + blank.name()));
    }

    // Tiles again: the notice goes.
    server.clearFaults();
    // A zoom change makes the map request new tiles, which the cleared server now serves, so the
    // notice must hide.
    window.form().map->SetZoom(11);
    QTRY_VERIFY_WITH_TIMEOUT(!window.noTilesNotice()->isVisible(), 20000);
}

// With no tile to draw, the picture the tool writes is the map's own
// background wherever no overlay (the notice, the compass) lies: never what
// the viewport happened to hold.
void TestFlightMap::noTilesPictureIsBackground()
{
    server.setFault(SimTileServer::Fault::Error500);
    LogAnalysisMap window;
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The notice only appears after tile requests have failed, so the picture is taken after that.
    QTRY_VERIFY_WITH_TIMEOUT(window.noTilesNotice()->isVisible(), 20000);
    mapcontrol::OPMapWidget *map = window.form().map;
    QCoreApplication::processEvents();

    const QImage picture = window.picture();
    QVERIFY(!picture.isNull());
    // The picture is in device pixels, so a 900 × 700 window at ratio 2 gives 1800 × 1400.
    QCOMPARE(picture.size(), window.size() * window.devicePixelRatioF());
    QVERIFY(!picture.hasAlphaChannel());
    // The map's viewport in window coordinates; only these pixels are checked.
    const QRect view(map->viewport()->mapTo(&window, QPoint(0, 0)), map->viewport()->size());
    QVERIFY(view.width() > 400 && view.height() > 400);
    // Areas skipped by the check: the notice, plus the compass when it is shown. The compass rect
    // is mapped from scene to viewport, moved to window coordinates and grown by 1 px for
    // anti-aliased edges.
    QList<QRect> overlays {QRect(map->mapTo(&window, window.noTilesNotice()->pos()),
                                 window.noTilesNotice()->size())};
    if (map->Compass() && map->Compass()->isVisible())
        overlays << map->mapFromScene(map->Compass()->sceneBoundingRect())
                        .boundingRect()
                        .translated(view.topLeft())
                        .adjusted(-1, -1, 1, 1);
    const QRgb background = mapcontrol::MapGraphicItem::noTileBackground().rgb();
    const qreal ratio = picture.devicePixelRatio();
    int checked = 0;
    QString other;
    // Scanning stops at the first pixel that differs, which is reported with its position and
    // colour.
    for (int y = view.top(); y <= view.bottom() && other.isEmpty(); ++y) {
        for (int x = view.left(); x <= view.right(); ++x) {
            const QPoint at(x, y);
            if (std::any_of(overlays.cbegin(), overlays.cend(), [&at](const QRect &r) { return r.contains(at); }))
                continue;
            // Window coordinates are scaled by the device pixel ratio to address the picture.
            const QRgb pixel = picture.pixel(int(x * ratio), int(y * ratio));
            if (pixel != background) {
                other = QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(QColor(pixel).name());
                break;
            }
            ++checked;
        }
    }
    QVERIFY2(other.isEmpty(), qPrintable(other));
    // Most of the view is neither notice nor compass.
    QVERIFY(checked > view.width() * view.height() / 2);
}

void TestFlightMap::gpsTrailingTickedTwice()
{
    PositionLog log;
    log.latFormat = "d";
    log.rows = {{47.0, 8.0}, {47.1, 8.1}};
    auto window = openLog(writeLog(dir, QStringLiteral("twice.bin"), log.bytes()));
    QVERIFY(waitLoaded(*window));
    // The window is un-maximised and fitted to a 1366 × 768 area, so the map's placement is
    // checked on a small screen.
    window->setWindowState(Qt::WindowNoState);
    window->fitInto(QRect(0, 0, 1366, 768));
    QCheckBox *box = window->form().tableCursorCheckBox;
    QCOMPARE(box->text(), QStringLiteral("GPS trailing"));
    // The first click opens the flight map and ties it to the table cursor.
    box->click();
    QPointer<LogAnalysisMap> first = window->flightMap();
    QVERIFY(first);
    // Ticked while its map is open.
    QVERIFY(box->isChecked());
    // The map leaves the analysis window's back arrow free.
    QPushButton *back = window->form().backBtnClose;
    const QRect arrow(back->mapToGlobal(QPoint(0, 0)), back->size());
    QVERIFY2(!first->frameGeometry().intersects(arrow),
             qPrintable(QStringLiteral("map at %1,%2 over the arrow at %3,%4")
                            .arg(first->x()).arg(first->y()).arg(arrow.x()).arg(arrow.y())));
    // Nor does it cover the option column with this very box.
    for (QWidget *column : {static_cast<QWidget *>(window->form().dataSelectionScreen),
                            static_cast<QWidget *>(box)}) {
        // Each area is taken in global coordinates, like the map's frame geometry, so the two can
        // be compared.
        const QRect area(column->mapToGlobal(QPoint(0, 0)), column->size());
        QVERIFY2(!first->frameGeometry().intersects(area),
                 qPrintable(QStringLiteral("map %1,%2 %3 wide over %4 at %5")
                                .arg(first->x()).arg(first->y()).arg(first->frameGeometry().width())
                                .arg(column->objectName()).arg(area.x())));
    }
    // Delete-on-close means closing the map destroys it, which the QPointer below observes.
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(first->windowTitle(), QStringLiteral("Map: ") + window->logStore()->sourceFile());
    QVERIFY(!first->windowIcon().isNull());
    // A second click while the map is open must keep the same map and leave the box ticked, not
    // open another.
    box->click();
    QCOMPARE(window->flightMap(), first.data());
    QVERIFY(box->isChecked());
    // Counts every top-level LogAnalysisMap, so a hidden second map would also be caught.
    int maps = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        maps += qobject_cast<LogAnalysisMap *>(w) ? 1 : 0;
    QCOMPARE(maps, 1);
    first->close();
    // Deletion is deferred, so QTRY waits until the QPointer turns null.
    QTRY_VERIFY(first.isNull());
    // Closing the map unticks the box, and the next click opens a new map.
    QVERIFY(!box->isChecked());
    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(window->flightMap());
    QVERIFY(window->flightMap() != nullptr);
}

void TestFlightMap::rowPastTheLastFix()
{
    PositionLog log;
    log.latFormat = "d";
    log.rows = {{47.0, 8.0}, {47.1, 8.1}, {47.2, 8.2}};
    const auto store = parse(dir, log.bytes(), QStringLiteral("past.bin"));
    QVERIFY(store);
    LogAnalysisMap window;
    window.setDataStorage(store);
    window.createUAVTrail();
    // A row past the last one clamps to the last position and the last heading.
    window.updateUAVPosition(store->rowCount() + 100);
    QCOMPARE(window.follower()->Coord(), internals::PointLatLng(47.2, 8.2));
    QCOMPARE(window.follower()->rotation(), 30.0); // ATT.Yaw of the last heading row
}

void TestFlightMap::realLogs_data()
{
    QTest::addColumn<QString>("name");
    // A recent log and an old-format log are both compared against the independent reader.
    QTest::newRow("plane 4.2.3") << QStringLiteral("plane-4.2.3.bin");
    QTest::newRow("copter 3.1.3, old format") << QStringLiteral("copter-3.1.3-oldformat.bin");
}

void TestFlightMap::realLogs()
{
    QFETCH(QString, name);
    // Skips the row when the named log is not in the test data.
    SKIP_WITHOUT_TESTDATA(name);
    // The expected trail comes from dfreader.py, so the map's reading is checked against separate
    // code.
    const DfTrail expected = readerTrail(testdata(name));
    QVERIFY2(!expected.points.isEmpty(), "dfreader.py found no trail");

    auto window = openLog(testdata(name));
    QVERIFY(waitLoaded(*window));
    window->form().tableCursorCheckBox->click();
    LogAnalysisMap *map = window->flightMap();
    QVERIFY(map);
    // The type name is the part of the latitude series name before the first dot.
    QCOMPARE(map->latitudeName().section(QLatin1Char('.'), 0, 0), expected.type);

    // One trail point per position change from the first fix, at the
    // reader's coordinates.
    const QList<QGraphicsItem *> points = map->trail()->TrailGroup()->childItems();
    QCOMPARE(points.size(), expected.points.size());
    for (int i = 0; i < points.size(); ++i) {
        const auto *p = static_cast<mapcontrol::TrailItem *>(points.at(i));
        QVERIFY2(std::fabs(p->coord.Lat - expected.points.at(i).first) < 1e-9
                     && std::fabs(p->coord.Lng - expected.points.at(i).second) < 1e-9,
                 qPrintable(QStringLiteral("point %1").arg(i)));
    }
    const internals::PointLatLng first(expected.points.first().first, expected.points.first().second);
    // The map's centre must be within 1e-9 km of the reader's first point.
    QVERIFY(internals::DistanceKm(map->form().map->CurrentPosition(), first) < 1e-9);

    // Table rows move the follower to the sample find gives, turned by the yaw.
    QVERIFY(window->form().msgDisplayCheckBox->isChecked()); // the table is open
    QTableView *table = window->form().tableWidget;
    const int rows = window->logStore()->rowCount();
    // Three rows are sampled, at one fifth, at one half and near the end of the table. Setting the
    // table's current index is what moves the follower.
    for (int row : {rows / 5, rows / 2, rows - 2}) {
        table->setCurrentIndex(table->model()->index(row, 0));
        const int p = LogAnalysisMap::find(row, map->positionRows());
        // The follower sits at the position sample that find picks from the position rows, and is
        // turned by the heading sample find picks from the heading rows.
        QCOMPARE(map->follower()->Coord(), internals::PointLatLng(map->latitudes().at(p), map->longitudes().at(p)));
        QVERIFY(!map->headings().isEmpty());
        const int h = LogAnalysisMap::find(row, map->headingRows());
        QCOMPARE(map->follower()->rotation(), map->headings().at(h));
        QVERIFY(map->headingSeriesName().endsWith(QLatin1String(".Yaw")));
    }
}

// This log has no positions, so the map opens with no trail and no follower.
void TestFlightMap::logWithoutPositions()
{
    SKIP_WITHOUT_TESTDATA(QStringLiteral("sub-4.1.0.bin"));
    auto window = openLog(testdata(QStringLiteral("sub-4.1.0.bin")));
    QVERIFY(waitLoaded(*window));
    window->form().tableCursorCheckBox->click();
    LogAnalysisMap *map = window->flightMap();
    QVERIFY(map);
    QVERIFY(!map->trail());
    QVERIFY(!map->follower());
    // Still a map to pan and zoom, and selecting rows does nothing to it.
    map->form().zoomSlider->setValue(80);
    // Slider 80 means zoom level 8.
    QCOMPARE(map->form().map->CurrentZoom(), 8.0);
    QVERIFY(window->form().msgDisplayCheckBox->isChecked()); // the table is open
    QTableView *table = window->form().tableWidget;
    // Selecting a table row must not create a follower.
    table->setCurrentIndex(table->model()->index(10, 0));
    QVERIFY(!map->follower());
}

void TestFlightMap::tool()
{
    const QString tool = QStringLiteral(SKYHOLD_BINARY_DIR "/log-analysis");
    // The test is skipped when the tool binary was not built.
    if (!QFile::exists(tool))
        QSKIP("log-analysis is not built (tools off)");
    SKIP_WITHOUT_TESTDATA(QStringLiteral("plane-4.2.3.bin"));
    const QString shot = dir.filePath(QStringLiteral("map.png"));
    // Runs the tool on the plane log against the loopback tile server. On timeout or failure it
    // returns a single "failed: " line holding stderr, so every later filter comes up empty and
    // the checks fail.
    auto run = [&](const QStringList &extra) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(tool, QStringList{testdata(QStringLiteral("plane-4.2.3.bin")), QStringLiteral("--map"),
                                  QStringLiteral("--scheme"), QStringLiteral("http"), QStringLiteral("--host"),
                                  server.hosts().first()}
                          + extra);
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return QStringList{QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError())};
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const DfTrail expected = readerTrail(testdata(QStringLiteral("plane-4.2.3.bin")));
    // Two selections: row 5000 and a row past the end. This gives two follower lines, the last of
    // which must sit on the final trail point.
    const QStringList out = run({QStringLiteral("--select"), QStringLiteral("5000"), QStringLiteral("--select"),
                                 QStringLiteral("999999999"), QStringLiteral("--map-screenshot"), shot});
    const QStringList trail = out.filter(QStringLiteral("trail points: "));
    QCOMPARE(trail.size(), 1);
    QCOMPARE(trail.first(), QStringLiteral("trail points: %1").arg(expected.points.size()));
    const QStringList firstLine = out.filter(QStringLiteral("first: ")).value(0).split(QLatin1Char(' '));
    QCOMPARE(firstLine.size(), 3);
    QVERIFY(std::fabs(hexDouble(firstLine.at(1)) - expected.points.first().first) < 1e-9);
    QVERIFY(std::fabs(hexDouble(firstLine.at(2)) - expected.points.first().second) < 1e-9);
    // The fixes as logged, to the last digit.
    QCOMPARE(out.filter(QStringLiteral("first: ")), QStringList{QStringLiteral("first: 51.6415774 -2.5256618")});
    QCOMPARE(out.filter(QStringLiteral("last: ")), QStringList{QStringLiteral("last: 51.6418055 -2.5259209")});
    const QStringList follows = out.filter(QStringLiteral("follower: "));
    QCOMPARE(follows.size(), 2);
    const QStringList last = follows.last().split(QLatin1Char(' '));
    QVERIFY(std::fabs(hexDouble(last.at(1)) - expected.points.last().first) < 1e-9);
    QVERIFY(std::fabs(hexDouble(last.at(2)) - expected.points.last().second) < 1e-9);
    // Exactly one zoom line is printed.
    QVERIFY(out.filter(QStringLiteral("zoom: ")).size() == 1);
    QImage picture(shot);
    QVERIFY(!picture.isNull());

    // The same settings on a second run: the zoom and centre the first left.
    const QStringList again = run({});
    QVERIFY2(!again.value(0).startsWith(QLatin1String("failed")), qPrintable(again.join(QLatin1Char('\n'))));
    QCOMPARE(again.filter(QStringLiteral("zoom: ")), out.filter(QStringLiteral("zoom: ")));
}

// QTEST_MAIN creates the application object and runs every slot of TestFlightMap.
QTEST_MAIN(TestFlightMap)
#include "tst_flightmap.moc"
