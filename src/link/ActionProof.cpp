#include "ActionProof.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "IdentityGate.h"

namespace {
// Times are kept in µs: a question asked in the same millisecond as a
// press, but before it, must not count as asked after it.
constexpr qint64 kUs = 1000;
constexpr qint64 kNever = std::numeric_limits<qint64>::min() / 2;
} // namespace

ActionProof::ActionProof(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_tick.setInterval(20);
    connect(&m_tick, &QTimer::timeout, this, &ActionProof::tick);
}

qint64 ActionProof::now() const
{
    return m_clock.nsecsElapsed() / 1000;
}

void ActionProof::forgetOldQuestions()
{
    const qint64 oldest = now() - qint64(m_timings.questionMemoryMs) * kUs;
    for (QList<Question> &questions : m_questions)
        while (!questions.isEmpty() && questions.first().askedUs < oldest)
            questions.removeFirst();
}

void ActionProof::asked(Piece piece)
{
    forgetOldQuestions();
    const qint64 t = now();
    m_questions[piece].append({t});
    // Every question set asks the uid: it counts the sets.
    if (piece != Uid)
        return;
    m_lastAskedUs = t;
    ++m_questionSets;
    if (!m_held.isEmpty() && t >= m_held.first().pressedUs && m_asksForWait < m_timings.questions) {
        ++m_asksForWait;
        m_lastWaitAskUs = t;
    }
}

void ActionProof::answered(Piece piece, const QString &identity)
{
    forgetOldQuestions();
    const qint64 t = now();
    const qint64 askedUs = m_questions[piece].isEmpty() ? kNever : m_questions[piece].takeFirst().askedUs;
    const auto other = [&](const Identity &who) {
        return !who.piece[piece].isEmpty() && who.piece[piece] != identity;
    };
    if ((!m_held.isEmpty() && other(m_expected)) || (streamFlowing() && other(m_streamExpected))) {
        // Two identities in one window, or the one meant gone: no answer
        // heard before this proves anything any more.
        m_otherHeardUs = t;
        for (Answer &a : m_last)
            a = Answer();
        if (!m_held.isEmpty())
            emit failed(Failure::OtherIdentity);
        if (!m_streamHeld.isEmpty())
            emit streamDropped(Failure::OtherIdentity);
        m_streamHeld.clear();
        m_streamStartUs = t;
        return;
    }
    if (askedUs == kNever || t - askedUs > qint64(m_timings.answerBoundMs) * kUs || askedUs <= m_otherHeardUs)
        return;
    m_last[piece] = {askedUs, t, identity};
    emit answerHeard();
    if (!m_held.isEmpty() && m_held.first().pressedUs <= provenSince(m_expected))
        emit proven();
    if (!m_streamHeld.isEmpty() && streamCovered(m_streamExpected, t))
        emit streamProven();
}

qint64 ActionProof::provenSince(const Identity &who) const
{
    qint64 since = std::numeric_limits<qint64>::max();
    for (int p = 0; p < kPieces; ++p) {
        if (who.piece[p].isEmpty())
            continue;
        const Answer &a = m_last[p];
        if (a.identity != who.piece[p] || a.askedUs <= m_otherHeardUs)
            return kNever;
        since = qMin(since, a.askedUs);
    }
    return since == std::numeric_limits<qint64>::max() ? kNever : since;
}

qint64 ActionProof::provenAsOf(const Identity &who) const
{
    const qint64 since = provenSince(who);
    return since == kNever ? -1 : since;
}

bool ActionProof::streamCovered(const Identity &who, qint64 t) const
{
    // Asked since the stream began, and the last question answered: a frame
    // written while a question is out waits for its answer, so that a
    // vehicle that took the link at that question gets none.
    const qint64 since = provenSince(who);
    if (since < m_streamStartUs || since < m_lastAskedUs)
        return false;
    for (int p = 0; p < kPieces; ++p)
        if (!who.piece[p].isEmpty() && t - m_last[p].heardUs > qint64(m_timings.streamProofMs) * kUs)
            return false;
    return true;
}

void ActionProof::linkOpened()
{
    for (QList<Question> &questions : m_questions)
        questions.clear();
    for (Answer &a : m_last)
        a = Answer();
    m_streamHeld.clear();
    m_streamLastUs = -1;
}

void ActionProof::askSoon()
{
    if (m_askQueued)
        return;
    m_askQueued = true;
    // At the end of this turn: the frames one press writes share a question.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_askQueued = false;
            emit ask();
        },
        Qt::QueuedConnection);
}

void ActionProof::hold(const QByteArray &frame, int epoch, const Identity &expected, bool own)
{
    const qint64 t = now();
    if (m_held.isEmpty()) {
        m_expected = expected;
        m_asksForWait = 0;
        m_saidWaiting = false;
    }
    m_held.append({frame, epoch, t, true});
    m_held.last().own = own;
    askSoon();
    m_tick.start();
}

void ActionProof::holdCheck(int check, int epoch, const Identity &expected)
{
    hold(QByteArray(), epoch, expected);
    m_held.last().check = check;
}

void ActionProof::holdBehind(const QByteArray &frame, int epoch)
{
    m_held.append({frame, epoch, now(), false});
}

QList<ActionProof::Held> ActionProof::takeAll()
{
    m_asksForWait = 0;
    m_saidWaiting = false;
    return std::exchange(m_held, {});
}

