#include "RcStreamWatch.h"

void RcStreamWatch::channels()
{
    // The interval is the vehicle's pace, measured while the channels are
    // live and kept across a stop (the pause is no interval): a vehicle
    // whose channels come slower than its heartbeats would otherwise be
    // judged by heartbeats alone after every return, and flap.
    if (m_live && m_since.isValid())
        m_intervalMs = m_since.elapsed();
    m_since.start();
    m_live = true;
    m_beatsSince = 0;
}

bool RcStreamWatch::heartbeat()
{
    if (!m_live)
        return false;
    if (++m_beatsSince < kBeatsWithoutChannels)
        return false;
    if (m_intervalMs > 0 && m_since.elapsed() < kMissedIntervals * m_intervalMs)
        return false;
    m_live = false;
    m_beatsSince = 0;
    return true;
}

void RcStreamWatch::forget()
{
    m_live = false;
    m_beatsSince = 0;
    m_intervalMs = -1;
    m_since.invalidate();
}
