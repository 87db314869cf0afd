#include "SequenceWatch.h"

#include <utility>

namespace {
int forward(int from, uint8_t to)
{
    return (int(to) - from + 256) % 256;
}
} // namespace

void SequenceWatch::Counter::clearSlots()
{
    for (Slot &s : seen)
        s = Slot();
}

void SequenceWatch::Counter::goOn(uint8_t seq, int steps, uint16_t checksum, qint64 nowMs, bool readable)
{
    if (!readable || last < 0) {
        // Nothing known of what it passed: every number is open to a late
        // frame of its own.
        clearSlots();
    } else {
        for (int i = 1; i < steps; ++i)
            seen[(last + i) % 256] = {Passed::Skipped, 0};
    }
    seen[seq] = {Passed::Heard, checksum};
    last = seq;
    atMs = nowMs;
}

void SequenceWatch::forget()
{
    m_main = Counter();
    m_other = Counter();
    m_otherOpen = false;
    m_mainSinceOther = false;
    m_spanStartMs = -1;
    m_spanSteps = 0;
    m_lastSpanPace = 0;
}

double SequenceWatch::pace(qint64 nowMs) const
{
    if (m_spanStartMs < 0)
        return m_lastSpanPace;
    const double current = double(m_spanSteps) / double(qMax<qint64>(kSpanMs, nowMs - m_spanStartMs));
    return qMax(m_lastSpanPace, current);
}

void SequenceWatch::countSteps(int steps, qint64 nowMs)
{
    if (m_spanStartMs < 0) {
        m_spanStartMs = nowMs;
        m_spanSteps = 0;
        return;
    }
    m_spanSteps += steps;
    if (nowMs - m_spanStartMs >= kSpanMs) {
        m_lastSpanPace = double(m_spanSteps) / double(nowMs - m_spanStartMs);
        m_spanStartMs = nowMs;
        m_spanSteps = 0;
    }
}

bool SequenceWatch::readable(qint64 gapMs, qint64 nowMs) const
{
    return double(gapMs) * pace(nowMs) * kPaceMargin < kHalfRing;
}

SequenceWatch::Step SequenceWatch::heard(uint8_t seq, uint16_t checksum, qint64 nowMs)
{
    if (m_main.last < 0) {
        m_main.goOn(seq, 0, checksum, nowMs, false);
        countSteps(0, nowMs);
        return Step::First;
    }
    if (m_otherOpen && nowMs - m_other.atMs > m_quietMs)
        m_otherOpen = false;
    const bool mainReadable = readable(nowMs - m_main.atMs, nowMs);
    const int dMain = forward(m_main.last, seq);
    const int dOther = m_otherOpen ? forward(m_other.last, seq) : 256;

    // The second counter going on (closer to it than to the first).
    if (m_otherOpen && dOther >= 1 && dOther <= kInOrderSteps && (dOther < dMain || dMain > kInOrderSteps)) {
        m_other.goOn(seq, dOther, checksum, nowMs, readable(nowMs - m_other.atMs, nowMs));
        if (m_mainSinceOther) {
            m_mainSinceOther = false;
            return Step::OtherGoesOn;
        }
        // Nothing of the first between: this is the counter now; the first
        // one is followed as the second until it is quiet.
        std::swap(m_main, m_other);
        m_mainSinceOther = false;
        countSteps(dOther, nowMs);
        return Step::InOrder;
    }

    if (dMain >= 1 && dMain <= kHalfRing) {
        m_main.goOn(seq, dMain, checksum, nowMs, mainReadable);
        m_mainSinceOther = true;
        countSteps(dMain, nowMs);
        return dMain <= kInOrderSteps ? Step::InOrder : Step::Ahead;
    }

    // Behind (or the very number of the last frame).
    if (!mainReadable) {
        // It may have gone round: nothing can be read from the number.
        m_main.goOn(seq, 0, checksum, nowMs, false);
        m_mainSinceOther = true;
        countSteps(0, nowMs);
        return Step::Ahead;
    }
    const auto own = [&](Counter &c, int behind) {
        Slot &slot = c.seen[seq];
        if (slot.passed == Passed::Heard)
            return slot.checksum == checksum ? Step::Repeat : Step::Second;
        if (slot.passed == Passed::Unknown && behind > kReorderSteps)
            return Step::Second;
        slot = {Passed::Heard, checksum};
        return Step::Late;
    };
    const Step mine = own(m_main, (256 - dMain) % 256);
    if (mine != Step::Second)
        return mine;
    if (m_otherOpen && (dOther == 0 || dOther > kHalfRing)) {
        // A frame of the second counter held up, or heard twice.
        const Step its = own(m_other, (256 - dOther) % 256);
        if (its != Step::Second)
            return its;
    }
    // Another sender, or the counter started again: said at this frame. A
    // lone stray is followed as the second counter, never taken for the
    // first.
    m_other = Counter();
    m_other.goOn(seq, 0, checksum, nowMs, false);
    m_otherOpen = true;
    m_mainSinceOther = false;
    return Step::Second;
}
