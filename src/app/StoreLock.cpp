#include "StoreLock.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storefile {

namespace {

enum class Try { Taken, Held, NoLocks };

// One try without waiting: taken, held by another, or no locks to be had on
// this file system.
Try tryWhole(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int rc;
#ifdef F_OFD_SETLK
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Try::Taken;
    if (errno == EAGAIN || errno == EACCES)
        return Try::Held;
    if (errno != EINVAL)
        return Try::NoLocks;
    lock.l_pid = 0;
#endif
    do {
        rc = ::fcntl(fd, F_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Try::Taken;
    return errno == EAGAIN || errno == EACCES ? Try::Held : Try::NoLocks;
}

QString programName(const QString &pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readLine(64)).trimmed();
}

// Who holds the lock, in words. The system names the holder of a process's
// lock; an open file's lock has no owner it tells, so the programs that have
// the lock file open are named instead (those this user may see).
QString holders(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    int rc = -1;
#ifdef F_OFD_GETLK
    rc = ::fcntl(fd, F_OFD_GETLK, &probe);
#endif
    if (rc != 0) {
        probe = {};
        probe.l_type = F_WRLCK;
        rc = ::fcntl(fd, F_GETLK, &probe);
    }
    if (rc == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) {
        const QString pid = QString::number(probe.l_pid);
        const QString name = programName(pid);
        return name.isEmpty() ? QStringLiteral("process %1").arg(pid) : QStringLiteral("%1, process %2").arg(name, pid);
    }
    struct stat lockFile {};
    if (::fstat(fd, &lockFile) != 0)
        return QStringLiteral("a program this user cannot see");
    const QString self = QString::number(::getpid());
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid == self || pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &entry :
             QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            struct stat open {};
            if (::stat(QFile::encodeName(fdFolder + QLatin1Char('/') + entry).constData(), &open) == 0
                && open.st_dev == lockFile.st_dev && open.st_ino == lockFile.st_ino) {
                const QString name = programName(pid);
                found << (name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                                         : QStringLiteral("%1, process %2").arg(name, pid));
                break;
            }
        }
    }
    if (found.isEmpty())
        return QStringLiteral("a program this user cannot see");
    return found.join(QStringLiteral("; "));
}

void pause(int ms)
{
    // One sleep, not restarted: a signal ends it, and the stop check follows.
    struct timespec span {};
    span.tv_sec = ms / 1000;
    span.tv_nsec = long(ms % 1000) * 1000000L;
    ::nanosleep(&span, nullptr);
}

QMutex waitsMutex;
UseLock::Waits g_waits;
std::function<bool()> g_stopAsked;

} // namespace

void UseLock::setWaits(const Waits &waits)
{
    QMutexLocker locker(&waitsMutex);
    g_waits = waits;
}

UseLock::Waits UseLock::waits()
{
    QMutexLocker locker(&waitsMutex);
    return g_waits;
}

void UseLock::setStopCheck(std::function<bool()> stopAsked)
{
    QMutexLocker locker(&waitsMutex);
    g_stopAsked = std::move(stopAsked);
}

UseLock::UseLock(const QString &storeFile)
{
    setStoreFile(storeFile);
}

UseLock::~UseLock()
{
    release();
}

void UseLock::setStoreFile(const QString &storeFile)
{
    release();
    m_waitEnded = false;
    m_store = storeFile;
    m_path = storeFile.isEmpty() ? QString() : lockFileName(storeFile);
}

