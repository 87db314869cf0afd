#pragma once

#include "GCSerialPortInfo.h"
#include "FlashedFile.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <functional>

class FileDownloads;
class FirmFileDecoder;
class QNetworkReply;
class ThreaderFirUp;
namespace FirmwareCatalogue {
struct ParseResult;
}

// The single object through which the firmware pages drive a flash: board
// search and bootloader facts (from the worker), the choice of the firmware
// (operator file or URL, the PX4 tables, the ArduPilot catalogue), the fetch,
// the image check and the hand-over to the worker, with every step written to
// the page's rich-text status log and progress bar.
//
// Lives on the GUI thread. Network replies come back through the event loop;
// the manifest is decoded and parsed on a pool thread and only its kept
// entries come back here.
class FirmUpHlpr : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool downloadingFirmwareList READ downloadingFirmwareList WRITE setDownloadingFirmwareList NOTIFY downloadingFirmwareListChanged)
    // Why the last download of the firmware list failed, in words; empty
    // after one that came (the list then shows the kept or built-in copy).
    Q_PROPERTY(QString firmwareListProblem READ firmwareListProblem NOTIFY firmwareListProblemChanged)
    Q_PROPERTY(QString boardPort READ boardPort NOTIFY boardFound)
    Q_PROPERTY(QString boardDescription READ boardDescription NOTIFY boardFound)
    Q_PROPERTY(QString boardType READ boardType WRITE setBoardType NOTIFY boardFound)
    // The board reported was plugged in before the search started: it is
    // opened only once it has been unplugged and plugged in again.
    Q_PROPERTY(bool boardNeedsReplug READ boardNeedsReplug NOTIFY boardFound)
    Q_PROPERTY(FirmwareBuildType_t selectedFirmwareBuildType READ selectedFirmwareBuildType WRITE setSelectedFirmwareBuildType NOTIFY selectedFirmwareBuildTypeChanged)
    Q_PROPERTY(QStringList apmFirmwareNames READ apmFirmwareNames WRITE setApmFirmwareNames NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(int apmFirmwareNamesBestIndex READ apmFirmwareNamesBestIndex WRITE setApmFirmwareNamesBestIndex NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(QStringList apmFirmwareUrls READ apmFirmwareUrls WRITE setApmFirmwareUrls NOTIFY apmFirmwareNamesChanged)
    Q_PROPERTY(QQuickItem *statusLog READ statusLog WRITE setStatusLog NOTIFY notifyStatusLog)
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)
    // Where a firmware fetch shows its progress, apart from the flash's own
    // bar, so that a full download never reads as a flashed board; without
    // it the fetch goes to the progress bar.
    Q_PROPERTY(QQuickItem *downloadBar READ downloadBar WRITE setDownloadBar)
    // The board is being erased or written: from the erase's start to the
    // flash's end (complete, failed). A cancel cannot undo it, so the pages
    // offer none meanwhile and wait for the outcome.
    Q_PROPERTY(bool boardWriting READ boardWriting NOTIFY boardWritingChanged)
public:
    QString firmwareListProblem() const { return m_firmwareListProblem; }
    enum AutoPilotStackType_t {
        AutoPilotStackPX4 = 0,
        AutoPilotStackAPM = 1,
        PX4FlowPX4 = 2,
        PX4FlowAPM = 3,
        ThreeDRRadio = 4,
        SingleFirmwareMode = 5
    };
    Q_ENUM(AutoPilotStackType_t)

    enum FirmwareBuildType_t {
        StableFirmware = 0,
        BetaFirmware = 1,
        DeveloperFirmware = 2,
        CustomFirmware = 3 // also an unknown release type of the catalogue
    };
    Q_ENUM(FirmwareBuildType_t)

    enum FirmwareVehicleType_t {
        CopterFirmware = 0,
        HeliFirmware = 1,
        PlaneFirmware = 2,
        RoverFirmware = 3,
        SubFirmware = 4,
        DefaultVehicleFirmware = 5 // no particular vehicle, or an unknown one
    };
    Q_ENUM(FirmwareVehicleType_t)

    // A flash request and the key of the firmware tables.
    struct FirmwareKey {
        AutoPilotStackType_t stackType = AutoPilotStackPX4;
        FirmwareBuildType_t firmwareType = StableFirmware;
        FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware;

        FirmwareKey() = default;
        FirmwareKey(AutoPilotStackType_t stack, FirmwareBuildType_t build, FirmwareVehicleType_t vehicle)
            : stackType(stack), firmwareType(build), vehicleType(vehicle)
        {
        }
        bool operator==(const FirmwareKey &o) const
        {
            return stackType == o.stackType && firmwareType == o.firmwareType
                   && vehicleType == o.vehicleType;
        }
        friend uint qHash(const FirmwareKey &key, uint seed = 0)
        {
            return (uint(key.stackType) | (uint(key.firmwareType) << 8)
                    | (uint(key.vehicleType) << 16)) ^ seed;
        }
    };
    using FirmwareTable = QHash<FirmwareKey, QString>;

    // One usable entry of the ArduPilot firmware manifest.
    struct ManifestFirmwareEntry {
        int boardId = 0;
        FirmwareBuildType_t firmwareType = CustomFirmware;
        FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware;
        QString url;
        QString version;
        QStringList bootloaderNames;
        QList<int> usbVendorIds;
        QList<int> usbProductIds;
        QString displayName;
        bool isChibiOS = false;
        bool isFmuV2 = false;
        QString firmwareSignature;
    };

    // Folder (below the working folder) that receives downloaded firmware, so
    // that a name chosen by a server never lands on one of the station's files.
    static QString downloadFolder() { return QStringLiteral("FirmwareDownloads"); }
    static QString manifestFileName() { return QStringLiteral("manifest.json.gz"); }
    // The downloaded manifest waits here until it has parsed; only then does it
    // replace the kept copy.
    static QString manifestDownloadName() { return QStringLiteral("manifest.json.gz.download"); }
    static QString decodedManifestName() { return QStringLiteral("thumpingData.json"); }
    static QString embeddedManifest() { return QStringLiteral(":/localFiles/manifest.json.gz"); }

    // The erase has no progress of its own: the bar fills in this time.
    static constexpr int kEraseTickMs = 500;
    static constexpr int kEraseFullMs = 15000;

    static FirmUpHlpr *instance();
    // Whether the shared object has been made (without making it).
    static bool hasInstance() { return s_instance != nullptr; }
    ~FirmUpHlpr() override;

    // ---- properties ----
    bool downloadingFirmwareList() const { return m_downloadingFirmwareList; }
    void setDownloadingFirmwareList(bool downloading);
    QString boardPort() const { return m_boardInfo.portName(); }
    QString boardDescription() const { return m_boardInfo.description(); }
    QString boardType() const { return m_boardType; }
    bool boardNeedsReplug() const { return m_boardNeedsReplug; }
    void setBoardType(const QString &boardType);
    FirmwareBuildType_t selectedFirmwareBuildType() const { return m_selectedFirmwareBuildType; }
    QStringList apmFirmwareNames() const { return m_apmFirmwareNames; }
    void setApmFirmwareNames(const QStringList &names);
    int apmFirmwareNamesBestIndex() const { return m_apmFirmwareNamesBestIndex; }
    void setApmFirmwareNamesBestIndex(int index);
    QStringList apmFirmwareUrls() const { return m_apmFirmwareUrls; }
    void setApmFirmwareUrls(const QStringList &urls);
    QQuickItem *statusLog() const { return m_statusLog; }
    void setStatusLog(QQuickItem *item);
    QQuickItem *progressBar() const { return m_progressBar; }
    void setProgressBar(QQuickItem *bar) { m_progressBar = bar; }
    QQuickItem *downloadBar() const { return m_downloadBar; }
    void setDownloadBar(QQuickItem *bar) { m_downloadBar = bar; }

    // ---- state the tests and the pages read ----
    bool bootloaderIsFound() const { return m_bootloaderFound; }
    bool isFlashPending() const { return m_flashPending; }
    static bool isSearchActive() { return s_searchActive; }
    int bootloaderBoardId() const { return m_bootloaderBoardId; }
    int boardFlashSize() const { return m_boardFlashSize; }
    const QVector<ManifestFirmwareEntry> &manifestEntries() const { return m_manifestEntries; }
    bool isParsing() const;
    ThreaderFirUp *worker() const { return m_worker; }

    // ---- invokables ----
    Q_INVOKABLE void startBoardSearch();
    // Ends the attempt; false (and the flash goes on, said in the log) once
    // the worker has begun writing the board.
    Q_INVOKABLE bool cancel();
    Q_INVOKABLE void flash(FirmUpHlpr::AutoPilotStackType_t stackType,
                           FirmUpHlpr::FirmwareBuildType_t firmwareType = StableFirmware,
                           FirmUpHlpr::FirmwareVehicleType_t vehicleType = DefaultVehicleFirmware);
    Q_INVOKABLE void flashSingleFirmwareMode(FirmUpHlpr::FirmwareBuildType_t firmwareType);
    Q_INVOKABLE void setFirmwareFilePath(const QString &firmwareFlashUrl);
    Q_INVOKABLE QString getFirmwareFilePath() const { return m_firmwarePath; }
    // The "version" the last image handed to the board declared (empty when
    // it named none); read once its flash completed.
    Q_INVOKABLE QString flashedFirmwareVersion() const { return m_flashedVersion; }
    // The file the last completed flash wrote, as it was handed to the board
    // (empty before one, and from the moment a later flash starts writing).
    const FlashedFile &flashedFile() const { return m_flashedFile; }
    // The board it went to, in words.
    Q_INVOKABLE QString flashedBoard() const { return m_flashedFile.board; }
    Q_INVOKABLE void flashFirmwareUrl(const QString &firmwareUrl);
    Q_INVOKABLE void flashFirmwareUrl();
    Q_INVOKABLE void setSelectedFirmwareBuildType(FirmUpHlpr::FirmwareBuildType_t firmwareType);
    Q_INVOKABLE void setSelectedFirmwareBuildType(int firmwareType, int vehicletype, int osTypechibinut);
    Q_INVOKABLE FirmUpHlpr::FirmwareVehicleType_t vehicleTypeFromFirmwareSelectionIndex(int index);
    Q_INVOKABLE QStringList availableBoardsName() const;

    // ---- catalogues ----
    // The table a flash request of this board is looked up in: its fixed table,
    // or the three PX4 builds of its target, or nothing.
    FirmwareTable firmwareTableForBoard(int boardId) const;
    // Starts the catalogue download (the constructor does it once).
    void downloadManifest();
    // Decodes and parses a manifest on a pool thread; the kept entries replace
    // the current ones when it returns. An empty jsonFile means the usual
    // decoded file, an empty gzFile reads jsonFile as it is.
    void loadManifest(const QString &jsonFile, const QString &gzFile);
    // Text of an entry of the status log, as the controller writes them.
    bool boardWriting() const { return m_boardWriting; }
    static QString checkEntry(const QString &text);
    static QString failureEntry(const QString &text);

signals:
    void boardFound();
    void bootloaderFound();
    void noBoardFound();
    void boardGone();
    // A flash was asked for while no bootloader answers: it waits, with a
    // search running, for the next board plugged in.
    void waitingForBoard();
    void flashComplete();
    void flashCancelled();
    // The worker confirmed that a cancelled flash wrote nothing to the board.
    void flashStoppedBeforeWriting();
    void error();
    void selectedFirmwareBuildTypeChanged(FirmUpHlpr::FirmwareBuildType_t firmwareType);
    void apmFirmwareNamesChanged();
    void downloadingFirmwareListChanged(bool downloadingFirmwareList);
    void firmwareListProblemChanged();
    void notifyStatusLog(QQuickItem *statusLog);
    void status(QString statusString);
    void fileDownloaded(QString remoteFile, QString localFile, QString errorMsg);
    // A manifest parse has come back (applied or not); for pages and tests.
    void manifestParsed(bool ok, int entryCount);
    void boardWritingChanged();

public slots:
    // Worker owner reports.
    void setBoardFound(bool firstAttempt, GCSerialPortInfo portInfo, int boardType, QString boardName);
    void boardNotFound();
    void boardNotAvailableNow();
    void setFoundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void firmwareUpError(QString errorString);
    void firmwareUpStatus(QString statusString);
    // A failure on the way that the step reporting it ends by itself (the
    // image loader's): a failure entry, no cancel of its own.
    void firmwareUpFailure(QString failureString);
    void firmwareEraseStarted();
    void firmwareEraseFinished();
    void fimwareFlashingCompleted();
    // The board was unplugged while the worker wrote it.
    void boardLeftDuringFlash(QString detail);
    // A Cancel came before the worker's first write to the board.
    void flashStoppedUntouched();
    void updateProgressFrmUp(int curr, int total);
    void increaseEraseCount();

    void _bootloaderSyncFailed();
    void firmwareDownloadProgress(qlonglong curr, qlonglong total);
    void firmwareFileDownloadFinished(QString remoteFile, QString localFile, QString errorMsg);

    // Catalogues and downloads.
    void handleFirmwareInfoFileDownload(QString remoteFile, QString localFile, QString errorMsg);
    bool inflateGzipFile(const QString &source, const QString &destination);
    bool isValidJsonFile(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString);
    bool isValidJsonFile(const QString &fileName, QJsonDocument &jsonDoc, QString &errorString);
    void createSuportedeFirmwareList();

private:
    explicit FirmUpHlpr(QObject *parent = nullptr);

    void appendStatusLog(const QString &text);
    void cancelWithError(const QString &message);
    // A failure entry, the outcome's words, the end of the attempt, error().
    void failWith(const QString &message, const QString &outcome);
    // Ends the search, the fetch and the board's connection; a later flash
    // request waits for the next board's bootloader facts.
    void endAttempt();
    // The flash request waits for a bootloader; a search is started for it.
    void awaitBoard();
    void beginSearch();
    // The board reported last is no longer one in its bootloader.
    void forgetBoard();
    // The board found, in words: its name and port.
    QString boardWords() const;
    void flashFromFirmwareTable(const FirmwareKey &key);
    void startFirmwareDownload();
    void dropFirmwareDownload();
    void buildFirmwareTables();
    struct ParseJob {
        enum Kind { Plain, Local, Downloaded };
        Kind kind = Plain;
        QString gzFile;
        QString jsonFile;
        QString promoteTo;
    };
    void startParse(ParseJob job);
    void loadLocalManifestOnce();
    void parseFinished();
    void setProgressValue(double fraction);
    static void setBarValue(QQuickItem *bar, double fraction);

    static FirmUpHlpr *s_instance;
    // A board search is running; process-wide like the search it stands for.
    static bool s_searchActive;

    bool m_downloadingFirmwareList = false;
    GCSerialPortInfo m_boardInfo;
    int m_foundBoardType = 0;
    QString m_boardType;
    bool m_bootloaderFound = false;
    bool m_boardNeedsReplug = false;
    int m_bootloaderVersion = 0;
    int m_bootloaderBoardId = 0;
    int m_boardFlashSize = 0;
    bool m_flashPending = false;
    // The pending request is the operator's path or URL, not a table key.
    bool m_pendingIsPath = false;
    FirmwareKey m_pendingFirmwareKey {AutoPilotStackPX4, StableFirmware, DefaultVehicleFirmware};
    QString m_firmwarePath;
    QString m_flashedVersion;
    // The file handed to the worker, and the one whose flash completed.
    FlashedFile m_handedFile;
    FlashedFile m_flashedFile;
    FirmwareBuildType_t m_selectedFirmwareBuildType = StableFirmware;
    int m_selectedVehicleType = CopterFirmware;
    int m_selectedOsType = 0;
    QStringList m_apmFirmwareNames;
    QStringList m_apmFirmwareUrls;
    int m_apmFirmwareNamesBestIndex = 0;
    QHash<int, FirmwareTable> m_firmwareTables;
    QUrl m_px4Server;
    QVector<ManifestFirmwareEntry> m_manifestEntries;
    QPointer<QQuickItem> m_statusLog;
    QPointer<QQuickItem> m_progressBar;
    QPointer<QQuickItem> m_downloadBar;
    QTimer m_eraseTimer;
    int m_eraseTickCount = 0;
    ThreaderFirUp *m_worker = nullptr;
    QList<FirmwareVehicleType_t> m_selectableVehicleTypes;

    FileDownloads *m_downloads = nullptr;
    QPointer<QNetworkReply> m_firmwareReply;
    // Every flash request and every cancel starts a new generation; a file that
    // belongs to an older one is never checked or flashed.
    quint64 m_flashGeneration = 0;

    QFutureWatcher<FirmwareCatalogue::ParseResult> *m_parseWatcher = nullptr;
    ParseJob m_runningParse;
    bool m_parseRunning = false;
    bool m_parseQueued = false;
    ParseJob m_queuedParse;
    bool m_haveDownloadedEntries = false;
    // The rebuild of the lists loads the local manifest once, not after every
    // parse that yields nothing.
    bool m_localLoadTried = false;
    bool m_boardWriting = false;
    void setBoardWriting(bool writing);
    QString m_firmwareListProblem;
};

using ManifestFirmwareEntry = FirmUpHlpr::ManifestFirmwareEntry;

Q_DECLARE_METATYPE(FirmUpHlpr::FirmwareKey)
