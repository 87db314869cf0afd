#pragma once

#include <QByteArray>

#include <cstdint>

#include <skyhold/mavlink.h>

// The vehicle command channel's own messages: COMMANDER_COMMAND (228), a
// command word with three lengths, a flag and 100 data bytes, and
// COMMANDER_KEY_DATA (227), one block of up to 250 key or signature bytes.
// Frames leave as unsigned MAVLink 2 with the station's identity; their
// sequence number is given by the link manager's writer, which numbers every
// frame of that identity with one counter (FramePacker, OutboundSequence).
namespace CommanderMessages {

constexpr int kDataSize = MAVLINK_MSG_COMMANDER_COMMAND_FIELD_DATA_LEN;       // 100
constexpr int kBlockSize = MAVLINK_MSG_COMMANDER_KEY_DATA_FIELD_DATA_LEN;     // 250

struct Command
{
    quint64 dataLen = 0;
    quint64 totalLen = 0;
    quint64 chunk = 0;
    uint16_t word = 0; // low byte the code, high byte the sub-code
    uint8_t flag = 0;
    // Copied from its first byte; what it leaves of the 100 bytes is zero.
    // Decoded commands always carry all 100 bytes.
    QByteArray data;

    uint8_t code() const { return static_cast<uint8_t>(word & 0xFF); }
    uint8_t subCode() const { return static_cast<uint8_t>(word >> 8); }
};

struct KeyBlock
{
    uint16_t dataLen = 0;
    uint8_t type = 0;
    uint8_t block = 0;
    QByteArray data; // always the 250 bytes of the block
};

// The finished frame of a command or of one key block, ready for
// MySerialPort::sendMaskedBytes. Data beyond the field's size is cut.
QByteArray packCommand(const Command &command);
QByteArray packKeyBlock(uint8_t type, uint8_t block, uint16_t dataLen, const QByteArray &data);

// A sender trims the zero bytes at the end of a payload: whatever the frame
// left out reads as zero here, and a longer payload than the message's is cut.
Command decodeCommand(const mavlink_message_t &msg);
KeyBlock decodeKeyBlock(const mavlink_message_t &msg);

} // namespace CommanderMessages
