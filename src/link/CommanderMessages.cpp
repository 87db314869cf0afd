/*
 * Builds finished frames for the vehicle command channel's two messages, stamped with the
 * station's system and component ids, and turns received ones back into plain structs. Packing and
 * decoding both start from a zeroed message struct, so data the caller or sender left out reads as
 * zero.
 */
#include "CommanderMessages.h"

#include "FramePacker.h"
#include "MySerialPort.h"

#include <algorithm>
#include <cstring>

namespace CommanderMessages {

namespace {

// The received payload over a zeroed message struct: trimmed trailing bytes
// stay zero.
template <typename Payload>
Payload decodePayload(const mavlink_message_t &msg)
{
    Payload p;
    std::memset(&p, 0, sizeof(p));
    // A sender that trimmed trailing zeros gives a shorter msg.len. For example, a 40-byte payload
    // copies 40 bytes and leaves the rest zero.
    const size_t n = std::min<size_t>(msg.len, sizeof(p));
    std::memcpy(&p, _MAV_PAYLOAD(&msg), n);
    return p;
}

template <size_t N>
void copyData(char (&field)[N], const QByteArray &data)
{
    // Copies at most N bytes and never pads. For example, 30 bytes fill the first 30 of a 100-byte
    // field, and the rest stays as the caller zeroed it.
    std::memcpy(field, data.constData(), std::min<size_t>(N, static_cast<size_t>(data.size())));
}

template <size_t N>
void copyData(uint8_t (&field)[N], const QByteArray &data)
{
    std::memcpy(field, data.constData(), std::min<size_t>(N, static_cast<size_t>(data.size())));
}

} // namespace

QByteArray packCommand(const Command &command)
{
    mavlink_commander_command_t c;
    // Without this zeroing, the unfilled data bytes and unused fields would go out holding stack
    // garbage.
    std::memset(&c, 0, sizeof(c));
    c.data_len = command.dataLen;
    c.total_len = command.totalLen;
    c.chunk = command.chunk;
    c.command = command.word;
    c.flag = command.flag;
    copyData(c.data, command.data);
    return SK_PACK(MySerialPort::getMavlinkSystemIDValue(), MySerialPort::getMavlinkComponentID(),
                   COMMANDER_COMMAND, c);
}

QByteArray packKeyBlock(uint8_t type, uint8_t block, uint16_t dataLen, const QByteArray &data)
{
    mavlink_commander_key_data_t k;
    std::memset(&k, 0, sizeof(k));
    k.data_len = dataLen;
    k.type = type;
    k.block = block;
    copyData(k.data, data);
    return SK_PACK(MySerialPort::getMavlinkSystemIDValue(), MySerialPort::getMavlinkComponentID(),
                   COMMANDER_KEY_DATA, k);
}

Command decodeCommand(const mavlink_message_t &msg)
{
    const auto p = decodePayload<mavlink_commander_command_t>(msg);
    Command c;
    c.dataLen = p.data_len;
    c.totalLen = p.total_len;
    c.chunk = p.chunk;
    c.word = p.command;
    c.flag = p.flag;
    // Always takes all kDataSize bytes, however short the received payload was.
    c.data = QByteArray(p.data, kDataSize);
    return c;
}

KeyBlock decodeKeyBlock(const mavlink_message_t &msg)
{
    const auto p = decodePayload<mavlink_commander_key_data_t>(msg);
    KeyBlock k;
    k.dataLen = p.data_len;
    k.type = p.type;
    k.block = p.block;
    k.data = QByteArray(reinterpret_cast<const char *>(p.data), kBlockSize);
    return k;
}

} // namespace CommanderMessages
