/*
 * Runs the cloud sign-in and the one-time-password exchanges, keeps a JSON file of sign-in
 * records, stores login credentials and compares build numbers. A sign-in posts the name and
 * password to the login URL. handleAPIResponse either follows an authorization code to a token
 * request, whose answer comes back to the same handler, or takes the token and emits dataReady.
 * The constructor connects dataReady first to handleGetUserResponse, which asks for the user data
 * and turns each outcome into a signal for the page. The access token lives only in memory and in
 * the shared ServerApiConfig; forgetToken and noteCloudReply clear both copies. Each write or
 * removal of the record file first goes through a check that keeps a file of unknown shape beside
 * it.
 */
#include "SkyholdLogin.h"

#include "AtomicFile.h"
#include "CloudHooks.h"
#include "CloudRequest.h"
#include "LocalStrings.h"
#include "PlainBody.h"
#include "ServerApiConfig.h"
#include "SettingsHandler.h"
#include "SettingsStoreFile.h"
#include "SkyholdLoginSecrets.h"
#include "StoreFile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

// Set by the first instance() call and cleared by the destructor, so after the engine deletes the
// object the next call makes a fresh one.
SkyholdLogin *SkyholdLogin::s_instance = nullptr;

namespace {

QByteArray jsonBody(const QJsonObject &object)
{
    // Indented, members in key order (QJsonObject keeps them sorted).
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString now()
{
    // Local time to the second; it is the "Date and Time" of each record.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString loginRecordFile()
{
    return QString::fromLatin1(SkyholdLogin::kLoginRecordFile);
}

// The records as this station writes them: a list of {"LoginData": {...}}.
// A file of any other shape (damaged, hand-written, another program's) is
// kept beside before it is replaced or removed; false when it could not be,
// and then it stays as it is.
bool recordsKeptBeforeReplacing()
{
    // A file is fit when it is a JSON array whose every element is an object with an object
    // "LoginData". An empty array passes, because all_of over nothing is true. A non-object
    // element reads as an empty object and fails.
    return storefile::keptBeforeReplacingUnfit(
        loginRecordFile(),
        [](const QJsonDocument &document) {
            if (!document.isArray())
                return false;
            const QJsonArray records = document.array();
            return std::all_of(records.begin(), records.end(), [](const QJsonValue &record) {
                return record.toObject().value(QStringLiteral("LoginData")).isObject();
            });
        },
        QStringLiteral("login record file"));
}

// Removes the records only once any copy they need is kept.
void removeRecordFile()
{
    // The steps short-circuit: removal is tried only when the file exists and any needed copy was
    // made, and the warning here covers only a failed removal.
    if (QFile::exists(loginRecordFile()) && recordsKeptBeforeReplacing() && !QFile::remove(loginRecordFile()))
        qWarning() << "The login records could not be removed:" << loginRecordFile();
}

} // namespace

SkyholdLogin *SkyholdLogin::instance()
{
    if (!s_instance)
        s_instance = new SkyholdLogin();
    return s_instance;
}

// m_config points at the process-wide config for the whole life of this object.
SkyholdLogin::SkyholdLogin(QObject *parent)
    : QObject(parent), m_config(ServerApiConfig::instance())
{
    // Made once here rather than with every login: the handler then always
    // runs before any other receiver of the outcome.
    connect(this, &SkyholdLogin::dataReady, this, &SkyholdLogin::handleGetUserResponse);
}

SkyholdLogin::~SkyholdLogin()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

QByteArray SkyholdLogin::bearer(const QString &token) const
{
    // No token yet (the one-time-password steps come before the sign-in):
    // no Authorization at all, never a scheme without its token.
    if (token.isEmpty())
        return QByteArray();
    // The scheme text comes from the config with its blanks, so a token "abc" gives " Bearer abc".
    return (m_config->authScheme() + token).toLocal8Bit();
}

// ---- sign-in -----------------------------------------------------------------

void SkyholdLogin::getMarovineUserLogin(const QString &userName, const QString &password)
{
    // Only the name is remembered, so a successful sign-in can make it the current account; the
    // password is not kept or logged.
    m_lastLoginUserName = userName;
    QJsonObject body;
    body.insert(QStringLiteral("username"), userName);
    body.insert(QStringLiteral("password"), password);
    qDebug() << "Cloud sign-in requested";
    // The login request carries the fixed login API token rather than an operator token. If that
    // setting is empty, no Authorization header is sent at all.
    sendCloudRequest("POST", m_config->loginUrl(), bearer(m_config->loginApiToken()), jsonBody(body),
                     this, [this](QNetworkReply *reply) { handleAPIResponse(reply); });
}

bool SkyholdLogin::isAcceptableCode(const QString &code)
{
    // The code must be 1 to kMaxCodeLength letters, digits, "_" or "-", anchored at both ends:
    // "ab-9_Z" passes, "ab/c" and "" fail.
    static const QRegularExpression shape(QStringLiteral("\\A[A-Za-z0-9_-]{1,%1}\\z").arg(kMaxCodeLength));
    return shape.match(code).hasMatch();
}

void SkyholdLogin::requestLoginToken(const QString &code)
{
    if (!isAcceptableCode(code)) {
        qWarning() << "Cloud sign-in: the authorization code is not of the accepted shape";
        emit dataReady(QStringLiteral("failed"));
        return;
    }
    // The code travels in the query, encoded by build. The request proves itself with Basic over
    // the client credential, and its answer returns to handleAPIResponse.
    sendCloudRequest("GET", m_config->tokenUrl(code),
                     ServerApiConfig::basicAuthorization(m_config->clientCredential()), QByteArray(),
                     this, [this](QNetworkReply *reply) { handleAPIResponse(reply); });
}

void SkyholdLogin::handleAPIResponse(QNetworkReply *reply)
{
    const QByteArray bytes = reply->readAll();
    const QString body = QString::fromUtf8(bytes);
    const int status = cloudReplyStatus(reply);
    // Status and problem are kept in members because handleGetUserResponse, reached through
    // dataReady, chooses its signal from them.
    m_lastLoginStatus = status;
    m_lastLoginProblem = cloudAnswerProblem(reply, bytes);
    // Only the cloud's own words about the credentials make them wrong; a
    // failing cloud is said as such.
    if (m_lastLoginProblem.isEmpty() && status >= 500)
        m_lastLoginProblem = LocalStrings::getInstance()
                                 ->getLocalTextValue(QStringLiteral("cloudLoginFailedStatus"))
                                 .arg(status);
    // Unanswered means no HTTP status, no refusal text and an empty body; that case leads to
    // loginUnreachable rather than a wrong-password message.
    m_lastLoginUnanswered = status == 0 && replyRefusal(reply).isEmpty() && body.trimmed().isEmpty();
    if (!m_lastLoginProblem.isEmpty()) {
        qWarning().noquote() << "Cloud sign-in answer not used:" << m_lastLoginProblem;
        m_accessToken.clear();
        emit dataReady(QStringLiteral("failed"));
        return;
    }

    if (status == 302 && !body.isEmpty()) {
        // The code is the second non-empty piece between "=" signs; a
        // redirect without one carries no code and ends as a failed sign-in,
        // never as a token request with an empty code.
        const QStringList pieces = body.split(QLatin1Char('='), Qt::SkipEmptyParts);
        // For example, "Found. Redirecting to /cb?code=XYZ" splits into two pieces, and piece 1,
        // "XYZ", becomes the code. requestLoginToken still checks its shape.
        if (pieces.size() >= 2) {
            requestLoginToken(pieces.at(1).trimmed());
            return;
        }
        qWarning() << "Cloud sign-in: a redirect without an authorization code";
        emit dataReady(QStringLiteral("failed"));
        return;
    }

    // A body that is not a JSON object gives an empty object, so every field below is empty and
    // the sign-in fails on the missing token.
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    const QString authCode = object.value(QStringLiteral("authCode")).toString();
    // A code in a JSON answer takes the same route as one in a redirect.
    if (!authCode.isEmpty()) {
        requestLoginToken(authCode);
        return;
    }

    // The fields are taken even when no token came, but without a token they go no further than
    // these members.
    m_accountName = object.value(QStringLiteral("username")).toString();
    m_accessToken = object.value(QStringLiteral("access_token")).toString();
    m_tokenExpiry = object.value(QStringLiteral("expires")).toString();
    m_sasToken = object.value(QStringLiteral("sas_token")).toString();
    m_container = object.value(QStringLiteral("container")).toString();

    // A sign-in starts the records afresh: the file holds this sign-in's
    // records only, never those of an account signed in before.
    removeRecordFile();
    // The in-memory records are cleared too, so the next write holds only this sign-in's records.
    m_recordArray = QJsonArray();
    if (m_accessToken.isEmpty()) {
        qDebug() << "Cloud sign-in failed, HTTP status" << status;
        emit dataReady(QStringLiteral("failed"));
        return;
    }
    // Each call rewrites the whole file with every record so far.
    addSkyholdLoginProcessLogs(QStringLiteral("MarovineEmail"), m_accountName);
    // The token stays in memory: the record keeps its place without its value.
    addSkyholdLoginProcessLogs(QStringLiteral("LoginToken"), QString());
    addSkyholdLoginProcessLogs(QStringLiteral("MarovineStatusOk"), QStringLiteral("Ok"));
    qDebug() << "Cloud sign-in: token received";
    if (m_signInRefused) {
        m_signInRefused = false;
        emit signInRefusedChanged();
    }
    // dataReady runs handleGetUserResponse at once on this thread. The user-data request it sends
    // uses m_accessToken directly, before the config is updated below.
    emit dataReady(QStringLiteral("success"));
    // Under the Bearer scheme only the token is kept; the user name does not reach the config.
    m_config->setCredentials(m_loginUserName, m_accessToken);
    m_config->setSasToken(m_sasToken);
    m_config->setContainer(m_container);
}

void SkyholdLogin::handleGetUserResponse(const QString &status)
{
    // Any status text other than "success" or "failed" changes nothing.
    if (status == QLatin1String("success")) {
        m_signedIn = true;
        m_currentAccount = m_lastLoginUserName;
        sendCloudRequest("GET", m_config->userDataUrl(), bearer(m_accessToken), QByteArray(), this,
                         [this](QNetworkReply *reply) { handleUserDataAPIResponse(reply); });
    } else if (status == QLatin1String("failed")) {
        m_signedIn = false;
        // A code refused by requestLoginToken, or a redirect without one, ends here with no
        // problem text and a status that is not 0. Such a case therefore shows the
        // wrong-credentials message.
        if (m_lastLoginUnanswered)
            emit loginUnreachable();
        else if (!m_lastLoginProblem.isEmpty())
            emit loginAnswerUnusable(m_lastLoginProblem);
        else
            emit incorrectLoginMessageBox();
    }
}

void SkyholdLogin::handleUserDataAPIResponse(QNetworkReply *reply)
{
    const int status = cloudReplyStatus(reply);
    // m_signedIn is checked so that a sign-out or refusal between request and answer does not
    // report success.
    if (status == 200 && m_signedIn) {
        qDebug() << "Cloud sign-in complete";
        emit loginSuccessSignal();
        return;
    }
    // Either way the page learns that this sign-in went no further, instead
    // of waiting for it.
    qDebug() << "Cloud user data refused, HTTP status" << status;
    m_signedIn = false;
    // Status 0 means no HTTP answer arrived.
    if (status == 0)
        emit loginUnreachable();
    else if (status == 401)
        // The credentials were good (a token came back); it is the service
        // that refused the sign-in after them.
        emit userDataRefused();
    else
        // Nor is any other answer a wrong password: the service failed.
        emit userDataFailed(status);
}

// ---- one-time passwords ------------------------------------------------------

void SkyholdLogin::postOtpRequest(const QString &userName, const QString &password, bool sendOtp,
                                  bool onMobile)
{
    QJsonObject body;
    body.insert(QStringLiteral("username"), userName);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("sendOTP"), sendOtp);
    body.insert(QStringLiteral("sendOTPOnMobile"), onMobile);
    // sendUserOTP sends both flags false and userOTPSend sends true with the caller's choice.
    // Before any sign-in the token is empty, so the request has no Authorization header.
    sendCloudRequest("POST", m_config->userOtpUrl(), bearer(m_accessToken), jsonBody(body), this,
                     [this](QNetworkReply *reply) { handleSendUserOTPResponse(reply); });
}

void SkyholdLogin::sendUserOTP(const QString &userName, const QString &password)
{
    postOtpRequest(userName, password, false, false);
}

void SkyholdLogin::userOTPSend(const QString &userName, const QString &password, bool onMobile)
{
    postOtpRequest(userName, password, true, onMobile);
}

void SkyholdLogin::handleSendUserOTPResponse(QNetworkReply *reply)
{
    const QByteArray body = reply->readAll();
    const int status = cloudReplyStatus(reply);
    m_lastLoginProblem = cloudAnswerProblem(reply, body);
    // The checks run in a fixed order. An unanswered request comes first, then the cloud's own
    // problem text, then an HTTP error, with 400 giving invalidUserLogin. Only then is the body
    // read.
    if (status == 0 && replyRefusal(reply).isEmpty() && body.trimmed().isEmpty()) {
        emit incorrectOemLogin();
        return;
    }
    if (!m_lastLoginProblem.isEmpty()) {
        qWarning().noquote() << "Cloud sign-in answer not used:" << m_lastLoginProblem;
        emit loginAnswerUnusable(m_lastLoginProblem);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        if (status == 400)
            emit invalidUserLogin();
        else
            emit otpDataReady(QStringLiteral("failed"));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        if (object.contains(QStringLiteral("lastFourDigitPhone"))) {
            m_lastFourDigitPhone = object.value(QStringLiteral("lastFourDigitPhone")).toString();
            emit otpDataReady(m_lastFourDigitPhone);
            emit lastDigitKey();
        } else {
            emit otpDataReady(QStringLiteral("failed"));
            emit notLastdigitkey();
        }
    } else {
        emit otpDataReady(QStringLiteral("failed"));
    }
    // Emitted for every answer that reached the body, whether or not it held lastFourDigitPhone or
    // was JSON.
    emit userOTPSuccess();
}

void SkyholdLogin::verifyUserLoginOTP(const QString &code, const QString &userName, const QString &password)
{
    QJsonObject body;
    body.insert(QStringLiteral("username"), userName);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("otp"), code);
    sendCloudRequest("POST", m_config->verifyOtpUrl(), bearer(m_accessToken), jsonBody(body), this,
                     [this](QNetworkReply *reply) { handleVerifyUserOTPResponse(reply); });
}

