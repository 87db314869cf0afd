/*
 * Serves the pages' drone, operator and artefact operations from one shared object made on first
 * use. The two process starters hook the commander's drone-id answer and ask the vehicle for the
 * id. The registration status goes out through sendCloudRequest and comes back as
 * droneRegistrationStatus. The artefact check compares a given time with the stored artefact
 * start. Terrain upload walks m_pendingUploads one file per uploadFiles call,
 * continueTerrainUpload advances it after the vehicle takes a file, and a transfer error or a
 * failed start ends the list through stopTerrainUpload.
 */
#include "RestApiHelper.h"

#include "CloudHooks.h"
#include "CloudRequest.h"
#include "LocalStrings.h"
#include "MainWindowGlobalContext.h"
#include "MySerialPort.h"
#include "ServerApiConfig.h"
#include "TESK_COMMANDER.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>

RestApiHelper *RestApiHelper::s_instance = nullptr;

RestApiHelper *RestApiHelper::instance()
{
    // Made without a parent on the first call; the destructor clears the pointer, so a call after
    // deletion makes a new object.
    if (!s_instance)
        s_instance = new RestApiHelper();
    return s_instance;
}

RestApiHelper::RestApiHelper(QObject *parent)
    : QObject(parent), m_config(ServerApiConfig::instance()), m_commander(TESK_COMMANDER::instance())
{
    // The notification store must exist with this object; it is not used here.
    if (CloudHooks::instance().notificationStore)
        m_notifications = CloudHooks::instance().notificationStore();
}

RestApiHelper::~RestApiHelper()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- process starters and the key channel ------------------------------------

void RestApiHelper::startInitProcess()
{
    if (m_commander) {
        // Qt::UniqueConnection keeps repeated starts from connecting the slot twice, so one
        // drone-id answer reaches initProcessMainLoop once.
        connect(m_commander, &TESK_COMMANDER::droneIdReceived, this, &RestApiHelper::initProcessMainLoop,
                Qt::UniqueConnection);
        m_commander->requestDroneId();
    }
    m_initProcessFlag = false;
    setNpntNotificationProperty(QStringLiteral("Started Init process"));
    emit showNPNTInitProcessStartMessageBox();
}

void RestApiHelper::startCheckDroneRegistrartion()
{
    if (m_commander) {
        connect(m_commander, &TESK_COMMANDER::droneIdReceived, this, &RestApiHelper::droneRegistrartion,
                Qt::UniqueConnection);
        m_commander->requestDroneId();
    }
    m_registrationCheckFlag = false;
    setNpntNotificationProperty(QStringLiteral("start Check Drone Registrartion process"));
}

void RestApiHelper::getKeyAndPGPCert()
{
    if (m_commander)
        m_commander->requestPublicKey();
}

float RestApiHelper::getPAUploadProgress()
{
    // Once the commander is gone, the QPointer is null and progress reads as zero.
    return m_commander ? m_commander->updatePAUploadValue() : 0.0f;
}

// ---- drone registration status -----------------------------------------------

void RestApiHelper::checkDroneRegistrationStatus(const QString &droneId, const QString &droneName)
{
    // The id comes from the vehicle and goes into the URL: only its strict
    // shape goes out; anything else ends as an unreadable reply does.
    if (!MySerialPort::isAcceptableDroneId(droneId)) {
        qWarning() << "Drone registration not asked: the drone id is not of the accepted shape";
        // The pages get the same signal with an empty text, just as they do for a reply that says
        // nothing readable.
        emit droneRegistrationStatus(QString());
        return;
    }
    sendCloudRequest("GET", m_config->droneRegistrationUrl(droneId, droneName), m_config->authorizationHeader(),
                     QByteArray(), this,
                     [this](QNetworkReply *reply) { handleCheckDroneRegistrationStatusAPIResponse(reply); });
}

void RestApiHelper::handleCheckDroneRegistrationStatusAPIResponse(QNetworkReply *reply)
{
    // A body that is not JSON gives a null document, so the message below is empty rather than an
    // error.
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QString message = document.object().value(QStringLiteral("message")).toString();
    qDebug() << "Drone registration status, HTTP status" << cloudReplyStatus(reply);
    // A refused sign-in is said in the station's words, not the service's.
    emit droneRegistrationStatus(cloudSignInRefused(reply)
                                     ? LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("cloudSignInRefused"))
                                     : message);
}

// ---- sign-in replies ---------------------------------------------------------

void RestApiHelper::handleOtpResponse(const QString &status)
{
    // Any status other than these two leaves m_otpVerified as it was.
    if (status == QLatin1String("success")) {
        m_otpVerified = 1;
    } else if (status == QLatin1String("failed")) {
        m_otpVerified = 0;
        emit showIncorrectOTPMessageBox();
    }
}

