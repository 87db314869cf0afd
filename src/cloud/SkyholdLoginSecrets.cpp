#include "SkyholdLoginSecrets.h"

#include "LocalStrings.h"

#include <QAtomicInt>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <memory>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QAtomicInt g_waitMs = SkyholdLoginSecrets::kWaitMs;
QAtomicInt g_underWay = 0;
QString g_lastProblem;
// Set once at the start, before any keyring call.
QString g_busLeftOff;

QString text(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// A D-Bus address value: bytes outside the optionally-escaped set go as %xx.
QByteArray busAddressValue(const QByteArray &path)
{
    QByteArray out;
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain)
            out += c;
        else
            out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
    }
    return out;
}
#endif

// Whether a session bus can be reached without autolaunch. With no address
// set, libdbus and GIO both run "dbus-launch --autolaunch" and wait for it
// without a bound; the desktop's own socket is named instead where there is
// one (the place both libraries look first), and otherwise there is no bus.
bool sessionBusNamed()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    const QByteArray socketPath = runtime + "/bus";
    struct stat info = {};
    if (::stat(socketPath.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busAddressValue(socketPath));
    return true;
#else
    return true;
#endif
}

// What a job learnt, shared by the job and the wait. The wait's loop is
// woken only while the wait still runs.
struct Outcome
{
    QEventLoop *waiter = nullptr;
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString textData;
};

enum class Kind { Read, Write };

// Starts the job. It is the job's own from here: it lives until its answer
// comes, however long after the wait that may be, and then deletes itself;
// the outcome lives as long as either of them needs it.
void startJob(Kind kind, const QString &key, const QString &secret, const std::shared_ptr<Outcome> &outcome)
{
    QKeychain::Job *job = nullptr;
    const QString service = QString::fromLatin1(SkyholdLoginSecrets::kService);
    if (kind == Kind::Read) {
        auto *read = new QKeychain::ReadPasswordJob(service);
        read->setKey(key);
        job = read;
    } else {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setKey(key);
        write->setTextData(secret);
        job = write;
    }
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    g_underWay.ref();
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorString = done->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome->textData = read->textData();
        if (outcome->waiter)
            outcome->waiter->quit();
        g_underWay.deref();
        done->deleteLater();
    });
    job->start();
}

// Runs one job to its end or the bound; true when it finished without error.
bool runJob(Kind kind, const QString &key, const QString &secret, QKeychain::Error *error, QString *errorString,
            QString *textData)
{
    g_lastProblem.clear();
    *error = QKeychain::OtherError;
    if (!g_busLeftOff.isEmpty() || !sessionBusNamed()) {
        g_lastProblem = g_busLeftOff.isEmpty() ? text("keyringNoBus") : g_busLeftOff;
        *error = QKeychain::NoBackendAvailable;
        qWarning().noquote() << g_lastProblem;
        return false;
    }
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    outcome->waiter = &loop;
    limit.start(SkyholdLoginSecrets::waitMs());
    startJob(kind, key, secret, outcome);
    if (!outcome->finished)
        loop.exec();
    // From here a late answer no longer reaches this wait.
    outcome->waiter = nullptr;
    if (!outcome->finished) {
        // Otherwise the program's quit ended every loop, this wait's too.
        g_lastProblem = timedOut ? text("keyringNoAnswer") : text("keyringWaitEnded");
        qWarning().noquote() << g_lastProblem;
        return false;
    }
    *error = outcome->error;
    *errorString = outcome->errorString;
    *textData = outcome->textData;
    return outcome->error == QKeychain::NoError;
}

} // namespace

namespace SkyholdLoginSecrets {

int waitMs()
{
    return g_waitMs.loadRelaxed();
}

void setWaitMs(int ms)
{
    g_waitMs.storeRelaxed(qMax(1, ms));
}

void leaveBusOff(const QString &words)
{
    g_busLeftOff = words;
}

int jobsUnderWay()
{
    return g_underWay.loadRelaxed();
}

QString lastProblem()
{
    return g_lastProblem;
}

bool store(const QString &key, const QString &secret)
{
    QKeychain::Error error;
    QString errorString;
    QString unused;
    if (runJob(Kind::Write, key, secret, &error, &errorString, &unused))
        return true;
    if (g_lastProblem.isEmpty()) {
        g_lastProblem = text("keyringRefused");
        qWarning() << "No system keyring to keep the password in (" << errorString << "); it is not kept";
    }
    return false;
}

QString read(const QString &key)
{
    QKeychain::Error error;
    QString errorString;
    QString secret;
    if (runJob(Kind::Read, key, QString(), &error, &errorString, &secret))
        return secret;
    if (g_lastProblem.isEmpty() && error != QKeychain::EntryNotFound) {
        g_lastProblem = text("keyringRefused");
        qWarning() << "No stored password could be read from the system keyring (" << errorString << ")";
    }
    return QString();
}

} // namespace SkyholdLoginSecrets
