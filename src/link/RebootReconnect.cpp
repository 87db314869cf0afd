#include "RebootReconnect.h"

#include <utility>

RebootReconnect::RebootReconnect(std::function<void()> attempt, std::function<bool()> heard, QObject *parent)
    : QObject(parent), m_attempt(std::move(attempt)), m_heard(std::move(heard))
{
    m_bound.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &RebootReconnect::tick);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        m_retry.stop();
        // Heard just as the bound ran out: the vehicle is back all the same.
        if (!m_heard())
            emit gaveUp();
    });
}

void RebootReconnect::start()
{
    m_bound.start(qMax(1, m_timings.boundMs));
    m_retry.start(qMax(1, m_timings.retryMs));
    // Outside the loss's own handling: the link it closes is closed first.
    QTimer::singleShot(0, this, &RebootReconnect::tick);
}

void RebootReconnect::stop()
{
    m_retry.stop();
    m_bound.stop();
}

void RebootReconnect::tick()
{
    if (!active())
        return;
    if (m_heard()) {
        stop();
        return;
    }
    m_attempting = true;
    m_attempt();
    m_attempting = false;
}
