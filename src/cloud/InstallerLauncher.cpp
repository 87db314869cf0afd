/*
 * Downloads the station's installer into the user's Downloads folder, checks it against an Ed25519
 * signature fetched from beside it, and starts it on request. startUpdateWorkflow streams the body
 * into a temporary ".part" file through onDownloadReadyRead, and onDownloadFinished hands over to
 * fetchSignature. finishWithSignature then verifies the file, writes the ".sig" file and renames
 * the part file onto the target before emitting downloadCompleted. m_reply and m_file are the
 * shared state of a run: a non-null m_reply marks a run in progress, and dropDownload clears both
 * on each failure, which reaches the UI as processError. runInstaller checks the signature again
 * before it starts anything.
 */
#include "InstallerLauncher.h"

#include "PlainBody.h"

#include "SettingsHandler.h"
#include "SettingsStoreFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>

#include <openssl/evp.h>

#include <memory>

// Setting names read through SettingsHandler::keyedValue: scheme, host and port build downloadUrl,
// and the public key is the base64 text that verifySignature decodes.
const char *const InstallerLauncher::kSchemeKey = "installerScheme";
const char *const InstallerLauncher::kHostKey = "installerHost";
const char *const InstallerLauncher::kPortKey = "installerPort";
const char *const InstallerLauncher::kPublicKeyKey = "installerPublicKey";

namespace {

// Ed25519 public keys are 32 bytes.
constexpr int kPublicKeyBytes = 32;

// The detached signature sits beside its installer: "<Downloads>/X.exe" pairs with
// "<Downloads>/X.exe.sig".
QString signaturePathOf(const QString &installerPath)
{
    return installerPath + QStringLiteral(".sig");
}

// An absent or non-string setting gives an empty array, which startUpdateWorkflow treats as no key
// configured and which verifySignature rejects on size.
QByteArray publicKeySetting()
{
    return SettingsHandler::keyedValue(QString::fromLatin1(InstallerLauncher::kPublicKeyKey)).toString().toLatin1();
}

} // namespace

InstallerLauncher *InstallerLauncher::s_instance = nullptr;

// Created on first use with no parent; the destructor clears the pointer, so a later call builds a
// fresh object.
InstallerLauncher *InstallerLauncher::instance()
{
    if (!s_instance)
        s_instance = new InstallerLauncher();
    return s_instance;
}

// The skip count is loaded from QSettings only here; setSkipCount and resetSkipCount keep the
// stored value in step.
InstallerLauncher::InstallerLauncher(QObject *parent)
    : QObject(parent)
    , m_process(new QProcess(this))
    , m_skipCount(QSettings().value(skipCountKey(), 0).toInt())
{
    // The error reaches the UI as the enum's number, e.g. "Process error: 0" for
    // QProcess::FailedToStart.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        emit processError(QStringLiteral("Process error: ") + QString::number(static_cast<int>(error)));
    });
}

InstallerLauncher::~InstallerLauncher()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

QString InstallerLauncher::downloadsFolder()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

QString InstallerLauncher::targetPath()
{
    return downloadsFolder() + QLatin1Char('/') + QLatin1String(kInstallerBaseName) + QStringLiteral(".exe");
}

QUrl InstallerLauncher::downloadUrl()
{
    QString scheme = SettingsHandler::keyedValue(QString::fromLatin1(kSchemeKey)).toString(QStringLiteral("https")).toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        qWarning() << "Installer scheme" << scheme << "is neither https nor http; using https";
        scheme = QStringLiteral("https");
    }
    QString host = SettingsHandler::keyedValue(QString::fromLatin1(kHostKey)).toString(QLatin1String(kDefaultHost));
    QUrl url;
    url.setScheme(scheme);
    // In StrictMode a host with invalid characters leaves the URL invalid, so the check below
    // swaps in the default host instead of sending a malformed one.
    url.setHost(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        qWarning() << "Installer host" << host << "is not a host name; using" << kDefaultHost;
        url.setHost(QLatin1String(kDefaultHost));
    }
    const QJsonValue port = SettingsHandler::keyedValue(QString::fromLatin1(kPortKey));
    // An absent port keeps the scheme's default. A port given as a string, e.g. "8080", yields -1
    // from toInt(-1) and is warned about and ignored, like 0 or 70000.
    if (!port.isUndefined()) {
        const int p = port.toInt(-1);
        if (p >= 1 && p <= 65535)
            url.setPort(p);
        else
            qWarning() << "Installer port" << port.toVariant().toString() << "is not a port; using the scheme's";
    }
    url.setPath(QStringLiteral("/downloads/") + QLatin1String(kInstallerBaseName) + QStringLiteral(".exe"));
    return url;
}

