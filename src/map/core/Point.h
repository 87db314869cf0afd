#pragma once

#include "Extent.h"

#include <QMetaType>
#include <QtGlobal>

namespace core {

// An integer position: a map pixel, a view pixel or a tile index, (0, 0) at the
// north-west corner. The empty flag only tells "never set" apart; it takes no
// part in comparison or hashing, so Point() == Point(0, 0).
struct Point
{
    int X = 0;
    int Y = 0;

    constexpr Point() : m_empty(true) {}
    constexpr Point(int x, int y) : X(x), Y(y), m_empty(false) {}
    explicit constexpr Point(const Extent &size) : X(size.Width), Y(size.Height), m_empty(false) {}
    // Packed form: X in the low 16 bits (signed), Y in the high 16 bits.
    explicit constexpr Point(qint32 packed)
        : X(qint16(quint16(quint32(packed) & 0xFFFFu))), Y(packed >> 16), m_empty(false)
    {
    }

    constexpr bool IsEmpty() const { return m_empty; }

    static const Point Empty;

private:
    bool m_empty;
};

constexpr bool operator==(const Point &a, const Point &b) { return a.X == b.X && a.Y == b.Y; }
constexpr bool operator!=(const Point &a, const Point &b) { return !(a == b); }
// Offsets between pixel positions; the result is never empty.
constexpr Point operator+(const Point &a, const Point &b) { return Point(a.X + b.X, a.Y + b.Y); }
constexpr Point operator-(const Point &a, const Point &b) { return Point(a.X - b.X, a.Y - b.Y); }

// X xor Y: spreads the tile grid's buckets; no behaviour depends on it.
inline uint qHash(const Point &p, uint seed = 0) { return (uint(p.X) ^ uint(p.Y)) ^ seed; }

} // namespace core

Q_DECLARE_METATYPE(core::Point)
