// Map value types and projections, against hand-worked values: empty flags,
// packing, rectangle operations and hashes, great-circle distance, Mercator,
// Yandex and plate carree conversions, tile bounds and TilesInArea order.

#include <QtTest>

#include "MercatorProjection.h"
#include "MercatorProjectionYandex.h"
#include "PixelRect.h"
#include "PlateCarreeProjection.h"
#include "PlateCarreeProjectionPergo.h"
#include "Point.h"
#include "PointLatLng.h"
#include "RectLatLng.h"

#include <cmath>
#include <limits>
#include <memory>

using core::Extent;
using core::Point;
using internals::PixelRect;
using internals::PointLatLng;
using internals::RectLatLng;
using internals::SpanLatLng;

Q_DECLARE_METATYPE(PixelRect)

namespace {
// North-west corner inside tile (1, 1), south-east corner inside tile (2, 2) at zoom 2.
const RectLatLng kArea(30, -60, 100, 60);

// Rotates a 32-bit value left by n bits, which must lie in 1..31. It builds expected hashes by
// hand; for example, rotl(2, 13) is 2 << 13 = 16384, with nothing wrapping round.
quint32 rotl(quint32 v, int n) { return (v << n) | (v >> (32 - n)); }

// Turns a row's projection name into an instance behind the PureProjection base. Any name not
// matched falls through to the Pergo projection, which is why bounds() also checks that TypeName()
// equals the row's name.
std::unique_ptr<internals::PureProjection> projectionNamed(const QString &name)
{
    if (name == QLatin1String("MercatorProjection"))
        return std::make_unique<projections::MercatorProjection>();
    if (name == QLatin1String("MercatorProjectionYandex"))
        return std::make_unique<projections::MercatorProjectionYandex>();
    if (name == QLatin1String("PlateCarreeProjection"))
        return std::make_unique<projections::PlateCarreeProjection>();
    return std::make_unique<projections::PlateCarreeProjectionPergo>();
}
} // namespace

// Each private slot is a test function, and a slot ending in _data supplies the named rows that
// QFETCH reads in the test of the same name.
class TestMapGeometry : public QObject
{
    Q_OBJECT

private slots:
    // Emptiness is a flag kept apart from the coordinates. A default-constructed value is empty
    // and an explicit zero is not, yet the two compare equal and hash alike, because equality and
    // hashing look only at the numbers.
    void emptyValuesCompareByValue()
    {
        QVERIFY(Point().IsEmpty());
        QVERIFY(Point::Empty.IsEmpty());
        QVERIFY(!Point(0, 0).IsEmpty());
        QCOMPARE(Point(), Point(0, 0));
        QCOMPARE(qHash(Point()), qHash(Point(0, 0)));
        QVERIFY(PointLatLng().IsEmpty());
        QVERIFY(!PointLatLng(0, 0).IsEmpty());
        QVERIFY(PointLatLng() == PointLatLng(0, 0));
        QVERIFY(RectLatLng::Empty.IsEmpty());
        QVERIFY(!RectLatLng(0, 0, 0, 0).IsEmpty());
        QVERIFY(RectLatLng::Empty == RectLatLng(0, 0, 0, 0));
        QCOMPARE(PixelRect::Empty, PixelRect(0, 0, 0, 0));
        QVERIFY(SpanLatLng::Empty == SpanLatLng(0, 0));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Equality is plain double comparison, so a NaN coordinate makes a point unequal even to
        // itself.
        QVERIFY(!(PointLatLng(nan, 1) == PointLatLng(nan, 1)));
    }

