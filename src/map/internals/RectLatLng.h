#pragma once

#include "PointLatLng.h"

#include <QtGlobal>

namespace internals {

// A north-up geographic rectangle: (Lat, Lng) is the north-west corner, the
// south-east one is (Lat - HeightLat, Lng + WidthLng). The fields keep
// longitude before latitude; the constructor takes the corner as (lat, lng)
// like PointLatLng.
struct RectLatLng
{
    double Lng = 0;
    double Lat = 0;
    double WidthLng = 0;
    double HeightLat = 0;

    constexpr RectLatLng() : m_empty(true) {}
    constexpr RectLatLng(double lat, double lng, double widthLng, double heightLat)
        : Lng(lng), Lat(lat), WidthLng(widthLng), HeightLat(heightLat), m_empty(false)
    {
    }

    constexpr bool IsEmpty() const { return m_empty; }
    constexpr PointLatLng TopLeft() const { return PointLatLng(Lat, Lng); }
    constexpr PointLatLng BottomRight() const { return PointLatLng(Lat - HeightLat, Lng + WidthLng); }

    static const RectLatLng Empty;

private:
    bool m_empty;
};

constexpr bool operator==(const RectLatLng &a, const RectLatLng &b)
{
    return a.Lng == b.Lng && a.Lat == b.Lat && a.WidthLng == b.WidthLng && a.HeightLat == b.HeightLat;
}
constexpr bool operator!=(const RectLatLng &a, const RectLatLng &b) { return !(a == b); }

// The pixel-rectangle formula over the four values truncated towards zero.
uint qHash(const RectLatLng &r, uint seed = 0);

} // namespace internals
