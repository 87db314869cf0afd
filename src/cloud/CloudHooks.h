#pragma once

#include <QStringList>

#include <functional>

class QObject;

// The cloud and drone-identity classes sit below the subsystems they name
// (the notification store of the flight operations). Each such call goes
// through one of these hooks, which the composition root installs; an empty
// hook is skipped, so the library works on its own.
struct CloudHooks
{
    // The notification store, created on first use. The command channel
    // keeps it from its construction on, as the store must exist with it.
    std::function<QObject *()> notificationStore;

    // The version name of the newest software the cloud announced (the
    // firmware catalogue); empty before any answer.
    std::function<QString()> announcedVersion;

    // The vehicle file-transfer client: start the upload of one local file
    // into a vehicle folder (false when it did not start; its end comes to
    // RestApiHelper::continueTerrainUpload), and the names of the vehicle's
    // last directory listing.
    std::function<bool(const QString &vehicleFolder, const QString &localPath)> uploadVehicleFile;
    std::function<QStringList()> vehicleFileNames;

    // The parameter history's update pass, which writes the drone's tracking
    // file: run before the exit upload so that the file goes with the log.
    std::function<void()> updateTrackingFile;

    // Names of the hooks nobody installed; the start-up suite wants none.
    QStringList missing() const;

    static CloudHooks &instance();
};
