#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <skyhold/mavlink.h>

#include "LinkConstants.h"

// What the writer lets reach a vehicle, turned round: one short list of
// pure questions (isPureQuestion) leaves without the vehicle's proof; every
// other frame any sender can pack (a message, a command, the maker's
// command word, whatever is added to the dialect later) needs it. The list
// names only what cannot change the vehicle or what it does:
//
// - the station's own heartbeat, addressed to nobody;
// - the identity questions (isIdentityRequest): AUTOPILOT_VERSION and
//   SYSTEM_TIME asked, the maker's drone-id word;
// - reads: a parameter, the list, a log's list and data (and its end), a
//   mission's list and items, a message asked once or at a rate (the
//   stream-rate requests);
// - MAVLink FTP reads (list, open to read, read, burst, checksum) and the
//   ends of a session.
//
// A vehicle in doubt hears only the identity questions (and the heartbeat):
// anything else could reach another machine than the one it was meant for.
// Once it is proven the same, the pure questions written in the doubt go
// out; anything else pressed in doubt is refused in words, never held to go
// out later on its own.
//
// A frame that needs the proof is either an action (isStream false), held
// at the writer until the vehicle answers a question asked after it
// (ActionProof), or part of a stream of repeated controls (RC override,
// manual control, gimbal set-points, the data of an FTP write session),
// proven at its start and again while it flows.
//
// Read from the bytes as the writer gets them (unmasked, MAVLink 1 or 2, one
// or several whole frames; a MAVLink 2 payload may be cut after its last
// non-zero byte, which then reads as zero). Bytes that are no whole frame
// are no pure question.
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

// The command number of a COMMAND_LONG or COMMAND_INT frame as sent.
inline bool commandOf(const Frame &f, uint16_t *wire)
{
    if (f.msgId != MAVLINK_MSG_ID_COMMAND_LONG && f.msgId != MAVLINK_MSG_ID_COMMAND_INT)
        return false;
    // COMMAND_LONG: 7 floats then the command; COMMAND_INT: 4 floats, two
    // int32 and a float, then the command: 28 either way.
    *wire = field<uint16_t>(f, 28);
    return true;
}

// The seven parameters of a COMMAND_LONG (a COMMAND_INT's x and y as read).
inline std::array<float, 7> commandParams(const Frame &f)
{
    if (f.msgId == MAVLINK_MSG_ID_COMMAND_INT)
        return {field<float>(f, 0), field<float>(f, 4), field<float>(f, 8), field<float>(f, 12),
                float(field<int32_t>(f, 16)), float(field<int32_t>(f, 20)), field<float>(f, 24)};
    std::array<float, 7> p {};
    for (int i = 0; i < 7; ++i)
        p[size_t(i)] = field<float>(f, 4 * i);
    return p;
}

// The pure questions: the one list of what leaves without the proof.
constexpr uint32_t kPureMessages[] = {
    MAVLINK_MSG_ID_HEARTBEAT,
    MAVLINK_MSG_ID_PARAM_REQUEST_READ,   MAVLINK_MSG_ID_PARAM_REQUEST_LIST,
    MAVLINK_MSG_ID_LOG_REQUEST_LIST,     MAVLINK_MSG_ID_LOG_REQUEST_DATA,
    MAVLINK_MSG_ID_LOG_REQUEST_END,      MAVLINK_MSG_ID_MISSION_REQUEST_LIST,
    MAVLINK_MSG_ID_MISSION_REQUEST,      MAVLINK_MSG_ID_MISSION_REQUEST_INT,
    MAVLINK_MSG_ID_REQUEST_DATA_STREAM,
};
// Commands that only ask for messages (their own numbers; the wire carries
// them with the command offset).
constexpr uint16_t kPureCommands[] = {
    MAV_CMD_REQUEST_MESSAGE, MAV_CMD_SET_MESSAGE_INTERVAL, MAV_CMD_REQUEST_AUTOPILOT_CAPABILITIES,
    MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS,
};
// MAVLink FTP opcodes that read or end: None, TerminateSession,
// ResetSessions, ListDirectory, OpenFileRO, ReadFile, CalcFileCRC32,
// BurstReadFile.
constexpr uint8_t kPureFtpOpcodes[] = {0, 1, 2, 3, 4, 5, 14, 15};
// The FTP opcode that carries a write session's data: a stream of its own.
constexpr uint8_t kFtpWriteFile = 7;
// Repeated controls: each frame sets the vehicle's state anew, proven as
// the stream flows rather than frame by frame.
constexpr uint32_t kStreamMessages[] = {
    MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE,       MAVLINK_MSG_ID_MANUAL_CONTROL,
    MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_PITCHYAW, MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_MANUAL_CONTROL,
    MAVLINK_MSG_ID_GIMBAL_DEVICE_SET_ATTITUDE,  MAVLINK_MSG_ID_SET_ATTITUDE_TARGET,
};

inline uint8_t ftpOpcode(const Frame &f)
{
    // target network, system, component; then seq (2), session, opcode.
    return field<uint8_t>(f, 3 + 3);
}

template <typename T, size_t N>
bool listed(const T (&list)[N], T value)
{
    for (const T &v : list)
        if (v == value)
            return true;
    return false;
}

inline bool isPureFrame(const Frame &f)
{
    if (listed(kPureMessages, f.msgId))
        return true;
    uint16_t wire = 0;
    if (commandOf(f, &wire)) {
        for (uint16_t c : kPureCommands)
            if (wire == LinkConstants::wireCommand(c))
                return true;
        return false;
    }
    if (f.msgId == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)
        return listed(kPureFtpOpcodes, ftpOpcode(f));
    if (f.msgId == MAVLINK_MSG_ID_COMMANDER_COMMAND)
        return field<uint16_t>(f, 24) == kDroneIdWord;
    return false;
}

// Calls `each` for every whole frame of the bytes; false when some bytes
// are no whole frame.
template <typename Each>
bool forEachFrame(const char *data, qint64 length, Each each)
{
    qint64 at = 0;
    while (at < length) {
        Frame f;
        const auto *b = reinterpret_cast<const uint8_t *>(data + at);
        if (!parse(data + at, length - at, &f))
            return false;
        const bool signed2 = b[0] == MAVLINK_STX && (b[2] & MAVLINK_IFLAG_SIGNED);
        const qint64 size = (b[0] == MAVLINK_STX ? 12 : 8) + b[1] + (signed2 ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
        if (size > length - at)
            return false;
        each(f);
        at += size;
    }
    return length > 0;
}

// Whether every frame of the bytes is on the list of pure questions.
inline bool isPureQuestion(const char *data, qint64 length)
{
    bool pure = true;
    const bool whole = forEachFrame(data, length, [&](const Frame &f) { pure = pure && isPureFrame(f); });
    return whole && pure;
}

inline bool isStreamFrame(const Frame &f)
{
    if (listed(kStreamMessages, f.msgId))
        return true;
    return f.msgId == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL && ftpOpcode(f) == kFtpWriteFile;
}

// A frame of a stream of repeated controls (one frame, as the writer gets
// the streams' frames).
inline bool isStream(const char *data, qint64 length)
{
    Frame f;
    return parse(data, length, &f) && isStreamFrame(f);
}

} // namespace IdentityGate
