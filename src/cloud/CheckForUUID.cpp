/*
 * Keeps one installation id per machine in a JSON file. The constructor reads the file's "uid",
 * or, when the file is absent, makes a random UUID and writes it with a timestamp. The id lives in
 * m_uid. The tracking call checks an id's shape before sending it to the server, and a 200 reply
 * rewrites the file with the current id and a fresh time.
 */
#include "CheckForUUID.h"

#include "AtomicFile.h"
#include "CloudRequest.h"
#include "ServerApiConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

CheckForUUID *CheckForUUID::s_instance = nullptr;

// Created on the first call with no parent; the destructor clears s_instance, so a call after that
// makes a new one.
CheckForUUID *CheckForUUID::instance()
{
    if (!s_instance)
        s_instance = new CheckForUUID();
    return s_instance;
}

CheckForUUID::CheckForUUID(QObject *parent)
    : QObject(parent)
{
    checkUIDFile();
}

CheckForUUID::~CheckForUUID()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

bool CheckForUUID::isInstallationId(const QString &text)
{
    // Anchored at both ends and lowercase only, so QUuid's WithoutBraces form (8-4-4-4-12 hex
    // digits, 36 characters) matches while braced or uppercase text does not.
    static const QRegularExpression shape(
        QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"));
    return shape.match(text).hasMatch();
}

QString CheckForUUID::generateUUID()
{
    m_uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qDebug() << "uuid=" << m_uid;
    return m_uid;
}

void CheckForUUID::checkUIDFile()
{
    QFile file(fileName());
    if (!file.exists()) {
        generateUUID();
        writeUIDFile();
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Cannot read" << fileName() << file.errorString();
        // An unreadable file leaves no id and is not overwritten, so callGCSTrackAPI refuses to
        // send.
        m_uid.clear();
        return;
    }
    QByteArray bytes = file.readAll();
    // Bytes from the first NUL on are dropped before parsing; malformed JSON or a missing "uid"
    // leaves an id that fails the shape check.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    m_uid = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("uid")).toString();
    if (!isInstallationId(m_uid))
        qWarning() << fileName() << "holds no installation id";
}

void CheckForUUID::writeUIDFile()
{
    QJsonObject object;
    object.insert(QStringLiteral("uid"), m_uid);
    object.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")));
    if (writeFileAtomically(fileName(), QJsonDocument(object).toJson(QJsonDocument::Indented)))
        qDebug() << "UIDNo.json file created successfully";
}

void CheckForUUID::callGCSTrackAPI(const QString &uid)
{
    // The id goes into the URL's path; the file it came from may hold anything.
    if (!isInstallationId(uid)) {
        qWarning() << "Not an installation id; no tracking request is sent";
        return;
    }
    const QString country = QLocale::countryToString(QLocale().country());
    qDebug() << "----------called GCS track API:" << QTimeZone::systemTimeZoneId() << "country:" << country;
    const ServerApiConfig *config = ServerApiConfig::instance();
    const QUrl url = config->gcsTrackUrl(uid, country);
    // RemoveQuery keeps the query part out of the log.
    qDebug() << "targateUlr : " << url.toString(QUrl::RemoveQuery);
    sendCloudRequest("POST", url, config->authorizationHeader(), QByteArray(), this,
                     [this](QNetworkReply *reply) { handleGetGCSTrackResponse(reply); });
}

void CheckForUUID::handleGetGCSTrackResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    qDebug() << "api responce=" << QString::fromUtf8(reply->readAll());
    const int status = cloudReplyStatus(reply);
    if (status == 200) {
        qDebug() << "api responce successful UID send to API";
        // Only a 200 rewrites the file; any other code leaves it unchanged.
        writeUIDFile();
    } else {
        qDebug() << "from handleGetGCSTrackResponse api responce failed with code: " << status;
    }
}
