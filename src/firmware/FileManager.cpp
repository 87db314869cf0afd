#include "FileManager.h"

#include "AtomicFile.h"
#include "FramePacker.h"
#include "LocalStrings.h"

#include <QDebug>
#include <QFileInfo>

#include <cstring>

FileManager *FileManager::s_instance = nullptr;

QStringList entryNames(const QList<FileDetails> &entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const FileDetails &e : entries)
        names.append(e.name);
    return names;
}

FileManager *FileManager::instance()
{
    if (!s_instance)
        s_instance = new FileManager();
    return s_instance;
}

FileManager::FileManager(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<FileDetails>();
    m_ackTimer.setInterval(100);
    connect(&m_ackTimer, &QTimer::timeout, this, &FileManager::ackTimeout);
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleLinkClosed, this, &FileManager::linkClosed);
    connect(MySerialPort::getInstance(), &MySerialPort::fileRequestDropped, this, &FileManager::requestDropped);
}

void FileManager::linkClosed()
{
    endInWords(QString(), true);
}

void FileManager::requestDropped(const QString &words)
{
    endInWords(words, false);
}

void FileManager::endInWords(const QString &given, bool linkWords)
{
    m_ackTimer.stop();
    m_ackHeldForProof = false;
    const FtpOperation was = m_operation;
    if (was == Idle)
        return;
    // Nothing more can be asked or answered on a closed link (not even a
    // session reset): the transfer ends here, in words that say so rather
    // than waiting out the acknowledgement for a timeout.
    dropTransferState();
    m_uploadData.clear();
    m_uploadSize = 0;
    LocalStrings *strings = LocalStrings::getInstance();
    QString words = given;
    if (linkWords) {
        if (was >= OpeningForRead && was <= BurstReading)
            words = strings->getLocalTextValue(QStringLiteral("ftpLinkClosedDownload")).arg(m_downloadName);
        else if (was == CreatingFile || was == Writing)
            words = strings->getLocalTextValue(QStringLiteral("ftpLinkClosedUpload")).arg(m_uploadName);
        else if (was == CheckingFramSize || was == CheckingFramCrc)
            words = strings->getLocalTextValue(QStringLiteral("framProofLinkClosed"));
        else
            words = strings->getLocalTextValue(QStringLiteral("ftpLinkClosed"));
    }
    reportError(words);
    if (was == CheckingFramSize || was == CheckingFramCrc)
        endFramProof(false, words);
}

FileManager::~FileManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString FileManager::nakText(uint8_t code)
{
    switch (code) {
    case 0: return QStringLiteral("no error");
    case 1: return QStringLiteral("unknown error");
    case 2: return QStringLiteral("command failed");
    case 3: return QStringLiteral("invalid data size");
    case 4: return QStringLiteral("invalid session");
    case 5: return QStringLiteral("no sessions available");
    case 6: return QStringLiteral("read beyond end of file");
    case 7: return QStringLiteral("unknown command");
    case 8: return QStringLiteral("File already exists on target");
    case 9: return QStringLiteral("File is write protected");
    case 10: return QStringLiteral("File not found");
    default: return QStringLiteral("unknown error code");
    }
}

void FileManager::reportError(const QString &text)
{
    qDebug() << "FTP:" << text;
    // A backup's piece that failed ends the backup (the words are these).
    if (m_backupStep >= 0)
        endBackupRun();
    emit commandError(text);
    m_lastErrorText = text;
    emit nakErrorReceived();
}

void FileManager::putPath(FtpRequest &request, const QString &path)
{
    // One byte per UTF-16 unit; a unit above 255 ends the path.
    int n = 0;
    for (; n < path.size() && n < kDataSize; ++n) {
        const ushort u = path.at(n).unicode();
        if (u > 255 || u == 0)
            break;
        request.data[n] = static_cast<uint8_t>(u);
    }
    request.size = static_cast<uint8_t>(n);
}

