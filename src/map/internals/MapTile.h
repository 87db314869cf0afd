#pragma once

#include "Point.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

namespace internals {

// The encoded images of all layers of one tile at one zoom, bottom layer
// first. Filled completely before it is published in the grid and not changed
// afterwards; it counts as loaded when it holds an image.
class MapTile
{
public:
    MapTile() : Zoom(0), Pos(0, 0) {}
    MapTile(int zoom, const core::Point &pos) : Zoom(zoom), Pos(pos) {}
    // Assignment copies the zoom and the position only, never the images.
    MapTile &operator=(const MapTile &other)
    {
        Zoom = other.Zoom;
        Pos = other.Pos;
        return *this;
    }
    MapTile(const MapTile &) = delete;

    bool IsLoaded() const { return !Overlays.isEmpty(); }
    void ClearImages()
    {
        QMutexLocker locker(&lock);
        Overlays.clear();
    }

    QList<QByteArray> Overlays;

private:
    QMutex lock;

public:
    int Zoom;
    core::Point Pos;
};

} // namespace internals
