/*
 * Converts between WGS 84 latitude and longitude and pixels of the LKS-94 tile grid, and gives
 * each zoom's fixed resolution and tile range from tables indexed by zoom. LatLngToPixel clips to
 * the grid's bounds, sends the point through GeodeticToGeocentric, GeocentricToGeodetic and
 * GridForward, then measures easting and northing from the origin offsets in units of the zoom's
 * resolution. PixelToLatLng undoes that scaling, runs GridInverse and then the same geocentric
 * round trip. The four conversion steps are static, share no state and pass coordinates as short
 * lists of doubles.
 */
#include "LKS94Projection.h"

#include <QDebug>

#include <cmath>

namespace projections {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoPi = 2 * kPi;

// The ellipsoid constants as this grid's method stores them: the two GRS 80
// squared eccentricities differ in their last digits and each is used where
// the method uses it.
constexpr double kA = 6378137.0;
// The WGS 84 pair is used only by GeodeticToGeocentric. The GRS 80 values feed
// GeocentricToGeodetic: kGrsB is a·sqrt(1 - e²), kGrsAE2 is a·e² and kGrsBEp2 is b·e'², with e'² =
// e²/(1 - e²).
constexpr double kWgsE2 = 0.00669437999014133;
constexpr double kWgsOneMinusE2 = 0.9933056200098587;
constexpr double kGrsE2 = 0.006694380022900681;
constexpr double kGrsOneMinusE2 = 0.9933056199770993;
constexpr double kGrsB = 6356752.314140356;
constexpr double kGrsAE2 = 42697.67291612368;
constexpr double kGrsBEp2 = 42841.31172366669;
// GridForward and GridInverse each build their series from their own value; the inverse one equals
// kGrsE2.
constexpr double kGridForwardE2 = 0.006694380022900792;
constexpr double kGridInverseE2 = 0.006694380022900681;

// Transverse Mercator of the grid.
constexpr double kLambda0 = 0.4188790204786391; // 24 deg
constexpr double kK0 = 0.9998;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthing = 0.0;
constexpr double kOriginMeridianDistance = 0.0; // latitude of origin 0

// The closed-form geocentric step: the first latitude guess scales Z by
// kAdC; below |cos| = cos 67.5 deg the height is taken from Z instead.
constexpr double kAdC = 1.0026;
constexpr double kCos67p5 = 0.3826834323650898;

// GridInverse gives up after seven passes unless a pass moves the latitude by at most 1e-10 rad.
constexpr int kMaxLatitudePasses = 7;
constexpr double kLatitudeTolerance = 1e-10;

// The resolutions do not form a power-of-two series: zoom 1 to 2 divides by 1.5 and zoom 4 to 5 by
// 2.5. Row z of each tile table holds {column, row} for zoom z.
constexpr int kZooms = 12;
constexpr double kResolution[kZooms] = {
    1587.50317500635,  793.751587503175,  529.167725002117,  264.583862501058,
    132.291931250529,  52.9167725002117,  26.4583862501058,  13.2291931250529,
    6.61459656252646,  2.64583862501058,  1.32291931250529,  0.529167725002117,
};
constexpr int kMinTile[kZooms][2] = {
    {12, 8},     {24, 17},    {37, 25},     {74, 51},      {149, 103},     {374, 259},
    {749, 519},  {1594, 1100}, {3188, 2201}, {7971, 5502}, {15943, 11005}, {39858, 27514},
};
constexpr int kMaxTile[kZooms][2] = {
    {14, 10},    {30, 20},     {45, 31},     {90, 62},      {181, 125},     {454, 311},
    {903, 623},  {1718, 1193}, {3437, 2386}, {8594, 5966}, {17189, 11932}, {42972, 29831},
};

// Every table lookup is guarded by this; an out-of-range zoom yields a zero extent or zero
// resolution.
bool validZoom(int zoom) { return zoom >= 0 && zoom < kZooms; }

// Zero counts as positive, so a northing of 0 in GridInverse's pole case gives +90 degrees.
double sign(double v) { return v >= 0 ? 1.0 : -1.0; }

// Longitude into -pi..pi: one turn when it is less than two away, else the
// whole number of turns; at most five corrections.
double wrapLongitude(double x)
{
    // Example: x = 4 rad has |x/pi| = 1.27, so it becomes 4 - 2pi = -2.28. For x = 10,
    // trunc(10/2pi) = 1 gives 3.72, still above pi, and a second pass gives -2.56.
    for (int i = 0; i < 5 && std::fabs(x) > kPi; ++i) {
        if (std::fabs(x / kPi) < 2)
            x -= sign(x) * kTwoPi;
        else
            x -= double(std::trunc(x / kTwoPi)) * kTwoPi;
    }
    return x;
}

// Meridian distance series for a squared eccentricity.
struct Meridian
{
    // factor(phi) times a is the meridian arc from the equator to latitude phi; it is 0 at phi =
    // 0. GridInverse inverts it by iteration.
    double e0, e1, e2, e3;
    explicit Meridian(double es)
        : e0(1 - es / 4 * (1 + es / 16 * (3 + 1.25 * es))),
          e1(0.375 * es * (1 + 0.25 * es * (1 + 0.46875 * es))),
          e2(0.05859375 * es * es * (1 + 0.75 * es)),
          e3(es * es * es * 0.011393229166666666)
    {
    }
    double factor(double phi) const
    {
        return e0 * phi - e1 * std::sin(2 * phi) + e2 * std::sin(4 * phi) - e3 * std::sin(6 * phi);
    }
};

} // namespace

