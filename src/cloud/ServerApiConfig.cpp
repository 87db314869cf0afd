/*
 * Turns keyed settings into the cloud service's scheme, host, port, request timeout and
 * credentials, and builds request URLs and Authorization texts from them. One process-wide object
 * is made on the first instance() call. Its constructor calls resetFromSettings, which reads each
 * key through the helpers in the anonymous namespace. Each helper warns and falls back to a
 * built-in value when the setting is of the wrong kind or out of range, and falls back silently
 * when it is absent. setCredentials and setToken replace m_credential at run time, and the
 * authorization methods join it to m_authScheme. Every endpoint method passes a fixed path and its
 * arguments to build.
 */
#include "ServerApiConfig.h"

#include "SettingsHandler.h"

#include <QDebug>
#include <QJsonValue>
#include <QStringList>

// These are the names under which each value is looked up in the settings; renaming one leaves an
// existing file's value unread, so the built-in value applies.
const char *const ServerApiConfig::kSchemeKey = "cloudScheme";
const char *const ServerApiConfig::kHostKey = "cloudHost";
const char *const ServerApiConfig::kPortKey = "cloudPort";
const char *const ServerApiConfig::kServicesCredentialKey = "cloudServicesCredential";
const char *const ServerApiConfig::kClientNameKey = "cloudClientName";
const char *const ServerApiConfig::kClientCredentialKey = "cloudClientCredential";
const char *const ServerApiConfig::kLoginApiTokenKey = "cloudLoginApiToken";
const char *const ServerApiConfig::kRequestTimeoutKey = "cloudRequestTimeoutMs";

namespace {

// Deployment values the service of this build agrees on; a site replaces
// them through the settings file.
const char *const kDefaultServicesCredential = "skyhd:3f6c2a9e-8b1d-4c7e-9a2f-5d0e1b7c4a68";
const char *const kDefaultClientName = "skyhold";
const char *const kDefaultClientCredential = "skyhold:wqzx4821";
const char *const kDefaultLoginApiToken = "7e2b9c41-5a3d-4f86-b0c2-9d1e6a8f3b57";

QJsonValue setting(const char *key)
{
    // The key is converted from Latin-1 on every read; callers treat an undefined result as an
    // absent setting.
    return SettingsHandler::keyedValue(QString::fromLatin1(key));
}

// A text setting; a secret is warned about by name only.
QString textSetting(const char *key, const char *fallback, bool secret)
{
    const QJsonValue v = setting(key);
    // An absent setting takes the fallback without a warning; only a present but unusable one is
    // reported.
    if (v.isUndefined())
        return QString::fromLatin1(fallback);
    // A number, a boolean or an empty string under a text key is refused; for example 5001 or ""
    // both give the fallback.
    if (!v.isString() || v.toString().isEmpty()) {
        // For a secret only the key is logged, so a wrong value that may still be a credential
        // never reaches the log.
        if (secret)
            qWarning() << "Cloud setting" << key << "is not a text; using the built-in value";
        else
            qWarning() << "Cloud setting" << key << v.toVariant().toString()
                       << "is not a text; using" << fallback;
        return QString::fromLatin1(fallback);
    }
    return v.toString();
}

int wholeSetting(const char *key, int fallback, int lowest, int highest)
{
    const QJsonValue v = setting(key);
    if (v.isUndefined())
        return fallback;
    // A non-number reads as -1 here, but the isDouble test below refuses it before the range
    // matters.
    const double d = v.toDouble(-1);
    // Only a JSON number with no fraction inside [lowest, highest] passes. For the port (1 to
    // 65535), 8080 passes. 80.5 fails because it truncates to 80. 70000 is out of range, and the
    // text "8080" is not a number, so both of those give the fallback too.
    if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < lowest
        || d > highest) {
        qWarning() << "Cloud setting" << key << v.toVariant().toString() << "is not a whole number from"
                   << lowest << "to" << highest << "; using" << fallback;
        return fallback;
    }
    // A value that passed the checks is whole and within int range, so the cast keeps it exactly.
    return static_cast<int>(d);
}

QString schemeSetting()
{
    // Lower-casing comes first, so "HTTPS" is accepted and kept as "https".
    const QString scheme = textSetting(ServerApiConfig::kSchemeKey, ServerApiConfig::kDefaultScheme, false)
                               .toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        return scheme;
    // Any other scheme, for example "ftp", falls back to https.
    qWarning() << "Cloud scheme" << scheme << "is neither https nor http; using https";
    return QString::fromLatin1(ServerApiConfig::kDefaultScheme);
}

QString hostSetting()
{
    const QString host = textSetting(ServerApiConfig::kHostKey, ServerApiConfig::kDefaultOemHost, false);
    // The host is tried on an otherwise empty URL in strict mode; a text such as "my host" with a
    // blank leaves the URL invalid or its host empty, and the default host is used.
    QUrl probe;
    probe.setHost(host, QUrl::StrictMode);
    if (probe.isValid() && !probe.host().isEmpty())
        return host;
    qWarning() << "Cloud host" << host << "is not a host name or address; using"
               << ServerApiConfig::kDefaultOemHost;
    return QString::fromLatin1(ServerApiConfig::kDefaultOemHost);
}

} // namespace

// Built on the first call; the C++ rules for a function-local static make that construction happen
// once.
ServerApiConfig *ServerApiConfig::instance()
{
    // Lives until the process ends; nothing owns it but the process.
    static ServerApiConfig config;
    return &config;
}

ServerApiConfig::ServerApiConfig()
{
    resetFromSettings();
}

