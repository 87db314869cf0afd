/*
 * Builds tile and geocoding URLs from the configured endpoints and performs the network requests
 * behind them. MakeImageUrl derives a host, a signature prefix and an optional separator from the
 * tile indices, and runs the one-time satellite version probe before it reads the version strings.
 * Geocoding lookups build a URL, derive a cache file name from its query, and try the disk cache
 * first. On a miss they fetch the answer and store it only when it begins with "200". Then they
 * parse the comma-separated line.
 */
#include "UrlFactory.h"

#include "DiskCache.h"
#include "HttpFetch.h"
#include "MapTrace.h"

#include <QDate>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace core {

namespace {

// Called once per object, from the constructor, so every request this object makes sends the same
// header.
QByteArray makeUserAgent()
{
    auto draw = [] { return QRandomGenerator::global()->generate(); };
    // Each part is drawn independently. rv falls in 3..13, the year in current-4 .. current-1, the
    // day in 10..29, major in 3..13 and minor in 1..9.
    const quint32 rv = draw() % 11 + 3;
    const int year = QDate::currentDate().year() - 4 + int(draw() % 4);
    const quint32 day = draw() % 20 + 10;
    const quint32 major = draw() % 11 + 3;
    const quint32 minor = draw() % 9 + 1;
    // The year, the fixed 11 and the day are written back to back after "Gecko/", forming one run
    // of digits.
    return QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:%1.0) Gecko/%2%3%4 Firefox/%5.0.%6")
        .arg(rv)
        .arg(year)
        .arg(11)
        .arg(day)
        .arg(major)
        .arg(minor)
        .toLatin1();
}

// (a mod n) in 0 .. n-1 also for negative a.
int floorMod(qint64 a, int n)
{
    // The % operator keeps the sign of a, so it is corrected by adding n. For example, a=-5 and
    // n=4 gives r=-1, and the result is 3.
    const qint64 r = a % n;
    return int(r < 0 ? r + n : r);
}

// The query between marker and "&output=", or everything after the marker.
QString queryAfter(const QString &url, const QString &marker)
{
    // Without the marker the result is empty, which the cache-name callers treat as "do not
    // cache".
    const int start = url.indexOf(marker);
    if (start < 0)
        return QString();
    const int from = start + marker.size();
    const int end = url.indexOf(QStringLiteral("&output="), from);
    return end < 0 ? url.mid(from) : url.mid(from, end - from);
}

QString safeCacheName(QString name)
{
    // The class lists its characters separated by commas, so the comma is kept too. Letters
    // outside A-Z and a-z, spaces, "/", "?" and ":" become "_".
    static const QRegularExpression unsafe(QStringLiteral(
        "[^A-Z,a-z,0-9,\\^,\\&,\\',\\@,\\{,\\},\\[,\\],\\,,\\$,\\=,\\!,\\-,\\#,\\(,\\),\\%,\\.,\\+,\\~,\\_]"));
    return name.replace(unsafe, QStringLiteral("_"));
}

QString realText(double v)
{
    // The text stream's default: at most 6 significant digits.
    return QString::number(v, 'g', 6);
}

} // namespace

// The User-Agent is drawn before the body runs; endpoints is a copy held for the object's
// lifetime.
UrlFactory::UrlFactory(const MapEndpoints &endpoints) : userAgent(makeUserAgent()), endpoints(endpoints)
{
    GoogleMapsKey = endpoints.geocoderKey;
}

UrlFactory::~UrlFactory() = default;

QString UrlFactory::MakeImageUrl(MapType::Types type, const Point &tile, int zoom, const QString &language)
{
    MAP_TRACE << "Entered MakeImageUrl";
    // The sums are widened to 64 bits, so large indices cannot overflow. For example, X=3 and Y=5
    // gives server (3+10) mod 4 = 1, and a signature of the first (9+5) mod 8 = 6 characters of
    // SignatureWord.
    const int server = floorMod(qint64(tile.X) + 2 * qint64(tile.Y), 4);
    const QString signature = SignatureWord.left(floorMod(3 * qint64(tile.X) + tile.Y, 8));
    // The extra "&s=" is inserted only for Y in 10000..99999.
    const QString sep = (tile.Y >= 10000 && tile.Y < 100000) ? QStringLiteral("&s=") : QString();
    // Runs before the version strings are read below, so the first URL already carries a probed
    // satellite version.
    TryCorrectGoogleVersions();

    QString layerPath;
    const QStringList *hosts = nullptr;
    switch (type) {
    case MapType::GoogleMap:
        hosts = &endpoints.streetHosts;
        layerPath = QStringLiteral("/vt/lyrs=") + VersionGoogleMap;
        break;
    case MapType::GoogleSatellite:
        hosts = &endpoints.satelliteHosts;
        layerPath = QStringLiteral("/kh/v=") + VersionGoogleSatellite;
        break;
    default:
        return QString();
    }
    if (hosts->isEmpty())
        return QString();
    // The server number picks a host round-robin. With two hosts, server 1 and 3 both pick the
    // second host.
    const QString &host = hosts->at(server % hosts->size());
    return QStringLiteral("%1://%2%3&hl=%4&x=%5%6&y=%7&z=%8&s=%9")
        .arg(endpoints.scheme, host, layerPath, language, QString::number(tile.X), sep, QString::number(tile.Y),
             QString::number(zoom), signature);
}

