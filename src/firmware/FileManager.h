#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include "MySerialPort.h"

// MAVLink FTP client for the vehicle's files. So far: folder listing and
// folder creation; transfers and backups join it later.
class FileManager : public QObject
{
    Q_OBJECT
public:
    enum FtpOperation {
        Idle = 0,
        Listing = 2,
        CreatingDirectory = 9,
    };

    enum Opcode : uint8_t {
        kCmdResetSessions = 2,
        kCmdListDirectory = 3,
        kCmdCreateDirectory = 9,
        kRspAck = 128,
        kRspNak = 129,
    };
    static constexpr uint8_t kErrEOF = 6;
    static constexpr int kDataSize = 239;

    // The 251-byte request carried in FILE_TRANSFER_PROTOCOL, little-endian.
#pragma pack(push, 1)
    struct FtpRequest
    {
        uint16_t seqNumber;
        uint8_t session;
        uint8_t opcode;
        uint8_t size;
        uint8_t reqOpcode;
        uint8_t burstComplete;
        uint8_t padding;
        uint32_t offset;
        uint8_t data[kDataSize];
    };
#pragma pack(pop)
    static_assert(sizeof(FtpRequest) == 251, "FTP request layout");

    static FileManager *instance();
    ~FileManager() override;

    void listDirectory(const QString &dirPath);
    void createDirectory(const QString &dirPath);
    // Entries of the last listing: type letter ("D" or "F") and name.
    QStringList getListEntries() const { return m_fileEntries; }
    int operation() const { return m_operation; }
    void setAckTimeoutMs(int ms) { m_ackTimer.setInterval(ms); }

    // The FRAM flash of the connection page: the external-flash image taken
    // from the backup firmware (its end is extfImageExtracted()), then sent to
    // the vehicle's SD card. Transfers come later; so far they only say so.
    Q_INVOKABLE void extractExtfImageFromApj();
    Q_INVOKABLE void sendFirmwareFRAMFiletoSD();

public slots:
    void receiveMessage(mavlink_message_t message);
    void ackTimeout();

signals:
    void listEntry(QString entry);
    void listCommandComplete();
    void extfImageExtracted();
    void commandError(QString text);
    void nakErrorReceived();

private:
    explicit FileManager(QObject *parent = nullptr);
    void sendRequest(FtpRequest &request);
    void sendListDirectory();
    void packAndSend(const FtpRequest &request);
    void reportError(const QString &text);
    static void putPath(FtpRequest &request, const QString &path);
    static QString nakText(uint8_t code);

    static FileManager *s_instance;
    FtpOperation m_operation = Idle;
    QTimer m_ackTimer;
    int m_resendCount = 0;
    FtpRequest m_lastRequest {};
    QString m_listingPath;
    uint32_t m_listingIndex = 0;
    QStringList m_fileEntries;
    QString m_lastErrorText;
};
