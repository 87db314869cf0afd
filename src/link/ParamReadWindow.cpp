/*
 * Answered indexes leave m_asked first. Reads younger than answerMs fill the window, and the
 * lowest awaited indexes not read recently top it up to inFlight, each stamped with now.
 */
#include "ParamReadWindow.h"

#include "ParamDownload.h"

QVector<int> ParamReadWindow::due(const ParamDownload &download, qint64 nowMs)
{
    // Answered reads leave the window.
    int inFlight = 0;
    for (auto it = m_asked.begin(); it != m_asked.end();) {
        if (!download.awaits(it.key())) {
            it = m_asked.erase(it);
            continue;
        }
        // A read older than answerMs stays in the map but frees its place, so the loop below may
        // ask it again.
        inFlight += nowMs - it.value() < m_timings.answerMs;
        ++it;
    }
    QVector<int> due;
    const QList<int> awaited = download.awaitedIndexes();
    for (int index : awaited) {
        if (inFlight >= m_timings.inFlight)
            break;
        const auto asked = m_asked.constFind(index);
        if (asked != m_asked.constEnd() && nowMs - asked.value() < m_timings.answerMs)
            continue;
        m_asked.insert(index, nowMs);
        due.append(index);
        ++inFlight;
    }
    return due;
}