void FileManager::packAndSend(const FtpRequest &request)
{
    mavlink_file_transfer_protocol_t msg {};
    // Requests go to every system and component: the vehicle answers its own.
    msg.target_network = 0;
    msg.target_system = 0;
    msg.target_component = 0;
    std::memcpy(msg.payload, &request, sizeof(request));
    MySerialPort *link = MySerialPort::getInstance();
    QByteArray frame = SK_PACK(MySerialPort::getMavlinkSystemIDValue(),
                               link->getMavlinkComponentID(), FILE_TRANSFER_PROTOCOL, msg);
    link->sendMaskedBytes(frame);
}

void FileManager::sendRequest(FtpRequest &request)
{
    m_resendCount = 0;
    m_ackHeldForProof = false;
    m_ackTimer.start();
    request.seqNumber = static_cast<uint16_t>(m_lastRequest.seqNumber + 1);
    FtpRequest kept {};
    std::memcpy(&kept, &request, kHeaderSize + request.size);
    m_lastRequest = kept;
    packAndSend(request);
}

void FileManager::sendListDirectory()
{
    FtpRequest r {};
    r.session = 0;
    r.opcode = kCmdListDirectory;
    r.offset = m_listingIndex;
    putPath(r, m_listingPath);
    sendRequest(r);
}

void FileManager::sendResetSessions()
{
    FtpRequest r {};
    r.opcode = kCmdResetSessions;
    sendRequest(r);
}

void FileManager::sendRead(uint8_t opcode, uint32_t offset)
{
    // Every read asks for a whole block: a server that honours the size
    // field would answer a read of 0 bytes with nothing, and never advance.
    FtpRequest r {};
    r.session = m_sessionId;
    r.opcode = opcode;
    r.size = kDataSize;
    r.offset = offset;
    sendRequest(r);
}

// ---------------------------------------------------------------------------
// Operations

void FileManager::listDirectory(const QString &dirPath)
{
    if (m_operation != Idle) {
        reportError(QStringLiteral("Command not sent. Waiting for previous command to complete."));
        return;
    }
    m_listingPath = dirPath;
    m_operation = Listing;
    m_listingIndex = 0;
    // The entries are those of this listing only: a folder seen on another
    // vehicle (or an earlier connection) must not count as present.
    m_fileEntries.clear();
    sendListDirectory();
}

void FileManager::createDirectory(const QString &dirPath)
{
    if (m_operation != Idle) {
        reportError(QStringLiteral("UAS File manager busy. Try again later"));
        return;
    }
    m_operation = CreatingDirectory;
    FtpRequest r {};
    r.opcode = kCmdCreateDirectory;
    putPath(r, dirPath);
    sendRequest(r);
}

bool FileManager::download(const QString &vehiclePath, const QDir &localFolder, bool plainRead, LocalCopy copy)
{
    if (vehiclePath.isEmpty())
        return false;
    // Both forms check: two downloads sharing one buffer would mix their bytes.
    if (m_operation != Idle) {
        reportError(QStringLiteral("Command not sent. Waiting for previous command to complete."));
        return false;
    }
    const QString name = vehiclePath.mid(vehiclePath.lastIndexOf(QLatin1Char('/')) + 1);
    // The name comes from the vehicle's side of the transfer: it must name a
    // file inside the local folder, not the folder or its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        reportError(QStringLiteral("Download: no usable local file name in (%1)").arg(vehiclePath));
        return false;
    }
    m_downloadFolder = QDir(localFolder.absolutePath());
    m_downloadName = name;
    m_downloadCopy = copy;
    // A stop meant for an earlier download must not end this one.
    m_stopRequested = false;
    m_receivedData.clear();
    m_gaps.clear();
    m_gapBytes = 0;
    m_fillingGaps = false;
    m_operation = plainRead ? OpeningForRead : OpeningForBurst;
    FtpRequest r {};
    r.opcode = kCmdOpenFileRO;
    putPath(r, vehiclePath);
    sendRequest(r);
    return true;
}

