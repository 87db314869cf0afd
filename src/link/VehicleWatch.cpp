/*
 * Watches an open link's vehicle. The first heartbeat after begin() fixes its type and autopilot.
 * A reboot expected after rebootAccepted() ends when a heartbeat gap or a boot time going back
 * shows it, or when the bound timer fires.
 */
#include "VehicleWatch.h"

VehicleWatch::VehicleWatch(QObject *parent) : QObject(parent)
{
    // The timer fires once per rebootAccepted(), and the flag is cleared before the signal, so its
    // handlers see no reboot expected.
    m_rebootBound.setSingleShot(true);
    m_rebootBound.setInterval(m_timings.rebootBoundMs);
    connect(&m_rebootBound, &QTimer::timeout, this, [this] {
        m_rebootExpected = false;
        emit rebootNotSeen();
    });
}

void VehicleWatch::setTimings(const Timings &t)
{
    m_timings = t;
    m_rebootBound.setInterval(qMax(1, t.rebootBoundMs));
}

void VehicleWatch::begin()
{
    m_known = false;
    m_sinceHeartbeat.invalidate();
    m_bootTimes.clear();
    m_rebootExpected = false;
    m_rebootBound.stop();
}

VehicleWatch::Heard VehicleWatch::heartbeat(uint8_t type, uint8_t autopilot)
{
    if (!m_known) {
        m_known = true;
        m_type = type;
        m_autopilot = autopilot;
    } else if (type != m_type || autopilot != m_autopilot) {
        // It returns before the gap timer restarts, so another machine's beats never count.
        return Heard::OtherVehicle;
    }
    // With 1500 ms, a beat 1600 ms after the last one while a reboot is expected is Returned; the
    // first beat after begin() never is.
    const bool gap = m_sinceHeartbeat.isValid()
                     && m_sinceHeartbeat.elapsed() > m_timings.heartbeatGapMs;
    m_sinceHeartbeat.start();
    if (m_rebootExpected && gap) {
        rebootSeen();
        return Heard::Returned;
    }
    return Heard::Same;
}

bool VehicleWatch::bootTime(const mavlink_message_t &msg)
{
    uint32_t ms = 0;
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_SYSTEM_TIME:
        ms = mavlink_msg_system_time_get_time_boot_ms(&msg);
        break;
    case MAVLINK_MSG_ID_ATTITUDE:
        ms = mavlink_msg_attitude_get_time_boot_ms(&msg);
        break;
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
        ms = mavlink_msg_global_position_int_get_time_boot_ms(&msg);
        break;
    default:
        return false;
    }
    const auto last = m_bootTimes.constFind(msg.msgid);
    // Times are compared per message id, so clocks of different messages are never mixed, and each
    // id's first time is never back.
    const bool back = last != m_bootTimes.constEnd() && ms < last.value();
    const bool seen = back && m_rebootExpected;
    if (seen)
        rebootSeen();
    m_bootTimes.insert(msg.msgid, ms);
    return seen;
}

void VehicleWatch::rebootAccepted()
{
    m_rebootExpected = true;
    m_rebootBound.start();
}

void VehicleWatch::rebootSeen()
{
    m_rebootExpected = false;
    m_rebootBound.stop();
    // The boot times of before the reboot say nothing about the ones after.
    m_bootTimes.clear();
}
