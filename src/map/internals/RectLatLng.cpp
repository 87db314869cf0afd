#include "RectLatLng.h"

#include "PixelRect.h"

namespace internals {

const RectLatLng RectLatLng::Empty;

namespace {
// Truncated towards zero to 64 bits, then cut to the low 32 bits. Values past
// the 64-bit range (and NaN) are not coordinates; they hash as 0 instead of
// reaching an undefined conversion.
quint32 low32(double v)
{
    if (!(v > -9.2e18 && v < 9.2e18))
        return 0;
    return quint32(quint64(qint64(v)));
}
} // namespace

uint qHash(const RectLatLng &r, uint seed)
{
    return RectHash(low32(r.Lng), low32(r.Lat), low32(r.WidthLng), low32(r.HeightLat)) ^ seed;
}

} // namespace internals
