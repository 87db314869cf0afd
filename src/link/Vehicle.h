#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

#include <skyhold/mavlink.h>

#include "LinkDroneId.h"
#include "ParamValueCodec.h"

// The one model of the vehicle on the link: who it is, since when, and what
// it reported of itself. The link manager feeds it the autopilot's own
// messages and acts on what it judges; nothing else keeps a second copy.
//
// Identity: the autopilot's heartbeat (type, autopilot), the boot time of
// its time-stamped messages, AUTOPILOT_VERSION's uid. The epoch counts every
// break of that identity; whatever belongs to a vehicle (a box, a wait, a
// verdict, a cached list) holds the epoch it was made in and ends with it:
//
// - another vehicle: another type or autopilot in the heartbeat, another
//   uid, or a boot time that runs ahead of the station's clock (one machine
//   cannot have been up for minutes more than seconds ago);
// - a reboot: the boot time going back, asked for or not. A gap in the
//   heartbeats alone is no reboot (a radio drops heartbeats); while a
//   reboot the vehicle accepted is expected, a boot time younger than the
//   time since the acceptance also shows it, for a vehicle whose boot time
//   was not heard before;
// - an accepted reboot that does not show within `rebootBoundMs` is not
//   expected any more (rebootNotSeen), so later link losses are not taken
//   for it.
//
// State: the heartbeat's word on the autopilot (PX4 or not), the parameter
// encoding it declared, armed or not, its version. Nothing is decoded before
// the autopilot's first heartbeat: until then the encoding is unknown.
//
// It only judges; what each verdict does to the link is the link manager's
// business. GUI thread.
class Vehicle : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        // An autopilot beats once a second: a longer gap while a reboot is
        // expected makes the station ask for the boot time.
        int heartbeatGapMs = 1500;
        // An autopilot is back well within this after accepting a reboot.
        int rebootBoundMs = 60000;
        // How far a boot time may run ahead of the station's clock between
        // two messages (an earlier one held up in a radio's buffer) before
        // it is another machine's.
        int bootTimeSlackMs = 10000;
    };
    // What a message says of the identity.
    enum class Heard {
        Same,
        // Same system id, another machine.
        OtherVehicle,
        // The vehicle started again, and nobody here asked it to.
        Rebooted,
        // It came back from the reboot it accepted.
        Returned,
        // A heartbeat after a gap while a reboot is expected: its boot time
        // is to be asked for, it tells.
        AskBootTime,
    };

    explicit Vehicle(QObject *parent = nullptr);

    void setTimings(const Timings &t);
    Timings timings() const { return m_timings; }

    // Counts every beginning and end of a vehicle on the link.
    int epoch() const { return m_epoch; }
    // A new vehicle on the link: nothing is known of it yet.
    void begin();
    // The vehicle ended (its link closed, it fell silent, another took its
    // place): nothing of it stays.
    void end();

    // A heartbeat of the autopilot.
    Heard heartbeat(uint8_t type, uint8_t autopilot, uint8_t baseMode);
    // Any message of the autopilot: what its boot time says.
    Heard bootTime(const mavlink_message_t &msg);
    // AUTOPILOT_VERSION of the autopilot: its uid, and how it packs its
    // parameter values.
    Heard autopilotVersion(const mavlink_autopilot_version_t &v);

    // The vehicle accepted a reboot (or a reset that a reboot follows).
    void rebootAccepted();
    bool rebootExpected() const { return m_rebootExpected; }
    // Whether a boot time of this vehicle was heard (a reboot can show in
    // the next one).
    bool bootTimeHeard() const { return !m_bootTimes.isEmpty(); }

    // The autopilot's first heartbeat of this vehicle came.
    bool heard() const { return m_known; }
    uint8_t type() const { return m_type; }
    uint8_t autopilot() const { return m_autopilot; }
    bool px4() const { return m_known && m_autopilot == MAV_AUTOPILOT_PX4; }
    uint64_t uid() const { return m_uid; }
    // -1 until the first heartbeat, then the safety-armed bit.
    int armed() const { return m_armed; }
    // How its parameter values are packed: as its AUTOPILOT_VERSION
    // declared; before a declaration, bytewise when its heartbeat says PX4,
    // otherwise the C cast. `known` is false before the first heartbeat:
    // nothing can be decoded then.
    ParamValueCodec::Encoding paramEncoding(bool *known = nullptr) const;

    // Its version in words. The maker's text names the version in its own
    // words; a stock banner only fills in for it; AUTOPILOT_VERSION's
    // number is shown while no text named one (a PX4 vehicle sends no
    // banner), and a version-less AUTOPILOT_VERSION never overwrites any.
    enum class VersionSource { None, AutopilotVersion, StockBanner, Maker };
    // Takes `text` from `source` as the rule above allows: true when taken.
    bool offerVersion(const QString &text, VersionSource source);
    // Set outright (nothing learned of where it came from).
    void setVersion(const QString &text)
    {
        m_version = text;
        m_versionSource = VersionSource::None;
    }
    QString version() const { return m_version; }
    bool versionNamed() const { return m_versionSource != VersionSource::None; }
    // AUTOPILOT_VERSION's number, "major.minor.patch".
    QString autopilotVersionText() const { return m_autopilotVersionText; }
    void setAutopilotVersionText(const QString &text) { m_autopilotVersionText = text; }

    // The drone id the link holds, and what each source named of it.
    QString droneId() const { return m_droneId; }
    void setDroneId(const QString &id) { m_droneId = id; }
    LinkDroneId &droneIdLearned() { return m_droneIdLearned; }

signals:
    void rebootNotSeen();

private:
    void rebootSeen();
    // A new epoch in which nothing of the vehicle is known.
    void forget();

    Timings m_timings;
    int m_epoch = 0;
    bool m_known = false;
    uint8_t m_type = 0;
    uint8_t m_autopilot = 0;
    int m_armed = -1;
    uint64_t m_uid = 0;
    int m_declaredEncoding = -1; // a ParamValueCodec::Encoding once declared
    QElapsedTimer m_sinceHeartbeat;
    // The last boot time of each time-stamped message id, and when the
    // station heard it.
    struct Stamp
    {
        uint32_t bootMs;
        qint64 heardMs;
    };
    QHash<uint32_t, Stamp> m_bootTimes;
    QElapsedTimer m_clock;
    bool m_rebootExpected = false;
    QElapsedTimer m_sinceRebootAccepted;
    QTimer m_rebootBound;
    QString m_version;
    VersionSource m_versionSource = VersionSource::None;
    QString m_autopilotVersionText;
    QString m_droneId;
    LinkDroneId m_droneIdLearned;
};