void RestApiHelper::handleLoginResponse(const QString &status)
{
    if (status == QLatin1String("success"))
        MainWindowGlobalContext::getInstance()->loadQmlPage(QUrl(QString::fromLatin1(kRootDocument)));
}

// ---- downloads ---------------------------------------------------------------

void RestApiHelper::downloadProgressSlot(qint64 received, qint64 total)
{
    // An unknown total (zero or negative) leaves the last value in place; 512 of 2048 bytes gives
    // 25.
    if (total > 0)
        m_downloadProgress = static_cast<float>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
}

// ---- permission artefacts ----------------------------------------------------

void RestApiHelper::setPermissionArtefact(const QString &id, const QString &startTime, const QString &date)
{
    m_artefactId = id;
    m_artefactTime = startTime;
    m_artefactDate = date;
}

void RestApiHelper::setRequestedDateAndTimeForPA(const QString &date, const QString &startTime,
                                                 const QString &endTime)
{
    m_requestedDate = date;
    m_requestedStartTime = startTime;
    m_requestedEndTime = endTime;
}

bool RestApiHelper::checkPermissionArtifactsIsValid()
{
    return checkPermissionArtifactsIsValidAt(QDateTime::currentDateTime());
}

bool RestApiHelper::checkPermissionArtifactsIsValidAt(const QDateTime &now)
{
    // These integers are only recorded; the decision below uses the date and time themselves.
    m_currentDate = now.toString(QStringLiteral("yyyyMMdd")).toInt();
    m_currentTime = now.toString(QStringLiteral("hhmmss")).toInt();
    // The window opens a quarter of an hour before the start, on the full
    // date and time: a start just after midnight opens on the day before.
    const QDate date = QDate::fromString(m_artefactDate, QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(m_artefactTime, QStringLiteral("hhmmss"));
    if (!date.isValid() || !time.isValid())
        return false;
    // Example: a start at 00:10:00 gives an earliest time of 23:55:00 on the day before. The check
    // is true only while now is strictly before that, and false for an unreadable stored date or
    // time.
    const QDateTime earliest = QDateTime(date, time, now.timeSpec()).addSecs(-kArtefactLeadSeconds);
    return now < earliest;
}

void RestApiHelper::addMessageBox(const QString &title, const QString &message, int type)
{
    // The type is ignored; an empty title shows the message alone.
    Q_UNUSED(type)
    emit showErrorMessageBox(title.isEmpty() ? message : title + QStringLiteral(": ") + message);
}

// ---- terrain upload ----------------------------------------------------------

void RestApiHelper::setTerrainUpload(const QString &folder, const QStringList &names)
{
    m_terrainFolder = folder;
    m_pendingUploads = names;
    m_uploadIndex = 0;
    m_currentUploadName.clear();
}

void RestApiHelper::uploadFiles()
{
    // An empty list, or one that has run out, ends here with allFilesUploaded.
    if (m_uploadIndex >= m_pendingUploads.size()) {
        m_uploading = false;
        emit allFilesUploaded();
        return;
    }
    m_currentUploadName = m_pendingUploads.at(m_uploadIndex);
    const auto &listed = CloudHooks::instance().vehicleFileNames;
    if (listed && listed().contains(m_currentUploadName))
        qDebug() << "Terrain file" << m_currentUploadName << "is on the vehicle already; uploading it again";
    // The index moves on before the transfer starts, so the next continueTerrainUpload takes the
    // following file.
    ++m_uploadIndex;
    const auto &upload = CloudHooks::instance().uploadVehicleFile;
    // An error reported while the transfer starts belongs to this file.
    m_uploading = false;
    m_lastTransferError.clear();
    // A missing hook counts as a transfer that did not start.
    m_uploading = upload
        && upload(QString::fromLatin1(kVehicleTerrainFolder), m_terrainFolder + QLatin1Char('/') + m_currentUploadName);
    if (!m_uploading)
        stopTerrainUpload(m_lastTransferError.isEmpty() ? QStringLiteral("the transfer did not start")
                                                        : m_lastTransferError);
}

void RestApiHelper::noteTransferError(const QString &text, bool ended)
{
    m_lastTransferError = text;
    // An error outside a running list, or one that did not end the transfer, is only kept for the
    // next start.
    if (m_uploading && ended) {
        m_uploading = false;
        stopTerrainUpload(text);
    }
}

void RestApiHelper::stopTerrainUpload(const QString &error)
{
    // The pending names are kept, so the next uploadFiles begins again at the first file.
    m_uploadIndex = 0;
    const QString text = QStringLiteral("Terrain upload stopped at %1: %2").arg(m_currentUploadName, error);
    qWarning().noquote() << text;
    emit showErrorMessageBox(text);
}

void RestApiHelper::continueTerrainUpload()
{
    // After the list finishes or stops, m_uploading is false, so a late call does nothing.
    if (m_uploading)
        uploadFiles();
}
