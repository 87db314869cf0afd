#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

#include <skyhold/mavlink.h>

#include "LinkConstants.h"

// What the writer may send to a vehicle whose identity is in doubt: only
// what makes it say who it is (its AUTOPILOT_VERSION, its SYSTEM_TIME, the
// maker's drone id) and the station's own heartbeat, which is addressed to
// nobody. Anything else (a parameter write, an answer to a question, a
// download request) could reach another machine than the one it was meant
// for: the writer holds it until the answer proves the same vehicle, and
// drops it at any other verdict.
//
// A frame with an effect on the vehicle (hasEffect: the one table below)
// goes out only once the vehicle said who it is right before it (the
// writer's ActionProof); in doubt it is refused at once, never held to go
// out later on its own.
//
// Read from the frame as the writer gets it (unmasked, MAVLink 1 or 2; a
// MAVLink 2 payload may be cut after its last non-zero byte, which then
// reads as zero).
namespace IdentityGate {

// The station's drone-id request on the vehicle command channel.
constexpr uint16_t kDroneIdWord = 0;

struct Frame
{
    uint32_t msgId = 0;
    const uint8_t *payload = nullptr;
    int payloadLength = 0;
};

inline bool parse(const char *data, qint64 length, Frame *frame)
{
    const auto *b = reinterpret_cast<const uint8_t *>(data);
    if (length >= 8 && b[0] == MAVLINK_STX_MAVLINK1) {
        frame->msgId = b[5];
        frame->payload = b + 6;
        frame->payloadLength = qMin<int>(b[1], int(length) - 8);
        return true;
    }
    if (length >= 12 && b[0] == MAVLINK_STX) {
        frame->msgId = uint32_t(b[7]) | uint32_t(b[8]) << 8 | uint32_t(b[9]) << 16;
        frame->payload = b + 10;
        frame->payloadLength = qMin<int>(b[1], int(length) - 12);
        return true;
    }
    return false;
}

// The payload's bytes at `offset`, zero where the frame cut them.
template <typename T>
T field(const Frame &frame, int offset)
{
    uint8_t bytes[sizeof(T)] = {};
    for (int i = 0; i < int(sizeof(T)); ++i)
        if (offset + i < frame.payloadLength)
            bytes[i] = frame.payload[offset + i];
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

inline bool isIdentityRequest(const char *data, qint64 length)
{
    Frame f;
    if (!parse(data, length, &f))
        return false;
    switch (f.msgId) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        return true;
    case MAVLINK_MSG_ID_COMMAND_LONG: {
        const auto command = field<uint16_t>(f, 28);
        const auto asked = field<float>(f, 0);
        return command == LinkConstants::wireCommand(MAV_CMD_REQUEST_MESSAGE)
               && (asked == float(MAVLINK_MSG_ID_AUTOPILOT_VERSION)
                   || asked == float(MAVLINK_MSG_ID_SYSTEM_TIME));
    }
    case MAVLINK_MSG_ID_COMMANDER_COMMAND:
        return field<uint16_t>(f, 24) == kDroneIdWord;
    default:
        return false;
    }
}

// The commands that make the vehicle act or change what it holds (their own
// numbers; the wire carries them with the command offset).
constexpr uint16_t kEffectCommands[] = {
    MAV_CMD_COMPONENT_ARM_DISARM, MAV_CMD_DO_SET_MODE, MAV_CMD_NAV_TAKEOFF, MAV_CMD_NAV_LAND,
    MAV_CMD_NAV_RETURN_TO_LAUNCH, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_CMD_PREFLIGHT_CALIBRATION,
    MAV_CMD_PREFLIGHT_STORAGE, MAV_CMD_PREFLIGHT_SET_SENSOR_OFFSETS, MAV_CMD_DO_MOTOR_TEST,
    MAV_CMD_DO_START_MAG_CAL, MAV_CMD_DO_ACCEPT_MAG_CAL, MAV_CMD_DO_CANCEL_MAG_CAL,
    MAV_CMD_FIXED_MAG_CAL_YAW, MAV_CMD_ACCELCAL_VEHICLE_POS, MAV_CMD_DO_FLIGHTTERMINATION,
    MAV_CMD_DO_SET_SERVO, MAV_CMD_DO_REPEAT_SERVO, MAV_CMD_DO_SET_RELAY, MAV_CMD_DO_SET_HOME,
    MAV_CMD_DO_SPRAYER, MAV_CMD_DO_GRIPPER, MAV_CMD_DO_PARACHUTE, MAV_CMD_DO_MOUNT_CONTROL,
    MAV_CMD_MISSION_START, MAV_CMD_DO_REPOSITION, MAV_CMD_DO_CHANGE_SPEED, MAV_CMD_NAV_WAYPOINT,
    MAV_CMD_NAV_LOITER_UNLIM, MAV_CMD_DO_FENCE_ENABLE, MAV_CMD_NAV_GUIDED_ENABLE,
};
// Messages that act on their own (a parameter write, a mode, an erase, a
// mission replaced, a flight target).
constexpr uint32_t kEffectMessages[] = {
    MAVLINK_MSG_ID_PARAM_SET,         MAVLINK_MSG_ID_SET_MODE,
    MAVLINK_MSG_ID_LOG_ERASE,         MAVLINK_MSG_ID_MISSION_CLEAR_ALL,
    MAVLINK_MSG_ID_MISSION_COUNT,     MAVLINK_MSG_ID_MISSION_SET_CURRENT,
    MAVLINK_MSG_ID_SET_POSITION_TARGET_LOCAL_NED, MAVLINK_MSG_ID_SET_POSITION_TARGET_GLOBAL_INT,
};
// MAVLink FTP opcodes that change the vehicle's files. The WriteFile
// frames of a session follow the open that was proven (one answer for the
// whole file), so only the session's first frame asks.
constexpr uint8_t kFtpEffectOpcodes[] = {6 /* CreateFile */,  8 /* RemoveFile */,
                                         9 /* CreateDirectory */, 10 /* RemoveDirectory */,
                                         11 /* OpenFileWO */, 12 /* TruncateFile */,
                                         13 /* Rename */};
// The maker's words that change the vehicle's storage (firmware backup,
// the FRAM image acted on).
constexpr uint16_t kCommanderEffectWords[] = {30, 33};

// The command number of a COMMAND_LONG or COMMAND_INT frame as sent.
inline bool commandOf(const Frame &f, uint16_t *wire)
{
    if (f.msgId == MAVLINK_MSG_ID_COMMAND_LONG)
        *wire = field<uint16_t>(f, 28);
    else if (f.msgId == MAVLINK_MSG_ID_COMMAND_INT)
        *wire = field<uint16_t>(f, 28);
    else
        return false;
    return true;
}

inline bool hasEffect(const char *data, qint64 length)
{
    Frame f;
    if (!parse(data, length, &f))
        return false;
    uint16_t wire = 0;
    if (commandOf(f, &wire)) {
        for (uint16_t c : kEffectCommands)
            if (wire == LinkConstants::wireCommand(c) || wire == c)
                return true;
        return false;
    }
    for (uint32_t id : kEffectMessages)
        if (f.msgId == id)
            return true;
    if (f.msgId == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        // target network, system, component; then seq (2), session, opcode.
        const auto opcode = field<uint8_t>(f, 3 + 3);
        for (uint8_t op : kFtpEffectOpcodes)
            if (opcode == op)
                return true;
        return false;
    }
    if (f.msgId == MAVLINK_MSG_ID_COMMANDER_COMMAND) {
        const auto word = field<uint16_t>(f, 24);
        for (uint16_t w : kCommanderEffectWords)
            if (word == w)
                return true;
    }
    return false;
}

} // namespace IdentityGate
