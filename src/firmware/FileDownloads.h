#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// Every file the firmware subsystem fetches over HTTP(S) comes through here,
// with the same rules:
// - the body streams into a temporary file beside the target, renamed over
//   the target only when the whole transfer succeeded, so a failed or
//   dropped download never leaves a partial or stale-looking file;
// - at most kMaxDownloadBytes are taken, announced or not, counted as the
//   body holds them: it is asked for unpacked and refused when it comes
//   packed all the same (PlainBody.h);
// - redirects are followed, but never from https down to http;
// - the transfer time limit of FirmwareServers ends a stalled transfer;
// - a non-2xx status, a network error, the time limit or fewer bytes than
//   announced is a failure, told by a text.
// GUI thread only; replies come back through the event loop.
class FileDownloads : public QObject
{
    Q_OBJECT
public:
    // Largest body a download may have. Flight controller images are a few
    // MiB and the manifest a few more; a server that sends more is not to be
    // trusted with the disk.
    static constexpr qint64 kMaxDownloadBytes = 64ll * 1024 * 1024;
    // What Qt may hold of a body before it is written out. Unbounded, a fast
    // host fills memory far past kMaxDownloadBytes before the count here
    // sees the bytes; bounded, Qt stops reading the socket until they are
    // taken.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    // remotePath: the URL's decoded path; localFile: the target when the
    // download succeeded, else empty; error: empty on success.
    using Handler = std::function<void(const QString &remotePath, const QString &localFile,
                                       const QString &error)>;

    // How a download ended, for words that name what happened.
    enum class End {
        Done,
        Status,   // the server answered with a status other than 2xx
        Silence,  // nothing arrived within the transfer time limit
        Cut,      // fewer bytes than announced, or the connection closed mid-body
        Network,  // no HTTP answer at all (refused, closed, TLS, ...)
        Local     // too large, or it could not be saved here
    };
    struct Result {
        QString remotePath;
        QString localFile;  // the target when the download succeeded, else empty
        QString error;      // the whole text, empty on success
        End end = End::Done;
        int status = 0;     // the HTTP status of End::Status
        qint64 received = 0;
        qint64 announced = -1; // Content-Length, -1 when none
        int silenceMs = 0;     // the time limit of End::Silence
        QString reason;        // the network's own words for End::Network
    };
    using ResultHandler = std::function<void(const Result &result)>;

    explicit FileDownloads(QObject *parent = nullptr);
    ~FileDownloads() override;

    // Starts fetching `url` into `localFile`; `handler` runs once when it
    // ends, unless the download was dropped. The reply reports progress
    // through its own downloadProgress signal.
    QNetworkReply *start(const QUrl &url, const QString &localFile, Handler handler);
    // The same, with the end told in parts.
    QNetworkReply *start(const QUrl &url, const QString &localFile, ResultHandler handler);
    // Aborts a download: its handler never runs and its target is untouched.
    void drop(QNetworkReply *reply);

    // The status of a reply when it is a success (2xx); progress of an error
    // page is no progress of the file.
    // Whether a download's error text tells the server's own failure
    // (HTTP 5xx), not a file it lacks.
    static bool isServerFailure(const QString &errorText);
    static bool isSuccessStatus(QNetworkReply *reply);

signals:
    // Every download's end, also of those with a handler.
    void fileDownloaded(QString remoteFile, QString localFile, QString errorMsg);

private:
    struct Download {
        QSaveFile *file = nullptr;
        QString localFile;
        QString failure;        // set while receiving (write failure, too large)
        Handler handler;
        ResultHandler resultHandler;
        bool dropped = false;   // cancelled by the owner or superseded
    };

    void receiveBody(QNetworkReply *reply);
    void finish(QNetworkReply *reply);
    static void judge(QNetworkReply *reply, qint64 received, Result &result);

    QNetworkAccessManager *m_network = nullptr;
    QHash<QNetworkReply *, Download> m_downloads;
};
