#pragma once

#include "StoreLock.h"

#include <QString>

namespace storefile {

// One program's turn to read, change and replace a file that other programs
// write too: the settings file the station and the tools that prepare its
// folder share, the Qt settings store the station and the demo cloud share.
// Each writer reads the file, changes its own keys and writes it back; two
// writers at once would each write back what it read, and the keys the other
// wrote in between would be gone. So every writer holds the stores' lock
// (UseLock, exclusively) from its read to its replace, and waits its turn
// while another holds it.
//
// The turn is taken once per thread and file: a writer that calls another
// writer of the same file (the start-up rule renewing the file) goes on
// under the turn it holds; another thread of the same program waits like
// another program.
class WriteTurn
{
public:
    // lockedFile names the lock: UseLock::lockFileName(lockedFile).
    // shownName: the file the words name, when not lockedFile itself.
    explicit WriteTurn(const QString &lockedFile, const QString &shownName = QString());
    ~WriteTurn();
    WriteTurn(const WriteTurn &) = delete;
    WriteTurn &operator=(const WriteTurn &) = delete;

    // False: the lock cannot be had (problem() says why) and the file must
    // not be written.
    bool held() const { return m_held; }
    QString problem() const { return m_problem; }

private:
    QString m_file;
    UseLock m_lock;
    bool m_held = false;
    bool m_nested = false;
    QString m_problem;
};

} // namespace storefile
