#pragma once

#include "PureProjection.h"

#include <QVector>

namespace projections {

// The Lithuanian LKS-94 grid: Transverse Mercator on GRS 80 (central
// meridian 24 deg E, scale 0.9998, false easting 500 000 m), cut into
// 256-pixel tiles at twelve fixed resolutions (zoom 0 to 11), each with its own
// first and last tile. Geographic input is WGS 84 and reaches GRS 80 through
// geocentric coordinates.
//
// Coordinates travel between the steps as short lists of doubles:
// [lng, lat(, h)] in degrees and metres, [X, Y, Z] geocentric metres,
// [easting, northing(, h)] grid metres; a height element is carried through.
// Each step is public so that it can be checked on its own.
//
// The geocentric -> geodetic step is a closed-form approximation (a few
// millimetres off), and PixelToLatLng applies the datum step in the forward
// direction again. Both are this grid's published method and stay: the finest
// zoom has 0.53 m pixels.
class LKS94Projection : public internals::PureProjection
{
public:
    static constexpr int kMaxZoom = 11;

    LKS94Projection() = default;

    core::Extent TileExtent() const override { return core::Extent(256, 256); }
    double SemiMajorAxis() const override { return 6378137.0; }
    double EllipsoidFlattening() const override { return 0.003352810681182319; }
    using PureProjection::LatLngToPixel;
    using PureProjection::PixelToLatLng;
    // Empty outside zoom 0..11 (no resolution there) and for non-finite input.
    core::Point LatLngToPixel(double lat, double lng, const int &zoom) override;
    // Empty when the grid inverse fails to converge (only non-finite input).
    internals::PointLatLng PixelToLatLng(const int &x, const int &y, const int &zoom) override;
    QString TypeName() const override { return QStringLiteral("LKS94Projection"); }
    core::Extent MinTileAt(const int &zoom) const override;
    core::Extent MaxTileAt(const int &zoom) const override;
    // The zoom's fixed resolution; the latitude plays no part. 0 outside 0..11.
    double MetersPerPixel(const int &zoom, const double &lat) const override;

    // WGS 84 geodetic [lng, lat(, h)] -> geocentric [X, Y, Z].
    static QVector<double> GeodeticToGeocentric(const QVector<double> &lngLat);
    // Geocentric [X, Y(, Z)] -> GRS 80 geodetic [lng, lat(, h when Z given)],
    // closed form.
    static QVector<double> GeocentricToGeodetic(const QVector<double> &xyz);
    // GRS 80 [lng, lat(, h)] -> grid [easting, northing(, h)].
    static QVector<double> GridForward(const QVector<double> &lngLat);
    // Grid [easting, northing(, h)] -> GRS 80 [lng, lat(, h)]; empty (and a
    // debug line "Latitude failed to converge") when the footpoint latitude
    // does not settle within seven passes.
    static QVector<double> GridInverse(const QVector<double> &en);

    const double MinLatitude = 53.33;
    const double MaxLatitude = 56.55;
    const double MinLongitude = 20.22;
    const double MaxLongitude = 27.11;
    const double OriginXOffset = 5122000.0;
    const double OriginY = 10000100.0;
};

} // namespace projections
