#pragma once

// What the safety pages' Qt Quick tests need beyond the pages: the station
// prepared as main leaves it, the simulated vehicle on TCP (with the run's
// link mask and command offset) connected with chosen parameters, the
// parameter writes it received, the radio and battery messages it sends,
// and the notifications recorded. QML reaches it as the context property
// "bench".

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include "WalkShare.h"

class SimVehicle;

class SafetyBench : public QObject
{
    Q_OBJECT
public:
    explicit SafetyBench(QObject *parent = nullptr);
    ~SafetyBench() override;

    void prepare();

    // A vehicle with these parameters (name -> value, REAL32; or name ->
    // {value, type} with a MAV_PARAM_TYPE), the link opened and its download
    // done; false when that did not happen.
    // Which share of the walk's rows this run takes ("k/n": every n-th row
    // from the k-th) when CTest shares it out; all of them when unset.
    Q_INVOKABLE QVariantList walkShare() const
    {
        const walkshare::Share share = walkshare::fromEnvironment();
        return {share.k, share.n};
    }
    Q_INVOKABLE bool connectVehicle(const QVariantMap &params);
    Q_INVOKABLE void disconnectVehicle();
    // Vehicles that, as stock autopilots, ignore a write of a name they do
    // not have: a copter with these parameters, and a PX4 quadrotor with
    // the parameters of `skyhold-simvehicle --px4`.
    Q_INVOKABLE bool connectStrictVehicle(const QVariantMap &params);
    Q_INVOKABLE bool connectPx4Vehicle();
    // A vehicle of a kind ("copter", "rover", "plane", "sub": ArduPilot with
    // that kind's heartbeat type; "px4": a PX4 quadrotor) with these
    // parameters; false for another word or when the link did not open.
    Q_INVOKABLE bool connectKindVehicle(const QString &kind, const QVariantMap &params);
    // What the shipped documentation of a kind ("copter", "rover", "px4")
    // says a value of the name means, read from its file here: the value's
    // label, or the label of the bit (its value: 1, 2, 4...); "" where it
    // says nothing.
    Q_INVOKABLE QString shippedLabel(const QString &kind, const QString &name, double value) const;
    Q_INVOKABLE QString shippedBitLabel(const QString &kind, const QString &name, int bit) const;
    // A copter with these parameters that takes every write and never
    // answers one (no echo), and one that refuses every command.
    Q_INVOKABLE bool connectSilentVehicle(const QVariantMap &params);
    Q_INVOKABLE bool connectRefusingVehicle(const QVariantMap &params);
    // A copter with these parameters that takes a write only halfway: it
    // stores and echoes the middle of its value and the one sent (truncated
    // to a whole number when both are whole), as an autopilot clamps or
    // truncates what it is sent.
    Q_INVOKABLE bool connectClampingVehicle(const QVariantMap &params);
    // A copter with these parameters that takes only half of a radio option
    // move (RCn_OPTION): "refuseSet" / "ignoreSet" keep a non-zero option as
    // it is (answering the held value, or nothing), "refuseClear" /
    // "ignoreClear" the same for a write of 0. Every other write is taken.
    Q_INVOKABLE bool connectHalfMoveVehicle(const QVariantMap &params, const QString &half);
    // Another station changes one of the vehicle's parameters: the vehicle
    // stores it and reports it unasked; true once the station handled it.
    Q_INVOKABLE bool changeParameter(const QString &name, double value);
    // The value the connected vehicle holds now; NaN when it has no such
    // parameter (or there is no vehicle).
    Q_INVOKABLE double vehicleValue(const QString &name) const;
    // The stock copter: the autopilot's own defaults from the shared test
    // data (false, and no vehicle, when that file is not there).
    Q_INVOKABLE bool stockCopterAvailable() const;
    Q_INVOKABLE bool connectStockCopter();
    // The connected vehicle takes no PARAM_SET from now on and echoes none.
    Q_INVOKABLE void ignoreWrites();
    // The connected vehicle answers every command with this MAV_RESULT.
    Q_INVOKABLE void setCommandResult(int result);
    // The vehicle type the station takes the vehicle for ("QuadCopter"), as
    // its firmware banner would set it.
    Q_INVOKABLE void setVehicleType(const QString &type);
    // The vehicle's own armed bit (it refuses a motor test while armed),
    // said in a heartbeat at once.
    Q_INVOKABLE void setArmed(bool armed);
    // The station took the vehicle's heartbeats for armed (1), disarmed (0)
    // or has heard none (-1).
    Q_INVOKABLE int stationArmedFlag() const;
    // How long the pages made from now on wait for the vehicle's echoes.
    Q_INVOKABLE void setEchoWaitMs(int ms);

