#pragma once

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

// A program started with a limit on the size of every file it writes: a
// disk that fills, for that process alone. A write past the limit fails with
// EFBIG (SIGXFSZ is ignored in the child, as a program on a full disk sees no
// signal either); pipes to this process are not files and are not limited.
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(qint64 fileBytes) : m_fileBytes(fileBytes) {}

protected:
    void setupChildProcess() override
    {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = rlim_t(m_fileBytes);
        limit.rlim_max = rlim_t(m_fileBytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    qint64 m_fileBytes;
};
