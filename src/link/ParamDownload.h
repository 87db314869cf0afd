#pragma once

#include <QMap>

// Where the download of the vehicle's parameter list stands: the count it
// announced, the indexes still awaited, whether its last index came (the
// gaps are asked for from then on) and the share received. It belongs to
// the vehicle model (Vehicle::paramDownload), which forgets it with the
// vehicle; the link manager keeps the tables and asks for what is missing.
//
// A new download starts with the first answer to a list request, when the
// vehicle reports another count, or with the first value of a list nobody
// holds yet. An index 0 arriving later is the answer to a re-request of a
// lost index 0, not a restart: restarting there would throw away everything
// received so far.
class ParamDownload
{
public:
    // A list request went out: its first answer starts a new download.
    void listRequested() { m_listRequested = true; }
    // A PARAM_VALUE of the download (index and count as sent); `tablesEmpty`
    // when no value of the list is held yet. True when it starts a new
    // download, whose tables the caller empties.
    bool heard(int index, int count, bool tablesEmpty);
    bool awaits(int index) const { return m_waiting.contains(index); }
    // The index of a list of `count` arrived: true when it was the last one
    // awaited (the download is complete).
    bool arrived(int index, int count);
    // The lowest index still awaited, -1 for none.
    int firstAwaited() const { return m_waiting.isEmpty() ? -1 : m_waiting.firstKey(); }
    int awaitedCount() const { return m_waiting.size(); }
    // Every index still awaited, lowest first.
    QList<int> awaitedIndexes() const { return m_waiting.keys(); }
    bool lastIndexSeen() const { return m_lastIndexSeen; }
    float progress() const { return m_progress; }
    bool complete() const { return m_progress >= 1.0f; }
    // Nothing of any download is known.
    void forget();

private:
    bool m_listRequested = false;
    int m_count = -1; // the count of the download under way
    QMap<int, bool> m_waiting;
    bool m_lastIndexSeen = false;
    float m_progress = 0;
};
