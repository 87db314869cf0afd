#pragma once

#include <QString>
#include <QVector>

#include "ParamWrite.h"

// Writes that may go out only once the vehicle confirmed another one: the
// second step of a move waits for the first (a radio channel function is
// set on its new channel before its old channel is cleared, so a vehicle
// that takes only one of the two never goes without the function).
//
// writeAfter() is called right after the write of `first` went out. When the
// vehicle's PARAM_VALUE of `first` echoes the value sent
// (ParamConfirmation::echoes), `then` goes out through ParamWrite::writeAll.
// When the vehicle answers `first` with another value, the link's wait for
// its echo ends (MySerialPort::paramWriteUndone), the link closes, or a
// newer writeAfter() names the same `first`, `then` is never sent.
//
// An Update open at the call (ParamConfirmation::begin() without finish())
// counts `then` among its rows from the start: its outcome waits for them,
// and names them as held back when they never went out.
//
// GUI thread, as the link and the tables are.
namespace ParamFollowUp {

void writeAfter(const QString &first, double sent, const QVector<ParamWrite::Value> &then);

// Follow-ups still waiting for their first write (for tests).
int waiting();

} // namespace ParamFollowUp