    void pointConstruction_data()
    {
        QTest::addColumn<Point>("point");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // The packed constructor takes the low 16 bits as a signed X and the high 16 bits as a
        // signed Y. For example, -65535 is 0xFFFF0001, so the low half 0x0001 gives X = 1 and the
        // high half 0xFFFF gives Y = -1.
        QTest::newRow("packed -65535: low half 1, high half all ones") << Point(qint32(-65535)) << 1 << -1;
        QTest::newRow("packed 0x00020003") << Point(qint32(0x00020003)) << 3 << 2;
        QTest::newRow("packed 0x0000FFFF: low half is signed") << Point(qint32(0x0000FFFF)) << -1 << 0;
        QTest::newRow("packed 0x7FFF8000") << Point(qint32(0x7FFF8000)) << -32768 << 32767;
        QTest::newRow("from an extent") << Point(Extent(4, 5)) << 4 << 5;
        QTest::newRow("sum") << Point(1, 2) + Point(10, 20) << 11 << 22;
        QTest::newRow("difference") << Point(1, 2) - Point(10, 20) << -9 << -18;
    }
    void pointConstruction()
    {
        QFETCH(Point, point);
        QFETCH(int, x);
        QFETCH(int, y);
        QCOMPARE(point.X, x);
        QCOMPARE(point.Y, y);
        // Points built by the constructors and by + and - are never empty, even when the sum or
        // difference would be zero.
        QVERIFY(!point.IsEmpty());
        // The hash is the XOR of both coordinates taken as unsigned. For the sum row, 11 ^ 22 =
        // 0b01011 ^ 0b10110 = 29.
        QCOMPARE(qHash(point), uint(x) ^ uint(y));
    }

    // Adding a span moves the point south by its first value and east by its second: 47.5 - 0.5 =
    // 47.0 and 19.0 + 1.25 = 20.25. RectLatLng instead takes the width in longitude before the
    // height in latitude.
    void spansMoveSouthEast()
    {
        const PointLatLng p(47.5, 19.0);
        const SpanLatLng s(0.5, 1.25);
        const PointLatLng moved = p + s;
        QCOMPARE(moved.Lat, 47.0);
        QCOMPARE(moved.Lng, 20.25);
        QVERIFY(!moved.IsEmpty());
        const PointLatLng back = p - s;
        QCOMPARE(back.Lat, 48.0);
        QCOMPARE(back.Lng, 17.75);
        // Spans add and subtract field by field and compare by value, so s - s equals
        // SpanLatLng::Empty.
        QVERIFY(s + s == SpanLatLng(1.0, 2.5));
        QVERIFY(s - s == SpanLatLng::Empty);
        // The rectangle has width 1.25 and height 0.5, so its bottom-right corner is the same
        // point that p + s reached.
        const RectLatLng r(47.5, 19.0, 1.25, 0.5);
        QVERIFY(r.BottomRight() == moved);
    }

    void rectangleOperations_data()
    {
        QTest::addColumn<PixelRect>("result");
        QTest::addColumn<PixelRect>("expected");
        // FromEdges takes left, top, right and bottom edges: 11 - 1 gives width 10 and 7 - 2 gives
        // height 5.
        QTest::newRow("from edges") << PixelRect::FromEdges(1, 2, 11, 7) << PixelRect(1, 2, 10, 5);
        // Inflate grows each side by the given amounts: x is 10 - 2 = 8, width is 4 + 2·2 = 8, y
        // is 10 - 3 = 7 and height is 6 + 2·3 = 12.
        QTest::newRow("inflate") << PixelRect::Inflate(PixelRect(10, 10, 4, 6), 2, 3) << PixelRect(8, 7, 8, 12);
        // The overlap runs from (5, 6) to min(10, 15) = 10 and min(10, 16) = 10, which gives width
        // 5 and height 4.
        QTest::newRow("intersect overlapping")
            << PixelRect::Intersect(PixelRect(0, 0, 10, 10), PixelRect(5, 6, 10, 10)) << PixelRect(5, 6, 5, 4);
        // Both edges lie at x = 10, so the result has width 0 but keeps its position and height.
        QTest::newRow("intersect touching on an edge: zero width, not empty")
            << PixelRect::Intersect(PixelRect(0, 0, 10, 10), PixelRect(10, 2, 5, 5)) << PixelRect(10, 2, 0, 5);
        // Left edge 11 lies past right edge 10, so the result is PixelRect::Empty.
        QTest::newRow("intersect disjoint")
            << PixelRect::Intersect(PixelRect(0, 0, 10, 10), PixelRect(11, 0, 5, 5)) << PixelRect::Empty;
        // The union takes left 0, top -3, right max(2, 6) = 6 and bottom max(2, -2) = 2, which
        // gives 6 × 5.
        QTest::newRow("union") << PixelRect::Union(PixelRect(0, 0, 2, 2), PixelRect(5, -3, 1, 1))
                               << PixelRect(0, -3, 6, 5);
    }
    void rectangleOperations()
    {
        QFETCH(PixelRect, result);
        QFETCH(PixelRect, expected);
        QCOMPARE(result, expected);
    }

