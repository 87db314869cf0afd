#pragma once

#include <QString>

// The vehicle's own word on its parameters: the value that the vehicle last
// reported for each name on the current link (its download, an answer to a
// read, the echo of a write), kept apart from the parameter tables, which
// also show a written value while its echo is awaited. Banners,
// notifications and dashboard figures judge by these values only, so a write
// the vehicle never took raises no alarm and shows no figure.
//
// Recording starts when the link manager is made (the composition root's
// hook), or else with the first parameter accessor (ReadDatabase) or lookup
// here; at that moment the names the vehicle already reported are taken from
// the tables. A closed link forgets every value. A receiver of the link's
// paramUpdated that was connected before the record reads the old value
// there: such a receiver defers its read (a queued call, Qt.callLater).
// GUI thread, as the link's dispatcher is.
namespace ReportedParams {

// Starts recording if it has not started yet.
void ensureRecording();

// The value the vehicle last reported for the name; false (and *value left
// as it was) when it reported none on this link.
bool value(const QString &name, double *value);

} // namespace ReportedParams
