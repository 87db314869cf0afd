#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

// The vehicle's own reports, not the acknowledgement, say what a command did.
// A command whose effect the reports can show (a flight mode in the
// heartbeat, the armed bit of its base mode, a climb in its position, the
// gimbal's orientation, the sprayer's output) is
// noted when it leaves (requested) with that effect; once the vehicle
// accepted it, its reports must show the effect within the effect's bound.
//
// The wait is counted in the vehicle's reports as well as in time: a verdict
// is judged only from a report of the effect's own kind that arrives once the
// bound has passed and at least `reportsBeforeVerdict` such reports came
// after the acceptance. A vehicle that reports once a second, or whose
// reports are lost on the way, is then judged by what it reported after the
// bound, never by a clock that ran out between two of its reports. Words are
// said only about a vehicle that reported something to judge by: silence is
// the link's business, not this watch's.
//
// A said verdict stands exactly as long as the reports bear it out: once
// they show the effect after all, shownLate tells that the words are no
// longer true. When they move away from what the words name without showing
// the effect (a mode "stays in STABILIZE" while the vehicle now flies AUTO),
// the command was still not carried out: new words say where the vehicle
// went, so that the vehicle's yes never stands alone for a command it did
// not do. The same words are said at the verdict when the vehicle left the
// state it held at the acceptance. A new request of the same command asking
// the same leaves a standing verdict to the reports as well; one asking
// otherwise (the opposite command: disarm after "stays disarmed", another
// mode), once the vehicle accepted it, ends the words.
//
// A vehicle that falls silent (the link says so: silenced) while an effect
// it accepted is still awaited reports nothing that could show it: the
// command's verdict is its silence from then on, never the yes alone. Its
// reports, once they come again, judge it as after an acceptance: the
// effect shown withdraws the silence (shownLate), otherwise the words
// follow within the bound.
//
// It only judges; where the words appear is the link manager's business.
// GUI thread.
class EffectWatch : public QObject
{
    Q_OBJECT
public:
    // What the vehicle last reported of the state the effects are judged by.
    struct Reports
    {
        bool heartbeat = false;
        uint8_t baseMode = 0;
        uint32_t customMode = 0;
        bool position = false;
        int32_t relativeAltMm = 0;
        bool mount = false; // the gimbal's orientation, degrees
        float mountPitch = 0;
        float mountYaw = 0;
        bool servoOutputs = false;
        // The sprayer pump's output, microseconds; a frame that does not
        // carry it (MAVLink 1, or a MAVLink 2 payload cut before it) leaves
        // it unknown, never 0.
        bool servo9Known = false;
        uint16_t servo9 = 0;
        bool armed() const;
    };

    // The kind of report an effect shows in, and is counted in.
    enum class Evidence { Heartbeat, Position, Mount, ServoOutputs };

    struct Effect
    {
        int command = 0; // the command's own number (SET_MODE's message number)
        Evidence evidence = Evidence::Heartbeat;
        // Whether the reports show the effect.
        std::function<bool(const Reports &)> shown;
        // The words for reports that do not show it; empty when the reports
        // hold nothing to judge by.
        std::function<QString(const Reports &)> words;
        // Whether the reports `now` still bear out the words said from
        // `said`; unset: as long as they do not show the effect.
        std::function<bool(const Reports &said, const Reports &now)> stillTrue;
        // The words for reports that left the state held at the acceptance
        // without showing the effect; unset: `words`.
        std::function<QString(const Reports &)> movedWords;
        // Its bound is the slow one (a climb takes longer than a heartbeat).
        bool slow = false;
    };

    struct Timings
    {
        // An autopilot's heartbeat (one a second) carries a mode or an armed
        // bit it took well within this.
        int showWithinMs = 3000;
        // A vehicle told to take off is a metre up well within this, and a
        // gimbal has turned to its target.
        int slowShowWithinMs = 10000;
        // Reports of the effect's kind that must have come after the
        // acceptance before their silence on it is a verdict: at one a
        // second with a lost one or two, the bound alone would judge a
        // vehicle by reports it has not sent yet.
        int reportsBeforeVerdict = 3;
    };

    explicit EffectWatch(QObject *parent = nullptr);

    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }
    void setShowWithinMs(int ms) { m_timings.showWithinMs = qMax(1, ms); }

    // A command with this effect left the station; it replaces any effect of
    // the same command still waited for (a verdict said stands on its own).
    void requested(const Effect &e);
    // The vehicle accepted the command: its reports must show the effect.
    void accepted(int command);
    // The command ended otherwise: nothing of it is awaited.
    void withdraw(int command);
    // The vehicle did not answer the command: its effect is still looked
    // for, so that the vehicle doing it tells that it was carried out
    // (doneUnanswered), and a late answer may still accept it.
    void unanswered(int command);
    // The vehicle's reports.
    void heartbeat(uint8_t baseMode, uint32_t customMode);
    void position(int32_t relativeAltMm);
    void mountOrientation(float pitchDeg, float yawDeg);
    // servo9 < 0: the frame did not carry it.
    void servoOutputs(int servo9);
    const Reports &reports() const { return m_reports; }
    // The vehicle fell silent: every accepted effect still awaited is
    // judged by the silence; answers their commands (the link says the
    // words, then said() holds for each).
    QVector<int> silenced();
    // The link ended: nothing is waited for, nothing is known.
    void forget();
    bool waiting() const;
    bool waiting(int command) const;
    // Whether words said of the command stand.
    bool said(int command) const;

signals:
    void notShown(int command, const QString &words);
    // Words said of the command that the reports no longer bear out.
    void shownLate(int command);
    // The reports show the effect of a command the vehicle did not answer.
    void doneUnanswered(int command);

private:
    enum class State { Requested, Accepted, Said };
    struct Entry
    {
        Effect effect;
        State state = State::Requested;
        // Requested and never answered.
        bool unanswered = false;
        // Reports of the effect's kind since the acceptance.
        int reports = 0;
        qint64 deadline = 0;
        // What the reports held when the words were said.
        Reports atVerdict;
        // What they held when the vehicle accepted.
        Reports atAccept;
        // The words said.
        QString saidWords;
        // Said for the vehicle's silence: its next report of the effect's
        // kind judges it again.
        bool silent = false;
    };
    void judge(Evidence arrived);
    bool stillTrue(const Entry &e) const;
    // The words for the reports now: where the vehicle went, if it left the
    // state it held at the acceptance.
    QString wordsNow(const Entry &e) const;
    int indexOf(int command, bool said) const;

    Timings m_timings;
    Reports m_reports;
    QVector<Entry> m_entries;
    QElapsedTimer m_clock;
};
