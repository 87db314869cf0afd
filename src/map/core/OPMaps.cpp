#include "OPMaps.h"

#include "DiskCache.h"
#include "HttpFetch.h"
#include "MapTrace.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QThread>

#include <atomic>

namespace core {

namespace {
OPMaps *s_engine = nullptr;

constexpr qint64 kSayAgainAfterMs = 60 * 1000;

// The decoders report a damaged picture (a JPEG cut short, whose rest they
// fill with grey) only as a warning on the message output, while the read
// itself succeeds. The warnings of one decode are caught by a handler
// installed for that decode alone, under one lock, and the one it replaced
// is put back; messages of other threads meanwhile pass on to it.
QMutex s_decodeLock;
QtMessageHandler s_passOn = nullptr;
std::atomic<Qt::HANDLE> s_decodingThread{nullptr};
QStringList s_decoderWarnings;

void catchDecoderWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && QThread::currentThreadId() == s_decodingThread.load()) {
        s_decoderWarnings.append(text);
        return;
    }
    if (s_passOn)
        s_passOn(type, context, text);
}

// Entropy-coded JPEG data never holds FF D9 (an FF there is followed by 00),
// so the end marker after the last scan's start is the picture's end.
bool jpegReachesItsEnd(const QByteArray &tile)
{
    const int scan = tile.lastIndexOf("\xFF\xDA");
    return scan >= 0 && tile.indexOf("\xFF\xD9", scan + 2) >= 0;
}

bool pngReachesItsEnd(const QByteArray &tile)
{
    // The end chunk whole: no data, its type and its CRC.
    static const QByteArray kEnd("\x00\x00\x00\x00IEND\xAE\x42\x60\x82", 12);
    return tile.contains(kEnd);
}

// The frame of the picture: its format, its end and the size its header
// gives; the reader is left at the start of the picture data.
QString frameProblem(const QByteArray &tile, QImageReader &reader, const Extent &size)
{
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead())
        return QStringLiteral("%1 bytes that are no picture (a web page or a picture cut short)").arg(tile.size());
    if (format == "jpeg" && !jpegReachesItsEnd(tile))
        return QStringLiteral("%1 bytes that are no picture: a JPEG cut short (no end marker)").arg(tile.size());
    if (format == "png" && !pngReachesItsEnd(tile))
        return QStringLiteral("%1 bytes that are no picture: a PNG cut short (no end chunk)").arg(tile.size());
    const QSize header = reader.size();
    if (header.isValid() && (header.width() != size.Width || header.height() != size.Height))
        return QStringLiteral("a picture of %1x%2 pixels, not a tile of %3x%4")
            .arg(header.width())
            .arg(header.height())
            .arg(size.Width)
            .arg(size.Height);
    return QString();
}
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

void OPMaps::CountFailure(int FetchDiagnostics::*counter, const QString &what, bool answered)
{
    QMutexLocker locker(&countersMutex);
    ++(counters.*counter);
    counters.lastFailure = what;
    counters.lastFailureAnswered = answered;
}

