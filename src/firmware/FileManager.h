#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QVariantMap>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "MySerialPort.h"

struct BackupManifestReading;

// One entry of a vehicle folder listing. A file keeps its own name (the type
// letter removed) and its size; a folder keeps its whole entry text, type
// letter included ("DTERRAIN"), and size 0.
struct FileDetails
{
    QString name;
    quint64 size = 0;

    bool operator==(const FileDetails &other) const
    {
        return name == other.name && size == other.size;
    }
};
Q_DECLARE_METATYPE(FileDetails)

// The names of a listing's entries, in listing order.
QStringList entryNames(const QList<FileDetails> &entries);

// MAVLink FTP client for the vehicle's files: folder listing and creation,
// downloads by plain or burst reads (lost burst blocks re-read one by one),
// uploads, and session resets. One operation runs at a time; each request
// waits for its reply under the acknowledgement timer, with three resends.
//
// Every failure is reported the same way: commandError(text), the text kept
// for getError(), then nakErrorReceived(). After any reported failure the
// client is Idle again and the vehicle's sessions are being reset.
class FileManager : public QObject
{
    Q_OBJECT
public:
    enum FtpOperation {
        Idle = 0,
        Listing = 2,
        OpeningForRead = 3,
        OpeningForBurst = 4,
        Reading = 5,
        BurstReading = 6,
        Writing = 7,
        CreatingFile = 8,
        CreatingDirectory = 9,
        // The FRAM file on the SD card read back before the vehicle is
        // told to write it: its size (open), then its CRC.
        CheckingFramSize = 10,
        CheckingFramCrc = 11,
    };

    // MAVLink FTP opcodes (the published numbering).
    enum Opcode : uint8_t {
        kCmdNone = 0,
        kCmdTerminateSession = 1,
        kCmdResetSessions = 2,
        kCmdListDirectory = 3,
        kCmdOpenFileRO = 4,
        kCmdReadFile = 5,
        kCmdCreateFile = 6,
        kCmdWriteFile = 7,
        kCmdCreateDirectory = 9,
        kCmdCalcFileCRC32 = 14,
        kCmdBurstReadFile = 15,
        kRspAck = 128,
        kRspNak = 129,
    };
    static constexpr uint8_t kErrEOF = 6;
    static constexpr uint8_t kErrFileNotFound = 10;
    static constexpr int kDataSize = 239;
    static constexpr int kHeaderSize = 12;
    // A vehicle that announces size 0 (unknown) still gets no more than this
    // much memory for one download: a hostile or broken offset must not make
    // the buffer grow to gigabytes. Far above any file the station fetches.
    static constexpr uint32_t kMaxUnsizedDownloadBytes = 64u * 1024u * 1024u;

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
    // Every file and folder entry of the last listing (only that listing's).
    QList<FileDetails> getListEntries() const { return m_fileEntries; }

    // Downloads the vehicle file at vehiclePath into localFolder under the
    // last part of the path, by burst reads or, with plainRead, one read per
    // block. The local file is written only once the whole file is in hand
    // (commandComplete, then bootlogDownloadComplete); until then, and after
    // any failure, an earlier local file stays as it was. A working piece
    // of the station (LocalCopy::Replace) replaces its earlier copy; a file
    // for the operator (LocalCopy::Keep) never does, and takes the next free
    // name; lastDownloadPath() names the file written. False, after
    // reporting why, when the download did not start (busy, empty path, a
    // local name of "", "." or "..").
    enum class LocalCopy { Replace, Keep };
    bool download(const QString &vehiclePath, const QDir &localFolder, bool plainRead = false,
                  LocalCopy copy = LocalCopy::Replace);
    Q_INVOKABLE QString lastDownloadPath() const { return m_lastDownloadPath; }
    // Uploads localFile to the vehicle path vehicleFolder + "/" + its name;
    // startFileUploading when the vehicle created the file, commandComplete
    // then fileUploadingDone after the last chunk. False, after reporting
    // why, when it did not start (busy, unreadable or empty file).
    bool upload(const QString &vehicleFolder, const QFileInfo &localFile);

    // Ends whatever runs, without a signal, and resets the vehicle's sessions.
    Q_INVOKABLE void cancelFileUploading();
    // The running download stops at its next reply ("Download cancelled by user.").
    Q_INVOKABLE void requestStopDownload();
    Q_INVOKABLE float getProgressBarValue() const { return m_uploadProgress; }
    Q_INVOKABLE bool isTerrainFileUploading() const
    {
        return m_uploadProgress > 0.01f && m_uploadProgress < 1.0f;
    }
    Q_INVOKABLE QString getError() const { return m_lastErrorText; }