QList<ActionProof::Held> ActionProof::takeProven()
{
    const qint64 since = provenSince(m_expected);
    QList<Held> out;
    while (!m_held.isEmpty() && (!m_held.first().action || m_held.first().pressedUs <= since))
        out.append(m_held.takeFirst());
    if (!out.isEmpty() && since != kNever)
        m_lastRoundTripMs = (now() - since) / kUs;
    // Pressed after the question that proved the others: the next one is
    // theirs, its count starting now.
    m_asksForWait = 0;
    m_saidWaiting = false;
    if (!m_held.isEmpty() && m_lastAskedUs >= m_held.first().pressedUs) {
        m_asksForWait = 1;
        m_lastWaitAskUs = m_lastAskedUs;
    }
    return out;
}

ActionProof::Held ActionProof::firstAction() const
{
    for (const Held &h : m_held)
        if (h.action && !h.own)
            return h;
    return {};
}

QList<QByteArray> ActionProof::heldActions() const
{
    QList<QByteArray> frames;
    for (const Held &h : m_held)
        if (h.action)
            frames.append(h.frame);
    return frames;
}

bool ActionProof::streamFlowing() const
{
    return m_streamLastUs >= 0 && now() - m_streamLastUs <= qint64(m_timings.streamProofMs) * kUs;
}

ActionProof::StreamStep ActionProof::stream(const QByteArray &frame, int epoch, const Identity &expected)
{
    const qint64 t = now();
    if (!streamFlowing()) {
        // A stream begins: only a question asked from now on proves it.
        m_streamStartUs = t;
        m_streamExpected = expected;
        m_streamEpoch = epoch;
        m_streamStopped = false;
    }
    m_streamLastUs = t;
    if (m_streamStopped)
        return StreamStep::Dropped;
    // A stream begun for one vehicle never drives the next: it flows on
    // unsent until the control pauses and starts again.
    const bool sameVehicle = expected.piece[Uid] == m_streamExpected.piece[Uid]
                             && expected.piece[DroneId] == m_streamExpected.piece[DroneId];
    if (epoch != m_streamEpoch || !sameVehicle)
        return StreamStep::Dropped;
    const qint64 pace = qint64(m_timings.streamProofMs) * kUs;
    // A stream asks only when every question before is answered (or too
    // old to be): an answer lost would otherwise pair each next answer with
    // the question before it for as long as the stream flows.
    forgetOldQuestions();
    bool outstanding = false;
    for (int p = 0; p < kPieces; ++p)
        outstanding = outstanding || (!expected.piece[p].isEmpty() && !m_questions[p].isEmpty());
    if (streamCovered(expected, t)) {
        // Proven again once a pace while it flows.
        if ((m_lastAskedUs < 0 || t - m_lastAskedUs >= pace) && !outstanding)
            askSoon();
        return StreamStep::Send;
    }
    IdentityGate::Frame f;
    const uint32_t kind = IdentityGate::parse(frame.constData(), frame.size(), &f) ? f.msgId : 0;
    // The newest frame of its kind carries the control's state: it replaces
    // the one before it.
    m_streamHeld.insert(kind, {frame, epoch, t, true});
    if ((m_lastAskedUs < m_streamStartUs || t - m_lastAskedUs >= pace) && !outstanding)
        askSoon();
    m_tick.start();
    return StreamStep::Held;
}

void ActionProof::stopStream()
{
    const qint64 t = now();
    m_otherHeardUs = t;
    for (Answer &a : m_last)
        a = Answer();
    m_streamHeld.clear();
    m_streamStartUs = t;
    // Stopped while it flows; a control that did not flow starts afresh.
    m_streamStopped = streamFlowing();
}

ActionProof::Failure ActionProof::refuseStream()
{
    if (!streamStopped())
        return Failure::NoAnswer;
    m_streamLastUs = now();
    return Failure::SecondSender;
}

QList<ActionProof::Held> ActionProof::takeStream()
{
    QList<Held> out = m_streamHeld.values();
    m_streamHeld.clear();
    std::sort(out.begin(), out.end(), [](const Held &a, const Held &b) { return a.pressedUs < b.pressedUs; });
    return out;
}

void ActionProof::tick()
{
    const qint64 t = now();
    if (!m_held.isEmpty()) {
        const qint64 pressed = m_held.first().pressedUs;
        // The wait is said for the operator's press, from its own moment:
        // the station's own frames held before it wait unsaid.
        const Held first = firstAction();
        const bool pressWaits = first.check != 0 || !first.frame.isEmpty();
        if (!m_saidWaiting && pressWaits && t - first.pressedUs >= qint64(m_timings.sayWaitingMs) * kUs) {
            m_saidWaiting = true;
            emit waitingLong();
        }
        const qint64 sinceAsked = t - m_lastAskedUs;
        if (m_lastAskedUs < pressed) {
            askSoon();
        } else if (m_asksForWait < m_timings.questions) {
            // A lost answer is asked again within the bound.
            if (sinceAsked >= qint64(m_timings.reaskMs) * kUs)
                askSoon();
        } else if (t - m_lastWaitAskUs > qint64(m_timings.answerBoundMs) * kUs) {
            emit failed(Failure::NoAnswer);
        }
    }
    if (!m_streamHeld.isEmpty()) {
        bool dropped = false;
        for (auto it = m_streamHeld.begin(); it != m_streamHeld.end();) {
            if (t - it->pressedUs > qint64(m_timings.streamHoldMs) * kUs) {
                it = m_streamHeld.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
        if (dropped)
            emit streamDropped(Failure::NoAnswer);
    }
    if (m_held.isEmpty() && m_streamHeld.isEmpty())
        m_tick.stop();
}
