#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The one place that knows where the maker's cloud service lives and how a
// request proves who sends it. A plain object: it only builds texts and never
// touches the network; every caller sends its own request.
//
// Where the service lives and the deployment credentials are keyed elements of
// the settings file, read when the object is made (resetFromSettings reads
// them again). A value that is missing, of the wrong kind or out of range is
// warned about (without its content for the secrets) and defaulted. The
// secrets are never written to a log and never shown.
//
// URL builders percent-encode each argument as one path segment or one query
// value, so "/", "&", "#" and blanks inside an argument stay inside it.
class ServerApiConfig
{
public:
    // Host of the cloud service unless configured otherwise; also the
    // application's organisation domain.
    static constexpr const char *kDefaultOemHost = "cloud.skyhold.example";
    static constexpr const char *kDefaultScheme = "https";
    static constexpr int kDefaultPort = 5001;
    // A request the service does not finish within this time ends like a lost
    // connection.
    static constexpr int kDefaultRequestTimeoutMs = 30000;

    // Keys of the settings file.
    static const char *const kSchemeKey;
    static const char *const kHostKey;
    static const char *const kPortKey;
    static const char *const kServicesCredentialKey;
    static const char *const kClientNameKey;
    static const char *const kClientCredentialKey;
    static const char *const kLoginApiTokenKey;
    static const char *const kRequestTimeoutKey;

    static ServerApiConfig *instance();

    // Reads the settings again and forgets any token: the state of a fresh start.
    void resetFromSettings();

    QString oemHost() const { return m_host; }
    QString scheme() const { return m_scheme; }
    int apiPort() const { return m_port; }
    int serverType() const { return 2; }
    int requestTimeoutMs() const { return m_requestTimeoutMs; }

    // The text before the credential in every "Authorization" value, blanks
    // included (" Bearer ").
    QString authScheme() const { return m_authScheme; }
    QString authorizationValue() const;
    // authScheme + authorizationValue in the local 8-bit encoding: the header
    // of the common cloud request.
    QByteArray authorizationHeader() const;
    // " Basic " and the Base64 text of the credential.
    static QByteArray basicAuthorization(const QString &credential);

    void setCredentials(const QString &user, const QString &secret);
    void setToken(const QString &token) { m_credential = token; }
    void setSasToken(const QString &token) { m_sasToken = token; }
    void setContainer(const QString &container) { m_container = container; }
    QString sasToken() const { return m_sasToken; }
    QString container() const { return m_container; }

    QString clientName() const { return m_clientName; }
    QString clientCredential() const { return m_clientCredential; }
    // The fixed token that the login request carries before any operator token.
    QString loginApiToken() const { return m_loginApiToken; }

    // Endpoint URLs.
    QUrl loginUrl() const;
    QUrl tokenUrl(const QString &code) const;
    QUrl userDataUrl() const;
    QUrl userOtpUrl() const;
    QUrl verifyOtpUrl() const;
    QUrl timerOtpUrl(const QString &userName) const;
    QUrl droneRegistrationUrl(const QString &droneId, const QString &droneName) const;
    QUrl trackingFileUploadUrl() const;
    QUrl trackingFileDownloadUrl(const QString &fileName, const QString &droneId) const;
    QUrl gcsTrackUrl(const QString &id, const QString &country) const;
    QUrl oemDronesUrl() const;
    QUrl firmwareUrl(const QString &droneId) const;
    QUrl firmwareBackupUrl() const;
    QUrl streamKeyUrl(const QString &id) const;

private:
    using Query = QList<QPair<QString, QString>>;

    ServerApiConfig();
    ServerApiConfig(const ServerApiConfig &) = delete;
    ServerApiConfig &operator=(const ServerApiConfig &) = delete;

    // Fixed path (already in URL form), then each segment and query value
    // percent-encoded on its own.
    QUrl build(const char *path, const QStringList &segments = {}, const Query &query = {}) const;

    QString m_scheme;
    QString m_host;
    int m_port = kDefaultPort;
    QString m_credential;
    QString m_clientName;
    QString m_clientCredential;
    QString m_loginApiToken;
    QString m_authScheme;
    QString m_sasToken;
    QString m_container;
    int m_requestTimeoutMs = kDefaultRequestTimeoutMs;
};