void UrlFactory::TryCorrectGoogleVersions()
{
    // The lock is held across the whole request, so a concurrent caller waits for the probe and
    // then finds it done.
    QMutexLocker locker(&lock);
    if (!versionProbeEnabled || versionProbeDone)
        return;
    MAP_TRACE << "Correct GoogleVersion";
    // Set before the request: a failed probe is not repeated.
    versionProbeDone = true;
    if (endpoints.mainHost.isEmpty())
        return;
    const QString url = endpoints.scheme + QStringLiteral("://") + endpoints.mainHost
                        + QStringLiteral("/maps/api/js?v=3.2&sensor=false");
    const HttpResult reply = HttpGet(url, {{"User-Agent", userAgent}}, timeoutMs, kMaxAnswerBytes);
    if (reply.outcome == HttpResult::Failed) {
        MAP_TRACE << "Try corrected version withou abort or error:" << reply.errorText;
        return;
    }
    // A time-out or any other outcome that is not Finished also leaves the version as it was.
    if (reply.outcome != HttpResult::Finished || endpoints.satelliteHosts.isEmpty())
        return;
    QStringList hosts;
    for (const QString &host : endpoints.satelliteHosts)
        hosts.append(QRegularExpression::escape(host));
    // Host names are regex-escaped, so their dots match literally. The alternation accepts any
    // configured satellite host, and group 1 captures the digits after "kh?v=".
    const QRegularExpression pattern(QStringLiteral("\"?https://(?:%1)/kh\\?v=(\\d+)").arg(hosts.join(QLatin1Char('|'))));
    const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(reply.body));
    if (m.hasMatch()) {
        VersionGoogleSatellite = m.captured(1);
        MAP_TRACE << "TryCorrectGoogleVersions, VersionGoogleSatellite: " << VersionGoogleSatellite;
    }
}

QString UrlFactory::BuildGeocoderUrl(const QString &place) const
{
    if (endpoints.geocoderHost.isEmpty())
        return QString();
    // Percent-encoded so that "&", "#" or "=" in a place name stay part of it;
    // a literal "+" becomes %2B, and spaces become "+".
    const QString q = QString::fromLatin1(QUrl::toPercentEncoding(place, " ")).replace(QLatin1Char(' '), QLatin1Char('+'));
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(GoogleMapsKey));
    return QStringLiteral("%1://%2/maps/geo?q=%3&output=csv&key=%4").arg(endpoints.scheme, endpoints.geocoderHost, q, key);
}

QString UrlFactory::BuildReverseGeocoderUrl(const internals::PointLatLng &point, const QString &language) const
{
    if (endpoints.geocoderHost.isEmpty())
        return QString();
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(GoogleMapsKey));
    const QString lang = QString::fromLatin1(QUrl::toPercentEncoding(language));
    // The coordinates use at most 6 significant digits, so 51.123456 is written 51.1235. Points
    // that differ only beyond that share a URL and a cache entry.
    return QStringLiteral("%1://%2/maps/geo?hl=%3&ll=%4,%5&output=csv&key=%6")
        .arg(endpoints.scheme, endpoints.geocoderHost, lang, realText(point.Lat), realText(point.Lng), key);
}

QString UrlFactory::GeocoderCacheName(const QString &url)
{
    // The name is the text between "geo?q=" and "&output=", so the key, which follows "&output=",
    // is not part of it.
    return safeCacheName(queryAfter(url, QStringLiteral("geo?q=")));
}

QString UrlFactory::PlacemarkCacheName(const QString &url)
{
    return safeCacheName(queryAfter(url, QStringLiteral("geo?hl=")));
}

QString UrlFactory::RedactKey(const QString &url)
{
    // The captured "?key=" or "&key=" is kept, and the value is replaced up to the next "&" or
    // "#".
    static const QRegularExpression key(QStringLiteral("([?&]key=)[^&#]*"));
    return QString(url).replace(key, QStringLiteral("\\1<redacted>"));
}

bool UrlFactory::FetchGeocoderAnswer(const QString &url, QByteArray *answer)
{
    // The wait is six times the tile time-out: 30000 ms with the default 5000.
    const HttpResult reply = HttpGet(url, {{"User-Agent", userAgent}}, 6 * timeoutMs, kMaxAnswerBytes);
    MAP_TRACE << "Finished?" << reply.errorCode << " abort?" << (reply.outcome == HttpResult::TimedOut ? "true" : "false");
    if (reply.outcome != HttpResult::Finished) {
        MAP_TRACE << "GetLatLngFromGeocoderUrl::Network error";
        return false;
    }
    MAP_TRACE << "GetLatLngFromGeocoderUrl:Reply ok";
    *answer = reply.body;
    return true;
}

