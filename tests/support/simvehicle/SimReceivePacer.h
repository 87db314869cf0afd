#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// The receive side of a slow serial line for the simulated vehicle: bytes
// that arrive faster than the line's rate are handed on when the line would
// have carried them, in order, each chunk at the moment its last byte would
// have arrived. The line is free again once its last chunk is through, so an
// idle line takes the next bytes at once.
class SimReceivePacer : public QObject
{
public:
    using Deliver = std::function<void(const QByteArray &)>;
    SimReceivePacer(QObject *parent, Deliver deliver);

    // 0: no limit.
    void setBandwidth(int bytesPerSecond) { m_bytesPerSecond = bytesPerSecond; }
    int bandwidth() const { return m_bytesPerSecond; }
    // True when the bytes were taken to be handed on later; false when they
    // are to be handled now (no limit, or this is the hand-on itself).
    bool defer(const QByteArray &bytes);
    bool idle() const { return m_pending.isEmpty(); }

private:
    void release();
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    struct Pending
    {
        double dueMs;
        QByteArray bytes;
    };
    Deliver m_deliver;
    int m_bytesPerSecond = 0;
    bool m_releasing = false;
    QElapsedTimer m_clock;
    double m_lineFreeAtMs = 0;
    QList<Pending> m_pending;
    QTimer m_timer;
};
