/*
 * Fetches the list of drones from the cloud, then the firmware information for the chosen one,
 * then the firmware file itself, either an .apj or a .zip holding one. The file is offered for
 * flashing only when its SHA-256 equals the catalogue's value and the image loader accepts it. It
 * also tracks a due FRAM step: after a backup firmware with a valid manifest is flashed, its file
 * and drone id are kept in memory and in a JSON record in the working folder, and are restored at
 * start only while the flashed bytes still match. It also asks the software-version catalogue with
 * a bearer token. Finally it sends a firmware file's signature and the SHA-256 of the file without
 * its signature line to the vehicle, and turns the vehicle's verdict from CommandSender's ended
 * signal into signatureChecked.
 */
#include "FirmwareUploader.h"

#include "BackupManifest.h"
#include "CloudRequest.h"
#include "CommandSender.h"
#include "FileDownloads.h"
#include "FirmFileDecoder.h"
#include "FirmUpHlpr.h"
#include "FirmwareCatalogue.h"
#include "FirmwareServers.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ServerApiConfig.h"
#include "SkyholdLogin.h"
#include "TESK_COMMANDER.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <cstring>

#include <quazip.h>
#include <quazipfile.h>

namespace {

// Every value of a cloud reply is read as text; another JSON type reads as
// empty text.
QString textOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Fields copied, as text, into each row of the drone list the page shows; a field a drone lacks
// becomes empty text.
const char *const kRowKeys[] = {"drone_name",       "drone_id",     "vehicle_type", "frame_type",
                                "application_type", "model_number", "board_name",   "registration_date"};

// Any 2xx status counts as success; a 3xx redirect counts as failure, so 200 and 204 pass but 302
// does not.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// A zip is downloaded under this fixed name and removed once its firmware
// entry has been taken out.
const char *const kZipDownloadName = "cloudFirmware.zip";

// Localized text by key; callers fill its %1, %2 placeholders with arg().
QString words(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key));
}

} // namespace

// Created on the first instance() call and reset by the destructor, so a later instance() builds a
// fresh object.
FirmwareUploader *FirmwareUploader::s_instance = nullptr;

FirmwareUploader *FirmwareUploader::instance()
{
    if (!s_instance)
        s_instance = new FirmwareUploader();
    return s_instance;
}

// The signature and hash buffers start zero-filled at their fixed sizes, so they already have
// those sizes before any check runs.
FirmwareUploader::FirmwareUploader(QObject *parent)
    : QObject(parent)
    , m_signature(kSignatureSize, '\0')
    , m_firmwareHash(kHashSize, '\0')
    , m_downloads(new FileDownloads(this))
{
    // A FRAM step an earlier run left due is due in this one.
    loadFramStep();
    // The verdict's wait is the command path's: the page says the same end
    // as the outcome line, at the same moment, and nothing after it.
    connect(CommandSender::instance(), &CommandSender::ended, this,
            [this](int number, int outcome, int, const QString &text, const QString &answer) {
                // ended is shared by every command the sender runs; only the firmware signature
                // check's outcome becomes signatureChecked.
                if (number != CommandSender::kFirmwareSignatureCheck)
                    return;
                const QString indent = QStringLiteral("    ");
                QString line;
                switch (outcome) {
                case CommandSender::Accepted:
                    line = LocalStrings::getInstance()->getLocalTextValue("firmSigVerified");
                    break;
                case CommandSender::Refused:
                    // The vehicle's own answer, indented under the outcome line, is preferred; the
                    // generic refusal text is used only when it sent none.
                    line = answer.isEmpty()
                               ? LocalStrings::getInstance()->getLocalTextValue("firmSigFailed")
                               : indent + answer;
                    break;
                case CommandSender::Unanswered:
                    line = LocalStrings::getInstance()->getLocalTextValue("firmSigTimeOut");
                    break;
                default:
                    // Any other outcome shows the command path's own text, indented the same way.
                    line = indent + text;
                    break;
                }
                emit signatureChecked(outcome, line);
            });
}

FirmwareUploader::~FirmwareUploader()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void FirmwareUploader::setSelectedUAS(int index)
{
    // A repeated index changes nothing and emits nothing.
    if (m_selectedUAS == index)
        return;
    m_selectedUAS = index;
    emit selectedUASChanged();
}

QString FirmwareUploader::firmwareDownloadPath()
{
    // Every cloud download ends at this one fixed name, so each new download replaces the previous
    // firmware file.
    return QDir(FirmUpHlpr::downloadFolder()).absoluteFilePath(QLatin1String(kFirmwareFileName));
}

int FirmwareUploader::signatureTimeoutMs() const
{
    // A stored value outside 1 to 600000 ms, such as 0 or 700000, gives the default instead.
    return FirmwareServers::wholeSetting(kSignatureTimeoutKey, kDefaultSignatureTimeoutMs, 1, 600000);
}

// ------------------------------------------------------------------ drone list

void FirmwareUploader::getUASList()
{
    // The list is emptied and announced before the request goes out, so the page never shows an
    // earlier answer while this one is pending.
    m_availableUASList.clear();
    emit availableUASListChanged();
    emit firmwareDownloadStatus(QLatin1String(kInfoDownloading));
    // UniqueConnection keeps repeated calls from connecting the slot again, which would start one
    // download per extra connection on each emission.
    connect(this, &FirmwareUploader::downlodThisFile, this, &FirmwareUploader::downloadLatestFirmwareFile,
            Qt::UniqueConnection);
    sendCloudRequest("GET", ServerApiConfig::instance()->oemDronesUrl(),
                     ServerApiConfig::instance()->authorizationHeader(), {}, this,
                     [this](QNetworkReply *reply) { handleUASListApi(reply); });
}

