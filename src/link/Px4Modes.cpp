/*
 * Turns a PX4 HEARTBEAT custom_mode into the operator's mode name. name() splits the mode into its
 * main byte (bits 16-23) and sub byte (bits 24-31), then picks a key from one of three tables and
 * reads its text from LocalStrings. shownName() uses that text when there is one, and otherwise
 * shows the mode's numbers.
 */
#include "Px4Modes.h"

#include "LocalStrings.h"

namespace Px4Modes {
namespace {

enum MainMode : uint8_t {
    Manual = 1,
    Altitude = 2,
    Position = 3,
    Auto = 4,
    Acro = 5,
    Offboard = 6,
    Stabilized = 7,
    Rattitude = 8,
    Simple = 9,
    Termination = 10,
};

enum PositionSubMode : uint8_t {
    PositionPlain = 0,
    Orbit = 1,
    PositionSlow = 2,
};

enum AutoSubMode : uint8_t {
    Ready = 1,
    Takeoff = 2,
    Loiter = 3,
    Mission = 4,
    Rtl = 5,
    Land = 6,
    // No sub mode 7: PX4 leaves that number unused.
    FollowTarget = 8,
    PrecLand = 9,
    VtolTakeoff = 10,
};

// Answers nullptr for any number not listed; name() turns that into an empty string.
const char *mainModeKey(uint8_t main)
{
    switch (main) {
    case Manual: return "px4ModeManual";
    case Altitude: return "px4ModeAltitude";
    case Position: return "px4ModePosition";
    case Acro: return "px4ModeAcro";
    case Offboard: return "px4ModeOffboard";
    case Stabilized: return "px4ModeStabilized";
    case Rattitude: return "px4ModeRattitude";
    case Simple: return "px4ModeSimple";
    case Termination: return "px4ModeTermination";
    default: return nullptr;
    }
}

// A sub mode that is 0 or unlisted gives nullptr, so a bare AUTO with no sub mode gets no name.
const char *autoModeKey(uint8_t sub)
{
    switch (sub) {
    case Ready: return "px4ModeReady";
    case Takeoff: return "px4ModeTakeoff";
    case Loiter: return "px4ModeHold";
    case Mission: return "px4ModeMission";
    case Rtl: return "px4ModeReturn";
    case Land: return "px4ModeLand";
    case FollowTarget: return "px4ModeFollowMe";
    case PrecLand: return "px4ModePrecisionLand";
    case VtolTakeoff: return "px4ModeVtolTakeoff";
    default: return nullptr;
    }
}

const char *positionModeKey(uint8_t sub)
{
    switch (sub) {
    case PositionPlain: return "px4ModePosition";
    case Orbit: return "px4ModeOrbit";
    case PositionSlow: return "px4ModePositionSlow";
    default: return nullptr;
    }
}

} // namespace

QString name(uint32_t customMode)
{
    // For customMode 0x03040000, main is 4 (AUTO) and sub is 3 (Loiter), which gives the key
    // px4ModeHold.
    const auto main = uint8_t((customMode >> 16) & 0xFF);
    const auto sub = uint8_t((customMode >> 24) & 0xFF);
    // AUTO and POSITION carry a sub mode; elsewhere it says nothing (PX4
    // leaves it 0).
    const char *key = main == Auto       ? autoModeKey(sub)
                      : main == Position ? positionModeKey(sub)
                                         : mainModeKey(main);
    // The key is missing when the mode is unknown, so no LocalStrings lookup is made.
    if (!key)
        return QString();
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

} // namespace Px4Modes

QString Px4Modes::shownName(uint32_t customMode)
{
    const QString known = name(customMode);
    if (!known.isEmpty())
        return known;
    const uint32_t main = (customMode >> 16) & 0xFF;
    const uint32_t sub = (customMode >> 24) & 0xFF;
    // If name() found nothing, main 11 with sub 0 shows as "Mode 11", and main 3 with sub 3 shows
    // as "Mode 3.3".
    return sub == 0 ? QStringLiteral("Mode %1").arg(main) : QStringLiteral("Mode %1.%2").arg(main).arg(sub);
}
