// The fixed-purpose transfers of the FTP client: the boot log, the backup
// pieces the vehicle copies to its SD card, the backup firmware file made of
// them and its upload to the cloud, and the FRAM image sent back.

#include "FileManager.h"
#include "AtomicFile.h"

#include "BackupManifest.h"
#include "CloudRequest.h"
#include "FirmBootloaderHlpr.h"
#include "FirmFileDecoder.h"
#include "FirmwareUploader.h"
#include "LocalStrings.h"
#include "ServerApiConfig.h"
#include "TESK_COMMANDER.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <zlib.h>

#include <cstring>

namespace {

// The three pieces a backup run downloads into the working folder, named by the last part of their
// vehicle paths; removeDownloadedFiles deletes these names and no other file.
const char *const kDownloadedPieces[] = {"main_firm.bin", "tesk_fram.bin", "board_info.json"};

// The process's current directory at the moment of each call, not a folder fixed once: the pieces,
// the backup file written from them and the FRAM file all follow wherever the current directory is
// when each step runs.
QDir workingFolder()
{
    return QDir(QDir::currentPath());
}

// Compresses data in one piece with zlib at level 9; out is left as it was when compression fails.
bool compressed(const QByteArray &data, QByteArray *out)
{
    // compressBound gives the largest output this input can need, so a single compress2 call has
    // room; compress2 then sets size to the length it really produced.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray buffer(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(buffer.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), 9)
        != Z_OK)
        return false;
    // The buffer is cut to the produced length: a 100 KB image that packs into 30 KB leaves a 30
    // KB array, not the worst-case allocation.
    buffer.truncate(int(size));
    *out = buffer;
    return true;
}

