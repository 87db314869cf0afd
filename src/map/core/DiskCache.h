#pragma once

#include "TileDatabase.h"

#include <QString>

namespace core {

// The process-wide disk side of the map kit: the cache location, the tile
// database under it and the two small answer caches of the geocoder (one file
// per query). Nothing is written to disk until a location is set.
class DiskCache
{
public:
    // Created on first use, unlocked: the fetch engine's constructor makes the
    // first call, before any loader thread runs.
    static DiskCache *Instance();
    // Ends the instance (the next Instance() starts a fresh, disabled one). Only
    // when no engine and no loader use it any more: tools at exit, tests.
    static void DestroyInstance();

    // Folder text ending in a separator; enables the tile database there and
    // puts the geocoder and placemark caches in subfolders of it. False when
    // the tile database cannot be used there (it then stays disabled).
    bool SetLocation(const QString &location);
    // Why the last SetLocation() found no usable tile database, in words.
    QString LocationProblem() const { return tileDatabase.SetFolderProblem(); }
    QString Location() const { return location; }

    // Answer caches: folder + name + ".geo" / ".plc", UTF-8 text. A missing or
    // unreadable file reads as ""; a file that cannot be written is skipped.
    QString GetGeocoderFromCache(const QString &name) const;
    QString GetPlacemarkFromCache(const QString &name) const;
    void CacheGeocoder(const QString &name, const QString &answer) const;
    void CachePlacemark(const QString &name, const QString &answer) const;

    TileDatabase tileDatabase;

private:
    QString location;
    QString geocoderFolder;
    QString placemarkFolder;
};

} // namespace core
