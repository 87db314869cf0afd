/*
 * Turns a parsed marker record into the text shown for it, choosing the wording by vehicle kind.
 * MessageFormatter::format maps the MAV_TYPE to a VehicleModes kind and dispatches to one of four
 * per-kind formatters, or to the record's own describe for an unknown kind. The copter formatter
 * names modes together with their change reason, errors by subsystem and code, and events from a
 * fixed table. Plane, rover and sub share modeText, which names modes and events but leaves errors
 * and MSG rows to describe. Sub events add four ids of their own before falling back on the copter
 * event table.
 */
#include "MessageBase.h"

#include "VehicleModes.h"

#include <QDebug>

namespace {

// Every formatter returns this for a null record, so callers get a non-empty string.
const QString unknownType = QStringLiteral("Unknown Type");

QString copterModeName(quint32 mode)
{
    return VehicleModes::shownName(VehicleModes::Kind::Copter, mode);
}

QString copterReason(quint32 reason)
{
    // Index 0 holds no text; the range check below keeps lookups within 1 to 18, e.g. reason 4
    // gives "battery FS" while 0 or 19 gives "unknown reason:" followed by the number.
    static const char *const reasons[] = {
        nullptr, "radio", "GCS cmd", "radio FS", "battery FS", "GCS FS", "EKF FS", "GPS Glitch",
        "mission end", "throttle land escape", "fence breach", "terrain FS", "brake timeout",
        "Flip complete", "Avoidance", "Avoidance recovery", "Throw complete",
        "Flight termination", "Toy mode"};
    if (reason >= 1 && reason <= 18)
        return QString::fromLatin1(reasons[reason]);
    return QStringLiteral("unknown reason:") + QString::number(reason);
}

// Declared ahead so kindEventText can fall back on it; the definition follows the error texts.
QString copterEventText(quint32 id);

// Events of the other kinds: the autopilot's event numbers are one list for
// every vehicle; a sub adds its own.
QString kindEventText(VehicleModes::Kind kind, quint32 id)
{
    // Sub ids 163 to 166 are checked first; every other id, and every plane or rover id, goes to
    // the copter table, e.g. id 10 gives "Armed".
    if (kind == VehicleModes::Kind::Sub) {
        switch (id) {
        case 163: return QStringLiteral("Surfaced");
        case 164: return QStringLiteral("Not Surfaced");
        case 165: return QStringLiteral("Bottomed");
        case 166: return QStringLiteral("Not Bottomed");
        default: break;
        }
    }
    return copterEventText(id);
}

// A MODE or EV record's text for a kind whose reasons the window does not name.
QString modeText(VehicleModes::Kind kind, const QSharedPointer<MessageBase> &record,
                 const char *formatter)
{
    if (record.isNull()) {
        qDebug() << formatter << "called with nullpointer";
        return unknownType;
    }
    // The label is checked before dynamicCast, and if the cast yields null the code falls through
    // to describe instead of dereferencing it.
    if (record->recordType() == ModeMessage::typeLabel) {
        if (auto mode = record.dynamicCast<ModeMessage>())
            return VehicleModes::shownName(kind, mode->mode());
    } else if (record->recordType() == EventMessage::typeLabel) {
        if (auto ev = record.dynamicCast<EventMessage>())
            return kindEventText(kind, ev->eventId());
    }
    // ERR and MSG records, and any other type, use the record's own text, e.g. an ERR record gives
    // " Subsystem:3 Errorcode:2".
    return record->describe();
}

// Only codes 0 and 4 have names here; e.g. code 7 gives "Unknown ErrorCode(7)".
QString genericCode(quint32 code)
{
    if (code == 0)
        return QStringLiteral("Everything OK!");
    if (code == 4)
        return QStringLiteral("Is Unhealthy");
    return QStringLiteral("Unknown ErrorCode(") + QString::number(code) + QLatin1Char(')');
}

// initCode and failsafeCode differ only in their text for code 1, and both fall back on
// genericCode.
QString initCode(quint32 code)
{
    return code == 1 ? QStringLiteral("Failed to init") : genericCode(code);
}

QString failsafeCode(quint32 code)
{
    return code == 1 ? QStringLiteral("Detected") : genericCode(code);
}

QString copterErrorText(const ErrorMessage &err)
{
    const quint32 sub = err.subsystem();
    const quint32 code = err.errorCode();
    // Each subsystem may name some codes before its fallback: sub 6 code 1 gives
    // "FS-Batt:Detected", sub 12 code 2 gives "Crash-Check:Control Lost", and sub 3 code 0 gives
    // "Compass:Everything OK!".
    switch (sub) {
    case 1: return QStringLiteral("Main:") + (code == 1 ? QStringLiteral("Ins-Delay") : genericCode(code));
    case 2: return QStringLiteral("Radio:") + (code == 2 ? QStringLiteral("Late Frame detected") : initCode(code));
    case 3: return QStringLiteral("Compass:") + (code == 2 ? QStringLiteral("Failed to read data") : initCode(code));
    case 4: return QStringLiteral("OptFlow:") + initCode(code);
    case 5: return QStringLiteral("FS-Radio:") + initCode(code);
    case 6: return QStringLiteral("FS-Batt:") + failsafeCode(code);
    case 7: return QStringLiteral("FS-GPS:") + failsafeCode(code);
    case 8: return QStringLiteral("FS-GCS:") + failsafeCode(code);
    case 9: return QStringLiteral("FS-Fence:") + failsafeCode(code);
    // For this subsystem the code is a mode number, named through the same copter mode lookup as
    // MODE records.
    case 10: return QStringLiteral("Flight-Mode ") + copterModeName(code) + QStringLiteral(" refused.");
    case 11: return QStringLiteral("GPS:") + (code == 2 ? QStringLiteral("Glitch detected") : initCode(code));
    case 12:
        return QStringLiteral("Crash-Check:")
               + (code == 1 ? QStringLiteral("Crash Detected")
                            : code == 2 ? QStringLiteral("Control Lost") : initCode(code));
    case 13: return QStringLiteral("FLIP:") + (code == 2 ? QStringLiteral("Abandoned") : initCode(code));
    case 14: return QStringLiteral("Autotune:") + initCode(code);
    case 15:
        return QStringLiteral("Parachute:")
               + (code == 2 ? QStringLiteral("Too low to eject")
                            : code == 3 ? QStringLiteral("Copter Landed") : initCode(code));
    case 16: return QStringLiteral("EKF-Check:") + (code == 2 ? QStringLiteral("Bad Variance detected") : initCode(code));
    case 17: return QStringLiteral("FS-EKF-INAV:") + failsafeCode(code);
    case 18: return QStringLiteral("Baro:") + (code == 2 ? QStringLiteral("Glitch detected") : initCode(code));
    case 19: return QStringLiteral("CPU:") + initCode(code);
    case 20: return QStringLiteral("FS-ADSB:") + failsafeCode(code);
    case 21: return QStringLiteral("Terrain:") + (code == 2 ? QStringLiteral("Missing Terrain Data") : initCode(code));
    case 22: {
        QString text;
        switch (code) {
        case 2: text = QStringLiteral("Failed to set destination"); break;
        case 3: text = QStringLiteral("Restarted RTL"); break;
        case 4: text = QStringLiteral("Failed Circle init"); break;
        case 5: text = QStringLiteral("Destination outside fence"); break;
        default: text = initCode(code); break;
        }
        return QStringLiteral("Navigation:") + text;
    }
    case 23: return QStringLiteral("FS-Terrain:") + failsafeCode(code);
    case 24: return QStringLiteral("EKF primary:") + initCode(code);
    // Unlisted subsystems show both raw numbers, e.g. sub 30 code 2 gives "SubSys:30 ECode:2".
    default:
        return QStringLiteral("SubSys:") + QString::number(sub) + QStringLiteral(" ECode:")
               + QString::number(code);
    }
}

QString copterEventText(quint32 id)
{
    // Entry i is event id i + 7; null entries mark ids that have no name.
    static const char *const events[] = {
        "AP-State", "System time set", "Init simple bearing", "Armed", "Disarmed", nullptr,
        nullptr, nullptr, "Auto-Armed", "Takeoff", "Land Complete Maybe", "Land Complete",
        "Lost GPS", nullptr, "Flip Start", "Flip End", nullptr, nullptr, "Home Set",
        "Simple Mode ON", "Simple Mode OFF", "Not Landed", "SuperSimple Mode ON",
        "Autotune Initialized", "Autotune Off", "Autotune Restart", "Autotune Success",
        "Autotune Failed", "Autotune Reached Limit", "Autotune Pilot Testing",
        "Autotune Saved Gains", "Save Trim", "Save/Add WP", "WP Clear Mission RTL",
        "Fence enable", "Fence disable", "Acro Trainer disabled", "Acro Trainer leveling",
        "Acro Trainer limited", "EPM grab", "EPM realease", "EPM neutral",
        "Parachute disabled", "Parachute enabled", "Parachute released",
        "Landing gear delpoyed", "Landing gear retracted", "Motor emergency stop",
        "Motor emergency stop clear", "Motor interlock disabled", "Motor interlock enabled",
        "Motor runup complete", "Motor speed below critical", "EKF alt reset",
        "Land cancelled by pilot", "EKF yaw reset", "Avoidance ADSB enable",
        "Avoidance ADSB disable", "Avoidance proximity enable", "Avoidance proximity disable",
        "Primary GPS changed", "Winch relaxed", "Winch length control", "Winch rate control"};
    // Ties the table length to the id range, so adding or removing an entry stops the build until
    // the range in the check below is changed to match.
    static_assert(sizeof(events) / sizeof(events[0]) == 64, "event ids 7 to 70");
    // Null entries and ids outside 7 to 70 give "Unknown Event: " plus the number, e.g. id 12 (a
    // null slot) or id 3.
    if (id >= 7 && id <= 70 && events[id - 7])
        return QString::fromLatin1(events[id - 7]);
    return QStringLiteral("Unknown Event: ") + QString::number(id);
}

} // namespace

