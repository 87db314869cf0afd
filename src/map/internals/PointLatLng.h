#pragma once

#include "SpanLatLng.h"

#include <QMetaType>

namespace internals {

// A geographic point in degrees, north and east positive. Like core::Point the
// empty flag only marks the default value and takes no part in comparison.
struct PointLatLng
{
    double Lat = 0;
    double Lng = 0;

    constexpr PointLatLng() : m_empty(true) {}
    constexpr PointLatLng(double lat, double lng) : Lat(lat), Lng(lng), m_empty(false) {}

    constexpr bool IsEmpty() const { return m_empty; }

    static const PointLatLng Empty;

private:
    bool m_empty;
};

// Plain double comparison: a NaN coordinate is never equal to anything.
constexpr bool operator==(const PointLatLng &a, const PointLatLng &b)
{
    return a.Lng == b.Lng && a.Lat == b.Lat;
}
constexpr bool operator!=(const PointLatLng &a, const PointLatLng &b) { return !(a == b); }
// Adding a span moves south-east (latitude down, longitude up); subtracting
// moves north-west.
constexpr PointLatLng operator+(const PointLatLng &p, const SpanLatLng &s)
{
    return PointLatLng(p.Lat - s.HeightLat, p.Lng + s.WidthLng);
}
constexpr PointLatLng operator-(const PointLatLng &p, const SpanLatLng &s)
{
    return PointLatLng(p.Lat + s.HeightLat, p.Lng - s.WidthLng);
}

// Great-circle distance in kilometres (haversine on a sphere of 6371 km).
double DistanceKm(const PointLatLng &p1, const PointLatLng &p2);

} // namespace internals

Q_DECLARE_METATYPE(internals::PointLatLng)
