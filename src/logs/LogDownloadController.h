#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include "GCSLogModel.h"
#include "LogIdList.h"

#include <skyhold/mavlink.h>

class GCSLogEntry;
class QQmlEngine;
class QJSEngine;
struct LogTransfer;

// The logs stored on the vehicle: lists them (LOG_REQUEST_LIST/LOG_ENTRY),
// downloads the selected one into "<n>_LogFile.bin" (LOG_REQUEST_DATA/
// LOG_DATA), erases them all (LOG_ERASE), and stores the vehicle's signature
// of a log or of its boot log beside the user's downloads.
//
// Everything runs on the GUI thread. One repeating timer watches both the
// list and the download: a list request that stalls is asked for again up to
// three times; a download asks again for its missing data every
// `progressMs` and fails ("Error") after `stallRetries` of those asks in a
// row brought nothing new, so that every exchange ends. Only progress (an
// entry not held before, a bin not held before) counts as an answer: a
// vehicle that repeats itself cannot keep an exchange alive. A link that
// closes ends the running exchange as failed. A list asked of a vehicle
// that then fell silent is asked again by itself when that same vehicle is
// proven back (not restarted, not another one, not armed): the pages never
// wait for a refresh the operator would have to think of. listOutcome() and
// transferFailure() say how the last list and the last log ended, beside the
// entries' status texts. The timer's waits count the vehicle's time only: a
// stall of the station's own (a loaded machine holding it up while the
// answer waits unread) lengthens the wait by as much.
//
// Logs are known by the numbers the vehicle described them with (LogIdList):
// from 0 or 1, with gaps, in any order; rows are sorted by them.
//
// A log is fetched in chunks of 512 bins of 90 bytes; each bin holds its own
// length and is complete only with all its bytes (the log's last bin may be
// shorter), so a short frame in the middle is asked for again, never padded.
// LOG_DATA with count 0 is the vehicle's end of the log: the download ends
// with what it holds when that is everything up to the end; an end below the
// listed size makes the log that much shorter (lastLogListedSize() tells).
// The log is written into a temporary file beside its final name and renamed
// over it only when complete: a failed or cancelled download leaves an
// earlier copy as it was.
//
// Frames go from 255/1 to the autopilot (1/0 as targets) through the link's
// one writer (numbered there, masked, under the link lock); LOG_ENTRY and
// LOG_DATA are taken only from the autopilot itself.
class LogDownloadController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(GCSLogModel *model READ model NOTIFY modelChanged)
    Q_PROPERTY(bool requestingList READ requestingList NOTIFY requestingListChanged)
    Q_PROPERTY(bool downloadingLogs READ downloadingLogs NOTIFY downloadingLogsChanged)
    // How the last list ended, for the pages to say it in words.
    Q_PROPERTY(bool listUnanswered READ listUnanswered NOTIFY listOutcomeChanged)
    Q_PROPERTY(bool listIncomplete READ listIncomplete NOTIFY listOutcomeChanged)

public:
    // The watchdog's waits; suites shorten them.
    struct Timings
    {
        int listMs = 5000;     // after each list request
        int progressMs = 500;  // after list or data progress
        // Data asks in a row without a byte before the log fails: 10 s of
        // silence at the default pace.
        int stallRetries = 20;
    };

    enum class ListOutcome {
        NotAsked,
        Running,
        Complete,    // every announced log described (none announced included)
        Unanswered,  // nothing came back within the list wait
        Incomplete,  // some announced logs never described, after the re-asks
        Ended,       // cancelled, the link closed, or a download took over
    };
    enum class TransferFailure {
        None,
        Stalled,     // no data for stallRetries asks in a row
        NothingNew,  // data, but none not held before, for stallRetries asks in a row
        FileError,   // the local file could not be made or written
        LinkClosed,  // the link closed (Disconnect, a port or socket gone)
        VehicleSilent,  // the vehicle stopped answering on a link still open
    };

    static constexpr int kBinSize = 90;
    static constexpr int kBinsPerChunk = 512;
    static constexpr int kChunkSize = kBinSize * kBinsPerChunk;
    static constexpr int kMaxListRetries = 3;

    static LogDownloadController *instance();
    static QObject *qmlSingletonProvider(QQmlEngine *, QJSEngine *);
    ~LogDownloadController() override;

    GCSLogModel *model() { return &m_model; }
    bool requestingList() const { return m_requestingList; }
    bool downloadingLogs() const { return m_downloadingLogs; }
    // The lowest number the vehicle described in the last list (0 on PX4,
    // 1 on ArduPilot), 0 before any.
    int idBase() const;
    const LogIdList &listIds() const { return m_ids; }
    ListOutcome listOutcome() const { return m_listOutcome; }
    bool listUnanswered() const { return m_listOutcome == ListOutcome::Unanswered; }
    bool listIncomplete() const { return m_listOutcome == ListOutcome::Incomplete; }
    // The last log downloaded: the size the list said and the size it had
    // (lower when the vehicle ended it early).
    quint32 lastLogListedSize() const { return m_lastListedSize; }
    quint32 lastLogSize() const { return m_lastSize; }
    // The vehicle held more than the list said (a log still being written):
    // the last log was kept to its listed size.
    bool lastLogGrew() const { return m_lastGrew; }
    // That in words for the dialog; empty when there is nothing to add.
    Q_INVOKABLE QString transferNoteText() const;
    // Why the last log that ended as "Error" failed (None after a success).
    TransferFailure transferFailure() const { return m_transferFailure; }
    // The same in words ("the vehicle sent no data for 10 s"), as the Bin
    // Files dialog and the onboard-logs tool say it; empty after a success.
    Q_INVOKABLE QString transferFailureText() const;
    void setTimings(const Timings &timings) { m_timings = timings; }
    Timings timings() const { return m_timings; }
    // The path of the log being written while a download runs (the
    // temporary file), empty otherwise.
    QString transferFilePath() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void download(QString path);
    Q_INVOKABLE void download() { download(QString()); }
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void eraseAll();
    Q_INVOKABLE void togleSelected(int indx);
    Q_INVOKABLE void signature(int index);
    Q_INVOKABLE void bootLogSignature(int index);
    Q_INVOKABLE void logFileSignatureReceived(QString signature, int fileId);
    Q_INVOKABLE void saveBootLogsSignature(QString signature, int fileId);
    Q_INVOKABLE void saveBootLogsSignature(QString signature) { saveBootLogsSignature(signature, 0); }
    Q_INVOKABLE QString logSavedDirectory() const;
    // The whole path of the last log written (empty before the first): the
    // signing question names it.
    Q_INVOKABLE QString lastSavedFile() const { return m_lastSavedFile; }
    // Where download() without a folder writes: the pages say it before a
    // download starts (logSavedDirectory names the folder only once a log
    // was written there).
    Q_INVOKABLE QString defaultDownloadFolder() const;

    // The folder signatures are written to: home + "/Downloads".
    static QString signatureFolder();