bool FileManager::upload(const QString &vehicleFolder, const QFileInfo &localFile)
{
    if (m_operation != Idle) {
        reportError(QStringLiteral("UAS File manager busy. Try again later"));
        return false;
    }
    if (!localFile.isReadable()) {
        reportError(QStringLiteral("File (%1) is not readable for upload").arg(localFile.path()));
        return false;
    }
    QFile file(localFile.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        reportError(QStringLiteral("Unable to open local file for upload (%1)").arg(localFile.absoluteFilePath()));
        return false;
    }
    m_uploadData = file.readAll();
    m_uploadSize = static_cast<uint32_t>(m_uploadData.size());
    if (m_uploadData.isEmpty()) {
        reportError(QStringLiteral("Unable to read data from local file (%1)").arg(localFile.absoluteFilePath()));
        return false;
    }
    m_operation = CreatingFile;
    m_uploadName = localFile.fileName();
    FtpRequest r {};
    r.opcode = kCmdCreateFile;
    putPath(r, vehicleFolder + QLatin1Char('/') + localFile.fileName());
    sendRequest(r);
    return true;
}

void FileManager::cancelFileUploading()
{
    m_operation = Idle;
    m_uploadData.clear();
    m_uploadSize = 0;
    sendResetSessions();
}

void FileManager::requestStopDownload()
{
    if (m_operation >= OpeningForRead && m_operation <= BurstReading)
        m_stopRequested = true;
}

// ---------------------------------------------------------------------------
// Replies

void FileManager::receiveMessage(mavlink_message_t message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)
        return;
    mavlink_file_transfer_protocol_t ftp;
    mavlink_msg_file_transfer_protocol_decode(&message, &ftp);
    // Another station on the same vehicle gets its own replies: only those
    // addressed to us (or to everyone) belong to our requests.
    if (ftp.target_system != 0 && ftp.target_system != MySerialPort::getMavlinkSystemIDValue())
        return;
    FtpRequest reply;
    std::memcpy(&reply, ftp.payload, sizeof(reply));
    if (reply.size > kDataSize)
        reply.size = kDataSize;

    const uint16_t last = m_lastRequest.seqNumber;
    const uint16_t in = reply.seqNumber;
    if (static_cast<uint16_t>(last - in) <= 32766)
        return; // old or duplicate
    // A reply answers the last request or none: a late packet of a burst
    // given up, say, must not take the number meant for what followed it.
    // (An unknown opcode is reported below, whatever it claims to answer.)
    const bool known = reply.opcode == kRspAck || reply.opcode == kRspNak;
    if (known && reply.reqOpcode != m_lastRequest.opcode)
        return;
    m_ackTimer.stop();
    if (in != static_cast<uint16_t>(last + 1) && m_operation != BurstReading) {
        // Burst packets come unasked and may skip numbers; nothing else may.
        abandon(false);
        reportError(QStringLiteral("Bad sequence number on received message: expected(%1) received(%2)")
                        .arg(static_cast<uint16_t>(last + 1))
                        .arg(in));
        return;
    }
    m_lastRequest.seqNumber = in;

    if (reply.opcode == kRspAck) {
        handleAck(reply);
        return;
    }
    if (reply.opcode == kRspNak) {
        handleNak(reply);
        return;
    }
    // Nothing more can be expected of this exchange: free the client and
    // the vehicle's sessions rather than refuse everything as busy.
    abandon(true);
    reportError(QStringLiteral("Unknown opcode returned from server: %1").arg(reply.opcode));
}

void FileManager::abandon(bool resetOtherwise)
{
    switch (m_operation) {
    case OpeningForRead:
    case OpeningForBurst:
    case CreatingFile:
        m_operation = Idle;
        sendResetSessions();
        break;
    case Reading:
    case BurstReading:
        closeDownloadFailed();
        break;
    case Writing:
        closeUpload(false);
        break;
    default:
        m_operation = Idle;
        if (resetOtherwise)
            sendResetSessions();
        break;
    }
}

void FileManager::handleAck(const FtpRequest &reply)
{
    if (m_operation == CheckingFramSize || m_operation == CheckingFramCrc) {
        handleFramCheckReply(reply);
        return;
    }
    switch (reply.reqOpcode) {
    case kCmdListDirectory:
        handleListReply(reply);
        break;
    case kCmdOpenFileRO:
        handleOpenReply(reply);
        break;
    case kCmdReadFile:
        handleDataReply(reply, false);
        break;
    case kCmdBurstReadFile:
        handleDataReply(reply, true);
        break;
    case kCmdCreateFile:
        handleCreateReply(reply);
        break;
    case kCmdWriteFile:
        handleWriteReply(reply);
        break;
    default:
        m_operation = Idle;
        break;
    }
}