void SkyholdLogin::handleVerifyUserOTPResponse(QNetworkReply *reply)
{
    // Any reply without an error counts as verified; its body is not read.
    if (reply->error() == QNetworkReply::NoError) {
        emit otpVerifySucc();
        return;
    }
    const int status = cloudReplyStatus(reply);
    if (status == 400)
        emit invalidUserOTP();
    else if (status == 401)
        emit otpExpired();
    else
        emit failedLogin();
}

void SkyholdLogin::getOTPTimeRemaining(const QString &userName)
{
    sendCloudRequest("GET", m_config->timerOtpUrl(userName), bearer(m_accessToken), QByteArray(), this,
                     [this](QNetworkReply *reply) { handleOTPTimeResponse(reply); });
}

void SkyholdLogin::handleOTPTimeResponse(QNetworkReply *reply)
{
    // An error other than 400 emits nothing.
    if (reply->error() != QNetworkReply::NoError) {
        if (cloudReplyStatus(reply) == 400)
            emit invalidUserLoginOTP();
        return;
    }
    // The raw text is matched, not parsed: {"remainTime":"01:30"} gives "01:30", while a number
    // value such as "remainTime": 42 does not match and gives "failed".
    static const QRegularExpression remain(QStringLiteral("\"remainTime\"\\s*:\\s*\"([^\"]+)\""));
    const QRegularExpressionMatch match = remain.match(QString::fromUtf8(reply->readAll()));
    if (match.hasMatch()) {
        m_remainTime = match.captured(1);
        emit otpDataReady(m_remainTime);
    } else {
        emit otpDataReady(QStringLiteral("failed"));
    }
}

