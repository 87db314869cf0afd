#include "OPMaps.h"

#include "DiskCache.h"
#include "HttpFetch.h"
#include "MapTrace.h"

#include <QImage>

namespace core {

namespace {
OPMaps *s_engine = nullptr;
} // namespace

OPMaps *OPMaps::Instance()
{
    if (!s_engine)
        s_engine = new OPMaps(MapEndpoints::FromSettings());
    return s_engine;
}

OPMaps *OPMaps::CreateInstance(const MapEndpoints &endpoints)
{
    DestroyInstance();
    s_engine = new OPMaps(endpoints);
    return s_engine;
}

void OPMaps::DestroyInstance()
{
    delete s_engine;
    s_engine = nullptr;
    DiskCache::DestroyInstance();
}

OPMaps::OPMaps(const MapEndpoints &endpoints) : UrlFactory(endpoints)
{
    languageCode = LanguageType().CodeOf(LanguageType::English);
    DiskCache::Instance();
}

OPMaps::~OPMaps() = default;

FetchDiagnostics OPMaps::ReadDiagnostics() const
{
    QMutexLocker locker(&countersMutex);
    return counters;
}

void OPMaps::Count(int FetchDiagnostics::*counter)
{
    QMutexLocker locker(&countersMutex);
    ++(counters.*counter);
}

void OPMaps::CountFailure(int FetchDiagnostics::*counter, const QString &what)
{
    QMutexLocker locker(&countersMutex);
    ++(counters.*counter);
    counters.lastFailure = what;
}

QByteArray OPMaps::GetImageFrom(MapType::Types type, const Point &pos, int zoom)
{
    MAP_TRACE << "Entered GetImageFrom";
    const TileKey key(type, pos, zoom);
    const bool useMemory = memoryCacheEnabled;
    if (useMemory) {
        MAP_TRACE << "Try Tile from memory:Size=" << double(UsedBytes()) / TileTable::kBytesPerMiB;
        const QByteArray bytes = FindTile(key);
        if (!bytes.isEmpty()) {
            Count(&FetchDiagnostics::tilesFromMem);
            MAP_TRACE << "Entered GetImageFrom";
            return bytes;
        }
    }
    MAP_TRACE << "Tile not in memory";

    const AccessMode::Types mode = accessMode;
    if (mode != AccessMode::ServerOnly) {
        MAP_TRACE << "Try tile from DataBase";
        const QByteArray bytes = DiskCache::Instance()->tileDatabase.LoadImage(type, pos, zoom);
        if (!bytes.isEmpty()) {
            Count(&FetchDiagnostics::tilesFromDB);
            MAP_TRACE << "Tile found in Database";
            if (useMemory) {
                MAP_TRACE << "Add Tile to memory";
                StoreTile(key, bytes);
            }
            return bytes;
        }
        if (mode == AccessMode::CacheOnly) {
            MAP_TRACE << "Entered GetImageFrom";
            return QByteArray();
        }
    }

    const QByteArray bytes = FetchFromNetwork(type, pos, zoom);
    if (bytes.isEmpty())
        return bytes;
    if (useMemory) {
        MAP_TRACE << "Add Tile to memory cache";
        StoreTile(key, bytes);
    }
    if (mode != AccessMode::ServerOnly) {
        MAP_TRACE << "Add tile to DataBase";
        cacheQueue.EnqueueCacheTask(new CacheTask(type, pos, bytes, zoom));
    }
    MAP_TRACE << "Entered GetImageFrom";
    return bytes;
}

QByteArray OPMaps::FetchFromNetwork(MapType::Types type, const Point &pos, int zoom)
{
    MAP_TRACE << "Try Tile from the Internet";
    const QString url = MakeImageUrl(type, pos, zoom, languageCode);
    HttpHeaders headers{{"User-Agent", userAgent}, {"Accept", "*/*"}};
    switch (type) {
    case MapType::GoogleMap:
    case MapType::GoogleSatellite:
    case MapType::GoogleLabels:
    case MapType::GoogleTerrain:
    case MapType::GoogleHybrid: {
        const QString referrer = Endpoints().Referrer();
        if (!referrer.isEmpty())
            headers.append({"Referrer", referrer.toLatin1()});
        break;
    }
    default:
        break;
    }
    // No URL (a type the service has no layer for, or no host configured):
    // nothing is sent, and it counts as the failed request it stands for.
    const HttpResult reply = HttpGet(url, headers, timeoutMs);
    switch (reply.outcome) {
    case HttpResult::Aborted:
        // Asked to end: no answer was waited for, so none is counted.
        return QByteArray();
    case HttpResult::TimedOut:
        CountFailure(&FetchDiagnostics::timeOuts, QStringLiteral("no answer within %1 ms").arg(timeoutMs.load()));
        return QByteArray();
    case HttpResult::NotSent:
        MAP_TRACE << " Download Tile Network error: " << "no URL for" << type;
        CountFailure(&FetchDiagnostics::networkErrors, QStringLiteral("no tile address for this map type"));
        return QByteArray();
    case HttpResult::Failed:
        MAP_TRACE << " Download Tile Network error: " << reply.errorText;
        CountFailure(&FetchDiagnostics::networkErrors, reply.errorText);
        return QByteArray();
    case HttpResult::Finished:
        break;
    }
    if (reply.body.isEmpty()) {
        MAP_TRACE << "Invalid Tile";
        CountFailure(&FetchDiagnostics::emptyTiles, QStringLiteral("the service answered without a picture"));
        return QByteArray();
    }
    // A 200 answer is not yet a tile: a captive portal, a quota notice or a
    // connection cut mid-picture would otherwise be counted, shown as a hole
    // and kept in the store, where it would be taken for the tile next time.
    if (!IsTilePicture(reply.body)) {
        MAP_TRACE << "Tile is no picture";
        CountFailure(&FetchDiagnostics::emptyTiles,
                     QStringLiteral("the service answered with %1 bytes that are no picture (a web page or a "
                                    "picture cut short)")
                         .arg(reply.body.size()));
        return QByteArray();
    }
    MAP_TRACE << "Received Tile from the Internet";
    Count(&FetchDiagnostics::tilesFromNet);
    return reply.body;
}

bool IsTilePicture(const QByteArray &tile)
{
    // Decoded whole: a reader that only looks at the header takes a cut
    // picture for a good one.
    QImage image;
    return image.loadFromData(tile) && !image.isNull();
}

QPixmap TileImageToPixmap(const QByteArray &tile)
{
    QPixmap pixmap;
    TileImageToPixmap(tile, pixmap);
    return pixmap;
}

bool TileImageToPixmap(const QByteArray &tile, QPixmap &pixmap)
{
    pixmap = QPixmap::fromImage(QImage::fromData(tile));
    return !pixmap.isNull();
}

} // namespace core
