#include "FileManager.h"

#include "FramePacker.h"

#include <QDebug>

#include <cstring>

FileManager *FileManager::s_instance = nullptr;

FileManager *FileManager::instance()
{
    if (!s_instance)
        s_instance = new FileManager();
    return s_instance;
}

FileManager::FileManager(QObject *parent) : QObject(parent)
{
    m_ackTimer.setInterval(100);
    connect(&m_ackTimer, &QTimer::timeout, this, &FileManager::ackTimeout);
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
    default: return QStringLiteral("unknown error code");
    }
}

void FileManager::reportError(const QString &text)
{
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
    m_ackTimer.start();
    request.seqNumber = static_cast<uint16_t>(m_lastRequest.seqNumber + 1);
    FtpRequest kept {};
    std::memcpy(&kept, &request, 12 + request.size);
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

void FileManager::listDirectory(const QString &dirPath)
{
    if (m_operation != Idle) {
        qDebug() << "Command not sent. Waiting for previous command to complete.";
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

void FileManager::receiveMessage(mavlink_message_t message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)
        return;
    mavlink_file_transfer_protocol_t ftp;
    mavlink_msg_file_transfer_protocol_decode(&message, &ftp);
    FtpRequest reply;
    std::memcpy(&reply, ftp.payload, sizeof(reply));

    const uint16_t last = m_lastRequest.seqNumber;
    const uint16_t in = reply.seqNumber;
    if (static_cast<uint16_t>(last - in) <= 32766)
        return; // old or duplicate
    m_ackTimer.stop();
    if (in != static_cast<uint16_t>(last + 1)) {
        m_operation = Idle;
        reportError(QStringLiteral("Bad sequence number on received message: expected(%1) received(%2)")
                        .arg(static_cast<uint16_t>(last + 1))
                        .arg(in));
        return;
    }
    m_lastRequest.seqNumber = in;

    if (reply.opcode == kRspAck) {
        if (reply.reqOpcode != kCmdListDirectory) {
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
        const int size = qMin<int>(reply.size, kDataSize);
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
                m_fileEntries.append(text.section(QLatin1Char('\t'), 0, 0));
            }
            ++entries;
            pos += n + 1;
        }
        if (entries == 0) {
            m_operation = Idle;
            emit listCommandComplete();
            return;
        }
        m_operation = Listing;
        m_listingIndex += static_cast<uint32_t>(entries);
        sendListDirectory();
        return;
    }
    if (reply.opcode == kRspNak) {
        const uint8_t code = reply.data[0];
        if (reply.reqOpcode == kCmdListDirectory && code == kErrEOF) {
            m_operation = Idle;
            emit listCommandComplete();
            return;
        }
        if (reply.reqOpcode == kCmdCreateDirectory) {
            m_operation = Idle;
            emit listCommandComplete();
            return;
        }
        m_operation = Idle;
        reportError(QStringLiteral("Nak received, error: %1").arg(nakText(code)));
        return;
    }
    reportError(QStringLiteral("Unknown opcode returned from server: %1").arg(reply.opcode));
}

void FileManager::ackTimeout()
{
    ++m_resendCount;
    if (m_resendCount <= 3) {
        packAndSend(m_lastRequest);
        return;
    }
    m_ackTimer.stop();
    const int state = m_operation;
    m_operation = Idle;
    reportError(QStringLiteral("Timeout waiting for ack: Command failed (%1)").arg(state));
}

void FileManager::extractExtfImageFromApj()
{
    qDebug() << "External flash image extraction is not available in this build";
}

void FileManager::sendFirmwareFRAMFiletoSD()
{
    qDebug() << "FRAM file transfer is not available in this build";
}
