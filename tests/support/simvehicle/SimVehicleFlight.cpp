// The vehicle's flight state as the station commands it: arming and mode.
#include "SimVehicle.h"

void SimVehicle::applyArmDisarm(const mavlink_command_long_t &command)
{
    // The command arrives shifted by the station's command offset.
    if (command.command != static_cast<uint16_t>(MAV_CMD_COMPONENT_ARM_DISARM + m_commandOffset))
        return;
    if (m_commandResult != MAV_RESULT_ACCEPTED)
        return;
    if (command.param1 == 1.0f)
        m_baseMode |= MAV_MODE_FLAG_SAFETY_ARMED;
    else if (command.param1 == 0.0f)
        m_baseMode &= static_cast<uint8_t>(~MAV_MODE_FLAG_SAFETY_ARMED);
}

void SimVehicle::applySetMode(const mavlink_message_t &msg)
{
    mavlink_set_mode_t m;
    mavlink_msg_set_mode_decode(&msg, &m);
    if (m.target_system != m_systemId)
        return;
    // As an autopilot: a mode change neither arms nor disarms.
    const uint8_t armed = m_baseMode & MAV_MODE_FLAG_SAFETY_ARMED;
    m_baseMode = static_cast<uint8_t>((m.base_mode & ~MAV_MODE_FLAG_SAFETY_ARMED) | armed);
    m_customMode = m.custom_mode;
}
