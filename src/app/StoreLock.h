#pragma once

#include "StoreFile.h"

#include <QString>

#include <functional>

namespace storefile {

// Programs started on one folder share its stores: stations in one working
// folder, map-rip and map-load on one cache, whichever user runs them.
// Judging a store and keeping it aside must then happen once, by one of them,
// and never to a file another has open: that one would go on writing into the
// kept file while a new store starts under the name.
//
// Each holds a lock on "<file>.lock" beside the store while it has the store
// open: a shared one while it uses the store, an exclusive one while it
// judges it (keepAsideIfUnusable) and opens it. One that finds the store in
// use by another waits for that one's judging to end and then uses the store
// as it is, without judging it. That wait has a bound and is said: a holder
// stopped or hung in its judging never keeps another program waiting in
// silence, nor past a signal that asks it to end.
//
// The locks are the system's record locks on the open file (not on the
// process: two users of one store in one process exclude each other too), so
// they end with the process, however it ends; the lock file itself stays.
// It is made writable for every user who may write the folder: a user who
// could not take the lock would judge as if alone and keep another user's
// open store aside. A lock file that is there but cannot be opened for
// writing (made so by an older program, or changed by hand) is refused in
// words: the store is then not touched. Where no lock file can be made (a
// folder that cannot be written) there is nothing to share and nothing could
// be kept aside: the program judges as if alone.
class UseLock
{
public:
    enum class Turn {
        Judge,  // no other program has the store open: judge it, open it, then share()
        InUse,  // another has it open (and judged it): open it as it is
        Refused // the lock cannot be taken by this user: problem() says why
    };

    explicit UseLock(const QString &storeFile = QString());
    ~UseLock();
    UseLock(const UseLock &) = delete;
    UseLock &operator=(const UseLock &) = delete;

    // Another store file; releases any lock held on the earlier one.
    void setStoreFile(const QString &storeFile);
    // The file the words name when the lock stands for another one (the Qt
    // settings store, whose turn is "<file>.store"): the operator knows the
    // file, not the name its lock is taken on. Default: the store file.
    void setShownName(const QString &name) { m_shown = name; }

    // Waits while another program judges the store, then says whose turn it is.
    // The wait is bounded (Waits): once it lasts sayAfterMs it is said on
    // standard error, naming the store and the programs that hold it; after
    // giveUpAfterMs, or at once when the stop check says the program is
    // asked to end (SIGTERM, SIGINT, SIGHUP), it ends with Refused and
    // problem() says why. After such an end, the next acquire() of this lock
    // tries once without waiting: a program that uses its store again and
    // again (each notification) does not wait again for a holder that may
    // never go.
    Turn acquire();
    // From judging to using: other programs may open the store now.
    void share();
    // Ends this program's use of the store.
    void release();
    QString problem() const { return m_problem; }

    static QString lockFileName(const QString &storeFile) { return storeFile + QStringLiteral(".lock"); }

    // How long a program waits for another that judges a store. A judging
    // takes a moment (a quick check of the store, a few renames); one that
    // lasts seconds is another program stopped (Ctrl+Z, SIGSTOP) or hung in
    // it. Process-wide: the station waits less than a tool, since its window
    // waits too.
    struct Waits
    {
        int pollMs = 50;
        int sayAfterMs = 3000;
        int giveUpAfterMs = 60000;
    };
    static void setWaits(const Waits &waits);
    static Waits waits();
    // Asked between two tries: true ends the wait (the program's flag of
    // SIGTERM, SIGINT and SIGHUP). Process-wide; none: only the signals'
    // own default ends a wait.
    static void setStopCheck(std::function<bool()> stopAsked);

private:
    QString m_store;
    QString m_shown;
    QString m_path;
    QString m_problem;
    int m_fd = -1;
    // The last wait ended unfinished: the next acquire() does not wait.
    bool m_waitEnded = false;
    QString m_holders; // who held it then, in words
};

// The whole opening of a shared store: the lock, the judging and keeping
// aside unless another has the store open, open(), then the lock shared
// (held, shared, until lock.release()). False when the store is not open:
// problem (when given) then says why in words, and the lock is released.
bool openShared(UseLock &lock, const Spec &spec, const std::function<bool()> &open, QString *problem = nullptr);

} // namespace storefile
