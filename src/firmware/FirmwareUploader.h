#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "FileDownloads.h"
#include "FlashedFile.h"

class QNetworkReply;

// The station's client of the maker's cloud firmware service, one object
// shared by the firmware pages, the login and the command channel:
// - the drones of the operator's account whose board is "Ox++", and the
//   firmware the cloud assigned to the chosen one, downloaded (an .apj, or a
//   zip holding one) to FirmwareDownloads/arducopter.apj;
// - the published software versions: the product's firmware for the pages,
//   the station's own for the update check after sign-in;
// - the forwarding of a signed firmware file's signature and SHA-256 to the
//   vehicle, which answers with a status text.
//
// Cloud calls go through sendCloudRequest (time limit, no redirects, every
// reply released); the firmware file through FileDownloads. Every outcome
// that a page waits for ends in a status, failures included. GUI thread only.
class FirmwareUploader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int selectedUAS READ selectedUAS WRITE setSelectedUAS NOTIFY selectedUASChanged)
    Q_PROPERTY(QVariantList availableUASList READ availableUASList NOTIFY availableUASListChanged)
    Q_PROPERTY(QStringList availableFirmwareList READ availableFirmwareList NOTIFY availableFirmwareListChanged)
    Q_PROPERTY(QString versionName READ getVersionName WRITE setVersionName NOTIFY versionNameChanged)
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)
public:
    // The only board whose drones are listed.
    static constexpr const char *kBoardName = "Ox++";
    // The name every cloud firmware lands under, in FirmUpHlpr's download folder.
    static constexpr const char *kFirmwareFileName = "arducopter.apj";
    static constexpr int kSignatureSize = 256;
    static constexpr int kHashSize = 32;
    // The signature text is 344 characters; the decoder takes no more than this.
    static constexpr int kMaxBase64Length = 65535;
    // How long a page waits for the vehicle's verdict on a signature.
    static constexpr const char *kSignatureTimeoutKey = "firmwareSignatureTimeoutMs";
    static constexpr int kDefaultSignatureTimeoutMs = 30000;

    // Status values of firmwareDownloadStatus.
    static constexpr const char *kInfoDownloading = "FirmwareInfoDownloading";
    static constexpr const char *kInfoReceived = "FirmwareInfoReceived";
    static constexpr const char *kInfoFailed = "FailedToFetchFirmwareInfo";
    // The cloud refused the operator's sign-in (HTTP 401): no answer about
    // the account's drones or firmware came.
    static constexpr const char *kInfoSignInRefused = "CloudSignInRefused";
    static constexpr const char *kFileDownloading = "FirmwareFileDownloading";
    static constexpr const char *kDownloadFinished = "FirmwareDownloadFinished";
    static constexpr const char *kFileNotFound = "FirmwareFileNotFound";
    // The server failed to deliver the file (HTTP 5xx): no missing file.
    static constexpr const char *kFileServerFailed = "FirmwareFileServerFailed";
    // No firmware to flash for another reason than a missing file: refused
    // by the server, cut short, no answer, or what came is no firmware;
    // downloadFailure() says which.
    static constexpr const char *kFileFailed = "FirmwareFileFailed";

    static FirmwareUploader *instance();
    ~FirmwareUploader() override;

    // ---- properties ----
    int selectedUAS() const { return m_selectedUAS; }
    void setSelectedUAS(int index);
    QVariantList availableUASList() const { return m_availableUASList; }
    QStringList availableFirmwareList() const { return m_availableFirmwareList; }
    QQuickItem *progressBar() const { return m_progressBar; }
    void setProgressBar(QQuickItem *bar) { m_progressBar = bar; }

    // ---- what the command channel sends ----
    QByteArray signature() const { return m_signature; }
    QByteArray firmwareHash() const { return m_firmwareHash; }

    // The fields of the selected firmware, for pages and tests.
    QString droneId() const { return m_droneId; }
    QString downloadUrl() const { return m_downloadUrl; }
    QString build() const { return m_build; }
    QString sha256Signature() const { return m_sha256Signature; }

    // The full path of the downloaded firmware file.
    static QString firmwareDownloadPath();
    // The check a cloud firmware passes before it is offered for flashing,
    // the image loader's own: an .apj (or .px4) it takes, or a zip whose
    // arducopter.apj it takes. `why` says what is wrong.
    static bool checkFirmwareFile(const QString &path, QString *why);
    // The words of the last firmware download's failure (the status of
    // firmwareDownloadStatus tells the kind), empty after a success.
    Q_INVOKABLE QString downloadFailure() const { return m_downloadFailure; }
    // The software-version catalogue's address for a software type: 1 the
    // product's firmware, anything else this station.
    static QUrl softwareVersionsUrl(int softType);

    // A firmware file split at its signature line: the signature text, and
    // the file without the line, which is what the signature covers. Line
    // ends are LF (a CR before an LF is dropped first). No line: `found`
    // false and `unsignedCopy` empty, as the vehicle expects the digest of
    // no data then.
    struct SignedFile {
        bool found = false;
        QByteArray line;
        QByteArray signatureText;
        QByteArray unsignedCopy;
    };
    static SignedFile splitSignature(QByteArray text);
    // Standard base64 as the vehicle's side decodes it: characters outside
    // the alphabet are skipped, the count of alphabet characters and "="
    // must be a multiple of 4, and decoding stops after the first group
    // with a fill character. False when the text does not decode.
    static bool decodeBase64(const QByteArray &text, QByteArray *out);

    // The FRAM step a backup firmware flashed to the end leaves due: the
    // file as it was handed to the board (path, SHA-256 of the image
    // flashed, board), and the drone the record inside that file names. It
    // ends at the next flash of any board and at the FRAM written; until
    // then it is kept in kFramStepFile, so that a restart finds it due.
    struct FlashedBackup {
        FlashedFile file;
        QString droneId;
    };
    const FlashedBackup &flashedBackup() const { return m_flashedBackup; }
    // The due FRAM step's record, in the working folder.
    static constexpr const char *kFramStepFile = "framStep.json";
    static bool hasInstance() { return s_instance != nullptr; }
    // A flash is about to erase a board: a FRAM step still due ends, as the
    // board no longer holds the backup's firmware. The words say so (empty
    // when no step was due).
    QString boardRewritten(const QString &board);
    // Words about a due step that an earlier run left and this one dropped
    // (its record unreadable, its file changed), said once: empty after.
    Q_INVOKABLE QString takeFramStepNotice();

