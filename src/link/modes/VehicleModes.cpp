/*
 * Maps an ArduPilot vehicle to a Kind from one of three answers it gives: a heartbeat's MAV_TYPE,
 * the banner text its firmware opens with, or a build-type number. It also maps a Kind to its
 * flight-mode table and to its frame parameters' names and value names. Every lookup is a linear
 * scan of a small static table chosen by a switch on the Kind, and no state is kept between calls.
 * Kind::Unknown selects empty tables, so its names come back as empty strings, and shownName()
 * falls back to "Mode N".
 */
#include "VehicleModes.h"

#include <QRegularExpression>
#include <QVector>

#include <skyhold/mavlink.h>

namespace VehicleModes {
namespace {

// Names as the operator reads them on the fly view; the numbers are the
// firmware's (ardupilotmega.xml). Modes the current firmware dropped
// (copter POSITION 8 and OF LOITER 10, rover LEARNING 2) are left out: a
// vehicle cannot be sent there and a log that has them reads "Mode N".
const QVector<Mode> kCopter {
    {COPTER_MODE_STABILIZE, "STABILIZE"},     {COPTER_MODE_ACRO, "ACRO"},
    {COPTER_MODE_ALT_HOLD, "ALT HOLD"},       {COPTER_MODE_AUTO, "AUTO"},
    {COPTER_MODE_GUIDED, "GUIDED"},           {COPTER_MODE_LOITER, "LOITER"},
    {COPTER_MODE_RTL, "RTL"},                 {COPTER_MODE_CIRCLE, "CIRCLE"},
    {COPTER_MODE_LAND, "LAND"},               {COPTER_MODE_DRIFT, "DRIFT"},
    {COPTER_MODE_SPORT, "SPORT"},             {COPTER_MODE_FLIP, "FLIP"},
    {COPTER_MODE_AUTOTUNE, "AUTOTUNE"},       {COPTER_MODE_POSHOLD, "POS HOLD"},
    {COPTER_MODE_BRAKE, "BRAKE"},             {COPTER_MODE_THROW, "THROW"},
    {COPTER_MODE_AVOID_ADSB, "AVOID ADSB"},   {COPTER_MODE_GUIDED_NOGPS, "GUIDED NOGPS"},
    {COPTER_MODE_SMART_RTL, "SMART_RTL"},     {COPTER_MODE_FLOWHOLD, "FLOWHOLD"},
    {COPTER_MODE_FOLLOW, "FOLLOW"},           {COPTER_MODE_ZIGZAG, "ZIGZAG"},
    {COPTER_MODE_SYSTEMID, "SYSTEMID"},       {COPTER_MODE_AUTOROTATE, "AUTOROTATE"},
    {COPTER_MODE_AUTO_RTL, "AUTO RTL"},       {COPTER_MODE_TURTLE, "TURTLE"},
};

// Fixed wings and each VTOL type read this table, its Q modes among them.
const QVector<Mode> kPlane {
    {PLANE_MODE_MANUAL, "MANUAL"},           {PLANE_MODE_CIRCLE, "CIRCLE"},
    {PLANE_MODE_STABILIZE, "STABILIZE"},     {PLANE_MODE_TRAINING, "TRAINING"},
    {PLANE_MODE_ACRO, "ACRO"},               {PLANE_MODE_FLY_BY_WIRE_A, "FBW A"},
    {PLANE_MODE_FLY_BY_WIRE_B, "FBW B"},     {PLANE_MODE_CRUISE, "CRUISE"},
    {PLANE_MODE_AUTOTUNE, "AUTOTUNE"},       {PLANE_MODE_AUTO, "AUTO"},
    {PLANE_MODE_RTL, "RTL"},                 {PLANE_MODE_LOITER, "LOITER"},
    {PLANE_MODE_TAKEOFF, "TAKEOFF"},         {PLANE_MODE_AVOID_ADSB, "AVOID_ADSB"},
    {PLANE_MODE_GUIDED, "GUIDED"},           {PLANE_MODE_INITIALIZING, "INITIALISING"},
    {PLANE_MODE_QSTABILIZE, "QSTABILIZE"},   {PLANE_MODE_QHOVER, "QHOVER"},
    {PLANE_MODE_QLOITER, "QLOITER"},         {PLANE_MODE_QLAND, "QLAND"},
    {PLANE_MODE_QRTL, "QRTL"},               {PLANE_MODE_QAUTOTUNE, "QAUTOTUNE"},
    {PLANE_MODE_QACRO, "QACRO"},             {PLANE_MODE_THERMAL, "THERMAL"},
    {PLANE_MODE_LOITER_ALT_QLAND, "LOITER ALT QLAND"}, {PLANE_MODE_AUTOLAND, "AUTOLAND"},
};

// Boats read this table too, since kindOfMavType maps a surface boat to Rover.
const QVector<Mode> kRover {
    {ROVER_MODE_MANUAL, "MANUAL"},     {ROVER_MODE_ACRO, "ACRO"},
    {ROVER_MODE_STEERING, "STEERING"}, {ROVER_MODE_HOLD, "HOLD"},
    {ROVER_MODE_LOITER, "LOITER"},     {ROVER_MODE_FOLLOW, "FOLLOW"},
    {ROVER_MODE_SIMPLE, "SIMPLE"},     {ROVER_MODE_DOCK, "DOCK"},
    {ROVER_MODE_CIRCLE, "CIRCLE"},     {ROVER_MODE_AUTO, "AUTO"},
    {ROVER_MODE_RTL, "RTL"},           {ROVER_MODE_SMART_RTL, "SMART_RTL"},
    {ROVER_MODE_GUIDED, "GUIDED"},     {ROVER_MODE_INITIALIZING, "INITIALISING"},
};

const QVector<Mode> kSub {
    {SUB_MODE_STABILIZE, "STABILIZE"},     {SUB_MODE_ACRO, "ACRO"},
    {SUB_MODE_ALT_HOLD, "ALT HOLD"},       {SUB_MODE_AUTO, "AUTO"},
    {SUB_MODE_GUIDED, "GUIDED"},           {SUB_MODE_CIRCLE, "CIRCLE"},
    {SUB_MODE_SURFACE, "SURFACE"},         {SUB_MODE_POSHOLD, "POS HOLD"},
    {SUB_MODE_MANUAL, "MANUAL"},           {SUB_MODE_MOTORDETECT, "MOTOR DETECT"},
    {SUB_MODE_SURFTRAK, "SURFTRAK"},
};

// This is the table for Kind::Unknown: loops over it run zero times, so every search in it finds
// nothing.
const QVector<Mode> kNone;

} // namespace

Kind kindOfMavType(int mavType)
{
    switch (mavType) {
    // Single-rotor and multi-rotor types and helicopters all map to Copter, and so to kCopter.
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
    case MAV_TYPE_DODECAROTOR:
    case MAV_TYPE_DECAROTOR:
        return Kind::Copter;
    case MAV_TYPE_FIXED_WING:
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
    case MAV_TYPE_VTOL_TILTROTOR:
    case MAV_TYPE_VTOL_FIXEDROTOR:
    case MAV_TYPE_VTOL_TAILSITTER:
    case MAV_TYPE_VTOL_TILTWING:
    case MAV_TYPE_VTOL_RESERVED5:
        return Kind::Plane;
    case MAV_TYPE_GROUND_ROVER:
    case MAV_TYPE_SURFACE_BOAT:
        return Kind::Rover;
    case MAV_TYPE_SUBMARINE:
        return Kind::Sub;
    // Any other type is Unknown, so its modes and frames read as empty.
    default:
        return Kind::Unknown;
    }
}

Kind kindOfBanner(const QString &text)
{
    // The firmware's own name opens its banner, followed by its version.
    static const QRegularExpression banner(
        QStringLiteral("^\\s*(ArduCopter|ArduPlane|ArduRover|APMrover2|ArduSub)\\s+V?\\d"));
    // The match is anchored at the start after optional spaces, and the name must be followed by
    // spaces, an optional V and a digit, so a text that only mentions a firmware name further in
    // is Unknown.
    const QRegularExpressionMatch m = banner.match(text);
    if (!m.hasMatch())
        return Kind::Unknown;
    const QString firmware = m.captured(1);
    if (firmware == QLatin1String("ArduCopter"))
        return Kind::Copter;
    if (firmware == QLatin1String("ArduPlane"))
        return Kind::Plane;
    if (firmware == QLatin1String("ArduSub"))
        return Kind::Sub;
    // The only matches left are ArduRover and APMrover2, and both are Rover.
    return Kind::Rover;
}

Kind kindOfBuildType(int buildType)
{
    // APM_BUILD_Rover 1, APM_BUILD_ArduCopter 2, APM_BUILD_ArduPlane 3,
    // APM_BUILD_ArduSub 7, APM_BUILD_Heli 13.
    switch (buildType) {
    case 1: return Kind::Rover;
    // A heli build is a copter too.
    case 2: case 13: return Kind::Copter;
    case 3: return Kind::Plane;
    case 7: return Kind::Sub;
    // Any other build number is Unknown.
    default: return Kind::Unknown;
    }
}

int mavTypeOf(Kind kind)
{
    switch (kind) {
    case Kind::Copter: return MAV_TYPE_QUADROTOR;
    case Kind::Plane: return MAV_TYPE_FIXED_WING;
    case Kind::Rover: return MAV_TYPE_GROUND_ROVER;
    case Kind::Sub: return MAV_TYPE_SUBMARINE;
    case Kind::Unknown: break;
    }
    // Unknown gives 0, which kindOfMavType maps back to Unknown, just as each other kind's type
    // maps back to its own kind.
    return 0;
}

// This is the table that name(), shownName() and namesByNumber() read; Unknown gets the empty
// kNone.
const QVector<Mode> &modes(Kind kind)
{
    switch (kind) {
    case Kind::Copter: return kCopter;
    case Kind::Plane: return kPlane;
    case Kind::Rover: return kRover;
    case Kind::Sub: return kSub;
    case Kind::Unknown: break;
    }
    return kNone;
}

QString name(Kind kind, uint32_t number)
{
    // The first entry with the number wins; no match gives an empty string, which shownName() then
    // replaces.
    for (const Mode &m : modes(kind))
        if (m.number == number)
            return QString::fromLatin1(m.name);
    return QString();
}

QString shownName(Kind kind, uint32_t number)
{
    const QString known = name(kind, number);
    // Copter 8 is not in the table, so it reads "Mode 8".
    return known.isEmpty() ? QStringLiteral("Mode %1").arg(number) : known;
}

// Unknown gives an empty list.
QStringList namesByNumber(Kind kind)
{
    QStringList names;
    for (const Mode &m : modes(kind)) {
        // Empty strings pad the list so each name lands at its number: after CIRCLE at 7, copter
        // LAND at 9 leaves row 8 empty. This holds only while each table lists its numbers in
        // rising order.
        while (uint32_t(names.size()) < m.number)
            names.append(QString());
        names.append(QString::fromLatin1(m.name));
    }
    return names;
}

// The word is lowercase, and empty for Unknown.
QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Copter: return QStringLiteral("copter");
    case Kind::Plane: return QStringLiteral("plane");
    case Kind::Rover: return QStringLiteral("rover");
    case Kind::Sub: return QStringLiteral("sub");
    case Kind::Unknown: break;
    }
    return QString();
}

