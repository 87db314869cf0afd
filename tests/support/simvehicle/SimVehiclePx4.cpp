// The PX4 side of the simulated vehicle: the bytewise parameter encoding it
// declares and uses, and its answer to a request for AUTOPILOT_VERSION.

#include "SimVehicle.h"

#include <cmath>
#include <cstring>

namespace {

// The field seen as each type PX4 may put into it (little-endian machines).
union ParamField {
    float f;
    uint32_t u32;
    int32_t i32;
    uint16_t u16;
    int16_t i16;
    uint8_t u8;
    int8_t i8;
};

bool isInteger(uint8_t type)
{
    return type >= MAV_PARAM_TYPE_UINT8 && type <= MAV_PARAM_TYPE_INT32;
}

} // namespace

QList<SimVehicle::Param> SimVehicle::px4Parameters()
{
    return {{QStringLiteral("SYS_AUTOSTART"), 4001, MAV_PARAM_TYPE_INT32},
            {QStringLiteral("MAV_SYS_ID"), 1, MAV_PARAM_TYPE_INT32},
            {QStringLiteral("COM_RC_IN_MODE"), 0, MAV_PARAM_TYPE_INT32},
            {QStringLiteral("MPC_XY_VEL_MAX"), 12, MAV_PARAM_TYPE_REAL32},
            {QStringLiteral("MC_ROLL_P"), 6.5f, MAV_PARAM_TYPE_REAL32}};
}

float SimVehicle::paramField(float value, uint8_t type) const
{
    if (!m_px4 || !isInteger(type))
        return value;
    // As PX4 fills it: the integer in the field's low bytes through a union,
    // the rest zero.
    ParamField u;
    u.u32 = 0;
    const long whole = std::lround(value);
    switch (type) {
    case MAV_PARAM_TYPE_UINT8: u.u8 = uint8_t(whole); break;
    case MAV_PARAM_TYPE_INT8: u.i8 = int8_t(whole); break;
    case MAV_PARAM_TYPE_UINT16: u.u16 = uint16_t(whole); break;
    case MAV_PARAM_TYPE_INT16: u.i16 = int16_t(whole); break;
    case MAV_PARAM_TYPE_UINT32: u.u32 = uint32_t(whole); break;
    default: u.i32 = int32_t(whole); break;
    }
    return u.f;
}

float SimVehicle::paramFromField(float field, uint8_t type) const
{
    if (!m_px4 || !isInteger(type))
        return field;
    ParamField u;
    u.f = field;
    switch (type) {
    case MAV_PARAM_TYPE_UINT8: return float(u.u8);
    case MAV_PARAM_TYPE_INT8: return float(u.i8);
    case MAV_PARAM_TYPE_UINT16: return float(u.u16);
    case MAV_PARAM_TYPE_INT16: return float(u.i16);
    case MAV_PARAM_TYPE_UINT32: return float(u.u32);
    default: return float(u.i32);
    }
}

void SimVehicle::sendAutopilotVersion(uint64_t capabilities)
{
    mavlink_autopilot_version_t v {};
    v.capabilities = capabilities;
    v.flight_sw_version = (1u << 24) | (14u << 16) | (0u << 8) | 255u; // 1.14.0 release
    v.vendor_id = 0x26AC;
    v.uid = m_uid;
    std::memcpy(v.uid2, m_uid2.constData(), size_t(m_uid2.size()));
    v.product_id = 0x0011;
    SIM_SEND(*this, AUTOPILOT_VERSION, v);
}

void SimVehicle::sendIdentityAnswer()
{
    mavlink_autopilot_version_t v {};
    v.capabilities = MAV_PROTOCOL_CAPABILITY_MAVLINK2;
    v.uid = m_uid;
    std::memcpy(v.uid2, m_uid2.constData(), size_t(m_uid2.size()));
    SIM_SEND(*this, AUTOPILOT_VERSION, v);
}

void SimVehicle::answerVersionRequest(const mavlink_command_long_t &command)
{
    if (command.command != uint16_t(MAV_CMD_REQUEST_MESSAGE + m_commandOffset))
        return;
    if (std::lround(command.param1) == MAVLINK_MSG_ID_SYSTEM_TIME) {
        sendSystemTime();
        return;
    }
    if (!m_answersAutopilotVersion || std::lround(command.param1) != MAVLINK_MSG_ID_AUTOPILOT_VERSION)
        return;
    // The other machines on the id hear the question too: each answers
    // after this one, with a uid of its own.
    const auto others = [this](mavlink_autopilot_version_t v) {
        for (int machine = 1; machine <= int(m_second) + int(m_second && m_third); ++machine) {
            v.uid = otherUid(machine);
            std::memset(v.uid2, 0, sizeof(v.uid2));
            SIM_SEND(*this, AUTOPILOT_VERSION, v);
        }
    };
    if (!m_px4) {
        // An ArduPilot one names itself and leaves its version to its banner.
        mavlink_autopilot_version_t v {};
        v.capabilities = MAV_PROTOCOL_CAPABILITY_MAVLINK2;
        if (m_uid != 0 || !m_uid2.isEmpty())
            sendIdentityAnswer();
        others(v);
        return;
    }
    const uint64_t capabilities = MAV_PROTOCOL_CAPABILITY_MAVLINK2 | MAV_PROTOCOL_CAPABILITY_PARAM_FLOAT
                                  | MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE
                                  | MAV_PROTOCOL_CAPABILITY_MISSION_INT
                                  | MAV_PROTOCOL_CAPABILITY_COMMAND_INT | MAV_PROTOCOL_CAPABILITY_FTP;
    sendAutopilotVersion(capabilities);
    mavlink_autopilot_version_t v {};
    v.capabilities = capabilities;
    others(v);
}

uint64_t SimVehicle::otherUid(int machine) const
{
    // Made beside this one's: never another simulated vehicle's.
    return (m_madeUid ^ 0x0000EE0000000000ull) + uint64_t(machine);
}
