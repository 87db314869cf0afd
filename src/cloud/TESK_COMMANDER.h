#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

#include "MySerialPort.h"

class QGeoCoordinate;
class QTimer;

namespace CommanderMessages {
struct Command;
struct KeyBlock;
}

// The station's end of the vehicle command channel (messages 227, 228 and
// 229): on every link opening it asks for the drone id and the firmware
// checksums; it asks for a parameter checksum after writes, fetches log and
// boot-log signatures in chunks, fetches the vehicle's public key into
// "dronepublickey.pem", asks for a new key pair and hands the firmware digest
// and signature to the vehicle. The vehicle's replies become signals and the
// link manager's drone id and checksums. GUI thread only.
class TESK_COMMANDER : public QObject
{
    Q_OBJECT
public:
    // Command words (low byte the code, high byte the sub-code).
    static constexpr uint16_t kCmdDroneId = 0;
    static constexpr uint16_t kCmdKeyGeneration = 1;
    static constexpr uint16_t kCmdPublicKey = 2;
    static constexpr uint16_t kCmdPublicKeyStatus = 4;
    static constexpr uint16_t kCmd8 = 8;
    static constexpr uint16_t kCmd9 = 9;
    static constexpr uint16_t kCmdLogFile = 10;
    static constexpr uint16_t kCmdRecalculateChecksum = 16;
    static constexpr uint16_t kCmd25 = 25;
    static constexpr uint16_t kCmdBootLogSignature = 515;
    static constexpr uint16_t kCmdLogSignature = 522;
    static constexpr uint16_t kCmdFirmwareChecksums = 526;
    static constexpr uint16_t kCmdValue781 = 781;
    static constexpr uint16_t kCmdValue783 = 783;
    static constexpr uint16_t kCmdText791 = 791;
    // Asks the vehicle to back its firmware up. The word is the vehicle
    // firmware's choice, outside the others; both sides must agree on it.
    static constexpr uint16_t kCmdFirmwareBackup = 30;
    // Calls a running backup off, and makes the vehicle write
    // "TESK/FIRM_BKP/load_teskfram.bin" into its FRAM: the same agreement.
    static constexpr uint16_t kCmdCancelFirmwareBackup = 31;
    static constexpr uint16_t kCmdFlashFram = 33;

    // Reply codes (the low byte of the word) and the signature sub-code.
    static constexpr uint8_t kReplyDroneId = 0;
    static constexpr uint8_t kReplyPrivateKeyPresence = 3;
    static constexpr uint8_t kReplyPublicKeyPresence = 4;
    static constexpr uint8_t kReplyLogSignature = 10;
    static constexpr uint8_t kReplyFirmwareChecksums = 14;
    static constexpr uint8_t kReplyParamResponse = 32;
    static constexpr uint8_t kSubCodeSignature = 2;

    // COMMANDER_KEY_DATA block types.
    static constexpr uint8_t kBlockPublicKey = 0;
    static constexpr uint8_t kBlockTransferEnd = 2;
    static constexpr uint8_t kBlockFirmwareSignature = 3;
    static constexpr uint8_t kBlockFirmwareDigest = 4;

    static constexpr int kFirmwareDigestSize = 32;     // SHA-256
    static constexpr int kFirmwareSignatureSize = 256; // sent as two blocks of 128
    // The vehicle sends its public key in at most four blocks of 250 bytes.
    static constexpr int kPublicKeyCapacity = 1000;
    // Signature texts are a few hundred characters; a transfer announcing
    // more than this is taken for a fault of the vehicle, not fetched.
    static constexpr quint64 kMaxSignatureLength = 10000;
    static constexpr int kLogFileAttempts = 10;

    static QString publicKeyFileName() { return QStringLiteral("dronepublickey.pem"); }
    static QString signatureFailureText() { return QStringLiteral("Failed to calculate signature"); }

    // How long the channel waits; tests shorten these.
    struct Timings
    {
        int logFileRetryMs = 2000;            // log-file request repeated
        int keyPollAfterGenerationMs = 25000; // public key asked for after a key generation
        int keyPollLoopMs = 10000;            // public key asked for from getGeneratedKeyLoop
    };

    static TESK_COMMANDER *instance();
    ~TESK_COMMANDER() override;

    void setTimings(const Timings &timings) { m_timings = timings; }
    Timings timings() const { return m_timings; }

