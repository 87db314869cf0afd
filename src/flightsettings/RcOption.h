#pragma once

#include <QString>
#include <QVector>

class ReadDatabase;

// Radio channel functions: the option parameters RC1_OPTION to RC16_OPTION,
// each holding the function code of its channel (40 proximity avoidance,
// 31 motor emergency stop, 15 sprayer, 17 AutoTune, 212 to 214 the mount's
// axes, ...; names in RcOptionMeanings). One function is meant to sit on at
// most one channel. Every chooser of the station reads where a function is
// and moves it through here, and only from the vehicle's option parameters
// (never a station setting).
//
// Lookups go through the caller's accessor: a channel whose option the
// vehicle lacks holds nothing, and a value is truncated toward zero before it
// is compared. Writes go through ParamWrite (type 0). GUI thread.
namespace RcOption {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;

// "RC" + channel in decimal + "_OPTION" ("RC7_OPTION", "RC12_OPTION").
QString parameterName(int channel);

// The first channel, 1 to 16 in order, whose option holds `function`; -1
// when none does.
int findChannel(ReadDatabase &tables, int function);
// Every channel holding it, in order.
QVector<int> channelsOf(ReadDatabase &tables, int function);

// Moves a function to a channel without ever leaving the vehicle without it:
// - `channel` 1 to 16: `value` is written to that channel's option first
//   (nothing when the channel holds it already); every other channel
//   holding the function is cleared (0) only once the vehicle confirmed the
//   new channel (ParamFollowUp). A vehicle that does not take the new
//   channel keeps the function where it was; one that takes the new channel
//   but not a clear has it on both, and the outcome says so.
// - any other channel (0: none): every channel holding it is cleared; that
//   is what the operator asked for.
// An Update open meanwhile (ParamConfirmation) reports the writes of both
// steps and, when it is not the page's success, ends with where the vehicle
// has the function then ("The vehicle has Motor Emergency Stop on channel 11.").
// False when nothing went out (nothing to change, or a write refused).
bool move(ReadDatabase &tables, int function, int channel, float value);

// The outcome's line: where the vehicle itself (its reported values) has the
// function now.
QString whereIs(int function);

} // namespace RcOption
