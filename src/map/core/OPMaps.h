#pragma once

#include "AccessMode.h"
#include "AllLayersOfType.h"
#include "Extent.h"
#include "FetchDiagnostics.h"
#include "LanguageType.h"
#include "MemoryCache.h"
#include "TileCacheQueue.h"
#include "UrlFactory.h"

#include <QElapsedTimer>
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

    // Every map type of the service is cut into tiles of this size, the size
    // the loader core's Mercator projection draws them at: a picture of any
    // other size is no tile of the map.
    static constexpr Extent kTileSize{256, 256};
    // The largest tile answer taken: 8 times what a 256 x 256 picture of 32
    // bits takes uncompressed. A host whose body grows past it (or never
    // ends) is cut off there, so a view of tiles costs bounded memory.
    static constexpr qint64 kMaxTileBytes = 2 * 1024 * 1024;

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
    void CountFailure(int FetchDiagnostics::*counter, const QString &what, bool answered = false);
    // A tile the service answered yet that is no tile is said on the warning
    // output (the station's log), at most once a minute for each kind, with
    // the number refused since.
    enum class Refusal { NoTile, TooLarge, Count };
    void SayRefused(Refusal kind, const QString &what);
    QByteArray FetchFromNetwork(MapType::Types type, const Point &pos, int zoom);

    FetchDiagnostics counters;
    mutable QMutex countersMutex;
    struct Said {
        qint64 atMs = -1;
        int since = 0;
    };
    Said said[int(Refusal::Count)];
    QElapsedTimer sinceStart;
};

// Why the bytes are no whole picture of the given size, or an empty text.
// A web page, an error text or a picture cut short is no tile, whatever the
// HTTP status said: the picture must decode whole with no warning from the
// decoder (which fills what is missing of a cut JPEG with grey and says so
// only as a warning), a JPEG must reach its end marker and a PNG its end
// chunk, and its size must be the map's tile size.
QString TilePictureProblem(const QByteArray &tile, const Extent &size);
// The same from the picture's frame only (its format, end marker and the
// size its header gives), without decoding: cheap enough for every tile read
// from the store, where a cut tile kept by an older run would otherwise be
// served for ever.
QString StoredTileProblem(const QByteArray &tile, const Extent &size);

// Tile bytes decoded (format detected from the data) into a pixmap; null when
// they do not decode.
QPixmap TileImageToPixmap(const QByteArray &tile);
// The same into the caller's pixmap; false when the bytes do not decode.
bool TileImageToPixmap(const QByteArray &tile, QPixmap &pixmap);

} // namespace core