// ---- checks ------------------------------------------------------------------

bool SkyholdLogin::isValid(const QString &email)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}\\b\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (!pattern.match(email).hasMatch())
        return false;
    // Only an address that matched is stored as the pilot's address.
    SettingsHandler::getInstance()->setDGCAPilotEmialId(email);
    return true;
}

bool SkyholdLogin::isTimeValid(const QString &time) const
{
    // A 24-hour hh:mm:ss text: "23:59:59" passes; "24:00:00" and "7:00:00" fail.
    static const QRegularExpression pattern(QStringLiteral("\\A([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\z"));
    return pattern.match(time).hasMatch();
}

void SkyholdLogin::setPasswordState(bool state)
{
    m_passwordState = state;
    // Emitted even when the state is unchanged.
    emit passwordStateChange(state);
}

// ---- login records -----------------------------------------------------------

bool SkyholdLogin::writeRecords() const
{
    // A file of unknown shape that could not be kept beside is left untouched, and nothing is
    // written.
    if (!recordsKeptBeforeReplacing())
        return false;
    return writeFileAtomically(loginRecordFile(), QJsonDocument(m_recordArray).toJson(QJsonDocument::Indented));
}

QJsonArray SkyholdLogin::readRecordFile(bool warn) const
{
    QFile file(loginRecordFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QJsonArray();
    QJsonParseError error;
    // A missing or unreadable file, a parse error or a JSON object all give an empty array; warn
    // only decides whether a parse error is logged.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError && warn)
        qWarning() << "Error loading JSON:" << error.errorString() << "@" << error.offset;
    return document.array();
}

void SkyholdLogin::addSkyholdLoginProcessLogs(const QString &type, const QString &text)
{
    QJsonObject record;
    record.insert(QStringLiteral("Type"), type);
    record.insert(QStringLiteral("TextLog"), text);
    record.insert(QStringLiteral("Date and Time"), now());
    // The member object is reused: its "LoginData" is replaced each time and a copy is appended.
    m_recordObject.insert(QStringLiteral("LoginData"), record);
    m_recordArray.append(m_recordObject);
    // A record with an empty type stays in memory only and reaches the file with the next
    // non-empty one.
    if (type.isEmpty())
        return;
    if (!writeRecords())
        qWarning() << "Login records could not be written to" << loginRecordFile();
}

QString SkyholdLogin::readSkyholdLoginProcessLogs()
{
    QString result = QStringLiteral("Fail");
    QFile changeLog(QStringLiteral(":assets/CHANGELOG"));
    if (changeLog.open(QIODevice::ReadOnly)) {
        // Every call copies the bundled change log to CHANGELOG.txt in the working directory,
        // whether or not records exist.
        if (!writeFileAtomically(QStringLiteral("CHANGELOG.txt"), changeLog.readAll()))
            qWarning() << "The change log could not be copied to CHANGELOG.txt";
    }
    if (!QFile::exists(loginRecordFile()))
        return result;
    // Nothing here restores a credential: a token never comes from disk.
    const QString completed = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("initProcessCompleted"));
    const QJsonArray records = readRecordFile(true);
    for (const QJsonValue &element : records) {
        const QJsonObject record = element.toObject().value(QStringLiteral("LoginData")).toObject();
        // "Success" needs only one record whose text equals the localized "initProcessCompleted"
        // text; no file or no match gives "Fail".
        if (record.value(QStringLiteral("TextLog")).toString() == completed)
            result = QStringLiteral("Success");
    }
    return result;
}