void FileManager::handleNak(const FtpRequest &reply)
{
    const uint8_t code = reply.data[0];
    const uint8_t req = reply.reqOpcode;
    if (m_operation == CheckingFramSize || m_operation == CheckingFramCrc) {
        // No FRAM file on the card, or one the card cannot read back:
        // nothing proves it, nothing is sent.
        m_operation = Idle;
        sendResetSessions();
        LocalStrings *strings = LocalStrings::getInstance();
        endFramProof(false, code == kErrFileNotFound
                                ? strings->getLocalTextValue(QStringLiteral("framNotOnCard"))
                                : strings->getLocalTextValue(QStringLiteral("framProofFailed")).arg(nakText(code)));
        return;
    }
    const bool read = req == kCmdReadFile || req == kCmdBurstReadFile;
    if (req == kCmdListDirectory && code == kErrEOF) {
        m_operation = Idle;
        emit listCommandComplete();
        return;
    }
    if (read && code == kErrEOF) {
        if (m_fillingGaps) {
            // A block inside the announced size is missing: the file shrank
            // or the size was wrong. Asking again would meet the same end.
            const uint32_t at = m_readOffset;
            closeDownloadFailed();
            reportError(QStringLiteral("Download: the file ended at offset %1, before its announced size (%2)")
                            .arg(at)
                            .arg(m_remoteFileSize));
            return;
        }
        downloadEnded();
        return;
    }
    if (req == kCmdCreateFile) {
        m_operation = Idle;
        m_uploadData.clear();
        m_uploadSize = 0;
        reportError(QStringLiteral("Nak received creating file, error: %1").arg(nakText(code)));
        return;
    }
    if (req == kCmdCreateDirectory) {
        m_operation = Idle;
        emit listCommandComplete();
        return;
    }
    if (read)
        closeDownloadFailed();
    else if (req == kCmdWriteFile)
        closeUpload(false);
    else
        m_operation = Idle;
    reportError(QStringLiteral("Nak received, error: %1").arg(nakText(code)));
}

void FileManager::handleListReply(const FtpRequest &reply)
{
    if (m_operation != Listing) {
        m_operation = Idle;
        return;
    }
    if (reply.offset != m_listingIndex) {
        m_operation = Idle;
        reportError(QStringLiteral("List: Offset returned (%1) differs from offset requested (%2)")
                        .arg(reply.offset)
                        .arg(m_listingIndex));
        return;
    }
    const int size = reply.size;
    int pos = 0;
    int entries = 0;
    while (pos < size) {
        const char *start = reinterpret_cast<const char *>(reply.data) + pos;
        const int left = size - pos;
        const int n = static_cast<int>(strnlen(start, static_cast<size_t>(left)));
        if (n == left) {
            m_operation = Idle;
            reportError(QStringLiteral("Missing NULL termination in list entry"));
            return;
        }
        const QString text = QString::fromLatin1(start, n);
        if ((text.startsWith(QLatin1Char('S')) && n != 1)
            || (!text.startsWith(QLatin1Char('S')) && n < 2)) {
            m_operation = Idle;
            reportError(QStringLiteral("Incorrectly formed list entry: '%1'").arg(text));
            return;
        }
        if (text.startsWith(QLatin1Char('F')) || text.startsWith(QLatin1Char('D'))) {
            emit listEntry(text);
            const QStringList parts = text.split(QLatin1Char('\t'));
            FileDetails details;
            details.name = parts.first();
            if (details.name.startsWith(QLatin1Char('F')))
                details.name.remove(0, 1);
            bool ok = false;
            const quint64 value = parts.last().toULongLong(&ok);
            details.size = ok ? value : 0;
            m_fileEntries.append(details);
        }
        ++entries;
        pos += n + 1;
    }
    if (entries == 0) {
        m_operation = Idle;
        emit listCommandComplete();
        return;
    }
    // The listing ends only at an empty page or the end-of-list NAK: callers
    // read the entries once, when all of them are in.
    m_listingIndex += static_cast<uint32_t>(entries);
    sendListDirectory();
}

