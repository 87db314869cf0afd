#include "CommandEffects.h"

#include "CommandSender.h"
#include "LinkConstants.h"
#include "LocalStrings.h"
#include "UIUpdater.h"

#include <skyhold/mavlink.h>

#include <cmath>

namespace {

QString local(const char *key)
{
    return LocalStrings::getInstance()->getLocalTextValue(QString::fromLatin1(key));
}

QString modeName(uint32_t customMode)
{
    return UIUpdater::getInstance()->modeName(int(customMode));
}

// A command sent with its number as the vehicle type chose it (the VTOL
// take-off and landing) keeps that number, offset included.
bool is(int command, uint16_t standard)
{
    return command == standard || command == LinkConstants::wireCommand(standard);
}

bool flies(const EffectWatch::Reports &r, const QList<const char *> &names)
{
    if (!r.heartbeat)
        return false;
    const QString name = modeName(r.customMode);
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// A return flown the vehicle's own way: a quadplane returns in QRTL when its
// Q_RTL_MODE says so, a copter may take SMART_RTL for RTL. Each name is only
// in the mode list of the vehicle that has it.
const QList<const char *> &returnModes()
{
    static const QList<const char *> names {"RTL", "QRTL", "SMART_RTL"};
    return names;
}

// Words that a vehicle "stays in" a mode hold while it flies that mode.
bool staysInMode(const EffectWatch::Reports &said, const EffectWatch::Reports &now)
{
    return now.heartbeat && now.customMode == said.customMode;
}

// The effect is a mode among `names`: the words name the command and the
// mode the heartbeats still show.
EffectWatch::Effect modeEffect(int command, const QString &asked,
                               const QList<const char *> &list, bool orDisarmed)
{
    EffectWatch::Effect e;
    e.command = command;
    e.shown = [list, orDisarmed](const EffectWatch::Reports &r) {
        return (orDisarmed && r.heartbeat && !r.armed()) || flies(r, list);
    };
    e.words = [asked](const EffectWatch::Reports &r) {
        return r.heartbeat ? local("modeAcceptedNotShown").arg(asked, modeName(r.customMode))
                           : QString();
    };
    e.stillTrue = staysInMode;
    e.movedWords = [asked](const EffectWatch::Reports &r) {
        return r.heartbeat ? local("modeAcceptedWentElsewhere").arg(asked, modeName(r.customMode))
                           : QString();
    };
    return e;
}

QString degrees(float value)
{
    return QString::number(double(value), 'f', 0);
}

// The pump's output while it sprays, as the flight view's spray marks read it.
bool spraying(uint16_t servo9)
{
    return servo9 >= 1101 && servo9 <= 1899;
}

} // namespace

namespace CommandEffects {

EffectWatch::Effect ofMode(uint32_t customMode)
{
    EffectWatch::Effect e;
    e.command = CommandSender::kSetMode;
    // A return asked is shown by any return the vehicle flies.
    const bool isReturn = modeName(customMode) == QLatin1String("RTL");
    e.shown = [customMode, isReturn](const EffectWatch::Reports &r) {
        return r.heartbeat
               && (r.customMode == customMode || (isReturn && flies(r, returnModes())));
    };
    e.words = [customMode](const EffectWatch::Reports &r) {
        return r.heartbeat
                   ? local("modeAcceptedNotShown").arg(modeName(customMode), modeName(r.customMode))
                   : QString();
    };
    e.stillTrue = staysInMode;
    e.movedWords = [customMode](const EffectWatch::Reports &r) {
        return r.heartbeat ? local("modeAcceptedWentElsewhere")
                                 .arg(modeName(customMode), modeName(r.customMode))
                           : QString();
    };
    return e;
}

bool of(int command, const std::array<float, 7> &params, const EffectWatch::Reports &now,
        EffectWatch::Effect *effect)
{
    const QString asked = CommandSender::nameAsSent(command, params);
    if (command == MAV_CMD_COMPONENT_ARM_DISARM) {
        const bool arm = params[0] >= 0.5f;
        effect->command = command;
        effect->shown = [arm](const EffectWatch::Reports &r) {
            return r.heartbeat && r.armed() == arm;
        };
        effect->words = [asked](const EffectWatch::Reports &r) {
            if (!r.heartbeat)
                return QString();
            return local("commandAcceptedStays")
                .arg(asked, local(r.armed() ? "vehicleStateArmed" : "vehicleStateDisarmed"));
        };
        return true;
    }
    if (command == MAV_CMD_NAV_RETURN_TO_LAUNCH) {
        *effect = modeEffect(command, asked, returnModes(), false);
        return true;
    }
    // A landed vehicle disarms: that shows a landing as well as the mode.
    if (is(command, MAV_CMD_NAV_LAND) || is(command, MAV_CMD_NAV_VTOL_LAND)) {
        *effect = modeEffect(command, asked, {"LAND", "QLAND"}, true);
        return true;
    }
    if (is(command, MAV_CMD_NAV_TAKEOFF) || is(command, MAV_CMD_NAV_VTOL_TAKEOFF)) {
        // From the height it stood at (none reported: from the ground).
        const int32_t from = now.position ? now.relativeAltMm : 0;
        effect->command = command;
        effect->evidence = EffectWatch::Evidence::Position;
        effect->slow = true;
        effect->shown = [from](const EffectWatch::Reports &r) {
            return r.position && r.relativeAltMm >= from + kTakeoffClimbMm;
        };
        effect->words = [asked](const EffectWatch::Reports &r) {
            if (!r.position)
                return QString();
            return local("commandAcceptedStaysAt")
                .arg(asked, QString::number(r.relativeAltMm / 1000.0, 'f', 1));
        };
        return true;
    }
    if (command == MAV_CMD_DO_MOUNT_CONTROL) {
        // Asked in hundredths of a degree.
        const float pitch = params[0] / 100.0f;
        const float yaw = params[2] / 100.0f;
        effect->command = command;
        effect->evidence = EffectWatch::Evidence::Mount;
        effect->slow = true;
        effect->shown = [pitch, yaw](const EffectWatch::Reports &r) {
            return r.mount && std::fabs(r.mountPitch - pitch) <= kMountToleranceDeg
                   && std::fabs(std::remainder(r.mountYaw - yaw, 360.0f)) <= kMountToleranceDeg;
        };
        effect->words = [pitch, yaw](const EffectWatch::Reports &r) {
            if (!r.mount)
                return QString();
            return local("gimbalAcceptedNotShown")
                .arg(degrees(pitch), degrees(yaw), degrees(r.mountPitch), degrees(r.mountYaw));
        };
        return true;
    }
    if (command == MAV_CMD_DO_SPRAYER) {
        const bool on = params[0] >= 0.5f;
        effect->command = command;
        effect->evidence = EffectWatch::Evidence::ServoOutputs;
        effect->shown = [on](const EffectWatch::Reports &r) {
            return r.servoOutputs && r.servo9Known && spraying(r.servo9) == on;
        };
        // An output the frames do not carry gives nothing to judge by.
        effect->words = [on](const EffectWatch::Reports &r) {
            if (!r.servoOutputs || !r.servo9Known)
                return QString();
            return local("sprayerAcceptedNotShown")
                .arg(local(on ? "vehicleStateOn" : "vehicleStateOff"),
                     local(spraying(r.servo9) ? "vehicleStateOn" : "vehicleStateOff"));
        };
        return true;
    }
    return false;
}

} // namespace CommandEffects