bool SkyholdLogin::checkPreviousLoginCredentials(const QString &text)
{
    // Reset first, so a miss or a missing file leaves the flag false.
    m_previousLoginFlag = false;
    const QJsonArray records = readRecordFile(false);
    for (const QJsonValue &element : records) {
        const QJsonObject record = element.toObject().value(QStringLiteral("LoginData")).toObject();
        if (record.value(QStringLiteral("TextLog")).toString() == text) {
            m_previousLoginFlag = true;
            return true;
        }
    }
    return false;
}

void SkyholdLogin::checkUserData()
{
    m_signedIn = false;
    if (QFile::exists(loginRecordFile())) {
        // The file replaces the in-memory records, so later records are appended to these.
        m_recordArray = readRecordFile(true);
        // Only the account name comes back; the signed-in state and the
        // tokens belong to a sign-in of this run.
        for (const QJsonValue &element : qAsConst(m_recordArray)) {
            const QJsonObject record = element.toObject().value(QStringLiteral("LoginData")).toObject();
            if (record.value(QStringLiteral("Type")).toString() == QLatin1String("MarovineEmail"))
                m_currentAccount = record.value(QStringLiteral("TextLog")).toString();
        }
    }
    emit subscriptionChanged();
}

void SkyholdLogin::removeMarovineLoginFile()
{
    if (QFile::exists(loginRecordFile())) {
        // When the file could not be kept or removed, checkUserData reads its account name back.
        removeRecordFile();
        checkUserData();
    }
    m_signedIn = false;
    forgetToken();
    // Signed out: a refusal of the old sign-in is no longer news.
    if (m_signInRefused) {
        m_signInRefused = false;
        emit signInRefusedChanged();
    }
}