    // Quiet: asked by the station itself (at a link's opening), its end not
    // shown.
    void requestDroneId(bool quiet = false);
    void sendRecalculateChecksum();
    void requestFirmwareChecksums();
    // A log number of 0 or less asks for nothing. Chunk 0 starts a transfer.
    void requestLogSignature(int logNumber, int chunk);
    void requestBootLogSignature(int logNumber, int chunk);
    void requestKeyGeneration();
    // The firmware uploader's SHA-256 digest (32 bytes) as one type-4 block,
    // and its signature (256 bytes) as two type-3 blocks. Any other size
    // sends nothing: the vehicle would check the firmware against garbage.
    // The digest and the signature that follows it are one question,
    // answered by the vehicle's verdict within verdictWaitMs (0: the
    // command sender's bound), the one wait of banner and page alike.
    void sendKeyBlock(const QByteArray &digest, int verdictWaitMs = 0);
    void sendKeyBlocks(const QByteArray &signature, int verdictWaitMs = 0);
    // Mode 1 starts a request for the named file (the name up to its first
    // zero byte; 100 bytes or more are refused), any other mode repeats it.
    void requestLogFile(const QByteArray &fileName, int mode);
    void sendFirmwareBackupRequest();
    void cancelFirmwareBackupRequest();
    void sendFlashFramRequest();
    void requestPublicKeyStatus();
    void sendCommand8();
    void sendCommand9();
    // block: 100 bytes, or null for zeros.
    void sendCommand25(const uint8_t *block);
    void sendValue781(qint64 value);
    void sendValue783(qint64 value);
    void sendText791(const QString &text);
    void sendCoordinates791(const QList<QGeoCoordinate> &points);

    // State the pages and the suites look at.
    bool isPublicKeyPolling() const;
    int publicKeyPollIntervalMs() const;
    bool isLogFileRequestRunning() const;
    int logFileAttemptsLeft() const { return m_attempts; }
    bool isSignatureTransferRunning() const { return m_signatureKind != SignatureKind::None; }
    QString signatureText() const { return m_signatureText; }
    QObject *notificationStore() const { return m_notifications; }

public slots:
    // Progress of the permission-artefact upload: sent / total, 0 while the
    // total is 0.
    float updatePAUploadValue();
    void downloadLogfileTimeout();
    void requestPublicKey();
    void getGeneratedKeyLoop(QString unused);
    void parseCommand(mavlink_message_t message);
    void handleCommandAck(mavlink_message_t message);
    void parseKey(mavlink_message_t message);
    void handleRestartAfterKeyGenaration(QString unused);
    void actionOnEveryConnect(QString unused);

signals:
    void droneIdReceived(QString droneId);
    void publicKeyReceived(QString key);
    void reConnectAfterKeyGenaration(QString unused);
    void isPubKepresentReceived(QString value);
    void sinatureReceived(QString dataBuffer, int fileID);
    void bootLogsinatureReceived(QString dataBuffer, int fileID);
    void paramResponseReceived(QString text, bool success);
    void privateKeyReceived(QString key);
    void isPriKepresentReceived(QString value);

private:
    enum class SignatureKind { None, Log, BootLog };

    explicit TESK_COMMANDER(QObject *parent = nullptr);
    void send(const CommanderMessages::Command &command, bool quiet = false,
              bool continues = false);
    void sendWord(uint16_t word, bool quiet = false);
    void judgeStatusText(int severity, const QString &text);
    void sendValue(uint16_t word, qint64 value);
    void requestSignature(SignatureKind kind, int logNumber, int chunk);
    void handleSignatureChunk(SignatureKind kind, const CommanderMessages::Command &reply);
    void endSignature(SignatureKind kind, const QString &text, int fileId);
    void handleDroneId(const CommanderMessages::Command &reply);
    void receivePublicKeyBlock(const CommanderMessages::KeyBlock &block);
    void armPublicKeyPolling(int intervalMs);

    static TESK_COMMANDER *s_instance;

    MySerialPort *m_link = nullptr;
    QObject *m_notifications = nullptr; // kept from construction on, not used
    QTimer *m_publicKeyTimer = nullptr;
    QTimer *m_transferTimer = nullptr;
    QTimer *m_logFileTimer = nullptr;
    Timings m_timings;

    SignatureKind m_signatureKind = SignatureKind::None;
    QString m_signatureText;
    qint64 m_chunk = 0; // the chunk last requested
    int m_logNumber = 0;
    int m_signatureRequests = 0; // chunk requests of the transfer under way
    qint64 m_logFileOffset = 0;
    uint8_t m_attempts = 5;

    std::array<char, kPublicKeyCapacity> m_publicKey {};
    int m_publicKeyLength = 0;    // total length the blocks under way announce
    unsigned m_publicKeyBlocks = 0; // bit n: block n is in

    qint64 m_paTotal = 0;
    qint64 m_paSent = 0;
};
