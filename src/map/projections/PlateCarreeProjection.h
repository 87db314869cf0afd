#pragma once

#include "PureProjection.h"

namespace projections {

// Equirectangular map, twice as many tiles across as down; one degree scale
// for both axes, set by the map's width. 512-pixel tiles.
class PlateCarreeProjection : public internals::PureProjection
{
public:
    PlateCarreeProjection();

    core::Extent TileExtent() const override { return tileSize; }
    double SemiMajorAxis() const override { return 6378137.0; }
    double EllipsoidFlattening() const override { return 1.0 / 298.257223563; }
    using PureProjection::LatLngToPixel;
    using PureProjection::PixelToLatLng;
    core::Point LatLngToPixel(double lat, double lng, const int &zoom) override;
    internals::PointLatLng PixelToLatLng(const int &x, const int &y, const int &zoom) override;
    QString TypeName() const override { return QStringLiteral("PlateCarreeProjection"); }
    core::Extent MinTileAt(const int &zoom) const override;
    core::Extent MaxTileAt(const int &zoom) const override;

protected:
    explicit PlateCarreeProjection(const core::Extent &tiles);

    const double MinLatitude = -85.05112878;
    const double MaxLatitude = 85.05112878;
    const double MinLongitude = -180;
    const double MaxLongitude = 180;
    const core::Extent tileSize;
};

} // namespace projections
