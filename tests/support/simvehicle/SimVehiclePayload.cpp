/*
 * Simulates two payload devices on the vehicle's link. The gimbal hears every message the vehicle
 * receives: a DO_MOUNT_CONTROL sets its pitch and yaw, and an RC override moves it through
 * channels found by their RCn_OPTION parameters. Each move is answered with a MOUNT_ORIENTATION
 * sent under the gimbal's own component id. The obstacle sensors send, on a timer, one
 * DISTANCE_SENSOR per tick for sectors 0 to 7 in turn, the distance computed from the sector and
 * the time since play().
 */
#include "SimVehiclePayload.h"

#include "SimVehicle.h"
#include "SimVehicleRadio.h"

#include <cmath>

SimGimbal::SimGimbal(SimVehicle *vehicle, uint8_t componentId)
    : QObject(vehicle)
    , m_vehicle(vehicle)
    , m_componentId(componentId)
{
    connect(vehicle, &SimVehicle::messageReceived, this,
            [this](mavlink_message_t msg) { onMessage(msg); });
}

void SimGimbal::setAngles(float roll, float pitch, float yaw)
{
    m_roll = roll;
    m_pitch = pitch;
    m_yaw = yaw;
}

int SimGimbal::channelOf(int function) const
{
    // The lowest channel with the function wins; a channel without the parameter reads 0 and so
    // never matches.
    for (int n = 1; n <= 16; ++n)
        if (int(m_vehicle->parameterValue(QStringLiteral("RC%1_OPTION").arg(n), 0)) == function)
            return n;
    return 0;
}

float SimGimbal::angleOfPwm(int channel, uint16_t pwm, const QString &minName, float minDefault,
                            const QString &maxName, float maxDefault) const
{
    const float low = m_vehicle->parameterValue(QStringLiteral("RC%1_MIN").arg(channel), 1100);
    const float high = m_vehicle->parameterValue(QStringLiteral("RC%1_MAX").arg(channel), 1900);
    const float lowAngle = m_vehicle->parameterValue(minName, minDefault);
    const float highAngle = m_vehicle->parameterValue(maxName, maxDefault);
    // Equal or inverted PWM limits would divide by zero or by a negative span; the low angle is
    // returned instead.
    if (high <= low)
        return lowAngle;
    // With the defaults, PWM 1500 gives a share of 0.5 and a pitch of -90 + 0.5 × 110 = -35; PWM
    // 1000 clamps to 0, giving -90.
    const float share = qBound(0.0f, (float(pwm) - low) / (high - low), 1.0f);
    return lowAngle + share * (highAngle - lowAngle);
}

void SimGimbal::followOverride(const mavlink_message_t &msg)
{
    const QVector<uint16_t> values = SimRadio::overrideChannels(msg);
    // 0 and UINT16_MAX carry no position: the channel keeps what it had.
    const auto carried = [&values](int channel) {
        // Channel 0 (no channel mapped) is never carried.
        return channel >= 1 && values[channel - 1] != 0 && values[channel - 1] != UINT16_MAX;
    };
    const int tilt = channelOf(213);
    const int pan = channelOf(214);
    bool moved = false;
    if (carried(tilt)) {
        m_pitch = angleOfPwm(tilt, values[tilt - 1], QStringLiteral("MNT1_PITCH_MIN"), -90,
                             QStringLiteral("MNT1_PITCH_MAX"), 20);
        moved = true;
    }
    if (carried(pan)) {
        m_yaw = angleOfPwm(pan, values[pan - 1], QStringLiteral("MNT1_YAW_MIN"), -180,
                           QStringLiteral("MNT1_YAW_MAX"), 180);
        moved = true;
    }
    // One report per override, even when both axes moved.
    if (moved && m_answers)
        report();
}

void SimGimbal::onMessage(const mavlink_message_t &msg)
{
    if (msg.msgid == MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE) {
        followOverride(msg);
        return;
    }
    if (msg.msgid != MAVLINK_MSG_ID_COMMAND_LONG)
        return;
    mavlink_command_long_t c;
    mavlink_msg_command_long_decode(&msg, &c);
    if (c.command != static_cast<uint16_t>(MAV_CMD_DO_MOUNT_CONTROL + m_vehicle->commandOffset()))
        return;
    // Counted even when not answering and whatever the target; param2 is never read, so roll keeps
    // its value.
    ++m_commands;
    if (!m_answers)
        return;
    m_pitch = c.param1 / 100.0f;
    m_yaw = c.param3 / 100.0f;
    report();
}

void SimGimbal::report(int payloadBytes)
{
    mavlink_mount_orientation_t o {};
    o.roll = m_roll;
    o.pitch = m_pitch;
    o.yaw = m_yaw;
    o.yaw_absolute = m_yaw;
    // The length is held to 1 up to the full payload, and the minimum length passed never exceeds
    // it.
    const uint8_t length = static_cast<uint8_t>(
        qBound(1, payloadBytes, int(MAVLINK_MSG_ID_MOUNT_ORIENTATION_LEN)));
    const uint8_t system = m_vehicle->systemId();
    const uint8_t own = m_vehicle->componentId();
    // The vehicle's ids are borrowed so the report leaves from the gimbal's component, then
    // restored so later vehicle messages keep their own id.
    m_vehicle->setIds(system, m_componentId);
    m_vehicle->send(MAVLINK_MSG_ID_MOUNT_ORIENTATION, o,
                    qMin<uint8_t>(length, MAVLINK_MSG_ID_MOUNT_ORIENTATION_MIN_LEN), length,
                    MAVLINK_MSG_ID_MOUNT_ORIENTATION_CRC);
    m_vehicle->setIds(system, own);
}

void SimGimbal::mapRcChannels(SimVehicle *vehicle, int tiltChannel, int panChannel)
{
    vehicle->putParameter(QStringLiteral("RC%1_OPTION").arg(tiltChannel), 213, MAV_PARAM_TYPE_INT16);
    vehicle->putParameter(QStringLiteral("RC%1_OPTION").arg(panChannel), 214, MAV_PARAM_TYPE_INT16);
}

SimObstacles::SimObstacles(SimVehicle *vehicle)
    : QObject(vehicle)
    , m_vehicle(vehicle)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const int sector = m_next;
        // Round-robin: each tick sends one sector, wrapping from 7 back to 0.
        m_next = (m_next + 1) % 8;
        sendReading(static_cast<uint8_t>(sector), sceneDistance(sector, m_clock.elapsed()));
    });
}

void SimObstacles::sendReading(uint8_t orientation, uint16_t centimetres)
{
    mavlink_distance_sensor_t d {};
    d.min_distance = 20;
    d.max_distance = 1000;
    d.current_distance = centimetres;
    d.type = MAV_DISTANCE_SENSOR_LASER;
    d.id = orientation;
    d.orientation = orientation;
    d.covariance = 255;
    SIM_SEND(*m_vehicle, DISTANCE_SENSOR, d);
}

uint16_t SimObstacles::sceneDistance(int sector, qint64 ms)
{
    const double t = ms / 1000.0;
    // Each sector in turn sees nothing for a few seconds of every minute.
    const int blind = static_cast<int>(t / 7.5) % 8;
    if (blind == sector && std::fmod(t, 7.5) < 3.0)
        return 1500;
    // Otherwise 500 ± 400 cm: at t = 0, sector 0 reads 500.
    return static_cast<uint16_t>(500 + 400 * std::sin(t / 4.0 + sector * 0.8));
}

void SimObstacles::play(int periodMs)
{
    // Restarting the clock starts the scene from t = 0 on every play().
    m_clock.start();
    m_timer.start(periodMs);
}