    int operation() const { return m_operation; }
    // The acknowledgement wait is 100 ms; suites may lengthen it on a loaded machine.
    void setAckTimeoutMs(int ms) { m_ackTimer.setInterval(ms); }

    // ---- vehicle file backups (every transfer through download/upload) ----
    // Fixed-name downloads: the boot log into ~/Downloads (made when
    // missing), the backup pieces into the working folder.
    Q_INVOKABLE void streamPath();
    Q_INVOKABLE void firmwareFilePath();
    Q_INVOKABLE void framFilePath();
    Q_INVOKABLE void droneInfoFilePath();
    Q_INVOKABLE void sendDroneinfoDownloadRequest();
    // The backup of one vehicle. markBackupVehicle, as the backup is started,
    // notes who is on the link; fetchBackup, once the vehicle copied its
    // pieces to its SD card, fetches the firmware, the FRAM and the board
    // record into the working folder and writes the backup file from them
    // (apjFileCreated). The vehicle proves it is still the one noted before
    // each piece and after the last (MySerialPort::proveSameVehicle): pieces
    // of two drones never make one backup. backupStepStarted names each
    // step (BackupStep); any refusal ends in backupFailed(words) with the
    // pieces removed and nothing written. An FTP failure ends the run too
    // (commandError says why). stopBackup ends it unsaid (the operator's
    // Cancel).
    enum BackupStep { BackupFirmware = 0, BackupFram = 1, BackupRecord = 2, BackupWrite = 3 };
    Q_ENUM(BackupStep)
    Q_INVOKABLE void markBackupVehicle();
    Q_INVOKABLE void fetchBackup();
    Q_INVOKABLE void stopBackup();
    // Writes "<drone id>_<ddMMyyyyHHmmss>.apj" from board_info.json,
    // main_firm.bin and tesk_fram.bin of the working folder (atomically);
    // false, writing nothing, without a usable drone id or a piece.
    Q_INVOKABLE bool startAPJwrite();
    // POSTs the file as a multipart form to the firmware-backup address;
    // uploadSucceeded or uploadFailed. The token is never logged.
    Q_INVOKABLE void uploadFirmware(const QString &filePath, const QString &token);
    Q_INVOKABLE bool removeDownloadedFiles();
    // The FRAM image of a backup file into "load_teskfram.bin" (atomically);
    // the FRAM step is then that backup's drone's, as the record inside the
    // file names it (BackupManifest). Refused, in words (getError), for a
    // file without a valid record and while another drone or none is on
    // the link.
    Q_INVOKABLE bool extractExtfImageFromApj(const QString &apjPath);
    // The same for the backup firmware the last flash wrote to the board:
    // its drone's, refused (false, getError() says why) while another
    // vehicle or none is connected, and when the file changed after the flash.
    Q_INVOKABLE bool extractFlashedBackupFram();
    // Sends the FRAM file to the vehicle's SD card: only one "create" made in
    // this run, and only to the drone whose backup it came from.
    Q_INVOKABLE void sendFirmwareFRAMFiletoSD();
    // Tells the vehicle to write the FRAM file on its SD card into its FRAM,
    // once that file is proven the one meant: refused as
    // sendFirmwareFRAMFiletoSD is (false, getError() says why), and without
    // a backup whose record holds the FRAM image (the one extracted in this
    // run, or the backup in hand). True: the proof started. The station
    // reads the file's size and CRC back from the SD card (MAVLink FTP) and
    // compares them with the record's FRAM image; only a match sends the
    // command (framProofEnded(true)), and its end is then
    // AdvanceSetting::framFlashEnded's. A cut file (a send that stopped
    // part-way), another file, none, no answer or the link lost end in
    // framProofEnded(false, words) and nothing is sent.
    Q_INVOKABLE bool writeFramOnVehicle();
    // The Bootloader page's Flash FRAM takes only the backup in hand (the
    // one written or chosen in this run), never a FRAM file another step
    // made: the question names its drone, the time it was written and its
    // file, and is empty when there is none or it cannot go to the vehicle
    // on the link (getError() says why). writeHandFramOnVehicle, after a
    // Yes, proves the SD card holds that backup's FRAM image and then asks
    // the vehicle as writeFramOnVehicle does; a backup in hand that changed
    // since the question (another file, other bytes) is refused in words.
    Q_INVOKABLE QString handFramQuestion();
    Q_INVOKABLE bool writeHandFramOnVehicle();
    // The CRC the file service computes (ArduPilot's: the reflected IEEE
    // polynomial, from 0, no final inversion).
    static quint32 framCrc(const QByteArray &bytes);
    // Why the FRAM of this drone's backup cannot go to the vehicle on the
    // link, naming both drones; empty when it can.
    Q_INVOKABLE QString framRefusalFor(const QString &backupDroneId) const;
    // The drone of the backup the FRAM steps by hand take: the one the
    // record inside the file in hand (written last, or set) names now.
    Q_INVOKABLE QString getBackupDroneId() const { return backupDroneIdOf(m_backupFirmwarePath); }
    // The drone a backup file's own record names; empty for a file without
    // a valid one (its name says nothing).
    static QString backupDroneIdOf(const QString &path);
    // A local file (path or file: URL) into the vehicle's root folder.
    Q_INVOKABLE void uploadFile(const QString &path);
    Q_INVOKABLE void setBackupFirmFilePath(const QString &path);
    Q_INVOKABLE QString getBackupFirmwareFilePath() const { return m_backupFirmwarePath; }

