#include "CloudHooks.h"

// Every member is a hook: one that is added without its line in missing()
// would go unchecked.
static_assert(sizeof(CloudHooks) == 5 * sizeof(std::function<void()>),
              "a hook was added or removed: update CloudHooks::missing()");

QStringList CloudHooks::missing() const
{
    QStringList names;
    if (!notificationStore)
        names << QStringLiteral("notificationStore");
    if (!announcedVersion)
        names << QStringLiteral("announcedVersion");
    if (!uploadVehicleFile)
        names << QStringLiteral("uploadVehicleFile");
    if (!vehicleFileNames)
        names << QStringLiteral("vehicleFileNames");
    if (!updateTrackingFile)
        names << QStringLiteral("updateTrackingFile");
    return names;
}

CloudHooks &CloudHooks::instance()
{
    static CloudHooks hooks;
    return hooks;
}
