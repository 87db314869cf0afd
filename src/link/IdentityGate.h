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

} // namespace IdentityGate
