// The vehicle's flight state as the station commands it: arming and mode;
// where it stands and its home.
#include "SimVehicle.h"

#include <QDebug>
#include <QTcpServer>
#include <QTimer>

#include <cmath>

void SimVehicle::applyArmDisarm(const mavlink_command_long_t &command)
{
    // The command arrives shifted by the station's command offset.
    if (command.command != static_cast<uint16_t>(MAV_CMD_COMPONENT_ARM_DISARM + m_commandOffset))
        return;
    // Only an accepted command changes the state; with m_keepsArmedStateOnArm set, the vehicle
    // acknowledges but stays as it was.
    if (m_commandResult != MAV_RESULT_ACCEPTED || m_keepsArmedStateOnArm)
        return;
    // A non-empty arm refusal blocks only arming (param1 1); a disarm (param1 0) still goes
    // through.
    if (command.param1 == 1.0f && !m_armRefusal.isEmpty())
        return;
    // A param1 other than exactly 1 or 0 changes nothing.
    if (command.param1 == 1.0f) {
        const bool wasArmed = armed();
        m_baseMode |= MAV_MODE_FLAG_SAFETY_ARMED;
        // Home is sent only on the step from disarmed to armed, and only once setPosition has
        // given a position; arming an armed vehicle sends none.
        if (!wasArmed && m_hasPosition)
            sendHomePosition();
    } else if (command.param1 == 0.0f)
        m_baseMode &= static_cast<uint8_t>(~MAV_MODE_FLAG_SAFETY_ARMED);
}

// Gives back the result passed in for any other command; a motor test gets FAILED when armed or
// when param1 is outside 1 to 8, e.g. 0 or 9 (a NaN fails both comparisons and so fails too).
uint8_t SimVehicle::motorTestResult(const mavlink_command_long_t &command, uint8_t result) const
{
    constexpr float kMotorCount = 8;
    if (command.command != static_cast<uint16_t>(MAV_CMD_DO_MOTOR_TEST + m_commandOffset))
        return result;
    // As an autopilot: no motor test on an armed vehicle, nor of a motor
    // beyond its outputs.
    if (armed() || !(command.param1 >= 1 && command.param1 <= kMotorCount))
        return MAV_RESULT_FAILED;
    return result;
}

void SimVehicle::sendCommandAck(const mavlink_message_t &msg, uint16_t command, uint8_t result)
{
    mavlink_command_ack_t ack {};
    ack.command = command;
    // A negative m_foreignAckResult means no extra ACK; otherwise one with that result, addressed
    // to the configured foreign ids, goes out before the real answer.
    if (m_foreignAckResult >= 0) {
        ack.result = uint8_t(m_foreignAckResult);
        ack.target_system = m_foreignAckSystem;
        ack.target_component = m_foreignAckComponent;
        SIM_SEND(*this, COMMAND_ACK, ack);
    }
    ack.result = result;
    // Unaddressed ACKs carry target 0/0 (broadcast) instead of the sender's ids.
    ack.target_system = m_acksAddressed ? msg.sysid : 0;
    ack.target_component = m_acksAddressed ? msg.compid : 0;
    SIM_SEND(*this, COMMAND_ACK, ack);
}

void SimVehicle::applySetMode(const mavlink_message_t &msg)
{
    mavlink_set_mode_t m;
    mavlink_msg_set_mode_decode(&msg, &m);
    // A SET_MODE for another system gets no ACK at all.
    if (m.target_system != m_systemId)
        return;
    sendCommandAck(msg, MAVLINK_MSG_ID_SET_MODE, m_commandResult);
    if (m_commandResult != MAV_RESULT_ACCEPTED || m_keepsModeOnSetMode)
        return;
    // As an autopilot: a mode change neither arms nor disarms.
    const uint8_t armed = m_baseMode & MAV_MODE_FLAG_SAFETY_ARMED;
    // Only the armed bit is kept from the vehicle: a base mode 0x81 sent while disarmed becomes
    // 0x01, and 0x01 sent while armed becomes 0x81.
    m_baseMode = static_cast<uint8_t>((m.base_mode & ~MAV_MODE_FLAG_SAFETY_ARMED) | armed);
    m_customMode = m.custom_mode;
}

void SimVehicle::setPosition(double lat, double lon, int32_t altMm, int32_t relativeAltMm)
{
    // A known position is what lets the first arming send HOME_POSITION.
    m_hasPosition = true;
    m_lat = lat;
    m_lon = lon;
    m_altMm = altMm;
    m_relativeAltMm = relativeAltMm;
}

