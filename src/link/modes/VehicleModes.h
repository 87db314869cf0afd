#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

// ArduPilot's flight modes, one table per vehicle kind, numbered as the
// firmware numbers them in HEARTBEAT.custom_mode and in its logs' MODE
// records. The fly view, the dashboard, the mode selector and the log window
// all name a mode here, so a number reads the same everywhere, and a number
// the table lacks reads "Mode N" rather than some other mode's name. PX4
// packs its modes differently: see Px4Modes.
namespace VehicleModes {

enum class Kind { Unknown, Copter, Plane, Rover, Sub };

struct Mode
{
    uint32_t number;
    const char *name;
};

// The kind an ArduPilot HEARTBEAT's MAV_TYPE stands for: rotorcraft fly the
// copter firmware, fixed wings and VTOLs the plane firmware, ground rovers
// and boats the rover firmware, submarines the sub firmware.
Kind kindOfMavType(int mavType);
// The kind a firmware banner names ("ArduCopter V4.5.7", "ArduPlane V4.2.3",
// "ArduRover V4.5.7", "APMrover2 V3.5", "ArduSub V4.1.0"); Unknown for any
// other text.
Kind kindOfBanner(const QString &text);
// The kind of a DataFlash VER record's build type (APM_BUILD_*).
Kind kindOfBuildType(int buildType);
// A MAV_TYPE that stands for the kind (the log side keeps a MAV_TYPE).
int mavTypeOf(Kind kind);

// The kind's modes in number order; empty for Unknown.
const QVector<Mode> &modes(Kind kind);
// The mode's name, or an empty string for a number the kind lacks.
QString name(Kind kind, uint32_t number);
// The name, or "Mode N" for a number the kind lacks.
QString shownName(Kind kind, uint32_t number);
// The names by number: position N holds mode N's name, "" where the kind
// has no mode N.
QStringList namesByNumber(Kind kind);

// The word for the kind in QML ("copter", "plane", "rover", "sub"; "" when
// unknown).
QString kindWord(Kind kind);

// The parameters that hold the frame of the kind: a copter's and a rover's
// FRAME_CLASS and FRAME_TYPE, a QuadPlane's Q_FRAME_CLASS and Q_FRAME_TYPE,
// a sub's FRAME_CONFIG (it has no type). Empty where the kind has none.
QString frameClassParam(Kind kind);
QString frameTypeParam(Kind kind);
// The firmware's name of a frame class or type value of the kind, or an
// empty string for a value it does not define.
QString frameClassName(Kind kind, int value);
QString frameTypeName(Kind kind, int value);

} // namespace VehicleModes
