#include "GCSLogs.h"

#include "StoreFile.h"

#include "AtomicFile.h"
#include "CloudHooks.h"
#include "CloudRequest.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "PlainBody.h"
#include "ServerApiConfig.h"
#include "SkyholdLogin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// The action log as the station writes it: an object whose list of actions
// (objects) and list of users are lists where present. Other members are
// kept as they are when the log grows.
bool isActionLogShape(const QJsonDocument &doc)
{
    if (!doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    for (const char *list : {"CONFIG_ACTION", "USER_INFO"}) {
        const QJsonValue value = root.value(QLatin1String(list));
        if (!value.isUndefined() && !value.isArray())
            return false;
    }
    const QJsonArray actions = root.value(QStringLiteral("CONFIG_ACTION")).toArray();
    return std::all_of(actions.begin(), actions.end(), [](const QJsonValue &v) { return v.isObject(); });
}

// A tracking file is a few hundred entries of short texts; anything far
// larger is not one, and is not kept.
constexpr qint64 kMaxTrackingFileBytes = 16 * 1024 * 1024;

QString currentDroneId()
{
    return MySerialPort::getInstance()->droneIdProperty();
}

// Keeps a damaged file beside itself ("<name>.bad", or a stamped name when an
// earlier one is kept there) so that a fresh start does not destroy what may
// still be recovered; an earlier kept log is never replaced.
bool keepAside(const QString &path)
{
    const QString aside = storefile::moveAside(path, QStringLiteral(".bad"));
    if (aside.isEmpty()) {
        qWarning() << "Could not keep the damaged file aside:" << path;
        return false;
    }
    storefile::atStep(QStringLiteral("say"), path);
    qWarning() << "Damaged file kept as" << aside;
    storefile::saidMoved(path);
    return true;
}

QByteArray uploadAuthorization()
{
    const ServerApiConfig *config = ServerApiConfig::instance();
    return (config->authScheme().trimmed() + QLatin1Char(' ') + config->authorizationValue().trimmed()).toUtf8();
}

QHttpPart textPart(const char *name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

GCSLogs *GCSLogs::s_instance = nullptr;

GCSLogs *GCSLogs::instance()
{
    if (!s_instance)
        s_instance = new GCSLogs();
    return s_instance;
}

GCSLogs::GCSLogs(QObject *parent)
    : QObject(parent)
{
    // The exit upload runs here and not in the destructor: by the time the
    // QML engine deletes this object the link manager may be gone, and a
    // network wait inside a destructor runs events on a half-torn-down program.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &GCSLogs::uploadAtExit);
    // A damaged log kept aside by a run that was killed before it said so.
    for (const auto &move : storefile::takeUnsaidMoves(logFolder()))
        qWarning().noquote() << QStringLiteral("Damaged file %1 kept as %2 (by a run that stopped before it could say so)")
                                    .arg(move.first, move.second);
}

GCSLogs::~GCSLogs()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

bool GCSLogs::isUsableDroneId(const QString &droneId)
{
    return !droneId.isEmpty() && MySerialPort::isAcceptableDroneId(droneId);
}

QString GCSLogs::actionLogPath(const QString &droneId)
{
    return logFolder() + QLatin1Char('/') + droneId + QStringLiteral(".json");
}

QString GCSLogs::localTrackingFileName(const QString &droneId)
{
    return droneId + trackingSuffix();
}

QString GCSLogs::loggable(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QString GCSLogs::savedFileName(const QUrl &fileUrl)
{
    // Only the last segment's own file name counts: an encoded "/" or ".."
    // inside it never leads out of the folder.
    const QString encodedLast = fileUrl.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    const QString name = QFileInfo(QUrl::fromPercentEncoding(encodedLast.toUtf8())).fileName();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString GCSLogs::startNewSession()
{
    m_sessionStart = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'"));
    return m_sessionStart;
}

void GCSLogs::logAction(const QString &action)
{
    const QString droneId = currentDroneId();
    if (!isUsableDroneId(droneId)) {
        qWarning() << "No usable drone id yet; action not logged:" << action;
        return;
    }
    if (!QDir().mkpath(logFolder())) {
        qWarning() << "Failed to create log directory:" << logFolder();
        return;
    }
    const QString path = actionLogPath(droneId);

    QJsonObject root;
    QJsonArray actions;
    QFile file(path);
    if (file.exists()) {
        bool damaged = false;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            file.close();
            if (error.error == QJsonParseError::NoError && isActionLogShape(doc)) {
                root = doc.object();
                actions = root.value(QStringLiteral("CONFIG_ACTION")).toArray();
            } else {
                // Another shape (hand-written, another program's, a list
                // where the actions belong) is someone's data all the same:
                // it is kept aside before the log starts afresh.
                if (error.error != QJsonParseError::NoError)
                    qWarning() << "Failed to parse existing JSON. Starting fresh.";
                else
                    qWarning() << "The action log" << path
                               << "is not of the station's shape (lists of actions and users). Starting fresh.";
                damaged = true;
            }
        } else {
            qWarning() << "Unable to open existing file for reading:" << file.errorString();
            damaged = true;
        }
        // A log that could not be kept aside is not written over either.
        if (damaged && !keepAside(path))
            return;
    }

    const bool oem = m_oemFlag == 1;
    SkyholdLogin *login = SkyholdLogin::instance();
    QJsonObject entry;
    entry.insert(QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    entry.insert(QStringLiteral("user"), oem ? login->getUserNme() : login->getNonOemUserName());
    entry.insert(QStringLiteral("firmwareVersion"), MySerialPort::getInstance()->fmuvProperty());
    entry.insert(QStringLiteral("buildNo"),
                 LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("buildNumber"))
                     .remove(QStringLiteral("Build ")));
    entry.insert(QStringLiteral("action"), action);
    actions.append(entry);

    QJsonObject user;
    user.insert(QStringLiteral("droneId"), droneId);
    user.insert(QStringLiteral("UserType"), oem ? QStringLiteral("OEM") : QStringLiteral("Non-OEM"));

    // Every user who wrote to this log stays listed: the list is never cut
    // (an earlier user's entry is part of the record), and one already
    // listed is not listed twice.
    QJsonArray users = root.value(QStringLiteral("USER_INFO")).toArray();
    if (!users.contains(user))
        users.append(user);
    root.insert(QStringLiteral("CONFIG_ACTION"), actions);
    root.insert(QStringLiteral("USER_INFO"), users);
    if (!writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        qWarning() << "Failed to open JSON file for writing:" << path;
}

QVariantList GCSLogs::readLogEntriesForCurrentDrone()
{
    const QString droneId = currentDroneId();
    if (!isUsableDroneId(droneId)) {
        qWarning() << "Log file does not exist for drone:" << droneId;
        return {};
    }
    QFile file(actionLogPath(droneId));
    if (!file.exists()) {
        qWarning() << "Log file does not exist for drone:" << droneId;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open log file:" << file.errorString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "JSON parse error:" << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                      : QStringLiteral("not an object"));
        return {};
    }
    QVariantList entries;
    const QJsonArray actions = doc.object().value(QStringLiteral("CONFIG_ACTION")).toArray();
    static const char *const keys[] = {"timestamp", "user", "firmwareVersion", "buildNo", "action"};
    for (const QJsonValue &value : actions) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        QVariantMap entry;
        for (const char *key : keys)
            entry.insert(QLatin1String(key), object.value(QLatin1String(key)).toString());
        entries.append(entry);
    }
    return entries;
}

void GCSLogs::downloadTrackingFile()
{
    qDebug() << "downloadTrackingFile............";
    const QString droneId = currentDroneId();
    if (!isUsableDroneId(droneId)) {
        qWarning() << "No usable drone id; the tracking file is not asked for";
        return;
    }
    const ServerApiConfig *config = ServerApiConfig::instance();
    sendCloudRequest("GET", config->trackingFileDownloadUrl(localTrackingFileName(droneId), droneId),
                     config->authorizationHeader(), QByteArray(), this,
                     [this](QNetworkReply *reply) { handleTrackingFileDownloadResponse(reply); });
}

void GCSLogs::handleTrackingFileDownloadResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    const QByteArray body = reply->readAll();
    const int status = cloudReplyStatus(reply);
    // The answer carries a signed download address, a credential of its
    // own: only its size is logged, the address itself through loggable().
    qDebug() << "Tracking file API response:" << body.size() << "bytes";
    if (status != 200 || reply->error() != QNetworkReply::NoError) {
        qWarning() << "Failed to get tracking file. Status:" << status;
        qWarning() << "Error:" << reply->errorString();
        if (cloudSignInRefused(reply))
            emit trackingDownloadRefused(
                LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("cloudSignInRefused")));
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        qWarning() << "Invalid JSON format in response.";
        return;
    }
    const QJsonValue fileUrl = doc.object().value(QStringLiteral("fileUrl"));
    if (!fileUrl.isString()) {
        qWarning() << "Response does not contain fileUrl.";
        return;
    }
    qDebug() << "Received fileUrl:" << loggable(QUrl(fileUrl.toString()));
    downloadTrackingFileFromUrl(fileUrl.toString());
}

void GCSLogs::downloadTrackingFileFromUrl(const QString &fileUrl)
{
    const QUrl url(fileUrl, QUrl::StrictMode);
    // The address comes from the cloud's answer; it may name only a place
    // reached the way the service itself is (https unless configured).
    if (!url.isValid() || url.host().isEmpty()
        || url.scheme().compare(ServerApiConfig::instance()->scheme(), Qt::CaseInsensitive) != 0) {
        qWarning() << "Invalid file URL:" << loggable(url);
        return;
    }
    // Nothing is fetched that could not be saved.
    if (savedFileName(url).isEmpty()) {
        qWarning() << "Invalid file name extracted from URL:" << loggable(url);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(ServerApiConfig::instance()->requestTimeoutMs());
    askPlainBody(request);
    auto *manager = new QNetworkAccessManager(this);
    QNetworkReply *reply = manager->get(request);
    boundReply(reply, kMaxTrackingFileBytes, QStringLiteral("Tracking file download"));
    connect(reply, &QNetworkReply::finished, this, [this, reply, manager, fileUrl] {
        handleDownloadedTrackingFile(reply, fileUrl);
        manager->deleteLater();
    });
}

void GCSLogs::handleDownloadedTrackingFile(QNetworkReply *reply, const QString &fileUrl)
{
    if (!reply)
        return;
    reply->deleteLater();
    const QUrl url(fileUrl);
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "Error downloading tracking file:" << reply->errorString();
        return;
    }
    if (cloudReplyStatus(reply) != 200) {
        qWarning() << "Error downloading tracking file: status" << cloudReplyStatus(reply);
        return;
    }
    if (reply->bytesAvailable() > kMaxTrackingFileBytes) {
        qWarning() << "Tracking file too large, not kept:" << reply->bytesAvailable() << "bytes";
        return;
    }
    const QByteArray data = reply->readAll();
    qDebug() << "fileDatafileData" << data.size() << "bytes";
    if (!QDir().mkpath(trackingFolder())) {
        qWarning() << "Failed to create directory:" << trackingFolder();
        return;
    }
    const QString fileName = savedFileName(url);
    if (fileName.isEmpty()) {
        qWarning() << "Invalid file name extracted from URL:" << loggable(url);
        return;
    }
    const QString path = trackingFolder() + QLatin1Char('/') + fileName;
    if (!writeFileAtomically(path, data)) {
        qWarning() << "Failed to open file for writing:" << path;
        return;
    }
    qDebug() << "Tracking file saved at:" << path;
}

bool GCSLogs::isAnyTrackingFilePresent() const
{
    const QDir folder(discoveryFolder());
    if (!folder.exists()) {
        qWarning() << "Folder does not exist:" << folder.absolutePath();
        return false;
    }
    const QStringList files = folder.entryList({QStringLiteral("*") + trackingSuffix()}, QDir::Files);
    if (files.isEmpty())
        qDebug() << "No tracking files found";
    else
        qDebug() << "Tracking file(s) found:" << files;
    return !files.isEmpty();
}

QString GCSLogs::getDroneIdFromTrackingFiles() const
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Z0-9]+)_DroneParam\\.json$"));
    const QDir folder(discoveryFolder());
    if (!folder.exists()) {
        qWarning() << "Folder does not exist:" << folder.absolutePath();
        return QString();
    }
    // Sorted by name, so that the answer does not depend on the file system.
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        qWarning() << "No JSON files found in folder:" << folder.absolutePath();
        return QString();
    }
    for (const QString &name : files) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch()) {
            qDebug() << "Found drone ID:" << m.captured(1);
            return m.captured(1);
        }
    }
    qWarning() << "No matching drone ID found in folder:" << folder.absolutePath();
    return QString();
}

