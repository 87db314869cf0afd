#include "StationParamFacts.h"

#include <QRegularExpression>

namespace {

struct Listed
{
    const char *name;
    const char *values; // "code:label" pairs joined by ","
};

// A plane's battery failsafe actions: the fixed-wing firmware's own
// action list (none, return, land, terminate, land as a quadplane,
// release the parachute).
constexpr const char *kPlaneBatteryActions = "0:None,1:RTL,2:Land,3:Terminate,4:QLand,5:Parachute release";
// A sub's: it disarms or surfaces.
constexpr const char *kSubBatteryActions = "0:None,2:Disarm,3:Enter surface mode";

const Listed kPlane[] = {
    {"BATT_FS_LOW_ACT", kPlaneBatteryActions},
    {"BATT_FS_CRT_ACT", kPlaneBatteryActions},
    {"FENCE_ACTION", "0:Report Only,1:RTL,6:Guided,7:GuidedThrottlePass"},
};

const Listed kSub[] = {
    {"BATT_FS_LOW_ACT", kSubBatteryActions},
    {"BATT_FS_CRT_ACT", kSubBatteryActions},
    {"FS_GCS_ENABLE", "0:Disabled,1:Warn only,2:Disarm,3:Enter depth hold mode,4:Enter surface mode"},
    {"WP_YAW_BEHAVIOR", "0:Never change yaw,1:Face next waypoint,2:Face next waypoint except RTL,3:Face along GPS course"},
};

// The shared libraries' parameters whose lists no vehicle states its own
// way.
const char kLibraryNames[] = "^(AHRS_ORIENTATION|BATT\\d?_MONITOR|RSSI_TYPE|COMPASS_CAL_FIT|GPS\\d?_TYPE\\d?"
                             "|RNGFND\\d_TYPE|PRX\\d_TYPE|SERIAL\\d_PROTOCOL)$";

// The battery monitors after the first carry the first's lists.
constexpr int kBatteries = 9;

void add(ParamMetaData *into, const QString &name, const QString &values)
{
    ParamMetaRecord r;
    r.name = name;
    r.values = values;
    into->insert(r);
}

template <size_t N>
void addAll(ParamMetaData *into, const Listed (&table)[N])
{
    for (const Listed &l : table) {
        const QString name = QString::fromLatin1(l.name);
        const QString values = QString::fromLatin1(l.values);
        add(into, name, values);
        if (name.startsWith(QLatin1String("BATT_")))
            for (int b = 2; b <= kBatteries; ++b)
                add(into, QStringLiteral("BATT%1_").arg(b) + name.mid(5), values);
    }
}

} // namespace

namespace StationParamFacts {

void fill(ParamMetaData *into, Kind kind, const ParamMetaData &library, const ParamMetaData &other)
{
    into->clear();
    static const QRegularExpression shared(QString::fromLatin1(kLibraryNames));
    for (const QString &name : library.names()) {
        if (!shared.match(name).hasMatch())
            continue;
        const ParamMetaRecord lib = library.record(name);
        const ParamMetaRecord alike = other.record(name);
        if (lib.values.isEmpty() || lib.values != alike.values || lib.bitmask != alike.bitmask)
            continue;
        ParamMetaRecord r;
        r.name = name;
        r.values = lib.values;
        r.bitmask = lib.bitmask;
        r.group = lib.group;
        into->insert(r);
    }
    if (kind == Plane)
        addAll(into, kPlane);
    else
        addAll(into, kSub);
}

} // namespace StationParamFacts