    // Vehicle paths and local names of the backup pieces.
    static constexpr const char *kBootLogPath = "/BOOTLOGS.txt";
    static constexpr const char *kFirmwareImagePath = "TESK/FIRM_BKP/main_firm.bin";
    static constexpr const char *kFramImagePath = "TESK/FIRM_BKP/tesk_fram.bin";
    static constexpr const char *kBoardInfoPath = "board_info.json";
    static constexpr const char *kBackupFolder = "TESK/FIRM_BKP/";
    static constexpr const char *kFramUploadName = "load_teskfram.bin";
    // The board-information map of board_info.json's object.
    static QVariantMap boardInfoMap(const QJsonObject &boardInfo);
    // The backup writer: both images compressed (zlib level 9) and in base64
    // with the map's keys, and the record of the drone, the board and both
    // images' hashes (BackupManifest), written atomically to outputPath, or
    // the next free name when a file has it (apjFileCreated names the file).
    // False, writing nothing, for a drone id outside the link's pattern.
    bool writeBackupFile(const QString &firmwarePath, const QString &framPath, const QString &outputPath,
                         const QVariantMap &boardInfo, const QString &droneId);
    // A local path from a QML path or file: URL.
    static QString localPathOf(const QString &pathOrUrl);

    // The text of a NAK's error code (MAVLink FTP numbering).
    static QString nakText(uint8_t code);

public slots:
    void receiveMessage(mavlink_message_t message);
    void ackTimeout();

signals:
    void listEntry(QString entry);
    void listCommandComplete();
    void commandComplete();
    void commandError(QString text);
    void nakErrorReceived();
    void commandProgress(int percent);
    void startFileUploading();
    void fileUploadingDone();
    void bootlogDownloadComplete();
    // Download progress of the backup pieces, by the running file's name.
    void framDownloadProgress(int percent);
    void firmwareDownloadProgress(int percent);
    void boardInfoFileDownload(int percent);
    void extfImageExtracted(QString path);
    // The FRAM file on the SD card was checked against the backup's record:
    // `proven` true when the command went out; otherwise `words` say why
    // nothing was sent.
    void framProofEnded(bool proven, QString words);
    void apjFileCreated(QString path);
    void backupStepStarted(int step);
    void backupFailed(QString words);
    void uploadSucceeded(QString message);
    void uploadFailed(QString message);
    // The cloud refused the sign-in (or there is none): trying again cannot
    // help until the operator signs in again.
    void uploadRefused(QString message);

private:
    struct ReadGap
    {
        uint32_t offset;
        uint32_t length;
    };

    explicit FileManager(QObject *parent = nullptr);
    void sendRequest(FtpRequest &request);
    void sendListDirectory();
    void sendResetSessions();
    void sendRead(uint8_t opcode, uint32_t offset);
    void packAndSend(const FtpRequest &request);
    void reportError(const QString &text);
    static void putPath(FtpRequest &request, const QString &path);

