#pragma once

#include <QString>
#include <QVector>

// What each value of a battery monitor's type parameter (BATT_MONITOR,
// BATT2_MONITOR ... BATT9_MONITOR) means, as the vehicle firmware defines
// it: one table for the station. The Power tab's monitor list, its
// smart-battery rows and the external-sensor summary all read it, so one
// value never reads "Disabled" on one page and "Analog V & I" on another.
namespace BatteryMonitorMeanings {

struct Entry
{
    int code;
    const char *key; // LocalStrings key of the text
};

// Every code the station names, in code order (0 "Disabled" first).
const QVector<Entry> &table();

// The text of a code; empty for a code the table lacks.
QString name(int code);

// The value as an unlisted choice says it: "4 (Analog V & I)", or the
// number alone for a code the table lacks (and for anything that is not a
// whole number).
QString meaning(double value);

} // namespace BatteryMonitorMeanings
