#pragma once

#include <QtGlobal>

namespace internals {

// An integer rectangle (left, top, width, height); (0, 0, 0, 0) is also Empty.
struct PixelRect
{
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    constexpr PixelRect() = default;
    constexpr PixelRect(int x, int y, int width, int height) : X(x), Y(y), Width(width), Height(height) {}

    constexpr int Right() const { return X + Width; }
    constexpr int Bottom() const { return Y + Height; }

    static PixelRect FromEdges(int left, int top, int right, int bottom);
    // A copy grown by dx on the left and right and dy on the top and bottom.
    static PixelRect Inflate(const PixelRect &rect, int dx, int dy);
    // Rectangles that only touch give a zero width or height; disjoint ones Empty.
    static PixelRect Intersect(const PixelRect &a, const PixelRect &b);
    static PixelRect Union(const PixelRect &a, const PixelRect &b);

    static const PixelRect Empty;
};

constexpr bool operator==(const PixelRect &a, const PixelRect &b)
{
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}
constexpr bool operator!=(const PixelRect &a, const PixelRect &b) { return !(a == b); }

// x xor rotl(y, 13) xor rotl(width, 26) xor rotl(height, 7); shared with RectLatLng.
uint RectHash(quint32 x, quint32 y, quint32 width, quint32 height);
inline uint qHash(const PixelRect &r, uint seed = 0)
{
    return RectHash(quint32(r.X), quint32(r.Y), quint32(r.Width), quint32(r.Height)) ^ seed;
}

} // namespace internals