void FileManager::handleOpenReply(const FtpRequest &reply)
{
    if (m_operation != OpeningForRead && m_operation != OpeningForBurst) {
        m_operation = Idle;
        return;
    }
    const bool burst = m_operation == OpeningForBurst;
    m_operation = burst ? BurstReading : Reading;
    m_sessionId = reply.session;
    uint32_t size = 0;
    std::memcpy(&size, reply.data, sizeof(size));
    m_remoteFileSize = size;
    m_readOffset = 0;
    m_receivedData.clear();
    m_gaps.clear();
    m_gapBytes = 0;
    m_fillingGaps = false;
    sendRead(burst ? kCmdBurstReadFile : kCmdReadFile, 0);
}

void FileManager::handleDataReply(const FtpRequest &reply, bool burst)
{
    if (m_operation != (burst ? BurstReading : Reading)) {
        // A late packet of a burst that was already given up.
        if (m_operation != Idle)
            m_ackTimer.start();
        return;
    }
    if (reply.session != m_sessionId) {
        closeDownloadFailed();
        reportError(QStringLiteral("Download: Incorrect session returned"));
        return;
    }
    if (m_stopRequested) {
        closeDownloadFailed();
        m_stopRequested = false;
        reportError(QStringLiteral("Download cancelled by user."));
        return;
    }
    const uint32_t size = reply.size;
    const uint64_t end = uint64_t(reply.offset) + size;
    const uint64_t bound = m_remoteFileSize != 0 ? m_remoteFileSize : kMaxUnsizedDownloadBytes;
    if (reply.offset > bound || (m_remoteFileSize == 0 && end > bound)) {
        // The buffer is indexed by offset: an offset past the file would
        // make it grow without limit.
        closeDownloadFailed();
        reportError(QStringLiteral("Download: Offset returned (%1) lies beyond the file's size (%2)")
                        .arg(reply.offset)
                        .arg(m_remoteFileSize));
        return;
    }
    if (reply.offset != m_readOffset) {
        if (!burst) {
            closeDownloadFailed();
            reportError(QStringLiteral("Download: Offset returned (%1) differs from offset requested/expected (%2)")
                            .arg(reply.offset)
                            .arg(m_readOffset));
            return;
        }
        if (reply.offset < m_readOffset) {
            m_resendCount = 0;
            m_ackTimer.start();
            return;
        }
        const uint32_t skipped = reply.offset - m_readOffset;
        m_gaps.append({m_readOffset, skipped});
        m_gapBytes += skipped;
        m_readOffset = reply.offset;
        m_receivedData.resize(static_cast<int>(m_readOffset));
    }

    const char *bytes = reinterpret_cast<const char *>(reply.data);
    if (m_fillingGaps) {
        const int at = static_cast<int>(m_readOffset);
        if (m_receivedData.size() < at + static_cast<int>(size))
            m_receivedData.resize(at + static_cast<int>(size));
        std::memcpy(m_receivedData.data() + at, bytes, size);
        if (!m_gaps.isEmpty()) {
            ReadGap &gap = m_gaps.first();
            // Only the part of the block inside the gap was missing; the rest
            // overwrites bytes that are already here with the same bytes.
            const uint32_t filled = qMin(size, gap.length);
            m_gapBytes -= filled;
            if (gap.length > size) {
                gap.offset += size;
                gap.length -= size;
            } else {
                m_gaps.removeFirst();
            }
        }
    } else {
        m_readOffset += size;
        m_receivedData.append(bytes, static_cast<int>(size));
    }

    if (m_remoteFileSize != 0) {
        const float have = static_cast<float>(m_receivedData.size() - m_gapBytes);
        const int percent = static_cast<int>(have / static_cast<float>(m_remoteFileSize) * 100.0f);
        emit commandProgress(percent);
        if (m_downloadName == QLatin1String("tesk_fram.bin"))
            emit framDownloadProgress(percent);
        else if (m_downloadName == QLatin1String("main_firm.bin"))
            emit firmwareDownloadProgress(percent);
        else if (m_downloadName == QLatin1String("board_info.json"))
            emit boardInfoFileDownload(percent);
    }

    if (m_fillingGaps) {
        fillGaps();
        return;
    }
    if (burst && reply.burstComplete == 0) {
        m_resendCount = 0;
        m_ackTimer.start();
        return;
    }
    sendRead(burst ? kCmdBurstReadFile : kCmdReadFile, m_readOffset);
}