void SimVehicle::sendPosition()
{
    mavlink_gps_raw_int_t gps {};
    // Degrees to 1e-7 degrees, rounded: 47.3977419 becomes 473977419.
    gps.lat = static_cast<int32_t>(std::lround(m_lat * 1e7));
    gps.lon = static_cast<int32_t>(std::lround(m_lon * 1e7));
    gps.alt = m_altMm;
    gps.eph = 80;
    gps.epv = 120;
    gps.fix_type = GPS_FIX_TYPE_3D_FIX;
    gps.satellites_visible = 14;
    SIM_SEND(*this, GPS_RAW_INT, gps);

    mavlink_global_position_int_t pos {};
    pos.time_boot_ms = bootTimeMs();
    pos.lat = gps.lat;
    pos.lon = gps.lon;
    pos.alt = m_altMm;
    pos.relative_alt = m_relativeAltMm;
    // Only GLOBAL_POSITION_INT goes through sendStamped, so only it gets the reordered copy and
    // the other machines' copies; GPS_RAW_INT is sent once.
    sendStamped(MAVLINK_MSG_ID_GLOBAL_POSITION_INT, pos, MAVLINK_MSG_ID_GLOBAL_POSITION_INT_MIN_LEN,
                MAVLINK_MSG_ID_GLOBAL_POSITION_INT_LEN, MAVLINK_MSG_ID_GLOBAL_POSITION_INT_CRC);
}

void SimVehicle::sendHomePosition()
{
    mavlink_home_position_t home {};
    home.latitude = static_cast<int32_t>(std::lround(m_lat * 1e7));
    home.longitude = static_cast<int32_t>(std::lround(m_lon * 1e7));
    // Home altitude is the ground under the vehicle: altitude 500000 mm with 20000 mm relative
    // gives 480000.
    home.altitude = m_altMm - m_relativeAltMm;
    home.q[0] = 1.0f;
    SIM_SEND(*this, HOME_POSITION, home);
}

void SimVehicle::applyReboot(const mavlink_command_long_t &command, uint8_t result)
{
    if (command.command != static_cast<uint16_t>(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN + m_commandOffset)
        || command.param1 != 1.0f || result != MAV_RESULT_ACCEPTED || !m_reboot.performs)
        return;
    // Read before stopHeartbeats, which leaves the timer inactive; 0 means heartbeats were off and
    // are not restarted afterwards.
    const int interval = m_heartbeatTimer.isActive() ? m_heartbeatTimer.interval() : 0;
    stopHeartbeats();
    m_rebooting = true;
    // A copy: changing m_reboot during the silence does not alter this reboot.
    const Reboot reboot = m_reboot;
    const quint16 port = tcpPort();
    if (reboot.closesLink && m_server) {
        // After the answer has left: the ACK is the last the station hears.
        QTimer::singleShot(0, this, [this] {
            closePeer();
            m_server->close();
        });
    }
    // A negative silence is treated as 0; the restart runs on the event loop after it.
    QTimer::singleShot(qMax(0, reboot.silenceMs), this, [this, interval, reboot, port] {
        m_rebooting = false;
        // The link comes back on the same local port; a failed listen only warns, and the rest of
        // the restart still runs.
        if (reboot.closesLink && m_server && !m_server->isListening()
            && !m_server->listen(QHostAddress::LocalHost, port))
            qWarning() << "The simulated vehicle could not listen again on" << port;
        ++m_reboots;
        // The boot time starts again from zero, so the station sees the vehicle's clock go back.
        m_bootOffsetMs = 0;
        m_bootClock.restart();
        if (!reboot.after.isEmpty())
            m_params = reboot.after;
        if (reboot.typeAfter != 0)
            m_vehicleType = reboot.typeAfter;
        takeSystemIdParam();
        sendHeartbeat();
        if (interval > 0)
            startHeartbeats(interval);
    });
}

uint32_t SimVehicle::bootTimeMs() const
{
    // Offset plus elapsed time scaled by the rate: offset 1000 and 2000 ms elapsed at rate 0.5
    // give 2000.
    return m_bootOffsetMs + static_cast<uint32_t>(std::llround(m_bootClock.elapsed() * m_clockRate));
}

void SimVehicle::setBootTimeMs(uint32_t ms)
{
    m_bootOffsetMs = ms;
    // Restarting the clock makes the boot time continue from `ms`.
    m_bootClock.restart();
}

void SimVehicle::setClockRate(double rate)
{
    // The time so far is folded into the offset first, so a new rate applies only from now: at
    // 2000 ms, rate 2 reads 3000 after 500 ms more, with no jump.
    setBootTimeMs(bootTimeMs());
    m_clockRate = rate;
}