void GCSLogs::removeDroneParamFile()
{
    QDir folder(discoveryFolder());
    const QStringList files = folder.entryList({QStringLiteral("*") + trackingSuffix()}, QDir::Files);
    for (const QString &name : files) {
        const QString droneId = name.left(name.size() - trackingSuffix().size());
        if (!isUsableDroneId(droneId))
            continue;
        if (folder.remove(name))
            qDebug() << "Removed drone param file:" << name;
        else
            qDebug() << "Failed to remove file:" << name;
    }
}

void GCSLogs::logsTrackingapiCall(const QString &droneId)
{
    if (droneId.isEmpty()) {
        qWarning() << "Drone ID is empty. Cannot upload logs.";
        return;
    }
    if (!isUsableDroneId(droneId)) {
        qWarning() << "Drone ID is not usable in a file name. Cannot upload logs.";
        return;
    }
    // The wait below runs events, among them QML handlers that may ask again.
    if (m_uploading) {
        qWarning() << "An upload is already running; this one is refused for drone:" << droneId;
        return;
    }
    m_uploading = true;
    const QString end = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    qDebug() << "Starting uploads for drone:" << droneId;
    const Upload log = uploadFile(actionLogPath(droneId), droneId, m_sessionStart, end, false);
    // A refused sign-in refuses the next file too: it is not offered.
    const Upload tracking = log == Upload::Refused
        ? Upload::Nothing
        : uploadFile(localTrackingFileName(droneId), droneId, m_sessionStart, end, true);
    m_uploading = false;
    if (log == Upload::Nothing && tracking == Upload::Nothing)
        return;
    const bool refused = log == Upload::Refused || tracking == Upload::Refused;
    const bool failed = log == Upload::Failed || tracking == Upload::Failed;
    const char *key = refused ? "cloudSignInRefused" : failed ? "cloudUploadsFailed" : "cloudUploadsDone";
    m_lastOutcome = LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
    if (refused || failed)
        qWarning() << "Uploads for drone" << droneId << "ended:" << m_lastOutcome;
    else
        qDebug() << "All uploads completed for drone:" << droneId;
    emit uploadsEnded(m_lastOutcome, !refused && !failed);
}