void OPMaps::SayRefused(Refusal kind, const QString &what)
{
    QString line;
    {
        QMutexLocker locker(&countersMutex);
        if (!sinceStart.isValid())
            sinceStart.start();
        Said &s = said[int(kind)];
        ++s.since;
        const qint64 now = sinceStart.elapsed();
        if (s.atMs >= 0 && now - s.atMs < kSayAgainAfterMs)
            return;
        line = s.since > 1 ? QStringLiteral("Map tiles: %1 refused since the last word; the latest: %2")
                                 .arg(s.since)
                                 .arg(what)
                           : QStringLiteral("Map tiles: a tile was refused: %1").arg(what);
        s.atMs = now;
        s.since = 0;
    }
    qWarning().noquote() << line;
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
        QByteArray bytes = DiskCache::Instance()->tileDatabase.LoadImage(type, pos, zoom);
        // A tile kept cut short by an older run is not served: it is fetched
        // again, and the new one is what the store gives from then on.
        const QString stored = bytes.isEmpty() ? QString() : StoredTileProblem(bytes, kTileSize);
        if (!stored.isEmpty()) {
            MAP_TRACE << "Tile in Database is no whole tile:" << stored;
            bytes.clear();
        }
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
    const int limitMs = timeoutMs;
    const HttpResult reply = HttpGet(url, headers, limitMs, kMaxTileBytes);
    switch (reply.outcome) {
    case HttpResult::Aborted:
        // Asked to end: no answer was waited for, so none is counted.
        return QByteArray();
    case HttpResult::TimedOut:
        // A host that answered and went on sending did answer: its words say so.
        CountFailure(&FetchDiagnostics::timeOuts,
                     reply.answered ? QStringLiteral("the answer did not end within %1 ms (%2 bytes came)")
                                          .arg(limitMs)
                                          .arg(reply.bytesRead)
                                    : QStringLiteral("no answer within %1 ms").arg(limitMs),
                     reply.answered);
        return QByteArray();
    case HttpResult::TooLarge: {
        const QString what = QStringLiteral("the answer was too large for a tile (more than %1 bytes); it was cut "
                                            "off after %2 bytes")
                                 .arg(kMaxTileBytes)
                                 .arg(reply.bytesRead);
        MAP_TRACE << " Download Tile Network error: " << what;
        CountFailure(&FetchDiagnostics::networkErrors, what, true);
        SayRefused(Refusal::TooLarge, what);
        return QByteArray();
    }
    case HttpResult::Packed: {
        const QString what = QStringLiteral("%1 (%2 bytes read)").arg(reply.errorText).arg(reply.bytesRead);
        CountFailure(&FetchDiagnostics::networkErrors, what, true);
        SayRefused(Refusal::TooLarge, what);
        return QByteArray();
    }
    case HttpResult::NotSent:
        MAP_TRACE << " Download Tile Network error: " << "no URL for" << type;
        CountFailure(&FetchDiagnostics::networkErrors, QStringLiteral("no tile address for this map type"));
        return QByteArray();
    case HttpResult::Failed:
        MAP_TRACE << " Download Tile Network error: " << reply.errorText;
        CountFailure(&FetchDiagnostics::networkErrors, reply.errorText, reply.answered);
        return QByteArray();
    case HttpResult::Finished:
        break;
    }
    if (reply.body.isEmpty()) {
        MAP_TRACE << "Invalid Tile";
        CountFailure(&FetchDiagnostics::emptyTiles, QStringLiteral("the service answered without a picture"), true);
        return QByteArray();
    }
    // A 200 answer is not yet a tile: a captive portal, a quota notice or a
    // connection cut mid-picture would otherwise be counted, shown as a hole
    // and kept in the store, where it would be taken for the tile next time.
    const QString problem = TilePictureProblem(reply.body, kTileSize);
    if (!problem.isEmpty()) {
        MAP_TRACE << "Tile is no picture";
        const QString what = QStringLiteral("the service answered with %1").arg(problem);
        CountFailure(&FetchDiagnostics::emptyTiles, what, true);
        SayRefused(Refusal::NoTile, what);
        return QByteArray();
    }
    MAP_TRACE << "Received Tile from the Internet";
    Count(&FetchDiagnostics::tilesFromNet);
    return reply.body;
}

QString TilePictureProblem(const QByteArray &tile, const Extent &size)
{
    QBuffer buffer;
    buffer.setData(tile);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked first: a header that does not read leaves the reader blank.
    const QByteArray format = reader.format();
    QString problem = frameProblem(tile, reader, size);
    if (!problem.isEmpty())
        return problem;
    // Decoded whole: a reader that only looks at the header takes a cut
    // picture for a good one.
    QImage image;
    bool read = false;
    QStringList warnings;
    {
        QMutexLocker locker(&s_decodeLock);
        s_decoderWarnings.clear();
        s_decodingThread = QThread::currentThreadId();
        s_passOn = qInstallMessageHandler(catchDecoderWarnings);
        read = reader.read(&image);
        qInstallMessageHandler(s_passOn);
        s_decodingThread = nullptr;
        warnings.swap(s_decoderWarnings);
    }
    // The frame was whole (a PNG to its end chunk, a JPEG to its end marker):
    // what stops the decoder is damage inside it (a bad CRC, a bad stream).
    if (!read || image.isNull())
        return QStringLiteral("%1 bytes that are no picture: a %2 damaged inside (%3)")
            .arg(tile.size())
            .arg(QString::fromLatin1(format.toUpper()),
                 warnings.isEmpty() ? reader.errorString() : warnings.first().trimmed());
    if (!warnings.isEmpty())
        return QStringLiteral("%1 bytes that are no picture: the decoder found it damaged (%2)")
            .arg(tile.size())
            .arg(warnings.first().trimmed());
    if (image.width() != size.Width || image.height() != size.Height)
        return QStringLiteral("a picture of %1x%2 pixels, not a tile of %3x%4")
            .arg(image.width())
            .arg(image.height())
            .arg(size.Width)
            .arg(size.Height);
    return QString();
}

QString StoredTileProblem(const QByteArray &tile, const Extent &size)
{
    QBuffer buffer;
    buffer.setData(tile);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return frameProblem(tile, reader, size);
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
