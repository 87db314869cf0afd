#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The record's rows of the vehicle's own state, whatever page is shown: a
// row for each change of its armed state or its flight mode that the same
// vehicle made after an earlier state of its own. Nothing else is a change:
//
// - a vehicle's first state (at a link's start, after a silence, a restart,
//   another vehicle on the link, two that shared a system id) is where it
//   stands, not something it did; the last vehicle's state is never compared
//   with the next one's. One lifetime of the link is one vehicle;
// - while it is in doubt or shares its system id, a heartbeat may be
//   another machine's: no row is made of it. Proven the same again, its
//   state is weighed against the last one it showed proven before the doubt
//   (a change in the doubt is still its own change, said once), or, when
//   this lifetime began in the doubt (two that shared the id, one left),
//   against the last state heard in it: the one left's, since the other
//   went quiet before the sharing could be said to end. Nothing else tells
//   its state before its first proven heartbeat, which may already show
//   the arm the station asked of it;
// - a mode is the number the vehicle flies, not its name: a name that
//   changes because the vehicle's kind became known is no change.
//
// Its battery failsafe is its own state too: one row when the reported
// voltage falls below the low voltage it reported, with its low action on;
// none while it stays there; one more when it falls below again after it
// rose. A new vehicle's first reading below is a row (it is the vehicle's
// state now, and a pilot must hear of it).
//
// Its RC failsafe likewise: one row when an RC_CHANNELS shows the throttle
// (the channel the vehicle maps it to) below the FS_THR_VALUE it reported,
// with its FS_THR_ENABLE reported and not 0; none while it stays there; one
// more when it falls below again after it rose. A throttle the frame does
// not carry is no reading: it neither starts nor ends the failsafe.
//
// Whose drone a row is under is the witness's business (RecordWitness):
// this only says which rows there are. GUI thread.
class VehicleRecord
{
public:
    // What one heartbeat of the autopilot says of the vehicle's state.
    struct State
    {
        // The link's lifetime the heartbeat was heard in (LinkLifetime's token).
        int lifetime = -1;
        // The vehicle is proven the one it was: confirmed and alone on its id.
        bool judged = false;
        bool armed = false;
        uint32_t customMode = 0;
        // The mode's name as the operator reads it.
        QString modeName;
    };

    // The rows this heartbeat makes, in the order they happened (the mode,
    // then arming): the texts of "modeChngeTo" with the name, "armClicked",
    // "disarmClicked".
    QStringList heartbeat(const State &state);
    // Its state as it last showed it proven in this lifetime: false when
    // it showed none.
    bool provenState(bool *armed, uint32_t *customMode) const
    {
        if (!m_known || !m_proven)
            return false;
        *armed = m_armed;
        *customMode = m_customMode;
        return true;
    }
    // The same vehicle, proven back after a gap that ended its lifetime (a
    // silence past the telemetry wait): what it did in the gap is its own
    // change, weighed from the state it showed before the gap to the first
    // one it showed back (a change since is that heartbeat's own row). The
    // rows, in the order heartbeat() gives them; none when no state was
    // heard back yet, and none a second time for the same return.
    QStringList sinceGap(bool armedBefore, uint32_t modeBefore);
    // What one SYS_STATUS says against the vehicle's reported failsafe
    // settings.
    struct Battery
    {
        int lifetime = -1;
        // The system voltage in volts; 0 when it sent none.
        double volts = 0;
        // BATT_FS_LOW_ACT reported and not 0; BATT_LOW_VOLT as reported.
        bool lowActionOn = false;
        double lowVolts = 0;
    };
    // The row this reading makes: the text of "batteryFailsafeRow" when the
    // failsafe's condition starts, none otherwise.
    QStringList battery(const Battery &reading);
    // What one RC_CHANNELS says against the vehicle's reported RC failsafe
    // settings.
    struct Radio
    {
        int lifetime = -1;
        // The throttle channel's PWM; below 0 when the frame carries none.
        int throttlePwm = -1;
        // FS_THR_ENABLE reported and not 0; FS_THR_VALUE as reported.
        bool failsafeOn = false;
        double throttleLimit = 0;
    };
    // The row this reading makes: the text of "noRCRecFai" when the
    // failsafe's condition starts, none otherwise.
    QStringList radio(const Radio &reading);
    // The vehicle ended: the next state is a first one.
    void forget()
    {
        m_known = false;
        m_batteryLow = false;
        m_radioLow = false;
        m_first = {};
    }

private:
    bool m_known = false;
    // The state known is from a heartbeat of the vehicle proven.
    bool m_proven = false;
    int m_lifetime = -1;
    bool m_armed = false;
    uint32_t m_customMode = 0;
    bool m_batteryLow = false;
    int m_batteryLifetime = -1;
    bool m_radioLow = false;
    int m_radioLifetime = -1;
    // The first state heard in this lifetime, while no gap was weighed
    // against it.
    struct First
    {
        bool known = false;
        bool weighed = false;
        bool armed = false;
        uint32_t customMode = 0;
        QString modeName;
    };
    First m_first;
};
