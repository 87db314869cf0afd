/*
 * Tracks one parameter download in m_waiting. heard decides whether a value restarts the download
 * and refills the set with every index below the count. arrived removes indexes and updates the
 * progress share, and forget drops everything.
 */
#include "ParamDownload.h"

#include <QtGlobal>

bool ParamDownload::heard(int index, int count, bool tablesEmpty)
{
    if (index == count - 1)
        m_lastIndexSeen = true;
    const bool countChanged = m_count >= 0 && count != m_count;
    if (!m_listRequested && !countChanged && !(m_waiting.isEmpty() && count != 0 && tablesEmpty))
        return false;
    m_listRequested = false;
    m_count = count;
    m_progress = 0;
    m_waiting.clear();
    m_lastIndexSeen = index == count - 1;
    for (int i = 0; i < count; ++i)
        m_waiting.insert(i, true);
    return true;
}

bool ParamDownload::arrived(int index, int count)
{
    m_waiting.remove(index);
    if (m_waiting.isEmpty()) {
        m_lastIndexSeen = false;
        m_progress = 1;
        m_count = -1;
        return true;
    }
    // An arrival that was not awaited still counts as one done: with all 10 of a count of 10
    // awaited, progress is 1/10 rather than 0.
    const double done = qMax(1, count - m_waiting.size());
    m_progress = static_cast<float>(done / count);
    return false;
}

void ParamDownload::forget()
{
    m_listRequested = false;
    m_count = -1;
    m_waiting.clear();
    m_lastIndexSeen = false;
    m_progress = 0;
}