    // The PARAM_SETs the vehicle received since the last clear, in order:
    // {name, value, type} each. Everything the station wrote is there.
    Q_INVOKABLE QVariantList paramSets();
    // The same without waiting for the station's writes to arrive: for
    // writes after which the station lets the link go (a reboot).
    Q_INVOKABLE QVariantList paramSetsSoFar();
    Q_INVOKABLE void clearReceived();
    // The COMMAND_LONGs it received since the last clear, in order:
    // {command (as standard, the offset taken off), param1 ... param7} each.
    Q_INVOKABLE QVariantList commands();
    // The same without waiting for the station's writes to arrive: for a
    // command after which the station lets the link go (a reboot), polled.
    Q_INVOKABLE QVariantList commandsSoFar();

    // One RC_CHANNELS with these first channels (the rest 0), handled.
    Q_INVOKABLE bool sendChannels(const QVariantList &pwm);
    // One BATTERY_STATUS of battery 1 whose time remaining (the sprayer's
    // flow counter) is this value, stored by the station.
    Q_INVOKABLE bool sendFlowCounter(int value);
    // SMART_BATTERY_INFO and BATTERY_STATUS of smart batteries 0 to
    // count - 1 (the simulated vehicle's batteries), all handled.
    Q_INVOKABLE bool sendSmartBatteries(int count);
    // One BATTERY_STATUS of the battery, handled: the cells given (mV, the
    // other fields as the message marks an absent cell), the current (cA,
    // -1: not measured) and the temperature (cdegC, 32767: unknown); no
    // SMART_BATTERY_INFO.
    Q_INVOKABLE bool sendBatteryStatus(int id, const QVariantList &cellsMv, int currentCentiamps,
                                       int temperatureCentiDegrees);
    // One SYS_STATUS with this battery voltage, handled.
    Q_INVOKABLE bool sendSystemVoltage(int millivolts);

    // Every place the station's QML writes a radio channel's or an output's
    // function, read from the source tree: {file ("qml/..."), what} for each
    // control bound to an RCn_OPTION or SERVOn_FUNCTION (what: the name) and
    // each call of a back-end method that moves an option or an output
    // (what: the method), once per file.
    Q_INVOKABLE QVariantList resourceWritersInSource() const;

    // Every chooser the station's QML declares, read from the source tree:
    // {file ("qml/..."), name (its objectName, else its id), ofVehicle
    // (false where it says it belongs to no vehicle)} for each shared
    // chooser (GenericComboBox) and each of the files' own kinds of it
    // (`component Box: GenericComboBox`).
    Q_INVOKABLE QVariantList choosersInSource() const;

    // Texts of the notification rows of a kind.
    Q_INVOKABLE QStringList notifications(const QString &kind) const;

    // The dark or light theme for the pages made from now on.
    Q_INVOKABLE void applyTheme(bool dark);
    // The screen the theme's sizes follow (an empty size: the real one).
    Q_INVOKABLE void setScreen(int width, int height);
    Q_INVOKABLE QString shotDir() const;

private:
    bool drain();
    bool vehicleReady();

    QTemporaryDir m_workDir;
    SimVehicle *m_vehicle = nullptr;
};
