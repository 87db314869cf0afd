#include "StoreLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace storefile {

namespace {

// F_SETLK when wait is false: true when the lock was taken.
bool lockWhole(int fd, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int rc;
    do {
        rc = ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

UseLock::UseLock(const QString &storeFile)
    : m_path(lockFileName(storeFile))
{
}

UseLock::~UseLock()
{
    release();
}

UseLock::Turn UseLock::acquire()
{
    release();
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return Turn::Judge;
    if (lockWhole(m_fd, F_WRLCK, false))
        return Turn::Judge;
    // Another station holds the lock: it judges now (exclusive) or uses the
    // store (shared). Waiting for a shared lock waits out the judging only.
    if (!lockWhole(m_fd, F_RDLCK, true)) {
        // No lock to be had (a file system without locks): judge as if alone.
        ::close(m_fd);
        m_fd = -1;
        return Turn::Judge;
    }
    // The other may have ended meanwhile: then this station judges after all.
    return lockWhole(m_fd, F_WRLCK, false) ? Turn::Judge : Turn::InUse;
}

void UseLock::share()
{
    if (m_fd >= 0)
        lockWhole(m_fd, F_RDLCK, false);
}

void UseLock::release()
{
    // Closing the descriptor ends every lock this process holds on the file.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace storefile
