#pragma once

#include <QHash>
#include <QVector>

class ParamDownload;

// Which values of the list still awaited are read one by one, and when.
// Values lost together (a radio fade, a burst of noise) come back at the
// pace the link carries them: a window of reads is in flight at once, each
// answer makes room for the next, instead of one round trip per value.
// A read unanswered for `answerMs` is lost with its answer and asked again.
// Nothing is read while no read is in flight and the list streams on: the
// vehicle's own stream is the cheaper way to the values it still has to
// send. GUI thread.
class ParamReadWindow
{
public:
    struct Timings
    {
        // Reads in flight at once: at 57,600 baud their answers take about
        // 150 ms of the downlink, short of a radio's round trip.
        int inFlight = 24;
        int answerMs = 1000;
    };
    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }

    // The indexes to read now (lowest first) of those `download` awaits.
    QVector<int> due(const ParamDownload &download, qint64 nowMs);
    // Whether reads are in flight (their answers make room for more).
    bool reading() const { return !m_asked.isEmpty(); }
    void forget() { m_asked.clear(); }

private:
    Timings m_timings;
    // Index read, and when it was read last (ms).
    QHash<int, qint64> m_asked;
};
