// The LKS-94 grid projection: its zoom tables, clipping and edge rows, and
// every conversion step against PROJ (cs2cs and cct, run with argument lists).

#include <QtTest>
#include <QLoggingCategory>

#include "LKS94Projection.h"

#include <cmath>
#include <limits>

using core::Extent;
using core::Point;
using internals::PointLatLng;
using projections::LKS94Projection;

namespace {

using Row = QVector<double>;

// Degrees-to-radians factor, and the GRS80 semi-major axis in metres, which groundMetres uses as
// the radius of a sphere.
constexpr double kDegToRad = M_PI / 180;
constexpr double kEarthRadius = 6378137.0;

// Runs a PROJ program over rows of numbers; every output row's numbers.
QList<Row> runProj(const QString &program, const QStringList &args, const QList<Row> &input, QString *error)
{
    QProcess proc;
    proc.start(program, args);
    if (!proc.waitForStarted(10000)) {
        *error = program + QStringLiteral(" did not start");
        return {};
    }
    // Each row becomes one line of numbers with 12 decimals separated by spaces: the plain text
    // that both cs2cs and cct read on standard input.
    QByteArray text;
    for (const Row &r : input) {
        QStringList parts;
        for (double v : r)
            parts << QString::number(v, 'f', 12);
        text += parts.join(QLatin1Char(' ')).toLatin1() + '\n';
    }
    proc.write(text);
    // Closing the write channel gives the program end of input; without it the program would wait
    // for more lines and never finish.
    proc.closeWriteChannel();
    // A program that runs past a minute or exits nonzero yields no rows, and its standard error
    // becomes the message.
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(proc.readAllStandardError());
        return {};
    }
    QList<Row> out;
    const QList<QByteArray> lines = proc.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Blank lines are skipped, among them the empty piece after the final newline.
        if (line.trimmed().isEmpty())
            continue;
        Row r;
        for (const QByteArray &f : fields)
            r << f.toDouble();
        out << r;
    }
    // A row count that differs from the input is reported in error, but the rows are still
    // returned. Callers check error before indexing, so they never read past the end.
    if (out.size() != input.size())
        *error = QStringLiteral("%1 gave %2 rows for %3").arg(program).arg(out.size()).arg(input.size());
    return out;
}

// Ground distance in metres between two geographic positions (degrees)
// close together.
double groundMetres(double lat1, double lng1, double lat2, double lng2)
{
    // Computes north and east offsets on a sphere, the east one shortened by the cosine of the
    // first latitude. Near 55 degrees, one degree of longitude comes to about 64 km against 111 km
    // for latitude. The approximation is good for the millimetre gaps the tests measure.
    const double dn = (lat2 - lat1) * kDegToRad * kEarthRadius;
    const double de = (lng2 - lng1) * kDegToRad * kEarthRadius * std::cos(lat1 * kDegToRad);
    return std::hypot(dn, de);
}

// A few hundred points over the grid's box, its corners included: [lat, lng].
QList<Row> boxPoints(double margin = 0)
{
    LKS94Projection p;
    // margin narrows the box on every side, in degrees; chainInverseAgainstProj uses 0.02 so that
    // no point sits on an edge.
    const double lat0 = p.MinLatitude + margin, lat1 = p.MaxLatitude - margin;
    const double lng0 = p.MinLongitude + margin, lng1 = p.MaxLongitude - margin;
    QList<Row> pts;
    // Both loops include their end value, giving 16 rows by 21 columns: 336 points, the four
    // corners among them.
    const int rows = 15, cols = 20;
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= cols; ++j)
            pts << Row {lat0 + (lat1 - lat0) * i / rows, lng0 + (lng1 - lng0) * j / cols};
    }
    return pts;
}

// The points (latitude, longitude) in the grid by PROJ: northing, easting.
QList<Row> projToGrid(const QList<Row> &pts, QString *error)
{
    // Runs cs2cs from geographic LKS94 (EPSG:4669) to the LKS94 grid (EPSG:3346). Both put
    // latitude or northing first, so rows go in as [lat, lng] and come out as [northing, easting].
    // -f %.6f prints down to micrometres.
    return runProj(QStringLiteral("cs2cs"),
                   {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("EPSG:4669"), QStringLiteral("EPSG:3346")},
                   pts, error);
}

} // namespace