void SimVehicle::setReorder(double probability, int minMs, int maxMs, quint32 seed)
{
    m_reorderRate = probability;
    m_reorderMinMs = minMs;
    // A max below min is raised to min; the seed makes the sequence of reorders repeatable.
    m_reorderMaxMs = qMax(minMs, maxMs);
    m_reorderRandom.seed(seed);
}

void SimVehicle::setSecondVehicle(bool on, uint32_t bootMs)
{
    m_second = on;
    m_secondOffsetMs = bootMs;
    // Clears the third machine; its clock starts even when `on` is false.
    m_third = false;
    m_secondClock.start();
}

void SimVehicle::setOtherVehicles(uint32_t secondBootMs, uint32_t thirdBootMs)
{
    setSecondVehicle(true, secondBootMs);
    // Set after setSecondVehicle, which clears it; the third machine shares the second one's
    // clock.
    m_third = true;
    m_thirdOffsetMs = thirdBootMs;
}

// Every time-stamped payload keeps its boot time first.
template <typename Payload>
void SimVehicle::sendStamped(uint32_t msgId, Payload payload, uint8_t minLen, uint8_t len,
                             uint8_t crcExtra)
{
    static_assert(sizeof(Payload) >= sizeof(uint32_t), "a boot time first");
    uint32_t stamp = 0;
    // The first four bytes are taken as the boot time; the assertion checks only the payload's
    // size.
    std::memcpy(&stamp, &payload, sizeof(stamp));
    send(msgId, payload, minLen, len, crcExtra);
    if (m_reorderRate > 0 && m_reorderRandom.generateDouble() < m_reorderRate) {
        // bounded() excludes its upper end, so the +1 makes maxMs reachable.
        const uint32_t back = uint32_t(m_reorderRandom.bounded(m_reorderMinMs, m_reorderMaxMs + 1));
        // The late copy is stamped earlier, floored at 0: stamp 5000 with back 300 gives 4700,
        // stamp 200 gives 0.
        const uint32_t late = stamp > back ? stamp - back : 0;
        std::memcpy(&payload, &late, sizeof(late));
        send(msgId, payload, minLen, len, crcExtra);
        ++m_framesReordered;
    }
    if (m_second) {
        // Each other machine's copy carries that machine's own clock in place of the stamp.
        const uint32_t other = m_secondOffsetMs + uint32_t(m_secondClock.elapsed());
        std::memcpy(&payload, &other, sizeof(other));
        send(msgId, payload, minLen, len, crcExtra);
    }
    if (m_third) {
        const uint32_t other = m_thirdOffsetMs + uint32_t(m_secondClock.elapsed());
        std::memcpy(&payload, &other, sizeof(other));
        send(msgId, payload, minLen, len, crcExtra);
    }
}

void SimVehicle::sendSystemTime()
{
    if (m_rebooting)
        return;
    // time_unix_usec comes first on the wire: its boot time is set by field.
    mavlink_system_time_t t {};
    // The ahead offset applies to this vehicle's stamp and its late copy, not to the other
    // machines' ones.
    t.time_boot_ms = bootTimeMs() + m_systemTimeAheadMs;
    // Through the same faults as the others.
    const auto sendOne = [this](uint32_t ms) {
        mavlink_system_time_t one {};
        one.time_boot_ms = ms;
        SIM_SEND(*this, SYSTEM_TIME, one);
    };
    sendOne(t.time_boot_ms);
    // The same draws in the same order as sendStamped, from the same generator, so reordering
    // behaves alike for both paths.
    if (m_reorderRate > 0 && m_reorderRandom.generateDouble() < m_reorderRate) {
        const uint32_t back = uint32_t(m_reorderRandom.bounded(m_reorderMinMs, m_reorderMaxMs + 1));
        sendOne(t.time_boot_ms > back ? t.time_boot_ms - back : 0);
        ++m_framesReordered;
    }
    if (m_second)
        sendOne(m_secondOffsetMs + uint32_t(m_secondClock.elapsed()));
    if (m_third)
        sendOne(m_thirdOffsetMs + uint32_t(m_secondClock.elapsed()));
}

void SimVehicle::sendAttitude()
{
    // Silent while a reboot is under way; only the boot time is filled, the angles stay zero.
    if (m_rebooting)
        return;
    mavlink_attitude_t a {};
    a.time_boot_ms = bootTimeMs();
    sendStamped(MAVLINK_MSG_ID_ATTITUDE, a, MAVLINK_MSG_ID_ATTITUDE_MIN_LEN,
                MAVLINK_MSG_ID_ATTITUDE_LEN, MAVLINK_MSG_ID_ATTITUDE_CRC);
}
