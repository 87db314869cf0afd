#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QProcess;
class QTemporaryFile;
class QTimer;

// Fetches a new station installer and starts it, and counts how often the
// operator put off the offered update.
//
// The installer is streamed into a temporary file beside its target, piece
// by piece as it comes (the reply holds at most kStreamBufferBytes ahead of
// the file, and a body past kMaxInstallerBytes is cut there and said); its
// detached Ed25519 signature (the download address + ".sig", 64 bytes) is
// fetched next and checked against the public key of the settings file
// (kPublicKeyKey: Base64 of the 32-byte key). Only a checked file is renamed
// to the target (kept with its signature beside it) and announced with
// downloadCompleted; runInstaller checks it again before starting it. No key
// is built in: until a site sets one, every download is refused.
//
// Programs start through a seam: on Windows the installer process, elsewhere
// a refusal (the installers are Windows programs); a test installs its own.
class InstallerLauncher : public QObject
{
    Q_OBJECT
    // How often the operator skipped the offered installer (settings store).
    Q_PROPERTY(int skipCount READ skipCount WRITE setSkipCount NOTIFY skipCountChanged)
public:
    // Keys of the settings file: where the installers are served, and the
    // maker's public key.
    static const char *const kSchemeKey;
    static const char *const kHostKey;
    static const char *const kPortKey;
    static const char *const kPublicKeyKey;
    static constexpr const char *kDefaultHost = "downloads.skyhold.example";
    static constexpr const char *kInstallerBaseName = "Skyhold_CONFIG_for_Ox++";
    // A detached signature is one Ed25519 signature; anything longer is not.
    static constexpr int kSignatureBytes = 64;
    // An installer is a few hundred megabytes; an answer past this is not one.
    static constexpr qint64 kMaxInstallerBytes = 2048LL * 1024 * 1024;
    // A signature answer larger than this is no signature either.
    static constexpr qint64 kMaxSignatureAnswerBytes = 64 * 1024;

    struct Timings
    {
        // A download that receives nothing for this long fails.
        int transferIdleMs = 60000;
        // waitForFile: how often it looks, and when it gives up.
        int waitPollMs = 500;
        int waitLimitMs = 120000;
    };

    // Starts `program` with `arguments`; returns an empty text when it
    // started, otherwise why not.
    using ProcessStarter = std::function<QString(const QString &program, const QStringList &arguments)>;

    static InstallerLauncher *instance();
    ~InstallerLauncher() override;

    static QString skipCountKey() { return QStringLiteral("updateSkipCount"); }
    static QString downloadsFolder();
    static QString targetPath();
    // The download address from the settings (https unless configured).
    static QUrl downloadUrl();
    // Whether `signature` is a valid Ed25519 signature of the file's bytes by
    // the public key (Base64 of its 32 raw bytes).
    static bool verifySignature(const QString &filePath, const QByteArray &signature,
                                const QByteArray &publicKeyBase64);

    void setTimings(const Timings &t) { m_timings = t; }
    // The bound of an installer download (kMaxInstallerBytes); tests shorten it.
    void setMaxInstallerBytes(qint64 bytes) { m_maxInstallerBytes = bytes; }
    // Replaces how programs start (an empty starter restores the production one).
    void setProcessStarter(const ProcessStarter &starter);
    bool isDownloading() const { return m_reply != nullptr; }

    int skipCount() const { return m_skipCount; }
    void setSkipCount(int count);

    // Whether this system starts the installer (a Windows program) once it
    // is downloaded; elsewhere it is only kept in Downloads.
    Q_INVOKABLE bool startsInstallers() const;
    Q_INVOKABLE QString installerPath() const { return targetPath(); }
    Q_INVOKABLE void runInstaller(const QString &installerBaseName = QString());
    // Removes the station's own installer (and its signature) from Downloads.
    Q_INVOKABLE void checkInstallerIsPresent();
    // Looks for the installer every Timings::waitPollMs without blocking;
    // downloadCompleted once it is there, processError after waitLimitMs.
    Q_INVOKABLE void waitForFile();
    Q_INVOKABLE void startUpdateWorkflow();
    Q_INVOKABLE void onInstallerReady();
    Q_INVOKABLE void incrementSkipCount();
    Q_INVOKABLE void resetSkipCount();

signals:
    void processError(const QString &error);
    void downloadCompleted();
    void skipCountChanged();

public slots:
    void onDownloadReadyRead();
    void onDownloadFinished();
    void onDownloadError(QNetworkReply::NetworkError code);

private:
    explicit InstallerLauncher(QObject *parent = nullptr);
    QString productionStart(const QString &program, const QStringList &arguments);
    void fetchSignature();
    void finishWithSignature(const QByteArray &signature);
    void dropDownload();
    void fail(const QString &text);
    // Why a reply failed, in words: the service's refusal or failure by its
    // HTTP status, otherwise the transport's own words.
    QString replyFailure(QNetworkReply *reply) const;

    static InstallerLauncher *s_instance;
    QProcess *m_process = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryFile> m_file;
    int m_skipCount = 0;
    Timings m_timings;
    qint64 m_maxInstallerBytes = kMaxInstallerBytes;
    ProcessStarter m_starter;
    QTimer *m_waitTimer = nullptr;
    int m_waitedMs = 0;
};