void FirmwareUploader::handleUASListApi(QNetworkReply *reply)
{
    const QByteArray body = reply->readAll();
    const int status = cloudReplyStatus(reply);
    // A redirect (the sign-in page), an error status or no answer at all is
    // told to the page, which would otherwise wait for ever.
    if (!isSuccess(status)) {
        qWarning() << "Drone list not received, HTTP status" << status << reply->errorString();
        emit firmwareDownloadStatus(QLatin1String(cloudSignInRefused(reply) ? kInfoSignInRefused : kInfoFailed));
        return;
    }
    // A body that is not a JSON object, or that has no "drones" array, yields an empty list with
    // no failure status.
    m_firmwares = QJsonDocument::fromJson(body).object().value(QLatin1String("drones")).toArray();
    m_availableFirmwareList.clear();
    m_availableUASList.clear();
    for (const QJsonValue &v : qAsConst(m_firmwares)) {
        const QJsonObject drone = v.toObject();
        // Only drones of this board are listed; the row index is the index setSelectedUAS and
        // getUASFirmwareInfo use.
        if (textOf(drone, "board_name") != QLatin1String(kBoardName))
            continue;
        QVariantMap row;
        for (const char *key : kRowKeys)
            row.insert(QLatin1String(key), textOf(drone, key));
        m_availableUASList.append(row);
    }
    emit availableUASListChanged();
}

// ------------------------------------------------------- firmware information

void FirmwareUploader::downloadLatestFirmwareInfo(const QString &boardType)
{
    // The board type is ignored; the firmware of the drone picked through setSelectedUAS is asked
    // for.
    Q_UNUSED(boardType);
    getUASFirmwareInfo(m_selectedUAS);
}

// Empties every field selectFirmware fills, so a request that then fails leaves no earlier
// firmware's address or expected hash selected.
void FirmwareUploader::clearSelection()
{
    m_downloadUrl.clear();
    m_version.clear();
    m_build.clear();
    m_codeChecksum.clear();
    m_dataChecksum.clear();
    m_sha256Signature.clear();
}

// Returns text for the operator only when a backup was flashed but its FRAM step cannot start. It
// returns empty text for a missing file, for a plain firmware and for a step that started.
QString FirmwareUploader::firmwareFlashed(const QString &path)
{
    const QFileInfo flashed(path);
    if (path.isEmpty() || !flashed.exists())
        return QString();
    // The flash's own record when it wrote this file; otherwise the file as
    // it is now.
    const FlashedFile record = FirmUpHlpr::hasInstance() ? FirmUpHlpr::instance()->flashedFile() : FlashedFile();
    // The flash's record is used only when it names the same canonical file; otherwise the file is
    // read as it is now.
    const FlashedFile file = !record.isEmpty()
                                     && QFileInfo(record.path).canonicalFilePath() == flashed.canonicalFilePath()
                                 ? record
                                 : FlashedFile::take(path, QString());
    // The file is the one this object downloaded, and that download's JSON carried a
    // "firmware_backup" key.
    const bool downloadedBackup = m_downloadedBackup && !m_firmwareFilePath.isEmpty()
                                  && flashed.canonicalFilePath() == QFileInfo(m_firmwareFilePath).canonicalFilePath();
    if (!downloadedBackup) {
        // A file flashed by hand (the Manual tab) is a backup when its own
        // record says so, whatever its name or where it came from: its FRAM
        // step is then due the same way. A plain firmware has no record.
        QByteArray bytes;
        // A file that changed, or that has no manifest at all, is treated as plain firmware. A
        // manifest that is present but not valid still goes on, so the operator is told why.
        if (file.current(&bytes) != FlashedFile::State::Same
            || BackupManifest::read(bytes).status == BackupManifest::Status::Missing)
            return QString();
    }
    return backupFlashed(file);
}

bool FirmwareUploader::framStepDueFor(const QString &droneId) const
{
    // An empty id never matches, even when the stored step's id is empty too.
    return m_hasBackFirm && !droneId.isEmpty() && m_flashedBackup.droneId == droneId;
}

QString FirmwareUploader::backupFlashed(const FlashedFile &file)
{
    // Any earlier step ends first, so a backup whose manifest is refused leaves no step due from
    // an earlier flash.
    endFramStep();
    QByteArray bytes;
    // The owner comes from the bytes that were flashed, never from who the
    // file was fetched for.
    const FlashedFile::State state = file.current(&bytes);
    // Bytes that are not the same as those flashed are never parsed as a manifest; the reason
    // shown then comes from the file's state.
    const BackupManifest::Reading reading = state == FlashedFile::State::Same ? BackupManifest::read(bytes)
                                                                               : BackupManifest::Reading();
    if (reading.status != BackupManifest::Status::Valid) {
        const QString why = state == FlashedFile::State::Same ? reading.why
                                                              : QStringLiteral("it changed after it was flashed");
        const QString text = words("framNoManifest").arg(QFileInfo(file.path).fileName(), why);
        qWarning().noquote() << "Backup flashed as firmware only:" << text;
        return text;
    }
    // The step is kept in memory and on disk; its drone id is the manifest's, read from the
    // flashed bytes.
    m_flashedBackup.file = file;
    m_flashedBackup.droneId = reading.manifest.droneId;
    m_hasBackFirm = true;
    saveFramStep();
    return QString();
}

