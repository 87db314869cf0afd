#pragma once

#include "AccessMode.h"
#include "AllLayersOfType.h"
#include "FetchDiagnostics.h"
#include "LanguageType.h"
#include "MemoryCache.h"
#include "TileCacheQueue.h"
#include "UrlFactory.h"

#include <QMutex>
#include <QPixmap>

#include <atomic>

namespace core {

// The process-wide tile engine: a tile's image bytes from the memory cache,
// else the tile database, else the map service, with seven counters of what
// happened. Called concurrently from the loader's pool threads and the offline
// download; every network fetch has its own manager, timer and event loop on
// the calling thread.
class OPMaps : public MemoryCache, public AllLayersOfType, public UrlFactory
{
public:
    // Created on first use with the endpoints of the settings file, read then
    // and not again. Unlocked: the first call comes from the GUI thread before
    // any loader thread runs.
    static OPMaps *Instance();
    // Replaces the engine with a fresh one on the given endpoints (tools that
    // take them from their command line, tests).
    static OPMaps *CreateInstance(const MapEndpoints &endpoints);
    // Ends the engine and the disk cache; the next Instance() reads the settings
    // again. Only when no loader uses it.
    static void DestroyInstance();

    // Writes what the cache queue still holds before it returns.
    ~OPMaps() override;

    FetchDiagnostics ReadDiagnostics() const;

    // The encoded image of one layer of one tile, or an empty array.
    QByteArray GetImageFrom(MapType::Types type, const Point &pos, int zoom);

    // Loader settings: attempts per layer, and the pause after a failed one.
    std::atomic<int> loadAttempts{2};
    std::atomic<int> retryPauseMs{500};
    std::atomic<bool> memoryCacheEnabled{true};
    std::atomic<LanguageType::Types> language{LanguageType::English};
    std::atomic<AccessMode::Types> accessMode{AccessMode::ServerAndCache};
    TileCacheQueue cacheQueue;

private:
    explicit OPMaps(const MapEndpoints &endpoints);
    void Count(int FetchDiagnostics::*counter);
    void CountFailure(int FetchDiagnostics::*counter, const QString &what);
    QByteArray FetchFromNetwork(MapType::Types type, const Point &pos, int zoom);

    FetchDiagnostics counters;
    mutable QMutex countersMutex;
};

// Whether the bytes decode whole as an image (PNG, JPEG, ...): a web page, an
// error text or a picture cut short is no tile, whatever the HTTP status said.
bool IsTilePicture(const QByteArray &tile);

// Tile bytes decoded (format detected from the data) into a pixmap; null when
// they do not decode.
QPixmap TileImageToPixmap(const QByteArray &tile);
// The same into the caller's pixmap; false when the bytes do not decode.
bool TileImageToPixmap(const QByteArray &tile, QPixmap &pixmap);

} // namespace core