internals::PointLatLng UrlFactory::GetLatLngFromGeocoderUrl(const QString &url, bool useCache,
                                                           GeoCoderStatusCode::Types &status)
{
    MAP_TRACE << "Entered GetLatLngFromGeocoderUrl:";
    // Stays Unknow when the fetch fails or the answer does not have exactly four fields.
    status = GeoCoderStatusCode::Unknow;
    const QString name = GeocoderCacheName(url);
    // No query, no cache entry: an unnamed file would serve every such call.
    useCache = useCache && !name.isEmpty();
    QString answer;
    if (useCache)
        answer = DiskCache::Instance()->GetGeocoderFromCache(name);
    if (answer.isEmpty()) {
        MAP_TRACE << "GetLatLngFromGeocoderUrl:Not in cache going internet";
        MAP_TRACE << "GetLatLngFromGeocoderUrl:URL=" << RedactKey(url);
        QByteArray body;
        if (!FetchGeocoderAnswer(url, &body))
            return internals::PointLatLng(0, 0);
        answer = QString::fromUtf8(body);
        // Only answers starting with "200" are written to the cache, so error answers are fetched
        // again on the next call.
        if (useCache && answer.startsWith(QLatin1String("200")))
            DiskCache::Instance()->CacheGeocoder(name, answer);
    }
    const QStringList fields = answer.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Expects status,x,lat,lng. For example, "200,6,51.5,-0.12" yields (51.5, -0.12) when 200 is
    // G_GEO_SUCCESS. Any other status is reported, but the point stays (0,0).
    if (fields.size() == 4) {
        status = GeoCoderStatusCode::Types(fields.at(0).trimmed().toInt());
        if (status == GeoCoderStatusCode::G_GEO_SUCCESS) {
            const double lat = fields.at(2).toDouble();
            const double lng = fields.at(3).trimmed().toDouble();
            MAP_TRACE << "Lat=" << lat << " Lng=" << lng;
            return internals::PointLatLng(lat, lng);
        }
    }
    return internals::PointLatLng(0, 0);
}

PlacemarkRecord UrlFactory::GetPlacemarkFromReverseGeocoderUrl(const QString &url, bool useCache)
{
    PlacemarkRecord result;
    MAP_TRACE << "Entered GetPlacemarkFromReverseGeocoderUrl:";
    const QString name = PlacemarkCacheName(url);
    useCache = useCache && !name.isEmpty();
    QString answer;
    if (useCache)
        answer = DiskCache::Instance()->GetPlacemarkFromCache(name);
    if (answer.isEmpty()) {
        MAP_TRACE << "GetLatLngFromGeocoderUrl:Not in cache going internet";
        MAP_TRACE << "GetLatLngFromGeocoderUrl:URL=" << RedactKey(url);
        QByteArray body;
        if (!FetchGeocoderAnswer(url, &body))
            return result;
        answer = QString::fromUtf8(body);
        if (useCache && answer.startsWith(QLatin1String("200")))
            DiskCache::Instance()->CachePlacemark(name, answer);
    }
    // Answers not starting with "200" leave the record default-constructed.
    if (answer.startsWith(QLatin1String("200"))) {
        // 200,accuracy,"address": the address is everything after the second
        // comma, without its quotes.
        const QStringList head = answer.left(answer.indexOf(QLatin1Char('"'))).split(QLatin1Char(','));
        if (head.size() > 1) {
            bool ok = false;
            const int accuracy = head.at(1).trimmed().toInt(&ok);
            if (ok)
                result.accuracy = accuracy;
        }
        // Only the first two commas are located. Everything after the second is the address, so
        // "Main St, Town" keeps its inner comma once the outer quotes are stripped.
        const int firstComma = answer.indexOf(QLatin1Char(','));
        const int secondComma = firstComma < 0 ? -1 : answer.indexOf(QLatin1Char(','), firstComma + 1);
        if (secondComma >= 0) {
            QString address = answer.mid(secondComma + 1).trimmed();
            if (address.startsWith(QLatin1Char('"')))
                address.remove(0, 1);
            if (address.endsWith(QLatin1Char('"')))
                address.chop(1);
            result.address = address;
        }
    }
    return result;
}

internals::PointLatLng UrlFactory::LookUpLatLng(const QString &place, GeoCoderStatusCode::Types &status)
{
    // The useGeocoderCache flag decides cache use for every lookup through this method.
    return GetLatLngFromGeocoderUrl(BuildGeocoderUrl(place), useGeocoderCache, status);
}

PlacemarkRecord UrlFactory::LookUpPlacemark(const internals::PointLatLng &point)
{
    // The reverse lookup uses the object's languageCode and usePlacemarkCache.
    return GetPlacemarkFromReverseGeocoderUrl(BuildReverseGeocoderUrl(point, languageCode), usePlacemarkCache);
}

} // namespace core
