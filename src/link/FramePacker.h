#pragma once

#include <QByteArray>

#include <array>
#include <cstring>

#include "LinkConstants.h"
#include "VehicleIds.h"

#include <skyhold/mavlink.h>

// Packs messages of the dialect for the station's senders as unsigned
// MAVLink 2 frames. The packers keep no state: the sequence number a frame
// carries is given by the link manager's writer as the frame leaves (see
// OutboundSequence), so that every sender of one identity shares one counter
// whatever thread it packs on.
namespace FramePacker {

// Packs the message payload (the generated payload struct of the message)
// and returns the serialised frame; MAVLink 1 framing when asked (a link's
// own request to a vehicle that speaks MAVLink 1).
template <typename Payload>
QByteArray pack(uint8_t systemId, uint8_t componentId, uint32_t msgId, const Payload &payload,
                uint8_t minLength, uint8_t length, uint8_t crcExtra, bool mavlink1 = false)
{
    static_assert(sizeof(Payload) <= MAVLINK_MAX_PAYLOAD_LEN, "payload too large");
    mavlink_message_t msg;
    std::memset(&msg, 0, sizeof(msg));
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&msg), &payload, sizeof(Payload));
    msg.msgid = msgId;
    mavlink_status_t status;
    std::memset(&status, 0, sizeof(status));
    if (mavlink1)
        status.flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    mavlink_finalize_message_buffer(&msg, systemId, componentId, &status, minLength, length,
                                    crcExtra);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buffer, &msg);
    return QByteArray(reinterpret_cast<const char *>(buffer), n);
}

// COMMAND_LONG to a chosen target with the number exactly as it is to
// travel: for a number that already carries the command offset (the vehicle
// type's take-off and landing commands), which must not be shifted twice.
inline QByteArray packCommandLongAsSent(uint8_t systemId, uint8_t componentId,
                                        uint8_t targetSystem, uint8_t targetComponent,
                                        uint16_t wireCommand, const std::array<float, 7> &params,
                                        uint8_t confirmation = 0, bool mavlink1 = false)
{
    mavlink_command_long_t c {};
    c.param1 = params[0];
    c.param2 = params[1];
    c.param3 = params[2];
    c.param4 = params[3];
    c.param5 = params[4];
    c.param6 = params[5];
    c.param7 = params[6];
    c.command = wireCommand;
    c.target_system = targetSystem;
    c.target_component = targetComponent;
    c.confirmation = confirmation;
    return pack(systemId, componentId, MAVLINK_MSG_ID_COMMAND_LONG, c,
                MAVLINK_MSG_ID_COMMAND_LONG_MIN_LEN, MAVLINK_MSG_ID_COMMAND_LONG_LEN,
                MAVLINK_MSG_ID_COMMAND_LONG_CRC, mavlink1);
}

// The same to the vehicle's autopilot.
inline QByteArray packCommandLongAsSent(uint8_t systemId, uint8_t componentId,
                                        uint16_t wireCommand, const std::array<float, 7> &params,
                                        uint8_t confirmation = 0)
{
    return packCommandLongAsSent(systemId, componentId, VehicleIds::system(),
                                 VehicleIds::kAutopilot, wireCommand, params, confirmation);
}

// COMMAND_LONG to a chosen target (a payload's firmware may listen on an
// address of its own). The number travels shifted by the command offset, as
// every command the station sends does.
inline QByteArray packCommandLongTo(uint8_t systemId, uint8_t componentId, uint8_t targetSystem,
                                    uint8_t targetComponent, uint16_t standardCommand,
                                    const std::array<float, 7> &params, uint8_t confirmation = 0)
{
    return packCommandLongAsSent(systemId, componentId, targetSystem, targetComponent,
                                 LinkConstants::wireCommand(standardCommand), params, confirmation);
}

// COMMAND_LONG to the vehicle's autopilot, the number shifted by the offset.
inline QByteArray packCommandLong(uint8_t systemId, uint8_t componentId, uint16_t standardCommand,
                                  const std::array<float, 7> &params, uint8_t confirmation = 0)
{
    return packCommandLongTo(systemId, componentId, VehicleIds::system(), VehicleIds::kAutopilot,
                             standardCommand, params, confirmation);
}

} // namespace FramePacker

// Packs a message of the dialect by its short name, e.g.
// SK_PACK(sys, comp, PARAM_SET, payload)
#define SK_PACK(sys, comp, NAME, payload)                                                          \
    FramePacker::pack((sys), (comp), MAVLINK_MSG_ID_##NAME, (payload),                             \
                      MAVLINK_MSG_ID_##NAME##_MIN_LEN, MAVLINK_MSG_ID_##NAME##_LEN,                \
                      MAVLINK_MSG_ID_##NAME##_CRC)
