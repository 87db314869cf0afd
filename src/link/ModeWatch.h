#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

// The heartbeat, not the acknowledgement, says which flight mode the vehicle
// flies. A SET_MODE the vehicle accepted but whose mode its heartbeats do not
// show within `showWithinMs` is reported (notShown) with the mode asked for
// and the one the heartbeats still show, so that the selector goes back and
// the operator is told. GUI thread.
class ModeWatch : public QObject
{
    Q_OBJECT
public:
    // An autopilot's next heartbeat (one a second) carries a mode it took.
    static constexpr int kDefaultShowWithinMs = 3000;

    explicit ModeWatch(QObject *parent = nullptr);

    void setShowWithinMs(int ms) { m_wait.setInterval(qMax(1, ms)); }
    int showWithinMs() const { return m_wait.interval(); }

    // A SET_MODE of this custom mode left the station.
    void requested(uint32_t customMode);
    // The vehicle accepted the last SET_MODE: its heartbeats must show it.
    void accepted();
    // The custom mode of a heartbeat of the autopilot.
    void heartbeatMode(uint32_t customMode);
    // The link ended: nothing is waited for.
    void forget();
    bool waiting() const { return m_wait.isActive(); }

signals:
    void notShown(uint32_t asked, uint32_t shown);

private:
    QTimer m_wait;
    uint32_t m_asked = 0;
    bool m_haveAsked = false;
    uint32_t m_shown = 0;
    bool m_haveShown = false;
};
