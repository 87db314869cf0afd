#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class LinkTransport;

// Hands received bytes on to the parser at most turnBytes() per event-loop
// turn, in the order they arrived, splitting a block where needed (the
// MAVLink parser keeps its state between calls, so any split is fine).
//
// Why: a link reads everything pending in one call, and a burst of status
// texts arrives as hundreds of frames in one block. Parsed in one turn they
// keep the window from painting, and every object the pages drop meanwhile
// (deleteLater) waits for the turn to end. Past the bound the rest follows on
// the next turns, after the loop has done its other work.
//
// While nothing waits, a block (up to the turn's remaining bound) is handed on
// at once, inside the transport's own signal: what the transport learns from
// the block being parsed (the sender of a UDP datagram) holds only then.
// Everything on the GUI thread.
class ReceivePacer : public QObject
{
    Q_OBJECT
public:
    using Deliver = std::function<void(LinkTransport *from, const QByteArray &bytes)>;

    // About forty status texts, or a few hundred telemetry frames: a turn of
    // a few milliseconds even when every text reaches the pages.
    static constexpr int kTurnBytes = 2048;

    explicit ReceivePacer(Deliver deliver, QObject *parent = nullptr);

    void take(LinkTransport *from, const QByteArray &bytes);
    // Drops what waits (the link was closed: its bytes are of no use).
    void clear();
    qint64 pendingBytes() const { return m_pendingBytes; }

    int turnBytes() const { return m_turnBytes; }
    // Tests and benchmarks change the bound; at least 1.
    void setTurnBytes(int bytes);

private:
    struct Block
    {
        LinkTransport *from;
        QByteArray bytes;
        int offset;
    };
    void nextTurn();
    void handOn(LinkTransport *from, const QByteArray &bytes);

    Deliver m_deliver;
    std::deque<Block> m_waiting;
    qint64 m_pendingBytes = 0;
    int m_turnBytes = kTurnBytes;
    // Bytes handed on since the turn began; the turn timer resets it.
    int m_spent = 0;
    bool m_delivering = false;
    QTimer m_turn;
};
