#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

class QNetworkReply;

// The per-drone record of what the operator configured, and its exchange
// with the maker's cloud together with the drone's parameter tracking file.
//
// Files, all named by the drone id of the link manager:
//   actionLogPath(id)          "./DroneLogs/<id>.json", written by logAction
//   localTrackingFileName(id)  "<id>_DroneParam.json" in the working folder,
//                              written by the parameter change tracking and
//                              uploaded from here, then moved into
//   trackingFolder()           "./TrackingFiles", where the cloud's copy lands
//                              (downloaded, or the one just uploaded)
//
// A drone id names files, so only an id of the strict shape (letters,
// digits, "_", "-"; not empty) is ever used: with no such id nothing is
// read, written, sent or deleted. Every file is written whole (temporary
// file, then rename); a log that cannot be read is kept beside it as
// "<name>.bad" (a stamped name when that is taken: an earlier one is never
// replaced) before a fresh one starts; one that cannot be moved is not
// written over.
//
// Uploads wait in a local event loop (each at most Timeouts::uploadMs); QML
// may call in meanwhile, so a second upload while one runs is refused. The
// upload at exit runs when the application is about to quit, while the link
// manager still exists; the destructor sends nothing.
class GCSLogs : public QObject
{
    Q_OBJECT
public:
    struct Timeouts
    {
        // Longest wait for one upload's answer before it is aborted.
        int uploadMs = 15000;
    };

    static GCSLogs *instance();
    ~GCSLogs() override;

    void setTimeouts(const Timeouts &t) { m_timeouts = t; }
    Timeouts timeouts() const { return m_timeouts; }

    static QString logFolder() { return QStringLiteral("./DroneLogs"); }
    static QString trackingFolder() { return QStringLiteral("./TrackingFiles"); }
    // Where the local tracking files are written and looked for: the
    // working folder.
    static QString discoveryFolder() { return QStringLiteral("."); }
    static QString trackingSuffix() { return QStringLiteral("_DroneParam.json"); }
    // Not empty and of the strict shape the link manager accepts.
    static bool isUsableDroneId(const QString &droneId);
    static QString actionLogPath(const QString &droneId);
    static QString localTrackingFileName(const QString &droneId);
    // A URL as it may appear in the log: no query, no user information.
    static QString loggable(const QUrl &url);
    // The name a downloaded file is saved under in trackingFolder(): the
    // plain file name of the URL's decoded last segment; empty when there is none.
    static QString savedFileName(const QUrl &fileUrl);

public slots:
    void downloadTrackingFileFromUrl(const QString &fileUrl);
    void handleDownloadedTrackingFile(QNetworkReply *reply, const QString &fileUrl);
    void handleTrackingFileDownloadResponse(QNetworkReply *reply);

public:
    // Marks the start of the operator's session (after a sign-in); returns
    // it as "yyyy-MM-ddThh:mm:ssZ" (UTC).
    Q_INVOKABLE QString startNewSession();
    // Empty until a session started.
    Q_INVOKABLE QString sessionStartText() const { return m_sessionStart; }
    // Appends one entry to the current drone's action log.
    Q_INVOKABLE void logAction(const QString &action);
    // Kind of operator login, set by the login page; 1 (OEM) until it says otherwise.
    Q_INVOKABLE void setOEMFlag(int flag) { m_oemFlag = flag; }
    Q_INVOKABLE int getOEMFlag() const { return m_oemFlag; }
    // The current drone's entries, oldest first, each a map of five texts.
    Q_INVOKABLE QVariantList readLogEntriesForCurrentDrone();

    // Uploads the drone's action log (kept) and local tracking file (deleted
    // once the cloud took it), one after the other; returns when both are done.
    Q_INVOKABLE void logsTrackingapiCall(const QString &droneId);
    // Asks the cloud for the current drone's tracking file (two requests:
    // where it is, then the file itself, which lands in trackingFolder()).
    Q_INVOKABLE void downloadTrackingFile();
    // Deletes the local tracking files of well-formed drone ids.
    Q_INVOKABLE void removeDroneParamFile();
    // The drone id of the first local tracking file (by name) whose whole
    // name is an id of capitals and digits and the suffix; empty when none is.
    Q_INVOKABLE QString getDroneIdFromTrackingFiles() const;
    Q_INVOKABLE bool isAnyTrackingFilePresent() const;

    bool isUploading() const { return m_uploading; }

    // How the last upload run ended, in the operator's words (empty before
    // any): every file taken, a failure (the files stay for the next run), or
    // the sign-in refused, after which nothing more is sent.
    Q_INVOKABLE QString lastUploadOutcome() const { return m_lastOutcome; }

signals:
    // Each upload run that sent or meant to send something ends here once.
    void uploadsEnded(const QString &outcome, bool succeeded);
    // The cloud refused the sign-in the tracking file was asked with.
    void trackingDownloadRefused(const QString &outcome);

private slots:
    // The last upload, while the link manager is still there.
    void uploadAtExit();

private:
    explicit GCSLogs(QObject *parent = nullptr);
    enum class Upload { Nothing, Taken, Failed, Refused };
    Upload uploadFile(const QString &path, const QString &droneId, const QString &start,
                      const QString &end, bool deleteAfterUpload);

    static GCSLogs *s_instance;
    QString m_sessionStart;
    int m_oemFlag = 1;
    bool m_uploading = false;
    QString m_lastOutcome;
    Timeouts m_timeouts;
    // At exit the uploads share one bound (Timeouts::uploadMs in all), and
    // the wait is said once, before it starts.
    bool m_atExit = false;
    bool m_exitWaitSaid = false;
    qint64 m_exitDeadlineMs = 0;
    QElapsedTimer m_exitClock;
};
