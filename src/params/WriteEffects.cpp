#include "WriteEffects.h"

#include "CommandSender.h"
#include "LinkLifetime.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "ParamValueCodec.h"
#include "RcOptionMeanings.h"
#include "ReportedParams.h"
#include "StationParamFacts.h"
#include "VehicleModes.h"
#include "WriteConsent.h"

#include <QRegularExpression>

#include <algorithm>

#include <array>
#include <cmath>

namespace {

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

// A value as the vehicle's parameter carries it: 12.8 reads 12.8 and not
// the float's 12.80000019.
QString number(double value)
{
    return ParamValueCodec::text(value);
}

// A value beside its name in the words said about the vehicle on the link:
// with the unit its documentation gives ("BATT_LOW_VOLT = 10.5 V").
QString valueOf(const QString &name, double value)
{
    return WriteEffects::withUnit(name, number(value));
}

// Radio functions that stop the motors at a switch's flip.
constexpr int kMotorEmergencyStop = 31;
constexpr int kArmEmergencyStop = 165;
// Radio channels an option can name.
constexpr int kMaxChannels = 16;

bool isEmergencyStop(int option)
{
    return option == kMotorEmergencyStop || option == kArmEmergencyStop;
}

// The station's own words for protections, and its own judgement of them
// where no documentation of the vehicle's kind is shipped (a plane, a sub):
// `off` is the value that turns each off (0 for most). Battery entries
// cover the second and later monitors (BATT2_..., BATT9_...); sensor
// entries their second and third instances. Where the documentation is
// shipped it decides (protectionByFacts) and these give only the words.
struct Protection
{
    const char *pattern;
    const char *what;
    double off = 0;
    // The words' form: "effectProtectionOff" (turns off), or another key.
    const char *how = "effectProtectionOff";
    WriteEffects::Kind kind = WriteEffects::Kind::ProtectionOff;
};
const Protection kArduPilotProtections[] = {
    {"^BATT\\d?_MONITOR$", "the battery monitor"},
    {"^FS_THR_ENABLE$", "the radio failsafe"},
    {"^THR_FAILSAFE$", "the radio failsafe"},
    {"^FS_GCS_ENABLE?$", "the ground station failsafe"},
    {"^BATT\\d?_FS_LOW_ACT$", "the low battery failsafe action"},
    {"^BATT\\d?_FS_CRT_ACT$", "the critical battery failsafe action"},
    {"^BATT\\d?_LOW_VOLT$", "the low battery voltage failsafe"},
    {"^BATT\\d?_CRT_VOLT$", "the critical battery voltage failsafe"},
    {"^FS_CRASH_CHECK$", "the crash check"},
    {"^FENCE_ENABLE$", "the fence"},
    {"^FENCE_ACTION$", "the fence's breach action (it would only report)"},
    {"^BRD_SAFETY_DEFLT$", "the safety switch at start-up"},
    {"^FS_VIBE_ENABLE$", "the vibration failsafe"},
    {"^FS_EKF_ACTION$", "the position estimate failsafe"},
    {"^FS_EKF_THRESH$", "the EKF failsafe (its variance check)"},
    {"^ARMING_REQUIRE$", "the arming requirement"},
    {"^ARMING_CHECK$", "arming checks"},
    {"^FS_SHORT_ACTN$", "the short radio failsafe action", 3},
    {"^FS_LONG_ACTN$", "the long failsafe action (the flight would continue)", 0},
    {"^GPS\\d?_TYPE\\d?$", "a GPS", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^INS_USE\\d?$", "the use of an IMU", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^INS_ENABLE_MASK$", "every IMU", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^COMPASS_USE\\d?$", "the use of a compass", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^COMPASS_ENABLE$", "the compasses", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^AHRS_EKF_TYPE$", "the position estimator", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^EK3_ENABLE$", "the position estimator EKF3", 0, "effectSwitchedOff", WriteEffects::Kind::SensorOff},
    {"^RC_PROTOCOLS$", "every radio protocol", 0, "effectInputOff", WriteEffects::Kind::InputLost},
    {"^FLTMODE_CH$", "the flight mode switch", 0, "effectInputOff", WriteEffects::Kind::InputLost},
    {"^RC\\d{1,2}_REVERSED$", "the channel's stick or switch", 1, "effectReversed", WriteEffects::Kind::InputLost},
};
// PX4's words (its documentation is shipped and decides).
const Protection kPx4Protections[] = {
    {"^NAV_RCL_ACT$", "the radio loss failsafe"},
    {"^NAV_DLL_ACT$", "the data link loss failsafe"},
    {"^GF_ACTION$", "the geofence action"},
    {"^COM_LOW_BAT_ACT$", "the low battery failsafe action"},
    {"^COM_POSCTL_NAVL$", "the position loss failsafe"},
    {"^EKF2_GPS_CHECK$", "the estimator's GPS checks"},
    {"^GPS_\\d_CONFIG$", "a GPS"},
    {"^SYS_HAS_GPS$", "the GPS"},
    {"^SYS_HAS_MAG$", "the compass"},
    {"^COM_ARM_WO_GPS$", "the GPS requirement for arming"},
    {"^COM_RC_IN_MODE$", "the radio"},
    {"^RC_MAP_THROTTLE$", "the throttle stick"},
};

struct CompiledProtection
{
    QRegularExpression pattern;
    const Protection *entry;
};

// Compiled once: a file of many rows is judged row by row.
template <size_t N>
QVector<CompiledProtection> compiled(const Protection (&table)[N])
{
    QVector<CompiledProtection> out;
    for (const Protection &p : table)
        out.append({QRegularExpression(QString::fromLatin1(p.pattern)), &p});
    return out;
}

const Protection *tableEntry(WriteEffects::Documentation kind, const QString &name)
{
    static const QVector<CompiledProtection> ardupilot = compiled(kArduPilotProtections);
    static const QVector<CompiledProtection> px4 = compiled(kPx4Protections);
    for (const CompiledProtection &c : kind == WriteEffects::Documentation::Px4 ? px4 : ardupilot)
        if (c.pattern.match(name).hasMatch())
            return c.entry;
    return nullptr;
}

// The station's words for what a parameter guards, or its name.
QString whatOf(WriteEffects::Documentation kind, const QString &name)
{
    const Protection *p = tableEntry(kind, name);
    return p ? QString::fromLatin1(p->what) : name;
}

// What a function of the vehicle is to the judgement, by its name and the
// group its documentation lists it in. Guarded by default: only the short
// list of what shows, records or serves a payload is known to be harmless
// when switched off.
enum class Family { Harmless, Sensor, Input, Protection };

Family familyOf(const QString &name, const QString &group)
{
    static const QRegularExpression harmless(QStringLiteral(
        "^(OSD\\d*|LOG|NTF|SIM|CAM\\d*|MNT\\d*|RELAY\\d*|TEMP\\d*|BTN|FRSKY|STAT|SR\\d|SCR|FILT\\d*|RPM\\d*"
        "|SPRAY|DISP|SDLOG|RNGFND\\w?|PRX\\d?)_"));
    static const QStringList harmlessGroups {
        QStringLiteral("Lua Script"), QStringLiteral("OSD"), QStringLiteral("SD Logging"),
        QStringLiteral("Camera trigger"), QStringLiteral("Mount"), QStringLiteral("Events"),
        QStringLiteral("Simulation"), QStringLiteral("Simulator"), QStringLiteral("SITL"),
        QStringLiteral("Simulation In Hardware"), QStringLiteral("Testing")};
    // The external rangefinders and proximity sensors are the payload's,
    // switched on and off on their own pages (external sensors).
    // Tuning (the in-flight knob, autotune's axes), learning a sensor's
    // offsets while flying (a calibration ends it), and a board's pins (its
    // wiring, chosen with the board on the power page).
    static const QRegularExpression tuningOrWiring(QStringLiteral("^(AUTOTUNE|TUNE)(_|$)|_LEARN$|_PIN\\d*$"));
    if (harmless.match(name).hasMatch() || harmlessGroups.contains(group) || tuningOrWiring.match(name).hasMatch())
        return Family::Harmless;
    static const QRegularExpression input(
        QStringLiteral("^(RC\\d*|RCMAP|RC_MAP|COM_RC)_|^(FLTMODE_CH|MODE_CH)$"));
    static const QStringList inputGroups {QStringLiteral("Radio Calibration"), QStringLiteral("Radio Switches"),
                                          QStringLiteral("Manual Control")};
    if (input.match(name).hasMatch() || inputGroups.contains(group))
        return Family::Input;
    static const QRegularExpression sensor(QStringLiteral(
        "^(COMPASS|INS\\d?|GPS\\d?|BARO\\d?|AHRS|EK2|EK3|EAHRS|ARSPD\\d?|RNGFND\\w?|FLOW|VISO|EKF2|SENS|CAL|IMU"
        "|MAG|SYS_HAS|PRX\\d?|BCN)_"));
    static const QStringList sensorGroups {
        QStringLiteral("Sensors"), QStringLiteral("EKF2"), QStringLiteral("GPS"), QStringLiteral("Sensor Calibration"),
        QStringLiteral("Magnetometer Bias Estimator"), QStringLiteral("Attitude Q estimator"),
        QStringLiteral("Local Position Estimator"), QStringLiteral("Airspeed Validator")};
    if (sensor.match(name).hasMatch() || sensorGroups.contains(group))
        return Family::Sensor;
    return Family::Protection;
}

} // namespace