core::Extent LKS94Projection::MinTileAt(const int &zoom) const
{
    return validZoom(zoom) ? core::Extent(kMinTile[zoom][0], kMinTile[zoom][1]) : core::Extent(0, 0);
}

core::Extent LKS94Projection::MaxTileAt(const int &zoom) const
{
    return validZoom(zoom) ? core::Extent(kMaxTile[zoom][0], kMaxTile[zoom][1]) : core::Extent(0, 0);
}

double LKS94Projection::MetersPerPixel(const int &zoom, const double &) const
{
    return validZoom(zoom) ? kResolution[zoom] : 0.0;
}

QVector<double> LKS94Projection::GeodeticToGeocentric(const QVector<double> &lngLat)
{
    // QVector::value returns 0 for a missing element, so an input of just [lng] is taken at
    // latitude 0.
    const double lambda = lngLat.value(0) * kDegToRad;
    const double phi = lngLat.value(1) * kDegToRad;
    // A missing or NaN height is taken as 0.
    double h = 0;
    if (lngLat.size() > 2 && !std::isnan(lngLat.at(2)))
        h = lngLat.at(2);
    const double sinPhi = std::sin(phi);
    // n is the prime vertical radius; Z uses n(1 - e²). Example: lat 0, lng 0, h 0 gives X = a =
    // 6378137, Y = 0, Z = 0.
    const double n = kA / std::sqrt(1 - kWgsE2 * sinPhi * sinPhi);
    return {(n + h) * std::cos(phi) * std::cos(lambda), (n + h) * std::cos(phi) * std::sin(lambda),
            (n * kWgsOneMinusE2 + h) * sinPhi};
}