UseLock::Turn UseLock::acquire()
{
    release();
    m_problem.clear();
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const int error = errno;
        struct stat there {};
        if (::lstat(path.constData(), &there) != 0)
            return Turn::Judge; // none can be made: nothing to share
        // A move left half done beside a folder this user cannot write (or
        // a file system mounted read-only) is what keeps the store shut: the
        // lock is only why it cannot be finished.
        const QString halfKept = halfKeptAsideProblem(m_store);
        if (S_ISDIR(there.st_mode))
            // No program makes a folder of a lock: nobody can hold it, and
            // nothing can be shared through it until it is gone.
            m_problem = QStringLiteral("cannot be opened: its lock file %1 is a folder, not a lock file; the "
                                       "store is not opened until that folder is removed or renamed")
                            .arg(m_path);
        else if (!halfKept.isEmpty())
            m_problem = QStringLiteral("%1 (its lock file %2 cannot be opened for writing either: %3)")
                            .arg(halfKept.mid(m_store.size() + 1), m_path,
                                 QString::fromLocal8Bit(std::strerror(error)));
        else
            m_problem = QStringLiteral("cannot be shared: its lock file %1 cannot be opened for writing by this "
                                       "user (%2), so it may be in use by another; it is left as it is")
                            .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
        return Turn::Refused;
    }
    // The umask takes the other users' write bit off a new file; the owner
    // gives it back, so that every user of the folder takes the same lock.
    struct stat made {};
    if (::fstat(m_fd, &made) == 0 && made.st_uid == ::geteuid() && (made.st_mode & 0666) != 0666)
        ::fchmod(m_fd, 0666);
    const Try first = tryWhole(m_fd, F_WRLCK);
    if (first != Try::Held) {
        m_waitEnded = false;
        if (first == Try::NoLocks) {
            // No lock to be had (a file system without locks): judge as if alone.
            ::close(m_fd);
            m_fd = -1;
        }
        return Turn::Judge;
    }
    atStep(QStringLiteral("wait for lock"), m_store);
    const QString shown = m_shown.isEmpty() ? m_store : m_shown;
    // Another holds the lock: it judges now (exclusive) or uses the store
    // (shared). Waiting for a shared lock waits out the judging only.
    Waits bounds;
    std::function<bool()> stopAsked;
    {
        QMutexLocker locker(&waitsMutex);
        bounds = g_waits;
        stopAsked = g_stopAsked;
    }
    QElapsedTimer waited;
    waited.start();
    bool said = false;
    for (;;) {
        const Try shared = tryWhole(m_fd, F_RDLCK);
        if (shared == Try::NoLocks) {
            ::close(m_fd);
            m_fd = -1;
            return Turn::Judge;
        }
        if (shared == Try::Taken)
            break;
        const qint64 ms = waited.elapsed();
        const bool stop = stopAsked && stopAsked();
        if (stop || m_waitEnded || ms >= bounds.giveUpAfterMs) {
            // Named once per wait: a store used again and again while held
            // (each notification) does not search the processes each time.
            if (!m_waitEnded || m_holders.isEmpty())
                m_holders = holders(m_fd);
            const QString who = m_holders;
            if (stop)
                m_problem = QStringLiteral("was left unopened: the wait for another program (%1) that holds it "
                                           "was ended by a signal")
                                .arg(who);
            else
                m_problem = QStringLiteral("is held by another program (%1) that has been judging or opening it for "
                                           "more than %2 s (stopped or hung there); it is not opened now")
                                .arg(who)
                                .arg(qMax<qint64>(1, (m_waitEnded ? bounds.giveUpAfterMs : ms) / 1000));
            m_waitEnded = true;
            ::close(m_fd);
            m_fd = -1;
            return Turn::Refused;
        }
        if (!said && ms >= bounds.sayAfterMs) {
            said = true;
            qWarning().noquote() << QStringLiteral("The store %1 is held by another program (%2) that is judging or "
                                                   "opening it; waiting for it up to %3 s (SIGTERM, SIGINT or "
                                                   "SIGHUP end the wait)")
                                        .arg(shown, holders(m_fd))
                                        .arg(qMax(1, bounds.giveUpAfterMs / 1000));
        }
        pause(qMax(1, bounds.pollMs));
    }
    m_waitEnded = false;
    if (said)
        qWarning().noquote() << QStringLiteral("The store %1 is free again after %2 s; opening it")
                                    .arg(shown)
                                    .arg(waited.elapsed() / 1000);
    // The other may have ended meanwhile: then this one judges after all.
    return tryWhole(m_fd, F_WRLCK) == Try::Taken ? Turn::Judge : Turn::InUse;
}

void UseLock::share()
{
    if (m_fd >= 0)
        tryWhole(m_fd, F_RDLCK);
}

void UseLock::release()
{
    // Closing the descriptor ends its locks.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool openShared(UseLock &lock, const Spec &spec, const std::function<bool()> &open, QString *problem)
{
    QString why;
    bool opened = false;
    switch (lock.acquire()) {
    case UseLock::Turn::Refused:
        why = QStringLiteral("%1 %2").arg(spec.file, lock.problem());
        qWarning().noquote() << QStringLiteral("The %1 is not opened: %2").arg(spec.what, why);
        break;
    case UseLock::Turn::InUse:
        // Another user's open store: SQLite would open it read-only without
        // a word and every write would fail.
        why = othersStoreProblem(spec.file);
        if (!why.isEmpty()) {
            why += QStringLiteral("; it is left as it is");
            qWarning().noquote() << QStringLiteral("The %1 is not opened: %2").arg(spec.what, why);
        } else {
            opened = open();
        }
        break;
    case UseLock::Turn::Judge: {
        const Outcome outcome = keepAsideIfUnusable(spec);
        if (!outcome.usable)
            why = outcome.problem; // said by keepAsideIfUnusable
        else
            opened = open();
        break;
    }
    }
    atStep(QStringLiteral("opened"), spec.file);
    if (opened)
        lock.share();
    else
        lock.release();
    if (problem)
        *problem = why;
    return opened;
}

} // namespace storefile