void SkyholdLogin::forgetToken()
{
    m_accessToken.clear();
    m_sasToken.clear();
    m_container.clear();
    // Under the Bearer scheme this leaves the config credential empty.
    m_config->setCredentials(QString(), QString());
    m_config->setSasToken(QString());
    m_config->setContainer(QString());
}

void SkyholdLogin::noteCloudReply(const QByteArray &authorization, int status)
{
    // Only a 401 while a token exists and a sign-in is active or flagged is considered.
    if (status != 401 || m_accessToken.isEmpty() || !(m_signedIn || m_userLoginFlag))
        return;
    // The header must end with this session's token, so a 401 to the login request or the Basic
    // token request never signs out.
    if (!authorization.trimmed().endsWith(m_accessToken.toLocal8Bit()))
        return;
    qWarning() << "Cloud sign-in refused (HTTP 401): signed out";
    m_signedIn = false;
    m_userLoginFlag = false;
    forgetToken();
    m_signInRefused = true;
    emit signInRefusedChanged();
}

// ---- stored credentials ------------------------------------------------------

void SkyholdLogin::storeSystemPassword(const QString &password)
{
    // Passwords go to the secret store, never to QSettings.
    SkyholdLoginSecrets::store(QString::fromLatin1(SkyholdLoginSecrets::kSystemPasswordKey), password);
}

