#pragma once

#include <QString>
#include <QVector>

// The code tables of the external-sensor list and pages, each kept once: the
// list turns a vehicle's code into its text with them, and the pages build
// their lists and select an entry from a code with the same tables.
namespace SensorTables {

// A code and its text: a LocalStrings key (key set) or a fixed text.
struct Entry
{
    int code;
    const char *key;
    const char *text;
};

// BATT2_MONITOR, from BatteryMonitorMeanings; any other code is "disabled".
extern const QVector<Entry> kBatteryMonitors;
// GPS_TYPE, GPS_TYPE2 (fixed texts); any other code is "0:None". Together
// with code 0 first, the codes are SetFlightParameters::kGpsTypes.
extern const QVector<Entry> kGpsTypes;
// RNGFND1_TYPE; any other code is "none". With code 0 first, the codes are
// SetFlightParameters::kRangefinderTypes.
extern const QVector<Entry> kAltimeterTypes;
// RNGFNDn_ORIENT; any other code reads "forward". The codes are
// SetFlightParameters::kOrientations.
extern const QVector<Entry> kOrientations;

// Whether a GPS type code is a receiver on the CAN bus (DroneCAN and its
// moving-baseline pair); every other type is attached to a serial port.
// The interface a GPS is shown on follows from the vehicle's type alone.
bool gpsOnCan(int code);

// The entry of a code, or nullptr.
const Entry *find(const QVector<Entry> &table, int code);

} // namespace SensorTables