QString CopterMessageFormatter::format(const QSharedPointer<MessageBase> &record)
{
    if (record.isNull()) {
        qDebug() << "CopterMessageFormatter::format() called with nullpointer";
        return unknownType;
    }
    // Dispatch is on the label, and dynamicCast then confirms the class; a failed cast falls
    // through to describe.
    const QString type = record->recordType();
    if (type == ErrorMessage::typeLabel) {
        if (auto err = record.dynamicCast<ErrorMessage>())
            return copterErrorText(*err);
    } else if (type == ModeMessage::typeLabel) {
        if (auto mode = record.dynamicCast<ModeMessage>()) {
            QString text = copterModeName(mode->mode());
            // The reason goes on a second line, and only when it is nonzero, e.g. a mode with
            // reason 1 ends with "\nby radio".
            if (mode->reason() != 0)
                text += QStringLiteral("\nby ") + copterReason(mode->reason());
            return text;
        }
    } else if (type == EventMessage::typeLabel) {
        if (auto ev = record.dynamicCast<EventMessage>())
            return copterEventText(ev->eventId());
    }
    return record->describe();
}

QString PlaneMessageFormatter::format(const QSharedPointer<MessageBase> &record)
{
    // The last argument only prefixes the debug message printed for a null record.
    return modeText(VehicleModes::Kind::Plane, record, "PlaneMessageFormatter::format()");
}

QString RoverMessageFormatter::format(const QSharedPointer<MessageBase> &record)
{
    return modeText(VehicleModes::Kind::Rover, record, "RoverMessageFormatter::format()");
}

QString SubMessageFormatter::format(const QSharedPointer<MessageBase> &record)
{
    return modeText(VehicleModes::Kind::Sub, record, "SubMessageFormatter::format()");
}

// Unknown, and any kind without a case, reaches the final return below.
QString MessageFormatter::format(int mavType, const QSharedPointer<MessageBase> &record)
{
    switch (VehicleModes::kindOfMavType(mavType)) {
    case VehicleModes::Kind::Copter: return CopterMessageFormatter::format(record);
    case VehicleModes::Kind::Plane: return PlaneMessageFormatter::format(record);
    case VehicleModes::Kind::Rover: return RoverMessageFormatter::format(record);
    case VehicleModes::Kind::Sub: return SubMessageFormatter::format(record);
    case VehicleModes::Kind::Unknown: break;
    }
    // Here a null record yields unknownType without the debug message the per-kind formatters
    // print.
    return record.isNull() ? unknownType : record->describe();
}
