#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "ParamWrite.h"

// The operator's own sprayer pump settings while a flow calibration holds the
// vehicle at its test values (SPRAY_PUMP_RATE and SPRAY_PUMP_MIN at 100):
// one entry per drone id in "sprayer_pump_kept.json" in the working folder,
// so that Pump Off gives them back after a reconnect or a restart of the
// station, not only on the link that took them.
//
// The file is one JSON object, drone id -> [{"name", "value"}, ...] in the
// order the values were taken. It is
// written whole and atomically; a file that exists but cannot be read or
// parsed is copied aside (".unreadable") before it is written again, and
// is never taken as empty while it stays unread. A drone id that is not
// acceptable for a file (MySerialPort::isAcceptableDroneId) has no entry.
// GUI thread.
namespace PumpSettingsStore {

QString fileName();

// The settings kept for the drone; empty when none (or the id is refused).
QVector<ParamWrite::Value> kept(const QString &droneId);

// What the store gives back for the drone: only rows of the names its
// function owns (`owned`) with a number for a value, and in `problems` the
// words for everything it cannot give: a file that cannot be read or parsed
// (cut short, say), an entry only for other drones, a row of another name.
struct Reading
{
    QVector<ParamWrite::Value> values;
    QStringList problems;
};
Reading read(const QString &droneId, const QStringList &owned);
// Keeps them for the drone, in place of any earlier entry. False when the id
// is refused or the file could not be written.
bool keep(const QString &droneId, const QVector<ParamWrite::Value> &values);
// The drone's entry goes; the others stay. False when the file could not be
// written (the entry then stays).
bool forget(const QString &droneId);

} // namespace PumpSettingsStore
