#pragma once

#include "Point.h"

#include <QString>

namespace core {

// One tile image of the memory cache: layer type, tile index and zoom. The
// position's empty flag takes no part in equality or hashing.
class TileKey
{
public:
    TileKey() = default;
    TileKey(int type, const Point &pos, int zoom) : type(type), pos(pos), zoom(zoom) {}

    int Type() const { return type; }
    void SetType(int value) { type = value; }
    Point Pos() const { return pos; }
    void SetPos(const Point &value) { pos = value; }
    int Zoom() const { return zoom; }
    void SetZoom(int value) { zoom = value; }

    // "<type> at zoom <zoom>, pos:<x>,<y>"
    QString ToString() const;

private:
    int type = 0;
    Point pos;
    int zoom = 0;
};

inline bool operator==(const TileKey &a, const TileKey &b)
{
    return a.Pos() == b.Pos() && a.Zoom() == b.Zoom() && a.Type() == b.Type();
}

// zoom * 2^54 + type * 2^36 + X * 2^18 + Y in 64 bits, folded to 32 bits.
uint qHash(const TileKey &key, uint seed = 0);

} // namespace core
