#pragma once

#include <QMetaType>

namespace core {

// A width and a height: a tile size, a tile count, a map or view size in
// pixels. (0, 0) by default.
struct Extent
{
    int Width = 0;
    int Height = 0;

    constexpr Extent() = default;
    constexpr Extent(int width, int height) : Width(width), Height(height) {}
};

constexpr bool operator==(const Extent &a, const Extent &b)
{
    return a.Width == b.Width && a.Height == b.Height;
}
constexpr bool operator!=(const Extent &a, const Extent &b) { return !(a == b); }

} // namespace core

Q_DECLARE_METATYPE(core::Extent)
