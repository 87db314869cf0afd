#include "LogDownloadController.h"

#include "LocalStrings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

#include "AtomicFile.h"
#include "FramePacker.h"
#include "GCSLogEntry.h"
#include "LinkLifetime.h"
#include "LogTransfer.h"
#include "MySerialPort.h"
#include "TESK_COMMANDER.h"
#include "VehicleIds.h"

namespace {
// The station's identity for onboard log requests, and their target: the
// vehicle's system, any component (the autopilot answers).
constexpr uint8_t kOwnSystem = 255;
constexpr uint8_t kOwnComponent = 1;
constexpr uint8_t kTargetComponent = 0;

void sendFrame(QByteArray frame)
{
    MySerialPort::getInstance()->sendMaskedBytes(frame);
}
} // namespace

LogDownloadController *LogDownloadController::s_instance = nullptr;

LogDownloadController *LogDownloadController::instance()
{
    if (!s_instance)
        s_instance = new LogDownloadController();
    return s_instance;
}

QObject *LogDownloadController::qmlSingletonProvider(QQmlEngine *, QJSEngine *)
{
    return instance();
}

LogDownloadController::LogDownloadController(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &LogDownloadController::_processDownload);
    TESK_COMMANDER *commander = TESK_COMMANDER::instance();
    connect(commander, &TESK_COMMANDER::bootLogsinatureReceived, this,
            qOverload<QString, int>(&LogDownloadController::saveBootLogsSignature));
    connect(commander, &TESK_COMMANDER::sinatureReceived, this,
            &LogDownloadController::logFileSignatureReceived);
    _setActiveVehicle();
}

