#pragma once

#include <QString>

namespace storefile {

// Stations started in one working folder share its stores. Judging a store
// and keeping it aside must then happen once, by one of them, and never to a
// file another station has open: that one would go on writing into the kept
// file while a new store starts under the name.
//
// Each station holds a lock on "<file>.lock" beside the store while it has
// the store open: a shared one while it uses the store, an exclusive one
// while it judges it (keepAsideIfUnusable) and opens it. A station that finds
// the store in use by another waits for that one's judging to end and then
// uses the store as it is, without judging it.
//
// The locks are the system's record locks, so they end with the process,
// however it ends; the lock file itself stays. Where no lock file can be
// made (a folder that cannot be written) there is nothing to share: the
// station judges as if alone.
class UseLock
{
public:
    enum class Turn {
        Judge, // no other station has the store open: judge it, open it, then share()
        InUse  // another station has it open (and judged it): open it as it is
    };

    explicit UseLock(const QString &storeFile);
    ~UseLock();
    UseLock(const UseLock &) = delete;
    UseLock &operator=(const UseLock &) = delete;

    // Waits while another station judges the store, then says whose turn it is.
    Turn acquire();
    // From judging to using: other stations may open the store now.
    void share();
    // Ends this station's use of the store.
    void release();

    static QString lockFileName(const QString &storeFile) { return storeFile + QStringLiteral(".lock"); }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace storefile
