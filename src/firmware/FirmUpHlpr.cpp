#include "FirmUpHlpr.h"

#include "FileDownloads.h"
#include "FirmFileDecoder.h"
#include "FirmwareCatalogue.h"
#include "FirmwareServers.h"
#include "FirmwareUploader.h"
#include "LocalStrings.h"
#include "ThreaderFirUp.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickItem>
#include <QSaveFile>
#include <QVariant>
#include <QtConcurrent>

#include <algorithm>

// Resources of a static library are not registered on their own.
static void initFirmwareManifestResource()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(firmware_manifest);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

using namespace FirmwareCatalogue;

const char *const kCheckIcon = "<br><img src='qrc:/assets/statusCheck.png' width='17' height='17'>";
const char *const kFailedIcon = "<br><img src='qrc:/assets/statusFailed.png' width='17' height='17'>";
const char *const kSeparator = "------------------------------------------";

QString localText(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// A line of the log without a mark: neither a step done nor a failure.
QString plainEntry(const QString &text)
{
    return QStringLiteral("<br>") + text.toHtmlEscaped();
}

// Property writes announce only a value that differs from the stored one.
template <typename T>
bool assignIfChanged(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// A path from a QML file dialog arrives as a file URL; anything else is a
// local path or a URL as given.
QString localPathOf(const QString &text)
{
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(text).toLocalFile();
    return text;
}

} // namespace

FirmUpHlpr *FirmUpHlpr::s_instance = nullptr;
bool FirmUpHlpr::s_searchActive = false;

FirmUpHlpr *FirmUpHlpr::instance()
{
    if (!s_instance)
        s_instance = new FirmUpHlpr();
    return s_instance;
}

FirmUpHlpr::FirmUpHlpr(QObject *parent)
    : QObject(parent)
{
    initFirmwareManifestResource();
    qRegisterMetaType<FirmwareBuildType_t>("FirmUpHlpr::FirmwareBuildType_t");
    s_searchActive = false;

    // The worker owner is ours: deleting the controller stops and joins the
    // flashing thread instead of leaving it to run into the process exit.
    m_worker = new ThreaderFirUp(this);
    connect(m_worker, &ThreaderFirUp::sigFoundBoard, this, &FirmUpHlpr::setBoardFound);
    connect(m_worker, &ThreaderFirUp::sigBoardNotFound, this, &FirmUpHlpr::boardNotFound);
    connect(m_worker, &ThreaderFirUp::sigBoardNotAvailable, this, &FirmUpHlpr::boardNotAvailableNow);
    connect(m_worker, &ThreaderFirUp::sigBoardInfoFound, this, &FirmUpHlpr::setFoundBoardInfo);
    connect(m_worker, &ThreaderFirUp::sigErrorInFrmUpThr, this, &FirmUpHlpr::firmwareUpError);
    connect(m_worker, &ThreaderFirUp::sigFrmUpStatus, this, &FirmUpHlpr::firmwareUpStatus);
    connect(m_worker, &ThreaderFirUp::sigBoardEraseStarted, this, &FirmUpHlpr::firmwareEraseStarted);
    connect(m_worker, &ThreaderFirUp::sigBoardEraseFinished, this, &FirmUpHlpr::firmwareEraseFinished);
    connect(m_worker, &ThreaderFirUp::signBoardFlashFinished, this, &FirmUpHlpr::fimwareFlashingCompleted);
    connect(m_worker, &ThreaderFirUp::sigUpdateProgress, this, &FirmUpHlpr::updateProgressFrmUp);
    connect(m_worker, &ThreaderFirUp::sigBoardLeftMidFlash, this, &FirmUpHlpr::boardLeftDuringFlash);
    connect(m_worker, &ThreaderFirUp::sigFlashStoppedUntouched, this, &FirmUpHlpr::flashStoppedUntouched);

    m_eraseTimer.setInterval(kEraseTickMs);
    connect(&m_eraseTimer, &QTimer::timeout, this, &FirmUpHlpr::increaseEraseCount);

    m_downloads = new FileDownloads(this);
    connect(m_downloads, &FileDownloads::fileDownloaded, this, &FirmUpHlpr::fileDownloaded);
    m_parseWatcher = new QFutureWatcher<ParseResult>(this);
    connect(m_parseWatcher, &QFutureWatcherBase::finished, this, &FirmUpHlpr::parseFinished);

    buildFirmwareTables();
    downloadManifest();
}

FirmUpHlpr::~FirmUpHlpr()
{
    // Replies must not call back into a half-destroyed controller.
    delete m_downloads;
    m_downloads = nullptr;
    // The parse writes into the working folder; it ends before we do.
    m_parseWatcher->disconnect(this);
    m_parseWatcher->waitForFinished();
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---------------------------------------------------------------- properties

void FirmUpHlpr::setDownloadingFirmwareList(bool downloading)
{
    if (assignIfChanged(m_downloadingFirmwareList, downloading))
        emit downloadingFirmwareListChanged(downloading);
}

void FirmUpHlpr::setBoardType(const QString &boardType)
{
    if (assignIfChanged(m_boardType, boardType))
        emit boardFound();
}

void FirmUpHlpr::setApmFirmwareNames(const QStringList &names)
{
    if (assignIfChanged(m_apmFirmwareNames, names))
        emit apmFirmwareNamesChanged();
}

void FirmUpHlpr::setApmFirmwareNamesBestIndex(int index)
{
    if (assignIfChanged(m_apmFirmwareNamesBestIndex, index))
        emit apmFirmwareNamesChanged();
}

void FirmUpHlpr::setApmFirmwareUrls(const QStringList &urls)
{
    if (assignIfChanged(m_apmFirmwareUrls, urls))
        emit apmFirmwareNamesChanged();
}

void FirmUpHlpr::setStatusLog(QQuickItem *item)
{
    m_statusLog = item;
    emit notifyStatusLog(item);
}

bool FirmUpHlpr::isParsing() const
{
    return m_parseRunning || m_parseQueued;
}

// ---------------------------------------------------------------- status log

QString FirmUpHlpr::checkEntry(const QString &text)
{
    return QLatin1String(kCheckIcon) + text.toHtmlEscaped();
}

QString FirmUpHlpr::failureEntry(const QString &text)
{
    return QLatin1String(kFailedIcon) + text.toHtmlEscaped();
}

void FirmUpHlpr::appendStatusLog(const QString &text)
{
    if (!m_statusLog)
        return;
    QVariant unused;
    QMetaObject::invokeMethod(m_statusLog, "append", Qt::AutoConnection, Q_RETURN_ARG(QVariant, unused),
                              Q_ARG(QVariant, QVariant(text)));
}

void FirmUpHlpr::cancelWithError(const QString &message)
{
    failWith(message, tr("    Upgrade cancelled"));
}

void FirmUpHlpr::failWith(const QString &message, const QString &outcome)
{
    appendStatusLog(failureEntry(message));
    appendStatusLog(failureEntry(outcome));
    appendStatusLog(QLatin1String(kSeparator));
    // Ended before it is announced: a page may start the next search at once.
    endAttempt();
    emit error();
}

void FirmUpHlpr::setBoardWriting(bool writing)
{
    if (assignIfChanged(m_boardWriting, writing))
        emit boardWritingChanged();
}

void FirmUpHlpr::endAttempt()
{
    s_searchActive = false;
    setBoardWriting(false);
    m_eraseTimer.stop();
    // The attempt is over: a firmware still on its way must not be flashed.
    dropFirmwareDownload();
    // The worker closes the board's connection: its facts name a board that
    // may be unplugged and replaced before the next flash, which therefore
    // waits for the next bootloader to answer with its own.
    m_bootloaderFound = false;
    m_flashPending = false;
    m_worker->cancelWorker();
}

// ---------------------------------------------------------------- invokables

void FirmUpHlpr::startBoardSearch()
{
    m_apmFirmwareNames.clear();
    m_apmFirmwareUrls.clear();
    if (s_searchActive)
        return;
    m_flashPending = false;
    beginSearch();
}

void FirmUpHlpr::beginSearch()
{
    s_searchActive = true;
    m_bootloaderFound = false;
    m_boardNeedsReplug = false;
    m_worker->startFindBoardLoop();
}

void FirmUpHlpr::awaitBoard()
{
    m_flashPending = true;
    // The board of the last flash has booted and left, or an error closed its
    // connection: the request would wait for nothing without a search.
    if (!s_searchActive)
        beginSearch();
    emit waitingForBoard();
}

QString FirmUpHlpr::boardWords() const
{
    const QString name = m_boardType.isEmpty() ? m_boardInfo.description() : m_boardType;
    return m_boardInfo.portName().isEmpty() ? name
                                            : QStringLiteral("%1 (%2)").arg(name, m_boardInfo.portName());
}

void FirmUpHlpr::forgetBoard()
{
    m_boardInfo = GCSerialPortInfo();
    m_foundBoardType = 0;
    m_boardType.clear();
    m_boardNeedsReplug = false;
    emit boardGone();
}

bool FirmUpHlpr::cancel()
{
    // The worker may be at its first write this very instant: the gate
    // decides, so that a "cancelled" is never followed by a written board.
    if (!m_worker->cancelFlash()) {
        appendStatusLog(plainEntry(localText("fwCancelRefused")));
        return false;
    }
    endAttempt();
    return true;
}

void FirmUpHlpr::flash(AutoPilotStackType_t stackType, FirmwareBuildType_t firmwareType,
                       FirmwareVehicleType_t vehicleType)
{
    const FirmwareKey key(stackType, firmwareType, vehicleType);
    if (!m_bootloaderFound) {
        m_pendingFirmwareKey = key;
        m_pendingIsPath = false;
        m_firmwarePath.clear();
        awaitBoard();
        return;
    }
    flashFromFirmwareTable(key);
}

void FirmUpHlpr::flashSingleFirmwareMode(FirmwareBuildType_t firmwareType)
{
    flash(SingleFirmwareMode, firmwareType, DefaultVehicleFirmware);
}

void FirmUpHlpr::flashFromFirmwareTable(const FirmwareKey &key)
{
    const FirmwareTable table = firmwareTableForBoard(m_bootloaderBoardId);
    if (key.firmwareType == CustomFirmware) {
        m_firmwarePath.clear();
        cancelWithError(tr("    Custom firmware selected but no filename given."));
    } else {
        const auto found = table.constFind(key);
        if (found == table.constEnd()) {
            cancelWithError(tr("    Unable to find specified firmware for board type"));
            return;
        }
        m_firmwarePath = found.value();
    }
    if (m_firmwarePath.isEmpty())
        cancelWithError(tr("No firmware file selected"));
    else
        startFirmwareDownload();
}

void FirmUpHlpr::setFirmwareFilePath(const QString &firmwareFlashUrl)
{
    m_firmwarePath = localPathOf(firmwareFlashUrl);
    m_flashPending = false;
}

void FirmUpHlpr::flashFirmwareUrl(const QString &firmwareUrl)
{
    m_firmwarePath = localPathOf(firmwareUrl);
    flashFirmwareUrl();
}

void FirmUpHlpr::flashFirmwareUrl()
{
    if (m_bootloaderFound) {
        startFirmwareDownload();
        return;
    }
    // Carried out with this very path when the bootloader facts arrive.
    m_pendingIsPath = true;
    awaitBoard();
}

void FirmUpHlpr::setSelectedFirmwareBuildType(FirmwareBuildType_t firmwareType)
{
    m_selectedFirmwareBuildType = firmwareType;
    emit selectedFirmwareBuildTypeChanged(firmwareType);
    createSuportedeFirmwareList();
}

void FirmUpHlpr::setSelectedFirmwareBuildType(int firmwareType, int vehicletype, int osTypechibinut)
{
    m_selectedFirmwareBuildType = static_cast<FirmwareBuildType_t>(firmwareType);
    m_selectedVehicleType = vehicletype;
    m_selectedOsType = osTypechibinut;
    emit selectedFirmwareBuildTypeChanged(m_selectedFirmwareBuildType);
    createSuportedeFirmwareList();
}

FirmUpHlpr::FirmwareVehicleType_t FirmUpHlpr::vehicleTypeFromFirmwareSelectionIndex(int index)
{
    if (index < 0 || index >= m_selectableVehicleTypes.size()) {
        qWarning() << "Invalid index, index:count" << index << m_selectableVehicleTypes.size();
        return CopterFirmware;
    }
    return m_selectableVehicleTypes.at(index);
}

QStringList FirmUpHlpr::availableBoardsName() const
{
    QStringList names;
    for (const GCSerialPortInfo &port : GCSerialPortInfo::listPorts()) {
        int type = GCSerialPortInfo::OtherBoard;
        QString name;
        if (port.isFlashable() && port.lookUpBoard(type, name))
            names.append(name);
    }
    return names;
}

// ---------------------------------------------------------------- worker reports

void FirmUpHlpr::setBoardFound(bool firstAttempt, GCSerialPortInfo portInfo, int boardType, QString boardName)
{
    m_boardInfo = portInfo;
    m_foundBoardType = boardType;
    m_boardType = boardName;
    // A flash asked for before the board came is the operator's standing
    // request: it waits for the bootloader facts, which follow this report.
    // The worker opens a board that was plugged in before the search only
    // after it has been plugged in again; the pages say so at once.
    m_boardNeedsReplug = firstAttempt;
    qDebug() << "Board found:" << portInfo.manufacturer() << portInfo.description() << boardType << boardName;
    emit boardFound();
}

void FirmUpHlpr::boardNotFound()
{
    emit noBoardFound();
}

void FirmUpHlpr::boardNotAvailableNow()
{
    if (m_bootloaderFound) {
        // The opened board was unplugged before its flash: the worker closed
        // its connection and looks for the next one; a flash asked from now
        // on, or one still fetching its file, waits for it.
        m_bootloaderFound = false;
        appendStatusLog(plainEntry(localText("fwBoardLeft")));
        if (m_firmwareReply) {
            dropFirmwareDownload();
            m_pendingIsPath = true;
            m_flashPending = true;
            emit waitingForBoard();
        }
    }
    forgetBoard();
}

void FirmUpHlpr::boardLeftDuringFlash(QString detail)
{
    // Not "cancelled": the operator did not stop it, the board went.
    failWith(QStringLiteral("    Error: %1").arg(detail), localText("fwBoardLeftMidFlash"));
    // The header names no board: the one written has gone.
    forgetBoard();
}

void FirmUpHlpr::flashStoppedUntouched()
{
    appendStatusLog(checkEntry(localText("fwNothingWritten")));
    emit flashStoppedBeforeWriting();
}

void FirmUpHlpr::setFoundBoardInfo(int bootloaderVersion, int boardID, int flashSize)
{
    m_bootloaderVersion = bootloaderVersion;
    m_bootloaderBoardId = boardID;
    m_boardFlashSize = flashSize;
    m_bootloaderFound = true;

    // The worker reports the flash in bytes; the label promises kilobytes.
    appendStatusLog(tr("<br><img src='qrc:/assets/statusCheck.png' width='18' height='18'>    Connected to bootloader:"
                       "<br>            Board version: %1<br>            Board ID: %2"
                       "<br>            Board Flash size(KB): %3")
                        .arg(uint(bootloaderVersion))
                        .arg(uint(boardID))
                        .arg(uint(flashSize) / 1024u));

    if (m_flashPending) {
        m_flashPending = false;
        if (m_pendingIsPath)
            startFirmwareDownload();
        else
            flash(m_pendingFirmwareKey.stackType, m_pendingFirmwareKey.firmwareType,
                  m_pendingFirmwareKey.vehicleType);
    } else {
        createSuportedeFirmwareList();
    }
    emit bootloaderFound();
}

void FirmUpHlpr::firmwareUpError(QString errorString)
{
    // Not "cancelled" once the board was being written: nobody stopped it,
    // the board stopped answering, and what it holds is incomplete.
    if (m_boardWriting) {
        failWith(QStringLiteral("    Error: %1").arg(errorString), localText("fwBoardStoppedMidFlash"));
        return;
    }
    cancelWithError(QStringLiteral("    Error: %1").arg(errorString));
}

// A status line ends with one full stop, whether or not the worker gave it one.
static QString sentence(const QString &text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

void FirmUpHlpr::firmwareUpStatus(QString statusString)
{
    appendStatusLog(checkEntry(sentence(statusString)));
    emit status(statusString);
}

void FirmUpHlpr::firmwareUpFailure(QString failureString)
{
    appendStatusLog(failureEntry(sentence(failureString)));
    emit status(failureString);
}

void FirmUpHlpr::firmwareEraseStarted()
{
    setBoardWriting(true);
    m_eraseTickCount = 0;
    m_eraseTimer.start();
}

void FirmUpHlpr::firmwareEraseFinished()
{
    m_eraseTimer.stop();
}

void FirmUpHlpr::fimwareFlashingCompleted()
{
    appendStatusLog(checkEntry(tr("    Upgrade complete")));
    appendStatusLog(QLatin1String(kSeparator));
    m_flashedFile = m_handedFile;
    m_handedFile = {};
    // The worker has rebooted the board into its new firmware and closed the
    // connection: the board has left its bootloader, so the next flash waits
    // for a board to answer again rather than reaching for a closed port.
    endAttempt();
    emit flashComplete();
    forgetBoard();
}

void FirmUpHlpr::_bootloaderSyncFailed()
{
    cancelWithError(QStringLiteral("Unable to sync with bootloader."));
}

// ---------------------------------------------------------------- progress

void FirmUpHlpr::increaseEraseCount()
{
    ++m_eraseTickCount;
    // A slow erase must not push the bar past full: it stays at 100 % until
    // the erase-finished signal stops the timer.
    setProgressValue(double(m_eraseTickCount) * kEraseTickMs / kEraseFullMs);
}

void FirmUpHlpr::updateProgressFrmUp(int curr, int total)
{
    if (total <= 0)
        return;
    setProgressValue(double(curr) / total);
}

void FirmUpHlpr::firmwareDownloadProgress(qlonglong curr, qlonglong total)
{
    if (total <= 0)
        return;
    const double fraction = double(curr) / double(total);
    if (m_downloadBar)
        setBarValue(m_downloadBar, fraction);
    else
        setProgressValue(fraction);
}

void FirmUpHlpr::setProgressValue(double fraction)
{
    setBarValue(m_progressBar, fraction);
}

void FirmUpHlpr::setBarValue(QQuickItem *bar, double fraction)
{
    if (!bar)
        return;
    bar->setProperty("value", float(std::clamp(fraction, 0.0, 1.0)));
}

// ---------------------------------------------------------------- fetch and check

void FirmUpHlpr::startFirmwareDownload()
{
    // A new fetch supersedes one still on its way.
    dropFirmwareDownload();
    if (m_firmwarePath.isEmpty()) {
        appendStatusLog(failureEntry(tr("    Failed to download firmware.")));
        return;
    }
    // A URL is told by its scheme; "http" inside a local path means nothing.
    // A one-letter scheme is a drive letter.
    const QUrl url(m_firmwarePath, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const bool remote = FirmwareServers::isFetchableScheme(scheme);
    if (!remote && scheme.size() > 1) {
        cancelWithError(tr("    Only http and https firmware URLs are fetched: %1").arg(m_firmwarePath));
        return;
    }
    if (!remote) {
        firmwareFileDownloadFinished(QString(), m_firmwarePath, QString());
        return;
    }

    QString name, reason;
    if (!downloadFileName(url, &name, &reason)) {
        cancelWithError(tr("    Firmware URL refused, %1: %2").arg(reason, m_firmwarePath));
        return;
    }
    appendStatusLog(QLatin1String(kCheckIcon) + tr("    Downloading firmware.<br>     Firmware URL: %1")
                                                    .arg(m_firmwarePath.toHtmlEscaped()));
    qDebug() << "Downloading firmware" << url;
    QDir().mkpath(downloadFolder());
    const quint64 generation = m_flashGeneration;
    QNetworkReply *reply = m_downloads->start(
        url, QDir(downloadFolder()).absoluteFilePath(name),
        [this, generation](const QString &remote, const QString &local, const QString &error) {
            if (generation != m_flashGeneration)
                return; // cancelled or superseded meanwhile
            m_firmwareReply = nullptr;
            firmwareFileDownloadFinished(remote, local, error);
        });
    m_firmwareReply = reply;
    // The body of an error page is no progress of the firmware.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 curr, qint64 total) {
        if (FileDownloads::isSuccessStatus(reply))
            firmwareDownloadProgress(curr, total);
    });
}

void FirmUpHlpr::firmwareFileDownloadFinished(QString remoteFile, QString localFile, QString errorMsg)
{
    if (!errorMsg.isEmpty()) {
        cancelWithError(errorMsg);
        return;
    }
    // A file of the operator's was never downloaded: no download to report.
    if (!remoteFile.isEmpty())
        appendStatusLog(checkEntry(tr("    Download firmware completed.")));

    // Taken before the image is read: the record of what went to the board
    // is of these very bytes.
    const FlashedFile handed = FlashedFile::take(localFile, boardWords());
    auto *image = new FirmFileDecoder(this);
    connect(image, &FirmFileDecoder::statusMessage, this, &FirmUpHlpr::firmwareUpStatus);
    // A refused file ends the attempt once, through the failed load below.
    connect(image, &FirmFileDecoder::errorMessage, this, &FirmUpHlpr::firmwareUpFailure);
    // The declared image size is checked against the board before the memory
    // for it is taken.
    if (m_boardFlashSize > 0)
        image->setMaxImageSize(static_cast<quint32>(m_boardFlashSize));
    // A refused file ends before the erase: the board keeps what it held,
    // which the outcome says (the loader's entry above says why).
    if (!image->load(localFile, static_cast<quint32>(m_bootloaderBoardId))) {
        failWith(tr("    Image load failed"), localText("fwFileRefused"));
        return;
    }
    if (!m_bootloaderFound) {
        cancelWithError(tr("    Bootloader not found"));
        return;
    }
    if (m_boardFlashSize != 0 && static_cast<quint32>(m_boardFlashSize) < image->imageSize()) {
        failWith(tr("    Image size of %1 is too large for board flash size %2")
                     .arg(image->imageSize())
                     .arg(static_cast<quint32>(m_boardFlashSize)),
                 localText("fwFileRefused"));
        return;
    }
    m_flashedVersion = image->firmwareVersion();
    // The board is about to be erased: what an earlier flash wrote is no
    // longer on it, nor is the FRAM step of a backup flashed before.
    m_flashedFile = {};
    if (FirmwareUploader::hasInstance()) {
        const QString ended = FirmwareUploader::instance()->boardRewritten(boardWords());
        if (!ended.isEmpty())
            appendStatusLog(failureEntry(QStringLiteral("    ") + ended));
    }
    m_handedFile = handed;
    m_worker->flashImage(image);
}

void FirmUpHlpr::dropFirmwareDownload()
{
    ++m_flashGeneration;
    QNetworkReply *reply = m_firmwareReply.data();
    m_firmwareReply = nullptr;
    if (reply)
        m_downloads->drop(reply);
}

// ---------------------------------------------------------------- catalogues

void FirmUpHlpr::buildFirmwareTables()
{
    if (!m_firmwareTables.value(9).isEmpty())
        return;
    ServerBases bases;
    bases.px4 = FirmwareServers::baseUrl(FirmwareServers::Px4).toString(QUrl::FullyEncoded);
    bases.boardMaker = FirmwareServers::baseUrl(FirmwareServers::BoardMaker).toString(QUrl::FullyEncoded);
    bases.ardupilot = FirmwareServers::baseUrl(FirmwareServers::ArduPilot).toString(QUrl::FullyEncoded);
    m_px4Server = QUrl(bases.px4);
    m_firmwareTables = FirmwareCatalogue::buildFirmwareTables(bases);
}

FirmUpHlpr::FirmwareTable FirmUpHlpr::firmwareTableForBoard(int boardId) const
{
    return FirmwareCatalogue::firmwareTableForBoard(m_firmwareTables, boardId,
                                                    m_px4Server.toString(QUrl::FullyEncoded));
}

void FirmUpHlpr::downloadManifest()
{
    setDownloadingFirmwareList(true);
    const QUrl url = FirmwareServers::url(FirmwareServers::ArduPilot, QStringLiteral("/manifest.json.gz"));
    qDebug() << "Downloading firmware manifest" << url;
    m_downloads->start(url, QDir::current().absoluteFilePath(manifestDownloadName()),
                  [this](const QString &remote, const QString &local, const QString &error) {
                      handleFirmwareInfoFileDownload(remote, local, error);
                  });
}

void FirmUpHlpr::handleFirmwareInfoFileDownload(QString remoteFile, QString localFile, QString errorMsg)
{
    Q_UNUSED(remoteFile);
    const QString problem = errorMsg.isEmpty()
        ? QString()
        : LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("fwListNotDownloaded")).arg(errorMsg.trimmed());
    if (problem != m_firmwareListProblem) {
        m_firmwareListProblem = problem;
        emit firmwareListProblemChanged();
    }
    if (!errorMsg.isEmpty()) {
        // Offline, or the server failed: the kept or embedded copy serves.
        qDebug() << "Firmware manifest not downloaded:" << errorMsg;
        if (m_manifestEntries.isEmpty() && !isParsing())
            loadLocalManifestOnce();
        return;
    }
    // Decoded and parsed on a pool thread; the kept copy is replaced only
    // when the new one parsed.
    ParseJob job;
    job.kind = ParseJob::Downloaded;
    job.gzFile = localFile;
    job.jsonFile = decodedManifestName();
    job.promoteTo = manifestFileName();
    startParse(job);
}

void FirmUpHlpr::loadManifest(const QString &jsonFile, const QString &gzFile)
{
    ParseJob job;
    job.kind = ParseJob::Plain;
    job.jsonFile = jsonFile.isEmpty() ? decodedManifestName() : jsonFile;
    job.gzFile = gzFile;
    startParse(job);
}

void FirmUpHlpr::loadLocalManifestOnce()
{
    if (m_localLoadTried)
        return;
    m_localLoadTried = true;
    ParseJob job;
    job.kind = ParseJob::Local;
    job.gzFile = manifestFileName();
    job.jsonFile = decodedManifestName();
    startParse(job);
}

void FirmUpHlpr::startParse(ParseJob job)
{
    // Paths are fixed now: the job runs while the working folder may change.
    const QDir here = QDir::current();
    if (!job.gzFile.isEmpty())
        job.gzFile = here.absoluteFilePath(job.gzFile);
    job.jsonFile = here.absoluteFilePath(job.jsonFile);
    if (!job.promoteTo.isEmpty())
        job.promoteTo = here.absoluteFilePath(job.promoteTo);
    // One parse at a time (until its result has been taken here, not only
    // until the worker is done); the newest waiting request is the one that runs.
    if (m_parseRunning) {
        m_parseQueued = true;
        m_queuedParse = job;
        return;
    }
    m_parseRunning = true;
    m_runningParse = job;
    const QString embedded = embeddedManifest();
    m_parseWatcher->setFuture(QtConcurrent::run([job, embedded] {
        if (job.kind == ParseJob::Local)
            return parseLocalManifest(job.gzFile, job.jsonFile, embedded);
        return parseManifestFile(job.gzFile, job.jsonFile, job.promoteTo);
    }));
}

void FirmUpHlpr::parseFinished()
{
    ParseResult result = m_parseWatcher->result();
    const ParseJob job = m_runningParse;
    m_parseRunning = false;
    const bool downloaded = (job.kind == ParseJob::Downloaded);
    bool applied = false;
    if (result.ok) {
        // A local copy that comes back after the downloaded manifest is older.
        if (downloaded || !m_haveDownloadedEntries) {
            m_manifestEntries = std::move(result.entries);
            m_haveDownloadedEntries = m_haveDownloadedEntries || downloaded;
            applied = true;
        }
        qDebug() << "Firmware manifest" << result.source << ":" << result.total << "entries,"
                 << m_manifestEntries.size() << "usable," << result.refused << "refused for their URL";
    } else {
        qDebug() << "Firmware manifest not loaded:" << result.error;
        if (downloaded)
            QFile::remove(job.gzFile); // the kept copy stays as it was
    }

    if (m_parseQueued) {
        m_parseQueued = false;
        startParse(m_queuedParse);
    } else if (downloaded && !result.ok && m_manifestEntries.isEmpty()) {
        loadLocalManifestOnce();
    }
    if (applied) {
        if (m_bootloaderFound)
            createSuportedeFirmwareList();
        setDownloadingFirmwareList(false);
    }
    emit manifestParsed(applied, m_manifestEntries.size());
}

bool FirmUpHlpr::inflateGzipFile(const QString &source, const QString &destination)
{
    QString why;
    const bool ok = FirmwareCatalogue::inflateGzipFile(source, destination, &why);
    if (!ok)
        qDebug() << "Inflate of compressed manifest failed" << source << why;
    return ok;
}

bool FirmUpHlpr::isValidJsonFile(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString)
{
    return FirmwareCatalogue::isValidJsonBytes(bytes, jsonDoc, errorString);
}

bool FirmUpHlpr::isValidJsonFile(const QString &fileName, QJsonDocument &jsonDoc, QString &errorString)
{
    return FirmwareCatalogue::isValidJsonFile(fileName, jsonDoc, errorString);
}

void FirmUpHlpr::createSuportedeFirmwareList()
{
    // Without entries the local manifest is read, once; the lists are built
    // again when that parse returns.
    if (m_manifestEntries.isEmpty() && !isParsing())
        loadLocalManifestOnce();
    ChoiceQuery query;
    query.buildType = m_selectedFirmwareBuildType;
    query.chibiOS = (m_selectedOsType == 0);
    query.vehicleType = m_selectedVehicleType;
    query.boardId = m_bootloaderBoardId;
    query.portDescription = m_boardInfo.description();
    const ChoiceLists lists = buildChoiceLists(m_manifestEntries, query, tr("Choose board type"));
    m_apmFirmwareNames = lists.names;
    m_apmFirmwareUrls = lists.urls;
    m_apmFirmwareNamesBestIndex = lists.bestIndex;
    emit apmFirmwareNamesChanged();
}
