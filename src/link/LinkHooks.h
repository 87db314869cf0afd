#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

#include <skyhold/mavlink.h>

class MySerialPort;

// The link sits below the subsystems it has to reach (vehicle files, the
// mission altitude store, the vehicle type, the key channel, ...). Each of
// those calls goes through one of these hooks, which the composition root
// installs; an empty hook is simply not called, so the link works on its own.
// The one exception is a safeguard: without the write judgement
// (judgeCommand) what it would judge is refused, never sent.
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

    // Vehicle type: derived after a parameter download; read as text;
    // forgotten when a link opens, as the link may lead to another vehicle.
    std::function<void()> deriveVehicleType;
    std::function<QString()> vehicleType;
    std::function<void()> resetVehicleType;
    // A link closed: the vehicle state the other subsystems hold (battery
    // rows, obstacle markers, gimbal orientation, radio copies, flight
    // figures, external sensors) returns to its empty state.
    std::function<void()> forgetVehicleState;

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

    // Radio channel values for the calibration controller (copy, then its
    // channel map re-read), its live values, and the flight-mode channel.
    std::function<void(const uint16_t values[18])> rcChannelsForCalibration;
    std::function<void(const uint16_t values[18])> rcChannelsLive;
    std::function<void(const int values[8])> flightModeChannels;

    // Batteries: the SYS_STATUS voltage (mV), one BATTERY_STATUS row and one
    // SMART_BATTERY_INFO row of the battery list.
    std::function<void(double millivolts)> systemVoltage;
    std::function<void(uint8_t id, const QList<uint> &cells, double sum, double current,
                       double temperature)>
        batteryStatus;
    std::function<void(uint8_t id, int cycleCount, int soc, int soh, int minVoltage, int dod,
                       int cellsInSeries)>
        batteryInfo;

    // Payload: an obstacle sector reading and the gimbal's orientation.
    std::function<void(double orientation, double distance)> obstacle;
    std::function<void(const mavlink_message_t &)> gimbalOrientation;

    // Drone identity from the vehicle's board line.
    std::function<int()> oemFlag;
    std::function<void(const QString &droneId)> droneIdFromBoard;
    // Vehicle type from a status text naming the firmware or frame.
    std::function<void(const QString &text)> vehicleTypeFromText;

    // Warnings: a notification row for the current drone, and its name.
    std::function<void(const QString &droneId, const QString &droneName, const QString &text)>
        warningNotification;
    std::function<QString()> currentDroneName;
    // A change the vehicle made of its own state (armed, disarmed, a mode:
    // VehicleRecord), in words: a "Flight" row under the drone its proof
    // names. Not installed, the record keeps no state of any vehicle.
    std::function<void(const QString &text)> vehicleEvent;
    // An end of a vehicle the link manager said in words with no link open
    // to end (a vehicle that never came back from its reboot): a "Flight"
    // row under the drone id it was ("" none).
    std::function<void(const QString &droneId, const QString &text)> linkEndRow;
    // The link learned its drone id: the rows it wrote under `held` (none,
    // or a banner's stand-in) now carry `learned`.
    std::function<void(const QString &held, const QString &learned)> droneIdLearned;

    // The write judgement, with the operator's consents (the parameters
    // library): whether a command that stops or restarts the vehicle
    // (CommandSender::restarts), named `what`, may leave now. Empty when it
    // may; otherwise the words of its refusal. `take`: it leaves now, and
    // the consent it leaves with is used up. Not installed, every such
    // command is refused: nothing leaves unjudged.
    std::function<QString(int command, const std::array<float, 7> &params, const QString &what,
                          bool take)>
        judgeCommand;

    // Names of the hooks nobody installed; the start-up suite wants none.
    QStringList missing() const;

    static LinkHooks &instance();
};
