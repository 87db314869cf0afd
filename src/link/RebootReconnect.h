#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The promise of "Please wait" kept: a reboot the vehicle was asked for took
// its link down with it (a TCP vehicle or bridge that closes its socket, a
// USB port that goes while the board restarts), and the station connects to
// the same endpoint again by itself, for a bound it states, instead of
// leaving the operator to wait for nothing:
//
// - `attempt` is called at once and then every `retryMs` while it waits: it
//   opens the endpoint the lost link used, unless an attempt is still under
//   way or a vehicle was heard again (`heard`), which ends the wait;
// - the wait ends at `boundMs` from the loss with gaveUp(), whatever an
//   attempt is doing then (a socket connected to nobody that beats is no
//   vehicle back);
// - the operator's own Connect or Disconnect, or a change of the link kind,
//   ends it without a word (stop()): the link is theirs again.
//
// Whether the vehicle heard is the one that rebooted is not judged here
// (VehicleReturn). GUI thread.
class RebootReconnect : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        // How often the endpoint is tried again: a vehicle that listens
        // again is connected within this.
        int retryMs = 1000;
        // An autopilot is back well within this after a reboot (as the
        // vehicle model's reboot bound).
        int boundMs = 60000;
    };

    RebootReconnect(std::function<void()> attempt, std::function<bool()> heard, QObject *parent = nullptr);

    void setTimings(const Timings &t) { m_timings = t; }
    Timings timings() const { return m_timings; }

    void start();
    void stop();
    // Waiting: attempts go on and the bound runs.
    bool active() const { return m_bound.isActive(); }
    // An attempt of its own is being made now (its failure is no news).
    bool attempting() const { return m_attempting; }

signals:
    // The bound ran out with no vehicle heard on the endpoint.
    void gaveUp();

private:
    void tick();

    std::function<void()> m_attempt;
    std::function<bool()> m_heard;
    Timings m_timings;
    QTimer m_retry;
    QTimer m_bound;
    bool m_attempting = false;
};