LogDownloadController::~LogDownloadController()
{
    delete m_transfer;
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

QString LogDownloadController::transferFilePath() const
{
    return m_transfer ? m_downloadFolder + m_transfer->fileName : QString();
}

int LogDownloadController::idBase() const
{
    return m_ids.held().isEmpty() ? 0 : m_ids.held().first().id;
}

void LogDownloadController::clearList()
{
    m_ids.clear();
    m_model.removeAll();
}

void LogDownloadController::_setActiveVehicle()
{
    clearList();
    // Unique connections: calling this again must not deliver a message twice.
    MySerialPort *link = MySerialPort::getInstance();
    connect(link, &MySerialPort::logRequestList, this, &LogDownloadController::_logEntry,
            Qt::UniqueConnection);
    connect(link, &MySerialPort::logDataResponce, this, &LogDownloadController::_logData,
            Qt::UniqueConnection);
    connect(link, &MySerialPort::vehicleLinkClosed, this, &LogDownloadController::linkClosed,
            Qt::UniqueConnection);
    connect(link, &MySerialPort::vehicleResumed, this, &LogDownloadController::vehicleResumed,
            Qt::UniqueConnection);
}

void LogDownloadController::linkClosed()
{
    // Nothing more can come: waiting out the re-asks would only delay the
    // verdict, and the list is of a vehicle gone.
    if (m_transfer)
        failTransfer(LinkLifetime::getInstance()->endReason() == LinkLifetime::VehicleSilent
                         ? TransferFailure::VehicleSilent
                         : TransferFailure::LinkClosed);
    else
        setDownloadingLogs(false);
    endListRequest(ListOutcome::Ended);
    clearList();
    // The next vehicle's log 3 is another log: its signature must not join
    // this one's file. Only a vehicle that fell silent and is proven back
    // as itself (vehicleResumed) keeps its saved logs.
    m_resumableLogs = LinkLifetime::getInstance()->endReason() == LinkLifetime::VehicleSilent
                          ? m_savedLogs
                          : QHash<int, QString>();
    m_savedLogs.clear();
    // Only a vehicle that fell silent can come back as itself; any other
    // end (Disconnect, another vehicle, a restart) starts from nothing.
    m_listOnReturn = m_listAsked
                     && LinkLifetime::getInstance()->endReason() == LinkLifetime::VehicleSilent;
    m_listAsked = false;
}

void LogDownloadController::vehicleResumed()
{
    // The same vehicle back: its logs saved before the silence are its own.
    if (!m_resumableLogs.isEmpty())
        m_savedLogs = std::exchange(m_resumableLogs, {});
    if (!std::exchange(m_listOnReturn, false))
        return;
    // A page asked already since it came back; and a vehicle back in the
    // air is not asked for its logs unbidden (the pages refuse it too).
    if (m_listAsked || m_transfer || m_downloadingLogs || MySerialPort::getInstance()->armedFlag() == 1)
        return;
    refresh();
}

// ------------------------------------------------------------------ requests

void LogDownloadController::sendLogRequestList(int start, int end)
{
    qDebug() << "Request log entry list (" << start << "through" << end << ")";
    m_listAsked = true;
    setListOutcome(ListOutcome::Running);
    setRequestingList(true);
    mavlink_log_request_list_t r {};
    r.start = uint16_t(start);
    r.end = uint16_t(end);
    r.target_system = VehicleIds::system();
    r.target_component = kTargetComponent;
    sendFrame(FramePacker::pack(kOwnSystem, kOwnComponent, MAVLINK_MSG_ID_LOG_REQUEST_LIST, r,
                                MAVLINK_MSG_ID_LOG_REQUEST_LIST_MIN_LEN,
                                MAVLINK_MSG_ID_LOG_REQUEST_LIST_LEN,
                                MAVLINK_MSG_ID_LOG_REQUEST_LIST_CRC));
    restartTimer(m_timings.listMs);
}

void LogDownloadController::sendLogRequestData(int logId, quint32 offset, quint32 count,
                                               int retryCount)
{
    const uint16_t wireId = uint16_t(logId);
    qDebug() << "Request log data (id:" << wireId << "offset:" << offset << "size:" << count
             << "retryCount" << retryCount << ")";
    mavlink_log_request_data_t r {};
    r.ofs = offset;
    r.count = count;
    r.id = wireId;
    if (m_transfer)
        ++m_transfer->requestsSent;
    r.target_system = VehicleIds::system();
    r.target_component = kTargetComponent;
    sendFrame(FramePacker::pack(kOwnSystem, kOwnComponent, MAVLINK_MSG_ID_LOG_REQUEST_DATA, r,
                                MAVLINK_MSG_ID_LOG_REQUEST_DATA_MIN_LEN,
                                MAVLINK_MSG_ID_LOG_REQUEST_DATA_LEN,
                                MAVLINK_MSG_ID_LOG_REQUEST_DATA_CRC));
}

void LogDownloadController::sendLogErase()
{
    // Through the link's one writer like every other frame: masked as the
    // vehicle expects, whole under the link lock, on whatever link is open.
    mavlink_log_erase_t r {};
    r.target_system = VehicleIds::system();
    r.target_component = kTargetComponent;
    sendFrame(FramePacker::pack(kOwnSystem, kOwnComponent, MAVLINK_MSG_ID_LOG_ERASE, r,
                                MAVLINK_MSG_ID_LOG_ERASE_MIN_LEN, MAVLINK_MSG_ID_LOG_ERASE_LEN,
                                MAVLINK_MSG_ID_LOG_ERASE_CRC));
}

// ---------------------------------------------------------------------- list

void LogDownloadController::refresh()
{
    // The list is about to lose the entry a running download reports to.
    if (m_transfer || m_downloadingLogs)
        cancel();
    clearList();
    sendLogRequestList(0, 10);
}

void LogDownloadController::eraseAll()
{
    if (m_transfer || m_downloadingLogs)
        cancel();
    sendLogErase();
    clearList();
    sendLogRequestList(0, 10);
}

void LogDownloadController::_logEntry(mavlink_message_t msg)
{
    if (msg.msgid != MAVLINK_MSG_ID_LOG_ENTRY || !VehicleIds::isTakenFrom(msg))
        return;
    if (!m_requestingList)
        return;
    mavlink_log_entry_t e;
    mavlink_msg_log_entry_decode(&msg, &e);
    if (e.num_logs == 0) {
        endListRequest(ListOutcome::Complete);
        return;
    }
    // Only what the list did not hold yet is progress: an answer repeated
    // for ever must not keep the request (and its re-asks) alive.
    // Not only the first answer's count: a vehicle that writes a log while
    // it lists announces one more in a later answer, and that log belongs
    // in the list too.
    bool progress = false;
    if (m_ids.announce(e.num_logs, e.last_log_num)) {
        for (int i = m_model.count(); i < m_ids.count(); ++i)
            m_model.addEntry(new GCSLogEntry(uint(i)));
        progress = true;
    }
    // An empty log (size 0) is a log too: left out, it would be asked for
    // again and again.
    if (m_ids.add({e.id, e.size, e.time_utc})) {
        int row = 0;
        while (m_ids.held().at(row).id != e.id)
            ++row;
        showHeldEntries(row);
        progress = true;
    } else if (m_ids.complete()) {
        qWarning() << "Received log entry beyond the" << m_ids.count() << "announced:" << e.id;
    }
    if (m_ids.complete()) {
        endListRequest(ListOutcome::Complete);
    } else if (progress) {
        m_retries = 0;
        restartTimer(m_timings.progressMs);
    }
}

void LogDownloadController::showHeldEntries(int from)
{
    const QList<LogIdList::Described> &held = m_ids.held();
    for (int row = from; row < held.size() && row < m_model.count(); ++row) {
        const LogIdList::Described &d = held.at(row);
        GCSLogEntry *entry = m_model.get(row);
        entry->setVehicleId(d.id);
        entry->setSize(d.size);
        // time_utc 0 is the vehicle's "not available": no date, not 1970.
        const QDateTime t = d.timeUtc == 0 ? QDateTime()
                                           : QDateTime::fromSecsSinceEpoch(d.timeUtc).toLocalTime();
        entry->setTime(t);
        entry->setFormattedDateTime(t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString());
        entry->setReceived(true);
        entry->setStatus(QStringLiteral("Available"));
    }
}

void LogDownloadController::requestMissingEntries()
{
    if (!m_ids.announced()) {
        endListRequest(ListOutcome::Unanswered);
        return;
    }
    if (m_ids.complete()) {
        endListRequest(ListOutcome::Complete);
        return;
    }
    if (m_retries++ < kMaxListRetries) {
        const QPair<int, int> range = m_ids.nextRequest();
        sendLogRequestList(range.first, range.second);
        return;
    }
    for (int i = 0; i < m_model.count(); ++i)
        if (!m_model.get(i)->received())
            m_model.get(i)->setStatus(QStringLiteral("Error"));
    endListRequest(ListOutcome::Incomplete);
    qWarning() << "Log list incomplete after" << kMaxListRetries << "asks again:" << m_ids.held().size() << "of"
               << m_ids.count() << "logs described";
}

void LogDownloadController::endListRequest()
{
    endListRequest(ListOutcome::Ended);
}

void LogDownloadController::endListRequest(ListOutcome outcome)
{
    m_timer.stop();
    if (m_requestingList)
        setListOutcome(outcome);
    setRequestingList(false);
}

void LogDownloadController::setListOutcome(ListOutcome outcome)
{
    if (m_listOutcome == outcome)
        return;
    m_listOutcome = outcome;
    emit listOutcomeChanged();
}

void LogDownloadController::togleSelected(int indx)
{
    for (int i = 0; i < m_model.count(); ++i)
        m_model.get(i)->setSelected(false);
    if (GCSLogEntry *entry = m_model.get(indx))
        entry->setSelected(true);
}

// ------------------------------------------------------------------ download

void LogDownloadController::download(QString path)
{
    qDebug() << "called from download.......";
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    if (path.isEmpty())
        path = defaultDownloadFolder();
    QDir().mkpath(path);
    downloadToFolder(path);
}

QString LogDownloadController::defaultDownloadFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

void LogDownloadController::downloadToFolder(const QString &path)
{
    endListRequest();
    delete m_transfer;
    m_transfer = nullptr;
    m_downloadFolder = m_savedFolder = path;
    if (m_downloadFolder.isEmpty())
        return;
    if (!m_downloadFolder.endsWith(QDir::separator()) && !m_downloadFolder.endsWith('/'))
        m_downloadFolder += QDir::separator();
    for (int i = 0; i < m_model.count(); ++i)
        if (m_model.get(i)->selected())
            m_model.get(i)->setStatus(QStringLiteral("Waiting"));
    m_transferFailure = TransferFailure::None;
    m_lastGrew = false;
    setDownloadingLogs(true);
    startNextLog();
}

void LogDownloadController::startNextLog()
{
    m_timer.stop();
    if (openNextDownload()) {
        // An empty log has nothing to ask for: its file is complete as it is.
        if (m_transfer->binMap.isEmpty()) {
            finishTransfer();
            return;
        }
        // Each log has its own stall count: one the list or the last log
        // left would end this one before it was ever asked again.
        m_retries = 0;
        sendLogRequestData(int(m_transfer->logId), 0, quint32(m_transfer->binMap.size()) * kBinSize, 0);
        restartTimer(m_timings.progressMs);
        return;
    }
    releaseSelection(false);
    setDownloadingLogs(false);
}

GCSLogEntry *LogDownloadController::nextSelectedEntry() const
{
    for (int i = 0; i < m_model.count(); ++i)
        if (m_model.get(i)->selected())
            return m_model.get(i);
    return nullptr;
}

bool LogDownloadController::openNextDownload()
{
    delete m_transfer;
    m_transfer = nullptr;
    GCSLogEntry *entry = nextSelectedEntry();
    if (!entry)
        return false;
    entry->setSelected(false);
    emit selectionChanged();

    auto *t = new LogTransfer;
    t->logId = entry->vehicleId();
    t->size = t->listedSize = entry->size();
    t->entry = entry;
    t->fileName = QString::number(entry->id() + 1) + QStringLiteral("_LogFile.bin");
    const QString path = m_downloadFolder + t->fileName;
    // Written beside the final name and named when complete, never over an
    // earlier file: log numbers start again at 1 after every erase, so the
    // same name may hold another vehicle's log. The name is free for its
    // signature too, so no earlier signature stands beside a new log.
    t->file.reset(new KeptFile(path, {QString::fromLatin1(kSignatureSuffix)}));
    if (!entry->received()) {
        // Nothing says how big it is: there is nothing to ask for.
        qWarning() << "Failed to create log file:" << t->fileName << "(size unknown)";
        entry->setStatus(QStringLiteral("Error"));
        m_transferFailure = TransferFailure::FileError;
        m_failedFile = path;
        delete t;
        return false;
    }
    if (!t->file->open(QIODevice::WriteOnly)) {
        qWarning() << "Failed to create log file:" << t->fileName;
        entry->setStatus(QStringLiteral("Error"));
        m_transferFailure = TransferFailure::FileError;
        m_failedFile = path;
        delete t;
        return false;
    }
    m_transfer = t;
    t->chunkIndex = 0;
    resizeChunk();
    t->elapsed.start();
    t->rate.start(0);
    return true;
}

int LogDownloadController::binsInChunk(quint32 chunk) const
{
    if (!m_transfer)
        return 0;
    const qint64 remaining = qint64(m_transfer->size) - qint64(chunk) * kChunkSize;
    if (remaining <= 0)
        return 0;
    return int(qMin<qint64>((remaining + kBinSize - 1) / kBinSize, kBinsPerChunk));
}

bool LogDownloadController::chunkFilled() const
{
    return m_transfer && m_transfer->binMap.count(true) == m_transfer->binMap.size();
}

bool LogDownloadController::lastChunkFilled() const
{
    if (!chunkFilled())
        return false;
    return (quint64(m_transfer->chunkIndex) + 1) * kChunkSize >= m_transfer->size;
}

void LogDownloadController::nextChunk()
{
    m_transfer->chunkIndex += 1;
    m_transfer->binLengths.clear();
    resizeChunk();
}

int LogDownloadController::expectedBinLength(int bin) const
{
    const qint64 start = qint64(m_transfer->chunkIndex) * kChunkSize + qint64(bin) * kBinSize;
    return int(qBound<qint64>(0, qint64(m_transfer->size) - start, kBinSize));
}

void LogDownloadController::resizeChunk()
{
    LogTransfer *t = m_transfer;
    const int bins = binsInChunk(t->chunkIndex);
    t->binLengths.resize(bins);
    t->binMap = QBitArray(bins);
    for (int bin = 0; bin < bins; ++bin)
        if (t->binLengths.at(bin) >= expectedBinLength(bin))
            t->binMap.setBit(bin);
}

void LogDownloadController::_logData(mavlink_message_t msg)
{
    if (msg.msgid != MAVLINK_MSG_ID_LOG_DATA || !VehicleIds::isTakenFrom(msg))
        return;
    if (!m_transfer || !m_transfer->entry)
        return;
    mavlink_log_data_t d;
    mavlink_msg_log_data_decode(&msg, &d);
    LogTransfer *t = m_transfer;
    GCSLogEntry *entry = t->entry;
    if (d.id != uint16_t(t->logId)) {
        qWarning() << "Received log data for wrong log";
        return;
    }
    // The data field holds 90 bytes: a larger count would copy what lies
    // beyond it.
    if (d.count > kBinSize) {
        qWarning() << "Ignored log data with a count above" << kBinSize << ":" << d.count;
        return;
    }
    if (d.count == 0) {
        endOfLogAt(d.ofs);
        return;
    }
    if (d.ofs % kBinSize != 0) {
        qWarning() << "Ignored misaligned incoming packet @" << d.ofs;
        return;
    }
    if (d.ofs > t->size) {
        qWarning() << "Received log offset greater than expected";
        entry->setStatus(QStringLiteral("Error"));
        return;
    }
    // Bytes past the log's end would grow the file beyond what the vehicle
    // said it holds. A vehicle still writing the log sends its last listed
    // bin whole: its bytes up to the listed end are kept aside, and taken if
    // no frame of the listed length comes before the next ask.
    if (quint64(d.ofs) + d.count > t->size) {
        qWarning() << "Log data past the end of the log @" << d.ofs << "count" << d.count;
        if (quint64(d.ofs) + kBinSize >= t->size && d.ofs < t->size && d.ofs % kBinSize == 0) {
            t->pastEndBytes = QByteArray(reinterpret_cast<const char *>(d.data), int(t->size - d.ofs));
            t->pastEndOffset = d.ofs;
        }
        return;
    }
    if (d.ofs / kChunkSize != t->chunkIndex) {
        qWarning() << "Ignored packet for out of order chunk actual:expected" << d.ofs / kChunkSize
                   << t->chunkIndex;
        return;
    }
    const int bin = int((d.ofs % kChunkSize) / kBinSize);
    if (bin >= t->binLengths.size()) {
        qWarning() << "Out of range bin received";
        return;
    }
    t->framesSinceProgress = true;
    // Bytes already held are no news: a vehicle that sends the same bin
    // again and again must not keep the download alive.
    const int held = t->binLengths.at(bin);
    if (d.count <= held) {
        // The same short frame again, asked for its bin and beyond, with no
        // byte after it: the vehicle holds no more (ArduPilot answers a
        // request past the end so, without a count 0). The log ends there,
        // as at a count 0.
        if (d.count == held && held < expectedBinLength(bin) && quint64(d.ofs) + d.count >= t->heldEnd
            && t->shortFrameRequests >= 0 && t->requestsSent > t->shortFrameRequests)
            endOfLogAt(d.ofs + d.count);
        return;
    }
    if (t->file->pos() != qint64(d.ofs) && !t->file->seek(d.ofs)) {
        qWarning() << "Error while seeking log file offset";
        failTransfer(TransferFailure::FileError);
        return;
    }
    if (t->file->write(reinterpret_cast<const char *>(d.data), d.count) != d.count) {
        qWarning() << "Error while writing log file chunk";
        failTransfer(TransferFailure::FileError);
        return;
    }
    t->binLengths[bin] = d.count;
    t->heldEnd = qMax<quint64>(t->heldEnd, quint64(d.ofs) + d.count);
    t->bytesWritten += d.count - held;
    t->rate.add(t->elapsed.elapsed(), d.count - held);
    updateTransferRate();
    // A short frame holds part of its bin: the rest is asked for again.
    if (d.count < expectedBinLength(bin)) {
        t->shortFrameRequests = t->requestsSent;
        return;
    }
    // Marked only now that all its bytes are in the file.
    t->binMap.setBit(bin);
    progressMade();
    advance(bin);
}

void LogDownloadController::endOfLogAt(quint32 ofs)
{
    LogTransfer *t = m_transfer;
    t->framesSinceProgress = true;
    if (ofs >= t->size)
        return;  // the end where the list put it (or beyond it): nothing changes
    // The vehicle has already sent bytes at or past this end: it cannot end
    // there.
    if (ofs < t->heldEnd) {
        qWarning() << "Ignored an end of log @" << ofs << "before data received up to" << t->heldEnd;
        return;
    }
    qWarning() << "The vehicle ended log" << t->logId << "at" << ofs << "bytes; the list said" << t->size;
    t->size = ofs;
    if (t->entry)
        t->entry->setSize(ofs);
    resizeChunk();
    progressMade();
    advance(-1);
}

void LogDownloadController::progressMade()
{
    m_transfer->framesSinceProgress = false;
    m_retries = 0;
    restartTimer(m_timings.progressMs);
}

void LogDownloadController::advance(int bin)
{
    LogTransfer *t = m_transfer;
    if (lastChunkFilled()) {
        finishTransfer();
    } else if (chunkFilled()) {
        nextChunk();
        sendLogRequestData(int(t->logId), t->chunkIndex * kChunkSize,
                           quint32(t->binMap.size()) * kBinSize, 0);
    } else if (bin >= 0 && bin + 1 < t->binMap.size() && t->binMap.testBit(bin + 1)) {
        requestMissingData();
    }
}

void LogDownloadController::finishTransfer()
{
    LogTransfer *t = m_transfer;
    if (!t->file->flush() || !t->file->commit()) {
        qWarning() << "Error while writing log file chunk:" << t->file->errorString();
        failTransfer(TransferFailure::FileError);
        return;
    }
    m_lastListedSize = t->listedSize;
    m_lastSize = t->size;
    t->fileName = QFileInfo(t->file->path()).fileName();
    m_lastSavedFile = QDir::cleanPath(t->file->path());
    m_savedLogs.insert(t->entry ? t->entry->id() + 1 : int(t->logId), m_lastSavedFile);
    m_lastGrew = t->grewOnVehicle;
    if (t->entry)
        t->entry->setStatus(QStringLiteral("Downloaded"));
    emit logdownloadcomplete();
    startNextLog();
}

void LogDownloadController::failTransfer(TransferFailure why)
{
    m_transferFailure = why;
    if (m_transfer)
        m_failedFile = m_downloadFolder + m_transfer->fileName;
    if (m_transfer && m_transfer->entry)
        m_transfer->entry->setStatus(QStringLiteral("Error"));
    // Dropped uncommitted: the temporary file goes, an earlier copy stays.
    delete m_transfer;
    m_transfer = nullptr;
    m_timer.stop();
    releaseSelection(false);
    setDownloadingLogs(false);
}

void LogDownloadController::requestMissingData()
{
    if (!m_transfer)
        return;
    if (takePastEndBytes())
        return;
    if (lastChunkFilled()) {
        finishTransfer();
        return;
    }
    if (chunkFilled())
        nextChunk();
    m_retries += 1;
    if (m_retries > m_timings.stallRetries) {
        qWarning() << "Log download stalled: nothing new after" << m_timings.stallRetries << "requests; the log failed";
        failTransfer(m_transfer->framesSinceProgress ? TransferFailure::NothingNew : TransferFailure::Stalled);
        return;
    }
    updateTransferRate();
    LogTransfer *t = m_transfer;
    const int bits = t->binMap.size();
    int s = 0;
    while (s < bits && t->binMap.testBit(s))
        ++s;
    int e = s;
    while (e < bits && !t->binMap.testBit(e))
        ++e;
    if (bits == 0)
        s = e = 0;
    sendLogRequestData(int(t->logId), t->chunkIndex * kChunkSize + quint32(s) * kBinSize,
                       quint32(e - s) * kBinSize, m_retries);
}

bool LogDownloadController::takePastEndBytes()
{
    LogTransfer *t = m_transfer;
    if (t->pastEndBytes.isEmpty() || t->pastEndOffset / kChunkSize != t->chunkIndex)
        return false;
    const QByteArray bytes = t->pastEndBytes;
    t->pastEndBytes.clear();
    const int bin = int((t->pastEndOffset % kChunkSize) / kBinSize);
    if (bin >= t->binMap.size() || t->binMap.testBit(bin) || bytes.size() != expectedBinLength(bin))
        return false;
    if (!t->file->seek(t->pastEndOffset) || t->file->write(bytes) != bytes.size()) {
        failTransfer(TransferFailure::FileError);
        return true;
    }
    t->bytesWritten += quint32(bytes.size() - t->binLengths.at(bin));
    t->binLengths[bin] = quint8(bytes.size());
    t->heldEnd = qMax<quint64>(t->heldEnd, quint64(t->pastEndOffset) + quint64(bytes.size()));
    t->binMap.setBit(bin);
    t->grewOnVehicle = true;
    qWarning() << "Log" << t->logId << "grew on the vehicle after the list: kept to its listed" << t->size << "bytes";
    progressMade();
    advance(bin);
    return true;
}

void LogDownloadController::updateTransferRate()
{
    LogTransfer *t = m_transfer;
    if (!t)
        return;
    // The status changes at most every few frames; the rate counts them all.
    const qint64 now = t->elapsed.elapsed();
    if (t->statusAtMs >= 0 && now - t->statusAtMs <= 16)
        return;
    t->statusAtMs = now;
    if (t->entry)
        t->entry->setStatus(QStringLiteral("%1 (%2/s)")
                                .arg(GCSLogEntry::formatByteSize(t->bytesWritten),
                                     GCSLogEntry::formatByteSize(quint64(t->rate.bytesPerSecond(now)))));
}

void LogDownloadController::cancel()
{
    endListRequest();
    if (m_transfer) {
        if (m_transfer->entry)
            m_transfer->entry->setStatus(QStringLiteral("Canceled"));
        delete m_transfer;
        m_transfer = nullptr;
    }
    releaseSelection(true);
    setDownloadingLogs(false);
}

void LogDownloadController::releaseSelection(bool cancelled)
{
    for (int i = 0; i < m_model.count(); ++i) {
        GCSLogEntry *entry = m_model.get(i);
        if (!entry->selected())
            continue;
        entry->setSelected(true);
        if (cancelled)
            entry->setStatus(QStringLiteral("Available"));
    }
    emit selectionChanged();
}

void LogDownloadController::_processDownload()
{
    // The wait counts the vehicle's time only: the station's own stalls
    // since it began are taken off (the answer may wait unread behind
    // them), and what is left of it runs on. Bounded all the same: each run
    // of the loop between stalls counts.
    const qint64 stalls = MySerialPort::getInstance()->stationLateMs() - m_lateAtTimer;
    const qint64 vehicleMs = m_timerClock.elapsed() - stalls;
    if (stalls > LoopLateness::kJitterMs && vehicleMs < m_timerMs) {
        m_timer.start(int(m_timerMs - vehicleMs));
        return;
    }
    // The repeating wait's next period starts now.
    m_lateAtTimer = MySerialPort::getInstance()->stationLateMs();
    m_timerClock.start();
    if (m_timer.interval() != m_timerMs)
        m_timer.start(m_timerMs);
    if (m_requestingList)
        requestMissingEntries();
    else if (m_downloadingLogs)
        requestMissingData();
}

void LogDownloadController::setRequestingList(bool on)
{
    if (m_requestingList == on)
        return;
    m_requestingList = on;
    emit requestingListChanged();
}

void LogDownloadController::setDownloadingLogs(bool on)
{
    if (m_downloadingLogs == on)
        return;
    m_downloadingLogs = on;
    emit downloadingLogsChanged();
}

void LogDownloadController::restartTimer(int ms)
{
    m_timerMs = ms;
    m_lateAtTimer = MySerialPort::getInstance()->stationLateMs();
    m_timerClock.start();
    m_timer.start(ms);
}

QString LogDownloadController::logSavedDirectory() const
{
    return m_savedFolder;
}

// ---------------------------------------------------------------- signatures

void LogDownloadController::signature(int index)
{
    TESK_COMMANDER::instance()->requestLogSignature(index + 1, 0);
}

void LogDownloadController::bootLogSignature(int index)
{
    TESK_COMMANDER::instance()->requestBootLogSignature(index + 1, 0);
}

QString LogDownloadController::signatureFolder()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

QString LogDownloadController::storeSignature(const QString &fileName, const QString &signature,
                                              const QString &logPath)
{
    const QByteArray bytes = signature.toUtf8();
    // The log this run saved, if it is still where it was put.
    const bool logThere = !logPath.isEmpty() && QFileInfo(logPath).isFile();
    QString path;
    // Beside its own log, under the log's name, when that name holds no
    // signature yet.
    if (logThere) {
        const QString beside = KeptFile::withSuffix(logPath, QString::fromLatin1(kSignatureSuffix));
        if (!QFileInfo::exists(beside) && !QFileInfo(beside).isSymLink())
            path = writeKeptFile(beside, bytes);
        if (!path.isEmpty() && path != beside) {
            // Another program took the name in the meantime: this copy is
            // the station's own and goes; the signature takes a name of its
            // own below, away from any log.
            QFile::remove(path);
            path.clear();
        }
    }
    if (path.isEmpty()) {
        const QString folder = logThere ? QFileInfo(logPath).absolutePath() : signatureFolder();
        QDir().mkpath(folder);
        // A name free for a log too: the signature never stands beside a
        // log it does not sign.
        path = writeKeptFile(folder + QLatin1Char('/') + fileName, bytes, {QStringLiteral(".bin")});
    }
    if (path.isEmpty())
        qWarning() << "Could not write the signature file" << fileName;
    return path;
}

void LogDownloadController::logFileSignatureReceived(QString signature, int fileId)
{
    QString text = signature;
    if (fileId > 0) {
        const QString path = storeSignature(QString::number(fileId) + QStringLiteral("_LogFile.sig"),
                                            signature, m_savedLogs.value(fileId));
        if (!path.isEmpty())
            text += QStringLiteral("\nFile save at : ") + path;
    }
    emit sinatureReceived(text);
}

void LogDownloadController::saveBootLogsSignature(QString signature, int fileId)
{
    QString text = signature;
    // A failed signature (id -1) is passed on without a file, as for logs.
    if (fileId >= 0) {
        const QString path = storeSignature(QStringLiteral("BootLogs_File.sig"), signature);
        if (!path.isEmpty())
            text += QStringLiteral("\nFile save at : ") + path;
    }
    emit bootLogsinatureReceived(text);
}

QString LogDownloadController::transferNoteText() const
{
    if (!m_lastGrew)
        return QString();
    return LocalStrings::getInstance()
        ->getLocalTextValue(QStringLiteral("logDownloadGrew"))
        .arg(GCSLogEntry::formatByteSize(m_lastSize));
}

QString LogDownloadController::transferFailureText() const
{
    const auto text = [](const char *key) { return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)); };
    const QString stallWait = QString::number(m_timings.progressMs * m_timings.stallRetries / 1000.0, 'g', 3)
        + QStringLiteral(" s");
    switch (m_transferFailure) {
    case TransferFailure::Stalled:
        return text("logDownloadNoData").arg(stallWait);
    case TransferFailure::NothingNew:
        return text("logDownloadNothingNew").arg(stallWait);
    case TransferFailure::FileError:
        return text("logDownloadCannotWrite").arg(QDir::toNativeSeparators(m_failedFile));
    case TransferFailure::LinkClosed:
        return text("logDownloadLinkLost");
    case TransferFailure::VehicleSilent:
        return text("logDownloadVehicleStopped");
    case TransferFailure::None:
        break;
    }
    return QString();
}
