#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <skyhold/mavlink.h>

class MySerialPort;

// The link sits below the subsystems it has to reach (vehicle files, the
// mission altitude store, the vehicle type, the key channel, ...). Each of
// those calls goes through one of these hooks, which the composition root
// installs; an empty hook is simply not called, so the link works on its own.
struct LinkHooks
{
    // Runs at the end of the link manager's construction, once getInstance()
    // already returns it: the place for connections to upper objects.
    std::function<void(MySerialPort *)> linkManagerCreated;

    // Vehicle files over MAVLink FTP.
    std::function<void(const QString &path)> listDirectory;
    std::function<QStringList()> listEntries;
    std::function<void(const QString &path)> createDirectory;
    std::function<void(const mavlink_message_t &)> fileTransferMessage;

    // Mission altitude store, opened on every connection.
    std::function<void()> openMissionAltitudeStore;

    // Vehicle type: derived after a parameter download; read as text.
    std::function<void()> deriveVehicleType;
    std::function<QString()> vehicleType;

    // Vehicle key and signature channel.
    std::function<void()> recalculateChecksum;
    std::function<void()> requestDroneId;

    // Reboot after a parameter reset (sensor calibration controller).
    std::function<void()> rebootVehicle;

    // Radio: the channel numbers (from 1) mapped to throttle, roll, pitch, yaw,
    // and the gimbal settings' copy of the channel values.
    std::function<int()> throttleChannel;
    std::function<int()> rollChannel;
    std::function<int()> pitchChannel;
    std::function<int()> yawChannel;
    std::function<void(int index, uint16_t value)> gimbalChannelValue;

    static LinkHooks &instance();
};
