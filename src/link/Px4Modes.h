#pragma once

#include <QString>

#include <cstdint>

// PX4 packs its flight mode into a HEARTBEAT's custom_mode as a main mode
// (bits 16-23) and, for AUTO and POSITION, a sub mode (bits 24-31); ArduPilot's mode lists
// mean nothing for it. Every place that names a PX4 mode asks here.
namespace Px4Modes {

// The operator's name of the mode (from LocalStrings), or an empty string
// for a main or sub mode PX4 does not define.
QString name(uint32_t customMode);
// The name, or for a mode PX4's table lacks its numbers as the other kinds
// show theirs: "Mode 11", "Mode 3.3" (main.sub).
QString shownName(uint32_t customMode);

} // namespace Px4Modes
