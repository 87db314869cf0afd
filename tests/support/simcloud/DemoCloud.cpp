/*
 * Simulates the maker's sign-in service over a SimCloud: the constructor installs handle() as the
 * server's only request handler, and handle() dispatches on method and path. It answers login,
 * token exchange, user data, one-time passwords, stream keys and firmware backups itself, then
 * passes anything else to DemoFirmware and after that to DemoTracking. Login stores a one-shot
 * code in m_codes, the token exchange moves it into m_tokens, and the bearer checks here and the
 * one DemoFirmware calls back into all read m_tokens, so expireTokens() cuts all of them off at
 * once. One-time password state is a single shared code, expiry and channel, overwritten by each
 * request that asks for one to be sent.
 */
#include "DemoCloud.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// Returns 2*bytes lowercase hex characters, e.g. randomHex(8) gives a 16-character code and
// randomHex(24) a 48-character token.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char &b : raw)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Wraps text as {"message": text} with the given status, the body shape of the error and
// acknowledgement answers here.
SimCloud::Reply message(int status, const char *text)
{
    QJsonObject o;
    o.insert(QStringLiteral("message"), QString::fromLatin1(text));
    return SimCloud::Reply::json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

DemoCloud::DemoCloud(SimCloud *server, const Deployment &deployment)
    : m_deployment(deployment), m_server(server),
      m_firmware([this](const QByteArray &auth) {
          const QByteArray prefix = " Bearer ";
          return auth.startsWith(prefix) && m_tokens.contains(QString::fromLatin1(auth.mid(prefix.size())));
      }, deployment.catalogueToken)
{
    // Returning true tells the server the request was answered; false comes only from the last
    // fallback, DemoTracking.
    server->setHandler([this](const SimCloud::Request &r, SimCloud::Reply *reply) { return handle(r, reply); });
}

bool DemoCloud::knownAccount(const QJsonObject &body) const
{
    // The user name matches without regard to case, the password only exactly.
    return body.value(QStringLiteral("username")).toString().compare(QLatin1String(kDemoUser), Qt::CaseInsensitive) == 0
        && body.value(QStringLiteral("password")).toString() == QLatin1String(kDemoPassword);
}

QString DemoCloud::streamKey(const QString &droneId)
{
    // Keys are made lazily and kept, so repeat requests for one drone get the same key: "live_"
    // followed by 32 hex characters.
    if (!m_streamKeys.contains(droneId))
        m_streamKeys.insert(droneId, QStringLiteral("live_") + randomHex(16));
    return m_streamKeys.value(droneId);
}

QString DemoCloud::issueToken()
{
    const QString token = randomHex(24);
    m_tokens.insert(token, QString::fromLatin1(kDemoUser));
    return token;
}

bool DemoCloud::handle(const SimCloud::Request &r, SimCloud::Reply *reply)
{
    // A missing or non-object body yields an empty object, which then fails knownAccount() rather
    // than raising an error.
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QByteArray auth = r.header("Authorization");
    // Refusal is checked before routing, so even unknown paths answer 401 while it is on; only the
    // two sign-in steps pass.
    if (m_refuseAll && !(r.method == "POST" && r.path == "/login") && !(r.method == "GET" && r.path == "/token")) {
        *reply = message(401, "Unauthorized");
        return true;
    }

    if (r.method == "POST" && r.path == "/login") {
        // Checked in this order, so a wrong client gives 403 even when the account is right; only
        // a known client learns that the password is wrong (401).
        if (auth != " Bearer " + m_deployment.loginApiToken.toLatin1()
            || r.queryValue(QStringLiteral("clientName")) != m_deployment.clientName
            || r.queryValue(QStringLiteral("responseType")) != QLatin1String("code")) {
            *reply = message(403, "unknown client");
        } else if (!knownAccount(body)) {
            *reply = message(401, "Invalid username or password");
        } else {
            const QString code = randomHex(8);
            m_codes.insert(code, QString::fromLatin1(kDemoUser));
            *reply = SimCloud::Reply::text(302, "Found. Redirecting to /callback?code=" + code.toLatin1());
            // The code is given both in the body text and in the Location header.
            reply->headers.append(qMakePair(QByteArray("Location"), "/callback?code=" + code.toLatin1()));
        }
        return true;
    }
    if (r.method == "GET" && r.path == "/token") {
        const QString code = r.queryValue(QStringLiteral("code"));
        // The client credential is compared in its Base64 form after " Basic "; a failure answers
        // 401 with an empty access_token field instead of a message.
        if (auth != " Basic " + m_deployment.clientCredential.toLatin1().toBase64() || !m_codes.contains(code)) {
            *reply = SimCloud::Reply::json(401, "{\"access_token\":\"\"}");
            return true;
        }
        // take() removes the code, so a second exchange of the same code fails with 401.
        const QString account = m_codes.take(code);
        const QString token = randomHex(24);
        m_tokens.insert(token, account);
        QJsonObject o;
        o.insert(QStringLiteral("access_token"), token);
        o.insert(QStringLiteral("username"), account);
        // The expiry is only reported; the token stays valid in m_tokens until expireTokens()
        // clears it.
        o.insert(QStringLiteral("expires"), QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate));
        o.insert(QStringLiteral("sas_token"), randomHex(12));
        o.insert(QStringLiteral("container"), QStringLiteral("demo-container"));
        *reply = SimCloud::Reply::json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
        return true;
    }
    if (r.method == "GET" && r.path == "/marovine/OEM/getUserData") {
        const QByteArray prefix = " Bearer ";
        const QString token = auth.startsWith(prefix) ? QString::fromLatin1(auth.mid(prefix.size())) : QString();
        if (!m_tokens.contains(token)) {
            *reply = message(401, "Unauthorized");
            return true;
        }
        QJsonObject o;
        o.insert(QStringLiteral("username"), m_tokens.value(token));
        o.insert(QStringLiteral("firstName"), QStringLiteral("Demo"));
        o.insert(QStringLiteral("lastName"), QStringLiteral("Pilot"));
        *reply = SimCloud::Reply::json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
        return true;
    }
    if (r.method == "POST" && r.path == "/userOTP") {
        if (!knownAccount(body)) {
            *reply = message(400, "Unknown account");
            return true;
        }
        // Without sendOTP the call only answers the phone digits and leaves any earlier code and
        // expiry as they were.
        if (body.value(QStringLiteral("sendOTP")).toBool()) {
            // Zero-padded to six digits: a draw of 4217 becomes "004217".
            m_otp = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
            m_otpOnMobile = body.value(QStringLiteral("sendOTPOnMobile")).toBool();
            m_otpExpiry = QDateTime::currentDateTimeUtc().addSecs(m_otpLifetime);
            if (m_listener)
                m_listener(m_otp, m_otpOnMobile);
        }
        QJsonObject o;
        o.insert(QStringLiteral("lastFourDigitPhone"), QString::fromLatin1(kDemoPhoneDigits));
        *reply = SimCloud::Reply::json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
        return true;
    }
    if (r.method == "POST" && r.path == "/verifyOTP") {
        // A wrong code is reported before expiry is looked at, so a wrong code after expiry still
        // gets 400; the code is not cleared on success and verifies again until it expires.
        if (!knownAccount(body) || m_otp.isEmpty() || body.value(QStringLiteral("otp")).toString() != m_otp)
            *reply = message(400, "Invalid OTP");
        else if (QDateTime::currentDateTimeUtc() >= m_otpExpiry)
            *reply = message(401, "OTP expired");
        else
            *reply = message(200, "OTP verified");
        return true;
    }
    if (r.method == "GET" && r.path == "/timerOTP") {
        if (r.queryValue(QStringLiteral("username")).compare(QLatin1String(kDemoUser), Qt::CaseInsensitive) != 0) {
            *reply = message(400, "Unknown account");
            return true;
        }
        // Whole seconds until expiry, never negative; 0 before any code was sent.
        const qint64 left = m_otp.isEmpty() ? 0 : qMax<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(m_otpExpiry));
        // Minutes and seconds, two digits each: 125 seconds left reads "02:05".
        const QString text = QStringLiteral("%1:%2").arg(left / 60, 2, 10, QLatin1Char('0')).arg(left % 60, 2, 10, QLatin1Char('0'));
        *reply = SimCloud::Reply::json(200, "{\"remainTime\":\"" + text.toLatin1() + "\"}");
        return true;
    }
    // Exactly two segments, so the drone id is segment 1 and deeper paths fall through to the
    // other services.
    if (r.method == "GET" && r.path.startsWith("/getStreamKey/") && r.segments().size() == 2) {
        const QByteArray prefix = " Bearer ";
        const QString token = auth.startsWith(prefix) ? QString::fromLatin1(auth.mid(prefix.size())) : QString();
        if (!m_tokens.contains(token)) {
            *reply = message(401, "Unauthorized");
            return true;
        }
        QJsonObject o;
        o.insert(QStringLiteral("stream_key"), streamKey(r.segments().at(1)));
        o.insert(QStringLiteral("stream_uri"), m_streamEndpoint);
        *reply = SimCloud::Reply::json(201, QJsonDocument(o).toJson(QJsonDocument::Compact));
        return true;
    }
    if (r.method == "POST" && r.path == "/Marovine/Manufacturer/firmwares/firmwareBackup") {
        // Unlike the other bearer checks here, this one expects "Bearer " with no leading space.
        const QByteArray prefix = "Bearer ";
        if (!auth.startsWith(prefix) || !m_tokens.contains(QString::fromLatin1(auth.mid(prefix.size())))) {
            *reply = message(401, "Unauthorized");
            return true;
        }
        // Exactly one multipart part, named "file" and carrying a file name; a later backup with
        // the same file name replaces the stored bytes.
        if (r.parts.size() != 1 || r.parts.first().name != "file" || r.parts.first().fileName.isEmpty()) {
            *reply = message(400, "One part named file expected");
            return true;
        }
        m_backups.insert(QString::fromUtf8(r.parts.first().fileName), r.parts.first().data);
        *reply = message(201, "Firmware backup stored");
        return true;
    }
    // Firmware gets first refusal; whatever it does not claim goes to tracking, whose answer
    // decides whether the server treats the request as handled.
    if (m_firmware.handle(r, reply, m_server->scheme()))
        return true;
    return m_tracking.handle(r, reply, m_server->scheme());
}
