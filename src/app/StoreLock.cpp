#include "StoreLock.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storefile {

namespace {

// F_SETLK when wait is false: true when the lock was taken. Locks of the
// open file where the system has them; the process's otherwise.
bool lockWhole(int fd, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int rc;
#ifdef F_OFD_SETLK
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno != EINVAL)
        return rc == 0;
    lock.l_pid = 0;
#endif
    do {
        rc = ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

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
        m_problem = QStringLiteral("its lock file %1 cannot be opened for writing by this user (%2), so it may "
                                   "be in use by another; it is left as it is")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
        return Turn::Refused;
    }
    // The umask takes the other users' write bit off a new file; the owner
    // gives it back, so that every user of the folder takes the same lock.
    struct stat made {};
    if (::fstat(m_fd, &made) == 0 && made.st_uid == ::geteuid() && (made.st_mode & 0666) != 0666)
        ::fchmod(m_fd, 0666);
    if (lockWhole(m_fd, F_WRLCK, false))
        return Turn::Judge;
    atStep(QStringLiteral("wait for lock"), m_store);
    // Another holds the lock: it judges now (exclusive) or uses the store
    // (shared). Waiting for a shared lock waits out the judging only.
    if (!lockWhole(m_fd, F_RDLCK, true)) {
        // No lock to be had (a file system without locks): judge as if alone.
        ::close(m_fd);
        m_fd = -1;
        return Turn::Judge;
    }
    // The other may have ended meanwhile: then this one judges after all.
    return lockWhole(m_fd, F_WRLCK, false) ? Turn::Judge : Turn::InUse;
}

void UseLock::share()
{
    if (m_fd >= 0)
        lockWhole(m_fd, F_RDLCK, false);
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
            why = QStringLiteral("%1: %2; it is left as it is").arg(spec.file, why);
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
