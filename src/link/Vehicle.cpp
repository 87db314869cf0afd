#include "Vehicle.h"

#include "LinkLifetime.h"

Vehicle::Vehicle(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_rebootBound.setSingleShot(true);
    m_rebootBound.setInterval(m_timings.rebootBoundMs);
    connect(&m_rebootBound, &QTimer::timeout, this, [this] {
        m_rebootExpected = false;
        emit rebootNotSeen();
    });
}

void Vehicle::setTimings(const Timings &t)
{
    m_timings = t;
    m_rebootBound.setInterval(qMax(1, t.rebootBoundMs));
}

void Vehicle::begin()
{
    forget();
    m_type = m_autopilot = 0;
    m_versionSource = VersionSource::None;
    // Every box and wait of the vehicle before this one has ended with it;
    // the ones asked from now on belong to this one.
    LinkLifetime::getInstance()->begin();
}

void Vehicle::end()
{
    // The boxes and waits end first: what the link manager then resets is
    // no longer the vehicle's word.
    LinkLifetime::getInstance()->end();
    forget();
}

void Vehicle::forget()
{
    ++m_epoch;
    m_known = false;
    m_armed = -1;
    m_uid = 0;
    m_declaredEncoding = -1;
    m_sinceHeartbeat.invalidate();
    m_bootTimes.clear();
    m_rebootExpected = false;
    m_rebootBound.stop();
}

Vehicle::Heard Vehicle::heartbeat(uint8_t type, uint8_t autopilot, uint8_t baseMode)
{
    if (!m_known) {
        m_known = true;
        m_type = type;
        m_autopilot = autopilot;
    } else if (type != m_type || autopilot != m_autopilot) {
        return Heard::OtherVehicle;
    }
    m_armed = (baseMode & MAV_MODE_FLAG_SAFETY_ARMED) ? 1 : 0;
    const bool gap = m_sinceHeartbeat.isValid()
                     && m_sinceHeartbeat.elapsed() > m_timings.heartbeatGapMs;
    m_sinceHeartbeat.start();
    // Only the boot time tells whether the silence was a reboot.
    return m_rebootExpected && gap ? Heard::AskBootTime : Heard::Same;
}

Vehicle::Heard Vehicle::bootTime(const mavlink_message_t &msg)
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
        return Heard::Same;
    }
    const qint64 now = m_clock.elapsed();
    const auto last = m_bootTimes.constFind(msg.msgid);
    Heard heard = Heard::Same;
    if (last != m_bootTimes.constEnd()) {
        const Stamp was = last.value();
        if (ms < was.bootMs)
            heard = m_rebootExpected ? Heard::Returned : Heard::Rebooted;
        else if (qint64(ms - was.bootMs) > now - was.heardMs + m_timings.bootTimeSlackMs)
            heard = Heard::OtherVehicle;
    } else if (m_rebootExpected && m_sinceRebootAccepted.isValid()
               && qint64(ms) < m_sinceRebootAccepted.elapsed()) {
        // Up for less time than has passed since it said yes: it started
        // again since.
        heard = Heard::Returned;
    }
    if (heard == Heard::Returned)
        rebootSeen();
    else if (heard != Heard::Same)
        m_bootTimes.clear();
    m_bootTimes.insert(msg.msgid, {ms, now});
    return heard;
}

Vehicle::Heard Vehicle::autopilotVersion(const mavlink_autopilot_version_t &v)
{
    // A declaration of both encodings, or of neither, tells nothing.
    const bool bytewise = v.capabilities & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE;
    const bool cast = v.capabilities & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST;
    if (bytewise != cast)
        m_declaredEncoding = int(bytewise ? ParamValueCodec::Encoding::Bytewise
                                          : ParamValueCodec::Encoding::CCast);
    if (v.uid == 0)
        return Heard::Same;
    if (m_uid != 0 && v.uid != m_uid)
        return Heard::OtherVehicle;
    m_uid = v.uid;
    return Heard::Same;
}

ParamValueCodec::Encoding Vehicle::paramEncoding(bool *known) const
{
    if (known)
        *known = m_known || m_declaredEncoding >= 0;
    if (m_declaredEncoding >= 0)
        return ParamValueCodec::Encoding(m_declaredEncoding);
    return px4() ? ParamValueCodec::Encoding::Bytewise : ParamValueCodec::Encoding::CCast;
}

void Vehicle::rebootAccepted()
{
    m_rebootExpected = true;
    m_sinceRebootAccepted.start();
    m_rebootBound.start();
}

void Vehicle::rebootSeen()
{
    m_rebootExpected = false;
    m_rebootBound.stop();
    // The boot times of before the reboot say nothing about the ones after.
    m_bootTimes.clear();
}

bool Vehicle::offerVersion(const QString &text, VersionSource source)
{
    switch (source) {
    case VersionSource::None:
    case VersionSource::Maker:
        break;
    case VersionSource::StockBanner:
        if (text.isEmpty() || m_versionSource == VersionSource::Maker)
            return false;
        break;
    case VersionSource::AutopilotVersion:
        if (m_versionSource != VersionSource::None && m_versionSource != VersionSource::AutopilotVersion)
            return false;
        break;
    }
    m_version = text;
    m_versionSource = source;
    return true;
}