void FileManager::downloadEnded()
{
    m_operation = Idle;
    if (m_gapBytes != 0 || static_cast<uint32_t>(m_receivedData.size()) < m_remoteFileSize) {
        m_fillingGaps = true;
        fillGaps();
        return;
    }
    writeDownload();
}

void FileManager::fillGaps()
{
    uint32_t offset;
    if (m_gaps.isEmpty()) {
        m_fillingGaps = false;
        m_gapBytes = 0;
        if (static_cast<uint32_t>(m_receivedData.size()) >= m_remoteFileSize) {
            m_operation = Idle;
            writeDownload();
            return;
        }
        m_fillingGaps = true;
        offset = static_cast<uint32_t>(m_receivedData.size());
    } else {
        offset = m_gaps.first().offset;
    }
    m_readOffset = offset;
    m_operation = Reading;
    sendRead(kCmdReadFile, offset);
}

void FileManager::writeDownload()
{
    // Whole or not at all: a failed open or a short write leaves an earlier
    // file of the same name as it was; the operator's earlier file is never
    // written over.
    const QString path = m_downloadFolder.filePath(m_downloadName);
    QString written;
    // The operator is told which step failed: no file could be made in the
    // folder, or the bytes did not go into it.
    bool opened = true;
    if (m_downloadCopy == LocalCopy::Keep) {
        KeptFile file(path);
        opened = file.open(); // a short write shows in commit()
        if (opened && file.write(m_receivedData) == m_receivedData.size() && file.commit())
            written = file.path();
    } else if (writeFileAtomically(path, m_receivedData)) {
        written = path;
    } else {
        const QFileInfo folder(m_downloadFolder.absolutePath());
        opened = folder.isDir() && folder.isWritable();
    }
    if (written.isEmpty()) {
        m_receivedData.clear();
        reportError((opened ? QStringLiteral("Unable to write data to local file (%1)")
                            : QStringLiteral("Unable to open local file for writing (%1)"))
                        .arg(path));
        sendResetSessions();
        return;
    }
    m_lastDownloadPath = written;
    m_receivedData.clear();
    m_receivedData.squeeze();
    // The reset goes out first: a listener that starts the next transfer at
    // once must not have its new session reset behind it.
    sendResetSessions();
    emit commandComplete();
    // Listeners of the boot log wait for the file itself, not the last reply.
    emit bootlogDownloadComplete();
    if (m_backupPieceLoading) {
        m_backupPieceLoading = false;
        ++m_backupStep;
        proveBackupVehicle();
    }
}

void FileManager::dropTransferState()
{
    m_operation = Idle;
    m_fillingGaps = false;
    m_gaps.clear();
    m_gapBytes = 0;
    m_receivedData.clear();
    m_receivedData.squeeze();
}

void FileManager::closeDownloadFailed()
{
    dropTransferState();
    sendResetSessions();
}

// ---------------------------------------------------------------------------
// Upload

void FileManager::handleCreateReply(const FtpRequest &reply)
{
    if (m_operation != CreatingFile) {
        m_operation = Idle;
        return;
    }
    m_operation = Writing;
    m_uploadOffset = 0;
    m_uploadChunk = 0;
    m_uploadProgress = 0;
    m_sessionId = reply.session;
    emit startFileUploading();
    sendNextChunk();
}

void FileManager::sendNextChunk()
{
    const uint32_t next = m_uploadOffset + m_uploadChunk;
    if (next >= m_uploadSize) {
        m_uploadProgress = 1.0f;
        closeUpload(true);
        return;
    }
    m_uploadOffset = next;
    m_uploadChunk = qMin<uint32_t>(m_uploadSize - next, kDataSize);
    FtpRequest r {};
    r.session = m_sessionId;
    r.opcode = kCmdWriteFile;
    r.offset = m_uploadOffset;
    r.size = static_cast<uint8_t>(m_uploadChunk);
    std::memcpy(r.data, m_uploadData.constData() + m_uploadOffset, m_uploadChunk);
    sendRequest(r);
}

