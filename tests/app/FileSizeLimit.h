#pragma once

// Runs a piece of a case under a small file size limit: every write beyond
// it fails (EFBIG) as on a full disk, for root too.

#include <csignal>
#include <sys/resource.h>

template<typename Run>
bool withFileSizeLimit(rlim_t bytes, Run run)
{
    rlimit old {};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        return false;
    rlimit small = old;
    small.rlim_cur = bytes;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, previousHandler);
        return false;
    }
    run();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    return true;
}
