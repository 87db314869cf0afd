#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Where the map service lives: keyed elements of the settings file, read once
// when the fetch engine is created. With no host of a kind set, nothing of that
// kind is requested.
struct MapEndpoints
{
    // Keys of the settings file elements.
    static constexpr const char *kSchemeKey = "mapServiceScheme";
    static constexpr const char *kStreetHostsKey = "mapStreetHosts";
    static constexpr const char *kSatelliteHostsKey = "mapSatelliteHosts";
    static constexpr const char *kMainHostKey = "mapMainHost";
    static constexpr const char *kGeocoderHostKey = "mapGeocoderHost";
    static constexpr const char *kGeocoderKeyKey = "mapGeocoderKey";

    QString scheme = QStringLiteral("https"); // "https" or "http"
    QStringList streetHosts;                  // "host[:port]"; server n is entry n mod count
    QStringList satelliteHosts;
    QString mainHost;     // serves the imagery version page; the referrer's host
    QString geocoderHost;
    QString geocoderKey;  // defaults to the built-in service key

    MapEndpoints();

    // The settings file's values; an entry that is not a valid host[:port] (or
    // a scheme other than the two) is logged and left out (defaulted).
    static MapEndpoints FromSettings();

    // host[:port]: a DNS name or IPv4 address, a port of 1 to 65535.
    static bool IsValidHost(const QString &host);

    // "scheme://mainhost/", or "" without a main host.
    QString Referrer() const;
};

} // namespace core