public slots:
    // The signature check of the file at getFirmwareFilePath() as it is now.
    void testFirmwareUploader();
    // The signature check of what the last completed flash wrote: the file
    // as it was handed to the board. A file changed since is said, not
    // judged. Every check ends in signatureChecked: the vehicle's verdict,
    // or at once the words why nothing was sent.
    void verifyFlashedFirmware();
    QString getFirmwareFilePath() const { return m_firmwareFilePath; }
    void downloadLatestFirmwareInfo(const QString &boardType);
    void getUASList();
    void getUASFirmwareInfo(int uasUUIDInd);
    QString getFirmwareURL(const QString &firmwareTitle);
    void setFirmwareURL(const QString &firmwarePath);
    void downloadLatestFirmwareFile(const QString &m_url);
    void clear();
    QString getVersion() const { return m_version; }
    void handleFirmwareDownloadInfo(QNetworkReply *reply);
    void handleFirmwareDownloadFile(const QString &remoteFile, const QString &localFile,
                                    const QString &errorMsg);
    void handleUASListApi(QNetworkReply *reply);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void handleUASListFirmwareDownloadInfo(QNetworkReply *reply);
    void handleSoftwareVersionsApi(QNetworkReply *reply);
    void handleSoftwareVersionsApi(QNetworkReply *reply, int softType);
    void getSoftwareVersions(int softType);
    QString getVersionName() const { return m_versionName; }
    void setVersionName(const QString &versionName);
    // The station's own newest build as the last station check answered it;
    // empty while a check runs, after one that failed or listed none. A
    // product firmware's version is never taken for it.
    QString getStationVersion() const { return m_stationVersion; }
    // False forgets the flashed backup as well: its FRAM is no longer due.
    void setCheckBackupFirmware(bool hasBackFirm);
    // The flashed backup's drone and the board it went to, for the FRAM
    // step's words.
    QString flashedBackupDroneId() const { return m_flashedBackup.droneId; }
    QString flashedBackupBoard() const { return m_flashedBackup.file.board; }
    // Set once a downloaded backup firmware file has been flashed to the
    // end (firmwareFlashed), not by its download: a flash that failed or was
    // cancelled left the board without it, and its FRAM must not follow.
    bool getBackupFirmwareFLag() const { return m_hasBackFirm; }
    // Whether the due FRAM step is this drone's: it is offered to none
    // other (another drone connected meanwhile keeps it due, unsaid).
    bool framStepDueFor(const QString &droneId) const;
    // A flash of the file at path completed: when it is the downloaded
    // backup firmware file, or any file (one flashed from the Manual tab)
    // whose own record says it is a backup, its FRAM step is due
    // (backupFlashed). The words of a backup whose FRAM is refused (empty
    // otherwise, and for a plain firmware).
    QString firmwareFlashed(const QString &path);
    // A backup firmware file was flashed to the end, as the record tells:
    // the FRAM of the drone its own record names is due. A file without a
    // valid record was flashed as firmware only: no step, the words why.
    QString backupFlashed(const FlashedFile &file);
    // How long the pages wait for the vehicle's verdict (the settings file's
    // kSignatureTimeoutKey, default 30 s).
    int signatureTimeoutMs() const;

