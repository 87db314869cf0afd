/*
 * Rectangle arithmetic on left, top, width and height, where Right and Bottom are X + Width and Y
 * + Height; FromEdges turns edges back into that form, and Intersect and Union build on it.
 */
#include "PixelRect.h"

#include <algorithm>

namespace internals {

const PixelRect PixelRect::Empty;

namespace {
// A rotation for n from 1 to 31; the calls below use 13, 26 and 7.
constexpr quint32 rotl(quint32 v, int n) { return (v << n) | (v >> (32 - n)); }
} // namespace

uint RectHash(quint32 x, quint32 y, quint32 width, quint32 height)
{
    return x ^ rotl(y, 13) ^ rotl(width, 26) ^ rotl(height, 7);
}

PixelRect PixelRect::FromEdges(int left, int top, int right, int bottom)
{
    return PixelRect(left, top, right - left, bottom - top);
}

PixelRect PixelRect::Inflate(const PixelRect &rect, int dx, int dy)
{
    return PixelRect(rect.X - dx, rect.Y - dy, rect.Width + 2 * dx, rect.Height + 2 * dy);
}

PixelRect PixelRect::Intersect(const PixelRect &a, const PixelRect &b)
{
    const int left = std::max(a.X, b.X);
    const int right = std::min(a.Right(), b.Right());
    const int top = std::max(a.Y, b.Y);
    const int bottom = std::min(a.Bottom(), b.Bottom());
    // Example: (0, 0, 10, 10) and (10, 0, 5, 5) give left = right = 10 and bottom 5, so (10, 0, 0,
    // 5).
    if (left <= right && top <= bottom)
        return FromEdges(left, top, right, bottom);
    return Empty;
}

PixelRect PixelRect::Union(const PixelRect &a, const PixelRect &b)
{
    return FromEdges(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Right(), b.Right()),
                     std::max(a.Bottom(), b.Bottom()));
}

} // namespace internals
