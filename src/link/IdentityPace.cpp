/*
 * Decides when the vehicle is asked who it is. A timer polls the state callback, and each poll
 * either waits or calls fire(), which restarts the interval clock, counts the set and emits ask().
 * askNow() marks an ask as wanted, and vehicleBegan() or askedElsewhere() restart the clock.
 */
#include "IdentityPace.h"

#include <limits>

IdentityPace::IdentityPace(std::function<State()> state, QObject *parent)
    : QObject(parent), m_state(std::move(state))
{
    connect(&m_tick, &QTimer::timeout, this, &IdentityPace::poll);
    setTimings(m_timings);
    m_tick.start();
}

void IdentityPace::setTimings(const Timings &t)
{
    m_timings = t;
    m_timings.minIntervalMs = qMax(1, t.minIntervalMs);
    // Polls at a fifth of the shorter wait, never faster than every 10 ms. With the defaults that
    // is min(500, 1000) / 5 = 100 ms, so a due ask goes out at most about 100 ms late.
    m_tick.setInterval(qMax(10, qMin(m_timings.minIntervalMs, m_timings.doubtRetryMs) / 5));
}

void IdentityPace::askNow()
{
    m_wanted = true;
    poll();
}

void IdentityPace::vehicleBegan()
{
    m_sinceAsk.start();
    m_backoff = 0;
    m_wanted = false;
}

void IdentityPace::poll()
{
    const State state = m_state();
    if (!state.onLink) {
        m_wanted = false;
        return;
    }
    if (state.identityKnown)
        m_backoff = 0;
    // If nothing has been asked yet, the elapsed time counts as endless, so the first poll is held
    // back by no interval.
    const qint64 since = m_sinceAsk.isValid() ? m_sinceAsk.elapsed() : std::numeric_limits<qint64>::max();
    if (since < m_timings.minIntervalMs)
        return;
    if (m_wanted) {
        fire();
        return;
    }
    qint64 interval = m_timings.steadyMs;
    if (state.inDoubt)
        interval = m_timings.doubtRetryMs;
    else if (!state.identityKnown)
        interval = qMin<qint64>(m_timings.steadyMs, qint64(m_timings.unknownFirstMs) << qMin(m_backoff, 16));
    if (since < interval)
        return;
    if (!state.inDoubt && !state.identityKnown)
        ++m_backoff;
    fire();
}

void IdentityPace::fire()
{
    m_wanted = false;
    m_sinceAsk.start();
    ++m_asked;
    emit ask();
}