void GCSLogs::uploadAtExit()
{
    // However the session ends (the window closed, SIGTERM), the tracking
    // file is brought up to date and goes with the log.
    if (CloudHooks::instance().updateTrackingFile)
        CloudHooks::instance().updateTrackingFile();
    const QString droneId = MySerialPort::getInstance()->droneIdProperty();
    qDebug() << "Uploading the drone's files before exit";
    m_atExit = true;
    m_exitWaitSaid = false;
    m_exitDeadlineMs = m_timeouts.uploadMs;
    m_exitClock.start();
    logsTrackingapiCall(droneId);
    m_atExit = false;
}

GCSLogs::Upload GCSLogs::uploadFile(const QString &path, const QString &droneId, const QString &start,
                                    const QString &end, bool deleteAfterUpload)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0) {
        qWarning() << "File does not exist or is empty:" << path;
        return Upload::Nothing;
    }
    // Without a sign-in there is no token to present: nothing is sent.
    if (cloudAuthorizationMissing(uploadAuthorization())) {
        qWarning() << "Not signed in; the file is kept and not uploaded:" << path;
        return Upload::Refused;
    }
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open file:" << path;
        delete file;
        return Upload::Failed;
    }
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(info.fileName()));
    filePart.setBodyDevice(file);
    file->setParent(body);
    body->append(filePart);
    body->append(textPart("droneId", droneId));
    body->append(textPart("sessionStartTime", start));
    body->append(textPart("sessionEndTime", end));

    const QUrl url = ServerApiConfig::instance()->trackingFileUploadUrl();
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("Authorization"), uploadAuthorization());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The Authorization value stays out of the log.
    qDebug().noquote() << "Uploading file:" << path << "\nURL:" << loggable(url) << "\nDrone ID:" << droneId;

    askPlainBody(request);
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, body);
    body->setParent(reply);
    boundReply(reply, kMaxCloudReplyBytes, QStringLiteral("Tracking file upload answer"));

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    Upload outcome = Upload::Failed;
    const QByteArray sentAuthorization = uploadAuthorization();
    connect(reply, &QNetworkReply::finished, &loop, [&] {
        file->close();
        const QByteArray answer = reply->readAll();
        qDebug() << "Server replied with status code:" << cloudReplyStatus(reply);
        if (cloudSignInRefused(reply))
            outcome = Upload::Refused;
        // Sent outside CloudRequest: the sign-in learns of a refusal here.
        SkyholdLogin::instance()->noteCloudReply(sentAuthorization, cloudReplyStatus(reply));
        qDebug() << "Server response:" << answer;
        if (reply->error() != QNetworkReply::NoError) {
            qWarning() << "Failed to upload file:" << reply->errorString();
        } else if (cloudReplyStatus(reply) < 200 || cloudReplyStatus(reply) > 299) {
            qWarning() << "Upload not taken, status" << cloudReplyStatus(reply);
        } else {
            outcome = Upload::Taken;
            qDebug() << "File uploaded successfully:" << path;
            if (deleteAfterUpload) {
                // What the cloud now holds is kept as its copy: the history
                // read back for this drone is the one just uploaded, not an
                // older download.
                const QString cloudCopy = trackingFolder() + QLatin1Char('/') + info.fileName();
                QDir().mkpath(trackingFolder());
                QFile::remove(cloudCopy);
                if (QFile::rename(path, cloudCopy))
                    qDebug() << "File kept as the cloud's copy after upload:" << cloudCopy;
                else if (QFile::remove(path))
                    qDebug() << "File removed after upload:" << path;
                else
                    qWarning() << "Failed to remove file:" << path;
            }
        }
        loop.quit();
    });
    connect(&limit, &QTimer::timeout, &loop, [&] {
        qWarning() << "Upload timed out for file:" << path;
        reply->abort();
        loop.quit();
    });
    int limitMs = m_timeouts.uploadMs;
    if (m_atExit) {
        limitMs = int(qMax<qint64>(0, m_exitDeadlineMs - m_exitClock.elapsed()));
        if (!m_exitWaitSaid) {
            m_exitWaitSaid = true;
            // Said on standard error: the window may be gone already, and a
            // terminal's operator sees why the program has not ended yet.
            qWarning().noquote() << LocalStrings::getInstance()
                                        ->getLocalTextValue(QStringLiteral("exitUploadWait"))
                                        .arg((limitMs + 999) / 1000);
        }
    }
    limit.start(limitMs);
    loop.exec();
    limit.stop();
    reply->disconnect(&loop);
    delete reply;
    return outcome;
}
