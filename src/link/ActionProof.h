#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

// The vehicle's proof of who it is, for each frame that needs it at the one
// writer (every frame but the pure questions: IdentityGate). One question
// set asks every piece of identity the vehicle gave (its uid or uid2 folded,
// its drone id); an answer proves only when all of these hold:
//
// - it answers a question asked after the press (or the stream's start).
//   Answers carry no question's number: the link keeps their order, so each
//   piece's answers are matched with its questions in order (asked(),
//   answered()). An answer lost pairs the next one with an older question,
//   which proves nothing: the safe side. A question waits `questionMemoryMs`
//   for its answer, far longer than any answer counts;
// - it is heard within `answerBoundMs` of that question: a radio's buffer
//   may hold an answer for seconds while another vehicle takes the link;
// - it names the identity the frame was written for;
// - no other identity was heard since the question (two vehicles on the
//   link, or the one meant gone).
//
// Actions (hold): every frame pressed waits for an answer to a question
// asked after it; frames pressed in one turn of the event loop share one
// question. Unanswered, the question is asked again every `reaskMs`,
// `questions` times in all; the action ends in words (failed) once the last
// question's bound passed. One that waits longer than `sayWaitingMs` says
// so while it waits (waitingLong). Nothing held goes out later on its own:
// the writer ends each in words at any other end.
//
// Streams (stream): repeated controls are proven at their start and again
// once every `streamProofMs` while they flow: a stream frame leaves at once
// while the last proof (asked after the stream began) was heard at most
// `streamProofMs` ago; otherwise it waits for the next proof (the newest
// frame of its kind only, at most `streamHoldMs`) and is dropped
// (streamDropped) when that proof does not come. A frame written while a
// question is out waits for its answer too: a vehicle that takes the link
// at that question gets nothing of the stream. A stream begun for one
// vehicle never drives another (Dropped until it pauses), and a stream
// flowing when a second sender showed under the vehicle's ids stops there
// (stopStream: Dropped until it pauses, whatever answers after it). A
// stream asks at most once every `streamProofMs`, and nothing when no
// stream flows.
//
// It holds, matches and times; the writer asks, sends and says. GUI thread.
class ActionProof : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        // An autopilot answers at once; a radio adds its round trip.
        int answerBoundMs = 1500;
        int reaskMs = 500;
        int questions = 3;
        int sayWaitingMs = 500;
        int streamProofMs = 1000;
        int streamHoldMs = 500;
        // A radio's buffer may hold an answer this long (its answer then
        // proves nothing, but it is still paired with its own question).
        int questionMemoryMs = 3000;
    };
    // The pieces of identity, each asked and answered on its own.
    enum Piece { Uid, DroneId, kPieces };
    // Who a frame was written for: the pieces the vehicle gave ("" none).
    struct Identity
    {
        QString piece[kPieces];
        bool any() const { return !piece[Uid].isEmpty() || !piece[DroneId].isEmpty(); }
    };
    // SecondSender: frames of a second sender showed under the vehicle's
    // ids (its numbering stepped back).
    enum class Failure { NoAnswer, OtherIdentity, SecondSender };
    struct Held
    {
        QByteArray frame; // unnumbered, unmasked
        int epoch = 0;
        qint64 pressedUs = 0; // on the proof's own clock
        bool action = true; // false: a pure question waiting its turn behind one
        // A check of the vehicle with no frame of its own (holdCheck): its
        // number, 0 for a frame.
        int check = 0;
        // Sent by the station on its own (its clock, a quiet request), not
        // for an operator's press: it goes and ends without a word.
        bool own = false;
    };

    explicit ActionProof(QObject *parent = nullptr);
    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }

    // The writer sent a question for `piece` / heard an answer naming
    // `identity` (from the autopilot).
    void asked(Piece piece);
    void answered(Piece piece, const QString &identity);

    // A link opened: no question of another link is answered on it.
    void linkOpened();

    // An action: held until proven (a question set is asked at the end of
    // this turn when none was asked since its press).
    void hold(const QByteArray &frame, int epoch, const Identity &expected, bool own = false);
    // A check that the vehicle is still the one meant, for a job that sends
    // no frame of its own at that moment (a backup's next piece is fetched
    // by pure questions): proven or failed as an action held at this
    // instant would be, and handed back among the held frames (check).
    void holdCheck(int check, int epoch, const Identity &expected);
    // A pure question written behind a held action waits its turn.
    void holdBehind(const QByteArray &frame, int epoch);
    bool waiting() const { return !m_held.isEmpty(); }
    // Anything held for a proof, stream frames included.
    bool holding() const { return !m_held.isEmpty() || !m_streamHeld.isEmpty(); }
    // Everything held, in order, no longer held.
    QList<Held> takeAll();
    // The first action held for an operator's press (for the wait's
    // words): a frame or a check, none (an empty frame, no check) when only
    // the station's own frames wait.
    Held firstAction() const;
    // The actions held, in order, still held.
    const QList<Held> &held() const { return m_held; }
    QList<QByteArray> heldActions() const;

    enum class StreamStep { Send, Held, Dropped };
    StreamStep stream(const QByteArray &frame, int epoch, const Identity &expected);
    // Stream frames still held, no longer held.
    QList<Held> takeStream();
    bool streamFlowing() const;
    // A second sender showed: the stream flowing now never goes on (its
    // frames Dropped until the control pauses), and no answer to a question
    // asked before now proves anything.
    void stopStream();
    bool streamStopped() const { return m_streamStopped && streamFlowing(); }
    // A stream frame refused outside the proof (the vehicle in doubt): a
    // stopped stream stays stopped while it flows. Why it was refused.
    Failure refuseStream();

    // Question sets asked since the start (every set asks the uid).
    int questionSets() const { return m_questionSets; }
    // The proof's own clock (µs), and when the question set was asked that
    // the latest valid answers of every piece of `who` answer (-1: none
    // proves it): whatever happened before that moment was `who`'s doing,
    // as far as the answers can tell.
    qint64 clockUs() const { return now(); }
    qint64 provenAsOf(const Identity &who) const;
    // The round trip of the last answer that let actions go (ms), -1 none.
    qint64 lastRoundTripMs() const { return m_lastRoundTripMs; }