signals:
    void firmwareDownloadStatus(QString msg);
    void downlodThisFile(QString msg);
    void availableFirmwareListChanged();
    void availableUASListChanged();
    void versionNameChanged();
    void latestversionresponse();
    // A version check ended without an answer to show: the words say why.
    void softwareVersionsFailed(QString message, int softType);
    // The end of a signature check, the one the outcome line shows (a
    // CommandSender::Outcome), with the page's line for it.
    void signatureChecked(int outcome, QString line);
    void selectedUASChanged();

private:
    enum class FileKind { Apj, Zip };

    explicit FirmwareUploader(QObject *parent = nullptr);
    void handleFirmwareInfo(QNetworkReply *reply, const QString &objectKey);
    void selectFirmware(const QJsonObject &firmware);
    void clearSelection();
    // The end of a cloud firmware download; the file must have the SHA-256
    // (hex) the catalogue named for it.
    void finishDownload(FileKind kind, const FileDownloads::Result &result, const QString &expectedSha256);
    // The download ends without a file: the status, the page's words, the
    // reason for the log.
    void failDownload(const char *status, const QString &words, const QString &why);
    static bool extractFirmwareEntry(const QString &zipPath, const QString &target, QString *why);
    // Sends the signature and hash of a firmware file's content, or says at
    // once why nothing was sent.
    void judgeSignature(const QByteArray &content);
    void signatureNotChecked(const QString &words);

    static FirmwareUploader *s_instance;

    QString m_droneId;
    QString m_firmwareFilePath;
    QString m_downloadUrl;
    QString m_version;
    QString m_build;
    QString m_codeChecksum;
    QString m_dataChecksum;
    QString m_sha256Signature;
    QString m_versionName;
    QString m_stationVersion;
    QString m_downloadFailure;
    int m_softType = 0;
    QByteArray m_signature;
    QByteArray m_firmwareHash;
    bool m_hasBackFirm = false;
    // The file at m_firmwareFilePath is a backup firmware file (its drone is
    // the one its record names, not the one the cloud was asked for).
    bool m_downloadedBackup = false;
    FlashedBackup m_flashedBackup;
    QString m_framStepNotice;
    void saveFramStep();
    void loadFramStep();
    void endFramStep();
    QJsonArray m_firmwares;
    int m_selectedUAS = 0;
    QStringList m_availableFirmwareList;
    QVariantList m_availableUASList;
    QPointer<QQuickItem> m_progressBar;

    FileDownloads *m_downloads = nullptr;
    QPointer<QNetworkReply> m_fileReply;
};
