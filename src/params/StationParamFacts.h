#pragma once

#include "ParamMetaData.h"

// The station's own facts for the ArduPilot kinds whose documentation it
// does not ship (a plane, a sub): what each value of the parameters its
// pages show or offer means on that kind, and nothing else (no ranges,
// units or restart flags). A value the table does not list is said as its
// number and never offered.
//
// Two parts:
// - the kind's own lists, written from the firmware's meaning of each value
//   where the kind defines it itself (its failsafe actions, its ground
//   station failsafe, its fence action, its waypoint yaw);
// - the shared libraries' lists (the board orientation, a battery monitor's
//   type, the signal strength source, the compass fit, the GPS, rangefinder
//   and proximity types, a serial port's protocol): the libraries define
//   them once for every ArduPilot vehicle, so they are taken from the
//   shipped documentation, and only where the copter's and the rover's
//   state them alike (a list a vehicle states its own way is not the
//   library's).
namespace StationParamFacts {

enum Kind { Plane, Sub };

// Fills `into` with the kind's facts; `library` is the shipped ArduPilot
// documentation the libraries' lists are read from, `other` another one
// that must state them alike.
void fill(ParamMetaData *into, Kind kind, const ParamMetaData &library, const ParamMetaData &other);

} // namespace StationParamFacts