QVector<double> LKS94Projection::GeocentricToGeodetic(const QVector<double> &xyz)
{
    const double x = xyz.value(0);
    const double y = xyz.value(1);
    const double z = xyz.size() > 2 ? xyz.at(2) : 0.0;
    // The output has a height only when a Z was given; a missing Z is taken as 0.
    const bool withHeight = xyz.size() > 2;

    double lng = 0;
    double lat = 0;
    bool onAxis = false;
    // On the polar axis (x = y = 0) the longitude is 0 and the latitude follows the sign of Z. At
    // the centre the result is lng 0, lat 90 and, with Z given, a height of -b.
    if (x != 0) {
        lng = std::atan2(y, x);
    } else if (y > 0) {
        lng = kHalfPi;
    } else if (y < 0) {
        lng = -kHalfPi;
    } else {
        onAxis = true;
        lng = 0;
        if (z > 0) {
            lat = kHalfPi;
        } else if (z < 0) {
            lat = -kHalfPi;
        } else {
            QVector<double> r {lng * kRadToDeg, kHalfPi * kRadToDeg};
            if (withHeight)
                r.append(-kGrsB);
            return r;
        }
    }

    // One closed-form correction: a first latitude from Z scaled by kAdC, then one adjustment with
    // b·e'² and a·e². Example: X = a, Y = Z = 0 gives sinp = 0, cosp = 1, rn = a and h = a - a =
    // 0.
    const double w = std::sqrt(x * x + y * y);
    const double t0 = z * kAdC;
    const double s0 = std::sqrt(t0 * t0 + w * w);
    const double sinB0 = t0 / s0;
    const double cosB0 = w / s0;
    const double t1 = z + kGrsBEp2 * sinB0 * sinB0 * sinB0;
    const double sum = w - kGrsAE2 * cosB0 * cosB0 * cosB0;
    const double s1 = std::sqrt(t1 * t1 + sum * sum);
    const double sinp = t1 / s1;
    const double cosp = sum / s1;
    const double rn = kA / std::sqrt(1 - kGrsE2 * sinp * sinp);
    double h;
    // The height divides by whichever of cos and sin is larger: by cos within 67.5 degrees of the
    // equator, by sin nearer the poles.
    if (cosp >= kCos67p5)
        h = w / cosp - rn;
    else if (cosp <= -kCos67p5)
        h = w / -cosp - rn;
    else
        h = z / sinp - rn * kGrsOneMinusE2; // Rn (e2 - 1)
    // On the axis w is 0, so cosp is 0; the latitude set above is kept.
    if (!onAxis)
        lat = std::atan(sinp / cosp);

    QVector<double> r {lng * kRadToDeg, lat * kRadToDeg};
    if (withHeight)
        r.append(h);
    return r;
}

QVector<double> LKS94Projection::GridForward(const QVector<double> &lngLat)
{
    // esp is e'². In the series, al is cos(phi)·dLambda, t is tan²(phi) and c is e'²cos²(phi).
    // Example: lng 24, lat 0 gives dLambda 0 and ml 0, so easting 500000 and northing 0.
    const double es = kGridForwardE2;
    const double esp = es / (1 - es);
    const Meridian m(es);
    const double phi = lngLat.value(1) * kDegToRad;
    // Wrapping keeps dLambda within -pi..pi whatever turn the longitude was given in.
    const double dLambda = wrapLongitude(lngLat.value(0) * kDegToRad - kLambda0);

    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double al = cosPhi * dLambda;
    const double als = al * al;
    const double tanPhi = std::tan(phi);
    const double t = tanPhi * tanPhi;
    const double c = esp * cosPhi * cosPhi;
    const double n = kA / std::sqrt(1 - es * sinPhi * sinPhi);
    const double ml = kA * m.factor(phi);

    const double easting =
        kK0 * n * al * (1 + als / 6 * (1 - t + c + als / 20 * (5 - 18 * t + t * t + 72 * c - 58 * esp)))
        + kFalseEasting;
    const double northing =
        kK0
            * (ml - kOriginMeridianDistance
               + n * tanPhi * als
                     * (0.5 + als / 24 * (5 - t + 9 * c + 4 * c * c + als / 30 * (61 - 58 * t + t * t + 600 * c - 330 * esp))))
        + kFalseNorthing;

    QVector<double> r {easting, northing};
    // A height is carried through unchanged.
    if (lngLat.size() > 2)
        r.append(lngLat.at(2));
    return r;
}

