/*
 * Reads the map service endpoints from keyed settings elements over the constructor's defaults
 * (https, the built-in geocoder key). Each value is checked first; a bad one is logged and leaves
 * its field empty or at its default. IsValidHost is the host check both readers share.
 */
#include "MapEndpoints.h"

#include "ProviderStrings.h"
#include "SettingsHandler.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

namespace core {

namespace {

QJsonValue setting(const char *key)
{
    return SettingsHandler::keyedValue(QString::fromLatin1(key));
}

// An absent or null element gives no host without a word; any other value that is not a host also
// gives none, but with a warning.
QString readHost(const char *key)
{
    const QJsonValue v = setting(key);
    if (v.isUndefined() || v.isNull())
        return QString();
    const QString host = v.toString();
    if (!v.isString() || !MapEndpoints::IsValidHost(host)) {
        qWarning() << "Map setting" << key << "is not a host[:port]; no host used";
        return QString();
    }
    return host;
}

// A non-array drops the whole list; inside an array each bad entry is left out alone, so later
// entries move down and the server pick by index mod count works on what remains.
QStringList readHostList(const char *key)
{
    const QJsonValue v = setting(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray()) {
        qWarning() << "Map setting" << key << "is not a list of host[:port]; no host used";
        return {};
    }
    QStringList hosts;
    for (const QJsonValue &entry : v.toArray()) {
        const QString host = entry.toString();
        if (entry.isString() && MapEndpoints::IsValidHost(host))
            hosts.append(host);
        else
            qWarning() << "Map setting" << key << "holds an entry that is not a host[:port]; left out";
    }
    return hosts;
}

} // namespace

MapEndpoints::MapEndpoints() : geocoderKey(QString::fromLatin1(ProviderStrings::kDefaultMapsKey)) {}

bool MapEndpoints::IsValidHost(const QString &host)
{
    // Labels of 1 to 63 letters, digits and inner hyphens, joined by dots, then an optional port
    // of up to five digits captured as group 1.
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "(?::([0-9]{1,5}))?$"));
    if (host.size() > 253)
        return false;
    const QRegularExpressionMatch m = pattern.match(host);
    if (!m.hasMatch())
        return false;
    if (m.capturedLength(1) == 0)
        return true;
    // Five digits can pass the port range: "h:99999" matches the pattern but is refused here, as
    // is port 0.
    const int port = m.captured(1).toInt();
    return port >= 1 && port <= 65535;
}

MapEndpoints MapEndpoints::FromSettings()
{
    MapEndpoints e;
    const QJsonValue scheme = setting(kSchemeKey);
    if (scheme.isString() && (scheme.toString() == QLatin1String("https") || scheme.toString() == QLatin1String("http")))
        e.scheme = scheme.toString();
    else if (!scheme.isUndefined())
        qWarning() << "Map setting" << kSchemeKey << "is neither \"https\" nor \"http\"; using https";
    e.streetHosts = readHostList(kStreetHostsKey);
    e.satelliteHosts = readHostList(kSatelliteHostsKey);
    e.mainHost = readHost(kMainHostKey);
    e.geocoderHost = readHost(kGeocoderHostKey);
    // An empty string is refused too: it falls to the warning and the built-in key stays.
    const QJsonValue key = setting(kGeocoderKeyKey);
    if (key.isString() && !key.toString().isEmpty())
        e.geocoderKey = key.toString();
    else if (!key.isUndefined())
        qWarning() << "Map setting" << kGeocoderKeyKey << "is not a text; using the built-in key";
    return e;
}

QString MapEndpoints::Referrer() const
{
    return mainHost.isEmpty() ? QString() : scheme + QStringLiteral("://") + mainHost + QLatin1Char('/');
}

} // namespace core