// True only when the key decodes to exactly 32 bytes, the signature has exactly kSignatureBytes,
// the file is non-empty and can be mapped, and OpenSSL's one-shot verify accepts the whole file.
bool InstallerLauncher::verifySignature(const QString &filePath, const QByteArray &signature,
                                        const QByteArray &publicKeyBase64)
{
    // AbortOnBase64DecodingErrors turns any invalid character into an empty result, which then
    // fails the size check.
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() != kPublicKeyBytes || signature.size() != kSignatureBytes)
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    // Ed25519 signs the whole message in one pass; mapping the file spares a
    // copy of the installer in memory.
    uchar *data = file.map(0, file.size());
    if (!data)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                    static_cast<size_t>(key.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool good = false;
    // Ed25519 takes no separate digest in OpenSSL, hence the null digest arguments and the single
    // EVP_DigestVerify call over the mapped bytes.
    if (pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1)
        good = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                static_cast<size_t>(signature.size()), data, static_cast<size_t>(file.size()))
               == 1;
    file.unmap(data);
    return good;
}

void InstallerLauncher::setProcessStarter(const ProcessStarter &starter)
{
    m_starter = starter;
}

// Returns an empty text once a start is requested; a later start failure arrives through
// errorOccurred. Elsewhere the text returned is the refusal that runInstaller passes to fail.
QString InstallerLauncher::productionStart(const QString &program, const QStringList &arguments)
{
#ifdef Q_OS_WIN
    m_process->start(program, arguments);
    return QString();
#else
    Q_UNUSED(arguments)
    return QStringLiteral("Installers start only on Windows; not started: ") + program;
#endif
}

// Setting the same value neither stores it nor signals.
void InstallerLauncher::setSkipCount(int count)
{
    if (count == m_skipCount)
        return;
    m_skipCount = count;
    storefile::changeSettings([count](QSettings &settings) { settings.setValue(skipCountKey(), count); });
    emit skipCountChanged();
}

void InstallerLauncher::incrementSkipCount()
{
    setSkipCount(m_skipCount + 1);
}

// Unlike setSkipCount, this always stores and signals, even when the count is already 0; with the
// key removed the constructor reads its default of 0.
void InstallerLauncher::resetSkipCount()
{
    storefile::changeSettings([](QSettings &settings) { settings.remove(skipCountKey()); });
    m_skipCount = 0;
    emit skipCountChanged();
}

bool InstallerLauncher::startsInstallers() const
{
#ifdef Q_OS_WIN
    return true;
#else
    // The test seam starts what it is given, on any system.
    return bool(m_starter);
#endif
}

// Checked in order: the service's own refusal, then 401/403, then any 5xx, then the transfer
// timeout, then Qt's text. For example, a 503 with no refusal gives "the download service failed
// (HTTP 503)", and a transferIdleMs of 15000 reads "15 s".
QString InstallerLauncher::replyFailure(QNetworkReply *reply) const
{
    // The service's own answer says more than the transport's words ("Host
    // requires authentication"): a refusal is not the service failing.
    const QString refused = replyRefusal(reply);
    if (!refused.isEmpty())
        return refused;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403)
        return QStringLiteral("the download service refused the station (HTTP %1)").arg(status);
    if (status >= 500)
        return QStringLiteral("the download service failed (HTTP %1)").arg(status);
    // Only our transfer limit aborts a reply that is still ours ("Operation
    // canceled" in Qt's words).
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("the download service did not answer within %1 s")
            .arg(m_timings.transferIdleMs / 1000.0);
    return reply->errorString();
}

void InstallerLauncher::fail(const QString &text)
{
    qWarning().noquote() << text;
    emit processError(text);
}

// Disconnecting from this object first keeps abort's errorOccurred and finished signals from
// re-entering the handlers, including the signature lambda, whose context is this object.
void InstallerLauncher::dropDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply = nullptr;
    // The temporary file removes itself.
    m_file.reset();
}