QString SkyholdLogin::readSystemPassword()
{
    return SkyholdLoginSecrets::read(QString::fromLatin1(SkyholdLoginSecrets::kSystemPasswordKey));
}

void SkyholdLogin::setLoginCredentials(const QString &userName, const QString &password)
{
    // The user name goes to the settings and the password to the secret store.
    storefile::changeSettings([&userName](QSettings &settings) {
        settings.setValue(QString::fromLatin1(kCredentialsUserKey), userName);
        // An older station kept the password here in clear; it goes for good.
        settings.remove(QStringLiteral("Credentials/password"));
    });
    SkyholdLoginSecrets::store(QString::fromLatin1(SkyholdLoginSecrets::kLoginPasswordKey), password);
}

void SkyholdLogin::loadLoginCredentials()
{
    QSettings settings;
    m_loginUserName = settings.value(QString::fromLatin1(kCredentialsUserKey)).toString();
    m_loginPassword = SkyholdLoginSecrets::read(QString::fromLatin1(SkyholdLoginSecrets::kLoginPasswordKey));
}

// ---- build check -------------------------------------------------------------

QString SkyholdLogin::getCurrentBuildNumber() const
{
    // "Build 4.2.1" gives "4.2.1"; every occurrence of "Build " is removed.
    return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("buildNumber")).remove(QStringLiteral("Build "));
}

QString SkyholdLogin::getUpdatedBuildVersion() const
{
    const auto &announced = CloudHooks::instance().announcedVersion;
    // With no hook set the text is empty, which isNewerBuild counts as not newer.
    return announced ? announced() : QString();
}

bool SkyholdLogin::isNewerBuild(const QString &announced, const QString &current)
{
    const QStringList a = announced.trimmed().split(QLatin1Char('.'));
    const QStringList c = current.trimmed().split(QLatin1Char('.'));
    if (announced.trimmed().isEmpty())
        return false;
    // Parts are compared as numbers, and a missing part counts as 0. "4.10" against "4.9" is true,
    // since 10 > 9, while "4.2" against "4.2.0" is false. A non-numeric announced part gives
    // false, for example "4.x" against "4.2". A non-numeric current part also gives false, once
    // the comparison reaches it.
    for (int i = 0; i < qMax(a.size(), c.size()); ++i) {
        bool okA = true;
        bool okC = true;
        const qulonglong partA = i < a.size() ? a.at(i).toULongLong(&okA) : 0;
        const qulonglong partC = i < c.size() ? c.at(i).toULongLong(&okC) : 0;
        if (!okA)
            return false;
        if (!okC || partA != partC)
            return okC && partA > partC;
    }
    return false;
}

void SkyholdLogin::checkSoftWareUpdates()
{
    const QString current = getCurrentBuildNumber();
    const QString announced = getUpdatedBuildVersion();
    // Emitted on every check, before the comparison.
    emit serverBuildNO();
    qDebug() << "updatedBuildVersion" << announced;
    if (isNewerBuild(announced, current))
        emit softwareUpdateReady();
}
