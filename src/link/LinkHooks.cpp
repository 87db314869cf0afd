/*
 * Reports which link hooks were left empty and provides the one shared hook table.
 */
#include "LinkHooks.h"

// Every member is a hook: one that is added without its line in missing()
// would go unchecked.
static_assert(sizeof(LinkHooks) == 35 * sizeof(std::function<void()>),
              "a hook was added or removed: update LinkHooks::missing()");

QStringList LinkHooks::missing() const
{
    // Each pair holds a hook's name and whether its std::function holds a callable. A
    // default-constructed, uninstalled hook converts to false.
    const QList<QPair<const char *, bool>> hooks {
        {"linkManagerCreated", bool(linkManagerCreated)},
        {"listDirectory", bool(listDirectory)},
        {"listEntries", bool(listEntries)},
        {"createDirectory", bool(createDirectory)},
        {"fileTransferMessage", bool(fileTransferMessage)},
        {"openMissionAltitudeStore", bool(openMissionAltitudeStore)},
        {"deriveVehicleType", bool(deriveVehicleType)},
        {"vehicleType", bool(vehicleType)},
        {"resetVehicleType", bool(resetVehicleType)},
        {"forgetVehicleState", bool(forgetVehicleState)},
        {"recalculateChecksum", bool(recalculateChecksum)},
        {"requestDroneId", bool(requestDroneId)},
        {"rebootVehicle", bool(rebootVehicle)},
        {"throttleChannel", bool(throttleChannel)},
        {"rollChannel", bool(rollChannel)},
        {"pitchChannel", bool(pitchChannel)},
        {"yawChannel", bool(yawChannel)},
        {"gimbalChannelValue", bool(gimbalChannelValue)},
        {"rcChannelsForCalibration", bool(rcChannelsForCalibration)},
        {"rcChannelsLive", bool(rcChannelsLive)},
        {"flightModeChannels", bool(flightModeChannels)},
        {"systemVoltage", bool(systemVoltage)},
        {"batteryStatus", bool(batteryStatus)},
        {"batteryInfo", bool(batteryInfo)},
        {"obstacle", bool(obstacle)},
        {"gimbalOrientation", bool(gimbalOrientation)},
        {"oemFlag", bool(oemFlag)},
        {"droneIdFromBoard", bool(droneIdFromBoard)},
        {"vehicleTypeFromText", bool(vehicleTypeFromText)},
        {"warningNotification", bool(warningNotification)},
        {"currentDroneName", bool(currentDroneName)},
        {"vehicleEvent", bool(vehicleEvent)},
        {"droneIdLearned", bool(droneIdLearned)},
        {"linkEndRow", bool(linkEndRow)},
        {"judgeCommand", bool(judgeCommand)},
    };
    QStringList names;
    // Names come out in list order. The result is empty when every listed hook is installed.
    for (const auto &hook : hooks)
        if (!hook.second)
            names << QLatin1String(hook.first);
    return names;
}

LinkHooks &LinkHooks::instance()
{
    // A function-local static is built on the first call, and every later call returns the same
    // object, so hooks installed once are seen by every caller.
    static LinkHooks hooks;
    return hooks;
}
