#pragma once

// What the fly view's payload suite needs beyond the page: the station
// prepared as main leaves it, and the simulated vehicle on TCP (with the
// run's link mask and command offset) with its gimbal (component 154), its
// obstacle sensors and its radio, connected with chosen parameters; what it
// received. QML reaches it as the context property "bench".

#include <QObject>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class SimVehicle;
class SimGimbal;
class SimObstacles;
class SimRadio;

class PayloadBench : public QObject
{
    Q_OBJECT
public:
    explicit PayloadBench(QObject *parent = nullptr);
    ~PayloadBench() override;

    void prepare();

    Q_INVOKABLE int commandOffset() const;
    Q_INVOKABLE bool connectVehicle(const QVariantMap &params);
    // The vehicle answers every command with this MAV_RESULT.
    Q_INVOKABLE void setCommandResult(int result);
    // One DISTANCE_SENSOR, handled.
    Q_INVOKABLE bool sendDistance(int orientation, int centimetres);
    // One RC_CHANNELS of 16 channels, channel n at 1000 + 10 n + offset, handled.
    Q_INVOKABLE bool sendChannels(int offset);
    // How long the vehicle's RC_CHANNELS report an override (0: never).
    Q_INVOKABLE void holdOverrides(int ms);
    // Another station changes one of the vehicle's parameters: the vehicle
    // stores it and reports it unasked; true once the station handled it.
    Q_INVOKABLE bool changeParameter(const QString &name, double value);
    // The simulated gimbal's tilt and pan, degrees.
    Q_INVOKABLE double gimbalPitch() const;
    Q_INVOKABLE double gimbalYaw() const;
    Q_INVOKABLE void setScreen(int width, int height);
    // What the vehicle received since the last clear (heartbeats aside):
    // {msgId, compid, command (standard number), param1, param3, chan9, chan10} each.
    Q_INVOKABLE QVariantList received() const;
    Q_INVOKABLE void clearReceived();
    Q_INVOKABLE bool drain();
    Q_INVOKABLE void applyTheme(bool dark);
    Q_INVOKABLE QString shotDir() const;

private:
    bool settle();

    QTemporaryDir m_workDir;
    std::unique_ptr<SimVehicle> m_vehicle;
    SimObstacles *m_sensors = nullptr;
    SimRadio *m_radio = nullptr;
    SimGimbal *m_gimbal = nullptr;
};
