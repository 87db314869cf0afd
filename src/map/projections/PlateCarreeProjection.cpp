/*
 * Maps latitude and longitude linearly onto a grid twice as wide as it is tall, using one
 * degrees-per-pixel scale set by the zoom's pixel width for both axes. Tile size is 512 unless a
 * subclass passes another.
 */
#include "PlateCarreeProjection.h"

#include <cmath>

namespace projections {

PlateCarreeProjection::PlateCarreeProjection() : PlateCarreeProjection(core::Extent(512, 512)) {}

PlateCarreeProjection::PlateCarreeProjection(const core::Extent &tiles) : tileSize(tiles) {}

core::Point PlateCarreeProjection::LatLngToPixel(double lat, double lng, const int &zoom)
{
    lat = Clip(lat, MinLatitude, MaxLatitude);
    lng = Clip(lng, MinLongitude, MaxLongitude);
    // Example: a width of 1024 pixels gives 0.3515625 degrees per pixel, so lng 0 lands at x 512.
    const double scale = 360.0 / PixelSizeAt(zoom).Width;
    return core::Point(int((lng + 180) / scale), int((90 - lat) / scale));
}

internals::PointLatLng PlateCarreeProjection::PixelToLatLng(const int &x, const int &y, const int &zoom)
{
    const double scale = 360.0 / PixelSizeAt(zoom).Width;
    return internals::PointLatLng(90 - y * scale, x * scale - 180);
}

core::Extent PlateCarreeProjection::MinTileAt(const int &) const
{
    return core::Extent(0, 0);
}

core::Extent PlateCarreeProjection::MaxTileAt(const int &zoom) const
{
    // Zoom 0 gives (1, 0): two tiles across and one down.
    const int n = int(std::pow(2.0, zoom));
    return core::Extent(2 * n - 1, n - 1);
}

} // namespace projections
