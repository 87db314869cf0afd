#pragma once

#include "Extent.h"
#include "Point.h"
#include "PointLatLng.h"
#include "RectLatLng.h"

#include <QList>
#include <QString>

namespace internals {

// Geographic point <-> pixel of the whole map at a zoom, and how the map is cut
// into tiles. The loader core owns one and asks it for every conversion.
class PureProjection
{
public:
    virtual ~PureProjection() = default;

    virtual core::Extent TileExtent() const = 0;
    virtual double SemiMajorAxis() const = 0;
    virtual double EllipsoidFlattening() const = 0;
    virtual core::Point LatLngToPixel(double lat, double lng, const int &zoom) = 0;
    virtual PointLatLng PixelToLatLng(const int &x, const int &y, const int &zoom) = 0;
    virtual QString TypeName() const { return QStringLiteral("PureProjection"); }
    // Integer division towards zero, as for every tile grid of the map kit.
    virtual core::Point PixelToTile(const core::Point &pixel) const;
    virtual core::Point TileToPixel(const core::Point &tile) const;
    // Smallest and largest tile index (Width = x, Height = y).
    virtual core::Extent MinTileAt(const int &zoom) const = 0;
    virtual core::Extent MaxTileAt(const int &zoom) const = 0;
    virtual core::Extent TileCountAt(const int &zoom) const;
    virtual core::Extent PixelSizeAt(const int &zoom) const;
    virtual double MetersPerPixel(const int &zoom, const double &lat) const;

    core::Point LatLngToPixel(const PointLatLng &p, const int &zoom) { return LatLngToPixel(p.Lat, p.Lng, zoom); }
    PointLatLng PixelToLatLng(const core::Point &p, const int &zoom) { return PixelToLatLng(p.X, p.Y, zoom); }

    // Tile indexes covering rect, grown by margin tiles on every side: column by
    // column from the west, each column north to south; negative indexes are
    // left out, indexes past MaxTileAt are not.
    QList<core::Point> TilesInArea(const RectLatLng &rect, const int &zoom, const int &margin);
    // How many tiles TilesInArea(rect, zoom, 0) lists, without listing them:
    // a caller can refuse an area before the list outgrows the memory.
    qint64 TileCountInArea(const RectLatLng &rect, int zoom);

    static double Clip(double value, double minValue, double maxValue);
};

} // namespace internals
