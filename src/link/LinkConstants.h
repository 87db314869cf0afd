#pragma once

#include <QString>
#include <cstdint>

// The two values the station shares with the vehicle firmware: every byte on
// the link is XORed with the link mask (both directions, every link kind), and
// every COMMAND_LONG carries its standard command number plus the command
// offset. Both are read once, on first use, from keyed elements of the
// settings file; 0 and 0 speak to stock autopilots and their simulators.
namespace LinkConstants {

// Keys of the settings file elements.
inline const char *const kLinkByteMaskKey = "linkByteMask";
inline const char *const kCommandOffsetKey = "commandOffset";

uint8_t linkByteMask();
uint16_t commandOffset();

// The command number as it travels on the wire.
uint16_t wireCommand(uint16_t standardCommand);

// Whether an offset keeps every command number of the dialect within 16 bits.
bool isAcceptableCommandOffset(qint64 offset);

// XOR of every byte with the link mask, in place.
void applyMask(char *data, qint64 length);

} // namespace LinkConstants
