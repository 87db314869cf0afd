#pragma once

// Which share of a long walk's rows this run takes, when CTest shares the
// walk out over several runs side by side: SKYHOLD_WALK_SHARE "k/n", every
// n-th row from the k-th. Unset (a run by hand) or malformed, every row.

#include <QString>
#include <QStringList>

namespace walkshare {

struct Share
{
    int k = 0;
    int n = 1;
    bool takes(int row) const { return row % n == k; }
};

inline Share fromEnvironment()
{
    const QStringList parts = qEnvironmentVariable("SKYHOLD_WALK_SHARE").split(QLatin1Char('/'));
    bool kOk = false;
    bool nOk = false;
    const int k = parts.value(0).toInt(&kOk);
    const int n = parts.value(1).toInt(&nOk);
    if (parts.size() != 2 || !kOk || !nOk || n < 1 || k < 0 || k >= n)
        return {};
    return {k, n};
}

} // namespace walkshare
