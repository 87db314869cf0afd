#pragma once

#include "GeoCoderStatusCode.h"
#include "MapEndpoints.h"
#include "MapType.h"
#include "PlacemarkRecord.h"
#include "Point.h"
#include "PointLatLng.h"
#include "ProviderStrings.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>

#include <atomic>

namespace core {

// Talks to the map service: tile URLs for the street map and the satellite
// layer, a browser-like User-Agent made once per run, a one-time refresh of the
// satellite imagery version, and geocoding both ways with file caches. Hosts
// and scheme come from the endpoints it is given; the paths and query keys are
// the service's.
class UrlFactory : public QObject, public ProviderStrings
{
    Q_OBJECT
public:
    explicit UrlFactory(const MapEndpoints &endpoints = MapEndpoints());
    ~UrlFactory() override;

    // Empty for every type but GoogleMap and GoogleSatellite, and when no host
    // of the type is configured.
    QString MakeImageUrl(MapType::Types type, const Point &tile, int zoom, const QString &language);
    // Reads the version page once per object lifetime (also when that fails)
    // and takes the satellite version from the first https address of a
    // configured satellite host followed by "/kh?v=" and digits.
    void TryCorrectGoogleVersions();

    // The place is percent-encoded; its spaces become "+". Empty without a
    // geocoder host.
    QString BuildGeocoderUrl(const QString &place) const;
    QString BuildReverseGeocoderUrl(const internals::PointLatLng &point, const QString &language) const;
    internals::PointLatLng GetLatLngFromGeocoderUrl(const QString &url, bool useCache,
                                                    GeoCoderStatusCode::Types &status);
    PlacemarkRecord GetPlacemarkFromReverseGeocoderUrl(const QString &url, bool useCache);
    internals::PointLatLng LookUpLatLng(const QString &place, GeoCoderStatusCode::Types &status);
    PlacemarkRecord LookUpPlacemark(const internals::PointLatLng &point);

    // Name of the file cache entry of a geocoding URL: the query without the
    // service key, every character outside the kept set replaced by "_".
    static QString GeocoderCacheName(const QString &url);
    static QString PlacemarkCacheName(const QString &url);
    // The URL with the value of its "key" query item replaced, for traces.
    static QString RedactKey(const QString &url);

    const MapEndpoints &Endpoints() const { return endpoints; }

    // The largest page the version probe or the geocoder takes: their
    // answers are a script page and a line of text; a host whose body grows
    // past this is cut off instead of filling the memory.
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

    QByteArray userAgent;
    std::atomic<int> timeoutMs{5000};
    bool versionProbeDone = false;
    bool versionProbeEnabled = true;
    bool useGeocoderCache = true;
    bool usePlacemarkCache = true;
    QString languageCode;

private:
    // The geocoding wait: 6 x timeoutMs; the body, or false on error or time-out.
    bool FetchGeocoderAnswer(const QString &url, QByteArray *answer);

    const MapEndpoints endpoints;
    QMutex lock;
};

} // namespace core
