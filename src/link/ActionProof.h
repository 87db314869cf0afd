#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

// Frames with an effect wait at the one writer for the vehicle's word on who
// it is (IdentityGate::hasEffect says which): the identity is asked when the
// first one arrives, and every frame written while the answer is awaited
// waits for the same answer (a page's Update, a file load: one question).
//
// - the answer naming the vehicle the frames were written for (the epoch
//   they were written in) lets them go, in order;
// - another vehicle's answer, the vehicle's end, or no answer within
//   `answerBoundMs` drops them: the writer ends each in words, nothing of
//   them is sent later on its own.
//
// The writer asks and judges (Vehicle); this only holds and times.
// GUI thread.
class ActionProof : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        // An autopilot answers a request at once; a radio link adds its
        // round trip, a busy one a few frames' worth.
        int answerBoundMs = 3000;
    };
    struct Held
    {
        QByteArray frame; // unnumbered, unmasked
        int epoch = 0;
    };

    explicit ActionProof(QObject *parent = nullptr);
    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }

    // Holds the frame for the answer; true when it is the first (the
    // identity is to be asked now).
    bool hold(const QByteArray &frame, int epoch);
    bool waiting() const { return !m_held.isEmpty(); }
    // Everything held, in order, no longer held.
    QList<Held> takeAll();
    // The round trip of the last answer that let frames go (ms), -1 none yet.
    qint64 lastRoundTripMs() const { return m_lastRoundTripMs; }
    void noteAnswered() { m_lastRoundTripMs = m_asked.isValid() ? m_asked.elapsed() : -1; }

signals:
    void timedOut();

private:
    Timings m_timings;
    QList<Held> m_held;
    QTimer m_bound;
    QElapsedTimer m_asked;
    qint64 m_lastRoundTripMs = -1;
};