public slots:
    void _setActiveVehicle();
    void _logEntry(mavlink_message_t msg);
    void _logData(mavlink_message_t msg);
    void _processDownload();

signals:
    void requestingListChanged();
    void downloadingLogsChanged();
    void listOutcomeChanged();
    void modelChanged();
    void selectionChanged();
    void logdownloadcomplete();
    void sinatureReceived(QString signature);
    void bootLogsinatureReceived(QString signature);

private:
    explicit LogDownloadController(QObject *parent = nullptr);

    void sendLogRequestList(int start, int end);
    void sendLogRequestData(int logId, quint32 offset, quint32 count, int retryCount);
    void sendLogErase();
    void endListRequest();
    void requestMissingEntries();
    void clearList();
    // Rows from `from` on show the held entries in the vehicle's order.
    void showHeldEntries(int from);
    void setListOutcome(ListOutcome outcome);
    // The vehicle ends the running log at ofs (LOG_DATA count 0).
    void endOfLogAt(quint32 ofs);
    // After a bin or an end not held before: the exchange goes on.
    void progressMade();
    // Finishes, moves to the next chunk or asks for a hole, as the bins say.
    void advance(int bin);
    int expectedBinLength(int bin) const;
    // The bins of the current chunk from the log's size and the bytes held.
    void resizeChunk();
    // Takes the kept-aside bytes of the last listed bin when no frame of the
    // listed length filled it; true when it acted (the transfer may be gone).
    bool takePastEndBytes();
    void downloadToFolder(const QString &path);
    void startNextLog();
    bool openNextDownload();
    GCSLogEntry *nextSelectedEntry() const;
    // Ends the running log as failed: "Error", its partial file gone, no
    // completion, and the run ends.
    void failTransfer(TransferFailure why);
    void endListRequest(ListOutcome outcome);
    // Part of the reset when a link closes: a running list request or
    // download fails, and the list was that vehicle's; the next one is
    // asked anew.
    void linkClosed();
    // The vehicle that fell silent is back, proven the same one.
    void vehicleResumed();
    void finishTransfer();
    void nextChunk();
    void requestMissingData();
    void updateTransferRate();
    void releaseSelection(bool cancelled);
    void setRequestingList(bool on);
    void setDownloadingLogs(bool on);
    void restartTimer(int ms);
    bool chunkFilled() const;
    bool lastChunkFilled() const;
    int binsInChunk(quint32 chunk) const;
    // Writes a signature as a kept file: beside logPath under the log's own
    // name when that is free, else under fileName (numbered when taken) in
    // the log's folder, or the signature folder when no log was downloaded;
    // never where it would stand beside another log. The path, or empty on
    // failure.
    static QString storeSignature(const QString &fileName, const QString &signature,
                                  const QString &logPath = QString());
    // A log's signature: the log's name with this suffix.
    static constexpr const char *kSignatureSuffix = ".sig";

    static LogDownloadController *s_instance;

    LogTransfer *m_transfer = nullptr;
    QTimer m_timer;
    // The watchdog's wait as last set, and the station's own lateness and
    // the clock when its period began (MySerialPort::stationLateMs): a stall
    // of the station's is no silence of the vehicle's.
    int m_timerMs = 0;
    qint64 m_lateAtTimer = 0;
    QElapsedTimer m_timerClock;
    GCSLogModel m_model;
    bool m_requestingList = false;
    bool m_downloadingLogs = false;
    int m_retries = 0;
    // A list was asked of the vehicle now on the link.
    bool m_listAsked = false;
    // The list was asked of a vehicle that fell silent: asked again if it
    // comes back as itself.
    bool m_listOnReturn = false;
    LogIdList m_ids;
    quint32 m_lastListedSize = 0;
    quint32 m_lastSize = 0;
    bool m_lastGrew = false;
    ListOutcome m_listOutcome = ListOutcome::NotAsked;
    TransferFailure m_transferFailure = TransferFailure::None;
    QString m_failedFile; // the log file that could not be written
    QString m_lastSavedFile;
    // Where this run saved each log, by the number the list shows (the
    // signature's number), so that a signature joins its own log.
    QHash<int, QString> m_savedLogs;
    // Those of a vehicle that fell silent, back in m_savedLogs when it is
    // proven back as itself.
    QHash<int, QString> m_resumableLogs;
    QString m_downloadFolder;
    QString m_savedFolder;
    Timings m_timings;
};
