#pragma once

#include <QString>

class ReadDatabase;

// Radio channel functions: the option parameters RC1_OPTION to RC16_OPTION,
// each holding the function code of its channel (40 proximity avoidance,
// 31 motor emergency stop, 15 sprayer, 17 AutoTune, ...). One function is
// meant to sit on at most one channel; these are the two ways the settings
// pages see and move it.
//
// Lookups go through the caller's accessor: a channel whose option the
// vehicle lacks reads 0, and a value is truncated toward zero before it is
// compared. Writes go through ParamWrite (type 0). GUI thread.
namespace RcOption {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;

// "RC" + channel in decimal + "_OPTION" ("RC7_OPTION", "RC12_OPTION").
QString parameterName(int channel);

// The first channel, 1 to 16 in order, whose option holds `function`; -1
// when none does.
int findChannel(ReadDatabase &tables, int function);

// Moves a function to a channel: the first channel holding it now (if any)
// is written 0, then, when `channel` is 1 to 16, `value` is written to that
// channel's option. Only the first holder is cleared; a function already on
// the chosen channel is cleared and set again (two writes of one
// parameter), so the vehicle sees the choice even if the tables were stale.
// Any other channel number clears only.
void move(ReadDatabase &tables, int function, int channel, float value);

} // namespace RcOption
