#pragma once

#include "PureProjection.h"

namespace projections {

// Spherical Mercator on 256-pixel tiles, 2^zoom tiles across and down: the
// projection of every map type the loader core shows.
class MercatorProjection : public internals::PureProjection
{
public:
    MercatorProjection();

    core::Extent TileExtent() const override { return tileSize; }
    double SemiMajorAxis() const override { return 6378137.0; }
    double EllipsoidFlattening() const override { return 1.0 / 298.257223563; }
    using PureProjection::LatLngToPixel;
    using PureProjection::PixelToLatLng;
    core::Point LatLngToPixel(double lat, double lng, const int &zoom) override;
    internals::PointLatLng PixelToLatLng(const int &x, const int &y, const int &zoom) override;
    QString TypeName() const override { return QStringLiteral("MercatorProjection"); }
    core::Extent MinTileAt(const int &zoom) const override;
    core::Extent MaxTileAt(const int &zoom) const override;

protected:
    const double MinLatitude = -85.05112878;
    const double MaxLatitude = 85.05112878;
    // Short of +-180 so that the last pixel column never wraps onto the first.
    const double MinLongitude = -177;
    const double MaxLongitude = 177;
    const core::Extent tileSize {256, 256};
};

} // namespace projections