namespace {

// A value of a frame parameter and the name shown for it.
struct Named
{
    int value;
    const char *name;
};

// Multicopter frames: a copter's FRAME_CLASS/FRAME_TYPE and a QuadPlane's
// Q_FRAME_CLASS/Q_FRAME_TYPE share the numbering.
const QVector<Named> kCopterClasses {
    {0, "Undefined"}, {1, "Quad"}, {2, "Hexa"}, {3, "Octa"}, {4, "OctaQuad"}, {5, "Y6"},
    {6, "Heli"}, {7, "Tri"}, {8, "SingleCopter"}, {9, "CoaxCopter"}, {10, "BiCopter"},
    {11, "Heli Dual"}, {12, "DodecaHexa"}, {13, "HeliQuad"}, {14, "Deca"},
    {15, "Scripting Matrix"}, {16, "6DoF Scripting"}, {17, "Dynamic Scripting Matrix"},
};
// Values missing here, such as 6 to 9, read as an empty name.
const QVector<Named> kCopterTypes {
    {0, "Plus"}, {1, "X"}, {2, "V"}, {3, "H"}, {4, "V-Tail"}, {5, "A-Tail"}, {10, "Y6B"},
    {11, "Y6F"}, {12, "BetaFlightX"}, {13, "DJIX"}, {14, "ClockwiseX"}, {15, "I"},
    {18, "BetaFlightXReversed"}, {19, "Y4"},
};
// Rover classes are read by FRAME_CLASS, as frameClassParam() names it for a rover.
const QVector<Named> kRoverClasses {{0, "Undefined"}, {1, "Rover"}, {2, "Boat"}, {3, "BalanceBot"}};
const QVector<Named> kRoverTypes {
    {0, "Undefined"}, {1, "Omni3"}, {2, "OmniX"}, {3, "OmniPlus"}, {4, "Omni3Mecanum"},
};
// These are read by FRAME_CONFIG, the class parameter that frameClassParam() names for a sub.
const QVector<Named> kSubConfigs {
    {0, "BlueROV1"}, {1, "Vectored"}, {2, "Vectored 6DOF"}, {3, "Vectored 6DOF 90"},
    {4, "SimpleROV-3"}, {5, "SimpleROV-4"}, {6, "SimpleROV-5"}, {7, "Custom"},
};
const QVector<Named> kNoNames;

// This is a linear search; a value not in the table, or an empty table, gives an empty string.
QString nameIn(const QVector<Named> &table, int value)
{
    for (const Named &n : table)
        if (n.value == value)
            return QString::fromLatin1(n.name);
    return QString();
}

const QVector<Named> &classTable(Kind kind)
{
    switch (kind) {
    // A plane's Q_FRAME_CLASS reads the copter classes through the shared numbering.
    case Kind::Copter: case Kind::Plane: return kCopterClasses;
    case Kind::Rover: return kRoverClasses;
    case Kind::Sub: return kSubConfigs;
    case Kind::Unknown: break;
    }
    return kNoNames;
}

const QVector<Named> &typeTable(Kind kind)
{
    switch (kind) {
    case Kind::Copter: case Kind::Plane: return kCopterTypes;
    case Kind::Rover: return kRoverTypes;
    // A sub has no type table, and frameTypeParam() names no parameter for it either.
    case Kind::Sub: case Kind::Unknown: break;
    }
    return kNoNames;
}

} // namespace

// The result is empty for Unknown, so a caller has no parameter to ask for.
QString frameClassParam(Kind kind)
{
    switch (kind) {
    case Kind::Copter: case Kind::Rover: return QStringLiteral("FRAME_CLASS");
    // This is the QuadPlane's multicopter frame, read with the copter tables.
    case Kind::Plane: return QStringLiteral("Q_FRAME_CLASS");
    case Kind::Sub: return QStringLiteral("FRAME_CONFIG");
    case Kind::Unknown: break;
    }
    return QString();
}

QString frameTypeParam(Kind kind)
{
    switch (kind) {
    case Kind::Copter: case Kind::Rover: return QStringLiteral("FRAME_TYPE");
    case Kind::Plane: return QStringLiteral("Q_FRAME_TYPE");
    case Kind::Sub: case Kind::Unknown: break;
    }
    return QString();
}

// The name is empty when the kind has no table or the value has no name.
QString frameClassName(Kind kind, int value)
{
    return nameIn(classTable(kind), value);
}

QString frameTypeName(Kind kind, int value)
{
    return nameIn(typeTable(kind), value);
}

} // namespace VehicleModes
