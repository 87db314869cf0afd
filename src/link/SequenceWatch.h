#pragma once

#include <QtGlobal>

#include <cstdint>

// The autopilot's own numbering of its frames read as evidence of who sends
// them. Every MAVLink sender numbers its frames with an 8-bit counter of its
// own (wrapping from 255 to 0); a second machine under the same system and
// component id, or the same one started again, numbers from wherever its own
// counter stands. Only the autopilot component's frames are given here: the
// vehicle's gimbal, camera and companion count on counters of their own.
//
// A number is read by its forward distance from the last one heard, modulo
// 256: up to half the ring forward is ahead, more is behind.
//
// - ahead is the counter going on: frames lost in between (a fade, a lossy
//   radio) are never anything else. Within `kInOrderSteps` it is the next
//   frame in the vehicle's order (the vehicle is heard, alive);
// - behind, on a number the counter skipped, is a frame of its own held up
//   on the way (overtaken by the next ones over UDP or a radio with two
//   paths, an answer held in a buffer): the reorder window is every number
//   of the last half ring that the counter was heard passing without its
//   frame. Where nothing is known of the numbers behind (before the first
//   frame heard, or after a gap too long to read), a step back of at most
//   `kReorderSteps` is taken as such a frame, and a longer one is not;
// - behind, on a number heard already, with the same bytes, is the same
//   frame heard twice (two paths);
// - behind, on a number heard already, with other bytes, is a second
//   sender (or a restart): `Second`, at that frame;
// - a gap too long to read the ring in (at the pace the counter was heard
//   going, it may have gone more than half round: a long fade) says
//   nothing: the counter goes on from the new number. A silence that long
//   is judged as a silence, elsewhere.
//
// A second counter, once seen, is followed: its frames going on are no new
// sender (it is said once), and when it goes on with nothing of the first
// between, it is the counter now (the first one left, or restarted). A lone
// stray is never taken for the counter: the first goes on as before, and the
// stray's counter is forgotten once quiet for `quietMs`.
//
// What it cannot see: a second sender whose number lands ahead of the
// counter within reach of its own next frames (it reads as the counter going
// on, and the first one's frames then read as held up, until they reach a
// number the second one used), a second sender whose numbers land only on
// numbers the counter skipped, and a swap after which the first sender is
// never heard again with its new counter ahead of the old one.
//
// Pure: the caller gives the time. GUI thread.
class SequenceWatch
{
public:
    enum class Step {
        // Nothing to compare with.
        First,
        // The counter's next frame (a few lost at most).
        InOrder,
        // The counter went on past lost frames, or a gap too long to read.
        Ahead,
        // A frame of its own, held up on the way.
        Late,
        // A frame heard already.
        Repeat,
        // The second counter seen before goes on (no new sender).
        OtherGoesOn,
        // A number heard already, other bytes: another sender or a restart.
        Second,
    };
    // How far the numbering may step between two frames in order: the
    // frames lost between them on a poor link.
    static constexpr int kInOrderSteps = 32;
    // Half the ring: further ahead is behind.
    static constexpr int kHalfRing = 128;
    // A step back onto a number nothing is known of: a few frames overtaken
    // on the way (UDP, a radio's two paths) at most.
    static constexpr int kReorderSteps = 8;
    // The pace is read over spans of at least this.
    static constexpr int kSpanMs = 250;
    // The counter may have run this many times faster in a gap than it was
    // heard to run before it.
    static constexpr int kPaceMargin = 2;

    void setQuietMs(int ms) { m_quietMs = ms; }
    // A frame of the autopilot: its number and checksum, heard at `nowMs`.
    Step heard(uint8_t seq, uint16_t checksum, qint64 nowMs);
    // The vehicle ended: nothing of its numbering counts.
    void forget();
    // Steps of the counter per ms, as last heard (0 before any span).
    double pace(qint64 nowMs) const;

private:
    // What the counter did at a number in its last pass.
    enum class Passed : uint8_t { Unknown, Skipped, Heard };
    struct Slot
    {
        Passed passed = Passed::Unknown;
        uint16_t checksum = 0;
    };
    struct Counter
    {
        int last = -1;
        qint64 atMs = 0;
        Slot seen[256];
        void clearSlots();
        // Goes on to `seq`, `steps` ahead; the numbers between were skipped.
        void goOn(uint8_t seq, int steps, uint16_t checksum, qint64 nowMs, bool readable);
    };
    // Whether a gap of `gapMs` is short enough that the counter cannot have
    // gone half round in it.
    bool readable(qint64 gapMs, qint64 nowMs) const;
    void countSteps(int steps, qint64 nowMs);

    int m_quietMs = 3000;
    Counter m_main;
    Counter m_other;
    bool m_otherOpen = false;
    // A frame of the first counter came since the second one's last.
    bool m_mainSinceOther = false;
    qint64 m_spanStartMs = -1;
    int m_spanSteps = 0;
    double m_lastSpanPace = 0;
};
