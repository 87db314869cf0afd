/*
 * Holds one tile's type, position, encoded image and zoom as a single queued write to the tile
 * database. Equality compares all four, so two tasks match only when the same bytes go to the same
 * place, type and zoom.
 */
#pragma once

#include "Point.h"

#include <QByteArray>

namespace core {

// One tile waiting to be written to the tile database.
class CacheTask
{
public:
    CacheTask(int type, const Point &pos, const QByteArray &image, int zoom)
        : type(type), pos(pos), image(image), Zoom(zoom)
    {
    }

    int Type() const { return type; }
    void SetType(int value) { type = value; }
    Point Pos() const { return pos; }
    void SetPos(const Point &value) { pos = value; }
    QByteArray Image() const { return image; }
    void SetImage(const QByteArray &value) { image = value; }

private:
    int type;
    Point pos;
    QByteArray image;

public:
    // Unlike the other three values, zoom is a public field with no accessor.
    int Zoom;
};

inline bool operator==(const CacheTask &a, const CacheTask &b)
{
    return a.Image() == b.Image() && a.Pos() == b.Pos() && a.Type() == b.Type() && a.Zoom == b.Zoom;
}

} // namespace core