QVector<double> LKS94Projection::GridInverse(const QVector<double> &en)
{
    const double es = kGridInverseE2;
    const double esp = es / (1 - es);
    const Meridian m(es);
    const double easting = en.value(0);
    const double northing = en.value(1);

    // mu is the meridian arc as a fraction of a. Each pass solves factor(phi) = mu for the phi
    // outside the sines; a northing of 0 gives mu 0 and stops after the first pass.
    const double mu = (kOriginMeridianDistance + northing / kK0) / kA;
    double phi = mu;
    bool converged = false;
    for (int i = 0; i < kMaxLatitudePasses; ++i) {
        const double d = (mu + m.e1 * std::sin(2 * phi) - m.e2 * std::sin(4 * phi) + m.e3 * std::sin(6 * phi)) / m.e0
                         - phi;
        phi += d;
        if (std::fabs(d) <= kLatitudeTolerance) {
            converged = true;
            break;
        }
    }
    // NaN never satisfies the tolerance, so non-finite input runs all seven passes and ends here.
    if (!converged) {
        qDebug() << "LKS94Projection: Latitude failed to converge";
        return {};
    }

    double lat;
    double lng;
    // At or past a pole the longitude is the central meridian and the latitude takes the sign of
    // the northing.
    if (std::fabs(phi) >= kHalfPi) {
        lat = sign(northing) * kHalfPi;
        lng = kLambda0;
    } else {
        const double sinPhi = std::sin(phi);
        const double cosPhi = std::cos(phi);
        const double tanPhi = std::tan(phi);
        const double c = esp * cosPhi * cosPhi;
        const double cs = c * c;
        const double t = tanPhi * tanPhi;
        const double ts = t * t;
        const double con = 1 - es * sinPhi * sinPhi;
        const double n = kA / std::sqrt(con);
        // r is the meridian radius of curvature; d is the easting offset in units of the scaled
        // prime vertical radius.
        const double r = n * (1 - es) / con;
        const double d = (easting - kFalseEasting) / (n * kK0);
        const double ds = d * d;
        lat = phi
              - (n * tanPhi * ds / r)
                    * (0.5
                       - ds / 24
                             * (5 + 3 * t + 10 * c - 4 * cs - 9 * esp
                                - ds / 30 * (61 + 90 * t + 298 * c + 45 * ts - 252 * esp - 3 * cs)));
        lng = wrapLongitude(
            kLambda0 + d * (1 - ds / 6 * (1 + 2 * t + c - ds / 20 * (5 - 2 * c + 28 * t - 3 * cs + 8 * esp + 24 * ts))) / cosPhi);
    }
    QVector<double> out {lng * kRadToDeg, lat * kRadToDeg};
    if (en.size() > 2)
        out.append(en.at(2));
    return out;
}

// Worked example at zoom 0: an easting of 500000 gives (500000 + 5122000) / 1587.503 = 3541.4, so
// x is 3541, which falls in tile 13 of the 256-pixel tiles, inside the 12..14 range. y grows
// southward from OriginY.
core::Point LKS94Projection::LatLngToPixel(double lat, double lng, const int &zoom)
{
    if (!validZoom(zoom) || !std::isfinite(lat) || !std::isfinite(lng))
        return core::Point::Empty;
    lat = Clip(lat, MinLatitude, MaxLatitude);
    lng = Clip(lng, MinLongitude, MaxLongitude);
    // Height 0 is passed so that the geocentric step gets a Z and returns a height, which
    // GridForward carries along unused.
    const QVector<double> grid = GridForward(GeocentricToGeodetic(GeodeticToGeocentric({lng, lat, 0.0})));
    const double res = kResolution[zoom];
    const double x = std::floor((grid.at(0) + OriginXOffset) / res);
    const double y = std::floor((OriginY - grid.at(1)) / res);
    return core::Point(int(x), int(y));
}

internals::PointLatLng LKS94Projection::PixelToLatLng(const int &x, const int &y, const int &zoom)
{
    const double res = MetersPerPixel(zoom, 0);
    // These give the pixel's west and north edges, the inverse of the floor in LatLngToPixel.
    const double e = x * res - OriginXOffset;
    const double n = OriginY - y * res;
    // With no height given, GeocentricToGeodetic still receives X, Y and Z; only its first two
    // elements are read.
    const QVector<double> geodetic = GridInverse({e, n});
    if (geodetic.isEmpty())
        return internals::PointLatLng::Empty;
    // The datum step in the forward direction, as the grid's method has it.
    const QVector<double> grs = GeocentricToGeodetic(GeodeticToGeocentric(geodetic));
    // grs is [lng, lat, h] while PointLatLng takes latitude first.
    return internals::PointLatLng(Clip(grs.at(1), MinLatitude, MaxLatitude), Clip(grs.at(0), MinLongitude, MaxLongitude));
}

} // namespace projections