void FirmwareUploader::setCheckBackupFirmware(bool hasBackFirm)
{
    // Asking for a step when no backup file is recorded leaves it off: true with an empty record
    // still gives false.
    m_hasBackFirm = hasBackFirm && !m_flashedBackup.file.isEmpty();
    if (!hasBackFirm)
        endFramStep();
}

// Clears the step in memory and removes its record. When removal fails, only a warning is logged,
// and the next start meets the record and checks it again.
void FirmwareUploader::endFramStep()
{
    m_hasBackFirm = false;
    m_flashedBackup = {};
    // Resolved against the current working folder, as in saveFramStep and loadFramStep; all three
    // name the same file only while that folder stays the same.
    const QString path = QDir::current().absoluteFilePath(QLatin1String(kFramStepFile));
    if (QFile::exists(path) && !QFile::remove(path))
        qWarning() << "The FRAM step's record could not be removed:" << path;
}

QString FirmwareUploader::boardRewritten(const QString &board)
{
    // With no step due, flashing another board has nothing to end and nothing to report.
    if (!m_hasBackFirm)
        return QString();
    // The notice is built before endFramStep clears the drone id it names.
    const QString text = words("framStepEndedByFlash").arg(m_flashedBackup.droneId, board);
    endFramStep();
    return text;
}

QString FirmwareUploader::takeFramStepNotice()
{
    // A one-shot notice: a second call returns empty text until loadFramStep sets a new one.
    const QString text = m_framStepNotice;
    m_framStepNotice.clear();
    return text;
}

void FirmwareUploader::saveFramStep()
{
    QJsonObject o;
    // The path is stored absolute and the hash as hex text, so a later start can find the file and
    // compare its bytes whatever its folder.
    o.insert(QStringLiteral("path"), QFileInfo(m_flashedBackup.file.path).absoluteFilePath());
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(m_flashedBackup.file.sha256.toHex()));
    o.insert(QStringLiteral("board"), m_flashedBackup.file.board);
    o.insert(QStringLiteral("drone_id"), m_flashedBackup.droneId);
    // QSaveFile replaces the record only on commit, so a failed write leaves any earlier record
    // whole.
    QSaveFile out(QDir::current().absoluteFilePath(QLatin1String(kFramStepFile)));
    const QByteArray text = QJsonDocument(o).toJson();
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        qWarning() << "The FRAM step could not be kept for a restart:" << out.errorString();
}

void FirmwareUploader::loadFramStep()
{
    const QString path = QDir::current().absoluteFilePath(QLatin1String(kFramStepFile));
    QFile in(path);
    if (!in.exists())
        return;
    // At most 64 KiB is read. A file that cannot be opened, or that is not a JSON object, gives
    // empty fields and so a step that is dropped below.
    const QJsonObject o = in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.read(64 * 1024)).object()
                                                        : QJsonObject();
    in.close();
    FlashedBackup step;
    step.file.path = o.value(QLatin1String("path")).toString();
    step.file.sha256 = QByteArray::fromHex(o.value(QLatin1String("sha256")).toString().toLatin1());
    step.file.board = o.value(QLatin1String("board")).toString();
    step.droneId = o.value(QLatin1String("drone_id")).toString();
    QByteArray bytes;
    // The step comes back only when the file's bytes still match the recorded hash, its manifest
    // is valid and the manifest's drone id equals the recorded one.
    const bool same = !step.file.isEmpty() && step.file.current(&bytes) == FlashedFile::State::Same;
    const BackupManifest::Reading reading = same ? BackupManifest::read(bytes) : BackupManifest::Reading();
    if (reading.status == BackupManifest::Status::Valid && reading.manifest.droneId == step.droneId) {
        m_flashedBackup = step;
        m_hasBackFirm = true;
        return;
    }
    // A step that cannot be proven the one flashed is not offered: it goes,
    // and the operator is told once.
    m_framStepNotice = MySerialPort::isAcceptableDroneId(step.droneId) && !step.file.isEmpty()
                           ? words("framStepDroppedFile").arg(step.droneId, step.file.path)
                           : words("framStepDroppedRecord").arg(path);
    qWarning().noquote() << "Due FRAM step dropped:" << m_framStepNotice;
    if (!QFile::remove(path))
        qWarning() << "The FRAM step's record could not be removed:" << path;
}

void FirmwareUploader::getUASFirmwareInfo(int uasUUIDInd)
{
    // Everything of an earlier drone is reset first, so a refused index or id leaves no earlier
    // file or address to flash.
    m_droneId.clear();
    m_firmwareFilePath.clear();
    m_downloadedBackup = false;
    clearSelection();
    emit firmwareDownloadStatus(QLatin1String(kInfoDownloading));
    // An index outside the current list, for example -1 before any pick, ends at once as failed.
    if (uasUUIDInd < 0 || uasUUIDInd >= m_availableUASList.size()) {
        emit firmwareDownloadStatus(QLatin1String(kInfoFailed));
        return;
    }
    const QString droneId = m_availableUASList.at(uasUUIDInd).toMap().value(QStringLiteral("drone_id")).toString();
    // The id goes into the request path; only an id of the vehicle's own
    // pattern is sent.
    if (!MySerialPort::isAcceptableDroneId(droneId)) {
        qWarning() << "Drone id of the cloud's list refused:" << droneId.left(64);
        emit firmwareDownloadStatus(QLatin1String(kInfoFailed));
        return;
    }
    connect(this, &FirmwareUploader::downlodThisFile, this, &FirmwareUploader::downloadLatestFirmwareFile,
            Qt::UniqueConnection);
    m_droneId = droneId;
    // The reply is read by handleUASListFirmwareDownloadInfo, which takes the object under
    // "firmware".
    sendCloudRequest("GET", ServerApiConfig::instance()->firmwareUrl(m_droneId),
                     ServerApiConfig::instance()->authorizationHeader(), {}, this,
                     [this](QNetworkReply *reply) { handleUASListFirmwareDownloadInfo(reply); });
}

