#pragma once

#include "Point.h"

namespace internals {

// A tile the loader core was asked to load, at the zoom it was asked for.
// (-1, -1) at zoom -1 stands for no request.
struct TileRequest
{
    core::Point Pos {-1, -1};
    int Zoom = -1;

    TileRequest() = default;
    TileRequest(const core::Point &pos, int zoom) : Pos(pos), Zoom(zoom) {}

    bool IsNone() const { return *this == TileRequest(); }

    friend bool operator==(const TileRequest &a, const TileRequest &b) { return a.Pos == b.Pos && a.Zoom == b.Zoom; }
    friend bool operator!=(const TileRequest &a, const TileRequest &b) { return !(a == b); }
};

} // namespace internals
