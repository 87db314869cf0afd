/*
 * Each timer tick adds how far it overran its interval plus jitter to a running total.
 */
#include "LoopLateness.h"

LoopLateness::LoopLateness(int tickMs, QObject *parent) : QObject(parent), m_tickMs(qMax(1, tickMs))
{
    m_clock.start();
    m_tick.setInterval(m_tickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        m_total += overdue(now);
        m_lastTick = now;
    });
    m_tick.start();
}

qint64 LoopLateness::overdue(qint64 now) const
{
    // With a 25 ms tick, a 60 ms gap between ticks counts 20 ms late.
    return qMax<qint64>(0, now - m_lastTick - m_tickMs - kJitterMs);
}