void FirmwareUploader::handleUASListFirmwareDownloadInfo(QNetworkReply *reply)
{
    // The two entry points differ only in the key of the firmware selected at once: "firmware"
    // here, "activeFirmware" below.
    handleFirmwareInfo(reply, QStringLiteral("firmware"));
}

void FirmwareUploader::handleFirmwareDownloadInfo(QNetworkReply *reply)
{
    handleFirmwareInfo(reply, QStringLiteral("activeFirmware"));
}

void FirmwareUploader::selectFirmware(const QJsonObject &firmware)
{
    // A field the object lacks becomes empty. A firmware with no "sha256_signature" therefore
    // always fails the hash check after its download.
    m_downloadUrl = textOf(firmware, "url");
    m_version = textOf(firmware, "version");
    m_build = textOf(firmware, "build");
    m_codeChecksum = textOf(firmware, "code_checksum");
    m_dataChecksum = textOf(firmware, "data_checksum");
    m_sha256Signature = textOf(firmware, "sha256_signature");
}

void FirmwareUploader::handleFirmwareInfo(QNetworkReply *reply, const QString &objectKey)
{
    const QByteArray body = reply->readAll();
    const int status = cloudReplyStatus(reply);
    // A failed request returns before the selection or the firmware list is touched.
    if (!isSuccess(status)) {
        qWarning() << "Firmware information not received, HTTP status" << status << reply->errorString();
        emit firmwareDownloadStatus(QLatin1String(cloudSignInRefused(reply) ? kInfoSignInRefused : kInfoFailed));
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    selectFirmware(answer.value(objectKey).toObject());
    // The builds of every listed firmware go to the page; getFirmwareURL later picks one of them
    // by its build text.
    m_firmwares = answer.value(QLatin1String("firmwares")).toArray();
    m_availableFirmwareList.clear();
    for (const QJsonValue &v : qAsConst(m_firmwares))
        m_availableFirmwareList.append(textOf(v.toObject(), "build"));
    emit availableFirmwareListChanged();
    // The list is published first, so the page can still offer other builds when the selected one
    // has no address.
    if (m_downloadUrl.isEmpty()) {
        emit firmwareDownloadStatus(QLatin1String(kInfoFailed));
        return;
    }
    emit firmwareDownloadStatus(QLatin1String(kInfoReceived));
    // The download starts directly here, not through downlodThisFile.
    downloadLatestFirmwareFile(m_downloadUrl);
}

QString FirmwareUploader::getFirmwareURL(const QString &firmwareTitle)
{
    // The first firmware with a matching build wins. Picking one replaces the whole selection,
    // including the hash the next download must have; with no match, the selection is left
    // unchanged and empty text is returned.
    for (const QJsonValue &v : qAsConst(m_firmwares)) {
        const QJsonObject firmware = v.toObject();
        if (textOf(firmware, "build") == firmwareTitle) {
            selectFirmware(firmware);
            return m_downloadUrl;
        }
    }
    return QString();
}

void FirmwareUploader::clear()
{
    // Only the page's list is emptied; the stored firmwares and the selection stay.
    m_availableFirmwareList.clear();
    emit availableFirmwareListChanged();
}

void FirmwareUploader::setFirmwareURL(const QString &firmwarePath)
{
    // A file dialog hands over a URL; anything else is a path as given.
    m_downloadedBackup = false;
    m_firmwareFilePath = firmwarePath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                             ? QUrl(firmwarePath).toLocalFile()
                             : firmwarePath;
}

// -------------------------------------------------------------- the file

void FirmwareUploader::downloadLatestFirmwareFile(const QString &m_url)
{
    const QUrl url(m_url, QUrl::StrictMode);
    // A signed address may carry its credential in the query.
    qDebug() << "Downloading cloud firmware" << url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    emit firmwareDownloadStatus(QLatin1String(kFileDownloading));

    // Whatever comes of this download, an older firmware must never pass for
    // its result.
    if (m_fileReply)
        m_downloads->drop(m_fileReply);
    m_fileReply = nullptr;
    QFile::remove(firmwareDownloadPath());
    m_firmwareFilePath.clear();
    m_downloadedBackup = false;
    m_downloadFailure.clear();

    // The address comes from the cloud's answer: reached the way the service
    // itself is, naming a firmware file or an archive of one.
    if (!url.isValid() || url.host().isEmpty()
        || url.scheme().compare(ServerApiConfig::instance()->scheme(), Qt::CaseInsensitive) != 0) {
        const QString why = QStringLiteral("it does not use the cloud's scheme");
        failDownload(kFileFailed, words("fwCloudUrlRefused").arg(why), why);
        return;
    }
    QString name, reason;
    if (!FirmwareCatalogue::downloadFileName(url, &name, &reason)) {
        failDownload(kFileFailed, words("fwCloudUrlRefused").arg(reason), reason);
        return;
    }
    FileKind kind;
    // The kind is chosen by substring, not by suffix, and ".zip" is tested first: "fw.zip.apj"
    // counts as a zip.
    if (name.contains(QLatin1String(".zip"), Qt::CaseInsensitive))
        kind = FileKind::Zip;
    else if (name.contains(QLatin1String(".apj"), Qt::CaseInsensitive))
        kind = FileKind::Apj;
    else {
        const QString why = QStringLiteral("it names neither an .apj nor a .zip file");
        failDownload(kFileFailed, words("fwCloudUrlRefused").arg(why), why);
        return;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(FirmUpHlpr::downloadFolder())) {
        const QString why = QStringLiteral("cannot create the download folder");
        failDownload(kFileFailed, words("fwCloudFileNotKept").arg(why), why);
        return;
    }
    // An .apj lands straight at the firmware path; a zip lands under its own name, and its
    // firmware entry is taken out to the firmware path after the hash check.
    const QString target = kind == FileKind::Apj
                               ? firmwareDownloadPath()
                               : QDir(FirmUpHlpr::downloadFolder()).absoluteFilePath(QLatin1String(kZipDownloadName));
    // The hash the catalogue named for this file when it was asked for: a
    // later pick in the list does not change what this download must be.
    const QString expectedSha256 = m_sha256Signature.trimmed().toLower();
    // The expected hash is captured by value. The handler forgets the reply before finishing, so a
    // download started from the outcome does not see this reply as running.
    QNetworkReply *reply = m_downloads->start(
        url, target, FileDownloads::ResultHandler([this, kind, expectedSha256](const FileDownloads::Result &result) {
            m_fileReply = nullptr;
            finishDownload(kind, result, expectedSha256);
        }));
    m_fileReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // Progress moves only while the status counts as success, so the bytes of an error page
        // never fill the bar.
        if (FileDownloads::isSuccessStatus(reply))
            downloadProgress(received, total);
    });
}

