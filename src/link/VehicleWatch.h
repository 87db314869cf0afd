#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <cstdint>

#include <skyhold/mavlink.h>

// What the vehicle's own messages on an open link say beyond its telemetry:
//
// - another vehicle answers on the link: the autopilot's heartbeat names
//   another vehicle type or another autopilot than the first heartbeat of
//   this vehicle did (same system id, a different machine);
// - the vehicle came back from a reboot it accepted, however short its
//   silence: a gap in its heartbeats longer than `heartbeatGapMs`, or the
//   boot time of one of its time-stamped messages (SYSTEM_TIME, ATTITUDE,
//   GLOBAL_POSITION_INT) going back. Only an accepted reboot (or a reset,
//   which a reboot follows) is looked for: a radio that drops a heartbeat
//   must not look like a reboot;
// - an accepted reboot that does not show within `rebootBoundMs` is not
//   expected any more (rebootNotSeen), so later link losses are not taken
//   for it.
//
// It only judges; what each verdict does to the link is the link manager's
// business. GUI thread.
class VehicleWatch : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        // An autopilot beats once a second: a longer gap while a reboot is
        // expected is the reboot.
        int heartbeatGapMs = 1500;
        // An autopilot is back well within this after accepting a reboot.
        int rebootBoundMs = 60000;
    };
    enum class Heard { Same, OtherVehicle, Returned };

    explicit VehicleWatch(QObject *parent = nullptr);

    void setTimings(const Timings &t);
    Timings timings() const { return m_timings; }

    // A new vehicle on the link: nothing is known of it yet, and no reboot
    // of the last one is expected.
    void begin();
    // A heartbeat of the autopilot.
    Heard heartbeat(uint8_t type, uint8_t autopilot);
    // Any message of the vehicle: true when its boot time shows the
    // expected reboot.
    bool bootTime(const mavlink_message_t &msg);
    // The vehicle accepted a reboot (or a reset that a reboot follows).
    void rebootAccepted();
    bool rebootExpected() const { return m_rebootExpected; }
    // Whether a boot time of this vehicle was heard (a reboot can show in
    // the next one).
    bool bootTimeHeard() const { return !m_bootTimes.isEmpty(); }

signals:
    void rebootNotSeen();

private:
    void rebootSeen();

    Timings m_timings;
    bool m_known = false;
    uint8_t m_type = 0;
    uint8_t m_autopilot = 0;
    QElapsedTimer m_sinceHeartbeat;
    // The last boot time of each time-stamped message id.
    QHash<uint32_t, uint32_t> m_bootTimes;
    bool m_rebootExpected = false;
    QTimer m_rebootBound;
};
