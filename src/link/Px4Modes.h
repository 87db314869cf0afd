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

} // namespace Px4Modes