// Only one run at a time: m_reply stays set from this request until the signature is handled or
// the run is dropped.
void InstallerLauncher::startUpdateWorkflow()
{
    if (m_reply) {
        qWarning() << "An installer download is already running";
        return;
    }
    // Refused before anything on disk is touched.
    if (publicKeySetting().isEmpty()) {
        fail(QStringLiteral("No installer signing key is configured; the download is refused"));
        return;
    }
    const QString target = targetPath();
    // The old installer and signature go first, so a failed run leaves neither behind for
    // waitForFile or runInstaller to pick up.
    QFile::remove(target);
    QFile::remove(signaturePathOf(target));
    QDir().mkpath(downloadsFolder());
    // The part file gets a unique name in the same folder as the target, so the final rename stays
    // within one folder.
    m_file = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX.part"));
    if (!m_file->open()) {
        m_file.reset();
        fail(QStringLiteral("Failed to open file for writing: ") + target);
        return;
    }
    // Created once and reused for the signature request and for later runs.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(downloadUrl());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timings.transferIdleMs);
    qDebug() << "Downloading installer from" << request.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    askPlainBody(request);
    m_reply = m_manager->get(request);
    boundReply(m_reply, m_maxInstallerBytes, QStringLiteral("Installer download"), BodyUse::Streams);
    connect(m_reply, &QNetworkReply::readyRead, this, &InstallerLauncher::onDownloadReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &InstallerLauncher::onDownloadFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &InstallerLauncher::onDownloadError);
}

void InstallerLauncher::onDownloadReadyRead()
{
    if (!m_file || !m_reply)
        return;
    // For example, with a bound of 100 bytes, 90 already written and a 20-byte chunk, received is
    // 110, so the download is dropped and nothing of the chunk is written.
    const QByteArray chunk = m_reply->readAll();
    // Counted here as well as by the reply's bound, whose progress signal
    // comes only now and then: nothing past the bound reaches the disk.
    const qint64 received = m_file->pos() + chunk.size();
    if (received > m_maxInstallerBytes) {
        dropDownload();
        fail(QStringLiteral("Download failed: more than %1 bytes (cut off after %2)")
                 .arg(m_maxInstallerBytes)
                 .arg(received));
        return;
    }
    if (m_file->write(chunk) != chunk.size()) {
        dropDownload();
        fail(QStringLiteral("Download failed: the installer could not be written"));
    }
}

void InstallerLauncher::onDownloadError(QNetworkReply::NetworkError code)
{
    // The guard covers a signal already under way after dropDownload has cleared the reply.
    Q_UNUSED(code)
    if (!m_reply)
        return;
    const QString error = replyFailure(m_reply);
    dropDownload();
    fail(QStringLiteral("Download failed: ") + error);
}

void InstallerLauncher::onDownloadFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        const QString error = replyFailure(m_reply);
        dropDownload();
        qWarning().noquote() << "Download finished with error: " + error;
        emit processError(QStringLiteral("Download error: ") + error);
        return;
    }
    // Drains the last bytes, which may itself drop the download (over the bound or a failed
    // write), hence the m_file check after it.
    onDownloadReadyRead();
    if (!m_file)
        return;
    if (!m_file->flush()) {
        dropDownload();
        fail(QStringLiteral("Download failed: the installer could not be written"));
        return;
    }
    // The part file stays open and owned; only the reply is released before fetchSignature
    // replaces m_reply.
    m_reply->deleteLater();
    m_reply = nullptr;
    fetchSignature();
}

void InstallerLauncher::fetchSignature()
{
    // The signature URL is the installer URL, rebuilt from the settings, with ".sig" appended to
    // its path.
    QUrl url = downloadUrl();
    url.setPath(url.path() + QStringLiteral(".sig"));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timings.transferIdleMs);
    askPlainBody(request);
    m_reply = m_manager->get(request);
    boundReply(m_reply, kMaxSignatureAnswerBytes, QStringLiteral("Installer signature download"));
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        if (!m_reply)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            const QString error = replyFailure(m_reply);
            dropDownload();
            fail(QStringLiteral("Download failed: no installer signature: ") + error);
            return;
        }
        // Read no more than one signature and a byte, so an oversized answer is seen.
        const QByteArray signature = m_reply->read(kSignatureBytes + 1);
        m_reply->deleteLater();
        m_reply = nullptr;
        finishWithSignature(signature);
    });
}

