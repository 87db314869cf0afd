#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <functional>

// The vehicle's own reports, not the acknowledgement, say what a command did.
// A command whose effect the reports can show (a flight mode in the
// heartbeat, the armed bit of its base mode, a climb in its position, the
// gimbal's orientation, the sprayer's output) is
// noted when it leaves (requested) with that effect; once the vehicle
// accepted it, its reports must show the effect within the effect's bound.
// If they do not, notShown() carries words naming the command and what the
// reports still show. Words are said only about a vehicle that reported
// something to judge by: silence is the link's business, not this watch's.
// The watch keeps a said effect until the reports show it after all
// (shownLate), so that the words stand exactly as long as they are true.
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
        uint16_t servo9 = 0; // the sprayer pump's output, microseconds
        bool armed() const;
    };

    struct Effect
    {
        int command = 0; // the command's own number (SET_MODE's message number)
        // Whether the reports show the effect.
        std::function<bool(const Reports &)> shown;
        // The words for reports that do not show it; empty when the reports
        // hold nothing to judge by.
        std::function<QString(const Reports &)> words;
        // Its bound is the slow one (a climb takes longer than a heartbeat).
        bool slow = false;
    };

    struct Timings
    {
        // An autopilot's next heartbeat (one a second) carries a mode or an
        // armed bit it took.
        int showWithinMs = 3000;
        // A vehicle told to take off is a metre up well within this, and a
        // gimbal has turned to its target.
        int slowShowWithinMs = 10000;
    };

    explicit EffectWatch(QObject *parent = nullptr);

    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }
    void setShowWithinMs(int ms) { m_timings.showWithinMs = qMax(1, ms); }

    // A command with this effect left the station; it replaces any effect of
    // the same command still waited for or said.
    void requested(const Effect &e);
    // The vehicle accepted the command: its reports must show the effect.
    void accepted(int command);
    // The command ended otherwise: nothing of it is awaited.
    void withdraw(int command);
    // The vehicle's reports.
    void heartbeat(uint8_t baseMode, uint32_t customMode);
    void position(int32_t relativeAltMm);
    void mountOrientation(float pitchDeg, float yawDeg);
    void servoOutputs(uint16_t servo9);
    const Reports &reports() const { return m_reports; }
    // The link ended: nothing is waited for, nothing is known.
    void forget();
    bool waiting() const;
    bool waiting(int command) const;

signals:
    void notShown(int command, const QString &words);
    // An effect said not shown that the reports show now.
    void shownLate(int command);

private:
    struct Entry
    {
        Effect effect;
        bool accepted = false;
        bool said = false;
        qint64 deadline = 0;
    };
    void judge();
    void expire();
    void armTimer();
    int indexOf(int command) const;

    Timings m_timings;
    Reports m_reports;
    QVector<Entry> m_entries;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