// Writes through QSaveFile: the bytes go to a temporary file that replaces path only on commit, so
// a failed open, a short write or a failed commit leaves an earlier file at path unchanged.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write discards the temporary file, so nothing partial can take the target's place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString FileManager::localPathOf(const QString &pathOrUrl)
{
    if (pathOrUrl.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

// The boot log is the operator's file (LocalCopy::Keep), so an earlier log in Downloads is never
// replaced and the new one takes the next free name; a folder that cannot be made is reported
// through reportError and nothing is requested from the vehicle.
void FileManager::streamPath()
{
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    if (!QDir().mkpath(downloads)) {
        reportError(QStringLiteral("Cannot create the Downloads folder (%1)").arg(downloads));
        return;
    }
    download(QString::fromLatin1(kBootLogPath), QDir(downloads), false, LocalCopy::Keep);
}

// The firmware piece by burst reads into the working folder, replacing an earlier copy
// (LocalCopy::Replace by default).
void FileManager::firmwareFilePath()
{
    download(QString::fromLatin1(kFirmwareImagePath), workingFolder());
}

void FileManager::framFilePath()
{
    download(QString::fromLatin1(kFramImagePath), workingFolder());
}

void FileManager::droneInfoFilePath()
{
    download(QString::fromLatin1(kBoardInfoPath), workingFolder());
}

// The same board record as droneInfoFilePath, but with plainRead set: one read request per block
// instead of burst reads.
void FileManager::sendDroneinfoDownloadRequest()
{
    download(QString::fromLatin1(kBoardInfoPath), workingFolder(), true);
}

// Missing keys give 0 or empty text. FLASH_TOTAL is turned into bytes by multiplying by 1024: a
// flash_total of 1984 becomes 2031616.
QVariantMap FileManager::boardInfoMap(const QJsonObject &info)
{
    QVariantMap map;
    map.insert(QStringLiteral("APJ_BOARD_ID"), info.value(QLatin1String("board_id")).toInt());
    map.insert(QStringLiteral("APJ_BOARD_TYPE"), info.value(QLatin1String("description")).toString());
    map.insert(QStringLiteral("FIRMWARE_BACKUP"), QStringLiteral("Firmware Backup File"));
    map.insert(QStringLiteral("BOARD"), info.value(QLatin1String("summary")).toString());
    map.insert(QStringLiteral("FLASH_TOTAL"), qint64(info.value(QLatin1String("flash_total")).toInt()) * 1024);
    // Fixed at 16 whatever the board says; writeBackupFile turns it into 16 << 20 = 16777216 bytes
    // for extflash_total.
    map.insert(QStringLiteral("EXT_FLASH_SIZE_MB"), 16);
    // A number reads as empty text, as the vehicle's tools write it as text.
    map.insert(QStringLiteral("USBID"),
               QStringLiteral("0x%1").arg(info.value(QLatin1String("USBID")).toString()));
    map.insert(QStringLiteral("VERSION"), info.value(QLatin1String("version")).toString());
    map.insert(QStringLiteral("MAGIC"), info.value(QLatin1String("magic")).toString());
    map.insert(QStringLiteral("BOARD_REVISION"), info.value(QLatin1String("board_revision")).toInt());
    return map;
}

// Must be called as the backup starts: every later proveSameVehicle in the run compares the
// vehicle on the link against this mark, and fetchBackup does not take a new one.
void FileManager::markBackupVehicle()
{
    m_backupMark = MySerialPort::getInstance()->vehicleMark();
}

// endBackupRun raises the run number, so a proof answer still pending from an earlier run is
// dropped, and deletes leftover pieces; the first step then waits for the vehicle to prove it is
// the one marked.
void FileManager::fetchBackup()
{
    endBackupRun();
    m_backupStep = BackupFirmware;
    proveBackupVehicle();
}

// Unlike endBackupRun, the pieces already on disk stay. The new run number makes a pending proof
// answer drop, and requestStopDownload stops a running download at its next reply.
void FileManager::stopBackup()
{
    ++m_backupRun;
    m_backupStep = -1;
    m_backupPieceLoading = false;
    requestStopDownload();
}

void FileManager::endBackupRun()
{
    ++m_backupRun;
    m_backupStep = -1;
    m_backupPieceLoading = false;
    // Pieces fetched for a backup that did not end whole (or left by an
    // earlier one) are no drone's backup.
    removeDownloadedFiles();
}

// The run number is taken at the call; the callback does nothing when the run ended or restarted
// since, or when no step is pending, so a late answer can never start a download for a dead run.
// Empty words mean the vehicle is the one marked.
void FileManager::proveBackupVehicle()
{
    const int run = m_backupRun;
    MySerialPort::getInstance()->proveSameVehicle(
        m_backupMark, LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("cmdNameFirmwareBackup")),
        [this, run](const QString &why) {
            if (run != m_backupRun || m_backupStep < 0)
                return;
            if (!why.isEmpty())
                refuseBackup(why);
            else
                takeBackupStep();
        });
}

void FileManager::refuseBackup(const QString &why)
{
    // qBound keeps the index within the four step names of the table, in BackupStep order.
    static const char *const kStepKeys[] = {"firmBackupStepFirmware", "firmBackupStepFram", "firmBackupStepRecord",
                                            "firmBackupStepWrite"};
    LocalStrings *strings = LocalStrings::getInstance();
    const QString words = strings->getLocalTextValue(QStringLiteral("firmBackupNotOneVehicle"))
                              .arg(strings->getLocalTextValue(QLatin1String(kStepKeys[qBound(0, m_backupStep, 3)])),
                                   why);
    qWarning().noquote() << words;
    // The pieces are removed and the run closed before backupFailed goes out, so a listener never
    // sees a half-fetched set on disk.
    endBackupRun();
    emit backupFailed(words);
}

// Each step has been proven for the vehicle just before it runs. Steps 0 to 2 index kPiecePaths in
// BackupStep order (firmware, FRAM, board record).
void FileManager::takeBackupStep()
{
    const int step = m_backupStep;
    emit backupStepStarted(step);
    if (step == BackupWrite) {
        // The write step closes the run before writing: step -1 and a new run number, so no proof
        // answer can re-enter it. On success the pieces stay and writeBackupFile has already
        // emitted apjFileCreated; on failure they are removed and backupFailed carries the
        // localized words.
        m_backupStep = -1;
        ++m_backupRun;
        if (!startAPJwrite()) {
            removeDownloadedFiles();
            emit backupFailed(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("firmBackupWriteFailed")));
        }
        return;
    }
    static const char *const kPiecePaths[] = {kFirmwareImagePath, kFramImagePath, kBoardInfoPath};
    // Set before download starts, so the end of the download can be told apart as this run's
    // piece.
    m_backupPieceLoading = true;
    // A download that did not start said why (reportError), which ended the run.
    download(QString::fromLatin1(kPiecePaths[step]), workingFolder());
}

