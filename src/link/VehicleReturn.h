#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <utility>

// What the station keeps of a vehicle that went away while it may come back
// without the operator's help: its telemetry stopped on a link that stays
// open, or a reboot it was asked for took its link down and the station
// connects again by itself. Kept: who it was (its uid, its own drone id),
// where its clock stood, the home it reported, and its armed state and mode
// as it last showed them proven.
//
// The vehicle heard next is compared with it, on the vehicle's own answers:
//
// - any answer that disagrees (another uid, another drone id) is another
//   vehicle; so is one when the kept vehicle never said who it was (nothing
//   can prove the newcomer is it: doubt means a new vehicle);
// - it is the same only when every piece the kept vehicle gave is answered
//   alike; a piece still unanswered once the newcomer had the time to
//   answer (the caller's bound, from its first frame judged) is judged on
//   what it did answer (at least one piece alike), or it is another;
// - the same vehicle whose clock went on through the gap is back as it was
//   (its home and flight stand again, and what it did in the gap is its
//   own doing); whose clock went back restarted in it (nothing of its state
//   before is compared). After a reboot it was asked for, its clock is
//   expected to start again: it is back from the reboot.
//
// Any other end of the link (the operator's Disconnect or Connect) starts
// clean, as every vehicle does.
class VehicleReturn
{
public:
    struct Home
    {
        double lat = 0;
        double lon = 0;
        double alt = 0;
        bool known() const { return lat != 0 || lon != 0; }
    };
    // Who a vehicle says it is.
    struct Who
    {
        uint64_t uid = 0;
        // The drone id it answered itself ("" none).
        QString droneId;
        bool any() const { return uid != 0 || !droneId.isEmpty(); }
    };
    // Its state as it last showed it proven.
    struct State
    {
        bool known = false;
        bool armed = false;
        uint32_t customMode = 0;
    };
    enum class Verdict {
        Undecided,
        // The same vehicle, its clock run on: back as it was.
        Same,
        // The same vehicle, started again in the gap (or, after the reboot
        // it was asked for, back from it).
        Restarted,
        Other,
    };

    // `bootMsNow` is the vehicle's clock read at the loss (negative: never
    // heard); `rebooting`: the loss came with a reboot it was asked for.
    // `name` is the drone id the operator knew it by ("" none).
    void keep(const Who &who, const QString &name, double bootMsNow, const Home &home, const State &state,
              bool rebooting)
    {
        m_kept = true;
        m_who = who;
        m_name = name;
        m_bootMs = bootMsNow;
        m_home = home;
        m_state = state;
        m_rebooting = rebooting;
        m_notBackSaid = false;
    }
    void drop()
    {
        m_kept = false;
        m_heard.invalidate();
        m_notBackSaid = false;
    }
    bool kept() const { return m_kept; }
    const Home &home() const { return m_home; }
    const State &state() const { return m_state; }
    const QString &name() const { return m_name; }
    bool rebooting() const { return m_rebooting; }

    // The vehicle now on the link: what it answered of itself, and its clock
    // read now (negative while unheard). `answerMs` is the time it is given
    // to answer every piece, from the first call.
    Verdict judge(const Who &now, double bootMsNow, int answerMs)
    {
        if (!m_heard.isValid())
            m_heard.start();
        if (answersDisagree(now))
            return Verdict::Other;
        const bool uidAlike = m_who.uid != 0 && now.uid == m_who.uid;
        const bool droneIdAlike = !m_who.droneId.isEmpty() && now.droneId == m_who.droneId;
        const bool allAnswered = (m_who.uid == 0 || now.uid != 0) && (m_who.droneId.isEmpty() || !now.droneId.isEmpty());
        const bool askedEnough = answered(answerMs);
        if (!m_who.any()) {
            // Nothing to compare with: another vehicle, said once its own
            // answers can name it.
            return now.any() || askedEnough ? Verdict::Other : Verdict::Undecided;
        }
        if (!allAnswered && !askedEnough)
            return Verdict::Undecided;
        if (!uidAlike && !droneIdAlike)
            return Verdict::Other;
        if (m_rebooting)
            return Verdict::Restarted;
        // A vehicle that never says its clock cannot show it ran on.
        if (bootMsNow < 0)
            return askedEnough ? Verdict::Restarted : Verdict::Undecided;
        if (m_bootMs < 0 || bootMsNow < m_bootMs)
            return Verdict::Restarted;
        return Verdict::Same;
    }

    // Whether what the vehicle now on the link said already shows it is not
    // the kept vehicle as it was (an answer that disagrees, a clock gone
    // back), before every piece is in: what waited for that vehicle can end
    // at once, while the words that name the newcomer wait for its answers.
    bool plainlyNotBack(const Who &now, double bootMsNow) const
    {
        return answersDisagree(now) || (m_bootMs >= 0 && bootMsNow >= 0 && bootMsNow < m_bootMs);
    }
    // True the first time it is called for this kept vehicle: "not back" is
    // said once, however many frames it takes to name the newcomer.
    bool firstNotBack() { return !std::exchange(m_notBackSaid, true); }

    // Whether the vehicle now on the link had `answerMs` to answer since it
    // was first judged.
    bool answered(int answerMs) const { return m_heard.isValid() && m_heard.elapsed() >= answerMs; }

private:
    // A piece both the kept vehicle and the one now gave, and they differ.
    bool answersDisagree(const Who &now) const
    {
        return (m_who.uid != 0 && now.uid != 0 && now.uid != m_who.uid)
               || (!m_who.droneId.isEmpty() && !now.droneId.isEmpty() && now.droneId != m_who.droneId);
    }

    bool m_kept = false;
    QElapsedTimer m_heard;
    Who m_who;
    QString m_name;
    double m_bootMs = -1;
    Home m_home;
    State m_state;
    bool m_rebooting = false;
    bool m_notBackSaid = false;
};