namespace WriteEffects {

// How much of its function a documented value label leaves: none
// ("Disabled", "None", "Unassigned"...), a warning alone ("Warning only",
// "Report Only"), or the function itself (every other label).
int labelLevel(const QString &label)
{
    static const QRegularExpression off(QStringLiteral(
        "^(disabled?\\b.*|none|off|no|never|unassigned|(do ?)?nothing|not ?used|not ?enforced|deny nothing)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression warn(QStringLiteral("^(gcs )?(warning|warn|report)( only)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString l = label.trimmed();
    if (off.match(l).hasMatch())
        return 0;
    if (warn.match(l).hasMatch())
        return 1;
    return 2;
}

// Whether a bit's label names an exception to a protection ("Continue if
// in Auto on RC failsafe", "Disable prearm display"...): set, the
// protection gives way; cleared, it acts.
bool exceptionBit(const QString &label)
{
    static const QRegularExpression exception(QStringLiteral(
        "^(continue|disable|ignore|skip|allow|bypass|don'?t|do not|no\\b|never|inhibit|suppress|override)"),
        QRegularExpression::CaseInsensitiveOption);
    return exception.match(label.trimmed()).hasMatch();
}

QString labelOf(const ParamMetaRecord &record, double value)
{
    const QVector<QStringRef> pairs = record.values.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QStringRef &pair : pairs) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        bool ok = false;
        if (colon > 0 && pair.left(colon).trimmed().toDouble(&ok) == value && ok)
            return pair.mid(colon + 1).trimmed().toString();
    }
    return QString();
}

} // namespace WriteEffects

namespace {

// The labels' change, after the name unless the words already are the name.
QString labelsChange(const QString &name, const QString &what, const QString &was, const QString &now)
{
    if (what == name)
        return QStringLiteral(" (\"%1\" to \"%2\")").arg(was, now);
    return QStringLiteral(" (%1: \"%2\" to \"%3\")").arg(name, was, now);
}

// The bits of a bitmask value, bit 0 labelled "All" standing for every
// documented bit.
QVector<QPair<int, QString>> bitsOf(const ParamMetaRecord &record)
{
    QVector<QPair<int, QString>> bits;
    const QVector<QStringRef> pairs = record.bitmask.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QStringRef &pair : pairs) {
        const int colon = pair.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int bit = colon > 0 ? pair.left(colon).trimmed().toInt(&ok) : -1;
        if (ok && bit >= 0 && bit < 32)
            bits.append({bit, pair.mid(colon + 1).trimmed().toString()});
    }
    return bits;
}

quint32 expanded(const QVector<QPair<int, QString>> &bits, double value)
{
    quint32 v = quint32(qint64(value));
    const bool all = std::any_of(bits.cbegin(), bits.cend(), [](const QPair<int, QString> &b) {
        return b.first == 0 && b.second.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0;
    });
    if (all && (v & 1u))
        for (const auto &b : bits)
            v |= 1u << b.first;
    return v;
}

QString labelList(const QStringList &labels)
{
    constexpr int kNamed = 4; // a longer list is cut, its count said
    QStringList shown;
    for (int i = 0; i < labels.size() && i < kNamed; ++i)
        shown.append(QLatin1Char('"') + labels.at(i) + QLatin1Char('"'));
    QString text = shown.join(QStringLiteral(", "));
    if (labels.size() > kNamed)
        text += local("effectAndMore").arg(labels.size() - kNamed);
    return text;
}

WriteEffects::Kind kindOf(Family family)
{
    switch (family) {
    case Family::Sensor: return WriteEffects::Kind::SensorOff;
    case Family::Input: return WriteEffects::Kind::InputLost;
    default: return WriteEffects::Kind::ProtectionOff;
    }
}

const char *offWordsOf(Family family)
{
    switch (family) {
    case Family::Sensor: return "effectSwitchedOff";
    case Family::Input: return "effectInputOff";
    default: return "effectProtectionOff";
    }
}