void FileManager::handleWriteReply(const FtpRequest &reply)
{
    if (m_operation != Writing) {
        m_operation = Idle;
        return;
    }
    // The last chunk's reply is checked like every other: a vehicle that
    // wrote it elsewhere has not stored the file.
    if (reply.session != m_sessionId) {
        closeUpload(false);
        reportError(QStringLiteral("Write: Incorrect session returned"));
        return;
    }
    if (reply.offset != m_uploadOffset) {
        const uint32_t expected = m_uploadOffset;
        closeUpload(false);
        reportError(QStringLiteral("Write: Offset returned (%1) differs from offset requested (%2)")
                        .arg(reply.offset)
                        .arg(expected));
        return;
    }
    if (m_uploadOffset + m_uploadChunk >= m_uploadSize) {
        m_uploadProgress = 1.0f;
        closeUpload(true);
        emit fileUploadingDone();
        return;
    }
    m_uploadProgress = static_cast<float>(m_uploadOffset + m_uploadChunk) / static_cast<float>(m_uploadSize);
    sendNextChunk();
}

void FileManager::closeUpload(bool success)
{
    m_operation = Idle;
    m_uploadData.clear();
    m_uploadSize = 0;
    if (success)
        emit commandComplete();
    sendResetSessions();
}

// ---------------------------------------------------------------------------
// Acknowledgement timer

void FileManager::ackTimeout()
{
    // A request the writer holds for the vehicle's proof, or while the
    // vehicle is in doubt, has not left: its acknowledgement is not late,
    // and a resend would only queue behind it. The proof's own bound ends
    // the wait (requestDropped) when no proof comes, and the verdict ends
    // the doubt; once the request left, its full wait starts.
    MySerialPort *link = MySerialPort::getInstance();
    if (link->actionProof().waiting() || link->vehicleIdentifying()) {
        m_ackHeldForProof = true;
        return;
    }
    if (m_ackHeldForProof) {
        m_ackHeldForProof = false;
        m_ackTimer.start();
        return;
    }
    ++m_resendCount;
    if (m_resendCount <= 3) {
        if (m_operation == BurstReading) {
            // Asking again from the first byte not yet in hand restarts the
            // burst there; the old burst's late packets then count as old.
            FtpRequest r {};
            r.seqNumber = static_cast<uint16_t>(m_lastRequest.seqNumber + 1);
            r.session = m_sessionId;
            r.opcode = kCmdBurstReadFile;
            r.size = kDataSize;
            r.offset = m_readOffset;
            m_lastRequest = r;
            packAndSend(r);
            return;
        }
        packAndSend(m_lastRequest);
        return;
    }
    m_ackTimer.stop();
    switch (m_operation) {
    case CheckingFramSize:
    case CheckingFramCrc:
        m_operation = Idle;
        endFramProof(false, LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("framProofNoAnswer")));
        sendResetSessions();
        break;
    case OpeningForRead:
    case OpeningForBurst:
        m_operation = Idle;
        reportError(QStringLiteral("Timeout waiting for ack: Download failed"));
        sendResetSessions();
        break;
    case Reading:
    case BurstReading:
        closeDownloadFailed();
        reportError(QStringLiteral("Timeout waiting for ack: Download failed"));
        break;
    case Writing:
        closeUpload(false);
        reportError(QStringLiteral("Timeout waiting for ack: Upload failed"));
        break;
    case CreatingFile:
        m_operation = Idle;
        m_uploadData.clear();
        m_uploadSize = 0;
        reportError(QStringLiteral("Timeout waiting for ack: Upload failed"));
        sendResetSessions();
        break;
    default: {
        const int state = m_operation;
        m_operation = Idle;
        reportError(QStringLiteral("Timeout waiting for ack: Command failed (%1)").arg(state));
        break;
    }
    }
}

