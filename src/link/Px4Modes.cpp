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
};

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
    default: return nullptr;
    }
}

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
    default: return nullptr;
    }
}

} // namespace

QString name(uint32_t customMode)
{
    const auto main = uint8_t((customMode >> 16) & 0xFF);
    const auto sub = uint8_t((customMode >> 24) & 0xFF);
    // Outside AUTO the sub mode says nothing (PX4 leaves it 0).
    const char *key = main == Auto ? autoModeKey(sub) : mainModeKey(main);
    if (!key)
        return QString();
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

} // namespace Px4Modes