void ServerApiConfig::resetFromSettings()
{
    m_scheme = schemeSetting();
    m_host = hostSetting();
    // The port must be 1 to 65535 and the timeout 1 ms to one hour (3600000 ms).
    m_port = wholeSetting(kPortKey, kDefaultPort, 1, 65535);
    m_credential = textSetting(kServicesCredentialKey, kDefaultServicesCredential, true);
    m_clientName = textSetting(kClientNameKey, kDefaultClientName, false);
    m_clientCredential = textSetting(kClientCredentialKey, kDefaultClientCredential, true);
    m_loginApiToken = textSetting(kLoginApiTokenKey, kDefaultLoginApiToken, true);
    m_requestTimeoutMs = wholeSetting(kRequestTimeoutKey, kDefaultRequestTimeoutMs, 1, 3600000);
    // After every reset the scheme is " Bearer ", so authorizationValue hands back the credential
    // unchanged.
    m_authScheme = QStringLiteral(" Bearer ");
    // Storage tokens of an earlier sign-in are dropped along with the credential.
    m_sasToken.clear();
    m_container.clear();
}

// Bearer yields the credential as it is. Basic yields the Base64 of its local 8-bit bytes, so
// "u:p" becomes "dTpw". Any other scheme text yields an empty value.
QString ServerApiConfig::authorizationValue() const
{
    if (m_authScheme == QLatin1String(" Bearer "))
        return m_credential;
    if (m_authScheme == QLatin1String(" Basic "))
        return QString::fromLatin1(m_credential.toLocal8Bit().toBase64());
    return QString();
}

QByteArray ServerApiConfig::authorizationHeader() const
{
    // The scheme keeps its blanks, so a token "abc" gives " Bearer abc".
    return (m_authScheme + authorizationValue()).toLocal8Bit();
}

// Static and independent of the stored credential: the caller supplies the "name:secret" text
// itself.
QByteArray ServerApiConfig::basicAuthorization(const QString &credential)
{
    return QByteArrayLiteral(" Basic ") + credential.toLocal8Bit().toBase64();
}

// Under Bearer the user is ignored and only the secret is kept; under Basic they are joined as
// "user:secret"; under any other scheme the credential is left as it was.
void ServerApiConfig::setCredentials(const QString &user, const QString &secret)
{
    if (m_authScheme == QLatin1String(" Bearer "))
        m_credential = secret;
    else if (m_authScheme == QLatin1String(" Basic "))
        m_credential = user + QLatin1Char(':') + secret;
}

QUrl ServerApiConfig::build(const char *path, const QStringList &segments, const Query &query) const
{
    QString encodedPath = QString::fromLatin1(path);
    for (const QString &segment : segments)
        encodedPath += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(m_host);
    // The port is always written into the URL, even when it is the scheme's usual one.
    url.setPort(m_port);
    // Tolerant mode keeps the percent escapes made above instead of encoding their "%" again.
    url.setPath(encodedPath, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        // Each value encoded on its own: left to QUrlQuery, "+" and "&" would
        // stay as they are and the service would read a blank and a new pair;
        // an empty value keeps its "=".
        QStringList pairs;
        for (const auto &item : query)
            pairs << item.first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return url;
}

QUrl ServerApiConfig::loginUrl() const
{
    // The client name comes from the settings; responseType is always "code".
    return build("/login", {},
                 {{QStringLiteral("clientName"), m_clientName}, {QStringLiteral("responseType"), QStringLiteral("code")}});
}

QUrl ServerApiConfig::tokenUrl(const QString &code) const
{
    return build("/token", {}, {{QStringLiteral("code"), code}});
}

QUrl ServerApiConfig::userDataUrl() const
{
    return build("/marovine/OEM/getUserData");
}

QUrl ServerApiConfig::userOtpUrl() const
{
    return build("/userOTP");
}

QUrl ServerApiConfig::verifyOtpUrl() const
{
    return build("/verifyOTP");
}

QUrl ServerApiConfig::timerOtpUrl(const QString &userName) const
{
    return build("/timerOTP", {}, {{QStringLiteral("username"), userName}});
}

QUrl ServerApiConfig::droneRegistrationUrl(const QString &droneId, const QString &droneName) const
{
    // Drone id and name become two separate path segments, each encoded on its own.
    return build("/Marovine/CheckDroneRegistration", {droneId, droneName});
}

QUrl ServerApiConfig::trackingFileUploadUrl() const
{
    return build("/Marovine/oem/trackingFile");
}

QUrl ServerApiConfig::trackingFileDownloadUrl(const QString &fileName, const QString &droneId) const
{
    return build("/Marovine/oem/trackingFile/download", {},
                 {{QStringLiteral("fileName"), fileName}, {QStringLiteral("droneId"), droneId}});
}

QUrl ServerApiConfig::gcsTrackUrl(const QString &id, const QString &country) const
{
    // The id goes into the path and the country into the query.
    return build("/Marovine/gcstrack", {id}, {{QStringLiteral("country"), country}});
}

QUrl ServerApiConfig::oemDronesUrl() const
{
    return build("/Marovine/OEM/drones");
}

QUrl ServerApiConfig::firmwareUrl(const QString &droneId) const
{
    return build("/Marovine/OEM/firmware/v2", {droneId});
}

QUrl ServerApiConfig::firmwareBackupUrl() const
{
    return build("/Marovine/Manufacturer/firmwares/firmwareBackup");
}

QUrl ServerApiConfig::streamKeyUrl(const QString &id) const
{
    return build("/getStreamKey", {id});
}
