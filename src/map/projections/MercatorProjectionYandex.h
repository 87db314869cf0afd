#pragma once

#include "MercatorProjection.h"

namespace projections {

// Ellipsoidal Mercator with the fixed scale constants of the Yandex tile grid;
// same tiles and bounds as MercatorProjection.
class MercatorProjectionYandex : public MercatorProjection
{
public:
    MercatorProjectionYandex();

    double SemiMajorAxis() const override { return 6356752.3142; }
    using PureProjection::LatLngToPixel;
    using PureProjection::PixelToLatLng;
    core::Point LatLngToPixel(double lat, double lng, const int &zoom) override;
    internals::PointLatLng PixelToLatLng(const int &x, const int &y, const int &zoom) override;
    QString TypeName() const override { return QStringLiteral("MercatorProjectionYandex"); }

private:
    const double RAD_DEG = 57.29577951308232;
    const double DEG_RAD = 0.017453292519943295;
    const double MathPiDiv4 = 0.7853981633974483;
};

} // namespace projections