void FirmwareUploader::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal <= 0 || !m_progressBar)
        return;
    // A fraction from 0 to 1: 512 of 2048 bytes gives 0.25. An unknown total (0 or -1), or no bar
    // set, leaves the bar as it is.
    m_progressBar->setProperty("value", double(bytesReceived) / double(bytesTotal));
}

void FirmwareUploader::failDownload(const char *status, const QString &words, const QString &why)
{
    // The technical reason goes to the log; the localized words are kept for the page, and the
    // status key is emitted last, after the path is cleared.
    qWarning() << "Cloud firmware not downloaded:" << why;
    m_firmwareFilePath.clear();
    m_downloadedBackup = false;
    m_downloadFailure = words;
    emit firmwareDownloadStatus(QLatin1String(status));
}

bool FirmwareUploader::checkFirmwareFile(const QString &path, QString *why)
{
    // Only a ".zip" suffix, in any case, counts as an archive here, unlike the substring test used
    // for downloads.
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return FirmFileDecoder::check(path, why);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *why = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    // The entry is taken into a temporary folder that is removed with scratch when this returns,
    // so checking leaves no copy behind.
    const QString inside = scratch.filePath(QLatin1String(kFirmwareFileName));
    return extractFirmwareEntry(path, inside, why) && FirmFileDecoder::check(inside, why);
}

bool FirmwareUploader::extractFirmwareEntry(const QString &zipPath, const QString &target, QString *why)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        *why = QStringLiteral("not a zip archive");
        return false;
    }
    // The first entry whose last path part is the firmware's name is used and later ones are
    // ignored; an entry whose information cannot be read is skipped.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            continue;
        // Only the firmware is taken out of the archive, and only under the
        // fixed name: no entry name ever becomes a path of the station.
        if (info.name.section(QLatin1Char('/'), -1) != QLatin1String(kFirmwareFileName))
            continue;
        // The declared size is tested before anything is inflated.
        if (info.uncompressedSize > quint64(FileDownloads::kMaxDownloadBytes)) {
            *why = QStringLiteral("the archived firmware is larger than the download limit");
            return false;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("the archived firmware cannot be read");
            return false;
        }
        // The target is replaced only on commit; any early return discards what was written and
        // leaves the target as it was.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            *why = out.errorString();
            return false;
        }
        // The declared size may lie: the limit holds for what is inflated.
        qint64 total = 0;
        char buffer[64 * 1024];
        for (;;) {
            const qint64 n = entry.read(buffer, sizeof(buffer));
            if (n < 0) {
                *why = QStringLiteral("the archived firmware is damaged");
                return false;
            }
            if (n == 0)
                break;
            // The running total is tested on every chunk: a chunk that takes the total one byte
            // past the limit fails the whole entry.
            total += n;
            if (total > FileDownloads::kMaxDownloadBytes) {
                *why = QStringLiteral("the archived firmware is larger than the download limit");
                return false;
            }
            if (out.write(buffer, n) != n) {
                *why = out.errorString();
                return false;
            }
        }
        entry.close();
        // An error the zip library reports only when the entry is closed also refuses it, even
        // though every read succeeded.
        if (entry.getZipError() != 0) {
            *why = QStringLiteral("the archived firmware is damaged");
            return false;
        }
        if (!out.commit()) {
            *why = out.errorString();
            return false;
        }
        return true;
    }
    *why = QStringLiteral("the archive holds no %1").arg(QLatin1String(kFirmwareFileName));
    return false;
}

