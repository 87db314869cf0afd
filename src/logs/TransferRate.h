#pragma once

#include <QtGlobal>

#include <deque>

// The rate of a transfer over the last few seconds, as bytes over the time
// they took. Updates come in bursts (a batch of frames a few milliseconds
// apart) and after silences (lost frames waited out and asked for again):
// a mean of each update's own rate would weigh a burst's millisecond like
// a silence's second and read several times the real rate under loss.
// Times are the caller's clock in milliseconds, never going back.
class TransferRate
{
public:
    // How far back the rate looks: long enough to hold a few re-requests,
    // short enough to follow a link that slows down or recovers.
    static constexpr qint64 kWindowMs = 4000;

    explicit TransferRate(qint64 windowMs = kWindowMs) : m_windowMs(windowMs) {}

    // The transfer begins (nothing counted yet).
    void start(qint64 atMs)
    {
        m_samples.clear();
        m_total = 0;
        m_samples.push_back({atMs, 0});
    }

    // bytes more arrived by atMs.
    void add(qint64 atMs, quint64 bytes)
    {
        if (m_samples.empty())
            start(atMs);
        m_total += bytes;
        if (m_samples.back().atMs == atMs)
            m_samples.back().total = m_total;
        else
            m_samples.push_back({atMs, m_total});
        // One sample at or before the window's start stays: it is where the
        // window's count begins.
        while (m_samples.size() > 2 && m_samples[1].atMs <= atMs - m_windowMs)
            m_samples.pop_front();
    }

    // Bytes per second from the window's start (or the transfer's) to atMs;
    // 0 before any time has passed.
    double bytesPerSecond(qint64 atMs) const
    {
        if (m_samples.empty())
            return 0.0;
        const Sample &from = m_samples.front();
        const qint64 span = atMs - from.atMs;
        if (span <= 0)
            return 0.0;
        return double(m_total - from.total) * 1000.0 / double(span);
    }

private:
    struct Sample
    {
        qint64 atMs;
        quint64 total; // bytes counted up to atMs
    };
    std::deque<Sample> m_samples;
    quint64 m_total = 0;
    qint64 m_windowMs;
};