    void rectangleHashes()
    {
        // A PixelRect hash is x ^ rotl(y, 13) ^ rotl(width, 26) ^ rotl(height, 7). A RectLatLng
        // hash follows the same pattern with longitude in the x place and latitude in the y place.
        QCOMPARE(qHash(PixelRect(1, 2, 3, 4)), 1u ^ rotl(2, 13) ^ rotl(3, 26) ^ rotl(4, 7));
        // Truncated towards zero: -19.7 -> -19, 47.9 -> 47, 2.5 -> 2, 1.2 -> 1.
        QCOMPARE(qHash(RectLatLng(47.9, -19.7, 2.5, 1.2)), quint32(-19) ^ rotl(47, 13) ^ rotl(2, 26) ^ rotl(1, 7));
        // A NaN latitude adds nothing, so with every other field zero the whole hash is 0.
        QCOMPARE(qHash(RectLatLng(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0)), 0u);
    }

    // Distances use a sphere of radius 6371 km, so one degree along the equator is 6371·π/180 ≈
    // 111.195 km.
    void distance()
    {
        QCOMPARE(internals::DistanceKm(PointLatLng(47.1, 19.2), PointLatLng(47.1, 19.2)), 0.0);
        QVERIFY(qAbs(internals::DistanceKm(PointLatLng(0, 0), PointLatLng(0, 1)) - 6371.0 * M_PI / 180) < 1e-9);
        QVERIFY(qAbs(internals::DistanceKm(PointLatLng(0, 0), PointLatLng(0, 1)) - 111.195) < 0.001);
        // A quarter of a meridian.
        QVERIFY(qAbs(internals::DistanceKm(PointLatLng(0, 30), PointLatLng(90, 30)) - 6371.0 * M_PI / 2) < 1e-6);
    }