// Whether every label of a value list but its "None" names an exception
// to a protection: the list of a protection's options.
bool exceptionsList(const ParamMetaRecord &record)
{
    const QVector<QStringRef> pairs = record.values.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
    int exceptions = 0;
    for (const QStringRef &pair : pairs) {
        const QString label = pair.mid(pair.indexOf(QLatin1Char(':')) + 1).trimmed().toString();
        if (WriteEffects::exceptionBit(label))
            ++exceptions;
        else if (label.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
            return false;
    }
    return exceptions > 0;
}

// A protective threshold: 0 is its "off" (a failsafe's level, the fence's
// limits, the estimate's check).
bool protectiveThreshold(const QString &name)
{
    static const QRegularExpression threshold(QStringLiteral(
        "(^|_)(FS|FAILSAFE|FENCE|ARMING|THRESH)(_|$)|_(LOW|CRT|CRIT|EMERGEN)_(VOLT|MAH|THR)$|_ARM_(VOLT|MAH)$"));
    return threshold.match(name).hasMatch();
}

// Whether an output's own settings (its range, its direction: SERVOn_...)
// serve a payload: the function the output carries, by its documented
// label, is a mount's axis or the camera's (the harmless groups). An output
// whose function is not known, or drives anything else (a motor, a control
// surface), is not.
bool outputServesPayload(WriteEffects::Documentation kind, const QString &name, const WriteEffects::Lookup &values)
{
    static const QRegularExpression output(QStringLiteral("^SERVO(\\d{1,2})_[A-Z]+$"));
    const QRegularExpressionMatch o = output.match(name);
    if (!o.hasMatch() || name.endsWith(QLatin1String("_FUNCTION")))
        return false;
    const QString functionName = QStringLiteral("SERVO%1_FUNCTION").arg(o.captured(1));
    double function = 0;
    if (!values(functionName, &function) || function == 0)
        return false;
    const QString label = WriteEffects::labelOf(WriteEffects::facts(kind).record(functionName), function);
    static const QRegularExpression payload(QStringLiteral("^(Mount\\d*(Yaw|Pitch|Roll)|Camera[A-Za-z]*)$"));
    return payload.match(label).hasMatch();
}

// The judgement from the shipped documentation's facts: value labels,
// bits, groups and names, never a list of parameters.
WriteEffects::Effect protectionByFacts(WriteEffects::Documentation kind, const ParamMetaRecord &record,
                                       double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    const QString &name = record.name;
    const Family family = familyOf(name, record.group);
    if (family == Family::Harmless || outputServesPayload(kind, name, values))
        return e;
    double held = 0;
    const bool known = values(name, &held);
    if (known && held == value)
        return e;
    const QString what = whatOf(kind, name);
    if (!record.bitmask.isEmpty()) {
        // A bitmask by its bits alone (its value list, where it has one,
        // names only some sums): a cleared bit switches its part off, a
        // set exception lets the protection give way.
        if (!known)
            return e;
        const QVector<QPair<int, QString>> bits = bitsOf(record);
        const quint32 was = expanded(bits, held), now = expanded(bits, value);
        QStringList cleared, excepted;
        for (const auto &b : bits) {
            const quint32 mask = 1u << b.first;
            if (WriteEffects::exceptionBit(b.second)) {
                if (!(was & mask) && (now & mask))
                    excepted.append(b.second);
            } else if ((was & mask) && !(now & mask)) {
                cleared.append(b.second);
            }
        }
        if (!cleared.isEmpty()) {
            e.kind = kindOf(family);
            e.words = local("effectBitsCleared")
                          .arg(labelList(cleared), what == name ? name : what + QStringLiteral(" (%1)").arg(name));
        } else if (!excepted.isEmpty()) {
            e.kind = WriteEffects::Kind::ProtectionOff;
            e.words = local("effectExceptionSet").arg(labelList(excepted), name);
        }
        return e;
    }
    // A channel's or an output's function is judged by what else holds it
    // (a move clears the old one), not by its label.
    static const QRegularExpression function(QStringLiteral("_OPTION$|_FUNCTION$|_FUNC\\d+$"));
    if (!record.values.isEmpty() && !function.match(name).hasMatch()) {
        const QString now = WriteEffects::labelOf(record, value);
        const QString was = known ? WriteEffects::labelOf(record, held) : QString();
        const QString wasShown = was.isEmpty() ? (known ? number(held) : local("effectValueUnknown")) : was;
        if (!now.isEmpty() && exceptionsList(record)) {
            // A list of exceptions ("None", "Disable prearm display"...):
            // one set lets the protection give way; "None" makes it act.
            if (WriteEffects::exceptionBit(now) && now != was) {
                e.kind = WriteEffects::Kind::ProtectionOff;
                e.words = local("effectExceptionSet").arg(QLatin1Char('"') + now + QLatin1Char('"'), name);
            }
            return e;
        }
        if (!now.isEmpty()) {
            const int levelNow = WriteEffects::labelLevel(now);
            const int levelWas = was.isEmpty() ? 2 : WriteEffects::labelLevel(was);
            static const QRegularExpression reversed(QStringLiteral("^revers"),
                                                     QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression radio(QStringLiteral("\\bRC\\b"));
            if (levelNow < levelWas) {
                e.kind = kindOf(family);
                // A warning alone is the function off, in the station's
                // words where it has them ("it would only report").
                e.words = local(levelNow == 0 || what != name ? offWordsOf(family) : "effectOnlyWarns").arg(what)
                          + labelsChange(name, what, wasShown, now);
            } else if (reversed.match(now).hasMatch() && !reversed.match(was).hasMatch()) {
                e.kind = WriteEffects::Kind::InputLost;
                e.words = local("effectReversed").arg(what) + labelsChange(name, what, wasShown, now);
            } else if (family == Family::Input && radio.match(was).hasMatch() && !radio.match(now).hasMatch()) {
                e.kind = WriteEffects::Kind::InputLost;
                e.words = local("effectRadioGivenUp") + labelsChange(name, what, wasShown, now);
            }
            return e;
        }
    }
    // 0 without a label of its own: a protective threshold's check off, an
    // enable or a sensor's presence cleared, a stick's or switch's channel
    // given up.
    if (value != 0 || !known || held == 0 || !WriteEffects::labelOf(record, 0).isEmpty())
        return e;
    static const QRegularExpression enable(QStringLiteral("(^|_)(EN|ENABLE|ENABLED|HAS_[A-Z]+|USE)(_|$|\\d)"));
    static const QRegularExpression channel(QStringLiteral("_CH$|^RCMAP_|^RC_MAP_"));
    if (protectiveThreshold(name)) {
        e.kind = kindOf(family);
        e.words = what != name ? local("effectProtectionOff").arg(what) + QStringLiteral(" (%1)").arg(name)
                               : local("effectZeroOff").arg(name);
    } else if (enable.match(name).hasMatch() || (family == Family::Input && channel.match(name).hasMatch())) {
        e.kind = kindOf(family);
        e.words = local(offWordsOf(family)).arg(what)
                  + (what == name ? QStringLiteral(" (%1 to 0)").arg(number(held))
                                  : QStringLiteral(" (%1 %2 to 0)").arg(name, number(held)));
    }
    return e;
}

// Where no documentation is shipped: the station's own table.
WriteEffects::Effect protectionByTable(WriteEffects::Documentation kind, const QString &name, double value,
                                       const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    const Protection *p = tableEntry(kind, name);
    if (!p || value != p->off)
        return e;
    double held = 0;
    if (values(name, &held) && held == value)
        return e;
    e.kind = p->kind;
    e.words = local(p->how).arg(QString::fromLatin1(p->what)) + QStringLiteral(" (%1)").arg(name);
    return e;
}

WriteEffects::Effect protectionOff(WriteEffects::Documentation kind, const QString &name, double value,
                                   const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    if (name.startsWith(QLatin1String("CBRK_")) && value != 0) {
        // A circuit breaker (PX4) is open, its check off, at any value but
        // 0: each has one magic value and none other means anything.
        e.kind = WriteEffects::Kind::ProtectionOff;
        e.words = local("effectProtectionOff").arg(local("effectCircuitBreaker").arg(name))
                  + QStringLiteral(" (%1)").arg(name);
        return e;
    }
    const ParamMetaData &facts = WriteEffects::facts(kind);
    if (kind == WriteEffects::Documentation::None || facts.size() == 0)
        return protectionByTable(kind, name, value, values);
    // Where the documentation is silent (a name it lacks, a value it does
    // not label), the station's table of the autopilot speaks.
    const ParamMetaRecord record = facts.record(name);
    if (!record.name.isEmpty()) {
        e = protectionByFacts(kind, record, value, values);
        if (e.kind != WriteEffects::Kind::None || !WriteEffects::labelOf(record, value).isEmpty())
            return e;
    }
    return protectionByTable(kind, name, value, values);
}

// The station cut off by the vehicle: told to answer only another
// station's system id (SYSID_ENFORCE with SYSID_MYGCS).
WriteEffects::Effect stationCut(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    const double station = MySerialPort::getMavlinkSystemIDValue();
    double enforce = 0, gcs = station;
    if (name == QLatin1String("SYSID_ENFORCE")) {
        if (value == 0 || !values(QStringLiteral("SYSID_MYGCS"), &gcs) || gcs == station)
            return e;
    } else if (name == QLatin1String("SYSID_MYGCS")) {
        if (value == station || !values(QStringLiteral("SYSID_ENFORCE"), &enforce) || enforce == 0)
            return e;
        gcs = value;
    } else {
        return e;
    }
    e.kind = WriteEffects::Kind::StationCut;
    e.words = local("effectStationEnforced").arg(number(gcs), number(station));
    return e;
}

// PX4's channel maps (RC_MAP_...): each names the channel of a stick or a
// switch.
const char *const kPx4ChannelMaps[] = {
    "ROLL", "PITCH", "THROTTLE", "YAW", "FLTMODE", "KILL_SW", "ARM_SW", "RETURN_SW", "LOITER_SW",
    "OFFB_SW", "GEAR_SW", "TRANS_SW", "FAILSAFE", "ENG_MOT", "AUX1", "AUX2", "AUX3", "AUX4", "AUX5",
    "AUX6", "PARAM1", "PARAM2", "PARAM3"};

// Every function a radio channel holds by the vehicle's values, but the one
// `writing` gives now (it changes).
QStringList holdersOf(int channel, const QString &writing, const WriteEffects::Lookup &values)
{
    QStringList holders;
    auto holds = [&](const QString &name) {
        double v = 0;
        return name != writing && values(name, &v) && int(v) == channel;
    };
    static const std::array<std::pair<const char *, const char *>, 4> sticks {{
        {"RCMAP_ROLL", "roll"}, {"RCMAP_PITCH", "pitch"}, {"RCMAP_THROTTLE", "throttle"},
        {"RCMAP_YAW", "yaw"}}};
    for (const auto &stick : sticks)
        if (holds(QString::fromLatin1(stick.first)))
            holders.append(local("effectHolderStick")
                               .arg(QString::fromLatin1(stick.second), QString::fromLatin1(stick.first)));
    for (const char *modeChannel : {"FLTMODE_CH", "MODE_CH"})
        if (holds(QString::fromLatin1(modeChannel)))
            holders.append(local("effectHolderModeSwitch").arg(QString::fromLatin1(modeChannel)));
    if (holds(QStringLiteral("RSSI_CHANNEL")))
        holders.append(local("effectHolderRssi").arg(QStringLiteral("RSSI_CHANNEL")));
    // PX4 maps every stick and switch by RC_MAP_ names.
    for (const char *px4 : kPx4ChannelMaps) {
        const QString map = QStringLiteral("RC_MAP_") + QLatin1String(px4);
        if (holds(map))
            holders.append(local("effectHolderOption").arg(QString::fromLatin1(px4).toLower(), map));
    }
    const QString option = QStringLiteral("RC%1_OPTION").arg(channel);
    double function = 0;
    if (option != writing && values(option, &function) && function != 0)
        holders.append(local("effectHolderOption")
                           .arg(RcOptionMeanings::nameOfValue(float(function)), option));
    return holders;
}

// The channel a write gives a function, and the function in words; 0 when
// the write gives none.
int channelGiven(const QString &name, double value, QString *function)
{
    static const QRegularExpression option(QStringLiteral("^RC(\\d{1,2})_OPTION$"));
    const QRegularExpressionMatch m = option.match(name);
    if (m.hasMatch()) {
        if (value == 0)
            return 0;
        *function = RcOptionMeanings::nameOfValue(float(value));
        return m.captured(1).toInt();
    }
    if (value <= 0)
        return 0;
    if (name == QLatin1String("FLTMODE_CH") || name == QLatin1String("MODE_CH")) {
        *function = local("effectModeSwitchFunction");
        return int(value);
    }
    if (name == QLatin1String("RSSI_CHANNEL")) {
        *function = local("effectRssiFunction");
        return int(value);
    }
    static const QRegularExpression stick(QStringLiteral("^RCMAP_(ROLL|PITCH|THROTTLE|YAW)$"));
    const QRegularExpressionMatch s = stick.match(name);
    if (s.hasMatch()) {
        *function = local("effectStickFunction").arg(s.captured(1).toLower());
        return int(value);
    }
    static const QRegularExpression px4Map(QStringLiteral("^RC_MAP_([A-Z0-9_]+)$"));
    const QRegularExpressionMatch x = px4Map.match(name);
    if (x.hasMatch()) {
        *function = local("effectPx4MapFunction").arg(x.captured(1).toLower());
        return int(value);
    }
    return 0;
}

// The motor an output function drives (1 for the first), 0 for none:
// ArduPilot's Motor1..8 (33..40), Motor9..12 (82..85), Motor13..32
// (160..179); PX4's Motor1..12 (101..112).
int motorOf(const QString &outputName, double function)
{
    const int f = int(function);
    if (outputName.startsWith(QLatin1String("PWM_")))
        return f >= 101 && f <= 112 ? f - 100 : 0;
    if (f >= 33 && f <= 40)
        return f - 32;
    if (f >= 82 && f <= 85)
        return f - 73;
    if (f >= 160 && f <= 179)
        return f - 147;
    return 0;
}

// Whether an output other than `cleared` drives the same motor function by
// the values as they will stand (a move sets the new output first).
bool motorDrivenElsewhere(const QString &cleared, double function, const WriteEffects::Lookup &values)
{
    QStringList outputs;
    for (int n = 1; n <= 32; ++n)
        outputs.append(QStringLiteral("SERVO%1_FUNCTION").arg(n));
    for (int n = 1; n <= 16; ++n)
        outputs << QStringLiteral("PWM_MAIN_FUNC%1").arg(n) << QStringLiteral("PWM_AUX_FUNC%1").arg(n);
    for (const QString &other : qAsConst(outputs)) {
        double v = 0;
        if (other != cleared && values(other, &v) && v == function)
            return true;
    }
    return false;
}

WriteEffects::Effect functionTaken(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    // An output's function: ArduPilot's SERVOn_FUNCTION, PX4's
    // PWM_MAIN_FUNCn and PWM_AUX_FUNCn. 0 is none.
    static const QRegularExpression output(
        QStringLiteral("^(SERVO(\\d{1,2})_FUNCTION|PWM_(MAIN|AUX)_FUNC(\\d{1,2}))$"));
    const QRegularExpressionMatch o = output.match(name);
    if (o.hasMatch()) {
        const QString number_ = o.captured(2).isEmpty() ? o.captured(4) : o.captured(2);
        double now = 0;
        if (!values(name, &now) || now == 0 || now == value)
            return e;
        if (value != 0) {
            e.kind = WriteEffects::Kind::Function;
            e.words = local("effectOutputTaken").arg(number_, number(value), number(now));
            return e;
        }
        // Clearing an output gives it no function (a move clears the old
        // one); but a motor no other output drives then is a motor off.
        const int motor = motorOf(name, now);
        if (motor > 0 && !motorDrivenElsewhere(name, now, values)) {
            e.kind = WriteEffects::Kind::Function;
            e.words = local("effectMotorOff").arg(QString::number(motor), number_, name);
        }
        return e;
    }
    QString function;
    const int channel = channelGiven(name, value, &function);
    if (channel <= 0)
        return e;
    const QStringList holders = holdersOf(channel, name, values);
    if (holders.isEmpty())
        return e;
    e.kind = WriteEffects::Kind::Function;
    e.words = local("effectChannelTaken")
                  .arg(function, QString::number(channel), holders.join(QStringLiteral(", ")));
    return e;
}

WriteEffects::Effect estopRemoved(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    static const QRegularExpression option(QStringLiteral("^RC(\\d{1,2})_OPTION$"));
    const QRegularExpressionMatch m = option.match(name);
    double now = 0;
    if (!m.hasMatch() || !values(name, &now) || !isEmergencyStop(int(now)) || int(now) == int(value))
        return e;
    // A stop that another channel holds (a move's new channel, set first)
    // is not removed by clearing this one.
    for (int channel = 1; channel <= kMaxChannels; ++channel) {
        const QString other = QStringLiteral("RC%1_OPTION").arg(channel);
        double function = 0;
        if (other != name && values(other, &function) && int(function) == int(now))
            return e;
    }
    e.kind = WriteEffects::Kind::ProtectionOff;
    e.words = local("effectEstopRemoved").arg(m.captured(1)) + QStringLiteral(" (%1)").arg(name);
    return e;
}

// Values the autopilot expects in order, lowest first. `strict`: the two
// may not be equal. `zeroOff`: a 0 in either turns the pair's check off
// (a disabled level, a range the autopilot takes from elsewhere). A "#"
// stands for the instance's number, the same on both sides (RC3_MIN with
// RC3_MAX, BATT2_ with BATT2_, none for the first battery).
struct Order
{
    const char *low;
    const char *high;
    bool strict;
    bool zeroOff;
};
const Order kOrders[] = {
    // ArduPilot
    {"BATT#_CRT_VOLT", "BATT#_LOW_VOLT", false, true},
    {"BATT#_CRT_MAH", "BATT#_LOW_MAH", false, true},
    {"BATT#_LOW_VOLT", "BATT#_ARM_VOLT", false, true},
    {"MOT_SPIN_ARM", "MOT_SPIN_MIN", false, false},
    {"MOT_SPIN_MIN", "MOT_SPIN_MAX", true, false},
    {"MOT_BAT_VOLT_MIN", "MOT_BAT_VOLT_MAX", true, true},
    {"MOT_PWM_MIN", "MOT_PWM_MAX", true, true},
    {"RC#_MIN", "RC#_MAX", true, false},
    {"SERVO#_MIN", "SERVO#_MAX", true, false},
    {"FENCE_ALT_MIN", "FENCE_ALT_MAX", true, false},
    // PX4
    {"BAT#_V_EMPTY", "BAT#_V_CHARGED", true, false},
    {"BAT_EMERGEN_THR", "BAT_CRIT_THR", true, false},
    {"BAT_CRIT_THR", "BAT_LOW_THR", true, false},
    {"PWM_MAIN_MIN#", "PWM_MAIN_MAX#", true, false},
    {"PWM_AUX_MIN#", "PWM_AUX_MAX#", true, false},
};

// The instance number when `name` is the pattern's parameter ("" for
// none); false when it is another parameter.
bool instanceOf(const char *pattern, const QString &name, QString *instance)
{
    const QString p = QString::fromLatin1(pattern);
    const int hash = p.indexOf(QLatin1Char('#'));
    if (hash < 0) {
        instance->clear();
        return name == p;
    }
    const QString head = p.left(hash), tail = p.mid(hash + 1);
    if (!name.startsWith(head) || !name.endsWith(tail) || name.size() < head.size() + tail.size())
        return false;
    const QString digits = name.mid(head.size(), name.size() - head.size() - tail.size());
    for (const QChar c : digits)
        if (!c.isDigit())
            return false;
    if (digits.size() > 2)
        return false;
    *instance = digits;
    return true;
}

QString withInstance(const char *pattern, const QString &instance)
{
    QString p = QString::fromLatin1(pattern);
    return p.replace(QLatin1Char('#'), instance);
}

WriteEffects::Effect orderBroken(WriteEffects::Documentation kind, const QString &name, double value,
                                 const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    for (const Order &o : kOrders) {
        QString instance;
        const bool isLow = instanceOf(o.low, name, &instance);
        if (!isLow && !instanceOf(o.high, name, &instance))
            continue;
        const QString other = withInstance(isLow ? o.high : o.low, instance);
        double otherValue = 0;
        if (!values(other, &otherValue))
            continue;
        const double low = isLow ? value : otherValue;
        const double high = isLow ? otherValue : value;
        if (o.zeroOff && (low == 0 || high == 0))
            continue;
        // As the vehicle holds them (32-bit floats): 14.4 typed is the 14.4
        // it reported, not above it.
        if (o.strict ? float(low) < float(high) : float(low) <= float(high))
            continue;
        e.kind = WriteEffects::Kind::Order;
        const QString lowName = withInstance(o.low, instance), highName = withInstance(o.high, instance);
        e.words = local(o.strict ? "effectOrderBelow" : "effectOrderNotAbove")
                      .arg(lowName, WriteEffects::withUnit(kind, lowName, number(low)), highName,
                           WriteEffects::withUnit(kind, highName, number(high)));
        return e;
    }
    return e;
}

// The compass priority (ArduPilot's COMPASS_PRIO1_ID to _PRIO3_ID): each
// place names one compass by its device id, 0 none. Whichever page, editor
// or file writes it, the same two rules hold:
// - the vehicle takes a new order only at its next start, which an armed
//   vehicle is never given: a change while armed would wait on the vehicle
//   unannounced, so it is not sent (the vehicle's own heartbeat judges);
// - one compass in two places is no order the vehicle can use: a value
//   that another place holds, as the places will stand (a set's values
//   first: a swap written together is judged whole), is not sent.
// A value the vehicle holds already does nothing and comes not here.
WriteEffects::Effect compassOrder(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    static const QRegularExpression place(QStringLiteral("^COMPASS_PRIO([1-3])_ID$"));
    if (!place.match(name).hasMatch())
        return e;
    if (MySerialPort::getInstance()->armedFlag() == 1) {
        e.kind = WriteEffects::Kind::Order;
        e.words = local("compassOrderArmed");
        return e;
    }
    if (value == 0)
        return e;
    for (int n = 1; n <= 3; ++n) {
        const QString other = QStringLiteral("COMPASS_PRIO%1_ID").arg(n);
        double held = 0;
        if (other == name || !values(other, &held) || held != value)
            continue;
        e.kind = WriteEffects::Kind::Order;
        e.words = local("compassOrderTwice").arg(number(value), other, name);
        return e;
    }
    return e;
}

// Who the vehicle is: its system id, by which every station and companion
// addresses it.
WriteEffects::Effect identity(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    if (name != QLatin1String("SYSID_THISMAV") && name != QLatin1String("MAV_SYS_ID"))
        return e;
    double now = 0;
    const QString was = values(name, &now) ? number(now) : local("effectValueUnknown");
    e.kind = WriteEffects::Kind::Identity;
    e.words = local("effectIdentity").arg(number(value), was, name);
    return e;
}

// The frame the outputs mix for: another class or type makes each output
// drive another motor (or none), whatever the motor test showed before.
// ArduPilot's FRAME_CLASS and FRAME_TYPE (a plane's Q_ kin), a plane's
// VTOL motors switched on or off (Q_ENABLE: the outputs from 5 on then drive
// lift motors, or no longer do), PX4's airframe (SYS_AUTOSTART).
WriteEffects::Effect frameChanged(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    static const QRegularExpression frame(
        QStringLiteral("^(Q_)?FRAME_(CLASS|TYPE)$|^Q_ENABLE$|^SYS_AUTOSTART$"));
    if (!frame.match(name).hasMatch())
        return e;
    double now = 0;
    const QString was = values(name, &now) ? number(now) : local("effectValueUnknown");
    e.kind = WriteEffects::Kind::Frame;
    e.words = local("effectFrame").arg(name, was, number(value));
    return e;
}

// A serial port's protocol: what is wired there (a telemetry radio, a GPS,
// a companion) stops being understood. ArduPilot's SERIALn_PROTOCOL; PX4
// names the port in each protocol's own _CONFIG (0 is none).
WriteEffects::Effect portChanged(const QString &name, double value, const WriteEffects::Lookup &values)
{
    WriteEffects::Effect e;
    static const QRegularExpression ardupilot(QStringLiteral("^SERIAL(\\d)_PROTOCOL$"));
    static const QRegularExpression px4(QStringLiteral("^(MAV_\\d|GPS_\\d|RC_PORT|TEL_[A-Z]+)_CONFIG$"));
    double now = 0;
    const QString was = values(name, &now) ? number(now) : local("effectValueUnknown");
    const QRegularExpressionMatch a = ardupilot.match(name);
    if (a.hasMatch()) {
        e.kind = WriteEffects::Kind::Port;
        e.words = local("effectPortProtocol").arg(a.captured(1), was, number(value), name);
        // MAVLink 1 or 2 given up: a station on that port hears the
        // vehicle no more.
        const auto mavlink = [](double protocol) { return protocol == 1 || protocol == 2; };
        if (values(name, &now) && mavlink(now) && !mavlink(value)) {
            e.kind = WriteEffects::Kind::StationCut;
            e.words += local("effectPortStation");
        }
    } else if (px4.match(name).hasMatch()) {
        e.kind = WriteEffects::Kind::Port;
        e.words = local("effectPortMoved").arg(name, was, number(value));
    }
    return e;
}

// Whether a new value of the name takes effect only at the vehicle's next
// start, as the shipped documentation says (nothing where none is).
bool needsRestart(WriteEffects::Documentation kind, const QString &name)
{
    return WriteEffects::facts(kind).record(name).rebootRequired;
}

} // namespace

namespace WriteEffects {

Documentation documentationOf(uint8_t autopilot, uint8_t type)
{
    if (autopilot == MAV_AUTOPILOT_PX4)
        return Documentation::Px4;
    if (autopilot != MAV_AUTOPILOT_ARDUPILOTMEGA)
        return Documentation::None;
    // The kind the modes already know the vehicle by.
    switch (VehicleModes::kindOfMavType(type)) {
    case VehicleModes::Kind::Copter:
        return Documentation::Copter;
    case VehicleModes::Kind::Rover:
        return Documentation::Rover;
    case VehicleModes::Kind::Plane:
        return Documentation::Plane;
    case VehicleModes::Kind::Sub:
        return Documentation::Sub;
    default:
        return Documentation::None;
    }
}

Documentation vehicleDocumentation()
{
    const Vehicle &v = MySerialPort::getInstance()->vehicle();
    return v.heard() ? documentationOf(v.autopilot(), v.type()) : Documentation::None;
}

const ParamMetaData &facts(Documentation kind)
{
    // Loaded once per kind, at its first use.
    static ParamMetaData loaded[5];
    static bool tried[5] = {false, false, false, false, false};
    static const ParamMetaData none;
    const struct
    {
        const char *path;
        const char *section;
    } documents[3] = {{":/paramfacts/copter.xml", "Copter"},
                      {":/paramfacts/rover.xml", "Rover"},
                      {":/paramfacts/px4.xml", "PX4"}};
    const int at = int(kind);
    if (kind == Documentation::None)
        return none;
    if (!tried[at]) {
        tried[at] = true;
        if (kind == Documentation::Plane || kind == Documentation::Sub)
            StationParamFacts::fill(&loaded[at], kind == Documentation::Plane ? StationParamFacts::Plane
                                                                              : StationParamFacts::Sub,
                                    facts(Documentation::Copter), facts(Documentation::Rover));
        else
            loaded[at].load(QString::fromLatin1(documents[at].path), QString::fromLatin1(documents[at].section));
    }
    return loaded[at];
}

QString unitOf(Documentation kind, const QString &name)
{
    const ParamMetaRecord record = facts(kind).record(name);
    // A mask of bits counts no quantity. Labels beside a unit name points of
    // a quantity ("0:Disabled", "0.15:Medium", "200:5Hz"): the number is
    // still one of that unit.
    if (!record.bitmask.isEmpty())
        return QString();
    return record.units.trimmed();
}

QString withUnit(Documentation kind, const QString &name, const QString &number)
{
    const QString unit = unitOf(kind, name);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString withUnit(const QString &name, const QString &number)
{
    return withUnit(vehicleDocumentation(), name, number);
}

bool guarded(const QString &name, const QString &group)
{
    return familyOf(name, group) != Family::Harmless;
}

Effect judge(Documentation kind, const QString &name, double value, const Lookup &values)
{
    Effect e = compassOrder(name, value, values);
    if (e.kind != Kind::None)
        return e;
    e = orderBroken(kind, name, value, values);
    if (e.kind != Kind::None)
        return e;
    e = estopRemoved(name, value, values);
    if (e.kind == Kind::None)
        e = protectionOff(kind, name, value, values);
    using Judge = Effect (*)(const QString &, double, const Lookup &);
    const Judge judges[] = {stationCut, identity, frameChanged, portChanged, functionTaken};
    for (const Judge j : judges) {
        if (e.kind != Kind::None)
            break;
        e = j(name, value, values);
    }
    if (needsRestart(kind, name)) {
        if (e.kind == Kind::None) {
            e.kind = Kind::RestartNeeded;
            e.words = local("effectRestartNeeded").arg(name);
        } else {
            e.words += local("effectAndRestartNeeded");
        }
    }
    return e;
}

Effect ofParam(const QString &name, double value, const Lookup &given)
{
    // The name's own value is the vehicle's word alone: a set's values (an
    // Update's, a file's) and the writes awaiting their echo stand only for
    // the other names, or a write would be judged against itself and found
    // to change nothing.
    const Lookup values = [&](const QString &n, double *v) {
        return n == name ? ReportedParams::value(n, v) : given(n, v);
    };
    // What the vehicle holds already changes nothing.
    double now = 0;
    if (values(name, &now) && now == value && !MySerialPort::getInstance()->paramWriteUnconfirmed(name))
        return {};
    return judge(vehicleDocumentation(), name, value, values);
}

Effect ofParam(const QString &name, double value)
{
    return ofParam(name, value, vehicleValues());
}

namespace {
QHash<QString, double> &pendingSet()
{
    static QHash<QString, double> values;
    return values;
}
} // namespace

void setPending(const QHash<QString, double> &values)
{
    pendingSet() = values;
}

Lookup vehicleValues()
{
    return [](const QString &n, double *v) {
        const auto pending = pendingSet().constFind(n);
        if (pending != pendingSet().constEnd()) {
            *v = pending.value();
            return true;
        }
        // A value on its way (its echo not in yet) stands for the vehicle's:
        // a pair written one value after the other is judged as it will be.
        const MySerialPort *link = MySerialPort::getInstance();
        if (link->paramWriteUnconfirmed(n)) {
            const int index = link->paramIndexOf(n);
            bool ok = false;
            const double shown = index >= 0 ? link->paramValueText(index).toDouble(&ok) : 0;
            if (ok) {
                *v = shown;
                return true;
            }
        }
        return ReportedParams::value(n, v);
    };
}

Lookup withSet(const QVector<ParamWrite::Value> &set)
{
    // By name: a file of many rows asks for each row's neighbours.
    QHash<QString, double> mine;
    mine.reserve(set.size());
    for (const ParamWrite::Value &v : set)
        if (!mine.contains(v.name))
            mine.insert(v.name, v.value);
    return [mine](const QString &n, double *v) {
        const auto it = mine.constFind(n);
        if (it != mine.constEnd()) {
            *v = it.value();
            return true;
        }
        return vehicleValues()(n, v);
    };
}

Effect graver(const Effect &a, const Effect &b)
{
    const auto weight = [](const Effect &e) {
        return e.refused() ? 3 : e.needsConsent() ? 2 : e.kind != Kind::None ? 1 : 0;
    };
    return weight(b) > weight(a) ? b : a;
}

namespace {

// The rows that land as they will stand, in front of the vehicle's values:
// the last row of a name stands, as the vehicle keeps the last it was sent.
Lookup landing(const QVector<ParamWrite::Value> &rows, const QVector<bool> &out)
{
    QHash<QString, double> mine;
    mine.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        if (!out.at(i))
            mine.insert(rows.at(i).name, rows.at(i).value);
    return [mine](const QString &n, double *v) {
        const auto it = mine.constFind(n);
        if (it != mine.constEnd()) {
            *v = it.value();
            return true;
        }
        return vehicleValues()(n, v);
    };
}

QString rowKey(const QString &name, double value)
{
    return name + QLatin1Char('\n') + QString::number(value, 'g', 17);
}

} // namespace

RowSet planRows(const QVector<ParamWrite::Value> &rows, const QVector<bool> &keptBack)
{
    const MySerialPort *link = MySerialPort::getInstance();
    // Rows that never land whatever the answer: a name the vehicle lacks, a
    // write refused.
    QVector<bool> never(rows.size(), false);
    RowSet set;
    set.waits = QVector<bool>(rows.size(), false);
    for (int i = 0; i < rows.size(); ++i) {
        never[i] = !link->vehicleReported(rows.at(i).name);
        set.waits[i] = i < keptBack.size() && keptBack.at(i);
    }
    // Each pass only adds rows that wait or never land, so it ends.
    for (bool added = true; added;) {
        added = false;
        QVector<bool> outOfNo = never;
        for (int i = 0; i < rows.size(); ++i)
            outOfNo[i] = outOfNo[i] || set.waits.at(i);
        set.afterYes = landing(rows, never);
        set.afterNo = landing(rows, outOfNo);
        for (int i = 0; i < rows.size(); ++i) {
            if (outOfNo.at(i))
                continue;
            // Judged as the set may stand after the answer; how it stands
            // as each row leaves is judged when it leaves (ofRow).
            const ParamWrite::Value &row = rows.at(i);
            const Effect e = graver(ofParam(row.name, row.value, set.afterYes),
                                    ofParam(row.name, row.value, set.afterNo));
            if (e.refused()) {
                never[i] = true;
                set.refused.insert(rowKey(row.name, row.value), e);
            } else if (e.needsConsent()) {
                set.waits[i] = true;
            } else {
                continue;
            }
            added = true;
        }
    }
    return set;
}

Effect ofRow(const QString &name, double value, const RowSet &rows)
{
    // An order is judged as the set will stand, as a set sent whole is: a
    // swap or a raised pair stands crossed only between two of its rows.
    // What a row does as it leaves is asked about all the same.
    const auto refused = rows.refused.constFind(rowKey(name, value));
    if (refused != rows.refused.constEnd())
        return refused.value();
    Effect e = ofParam(name, value);
    if (e.refused())
        e = Effect();
    if (rows.afterYes)
        e = graver(e, ofParam(name, value, rows.afterYes));
    if (rows.afterNo)
        e = graver(e, ofParam(name, value, rows.afterNo));
    return e;
}

Effect ofCommand(int command, const std::array<float, 7> &params)
{
    Effect e;
    if (CommandSender::restarts(command, params)) {
        e.kind = Kind::Restart;
        e.words = local("effectRestart");
    }
    return e;
}

QString commandRefusal(int command, const std::array<float, 7> &params, const QString &what,
                       bool take)
{
    const Effect e = ofCommand(command, params);
    if (!e.needsConsent())
        return QString();
    // The vehicle's own heartbeat is the judge, at the moment of sending.
    if (MySerialPort::getInstance()->armedFlag() == 1)
        return local("effectCommandArmed").arg(what, e.words);
    WriteConsent *consent = WriteConsent::instance();
    if (take ? consent->takeCommand(command, e.words) : consent->holdsCommand(command, e.words))
        return QString();
    return local("effectCommandNotAsked").arg(what, e.words);
}

QString heldText(const QString &name, double value, const Effect &effect)
{
    return local("effectHeldForAnswer").arg(name, valueOf(name, value), effect.words);
}

QString refusalText(const QString &name, double value, const Effect &effect)
{
    if (effect.refused())
        return local("effectOrderRefused").arg(name, valueOf(name, value), effect.words);
    return local("effectNeedsConsent").arg(name, valueOf(name, value), effect.words);
}

} // namespace WriteEffects

WriteEffectsModel *WriteEffectsModel::s_instance = nullptr;

WriteEffectsModel *WriteEffectsModel::instance()
{
    if (!s_instance)
        s_instance = new WriteEffectsModel();
    return s_instance;
}

WriteEffectsModel::WriteEffectsModel(QObject *parent) : QObject(parent)
{
    // A held write belongs to its vehicle: it is never sent to the next.
    connect(MySerialPort::getInstance(), &MySerialPort::vehicleLinkClosed, this,
            [this] { dropHeld(); });
}

QString WriteEffectsModel::questionFor(const QVector<ParamWrite::Value> &set) const
{
    const WriteEffects::Lookup lookup = WriteEffects::withSet(set);
    QStringList lines;
    for (const ParamWrite::Value &v : set) {
        const WriteEffects::Effect e = WriteEffects::ofParam(v.name, v.value, lookup);
        if (e.needsConsent())
            lines.append(local("effectConsentQuestion").arg(v.name, valueOf(v.name, v.value), e.words));
    }
    // The state is part of what the operator answers: the same write to an
    // armed vehicle is another question.
    if (!lines.isEmpty() && MySerialPort::getInstance()->armedFlag() == 1)
        lines.prepend(local("effectVehicleArmed"));
    return lines.join(QLatin1Char('\n'));
}

QString WriteEffectsModel::stateOf(const QVector<ParamWrite::Value> &set)
{
    // The vehicle, its armed state and what it holds for each name of the
    // set: a change of any between the question and the Yes asks again.
    QStringList parts {WriteConsent::stateNow()};
    const MySerialPort *link = MySerialPort::getInstance();
    for (const ParamWrite::Value &v : set)
        parts.append(v.name + QLatin1Char('=') + link->reportedValueText(v.name));
    return parts.join(QLatin1Char(';'));
}

void WriteEffectsModel::beginSet(const QStringList &names, const QVariantList &values)
{
    QHash<QString, double> pending;
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        pending.insert(names.at(i), values.at(i).toDouble());
    WriteEffects::setPending(pending);
}

void WriteEffectsModel::endSet()
{
    WriteEffects::setPending({});
}

void WriteEffectsModel::hold(const QVector<ParamWrite::Value> &set)
{
    // Writes held in one go (an Update's values, one after the other) make
    // one question: the operator answers for all of them.
    QVector<ParamWrite::Value> all = set;
    if (m_heldEpoch == MySerialPort::getInstance()->vehicle().epoch()) {
        for (const ParamWrite::Value &earlier : qAsConst(m_held)) {
            const bool again = std::any_of(all.cbegin(), all.cend(), [&](const ParamWrite::Value &v) {
                return v.name == earlier.name;
            });
            if (!again)
                all.prepend(earlier);
        }
    }
    const QString question = questionFor(all);
    if (question.isEmpty()) {
        // Nothing left to ask about: what waited for the answer did not go.
        QStringList names;
        for (const ParamWrite::Value &v : set)
            names.append(v.name);
        QStringList words;
        for (const ParamWrite::Value &v : set)
            words.append(local("heldNotSentMoved").arg(v.name, valueOf(v.name, v.value)));
        emit heldAnswered(names, false, words);
        return;
    }
    m_held = all;
    m_heldQuestion = question;
    m_heldState = stateOf(all);
    m_heldEpoch = MySerialPort::getInstance()->vehicle().epoch();
    emit consentWanted(question);
}

QStringList WriteEffectsModel::heldNames() const
{
    QStringList names;
    for (const ParamWrite::Value &v : m_held)
        names.append(v.name);
    return names;
}

void WriteEffectsModel::sendHeld()
{
    const QVector<ParamWrite::Value> set = m_held;
    const QString asked = m_heldQuestion;
    const QString askedIn = m_heldState;
    const int epoch = m_heldEpoch;
    if (set.isEmpty())
        return;
    if (epoch != MySerialPort::getInstance()->vehicle().epoch() || questionFor(set) != asked
        || stateOf(set) != askedIn) {
        // Not what the operator read, or not the vehicle as it stood then
        // (armed meanwhile, a value written by another station): the Yes
        // was for another state, and nothing is sent.
        endUnsent("heldNotSentMoved");
        return;
    }
    m_held.clear();
    m_heldQuestion.clear();
    m_heldState.clear();
    m_heldEpoch = -1;
    const WriteEffects::Lookup lookup = WriteEffects::withSet(set);
    QStringList names;
    for (const ParamWrite::Value &v : set) {
        names.append(v.name);
        const WriteEffects::Effect e = WriteEffects::ofParam(v.name, v.value, lookup);
        if (e.needsConsent())
            WriteConsent::instance()->giveParam(v.name, v.value, e.words);
    }
    // A page's Update that waited for the answer reports the vehicle's
    // echo itself; a write no Update waits for is told on the station's
    // line: taken, or not confirmed.
    const bool pageWaits = ParamConfirmation::awaitsAnswer(names);
    emit heldAnswered(names, true, QStringList());
    if (!pageWaits) {
        if (!m_answer) {
            m_answer = new ParamConfirmation(this);
            connect(m_answer, &ParamConfirmation::reported, this, [this](const QString &message) {
                CommandSender::instance()->showVehicleEvent(message, message == local("heldWritesTaken"));
            });
        }
        m_answer->begin();
    }
    if (set.size() == 1)
        ParamWrite::write(m_tables, set.first().name, set.first().value, set.first().type);
    else
        ParamWrite::writeAll(m_tables, set);
    if (!pageWaits)
        m_answer->finish(local("heldWritesTaken"));
}

void WriteEffectsModel::endUnsent(const char *key)
{
    const QVector<ParamWrite::Value> set = m_held;
    m_held.clear();
    m_heldQuestion.clear();
    m_heldState.clear();
    m_heldEpoch = -1;
    if (set.isEmpty())
        return;
    QStringList names;
    QStringList words;
    for (const ParamWrite::Value &v : set) {
        names.append(v.name);
        words.append(local(key).arg(v.name, valueOf(v.name, v.value)));
    }
    emit heldAnswered(names, false, words);
    for (const QString &name : qAsConst(names))
        emit notSent(name);
}

void WriteEffectsModel::refuseHeld()
{
    endUnsent("heldNotSentNo");
}

void WriteEffectsModel::endHeld()
{
    endUnsent("heldNotSentMoved");
}

void WriteEffectsModel::dropHeld()
{
    // A vehicle that fell silent is said as such: the link is still open.
    endUnsent(LinkLifetime::getInstance()->endReason() == LinkLifetime::VehicleSilent ? "heldNotSentSilent"
                                                                                       : "heldNotSentEnded");
}

WriteEffectsModel::~WriteEffectsModel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString WriteEffectsModel::effectOf(const QString &name, double value) const
{
    const WriteEffects::Effect e = WriteEffects::ofParam(name, value);
    return e.needsConsent() ? e.words : QString();
}

QString WriteEffectsModel::question(const QString &name, double value) const
{
    const QString words = effectOf(name, value);
    return words.isEmpty() ? QString() : local("effectConsentQuestion").arg(name, valueOf(name, value), words);
}

QString WriteEffectsModel::refusalOf(const QString &name, double value) const
{
    const WriteEffects::Effect e = WriteEffects::ofParam(name, value);
    return e.refused() ? WriteEffects::refusalText(name, value, e) : QString();
}

QString WriteEffectsModel::questionState() const
{
    return WriteConsent::stateNow();
}

bool WriteEffectsModel::consent(const QString &name, double value, const QString &askedIn)
{
    const WriteEffects::Effect e = WriteEffects::ofParam(name, value);
    if (!e.needsConsent())
        return true;
    return WriteConsent::instance()->giveParam(name, value, e.words, askedIn);
}

void WriteEffectsModel::consentCommand(int command)
{
    // Whatever its parameters, a restart command's effect is the same words.
    const std::array<float, 7> any = {1, 0, 0, 0, 0, 0, 0};
    const std::array<float, 7> reset = {2, 0, 0, 0, 0, 0, 0};
    const WriteEffects::Effect e =
        WriteEffects::ofCommand(command, command == MAV_CMD_PREFLIGHT_STORAGE ? reset : any);
    if (e.kind == WriteEffects::Kind::Restart)
        WriteConsent::instance()->giveCommand(command, e.words);
}
