#pragma once

#include <QString>

// What each value of a radio channel's function parameter (RCn_OPTION)
// means, as the vehicle firmware defines it: one table for the whole
// station. The dashboard's radio panel, the radio settings, the channel
// choosers, Motor Test, the sprayer, AutoTune, the obstacle pages and the
// gimbal set-up all read the codes and names from here, so that a value
// never means one thing on one page and another on the next (163 is the
// mount's lock, not its roll axis; 212 is its roll).
namespace RcOptionMeanings {

// The functions the station itself places on a channel.
constexpr int kNone = 0;
constexpr int kCameraTrigger = 9;
constexpr int kSprayer = 15;
constexpr int kAutoTune = 17;
constexpr int kMotorEmergencyStop = 31;
constexpr int kProximityAvoidance = 40;
constexpr int kMountLock = 163;
constexpr int kMount1Roll = 212;
constexpr int kMount1Pitch = 213;
constexpr int kMount1Yaw = 214;

// Rows of the table.
constexpr int kCount = 119;

// The function's name in the station's table (the functions the station
// places itself); "Unknown" for a value the table lacks.
QString name(int code);
// What a parameter value as the vehicle reported it means on the vehicle
// connected now, truncated toward zero: each kind numbers its functions its
// own way, so the kind's documentation names it (WriteEffects::facts), and
// a value it does not list, or a kind that lists none (a plane, a sub,
// PX4), is said as its number. With no vehicle heard yet, the station's
// table as name(). NaN and values beyond an int are "Unknown".
QString nameOfValue(float value);

} // namespace RcOptionMeanings
