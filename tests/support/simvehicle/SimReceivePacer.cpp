/*
 * Delays received bytes to a line rate. defer stamps each chunk with the time its last byte would
 * arrive and queues it. release hands due chunks to the deliver callback in order and rearms a
 * single-shot timer for the next chunk.
 */
#include "SimReceivePacer.h"

#include "SimVehicle.h"

#include <cmath>

SimReceivePacer::SimReceivePacer(QObject *parent, Deliver deliver)
    : QObject(parent), m_deliver(std::move(deliver))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SimReceivePacer::release);
}

bool SimReceivePacer::defer(const QByteArray &bytes)
{
    // m_releasing lets bytes that are being handed on pass straight through when deliver feeds
    // them back in.
    if (m_bytesPerSecond <= 0 || m_releasing || bytes.isEmpty())
        return false;
    const double start = qMax(nowMs(), m_lineFreeAtMs);
    // At 1000 B/s, 100 bytes on an idle line at 0 ms are due at 100 ms; 50 more arriving at 10 ms
    // start at 100 ms and are due at 150 ms.
    m_lineFreeAtMs = start + double(bytes.size()) * 1000.0 / double(m_bytesPerSecond);
    m_pending.append({m_lineFreeAtMs, bytes});
    if (!m_timer.isActive())
        m_timer.start(qMax(0, int(m_lineFreeAtMs - nowMs())));
    return true;
}

void SimReceivePacer::release()
{
    // Timers count whole milliseconds: a chunk is handed on within a tenth
    // of one of its due time, the rest of the way waited out in short steps.
    constexpr double kSlackMs = 0.1;
    while (!m_pending.isEmpty() && m_pending.first().dueMs <= nowMs() + kSlackMs) {
        const QByteArray bytes = m_pending.takeFirst().bytes;
        m_releasing = true;
        m_deliver(bytes);
        m_releasing = false;
    }
    if (!m_pending.isEmpty())
        m_timer.start(qMax(0, int(std::floor(m_pending.first().dueMs - nowMs()))));
}

void SimVehicle::setReceiveBandwidth(int bytesPerSecond)
{
    if (!m_rxPacer)
        m_rxPacer = new SimReceivePacer(this, [this](const QByteArray &bytes) { onBytes(bytes); });
    // 0 switches deferral off for later bytes.
    m_rxPacer->setBandwidth(bytesPerSecond);
}