    void handleAck(const FtpRequest &reply);
    void handleNak(const FtpRequest &reply);
    void handleListReply(const FtpRequest &reply);
    void handleOpenReply(const FtpRequest &reply);
    void handleDataReply(const FtpRequest &reply, bool burst);
    void handleCreateReply(const FtpRequest &reply);
    void handleWriteReply(const FtpRequest &reply);
    // Ends the running operation after a reply that cannot be trusted.
    void abandon(bool resetOtherwise);
    void downloadEnded();
    void closeDownloadFailed();
    // Idle, with nothing of a download kept.
    void dropTransferState();
    void fillGaps();
    void writeDownload();
    void sendNextChunk();
    void closeUpload(bool success);
    // The FRAM image of a backup file's text into "load_teskfram.bin", as
    // the drone its record names (which must be expectedDroneId when one is
    // given); false with the reason kept for getError().
    bool extractFram(const QByteArray &text, const QString &fileName, const QString &expectedDroneId);
    // The backup file the steps by hand take, and its drone from its record.
    void takeBackupInHand(const QString &path);
    // Whatever an earlier attempt left is not this one's FRAM.
    void dropFramFile();
    bool refuseFram(const QString &why);
    // The backup's next step once the vehicle proved it is the one noted.
    void proveBackupVehicle();
    void takeBackupStep();
    // The run ends: its pieces go, nothing of it is written.
    void endBackupRun();
    void refuseBackup(const QString &words);
    // The vehicle's link ended: a transfer under way ends in words.
    void linkClosed();
    // The writer held the request for the vehicle's proof and dropped it:
    // the transfer ends in the writer's words.
    void requestDropped(const QString &words);
    // Ends a transfer under way in `words` (the link closed, a request
    // never left).
    void endInWords(const QString &words, bool linkWords);
    // The expected FRAM image's size and CRC, from the backup's record.
    bool expectedFram(QByteArray *image);
    // The backup in hand's record and FRAM image; false with the words in
    // getError() when there is none or its record cannot be trusted.
    bool readHandBackup(BackupManifestReading *reading);
    // Reads the FRAM file's size and CRC back from the SD card; the flash
    // command follows only a match.
    bool startFramProof(const QString &drone, const QByteArray &image);
    void handleFramCheckReply(const FtpRequest &reply);
    void endFramProof(bool proven, const QString &words);

    static FileManager *s_instance;
    FtpOperation m_operation = Idle;
    QTimer m_ackTimer;
    int m_resendCount = 0;
    // The request waited at the writer for the vehicle's proof: the wait
    // for its acknowledgement starts anew once it left.
    bool m_ackHeldForProof = false;
    FtpRequest m_lastRequest {};
    QString m_listingPath;
    uint32_t m_listingIndex = 0;
    QList<FileDetails> m_fileEntries;

    uint8_t m_sessionId = 0;
    uint32_t m_remoteFileSize = 0;
    uint32_t m_readOffset = 0;
    QByteArray m_receivedData;
    QList<ReadGap> m_gaps;
    qint64 m_gapBytes = 0;
    bool m_fillingGaps = false;
    QDir m_downloadFolder;
    QString m_downloadName;
    LocalCopy m_downloadCopy = LocalCopy::Replace;
    QString m_lastDownloadPath;
    bool m_stopRequested = false;

    QByteArray m_uploadData;
    QString m_uploadName;
    uint32_t m_uploadSize = 0;
    uint32_t m_uploadOffset = 0;
    uint32_t m_uploadChunk = 0;
    float m_uploadProgress = 0.0001f;

    QString m_lastErrorText;
    QString m_backupFirmwarePath;
    // The backup the last handFramQuestion named (file and FRAM image hash):
    // the Yes answers that one only.
    QString m_askedHandPath;
    QByteArray m_askedHandFram;
    // The drone whose backup the FRAM file was created from.
    QString m_framDroneId;
    // extractExtfImageFromApj wrote the FRAM file in this run, and no
    // later attempt failed: only then is it sent.
    bool m_framCreated = false;
    // What the proof expects on the SD card, and the drone it is for.
    uint32_t m_framExpectedSize = 0;
    quint32 m_framExpectedCrc = 0;
    uint32_t m_framCardSize = 0;
    QString m_framProofDrone;
    // The backup under way: the vehicle noted at its start, its step (-1
    // none), whether the step's piece is downloading, and the run's number
    // (a proof answered for an ended run is dropped).
    MySerialPort::VehicleMark m_backupMark;
    int m_backupStep = -1;
    bool m_backupPieceLoading = false;
    int m_backupRun = 0;
};