// Nothing is named target until the part file verifies. The ".sig" is written before the rename so
// that a target always has its signature beside it, and a failed rename removes the ".sig" again.
void InstallerLauncher::finishWithSignature(const QByteArray &signature)
{
    const QString target = targetPath();
    if (!verifySignature(m_file->fileName(), signature, publicKeySetting())) {
        dropDownload();
        fail(QStringLiteral("Download failed: the installer's signature does not check out"));
        return;
    }
    QFile sig(signaturePathOf(target));
    if (!sig.open(QIODevice::WriteOnly) || sig.write(signature) != signature.size()) {
        dropDownload();
        fail(QStringLiteral("Failed to open file for writing: ") + sig.fileName());
        return;
    }
    sig.close();
    m_file->close();
    if (!m_file->rename(target)) {
        dropDownload();
        QFile::remove(sig.fileName());
        fail(QStringLiteral("Failed to open file for writing: ") + target);
        return;
    }
    // Turning auto-removal off after the rename keeps reset from deleting the installer under its
    // new name.
    m_file->setAutoRemove(false);
    m_file.reset();
    qDebug() << "Installer downloaded and its signature checked:" << target;
    emit downloadCompleted();
}

// Names with a separator or a leading dot ("..", ".x") are refused. The signature is checked again
// on the file as it is now, so a file replaced since its download does not start.
void InstallerLauncher::runInstaller(const QString &installerBaseName)
{
    // A name, never a path: the installer is looked for in Downloads only.
    if (installerBaseName.contains(QLatin1Char('/')) || installerBaseName.contains(QLatin1Char('\\'))
        || installerBaseName.startsWith(QLatin1Char('.'))) {
        fail(QStringLiteral("Installer not found: ") + installerBaseName);
        return;
    }
    const QString path = downloadsFolder() + QLatin1Char('/') + installerBaseName + QStringLiteral(".exe");
    if (!QFileInfo::exists(path)) {
        fail(QStringLiteral("Installer not found: ") + path);
        return;
    }
    QFile sig(signaturePathOf(path));
    // A missing or unreadable ".sig" gives an empty signature, which fails the size check.
    const QByteArray signature = sig.open(QIODevice::ReadOnly) ? sig.read(kSignatureBytes + 1) : QByteArray();
    if (!verifySignature(path, signature, publicKeySetting())) {
        fail(QStringLiteral("Installer not started: its signature does not check out: ") + path);
        return;
    }
    const QString program = QFileInfo(path).absoluteFilePath();
    // The test starter, when set, takes the place of productionStart; either one's non-empty text
    // is reported through fail.
    const QString refused = m_starter ? m_starter(program, {}) : productionStart(program, {});
    if (!refused.isEmpty())
        fail(refused);
}

void InstallerLauncher::onInstallerReady()
{
    runInstaller(QLatin1String(kInstallerBaseName));
}

// Deletes the station's installer and its signature if they exist.
void InstallerLauncher::checkInstallerIsPresent()
{
    // Only the station's own installer: other programs in Downloads are the
    // operator's business.
    const QString target = targetPath();
    for (const QString &path : {target, signaturePathOf(target)}) {
        if (QFile::exists(path) && !QFile::remove(path))
            qWarning() << "Could not remove" << path;
    }
}

// Polls for the target by existence alone and emits downloadCompleted as soon as it appears. Each
// call restarts the count from zero and reuses one timer.
void InstallerLauncher::waitForFile()
{
    if (!m_waitTimer) {
        m_waitTimer = new QTimer(this);
        connect(m_waitTimer, &QTimer::timeout, this, [this] {
            if (QFileInfo::exists(targetPath())) {
                m_waitTimer->stop();
                emit downloadCompleted();
                return;
            }
            // Time is counted in ticks: with waitPollMs 500 and waitLimitMs 2000 it gives up on
            // the fourth tick without the file.
            m_waitedMs += m_waitTimer->interval();
            if (m_waitedMs >= m_timings.waitLimitMs) {
                m_waitTimer->stop();
                fail(QStringLiteral("Installer did not appear: ") + targetPath());
            }
        });
    }
    m_waitedMs = 0;
    m_waitTimer->start(m_timings.waitPollMs);
}
