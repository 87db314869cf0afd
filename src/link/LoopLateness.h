#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How late the station's own event loop ran: a tick that should come every
// `tickMs` and came later was held up by the station (a 1 GB log opened on
// the GUI thread, a slow disk), and so was every frame that waited behind
// it. A silence of the vehicle is judged without that time: the station's
// own stall is never the vehicle's doing.
//
// totalMs() counts the lateness summed since the start, the tick overdue
// right now included, so that a frame read just after a stall (before the
// tick that measures it) is already judged without it. GUI thread.
class LoopLateness : public QObject
{
    Q_OBJECT
public:
    // A tick late by less than this is the loop's ordinary jitter.
    static constexpr int kJitterMs = 15;

    // A fine tick: what it cannot see (up to a tick and its jitter) stays
    // counted as the vehicle's.
    explicit LoopLateness(int tickMs = 25, QObject *parent = nullptr);

    qint64 totalMs() const { return m_total + overdue(m_clock.elapsed()); }

private:
    qint64 overdue(qint64 now) const;

    int m_tickMs;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_total = 0;
};
