#pragma once

// Peak memory of one piece of work: run in a forked child whose resident
// high-water mark is reset first, so each measurement starts from the same
// baseline whatever the parent did before. Linux only (/proc).

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <functional>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchsupport {

inline qint64 procStatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Bytes the work adds to the peak resident size; -1 when it cannot be told.
inline qint64 peakBytesOf(const std::function<void()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(fds[0]);
        // Memory the parent freed is still resident in the inherited heap;
        // work that reused it would not show. Hand it back first.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // resets VmHWM to the current resident size
        clear.close();
        const qint64 before = procStatusKb("VmRSS:");
        work();
        const qint64 peak = (procStatusKb("VmHWM:") - before) * 1024;
        const bool sent = write(fds[1], &peak, sizeof peak) == sizeof peak;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    qint64 peak = -1;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return peak;
}

} // namespace benchsupport
