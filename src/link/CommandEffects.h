#pragma once

#include <array>
#include <cstdint>

#include "EffectWatch.h"

// What each command the station sends makes the vehicle report, and the
// words for reports that do not show it: the one table the effect watch
// judges by. A flight mode shows in the heartbeat's custom mode; arming,
// disarming and the emergency stop in its armed bit; return to launch and
// landing in the mode the vehicle flies (a landing also once it disarmed);
// a take-off in a climb of a metre in its position; a gimbal control in the
// gimbal's orientation; the sprayer in its pump's output (the ninth servo
// output, between 1101 and 1899 while it sprays). Each effect is counted in
// reports of its own kind. A return, asked by command or as the RTL mode,
// is shown by any return the vehicle flies: RTL, or QRTL and SMART_RTL
// where its mode list has them (a quadplane's Q_RTL_MODE, a copter's smart
// return), so the words never say "stays" of a vehicle that returns its own
// way. Any other command's effect is not in the reports the station reads:
// it has none here.
namespace CommandEffects {

// A climb of this much above the height at the take-off command shows it.
constexpr int32_t kTakeoffClimbMm = 1000;
// A gimbal this close to the angles asked has turned to them.
constexpr float kMountToleranceDeg = 2.0f;

EffectWatch::Effect ofMode(uint32_t customMode);
// False when the command's effect is not in the reports; `now` is what the
// vehicle reported when it left (a climb is judged from there).
bool of(int command, const std::array<float, 7> &params, const EffectWatch::Reports &now,
        EffectWatch::Effect *effect);

} // namespace CommandEffects