void FirmwareUploader::handleFirmwareDownloadFile(const QString &remoteFile, const QString &localFile,
                                                  const QString &errorMsg)
{
    // Builds a result from a path and an error text: empty text means done, any other text a
    // network failure. The kind comes from a case-sensitive ".zip" suffix, and the expected hash
    // is the current selection's, not one captured when the download began.
    FileDownloads::Result result;
    result.remotePath = remoteFile;
    result.localFile = localFile;
    result.error = errorMsg;
    result.reason = errorMsg.trimmed();
    result.end = errorMsg.isEmpty() ? FileDownloads::End::Done : FileDownloads::End::Network;
    finishDownload(localFile.endsWith(QLatin1String(".zip")) ? FileKind::Zip : FileKind::Apj, result,
                   m_sha256Signature.trimmed().toLower());
}

void FirmwareUploader::finishDownload(FileKind kind, const FileDownloads::Result &result, const QString &expectedSha256)
{
    using End = FileDownloads::End;
    switch (result.end) {
    case End::Done:
        break;
    case End::Status:
        // 404 reports not found, and 500 or more a server failure; any other status, such as 403,
        // is a refusal showing its number.
        if (result.status == 404)
            failDownload(kFileNotFound, words("fileNotFound"), result.reason);
        else if (result.status >= 500)
            failDownload(kFileServerFailed, words("fwCloudFileServerError").arg(result.status), result.reason);
        else
            failDownload(kFileFailed, words("fwCloudFileRefused").arg(result.status), result.reason);
        return;
    case End::Silence:
        // Milliseconds are shown as seconds: 30000 ms shows as 30.
        failDownload(kFileFailed, words("fwCloudFileSilent").arg(result.silenceMs / 1000.0), result.reason);
        return;
    case End::Cut:
        // With a known size the share received is shown as a whole percent: 750 of 1000 bytes
        // gives 75.
        if (result.announced > 0)
            failDownload(kFileFailed,
                         words("fwCloudFileCut")
                             .arg(result.received)
                             .arg(result.announced)
                             .arg(int(100 * result.received / result.announced)),
                         result.reason);
        else
            failDownload(kFileFailed, words("fwCloudFileCutUnsized").arg(result.received), result.reason);
        return;
    case End::Network:
        failDownload(kFileFailed, words("fwCloudFileNoAnswer").arg(result.reason), result.reason);
        return;
    case End::Local:
        failDownload(kFileFailed, words("fwCloudFileNotKept").arg(result.reason), result.reason);
        return;
    }
    // Only a finished download reaches the checks below.
    const QString localFile = result.localFile;
    // The catalogue names the file by its SHA-256: anything else served
    // under its address (a replaced file, a proxy's page) is never offered
    // for flashing, and goes.
    QByteArray served;
    // The whole file is read into memory. Its lowercase hex SHA-256 is compared with the expected
    // value, which was trimmed and lowercased, so differences of case or surrounding spaces do not
    // refuse a match. An empty expected value always refuses the file.
    const bool read = FlashedFile::readWhole(localFile, &served);
    const QString actual = QString::fromLatin1(QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex());
    if (!read || expectedSha256.isEmpty() || actual != expectedSha256) {
        QFile::remove(localFile);
        const QString why = !read ? QStringLiteral("%1 cannot be read").arg(localFile)
            : expectedSha256.isEmpty() ? QStringLiteral("the catalogue names no SHA-256 for it")
                                       : QStringLiteral("its SHA-256 is %1, the catalogue's %2").arg(actual, expectedSha256);
        failDownload(kFileFailed, words("fwCloudFileHashRefused").arg(why), why);
        return;
    }
    // For a zip the hash above is of the archive itself. The archive is removed whether or not its
    // entry could be taken out.
    if (kind == FileKind::Zip) {
        QString why;
        const bool taken = extractFirmwareEntry(localFile, firmwareDownloadPath(), &why);
        QFile::remove(localFile);
        if (!taken) {
            // No firmware entry in the archive is reported like a 404; any other archive problem
            // is reported as no firmware.
            if (why.startsWith(QLatin1String("the archive holds no")))
                failDownload(kFileNotFound, words("fileNotFound"), why);
            else
                failDownload(kFileFailed, words("fwCloudFileNoFirmware").arg(why), why);
            return;
        }
    }
    // What the cloud sent is offered for flashing only when the image
    // loader takes it: a 200 with an error page or a damaged image is no
    // firmware, whatever its name.
    QString why;
    // The image loader has the last word: a failed check removes the file, so it cannot be flashed
    // later by its fixed path.
    if (!FirmFileDecoder::check(firmwareDownloadPath(), &why)) {
        QFile::remove(firmwareDownloadPath());
        failDownload(kFileFailed, words("fwCloudFileNoFirmware").arg(why), why);
        return;
    }
    QFile file(firmwareDownloadPath());
    if (!file.open(QIODevice::ReadOnly)) {
        const QString why = QStringLiteral("%1 cannot be read").arg(firmwareDownloadPath());
        failDownload(kFileFailed, words("fwCloudFileNotKept").arg(why), why);
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // The firmware is read as JSON only to see whether it is a backup; text that is not a JSON
    // object counts as plain firmware.
    m_downloadedBackup = doc.isObject() && doc.object().contains(QLatin1String("firmware_backup"));
    m_firmwareFilePath = firmwareDownloadPath();
    m_downloadFailure.clear();
    emit firmwareDownloadStatus(QLatin1String(kDownloadFinished));
}

// ------------------------------------------------------- software versions

QUrl FirmwareUploader::softwareVersionsUrl(int softType)
{
    // A type of 1 asks for one software type; any other value, 0 or 2 alike, asks for the other.
    QUrl url = FirmwareServers::url(FirmwareServers::SoftwareCatalogue, QStringLiteral("/Marovine/getSoftwareVersions"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("softwareType"),
                       softType == 1 ? QStringLiteral("OxPlusPlus") : QStringLiteral("OxPlusPlusConfig"));
    url.setQuery(query);
    return url;
}

void FirmwareUploader::getSoftwareVersions(int softType)
{
    // Kept for the single-argument handler, which has no type of its own.
    m_softType = softType;
    // A station check starts afresh: what an earlier one (or a product
    // firmware's check) announced is not offered while this one runs or
    // after it fails.
    if (softType == 0)
        m_stationVersion.clear();
    // catalogueToken returns only printable ASCII, so toLatin1 keeps every character of it.
    const QByteArray authorization = "Bearer " + FirmwareServers::catalogueToken().toLatin1();
    sendCloudRequest("GET", softwareVersionsUrl(softType), authorization, {}, this,
                     [this, softType](QNetworkReply *reply) { handleSoftwareVersionsApi(reply, softType); });
}

void FirmwareUploader::handleSoftwareVersionsApi(QNetworkReply *reply)
{
    // Uses the last requested type: when two requests overlap, both answers are reported with the
    // later one's type.
    handleSoftwareVersionsApi(reply, m_softType);
}

void FirmwareUploader::handleSoftwareVersionsApi(QNetworkReply *reply, int softType)
{
    const QByteArray body = reply->readAll();
    // An answer of status 200 that the reader refused (packed, too large) or
    // that is no catalogue (a captive portal's page) shows no version: the
    // check says why instead of leaving the line empty.
    const QString unusable = cloudReplyStatus(reply) == 200 ? cloudAnswerProblem(reply, body) : QString();
    if (!unusable.isEmpty()) {
        qWarning().noquote() << "Software versions not used:" << unusable;
        emit softwareVersionsFailed(unusable, softType);
        return;
    }
    // Here any status other than 200, including 201 or 204, is a failure, unlike isSuccess.
    if (cloudReplyStatus(reply) != 200) {
        qWarning() << "Software versions not received, HTTP status" << cloudReplyStatus(reply);
        // The catalogue is asked with the station's own key, not the
        // operator's sign-in: signing in again cannot mend its refusal.
        const int status = cloudReplyStatus(reply);
        QString text;
        if (cloudSignInRefused(reply))
            text = words("cloudCatalogueKeyRefused");
        else if (status >= 500)
            text = words("cloudLatestServerError").arg(status);
        else if (status > 0)
            text = words("cloudLatestStatus").arg(status);
        else
            text = words("cloudLatestRefused");
        emit softwareVersionsFailed(text, softType);
        return;
    }
    const QJsonArray versions = QJsonDocument::fromJson(body).object().value(QLatin1String("versions")).toArray();
    // A missing or empty "versions" array fails with the "none" text, but a station check still
    // goes on to the login object's update check.
    if (versions.isEmpty()) {
        emit softwareVersionsFailed(words("cloudLatestNone"), softType);
        if (softType == 0)
            SkyholdLogin::instance()->checkSoftWareUpdates();
        return;
    }
    // Each entry sets the version name and emits a signal, so the last entry's number is the one
    // that stays, for the station version too.
    for (const QJsonValue &v : versions) {
        setVersionName(textOf(v.toObject(), "version_number"));
        if (softType == 0)
            m_stationVersion = textOf(v.toObject(), "version_number");
        emit latestversionresponse();
    }
    if (softType == 0)
        SkyholdLogin::instance()->checkSoftWareUpdates();
}

void FirmwareUploader::setVersionName(const QString &versionName)
{
    // An unchanged name emits nothing.
    if (m_versionName == versionName)
        return;
    m_versionName = versionName;
    emit versionNameChanged();
}

// ------------------------------------------------------ signature forwarding

bool FirmwareUploader::decodeBase64(const QByteArray &text, QByteArray *out)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto valueOf = [](char c) -> int {
        // The NUL test is needed because strchr also finds the alphabet's terminating NUL.
        const char *p = c ? std::strchr(alphabet, c) : nullptr;
        return p ? int(p - alphabet) : -1;
    };
    // An over-long text is refused before any character is counted.
    if (text.size() > kMaxBase64Length)
        return false;
    int count = 0;
    for (char c : text)
        if (c == '=' || valueOf(c) >= 0)
            ++count;
    // Alphabet characters and '=' together must form whole groups of four: 4 or 8 pass, 2 or 6 are
    // refused. Any other character, such as a space or quote, is skipped.
    if (count == 0 || count % 4 != 0)
        return false;

    QByteArray result;
    result.reserve(count / 4 * 3);
    quint32 group = 0;
    int inGroup = 0;
    int fills = 0;
    for (char c : text) {
        int v;
        if (c == '=') {
            v = 0;
            ++fills;
        } else {
            v = valueOf(c);
            if (v < 0)
                continue;
        }
        // Each character adds 6 bits, so four characters give 24 bits, which are three bytes.
        group = (group << 6) | quint32(v);
        if (++inGroup < 4)
            continue;
        const char bytes[3] = {char(group >> 16), char(group >> 8), char(group)};
        inGroup = 0;
        group = 0;
        // A group with one '=' yields 2 bytes and one with two yields 1. Decoding stops at the
        // first padded group, so anything after it is ignored; three or more '=' in a group are
        // refused.
        if (fills == 0) {
            result.append(bytes, 3);
            continue;
        }
        if (fills > 2)
            return false;
        result.append(bytes, 3 - fills);
        break;
    }
    *out = result;
    return true;
}

FirmwareUploader::SignedFile FirmwareUploader::splitSignature(QByteArray text)
{
    // CRLF becomes LF first, so the search and the unsigned copy are the same for either line
    // ending.
    text.replace("\r\n", "\n");
    SignedFile file;
    // The signature line must start with exactly four spaces and end with ",\n", so it cannot be
    // the object's last member.
    const int start = text.indexOf("    \"firmware_signature");
    if (start < 0)
        return file;
    const int end = text.indexOf(",\n", start);
    if (end < 0)
        return file;
    file.found = true;
    file.line = text.mid(start, end + 2 - start);
    const int colon = file.line.indexOf(':');
    const int comma = colon < 0 ? -1 : file.line.indexOf(',', colon + 1);
    if (colon >= 0 && comma > colon) {
        // The text between the colon and the next comma, with quotes and spaces removed, is the
        // base64 signature.
        file.signatureText = file.line.mid(colon + 1, comma - colon - 1);
        file.signatureText.replace('"', QByteArray()).replace(' ', QByteArray());
    }
    // The copy being hashed is the file without the signature line, after the line-ending change
    // above.
    file.unsignedCopy = text.left(start) + text.mid(end + 2);
    return file;
}

void FirmwareUploader::testFirmwareUploader()
{
    // Checks the chosen file, downloaded or hand-picked, as it is on disk now.
    QByteArray content;
    if (!FlashedFile::readWhole(m_firmwareFilePath, &content)) {
        signatureNotChecked(LocalStrings::getInstance()->getLocalTextValue("firmSigUnreadable").arg(m_firmwareFilePath));
        return;
    }
    judgeSignature(content);
}

void FirmwareUploader::verifyFlashedFirmware()
{
    // Checks what was flashed, through the flash's own record, rather than the current selection.
    const FlashedFile flashed = FirmUpHlpr::hasInstance() ? FirmUpHlpr::instance()->flashedFile() : FlashedFile();
    LocalStrings *words = LocalStrings::getInstance();
    if (flashed.isEmpty()) {
        signatureNotChecked(words->getLocalTextValue("firmSigNothingFlashed"));
        return;
    }
    // The board holds what was handed to it: a file changed since is not
    // what the vehicle would be judging.
    QByteArray content;
    switch (flashed.current(&content)) {
    case FlashedFile::State::Same:
        judgeSignature(content);
        return;
    case FlashedFile::State::Changed:
        signatureNotChecked(words->getLocalTextValue("firmSigFileChanged").arg(flashed.path));
        return;
    case FlashedFile::State::Unreadable:
        signatureNotChecked(words->getLocalTextValue("firmSigUnreadable").arg(flashed.path));
        return;
    }
}

void FirmwareUploader::signatureNotChecked(const QString &words)
{
    qWarning().noquote() << "Firmware signature not sent:" << words.trimmed();
    // Reported on the same signal as the vehicle's verdict, as a refusal, so the page always gets
    // exactly one end for each check.
    emit signatureChecked(CommandSender::Refused, words);
}

void FirmwareUploader::judgeSignature(const QByteArray &content)
{
    // Nothing of an earlier check is ever sent for this one.
    m_signature.fill('\0', kSignatureSize);
    m_firmwareHash.fill('\0', kHashSize);
    LocalStrings *words = LocalStrings::getInstance();
    if (!MySerialPort::getInstance()->vehicleOnLink()) {
        signatureNotChecked(words->getLocalTextValue("firmSigNoVehicle"));
        return;
    }
    const SignedFile signedFile = splitSignature(content);
    // A file without a signature has nothing to check: the digest of
    // nothing and a signature of zeros would ask the vehicle about what is
    // not there.
    if (!signedFile.found) {
        signatureNotChecked(words->getLocalTextValue("firmSigNone"));
        return;
    }
    qDebug() << "Firmware signature line:" << signedFile.line.trimmed();
    QByteArray decoded;
    // Only a whole signature is one: a part of one, or text that does
    // not decode, is none.
    if (!decodeBase64(signedFile.signatureText, &decoded) || decoded.size() != kSignatureSize) {
        signatureNotChecked(words->getLocalTextValue("firmSigNoValid"));
        return;
    }
    m_signature = decoded;
    // Hashed in memory: no copy of the file is ever left beside it.
    m_firmwareHash = QCryptographicHash::hash(signedFile.unsignedCopy, QCryptographicHash::Sha256);
    // The hash goes first, then the signature, each with the configured timeout. The verdict comes
    // back through CommandSender's ended signal handled in the constructor.
    TESK_COMMANDER::instance()->sendKeyBlock(m_firmwareHash, signatureTimeoutMs());
    TESK_COMMANDER::instance()->sendKeyBlocks(m_signature, signatureTimeoutMs());
}
