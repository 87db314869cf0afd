/*
 * Projects onto an ellipsoidal Mercator grid with fixed metre constants and back. Pixels are
 * metres times kK divided by 2^(23 - zoom), with both axes offset by kC so that pixel 0 is the
 * west and north edge. Tile ranges come from MercatorProjection.
 */
#include "MercatorProjectionYandex.h"

#include <cmath>

namespace projections {

namespace {
// The grid's own constants: equatorial radius, eccentricity, half the
// projected width in metres, and the metres-to-pixel factor at zoom 23.
constexpr double kA = 6378137.0;
constexpr double kE = 0.0818191908426;
constexpr double kC = 20037508.342789;
constexpr double kK = 53.5865938;
} // namespace

MercatorProjectionYandex::MercatorProjectionYandex() = default;

core::Point MercatorProjectionYandex::LatLngToPixel(double lat, double lng, const int &zoom)
{
    lat = Clip(lat, MinLatitude, MaxLatitude);
    lng = Clip(lng, MinLongitude, MaxLongitude);
    const double phi = lat * DEG_RAD;
    const double lambda = lng * DEG_RAD;
    // At zoom 23 the scale is 1; each zoom below doubles it.
    const double scale = std::pow(2.0, 23 - zoom);
    // z1/z2 is the ellipsoidal isometric latitude term; its log times a is the Mercator northing.
    const double z1 = std::tan(MathPiDiv4 + phi / 2);
    const double z2 = std::pow(std::tan(MathPiDiv4 + std::asin(kE * std::sin(phi)) / 2), kE);
    // lambda·a runs from -kC to kC over -180..180, so adding kC starts x at 0 on the west edge.
    const double x = (lambda * kA + kC) * kK / scale;
    const double y = (kC - std::log(z1 / z2) * kA) * kK / scale;
    return core::Point(int(x), int(y));
}

internals::PointLatLng MercatorProjectionYandex::PixelToLatLng(const int &x, const int &y, const int &zoom)
{
    const double scale = std::pow(2.0, 23 - zoom);
    // chi is the conformal latitude recovered from the northing; the series that follows turns it
    // into geodetic latitude. The input is not clipped.
    const double chi = M_PI / 2 - 2 * std::atan(1 / std::exp((kC - scale * y / kK) / kA));
    const double lat = (chi + 0.00335655146887969 * std::sin(2 * chi) + 6.57187271079536e-06 * std::sin(4 * chi)
                        + 1.764564338702e-08 * std::sin(6 * chi) + 5.328478445e-11 * std::sin(8 * chi))
                       * RAD_DEG;
    const double lng = ((scale * x / kK - kC) / kA) * RAD_DEG;
    return internals::PointLatLng(lat, lng);
}

} // namespace projections
