#pragma once

// What the sensor pages' Qt Quick tests need: the station prepared as main
// leaves it, the simulated vehicle over TCP with the run's mask and offset
// and its calibration scripts, a lock-step clock for a dialog's station
// compass calibration, and a look at what the vehicle received. QML reaches
// it as the context property "bench".

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class LockstepClock;
class SimVehicle;

class SensorBench : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString rawSensorRatesText READ rawSensorRatesText)
public:
    explicit SensorBench(QObject *parent = nullptr);
    ~SensorBench() override;

    void prepare();

    // A vehicle with two compasses, connected and with its parameters in
    // the station's tables.
    Q_INVOKABLE bool startVehicle();
    Q_INVOKABLE void stopVehicle();
    // The accelerometer texts the vehicle sends: one group at the start, the
    // next at each Next (groups are lists of texts).
    Q_INVOKABLE void setAccelScript(const QVariantList &groups);
    Q_INVOKABLE void sendStatusText(const QString &text);
    // The vehicle refuses its own compass calibration and plays six sides.
    Q_INVOKABLE void refuseOnboardCompass();
    // The vehicle answers every other command with this MAV_RESULT.
    Q_INVOKABLE void setCommandResult(int result);
    // The vehicle's own armed bit in its heartbeats, and what the station
    // took from them (1 armed, 0 disarmed, -1 none heard).
    Q_INVOKABLE void setArmed(bool armed);
    Q_INVOKABLE int stationArmedFlag() const;
    // Whatever the station wrote before the call has reached the vehicle.
    Q_INVOKABLE bool drained();
    // The station's tables hold what a vehicle without a compass reports:
    // COMPASS_DEV_ID, COMPASS_DEV_ID2 and COMPASS_DEV_ID3 all 0.
    Q_INVOKABLE void declareNoCompass();
    // The station compass calibration of the dialog's controller runs on a
    // lock-step clock with the vehicle.
    Q_INVOKABLE bool useLockstepClock(QQuickItem *dialog);
    // A shorter wait of the dialog's controller for the vehicle's answer to
    // a cancel.
    Q_INVOKABLE bool shortenCancelWait(QQuickItem *dialog, int cancelMs);
    // Runs the event loop without the pauses of tryCompare (the lock-step
    // clock moves one event-loop turn at a time) until the property is true.
    Q_INVOKABLE bool waitUntilTrue(QObject *object, const QString &property, int timeoutMs);
    // The vehicle drops the link (its end of the TCP connection closes), at
    // once or, on the lock-step clock of a station calibration, when the
    // clock passes `atSeconds`.
    Q_INVOKABLE void loseLink(double atSeconds = 0);
    // The vehicle never sees a PARAM_SET whose name starts with the prefix
    // (as behind a proxy that drops them); an empty prefix: it sees all.
    Q_INVOKABLE void dropParamSets(const QString &prefix);
    // The vehicle refuses every PARAM_SET whose name starts with the prefix:
    // it keeps its value and answers with it. An empty prefix: it takes all.
    Q_INVOKABLE void refuseParamSets(const QString &prefix);
    // How long the pages made from now on wait for the vehicle's echoes (0:
    // the station's own wait).
    Q_INVOKABLE void setEchoWaitMs(int ms);
    // A shorter wait of the dialog's station calibration for the echoes.
    Q_INVOKABLE bool shortenEchoWait(QQuickItem *dialog, int ms);
    // The rates the vehicle was asked for the raw-sensor stream, in order,
    // joined by commas (read by polling).
    QString rawSensorRatesText() const;
    // How long an accepted reboot is expected (the link manager's bound).
    Q_INVOKABLE void setRebootBoundMs(int ms);
    Q_INVOKABLE int commandsReceived(int standardCommand) const;
    // The last value the vehicle received for the parameter (NaN: none).
    Q_INVOKABLE double lastWrite(const QString &name) const;
    // Another station's write: the vehicle holds the new value and says so
    // unasked (PARAM_VALUE); true once the station has handled it.
    Q_INVOKABLE bool otherStationSets(const QString &name, double value);

    Q_INVOKABLE void applyTheme(bool dark);
    // The screen the theme's sizes follow (an empty size: the real one).
    Q_INVOKABLE void setScreen(int width, int height);
    Q_INVOKABLE QString shotDir() const;

private:
    QTemporaryDir m_workDir;
    SimVehicle *m_sim = nullptr;
    std::shared_ptr<LockstepClock> m_clock;
};
