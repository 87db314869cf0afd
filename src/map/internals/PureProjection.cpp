/*
 * Implements the projection helpers that need only the abstract tile size, tile range and axis:
 * pixel and tile conversion, map size per zoom, ground resolution and the tiles of a geographic
 * rectangle. Each virtual it calls comes from the concrete projection, so these results follow
 * whatever TileExtent, MinTileAt, MaxTileAt and LatLngToPixel return.
 */
#include "PureProjection.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace internals {

core::Point PureProjection::PixelToTile(const core::Point &pixel) const
{
    const core::Extent tile = TileExtent();
    // Example with 256-pixel tiles: pixel (300, 700) is tile (1, 2).
    return core::Point(pixel.X / tile.Width, pixel.Y / tile.Height);
}

core::Point PureProjection::TileToPixel(const core::Point &tile) const
{
    const core::Extent size = TileExtent();
    return core::Point(tile.X * size.Width, tile.Y * size.Height);
}

core::Extent PureProjection::TileCountAt(const int &zoom) const
{
    const core::Extent lo = MinTileAt(zoom);
    const core::Extent hi = MaxTileAt(zoom);
    // In 64 bits: at zooms past the map kit's 21 the count no longer fits and
    // wraps instead of overflowing.
    return core::Extent(int(qint64(hi.Width) - lo.Width + 1), int(qint64(hi.Height) - lo.Height + 1));
}

core::Extent PureProjection::PixelSizeAt(const int &zoom) const
{
    const core::Extent count = TileCountAt(zoom);
    const core::Extent tile = TileExtent();
    return core::Extent(int(qint64(count.Width) * tile.Width), int(qint64(count.Height) * tile.Height));
}

double PureProjection::MetersPerPixel(const int &zoom, const double &lat) const
{
    // The length of the parallel at lat (the equator's, shortened by cos lat) over the map's width
    // in pixels at this zoom.
    return std::cos(lat * M_PI / 180) * 2 * M_PI * SemiMajorAxis() / PixelSizeAt(zoom).Width;
}

QList<core::Point> PureProjection::TilesInArea(const RectLatLng &rect, const int &zoom, const int &margin)
{
    const core::Point first = PixelToTile(LatLngToPixel(rect.Lat, rect.Lng, zoom));
    // The tile of the south-east corner; the loops run from the north-west tile to it.
    const core::Point last = PixelToTile(LatLngToPixel(rect.Lat - rect.HeightLat, rect.Lng + rect.WidthLng, zoom));
    QList<core::Point> tiles;
    QSet<core::Point> seen;
    for (int x = first.X - margin; x <= last.X + margin; ++x) {
        for (int y = first.Y - margin; y <= last.Y + margin; ++y) {
            const core::Point p(x, y);
            if (x < 0 || y < 0 || seen.contains(p))
                continue;
            seen.insert(p);
            tiles.append(p);
        }
    }
    return tiles;
}

qint64 PureProjection::TileCountInArea(const RectLatLng &rect, int zoom)
{
    const core::Point first = PixelToTile(LatLngToPixel(rect.Lat, rect.Lng, zoom));
    const core::Point last = PixelToTile(LatLngToPixel(rect.Lat - rect.HeightLat, rect.Lng + rect.WidthLng, zoom));
    // A negative first index is clamped to 0, as TilesInArea skips negatives: first.X = -2 and
    // last.X = 3 give 4 columns, 0 to 3; a last index below 0 gives 0.
    const qint64 columns = qMax<qint64>(0, qint64(last.X) - qMax(first.X, 0) + 1);
    const qint64 rows = qMax<qint64>(0, qint64(last.Y) - qMax(first.Y, 0) + 1);
    return columns * rows;
}

double PureProjection::Clip(double value, double minValue, double maxValue)
{
    return std::min(std::max(value, minValue), maxValue);
}

} // namespace internals
