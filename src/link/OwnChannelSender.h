#pragma once

#include <QByteArray>
#include <QMutex>

#include <array>
#include <cstring>

#include "LinkConstants.h"

#include <skyhold/mavlink.h>

// A sending class's own MAVLink channel-status table: its own sequence counter
// per channel, always unsigned MAVLink 2, untouched by the link manager's
// version switch. The table may be used from several threads (the compass
// calibration worker writes parameters too), so packing is serialised here;
// the link lock then keeps the written frames whole.
class OwnChannelSender
{
public:
    OwnChannelSender() { std::memset(m_status, 0, sizeof(m_status)); }

    // Packs the message payload (the generated payload struct of the message)
    // and returns the serialised frame.
    template <typename Payload>
    QByteArray pack(uint8_t channel, uint8_t systemId, uint8_t componentId, uint32_t msgId,
                    const Payload &payload, uint8_t minLength, uint8_t length, uint8_t crcExtra)
    {
        static_assert(sizeof(Payload) <= MAVLINK_MAX_PAYLOAD_LEN, "payload too large");
        mavlink_message_t msg;
        std::memset(&msg, 0, sizeof(msg));
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&msg), &payload, sizeof(Payload));
        msg.msgid = msgId;
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        uint16_t n = 0;
        {
            QMutexLocker lock(&m_mutex);
            mavlink_status_t *status = &m_status[channel % kChannels];
            mavlink_finalize_message_buffer(&msg, systemId, componentId, status, minLength, length,
                                            crcExtra);
            n = mavlink_msg_to_send_buffer(buffer, &msg);
        }
        return QByteArray(reinterpret_cast<const char *>(buffer), n);
    }

    // COMMAND_LONG to the vehicle (system 1, component 1). The number travels
    // shifted by the command offset, as every command the station sends does.
    QByteArray packCommandLong(uint8_t channel, uint8_t systemId, uint8_t componentId,
                               uint16_t standardCommand, const std::array<float, 7> &params,
                               uint8_t confirmation = 0)
    {
        mavlink_command_long_t c {};
        c.param1 = params[0];
        c.param2 = params[1];
        c.param3 = params[2];
        c.param4 = params[3];
        c.param5 = params[4];
        c.param6 = params[5];
        c.param7 = params[6];
        c.command = LinkConstants::wireCommand(standardCommand);
        c.target_system = 1;
        c.target_component = 1;
        c.confirmation = confirmation;
        return pack(channel, systemId, componentId, MAVLINK_MSG_ID_COMMAND_LONG, c,
                    MAVLINK_MSG_ID_COMMAND_LONG_MIN_LEN, MAVLINK_MSG_ID_COMMAND_LONG_LEN,
                    MAVLINK_MSG_ID_COMMAND_LONG_CRC);
    }

    // The sequence number the next frame on the channel will carry.
    uint8_t nextSequence(uint8_t channel)
    {
        QMutexLocker lock(&m_mutex);
        return m_status[channel % kChannels].current_tx_seq;
    }

private:
    static constexpr int kChannels = MAVLINK_COMM_NUM_BUFFERS;
    QMutex m_mutex;
    mavlink_status_t m_status[kChannels];
};

// Packs a message of the dialect by its short name, e.g.
// SK_PACK_OWN(sender, 0, sys, comp, PARAM_SET, payload)
#define SK_PACK_OWN(sender, channel, sys, comp, NAME, payload)                                   \
    (sender).pack((channel), (sys), (comp), MAVLINK_MSG_ID_##NAME, (payload),                      \
                  MAVLINK_MSG_ID_##NAME##_MIN_LEN, MAVLINK_MSG_ID_##NAME##_LEN,                    \
                  MAVLINK_MSG_ID_##NAME##_CRC)
