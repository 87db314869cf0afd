#pragma once

#include "PlateCarreeProjection.h"

namespace projections {

// The plate carree grid on 256-pixel tiles.
class PlateCarreeProjectionPergo : public PlateCarreeProjection
{
public:
    PlateCarreeProjectionPergo() : PlateCarreeProjection(core::Extent(256, 256)) {}

    QString TypeName() const override { return QStringLiteral("PlateCarreeProjectionPergo"); }
};

} // namespace projections
