#pragma once

#include <QString>
#include <QStringList>

// The flight-record files arrive from outside the station, so these helpers
// read exactly their published layout and nothing more: a record line is
// split at "," with empty parts dropped (an empty field does not hold a
// position), a missing field reads as empty text, and a field that is not a
// number reads as 0. Date-time texts are built from the date-time's own
// fields in English, so they never depend on the desktop's locale.
namespace FlightRecordFormat {

// The folder of flight records inside the working folder.
inline const QString kFolderName = QStringLiteral("Flight_Log");

// One record line cut into its non-empty fields.
QStringList splitRecord(const QString &line);
// Field i, or empty text when the line is shorter.
QString field(const QStringList &fields, int i);
// Field i as a number; 0 when missing or not a number.
double number(const QStringList &fields, int i);

// "9 Jan 2020 9:05:07 AM" for Unix seconds in the station's local time zone;
// text that is not an unsigned whole number of seconds (or lies beyond the
// calendar) reads as 0, 1 Jan 1970.
QString dateTimeText(const QString &unixSeconds);
// "9 Jan 2020".
QString dateText(const QString &unixSeconds);
// "9:05:07 AM": 12-hour clock, midnight is 12 AM and noon 12 PM.
QString timeText(const QString &unixSeconds);

// True when flightId stands in fileName as a whole part: bounded on each side
// by the start or end of the name, "_", "-", "." or a blank. "F7" is in
// "F7_teledata.csv" but not in "F71_teledata.csv"; an empty id is in no name.
bool nameHoldsFlightId(const QString &fileName, const QString &flightId, Qt::CaseSensitivity cs);

} // namespace FlightRecordFormat
