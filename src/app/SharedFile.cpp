#include "SharedFile.h"

#include <QFileInfo>
#include <QHash>

namespace storefile {

namespace {

// Turns this thread holds, by the lock's absolute path: a second UseLock of
// the same thread would wait for the first for ever.
QHash<QString, int> &turnsOfThisThread()
{
    thread_local QHash<QString, int> turns;
    return turns;
}

} // namespace

WriteTurn::WriteTurn(const QString &lockedFile, const QString &shownName)
    : m_file(QFileInfo(lockedFile).absoluteFilePath())
{
    int &depth = turnsOfThisThread()[m_file];
    if (depth > 0) {
        m_nested = true;
        m_held = true;
        ++depth;
        return;
    }
    m_lock.setStoreFile(lockedFile);
    m_lock.setShownName(shownName);
    for (;;) {
        const UseLock::Turn turn = m_lock.acquire();
        if (turn == UseLock::Turn::Judge) {
            m_held = true;
            break;
        }
        if (turn == UseLock::Turn::InUse) {
            // Another writer waited beside this one and now holds the lock
            // shared as this one does, so neither can have it alone: this
            // one lets go and asks again, behind the other if it was faster.
            m_lock.release();
            continue;
        }
        m_problem = m_lock.problem();
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("its lock %1 could not be taken").arg(UseLock::lockFileName(lockedFile));
        break;
    }
    if (m_held)
        ++depth;
    else
        turnsOfThisThread().remove(m_file);
}

WriteTurn::~WriteTurn()
{
    if (!m_held)
        return;
    QHash<QString, int> &turns = turnsOfThisThread();
    if (--turns[m_file] <= 0)
        turns.remove(m_file);
    if (!m_nested)
        m_lock.release();
}

} // namespace storefile