    // At zoom 0 the Mercator map is 256 pixels square with the origin at (128, 128). Longitude 177
    // maps to 357/360·256 ≈ 253.87, which rounds to 254, and -177 maps to 3/360·256 ≈ 2.13, which
    // rounds to 2. At zoom 3 the map is 2048 pixels, so the origin sits at 1024.
    void mercatorPixels_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<Point>("pixel");
        QTest::newRow("origin at zoom 0") << 0.0 << 0.0 << 0 << Point(128, 128);
        QTest::newRow("north pole clipped to the top row") << 90.0 << 0.0 << 0 << Point(128, 0);
        QTest::newRow("south pole clipped to the last row") << -90.0 << 0.0 << 0 << Point(128, 255);
        QTest::newRow("longitude 180 clipped to 177") << 0.0 << 180.0 << 0 << Point(254, 128);
        QTest::newRow("longitude -180 clipped to -177") << 0.0 << -180.0 << 0 << Point(2, 128);
        QTest::newRow("origin at zoom 3") << 0.0 << 0.0 << 3 << Point(1024, 1024);
    }
    void mercatorPixels()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, zoom);
        QFETCH(Point, pixel);
        projections::MercatorProjection p;
        // The overload taking separate coordinates and the one taking a PointLatLng must give the
        // same pixel.
        QCOMPARE(p.LatLngToPixel(lat, lng, zoom), pixel);
        QCOMPARE(p.LatLngToPixel(PointLatLng(lat, lng), zoom), pixel);
    }

    void mercatorBackAndEdges()
    {
        projections::MercatorProjection p;
        const PointLatLng centre = p.PixelToLatLng(128, 128, 0);
        QVERIFY(qAbs(centre.Lat) < 1e-9 && qAbs(centre.Lng) < 1e-9);
        // Outside the map: taken at the nearest edge pixel.
        QVERIFY(p.PixelToLatLng(-50, 300, 0) == p.PixelToLatLng(0, 255, 0));
        // Each axis is clamped on its own: x = 9999 becomes 255 while y = -1 becomes 0.
        QVERIFY(p.PixelToLatLng(Point(9999, -1), 0) == p.PixelToLatLng(255, 0, 0));
        const PointLatLng budapest(47.4979, 19.0402);
        // A round trip at zoom 17 must land within 2 metres of the start.
        const PointLatLng there = p.PixelToLatLng(p.LatLngToPixel(budapest, 17), 17);
        QVERIFY(internals::DistanceKm(budapest, there) < 0.002);
    }

    // A Mercator map has 2^z by 2^z tiles of 256 pixels, so at zoom 21 that is 2097152 tiles and
    // 536870912 pixels. Plate carree uses 512-pixel tiles, two columns by one row at zoom 0. Pergo
    // uses 256-pixel tiles laid out 2^(z+1) by 2^z.
    void bounds_data()
    {
        QTest::addColumn<QString>("projection");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<Extent>("maxTile");
        QTest::addColumn<Extent>("tileCount");
        QTest::addColumn<Extent>("pixelSize");
        QTest::addColumn<Extent>("tileSize");
        QTest::newRow("Mercator z3") << "MercatorProjection" << 3 << Extent(7, 7) << Extent(8, 8) << Extent(2048, 2048)
                                     << Extent(256, 256);
        QTest::newRow("Mercator z0") << "MercatorProjection" << 0 << Extent(0, 0) << Extent(1, 1) << Extent(256, 256)
                                     << Extent(256, 256);
        QTest::newRow("Mercator z21") << "MercatorProjection" << 21 << Extent(2097151, 2097151)
                                      << Extent(2097152, 2097152) << Extent(536870912, 536870912) << Extent(256, 256);
        // This row expects zoom 33 to give the same bounds as zoom 1.
        QTest::newRow("Mercator z33: shift count modulo 32") << "MercatorProjection" << 33 << Extent(1, 1)
                                                             << Extent(2, 2) << Extent(512, 512) << Extent(256, 256);
        QTest::newRow("Yandex z3") << "MercatorProjectionYandex" << 3 << Extent(7, 7) << Extent(8, 8)
                                   << Extent(2048, 2048) << Extent(256, 256);
        QTest::newRow("plate carree z0") << "PlateCarreeProjection" << 0 << Extent(1, 0) << Extent(2, 1)
                                         << Extent(1024, 512) << Extent(512, 512);
        QTest::newRow("plate carree z2") << "PlateCarreeProjection" << 2 << Extent(7, 3) << Extent(8, 4)
                                         << Extent(4096, 2048) << Extent(512, 512);
        QTest::newRow("Pergo z1") << "PlateCarreeProjectionPergo" << 1 << Extent(3, 1) << Extent(4, 2)
                                  << Extent(1024, 512) << Extent(256, 256);
    }
    void bounds()
    {
        QFETCH(QString, projection);
        QFETCH(int, zoom);
        QFETCH(Extent, maxTile);
        QFETCH(Extent, tileCount);
        QFETCH(Extent, pixelSize);
        QFETCH(Extent, tileSize);
        // The TypeName check below confirms that projectionNamed built the projection the row
        // asked for, not its fallback.
        const auto p = projectionNamed(projection);
        QCOMPARE(p->TypeName(), projection);
        QCOMPARE(p->MinTileAt(zoom), Extent(0, 0));
        QCOMPARE(p->MaxTileAt(zoom), maxTile);
        QCOMPARE(p->TileCountAt(zoom), tileCount);
        QCOMPARE(p->PixelSizeAt(zoom), pixelSize);
        QCOMPARE(p->TileExtent(), tileSize);
    }

    void plateCarree()
    {
        projections::PlateCarreeProjection p;
        // At zoom 0 plate carree spans 1024 × 512 pixels, so the origin lands at (512, 256).
        // Pergo's map is half that size, which puts its origin at (256, 128).
        QCOMPARE(p.LatLngToPixel(0, 0, 0), Point(512, 256));
        QCOMPARE(p.LatLngToPixel(90, -180, 0), Point(0, 14)); // latitude clipped to 85.05...
        const PointLatLng back = p.PixelToLatLng(512, 256, 0);
        QCOMPARE(back.Lat, 0.0);
        QCOMPARE(back.Lng, 0.0);
        projections::PlateCarreeProjectionPergo pergo;
        QCOMPARE(pergo.LatLngToPixel(0, 0, 0), Point(256, 128));
    }

    void yandexRoundTrip()
    {
        projections::MercatorProjectionYandex p;
        QCOMPARE(p.SemiMajorAxis(), 6356752.3142);
        const PointLatLng moscow(55.7558, 37.6173);
        // A round trip at zoom 16 must come back within 10 metres.
        const PointLatLng back = p.PixelToLatLng(p.LatLngToPixel(moscow, 16), 16);
        QVERIFY(internals::DistanceKm(moscow, back) < 0.01);
    }

    void metresPerPixelAndTiles()
    {
        projections::MercatorProjection p;
        // One zoom step halves the value and latitude 60 halves it again, since cos 60° = 0.5,
        // which gives a quarter.
        QVERIFY(qAbs(p.MetersPerPixel(0, 0) - 156543.03392804097) < 1e-6);
        QVERIFY(qAbs(p.MetersPerPixel(1, 60) - 156543.03392804097 / 4) < 1e-6);
        // Pixels divide by 256 per tile: 511 / 256 = 1 and 256 / 256 = 1. TileToPixel multiplies
        // back, so (3, 2) becomes (768, 512).
        QCOMPARE(p.PixelToTile(Point(511, 256)), Point(1, 1));
        QCOMPARE(p.PixelToTile(Point(-1, -255)), Point(0, 0)); // towards zero
        QCOMPARE(p.TileToPixel(Point(3, 2)), Point(768, 512));
    }

    // Rows list tiles with x in the outer loop and y in the inner loop. A margin adds that many
    // tiles on every side of kArea's 1..2 range.
    void tilesInArea_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QList<Point>>("tiles");
        QTest::newRow("margin 0: column by column, north to south")
            << 2 << 0 << QList<Point>{Point(1, 1), Point(1, 2), Point(2, 1), Point(2, 2)};
        QTest::newRow("margin 1: grows on every side")
            << 2 << 1
            << QList<Point>{Point(0, 0), Point(0, 1), Point(0, 2), Point(0, 3), Point(1, 0), Point(1, 1),
                            Point(1, 2), Point(1, 3), Point(2, 0), Point(2, 1), Point(2, 2), Point(2, 3),
                            Point(3, 0), Point(3, 1), Point(3, 2), Point(3, 3)};
    }
    void tilesInArea()
    {
        QFETCH(int, zoom);
        QFETCH(int, margin);
        QFETCH(QList<Point>, tiles);
        projections::MercatorProjection p;
        QCOMPARE(p.TilesInArea(kArea, zoom, margin), tiles);
    }

    void tilesInAreaKeepsIndexesPastTheLastTile()
    {
        projections::MercatorProjection p;
        // Margin 2 at zoom 2: x and y from -1 to 4; the negatives go, 4 stays.
        const QList<Point> got = p.TilesInArea(kArea, 2, 2);
        // Indexes 0..4 on each axis give 5 × 5 = 25 tiles. Because y runs fastest, (0, 1) follows
        // (0, 0).
        QCOMPARE(got.size(), 25);
        QCOMPARE(got.first(), Point(0, 0));
        QCOMPARE(got.at(1), Point(0, 1));
        QCOMPARE(got.last(), Point(4, 4));
    }

    void tilesInAreaSkipsNegatives()
    {
        projections::MercatorProjection p;
        // Inside tile (0, 0) at zoom 1, margin 1.
        const RectLatLng rect(60, -150, 10, 10);
        // Margin 1 spans -1..1 on each axis, and dropping the negatives leaves 0..1, which is four
        // tiles in x-major order.
        QCOMPARE(p.TilesInArea(rect, 1, 1), (QList<Point>{Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1)}));
    }
};

// The tests need no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestMapGeometry)
#include "tst_mapgeometry.moc"
