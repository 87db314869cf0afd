/*
 * Haversine distance between two points in degrees, on a sphere of radius 6371 km.
 */
#include "PointLatLng.h"

#include <cmath>

namespace internals {

const PointLatLng PointLatLng::Empty;
const SpanLatLng SpanLatLng::Empty;

double DistanceKm(const PointLatLng &p1, const PointLatLng &p2)
{
    constexpr double kEarthRadiusKm = 6371.0;
    // Degrees to radians, pi / 180.
    constexpr double kRadPerDeg = 0.017453292519943295;
    const double lat1 = p1.Lat * kRadPerDeg;
    const double lat2 = p2.Lat * kRadPerDeg;
    const double sinDLat = std::sin((lat2 - lat1) / 2);
    const double sinDLng = std::sin((p2.Lng - p1.Lng) * kRadPerDeg / 2);
    const double a = sinDLat * sinDLat + std::cos(lat1) * std::cos(lat2) * sinDLng * sinDLng;
    // The central angle in radians; times the radius it is the distance.
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return kEarthRadiusKm * c;
}

} // namespace internals
