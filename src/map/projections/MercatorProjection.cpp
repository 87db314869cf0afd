/*
 * Maps latitude and longitude to pixels on a spherical Mercator world whose pixel size comes from
 * PixelSizeAt, and back again. Both directions clip to the pixel range. Tiles run from (0, 0) to
 * 2^zoom - 1 on each axis.
 */
#include "MercatorProjection.h"

#include <cmath>

namespace projections {

MercatorProjection::MercatorProjection() = default;

core::Point MercatorProjection::LatLngToPixel(double lat, double lng, const int &zoom)
{
    lat = Clip(lat, MinLatitude, MaxLatitude);
    lng = Clip(lng, MinLongitude, MaxLongitude);
    const core::Extent size = PixelSizeAt(zoom);
    const double s = std::sin(lat * M_PI / 180);
    // Adding 0.5 before the int conversion rounds to the nearest pixel. Example: lng 0, lat 0
    // gives s = 0 and both x and y land at half the size plus 0.5.
    const double x = ((lng + 180) / 360) * size.Width + 0.5;
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)) * size.Height + 0.5;
    // The clip keeps the results inside 0..size - 1 at the map edges.
    return core::Point(int(Clip(x, 0, size.Width - 1)), int(Clip(y, 0, size.Height - 1)));
}

internals::PointLatLng MercatorProjection::PixelToLatLng(const int &x, const int &y, const int &zoom)
{
    const core::Extent size = PixelSizeAt(zoom);
    const double px = Clip(x, 0, size.Width - 1) / size.Width - 0.5;
    const double py = 0.5 - Clip(y, 0, size.Height - 1) / size.Height;
    const double lat = 90 - 360 * std::atan(std::exp(-py * 2 * M_PI)) / M_PI;
    // px is -0.5..0.5 of the width, so the longitude spans -180..180.
    const double lng = 360 * px;
    return internals::PointLatLng(lat, lng);
}

core::Extent MercatorProjection::MinTileAt(const int &) const
{
    return core::Extent(0, 0);
}

core::Extent MercatorProjection::MaxTileAt(const int &zoom) const
{
    // 2^zoom as a shift whose count is taken modulo 32, computed unsigned so that
    // zoom 31 gives 2^31 - 1 instead of overflowing.
    const int last = int((quint32(1) << (quint32(zoom) & 31u)) - 1u);
    return core::Extent(last, last);
}

} // namespace projections
