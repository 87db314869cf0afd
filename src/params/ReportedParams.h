#pragma once

#include <QString>

// The vehicle's own word on its parameters: the value that the vehicle last
// reported for each name on the current link (its download, an answer to a
// read, the echo of a write), and the type it reported with it, kept apart
// from the parameter tables, which also show a written value while its echo
// is awaited. Banners, notifications, dashboard figures and the parameter
// list judge by these values only, so a write the vehicle never took raises
// no alarm and shows no figure.
//
// A view of the link manager's one record (MySerialPort::reportedParams),
// which is up to date before any receiver of its paramUpdated runs. A closed
// link forgets every value. GUI thread, as the link's dispatcher is.
namespace ReportedParams {

// Kept for the callers that started the former separate record; the link's
// record needs no start.
void ensureRecording();

// The value the vehicle last reported for the name; false (and *value left
// as it was) when it reported none on this link.
bool value(const QString &name, double *value);

// The MAV_PARAM_TYPE the vehicle reported for the name; -1 when it reported
// none on this link.
int type(const QString &name);

// Whether the vehicle's reported type of the name holds whole numbers only
// (any of the integer types); false for a float or a name never reported.
bool holdsWholeNumbers(const QString &name);

} // namespace ReportedParams