signals:
    // A question set is to be asked now.
    void ask();
    // Held actions whose proof came: the writer sends them (takeProven).
    void proven();
    void failed(Failure why);
    void waitingLong();
    // Stream frames proven after they waited: the writer sends them.
    void streamProven();
    // Stream frames dropped unsent (no proof in time, another identity).
    void streamDropped(Failure why);
    // A valid answer was heard (provenAsOf may have moved).
    void answerHeard();

public:
    // The held actions the last proof covers (pressed before its question),
    // in order, with the pure questions behind them.
    QList<Held> takeProven();

private:
    struct Question
    {
        qint64 askedUs = 0;
    };
    void askSoon();
    void tick();
    // µs on the proof's clock.
    qint64 now() const;
    // When the question was asked that the latest valid answers of every
    // piece of `who` answer (the earliest of them): presses before it are
    // proven. Far in the past when none.
    qint64 provenSince(const Identity &who) const;
    // A stream frame at `t` may leave: proven since the stream began, the
    // answers heard within the pace.
    bool streamCovered(const Identity &who, qint64 t) const;
    void forgetOldQuestions();

    Timings m_timings;
    QElapsedTimer m_clock;
    QList<Question> m_questions[kPieces];
    qint64 m_lastAskedUs = -1;
    int m_questionSets = 0;
    bool m_askQueued = false;
    // The latest valid answers: when their question was asked, when heard,
    // whose.
    struct Answer
    {
        qint64 askedUs = -1;
        qint64 heardUs = -1;
        QString identity;
    };
    Answer m_last[kPieces];
    // Another identity heard, and when.
    qint64 m_otherHeardUs = -1;

    QList<Held> m_held;
    Identity m_expected;
    int m_asksForWait = 0;
    // When the last question the wait counts (the `questions`-th) went: the
    // wait ends at its bound, however many questions are asked after it for
    // others (the record's proof, the steady pace).
    qint64 m_lastWaitAskUs = -1;
    bool m_saidWaiting = false;
    qint64 m_lastRoundTripMs = -1;

    qint64 m_streamStartUs = -1;
    qint64 m_streamLastUs = -1;
    Identity m_streamExpected;
    int m_streamEpoch = 0;
    bool m_streamStopped = false;
    QHash<uint32_t, Held> m_streamHeld;
    QTimer m_tick;
};
