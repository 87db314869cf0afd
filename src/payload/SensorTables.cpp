/*
 * Holds the code tables that the external-sensor list and pages share, together with a CAN test
 * for GPS type codes and a lookup by code. In each table here an Entry sets either a key or a
 * fixed text and leaves the other null.
 */
#include "SensorTables.h"

#include "BatteryMonitorMeanings.h"

namespace SensorTables {

// The external sensors' choices of the one monitor table (the station's
// other pages read it too): the monitors that measure something, without
// "Disabled" and the CAN battery-management ones set on the Power tab.
const QVector<Entry> kBatteryMonitors = [] {
    // Filled once at static initialisation by copying, in the monitor table's order, the entries
    // whose code lies in 3 to 29 inclusive. The key is kept and the text left null.
    QVector<Entry> entries;
    for (const BatteryMonitorMeanings::Entry &e : BatteryMonitorMeanings::table())
        if (e.code >= 3 && e.code <= 29)
            entries.append({e.code, e.key, nullptr});
    return entries;
}();

// Code 0 has no entry, and each text begins with its own code.
const QVector<Entry> kGpsTypes {
    {1, nullptr, "1:Auto"}, {2, nullptr, "2:uBlox"}, {5, nullptr, "5:NMEA"}, {6, nullptr, "6:SiRF"},
    {7, nullptr, "7:HIL"}, {8, nullptr, "8:SwiftNav"}, {9, nullptr, "9:DroneCAN"}, {10, nullptr, "10:SBF"},
    {11, nullptr, "11:GSOF"}, {13, nullptr, "13:ERB"}, {14, nullptr, "14:MAV"}, {15, nullptr, "15:NOVA"},
    {16, nullptr, "16:HemisphereNMEA"}, {17, nullptr, "17:uBlox-MovingBaseline-Base"},
    {18, nullptr, "18:uBlox-MovingBaseline-Rover"}, {19, nullptr, "19:MSP"}, {20, nullptr, "20:AllyStar"},
    {21, nullptr, "21:ExternalAHRS"}, {22, nullptr, "22:DroneCAN-MovingBaseline-Base"},
    {23, nullptr, "23:DroneCAN-MovingBaseline-Rover"}};

const QVector<Entry> kAltimeterTypes {
    {11, "usdSer", nullptr}, {19, "beneWk2", nullptr}, {27, "beneWk3", nullptr},
    {36, "radarH30", nullptr}, {37, "nwAlti", nullptr}, {50, "ioTech", nullptr}};

const QVector<Entry> kOrientations {
    {0, "forward", nullptr}, {1, "forRght", nullptr}, {2, "right", nullptr}, {3, "backRight", nullptr},
    {4, "back", nullptr}, {5, "backLeft", nullptr}, {6, "left", nullptr}, {7, "forwdleft", nullptr},
    {24, "up", nullptr}, {25, "down", nullptr}};

bool gpsOnCan(int code)
{
    // Codes 9, 22 and 23 are the DroneCAN entries of kGpsTypes.
    return code == 9 || code == 22 || code == 23;
}

const Entry *find(const QVector<Entry> &table, int code)
{
    // A linear scan returns the first match. The pointer points into the table's storage, so it
    // stays valid only while that table is left unchanged.
    for (const Entry &e : table)
        if (e.code == code)
            return &e;
    return nullptr;
}

} // namespace SensorTables