bool FileManager::startAPJwrite()
{
    // The id is checked before any file is opened: without a usable id nothing is read or written.
    const QString droneId = MySerialPort::getInstance()->droneIdProperty();
    // The id names the file: only one of the link's strict pattern.
    if (droneId.isEmpty() || !MySerialPort::isAcceptableDroneId(droneId)) {
        qWarning() << "No usable drone id for the backup file; nothing written";
        return false;
    }
    const QDir folder = workingFolder();
    QFile file(folder.filePath(QString::fromLatin1(kBoardInfoPath)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open board_info.json:" << file.errorString();
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "JSON parse error in board_info.json:" << error.errorString();
        return false;
    }
    if (!doc.isObject()) {
        qWarning() << "board_info.json is not a valid JSON object";
        return false;
    }
    // The drone id, an underscore, then day, month, four-digit year, hours, minutes and seconds
    // with no separators, in local time.
    const QString name = QStringLiteral("%1_%2.apj")
                             .arg(droneId, QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss")));
    return writeBackupFile(folder.filePath(QStringLiteral("main_firm.bin")),
                           folder.filePath(QStringLiteral("tesk_fram.bin")), folder.filePath(name),
                           boardInfoMap(doc.object()), droneId);
}

// The id is checked here too, as this public writer can be called without startAPJwrite.
bool FileManager::writeBackupFile(const QString &firmwarePath, const QString &framPath, const QString &outputPath,
                                  const QVariantMap &map, const QString &droneId)
{
    // The backup says whose it is; a file without its drone would let its
    // FRAM reach any drone.
    if (!MySerialPort::isAcceptableDroneId(droneId)) {
        qWarning() << "No usable drone id for the backup file; nothing written";
        return false;
    }
    QFile firmwareFile(firmwarePath);
    QFile framFile(framPath);
    if (!firmwareFile.open(QIODevice::ReadOnly) || !framFile.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open input files";
        return false;
    }
    const QByteArray firmware = firmwareFile.readAll();
    const QByteArray fram = framFile.readAll();
    QByteArray packedFirmware, packedFram;
    if (!compressed(firmware, &packedFirmware) || !compressed(fram, &packedFram)) {
        qWarning() << "Compression failed!";
        return false;
    }
    const qint64 flashTotal = map.value(QStringLiteral("FLASH_TOTAL")).toLongLong();
    // The size in megabytes shifted by 20 gives bytes: 16 becomes 16777216.
    const qint64 extflashTotal = qint64(map.value(QStringLiteral("EXT_FLASH_SIZE_MB")).toInt()) << 20;
    QJsonObject o;
    o.insert(QStringLiteral("board_id"), map.value(QStringLiteral("APJ_BOARD_ID")).toInt());
    o.insert(QStringLiteral("magic"), map.value(QStringLiteral("MAGIC")).toString());
    o.insert(QStringLiteral("description"), map.value(QStringLiteral("APJ_BOARD_TYPE")).toString());
    o.insert(QStringLiteral("firmware_backup"), map.value(QStringLiteral("FIRMWARE_BACKUP")).toString());
    o.insert(QStringLiteral("image"), QString::fromLatin1(packedFirmware.toBase64()));
    o.insert(QStringLiteral("extf_image"), QString::fromLatin1(packedFram.toBase64()));
    o.insert(QStringLiteral("summary"), map.value(QStringLiteral("BOARD")).toString());
    o.insert(QStringLiteral("version"), map.value(QStringLiteral("VERSION")).toString());
    o.insert(QStringLiteral("image_size"), firmware.size());
    o.insert(QStringLiteral("extf_image_size"), fram.size());
    o.insert(QStringLiteral("flash_total"), flashTotal);
    o.insert(QStringLiteral("image_maxsize"), flashTotal);
    // The room left after the raw image: with flash_total 2031616 and a 1500000-byte image,
    // flash_free is 531616. extflash_free below works the same way with the FRAM image.
    o.insert(QStringLiteral("flash_free"), flashTotal - firmware.size());
    o.insert(QStringLiteral("extflash_total"), extflashTotal);
    o.insert(QStringLiteral("extflash_free"), extflashTotal - fram.size());
    o.insert(QStringLiteral("board_revision"), map.value(QStringLiteral("BOARD_REVISION")).toInt());
    o.insert(QStringLiteral("USBID"), map.value(QStringLiteral("USBID")).toString());
    BackupManifest manifest;
    manifest.droneId = droneId;
    manifest.boardId = map.value(QStringLiteral("APJ_BOARD_ID")).toInt();
    manifest.board = map.value(QStringLiteral("APJ_BOARD_TYPE")).toString();
    // Both hashes are taken over the raw bytes read from the two files, not over the compressed or
    // base64 forms placed in the JSON.
    manifest.imageSha256 = QCryptographicHash::hash(firmware, QCryptographicHash::Sha256);
    manifest.framSha256 = QCryptographicHash::hash(fram, QCryptographicHash::Sha256);
    // The record travels inside the same JSON object, under BackupManifest::kKey, so the backup
    // file alone names its drone.
    o.insert(QLatin1String(BackupManifest::kKey), manifest.toJson());
    // An earlier backup is the operator's: never written over (two in one
    // second share a stamp), the new one takes the next free name.
    QString why;
    // writeKeptFile returns the path it really wrote, which differs from outputPath when that name
    // was taken; empty with the reason in why on failure.
    const QString written = writeKeptFile(outputPath, QJsonDocument(o).toJson(QJsonDocument::Indented), {}, &why);
    if (written.isEmpty()) {
        qWarning() << "The backup file could not be written:" << why;
        return false;
    }
    // The new file becomes the backup in hand, and any FRAM file extracted earlier is dropped with
    // it.
    takeBackupInHand(written);
    emit apjFileCreated(written);
    return true;
}

// A piece that does not exist counts as removed; the result is false only when a file that exists
// could not be deleted, and the loop still tries the others.
bool FileManager::removeDownloadedFiles()
{
    bool allRemoved = true;
    for (const char *name : kDownloadedPieces) {
        const QString path = workingFolder().filePath(QString::fromLatin1(name));
        if (QFile::exists(path) && !QFile::remove(path)) {
            qWarning() << "Failed to remove file:" << path;
            allRemoved = false;
        }
    }
    return allRemoved;
}

// Only a Valid record is trusted; an unreadable file or any other status gives an empty id, which
// framRefusalFor turns into framNoBackupDrone.
QString FileManager::backupDroneIdOf(const QString &path)
{
    QByteArray text;
    if (!FlashedFile::readWhole(localPathOf(path), &text))
        return QString();
    const BackupManifest::Reading reading = BackupManifest::read(text);
    return reading.status == BackupManifest::Status::Valid ? reading.manifest.droneId : QString();
}

// A backup chosen by the operator is handled the same as one just written: the earlier FRAM file
// goes.
void FileManager::setBackupFirmFilePath(const QString &path)
{
    takeBackupInHand(path);
}

void FileManager::takeBackupInHand(const QString &path)
{
    // A FRAM file made from the file in hand before is not this file's.
    dropFramFile();
    // Stored as given, possibly a file: URL; each reader converts it through localPathOf.
    m_backupFirmwarePath = path;
}

// The checks run in a fixed order: no vehicle, no backup drone, a link job in doubt, an unknown
// connected id, then a different id. A backup of D1 with D2 connected gives framOtherDrone with D1
// and D2.
QString FileManager::framRefusalFor(const QString &backupDroneId) const
{
    const auto text = [](const char *key) {
        return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
    };
    const MySerialPort *link = MySerialPort::getInstance();
    const MySerialPort::JobRefusal job = link->jobRefusal();
    if (job == MySerialPort::JobRefusal::NoVehicle)
        return text("framNoVehicle");
    if (backupDroneId.isEmpty())
        return text("framNoBackupDrone");
    const QString connected = link->droneIdProperty();
    // A drone id the link holds (a banner's) is no word of the vehicle's
    // while it is in doubt or never said who it is: the backup's job checks
    // the same.
    if (job != MySerialPort::JobRefusal::None)
        return text("framDroneUnknown").arg(backupDroneId);
    // Another drone's FRAM would overwrite this one's settings and
    // calibration: only the drone the backup came from takes it.
    if (connected.isEmpty())
        return text("framDroneUnknown").arg(backupDroneId);
    if (connected != backupDroneId)
        return text("framOtherDrone").arg(backupDroneId, connected);
    return QString();
}

// The flag and owner are cleared before the file is deleted, so even when removal fails
// sendFirmwareFRAMFiletoSD and expectedFram no longer take the stale file; the failure is only
// logged.
void FileManager::dropFramFile()
{
    m_framCreated = false;
    m_framDroneId.clear();
    const QString out = workingFolder().filePath(QString::fromLatin1(kFramUploadName));
    if (QFile::exists(out) && !QFile::remove(out))
        qWarning() << "An earlier FRAM file could not be removed:" << out;
}

// Returns false in every case, so callers can return its result directly; the words are kept for
// getError and no signal is emitted, unlike reportError.
bool FileManager::refuseFram(const QString &why)
{
    // The page shows why (getError); the FTP client's own errors go the same way.
    qWarning().noquote() << "FRAM image not extracted:" << why;
    m_lastErrorText = why;
    return false;
}

// No drone is expected here: the record's own drone becomes the owner, and whether that drone
// matches the vehicle is checked when the file is sent or flashed.
bool FileManager::extractExtfImageFromApj(const QString &apjPath)
{
    // Whatever an earlier attempt (or an earlier run) left is not this
    // file's FRAM: it goes first, so that nothing stale can be sent.
    dropFramFile();
    if (apjPath.isEmpty())
        return refuseFram(QStringLiteral("no backup firmware file"));
    QFile file(localPathOf(apjPath));
    if (!file.open(QIODevice::ReadOnly))
        return refuseFram(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    const QByteArray text = file.readAll();
    file.close();
    return extractFram(text, file.fileName(), QString());
}

// In order: a flashed backup exists, its drone may take FRAM on the link now, and its bytes are
// still the ones flashed. The text compared is the text passed on, so the check and the extraction
// see the same bytes.
bool FileManager::extractFlashedBackupFram()
{
    dropFramFile();
    const FirmwareUploader::FlashedBackup &backup = FirmwareUploader::instance()->flashedBackup();
    if (backup.file.isEmpty())
        return refuseFram(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framNoFlashedBackup")));
    const QString refusal = framRefusalFor(backup.droneId);
    if (!refusal.isEmpty())
        return refuseFram(refusal);
    QByteArray text;
    if (backup.file.current(&text) != FlashedFile::State::Same)
        return refuseFram(LocalStrings::getInstance()
                              ->getLocalTextValue(QStringLiteral("framBackupChanged"))
                              .arg(backup.file.path));
    return extractFram(text, backup.file.path, backup.droneId);
}

// The created flag and owner are set only after the FRAM bytes were written whole; any refusal
// leaves them as dropFramFile cleared them.
bool FileManager::extractFram(const QByteArray &text, const QString &fileName, const QString &expectedDroneId)
{
    const QString out = workingFolder().filePath(QString::fromLatin1(kFramUploadName));
    // The owner is the backup's own record, never its name or who asked.
    const BackupManifest::Reading reading = BackupManifest::read(text);
    if (reading.status != BackupManifest::Status::Valid)
        return refuseFram(LocalStrings::getInstance()
                              ->getLocalTextValue(QStringLiteral("framNoManifest"))
                              .arg(QFileInfo(fileName).fileName(), reading.why));
    if (!expectedDroneId.isEmpty() && reading.manifest.droneId != expectedDroneId)
        return refuseFram(LocalStrings::getInstance()
                              ->getLocalTextValue(QStringLiteral("framOtherDrone"))
                              .arg(reading.manifest.droneId, expectedDroneId));
    if (!writeWhole(out, reading.fram))
        return refuseFram(QStringLiteral("cannot write %1").arg(out));
    m_framCreated = true;
    m_framDroneId = reading.manifest.droneId;
    emit extfImageExtracted(out);
    return true;
}

// Two gates: a FRAM file extracted in this run and not dropped since, and its drone matching the
// vehicle on the link now. Either refusal goes through reportError, so commandError and
// nakErrorReceived fire as for an FTP failure.
void FileManager::sendFirmwareFRAMFiletoSD()
{
    // Only a FRAM file "create" made in this run goes to the vehicle.
    if (!m_framCreated) {
        reportError(QStringLiteral("No FRAM file was created; create it first"));
        return;
    }
    const QString refusal = framRefusalFor(m_framDroneId);
    if (!refusal.isEmpty()) {
        reportError(refusal);
        return;
    }
    upload(QString::fromLatin1(kBackupFolder), QFileInfo(workingFolder().filePath(QString::fromLatin1(kFramUploadName))));
}

// Seed 0 is passed so the value matches the CRC the vehicle computes for the card file, which
// handleFramCheckReply compares against.
quint32 FileManager::framCrc(const QByteArray &bytes)
{
    return FirmBootloaderHlpr::crc32(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), 0);
}

// When a FRAM file was extracted in this run, an unreadable copy gives false rather than falling
// back to the record of the file in hand.
bool FileManager::expectedFram(QByteArray *image)
{
    // The image the backup's own record vouches for: the one extracted in
    // this run, read again from the record of the file in hand otherwise
    // (a Flash FRAM pressed after a new connection).
    if (m_framCreated) {
        QFile extracted(workingFolder().filePath(QString::fromLatin1(kFramUploadName)));
        if (!extracted.open(QIODevice::ReadOnly))
            return false;
        *image = extracted.readAll();
        return true;
    }
    if (m_backupFirmwarePath.isEmpty())
        return false;
    QFile file(localPathOf(m_backupFirmwarePath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const BackupManifest::Reading reading = BackupManifest::read(file.readAll());
    if (reading.status != BackupManifest::Status::Valid)
        return false;
    *image = reading.fram;
    return true;
}

bool FileManager::writeFramOnVehicle()
{
    // The vehicle writes whatever FRAM file its SD card holds: only the
    // drone the backup came from is told to, and only once the file there
    // is proven the backup's own.
    const QString drone = m_framCreated ? m_framDroneId : getBackupDroneId();
    const QString refusal = framRefusalFor(drone);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "FRAM write not asked:" << refusal;
        m_lastErrorText = refusal;
        return false;
    }
    QByteArray image;
    if (!expectedFram(&image)) {
        m_lastErrorText = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framNoImageToProve"));
        qWarning().noquote() << "FRAM write not asked:" << m_lastErrorText;
        return false;
    }
    return startFramProof(drone, image);
}

// reading is filled from the record only; each failure leaves its own words in m_lastErrorText and
// returns false.
bool FileManager::readHandBackup(BackupManifestReading *reading)
{
    LocalStrings *strings = LocalStrings::getInstance();
    if (m_backupFirmwarePath.isEmpty()) {
        m_lastErrorText = strings->getLocalTextValue(QStringLiteral("framHandNotInHand"));
        return false;
    }
    QByteArray text;
    if (!FlashedFile::readWhole(localPathOf(m_backupFirmwarePath), &text)) {
        m_lastErrorText = QStringLiteral("cannot read %1").arg(localPathOf(m_backupFirmwarePath));
        return false;
    }
    *reading = BackupManifest::read(text);
    if (reading->status != BackupManifest::Status::Valid) {
        m_lastErrorText = strings->getLocalTextValue(QStringLiteral("framNoManifest"))
                              .arg(QFileInfo(localPathOf(m_backupFirmwarePath)).fileName(), reading->why);
        return false;
    }
    return true;
}

QString FileManager::handFramQuestion()
{
    // The remembered answer is cleared first, so a question that fails leaves no earlier Yes
    // standing.
    m_askedHandPath.clear();
    m_askedHandFram.clear();
    BackupManifestReading reading;
    QString refusal;
    if (readHandBackup(&reading))
        refusal = framRefusalFor(reading.manifest.droneId);
    else
        refusal = m_lastErrorText;
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "FRAM write not asked:" << refusal;
        m_lastErrorText = refusal;
        return QString();
    }
    const QFileInfo file(localPathOf(m_backupFirmwarePath));
    m_askedHandPath = m_backupFirmwarePath;
    // The record's FRAM hash is kept with the path: writeHandFramOnVehicle refuses a file that has
    // the same path but different FRAM bytes.
    m_askedHandFram = reading.manifest.framSha256;
    return LocalStrings::getInstance()
        ->getLocalTextValue(QStringLiteral("framHandQuestion"))
        .arg(reading.manifest.droneId, file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             file.fileName());
}

bool FileManager::writeHandFramOnVehicle()
{
    const QString askedPath = m_askedHandPath;
    const QByteArray askedFram = m_askedHandFram;
    // One Yes, one write.
    m_askedHandPath.clear();
    m_askedHandFram.clear();
    BackupManifestReading reading;
    QString refusal;
    if (askedPath.isEmpty())
        refusal = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framHandNotInHand"));
    else if (!readHandBackup(&reading))
        refusal = m_lastErrorText;
    else if (m_backupFirmwarePath != askedPath || reading.manifest.framSha256 != askedFram)
        refusal = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framHandChanged"));
    else
        refusal = framRefusalFor(reading.manifest.droneId);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "FRAM write not asked:" << refusal;
        m_lastErrorText = refusal;
        return false;
    }
    return startFramProof(reading.manifest.droneId, reading.fram);
}

bool FileManager::startFramProof(const QString &drone, const QByteArray &image)
{
    // The proof uses the FTP client's own request path, so it starts only while no other operation
    // runs. True means the requests started; the result comes later in framProofEnded.
    if (m_operation != Idle) {
        m_lastErrorText = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framProofBusy"));
        qWarning().noquote() << "FRAM write not asked:" << m_lastErrorText;
        return false;
    }
    m_framExpectedSize = uint32_t(image.size());
    m_framExpectedCrc = framCrc(image);
    m_framCardSize = 0;
    m_framProofDrone = drone;
    m_operation = CheckingFramSize;
    FtpRequest r {};
    // The read-only open is sent only for its reply, which carries the file's size on the card.
    r.opcode = kCmdOpenFileRO;
    putPath(r, QString::fromLatin1(kBackupFolder) + QString::fromLatin1(kFramUploadName));
    sendRequest(r);
    return true;
}

// Two replies in turn: the open's (the size in its first four data bytes, little-endian as the
// request layout) and then the CRC's.
void FileManager::handleFramCheckReply(const FtpRequest &reply)
{
    if (m_operation == CheckingFramSize) {
        uint32_t size = 0;
        std::memcpy(&size, reply.data, sizeof size);
        // A reply with fewer than four data bytes counts as size 0, which fails the size
        // comparison unless the expected image is empty.
        m_framCardSize = reply.size >= 4 ? size : 0;
        m_sessionId = reply.session;
        m_operation = CheckingFramCrc;
        FtpRequest r {};
        r.opcode = kCmdCalcFileCRC32;
        putPath(r, QString::fromLatin1(kBackupFolder) + QString::fromLatin1(kFramUploadName));
        sendRequest(r);
        return;
    }
    quint32 crc = 0;
    std::memcpy(&crc, reply.data, sizeof crc);
    // The FTP part is over whatever the outcome: Idle first, then every session, the open one
    // included, is reset.
    m_operation = Idle;
    // The open session goes with every other.
    sendResetSessions();
    LocalStrings *strings = LocalStrings::getInstance();
    if (reply.size < 4) {
        endFramProof(false, strings->getLocalTextValue(QStringLiteral("framProofNoAnswer")));
        return;
    }
    // A card file of 4096 bytes against an expected 8192 gives framOnCardCut with 4096 and 8192,
    // the mark of a send that stopped part-way.
    if (m_framCardSize != m_framExpectedSize) {
        endFramProof(false, strings->getLocalTextValue(QStringLiteral("framOnCardCut"))
                                .arg(m_framCardSize)
                                .arg(m_framExpectedSize));
        return;
    }
    if (crc != m_framExpectedCrc) {
        endFramProof(false, strings->getLocalTextValue(QStringLiteral("framOnCardForeign")));
        return;
    }
    // Proven, and still for the drone on the link (it may have changed
    // while the card answered).
    const QString refusal = framRefusalFor(m_framProofDrone);
    if (!refusal.isEmpty()) {
        endFramProof(false, refusal);
        return;
    }
    // The flash command goes out only after size, CRC and drone all matched in this reply.
    TESK_COMMANDER::instance()->sendFlashFramRequest();
    endFramProof(true, QString());
}

void FileManager::endFramProof(bool proven, const QString &words)
{
    // Failure words are kept for getError as well; success emits empty words.
    if (!proven) {
        qWarning().noquote() << "FRAM write not asked:" << words;
        m_lastErrorText = words;
    }
    emit framProofEnded(proven, words);
}

void FileManager::uploadFile(const QString &path)
{
    // An empty vehicle folder puts the file in the vehicle's root folder.
    upload(QString(), QFileInfo(localPathOf(path)));
}

void FileManager::uploadFirmware(const QString &filePath, const QString &token)
{
    const QString path = localPathOf(filePath);
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        emit uploadFailed(QStringLiteral("Cannot open firmware file."));
        return;
    }
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(path).fileName()));
    part.setBodyDevice(file);
    // The file is parented to the multipart body, so it lives as long as the body and is freed
    // with it.
    file->setParent(body);
    body->append(part);
    qDebug() << "Uploading the firmware backup" << path;
    // The token goes into the Bearer authorization value only and is never written to the log.
    sendCloudMultipart(ServerApiConfig::instance()->firmwareBackupUrl(), "Bearer " + token.toUtf8(), body, this,
                       [this](QNetworkReply *reply) {
                           const QByteArray answer = reply->readAll();
                           const int status = cloudReplyStatus(reply);
                           const QJsonDocument doc = QJsonDocument::fromJson(answer);
                           // A JSON object's "message" field when the answer is JSON, else the
                           // answer's raw text.
                           const QString message = doc.isObject()
                               ? doc.object().value(QLatin1String("message")).toString()
                               : QString::fromUtf8(answer);
                           // A refused sign-in is checked before the status, so it gets its own
                           // uploadRefused instead of uploadFailed: retrying cannot help.
                           if (cloudSignInRefused(reply)) {
                               emit uploadRefused(LocalStrings::getInstance()->getLocalTextValue(
                                   QStringLiteral("cloudSignInRefused")));
                               return;
                           }
                           // A network error or any status outside 200 to 299 fails: 201 succeeds,
                           // 404 fails.
                           if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
                               emit uploadFailed(QStringLiteral("Upload failed with HTTP %1\nError: %2\nMessage: %3")
                                                     .arg(status)
                                                     .arg(reply->errorString(), message));
                               return;
                           }
                           // An empty message from the server is replaced by a fixed success text.
                           emit uploadSucceeded(message.isEmpty() ? QStringLiteral("Firmware upload succeeded.")
                                                                  : message);
                       });
}