class TestLks94 : public QObject
{
    Q_OBJECT

private:
    // PROJ is needed: missing, the suite fails in CI and skips elsewhere.
    bool haveProj()
    {
        // Both programs must be found among the executables; cct is used only by
        // closedFormAgainstProj, but the check asks for both.
        if (!QStandardPaths::findExecutable(QStringLiteral("cs2cs")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("cct")).isEmpty())
            return true;
        return false;
    }

// Written as a macro because QFAIL and QSKIP must return from the test function that uses it.
// Under CI a missing PROJ fails the test; elsewhere it skips.
#define REQUIRE_PROJ()                                                                                  \
    do {                                                                                                \
        if (!haveProj()) {                                                                              \
            if (qEnvironmentVariableIsSet("CI"))                                                        \
                QFAIL("cs2cs/cct (Debian package proj-bin) are missing");                               \
            QSKIP("cs2cs/cct (Debian package proj-bin) are missing: install proj-bin");                 \
        }                                                                                               \
    } while (0)

private slots:
    void zoomTables_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("res");
        QTest::addColumn<Extent>("minTile");
        QTest::addColumn<Extent>("maxTile");
        QTest::newRow("0") << 0 << 1587.50317500635 << Extent(12, 8) << Extent(14, 10);
        QTest::newRow("1") << 1 << 793.751587503175 << Extent(24, 17) << Extent(30, 20);
        QTest::newRow("2") << 2 << 529.167725002117 << Extent(37, 25) << Extent(45, 31);
        QTest::newRow("3") << 3 << 264.583862501058 << Extent(74, 51) << Extent(90, 62);
        QTest::newRow("4") << 4 << 132.291931250529 << Extent(149, 103) << Extent(181, 125);
        QTest::newRow("5") << 5 << 52.9167725002117 << Extent(374, 259) << Extent(454, 311);
        QTest::newRow("6") << 6 << 26.4583862501058 << Extent(749, 519) << Extent(903, 623);
        QTest::newRow("7") << 7 << 13.2291931250529 << Extent(1594, 1100) << Extent(1718, 1193);
        QTest::newRow("8") << 8 << 6.61459656252646 << Extent(3188, 2201) << Extent(3437, 2386);
        QTest::newRow("9") << 9 << 2.64583862501058 << Extent(7971, 5502) << Extent(8594, 5966);
        QTest::newRow("10") << 10 << 1.32291931250529 << Extent(15943, 11005) << Extent(17189, 11932);
        QTest::newRow("11") << 11 << 0.529167725002117 << Extent(39858, 27514) << Extent(42972, 29831);
        // Zooms outside 0 to 11 have no resolution and zero tile bounds.
        QTest::newRow("12") << 12 << 0.0 << Extent(0, 0) << Extent(0, 0);
        QTest::newRow("-1") << -1 << 0.0 << Extent(0, 0) << Extent(0, 0);
    }

    void zoomTables()
    {
        QFETCH(int, zoom);
        QFETCH(double, res);
        QFETCH(Extent, minTile);
        QFETCH(Extent, maxTile);
        LKS94Projection p;
        QCOMPARE(p.MetersPerPixel(zoom, 55.0), res);
        QCOMPARE(p.MetersPerPixel(zoom, 10.0), res); // the latitude plays no part
        QCOMPARE(p.MinTileAt(zoom), minTile);
        QCOMPARE(p.MaxTileAt(zoom), maxTile);
        // Tile counts include both end tiles. At zoom 0, (14 - 12 + 1, 10 - 8 + 1) gives 3 by 3
        // tiles and 768 by 768 pixels; at zoom 12 the zero bounds give 1 by 1.
        const Extent count(maxTile.Width - minTile.Width + 1, maxTile.Height - minTile.Height + 1);
        QCOMPARE(p.TileCountAt(zoom), count);
        QCOMPARE(p.PixelSizeAt(zoom), Extent(count.Width * 256, count.Height * 256));
        QCOMPARE(p.TileExtent(), Extent(256, 256));
        // Outside 0..11 there is no resolution: an empty point, no division.
        QCOMPARE(p.LatLngToPixel(55.0, 24.0, zoom).IsEmpty(), res == 0.0);
    }

    void constants()
    {
        LKS94Projection p;
        QCOMPARE(p.TypeName(), QStringLiteral("LKS94Projection"));
        QCOMPARE(p.SemiMajorAxis(), 6378137.0);
        // Checks the GRS80 flattening, 1 / 298.257222101.
        QCOMPARE(p.EllipsoidFlattening(), 0.003352810681182319);
        QCOMPARE(p.MetersPerPixel(3, 80.0), 264.583862501058);
    }

    void clipping_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("clippedLat");
        QTest::addColumn<double>("clippedLng");
        // The box spans 53.33 to 56.55 degrees north and 20.22 to 27.11 east. A point beyond it
        // lands on the pixel of the nearest edge, each coordinate clipped on its own, as the north
        // and west rows show.
        QTest::newRow("north-east") << 60.0 << 30.0 << 56.55 << 27.11;
        QTest::newRow("south-west") << 40.0 << 10.0 << 53.33 << 20.22;
        QTest::newRow("north") << 89.0 << 24.0 << 56.55 << 24.0;
        QTest::newRow("west") << 55.0 << -170.0 << 55.0 << 20.22;
    }

    void clipping()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(double, clippedLat);
        QFETCH(double, clippedLng);
        LKS94Projection p;
        // Every zoom that has a resolution is checked.
        for (int zoom = 0; zoom <= 11; ++zoom)
            QCOMPARE(p.LatLngToPixel(lat, lng, zoom), p.LatLngToPixel(clippedLat, clippedLng, zoom));
    }

    // Row 0 lies beyond the pole in grid northing: latitude 90 and the central
    // meridian, then clipped into the box.
    void rowZero()
    {
        LKS94Projection p;
        for (int zoom : {0, 5, 11}) {
            for (int x : {0, 5000, 40000}) {
                const PointLatLng ll = p.PixelToLatLng(x, 0, zoom);
                QVERIFY(!ll.IsEmpty());
                // Latitude is clipped exactly to the top of the box, while longitude can carry
                // rounding from the inverse, hence the 1e-9 tolerance.
                QCOMPARE(ll.Lat, 56.55);
                QVERIFY2(std::fabs(ll.Lng - 24.0) < 1e-9, qPrintable(QString::number(ll.Lng, 'f', 12)));
            }
        }
    }

    // Only non-finite input keeps the footpoint latitude from settling.
    void inverseFailsOnNonFinite()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const Row &in : {Row {500000.0, nan}, Row {500000.0, inf}, Row {nan, -inf}}) {
            // The suites may run with debug output filtered out.
            if (QLoggingCategory::defaultCategory()->isDebugEnabled())
                QTest::ignoreMessage(QtDebugMsg, "LKS94Projection: Latitude failed to converge");
            QVERIFY(LKS94Projection::GridInverse(in).isEmpty());
        }
        LKS94Projection p;
        // LatLngToPixel gives an empty point for the same non-finite input.
        QVERIFY(p.LatLngToPixel(nan, 24.0, 5).IsEmpty());
        QVERIFY(p.LatLngToPixel(55.0, inf, 5).IsEmpty());
    }

    void heightCarriedThrough()
    {
        // Rows hold longitude, latitude and an optional height. Two values in give two out, and a
        // third value passes through unchanged.
        QCOMPARE(LKS94Projection::GridForward({24.0, 55.0}).size(), 2);
        QCOMPARE(LKS94Projection::GridForward({24.0, 55.0, 12.5}).at(2), 12.5);
        QCOMPARE(LKS94Projection::GridInverse({500000.0, 6096010.0, 7.0}).at(2), 7.0);
        QCOMPARE(LKS94Projection::GeodeticToGeocentric({24.0, 55.0}).size(), 3);
        const Row xyz = LKS94Projection::GeodeticToGeocentric({24.0, 55.0, 100.0});
        QCOMPARE(LKS94Projection::GeocentricToGeodetic(xyz.mid(0, 2)).size(), 2);
        QCOMPARE(LKS94Projection::GeocentricToGeodetic(xyz).size(), 3);
        // On the axis with Z = 0: latitude 90, height -b.
        const Row axis = LKS94Projection::GeocentricToGeodetic({0.0, 0.0, 0.0});
        // At the centre the latitude is taken as 90, and the height is minus the GRS80 semi-minor
        // axis.
        QCOMPARE(axis, (Row {0.0, 90.0, -6356752.314140356}));
        const Row south = LKS94Projection::GeocentricToGeodetic({0.0, 0.0, -6356752.0});
        // On the axis below the centre, the sign of Z picks -90.
        QCOMPARE(south.at(1), -90.0);
    }

    void gridForwardAgainstProj()
    {
        REQUIRE_PROJ();
        const QList<Row> pts = boxPoints();
        QString error;
        const QList<Row> proj = projToGrid(pts, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        double worst = 0;
        for (int i = 0; i < pts.size(); ++i) {
            // GridForward takes [lng, lat] and gives [easting, northing], while the PROJ row is
            // [northing, easting], hence the crossed indices. The limit is 1 mm.
            const Row en = LKS94Projection::GridForward({pts[i][1], pts[i][0]});
            // EPSG:3346 gives northing first.
            const double d = std::hypot(en[0] - proj[i][1], en[1] - proj[i][0]);
            worst = std::max(worst, d);
            QVERIFY2(d < 0.001, qPrintable(QStringLiteral("%1 %2: %3 m").arg(pts[i][0]).arg(pts[i][1]).arg(d)));
        }
        qInfo("grid forward: worst %.3f mm", worst * 1000);
    }

    void gridInverseAgainstProj()
    {
        REQUIRE_PROJ();
        const QList<Row> pts = boxPoints();
        QString error;
        const QList<Row> proj = projToGrid(pts, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        double worstCentral = 0, worstWest = 0;
        for (int i = 0; i < pts.size(); ++i) {
            // PROJ's grid point goes back through GridInverse, and the resulting [lng, lat] is
            // measured on the ground against the starting point.
            const Row ll = LKS94Projection::GridInverse({proj[i][1], proj[i][0]});
            QCOMPARE(ll.size(), 2);
            const double d = groundMetres(pts[i][0], pts[i][1], ll[1], ll[0]);
            // The series loses accuracy more than 3.11 deg west of the meridian.
            const bool west = pts[i][1] < 20.89;
            (west ? worstWest : worstCentral) = std::max(west ? worstWest : worstCentral, d);
            QVERIFY2(d < (west ? 0.0025 : 0.001),
                     qPrintable(QStringLiteral("%1 %2: %3 m").arg(pts[i][0]).arg(pts[i][1]).arg(d)));
        }
        qInfo("grid inverse: worst %.3f mm (20.89-27.11), %.3f mm (west strip)", worstCentral * 1000,
              worstWest * 1000);
    }

    void geocentricAgainstProj()
    {
        REQUIRE_PROJ();
        QList<Row> pts;
        int k = 0;
        // Heights cycle through (k mod 7) * 450 - 100, that is -100, 350 and on up to 2600 m, so
        // points both below and above the ellipsoid are covered.
        for (const Row &p : boxPoints())
            pts << Row {p[0], p[1], double((k++ % 7) * 450 - 100)};
        QString error;
        // EPSG:4979 takes latitude, longitude and ellipsoidal height; EPSG:4978 gives geocentric
        // X, Y, Z, compared within 0.01 mm.
        const QList<Row> proj = runProj(QStringLiteral("cs2cs"),
                                        {QStringLiteral("-f"), QStringLiteral("%.7f"), QStringLiteral("EPSG:4979"),
                                         QStringLiteral("EPSG:4978")},
                                        pts, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (int i = 0; i < pts.size(); ++i) {
            const Row xyz = LKS94Projection::GeodeticToGeocentric({pts[i][1], pts[i][0], pts[i][2]});
            const double d = std::sqrt(std::pow(xyz[0] - proj[i][0], 2) + std::pow(xyz[1] - proj[i][1], 2)
                                       + std::pow(xyz[2] - proj[i][2], 2));
            QVERIFY2(d < 0.00001, qPrintable(QStringLiteral("%1 %2: %3 m").arg(pts[i][0]).arg(pts[i][1]).arg(d)));
        }
    }

    // The closed form carries its own error: about 4 mm in position and 5.5 mm
    // in height against the exact inverse.
    void closedFormAgainstProj()
    {
        REQUIRE_PROJ();
        QList<Row> xyz;
        int k = 0;
        for (const Row &p : boxPoints())
            xyz << LKS94Projection::GeodeticToGeocentric({p[1], p[0], double((k++ % 5) * 700)});
        QString error;
        // cct works in longitude, latitude order.
        const QList<Row> proj = runProj(QStringLiteral("cct"),
                                        {QStringLiteral("-d"), QStringLiteral("10"), QStringLiteral("-I"),
                                         QStringLiteral("+proj=cart"), QStringLiteral("+ellps=GRS80")},
                                        xyz, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        double worstPos = 0, worstH = 0;
        for (int i = 0; i < xyz.size(); ++i) {
            const Row llh = LKS94Projection::GeocentricToGeodetic(xyz[i]);
            const double d = groundMetres(proj[i][1], proj[i][0], llh[1], llh[0]);
            const double dh = std::fabs(llh[2] - proj[i][2]);
            worstPos = std::max(worstPos, d);
            worstH = std::max(worstH, dh);
            // The limits of 5 mm and 7 mm sit just above the closed form's own 4 mm and 5.5 mm.
            QVERIFY2(d < 0.005 && dh < 0.007,
                     qPrintable(QStringLiteral("row %1: %2 m, height %3 m").arg(i).arg(d).arg(dh)));
        }
        qInfo("closed form: worst %.2f mm position, %.2f mm height", worstPos * 1000, worstH * 1000);
    }

    void chainForwardAgainstProj()
    {
        REQUIRE_PROJ();
        const QList<Row> pts = boxPoints();
        QString error;
        const QList<Row> proj = runProj(QStringLiteral("cs2cs"),
                                        {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("EPSG:4326"),
                                         QStringLiteral("EPSG:3346")},
                                        pts, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        LKS94Projection p;
        const double res = p.MetersPerPixel(11, 0);
        int compared = 0;
        for (int i = 0; i < pts.size(); ++i) {
            // Runs the full chain at zero height: geodetic to geocentric and back, then to the
            // grid. The result must lie within 1 cm of PROJ's answer from EPSG:4326.
            const Row en = LKS94Projection::GridForward(LKS94Projection::GeocentricToGeodetic(
                LKS94Projection::GeodeticToGeocentric({pts[i][1], pts[i][0], 0.0})));
            const double projE = proj[i][1], projN = proj[i][0];
            const double d = std::hypot(en[0] - projE, en[1] - projN);
            QVERIFY2(d < 0.01, qPrintable(QStringLiteral("%1 %2: %3 m").arg(pts[i][0]).arg(pts[i][1]).arg(d)));

            // The pixel at zoom 11 is PROJ's, except within 1 cm of an edge.
            const double fx = (projE + p.OriginXOffset) / res;
            const double fy = (p.OriginY - projN) / res;
            // Gives the distance in metres to the nearest pixel edge. For example, fx = 100.9995
            // at about 0.529 m per pixel lies 0.26 mm from an edge, too close to expect the same
            // floor, so that axis is skipped.
            const double edgeX = std::fabs(fx - std::round(fx)) * res;
            const double edgeY = std::fabs(fy - std::round(fy)) * res;
            const Point pixel = p.LatLngToPixel(pts[i][0], pts[i][1], 11);
            if (edgeX > 0.01)
                QCOMPARE(pixel.X, int(std::floor(fx)));
            if (edgeY > 0.01)
                QCOMPARE(pixel.Y, int(std::floor(fy)));
            compared += (edgeX > 0.01 && edgeY > 0.01);
        }
        // More than half of the 336 points, at least 169, must have both axes compared, so the
        // skipping cannot empty the test.
        QVERIFY(compared > pts.size() / 2);
    }

    void chainInverseAgainstProj()
    {
        REQUIRE_PROJ();
        LKS94Projection p;
        // Pixels of points inside the box, so that no result is clipped.
        QList<Point> pixels;
        QList<Row> en;
        // Builds all zoom 5 pixels first and then all zoom 11 ones, the order that perZoom relies
        // on.
        for (int zoom : {5, 11}) {
            const double res = p.MetersPerPixel(zoom, 0);
            for (const Row &pt : boxPoints(0.02)) {
                const Point px = p.LatLngToPixel(pt[0], pt[1], zoom);
                pixels << px;
                // EPSG:3346 takes northing first.
                en << Row {p.OriginY - px.Y * res, px.X * res - p.OriginXOffset};
            }
        }
        QString error;
        // Runs cs2cs from the grid back to EPSG:4326 with ten decimals, giving [lat, lng] for each
        // pixel.
        const QList<Row> proj = runProj(QStringLiteral("cs2cs"),
                                        {QStringLiteral("-f"), QStringLiteral("%.10f"), QStringLiteral("EPSG:3346"),
                                         QStringLiteral("EPSG:4326")},
                                        en, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const int perZoom = pixels.size() / 2;
        for (int i = 0; i < pixels.size(); ++i) {
            const int zoom = i < perZoom ? 5 : 11;
            // PixelToLatLng must land within 1 cm of PROJ's position for that corner, at both
            // zooms.
            const PointLatLng ll = p.PixelToLatLng(pixels[i], zoom);
            QVERIFY(!ll.IsEmpty());
            const double d = groundMetres(proj[i][0], proj[i][1], ll.Lat, ll.Lng);
            QVERIFY2(d < 0.01, qPrintable(QStringLiteral("pixel %1 %2 zoom %3: %4 m")
                                              .arg(pixels[i].X)
                                              .arg(pixels[i].Y)
                                              .arg(zoom)
                                              .arg(d)));
        }
    }
};

QTEST_GUILESS_MAIN(TestLks94)
#include "tst_lks94.moc"
