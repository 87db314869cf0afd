/*
 * Keeps one list exchange's state: announce() sets or raises the count, add() inserts each
 * described log into m_held sorted by number and refuses duplicates or extras, and nextRequest()
 * and missingIds() work out from both what to ask again.
 */
#include "LogIdList.h"

#include <QStringList>

#include <algorithm>

void LogIdList::clear()
{
    m_announced = false;
    m_count = 0;
    m_lastLogNum = 0;
    m_held.clear();
}

bool LogIdList::announce(int numLogs, int lastLogNum)
{
    // Before the first announce the count is taken as 0, so a first announce of any positive count
    // reports growth.
    const int before = m_announced ? m_count : 0;
    m_count = m_announced ? qMax(m_count, numLogs) : numLogs;
    m_lastLogNum = m_announced ? qMax(m_lastLogNum, lastLogNum) : lastLogNum;
    m_announced = true;
    return m_count > before;
}

bool LogIdList::add(const Described &d)
{
    const auto at = std::lower_bound(m_held.begin(), m_held.end(), d.id,
                                     [](const Described &h, quint16 id) { return h.id < id; });
    if (at != m_held.end() && at->id == d.id)
        return false;
    // Once as many logs are held as announced, any further number is refused.
    if (m_held.size() >= m_count)
        return false;
    m_held.insert(at, d);
    return true;
}

QPair<int, int> LogIdList::nextRequest() const
{
    const int missing = m_count - m_held.size();
    const int highest = m_held.isEmpty() ? -1 : m_held.last().id;
    if (highest < m_lastLogNum)
        return {highest + 1, m_lastLogNum};
    // Held 1, 2, 5 with count 5 and last number 5: two missing, so numbers 0 to 7 are asked.
    return {0, qMin(0xFFFF, highest + missing)};
}

QList<int> LogIdList::missingIds() const
{
    if (!m_announced || m_held.size() >= m_count)
        return {};
    // Starts at 0 only when 0 is held.
    const int first = m_held.isEmpty() ? 1 : qMin(1, int(m_held.first().id));
    QList<int> out;
    int next = 0;
    for (int id = first; id <= m_lastLogNum; ++id) {
        if (next < m_held.size() && m_held.at(next).id == id)
            ++next;
        else
            out << id;
    }
    // Only when the numbers left over are exactly the logs not described.
    if (out.size() != m_count - m_held.size())
        return {};
    // Count 4, last number 4, held 1 and 3: out is 2, 4, matching the two missing.
    return out;
}

QString LogIdList::joined(const QList<int> &ids)
{
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}
