#include "ReceivePacer.h"

#include <QtGlobal>

#include <utility>

ReceivePacer::ReceivePacer(Deliver deliver, QObject *parent)
    : QObject(parent), m_deliver(std::move(deliver)), m_turn(this)
{
    // A zero-time timer fires only once the loop has looked at its sockets,
    // posted events and deferred deletes: that is the next turn.
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &ReceivePacer::nextTurn);
}

void ReceivePacer::setTurnBytes(int bytes)
{
    m_turnBytes = qMax(1, bytes);
}

void ReceivePacer::take(LinkTransport *from, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // A block handed on while another one is parsed (an event loop run from
    // inside the dispatcher) waits, so that the parser sees the bytes in order.
    if (!m_waiting.empty() || m_delivering || m_spent >= m_turnBytes) {
        m_waiting.push_back({from, bytes, 0});
        m_pendingBytes += bytes.size();
        m_turn.start();
        return;
    }
    const int now = qMin(bytes.size(), m_turnBytes - m_spent);
    if (now < bytes.size()) {
        m_waiting.push_back({from, bytes, now});
        m_pendingBytes += bytes.size() - now;
    }
    handOn(from, now < bytes.size() ? bytes.left(now) : bytes);
}

void ReceivePacer::clear()
{
    m_waiting.clear();
    m_pendingBytes = 0;
}

void ReceivePacer::handOn(LinkTransport *from, const QByteArray &bytes)
{
    m_spent += bytes.size();
    // The next turn starts the count again (and goes on with what waits).
    m_turn.start();
    m_delivering = true;
    m_deliver(from, bytes);
    m_delivering = false;
    // A turn that came while the block was parsed (an event loop run from
    // inside the dispatcher) left what waits to this one.
    if (!m_waiting.empty() && !m_turn.isActive())
        m_turn.start();
}

void ReceivePacer::nextTurn()
{
    // Inside the parsing of a block (an event loop run from a handler), the
    // parser is in the middle of that block: the next ones wait for it.
    if (m_delivering)
        return;
    m_spent = 0;
    while (!m_waiting.empty() && m_spent < m_turnBytes) {
        Block &front = m_waiting.front();
        const int n = qMin(front.bytes.size() - front.offset, m_turnBytes - m_spent);
        LinkTransport *from = front.from;
        const QByteArray chunk = (front.offset == 0 && n == front.bytes.size())
                                     ? front.bytes
                                     : front.bytes.mid(front.offset, n);
        front.offset += n;
        if (front.offset == front.bytes.size())
            m_waiting.pop_front();
        m_pendingBytes -= n;
        // May clear the queue (the link closed): nothing of it is used after.
        handOn(from, chunk);
    }
}
