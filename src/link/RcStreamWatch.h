#pragma once

#include <QElapsedTimer>

// Whether the vehicle still sends its radio channels (RC_CHANNELS), judged
// from its own report stream: the channels count as stopped once the
// autopilot beat kBeatsWithoutChannels heartbeats since the last RC_CHANNELS
// and, for a vehicle that sends them slower than it beats, at least
// kMissedIntervals of its own intervals between two of them passed. A lossy
// radio only delays the verdict (a lost heartbeat is not counted), and a
// vehicle that never sent RC_CHANNELS is never said to have stopped. The
// interval is kept when the channels stop and come back: the vehicle's pace
// did not change with the pause.
//
// It only judges; what is forgotten is the link manager's business. GUI
// thread.
class RcStreamWatch
{
public:
    static constexpr int kBeatsWithoutChannels = 3;
    static constexpr int kMissedIntervals = 3;

    // An RC_CHANNELS of the autopilot.
    void channels();
    // A heartbeat of the autopilot: true exactly once, when it shows the
    // channels stopped.
    bool heartbeat();
    // The channels are live (one came, and they did not stop since).
    bool live() const { return m_live; }
    // The vehicle ended: nothing of its stream counts.
    void forget();

private:
    bool m_live = false;
    int m_beatsSince = 0;
    qint64 m_intervalMs = -1;
    QElapsedTimer m_since;
};
