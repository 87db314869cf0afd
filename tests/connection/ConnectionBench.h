#pragma once

// What the connection page's Qt Quick tests need beyond the window: the
// station prepared as main leaves it (a working folder of its own, the
// probe pointed at a closed local port, the Bluetooth fakes, the link mask
// and command offset from the environment), the simulated vehicle over each
// transport, and a look at what the vehicle received and what the station
// holds. QML reaches it as the context property "bench".

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>

#include <memory>

class HttpServer;
class SimCommander;
class SimVehicle;
namespace storefile {
class UseLock;
}

class ConnectionBench : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionBench(QObject *parent = nullptr);
    ~ConnectionBench() override;

    // Before anything touches the link: working folder, settings, fakes.
    void prepare();

    Q_INVOKABLE int linkMask() const;
    Q_INVOKABLE int commandOffset() const;
    Q_INVOKABLE bool hasTestData() const;

    // The simulated vehicle, loaded with the copter defaults (or a few
    // parameters without the test data). One at a time.
    Q_INVOKABLE int startTcpVehicle();
    // Sends to the station's UDP port; from a given local port when fromPort
    // is not 0 (0 returned when that port cannot be had).
    Q_INVOKABLE int startUdpVehicle(int stationPort, int fromPort);
    // The pty's path, listed as the only serial port (or not listed at all,
    // as the system lists no pseudo-terminal).
    Q_INVOKABLE QString startPtyVehicle(bool listed = true);
    // Reachable at the address through the fake Bluetooth channel; the next
    // scan finds it under the name.
    Q_INVOKABLE void startBluetoothVehicle(const QString &address, const QString &name);
    Q_INVOKABLE void stopVehicle();
    // The next vehicle started is the one the simulated vehicle program
    // serves: its few parameters, its firmware banner before the list, its
    // telemetry four times a second; the maker's (its drone id answered on
    // the command channel besides its uid, 0.4 s after the question, as
    // over a radio) or, with "", a stock autopilot (its uid alone). Until
    // stopVehicle().
    Q_INVOKABLE void setProgramVehicle(const QString &droneId);
    // The started vehicle's uid as the station shows it (hex), and the
    // firmware version its banner names ("" none).
    Q_INVOKABLE QString vehicleUid() const;
    Q_INVOKABLE QString vehicleFirmware() const;
    // Both ways lost for `ms` from now (a radio out of range), and whether
    // that is still so.
    Q_INVOKABLE void fadeVehicle(int ms);
    Q_INVOKABLE bool vehicleFading() const;
    // How often the outcome line said that the vehicle is known only by its
    // link, since the bench was prepared.
    Q_INVOKABLE int saidKnownOnlyByLink() const { return m_saidLinkOnly; }
    Q_INVOKABLE int freeUdpPort() const;
    // A local TCP port where nothing listens (one just given up).
    Q_INVOKABLE int closedTcpPort() const;
    // The vehicle loses its next PARAM_VALUE.
    Q_INVOKABLE void dropNextParamValue();
    // The vehicle answers the list request with the first `sent` of `count`
    // parameters and ignores every request for one: the download stalls.
    Q_INVOKABLE void stallDownload(int sent, int count);

    // What the vehicle received and what the station holds.
    Q_INVOKABLE int vehicleParamCount() const;
    Q_INVOKABLE int streamRequests(int streamId) const;
    // Requests of the vehicle's whole list since the last forgetReceived().
    Q_INVOKABLE int listRequests() const;
    Q_INVOKABLE void forgetReceived();
    Q_INVOKABLE bool sawStreamRate(int rate) const;
    // Empty when every parameter of the vehicle is in the station's tables
    // with its value; else the first one that is not.
    Q_INVOKABLE QString missingParameter() const;
    Q_INVOKABLE int stationParamCount() const;
    // Who the station holds on the link: the uid the vehicle answered (hex,
    // "" none) and its own drone id answered ("" none).
    Q_INVOKABLE QString stationUid() const;
    Q_INVOKABLE QString stationAnsweredDroneId() const;

    // The serial settings the page handed over, and the stored disconnection time.
    Q_INVOKABLE QVariantMap serialChoice() const;
    Q_INVOKABLE QVariant storedDisconnectTime() const;
    Q_INVOKABLE bool linkOpen() const;
    // How often the vehicle saw the station close its link (TCP) or let go
    // of the pty, and how many descriptors of this process are open on the
    // file at `path` (the station's own on its pty).
    Q_INVOKABLE int linkClosesSeen() const;
    Q_INVOKABLE int descriptorsOn(const QString &path) const;

    // Bluetooth fakes.
    Q_INVOKABLE void setAdapterPresent(bool present);
    // Devices (name, address pairs) the next scan finds; then it ends
    // (finished), fails (error) or runs on (none).
    Q_INVOKABLE void setScanDevices(const QStringList &namesAndAddresses, const QString &end);
    // A device that refuses the connection.
    Q_INVOKABLE void refuseBluetooth(const QString &address);

    // The dark or light theme for the windows made from now on.
    Q_INVOKABLE void applyTheme(bool dark);
    // Saves a window's picture (for looking at the page by hand).
    Q_INVOKABLE QString shotDir() const;

    // Another program judging the link settings store, stopped there: this
    // process holds its lock alone, and the station waits for it only
    // briefly. False while a window of the station still has the store open.
    Q_INVOKABLE bool holdLinkSettingsStore();
    Q_INVOKABLE void releaseLinkSettingsStore();

private:
    std::unique_ptr<SimVehicle> makeVehicle();

    QTemporaryDir m_workDir;
    std::unique_ptr<SimVehicle> m_vehicle;
    std::unique_ptr<SimCommander> m_commander;
    void sendTelemetry();
    // The cloud the station reaches: this machine, answering every request
    // after a while, as a real service does.
    std::unique_ptr<HttpServer> m_cloud;
    bool m_programVehicle = false;
    int m_saidLinkOnly = 0;
    QString m_nextDroneId;
    QTimer m_telemetry;
    std::unique_ptr<storefile::UseLock> m_storeHolder;
};
