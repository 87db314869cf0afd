#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include "DemoFirmware.h"
#include "DemoTracking.h"
#include "SimCloud.h"

// The sign-in roads of the maker's cloud with one demo account, served by a
// SimCloud: login (302 with the code), token exchange (Basic client
// credential), user data (the bearer token), and the one-time passwords
// (request, verification, time left). It checks what the station must send:
// the login API token, the client credential, the code and the token, each
// exactly. Codes are good for one exchange; a one-time password for its
// lifetime.
class DemoCloud
{
public:
    static constexpr const char *kDemoUser = "pilot@skyhold.example";
    static constexpr const char *kDemoPassword = "skyhold-demo";
    static constexpr const char *kDemoPhoneDigits = "4321";

    struct Deployment {
        QString loginApiToken;     // after " Bearer " on the login request
        QString clientName;        // the login URL's clientName
        QString clientCredential;  // "name:secret" of the token exchange
        QString catalogueToken;    // bearer token of the software-version catalogue
    };

    DemoCloud(SimCloud *server, const Deployment &deployment);

    // The one-time password last sent (empty before any), and where it went.
    QString lastOtp() const { return m_otp; }
    bool lastOtpOnMobile() const { return m_otpOnMobile; }
    void setOtpLifetimeSeconds(int seconds) { m_otpLifetime = seconds; }
    // Called with each one-time password as it is "sent".
    // Tracking files and action logs uploaded so far (see DemoTracking).
    const DemoTracking &tracking() const { return m_tracking; }
    // The drones, their firmware and the software versions (see DemoFirmware);
    // the drone roads want a token this cloud issued.
    DemoFirmware &firmware() { return m_firmware; }
    // Live video: GET /getStreamKey/<drone id> with a token this cloud issued
    // answers 201 with the drone's key (made once per drone) and the
    // endpoint, whose "{}" marks where the key goes.
    static constexpr const char *kDefaultStreamEndpoint = "rtmp://127.0.0.1:1935/live/{}";
    void setStreamEndpoint(const QString &uri) { m_streamEndpoint = uri; }
    QString streamKey(const QString &droneId);
    // Signs the demo account in as the login and token exchange would, for
    // suites about what comes after; returns the access token.
    QString issueToken();
    // Every token issued so far expires: a request that carries one is
    // answered 401, as the service answers a sign-in it no longer honours.
    void expireTokens() { m_tokens.clear(); }
    // A fault: every request but the sign-in's own (login and token
    // exchange) is answered 401, whatever it carries, as a service answers
    // that no longer honours any sign-in of the account.
    void setRefuseAll(bool on) { m_refuseAll = on; }
    // Firmware backups received (POST firmwareBackup with "Bearer <token>"
    // of a token this cloud issued), by file name.
    QHash<QString, QByteArray> backups() const { return m_backups; }
    void setOtpListener(const std::function<void(const QString &code, bool onMobile)> &listener)
    {
        m_listener = listener;
    }

private:
    bool handle(const SimCloud::Request &request, SimCloud::Reply *reply);
    bool knownAccount(const QJsonObject &body) const;

    Deployment m_deployment;
    SimCloud *m_server = nullptr;
    DemoTracking m_tracking;
    DemoFirmware m_firmware;
    QHash<QString, QString> m_codes;   // code -> account
    QHash<QString, QString> m_tokens;  // token -> account
    QHash<QString, QByteArray> m_backups;
    bool m_refuseAll = false;
    QString m_otp;
    bool m_otpOnMobile = false;
    QDateTime m_otpExpiry;
    int m_otpLifetime = 300;
    std::function<void(const QString &, bool)> m_listener;
    QString m_streamEndpoint = QString::fromLatin1(kDefaultStreamEndpoint);
    QHash<QString, QString> m_streamKeys;  // drone id -> key
};
