/*
 * A plain value type for a geographic extent, with field-wise equality, sum and difference.
 */
#pragma once

namespace internals {

// A geographic extent in degrees. No empty flag: (0, 0) is both the default
// and SpanLatLng::Empty.
struct SpanLatLng
{
    double HeightLat = 0;
    double WidthLng = 0;

    constexpr SpanLatLng() = default;
    // Takes the height before the width, the order in which the fields are declared.
    constexpr SpanLatLng(double heightLat, double widthLng) : HeightLat(heightLat), WidthLng(widthLng) {}

    static const SpanLatLng Empty;
};

constexpr bool operator==(const SpanLatLng &a, const SpanLatLng &b)
{
    return a.WidthLng == b.WidthLng && a.HeightLat == b.HeightLat;
}
constexpr bool operator!=(const SpanLatLng &a, const SpanLatLng &b) { return !(a == b); }
// Spans add and subtract component-wise: (1, 2) + (0.5, 3) is (1.5, 5).
constexpr SpanLatLng operator+(const SpanLatLng &a, const SpanLatLng &b)
{
    return SpanLatLng(a.HeightLat + b.HeightLat, a.WidthLng + b.WidthLng);
}
constexpr SpanLatLng operator-(const SpanLatLng &a, const SpanLatLng &b)
{
    return SpanLatLng(a.HeightLat - b.HeightLat, a.WidthLng - b.WidthLng);
}

} // namespace internals
