#include "FirmwareServers.h"

#include "SettingsHandler.h"

#include <QDebug>
#include <QJsonValue>

namespace {

// Read without the handler's instance, whose creation writes a default file
// into the working folder: tools that read these keys (the demo cloud) must
// not leave one in the folder they were started from.
QJsonValue setting(const char *key)
{
    return SettingsHandler::keyedValue(QString::fromLatin1(key));
}

// A whole number within [low, high]; anything else (absent, text, fraction,
// out of range) is "not set", with a warning when something was there.
bool readBoundedInt(const char *key, int low, int high, int *out)
{
    const QJsonValue v = setting(key);
    if (v.isUndefined() || v.isNull())
        return false;
    const double d = v.toDouble(-1.0);
    if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < low || d > high) {
        qWarning() << "Setting" << key << "is not a whole number from" << low << "to" << high
                   << "; using the default";
        return false;
    }
    *out = static_cast<int>(d);
    return true;
}

QString readScheme(const char *key)
{
    const QJsonValue v = setting(key);
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("https");
    const QString scheme = v.toString().trimmed().toLower();
    if (!FirmwareServers::isFetchableScheme(scheme)) {
        qWarning() << "Setting" << key << "must be \"http\" or \"https\"; using https";
        return QStringLiteral("https");
    }
    return scheme;
}

QString readHost(const char *key, const QString &fallback)
{
    const QJsonValue v = setting(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    const QString host = v.toString().trimmed();
    // A host only: no scheme, path, user or port smuggled in with it.
    QUrl probe;
    probe.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || !probe.isValid() || probe.host().isEmpty()
        || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))) {
        qWarning() << "Setting" << key << "is not a host name; using" << fallback;
        return fallback;
    }
    return probe.host();
}

} // namespace

namespace FirmwareServers {

Keys keys(Server server)
{
    switch (server) {
    case ArduPilot:
        return {"firmwareServerScheme", "firmwareServerHost", "firmwareServerPort"};
    case Px4:
        return {"px4ServerScheme", "px4ServerHost", "px4ServerPort"};
    case SoftwareCatalogue:
        return {"softwareCatalogueScheme", "softwareCatalogueHost", "softwareCataloguePort"};
    case BoardMaker:
        break;
    }
    return {"boardMakerServerScheme", "boardMakerServerHost", "boardMakerServerPort"};
}

QString defaultHost(Server server)
{
    switch (server) {
    case ArduPilot:
        return QStringLiteral("firmware.ardupilot.org");
    case Px4:
        return QStringLiteral("px4-travis.s3.amazonaws.com");
    case SoftwareCatalogue:
        return QStringLiteral("software.skyhold.example");
    case BoardMaker:
        break;
    }
    return QStringLiteral("gumstix-aerocore.s3.amazonaws.com");
}

QUrl baseUrl(Server server)
{
    const Keys k = keys(server);
    QUrl url;
    url.setScheme(readScheme(k.scheme));
    url.setHost(readHost(k.host, defaultHost(server)));
    int port = 0;
    if (readBoundedInt(k.port, 1, 65535, &port))
        url.setPort(port);
    return url;
}

QUrl url(Server server, const QString &path)
{
    QUrl u = baseUrl(server);
    u.setPath(path);
    return u;
}

QString urlText(Server server, const QString &path)
{
    return url(server, path).toString(QUrl::FullyEncoded);
}

int transferTimeoutMs()
{
    int ms = kDefaultTransferTimeoutMs;
    if (!readBoundedInt(kTransferTimeoutKey, 1, kMaxTransferTimeoutMs, &ms))
        return kDefaultTransferTimeoutMs;
    return ms;
}

QString catalogueToken()
{
    const QJsonValue v = setting(kCatalogueTokenKey);
    if (v.isUndefined() || v.isNull())
        return QString::fromLatin1(kDefaultCatalogueToken);
    // Only a token that fits in a header line; its content stays out of the log.
    const QString token = v.toString();
    bool clean = !token.isEmpty();
    for (const QChar c : token)
        clean = clean && c.unicode() > 0x20 && c.unicode() < 0x7f;
    if (!clean) {
        qWarning() << "Setting" << kCatalogueTokenKey << "is not a token; using the built-in placeholder";
        return QString::fromLatin1(kDefaultCatalogueToken);
    }
    return token;
}

int wholeSetting(const char *key, int fallback, int low, int high)
{
    int value = fallback;
    return readBoundedInt(key, low, high, &value) ? value : fallback;
}

bool isFetchableScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace FirmwareServers
