#pragma once

// What the fly view and flight-mode section Qt Quick suites need beyond the
// page: the station prepared as main leaves it, the simulated vehicle on TCP
// (with the run's link mask and command offset) connected with chosen
// parameters, its arm state and mode, and what it received, the speech said
// and the notifications recorded. QML reaches it as the context property
// "bench".

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class SimVehicle;
class SpeechOutput;

class FlyBench : public QObject
{
    Q_OBJECT
public:
    explicit FlyBench(QObject *parent = nullptr);
    ~FlyBench() override;

    void prepare();

    Q_INVOKABLE int commandOffset() const;
    // A vehicle with these parameters (name -> value), the link opened and
    // its download done; false when that did not happen.
    Q_INVOKABLE bool connectVehicle(const QVariantMap &params);
    // The same as a PX4 vehicle (its heartbeat says PX4; it has only these
    // parameters).
    Q_INVOKABLE bool connectPx4Vehicle(const QVariantMap &params);
    Q_INVOKABLE void disconnectVehicle();
    // The station's and the vehicle's state, for a wait that ran out to say
    // where it stopped (made when it ran out).
    Q_INVOKABLE QString linkReport() const;
    // The telemetry timeout ends the vehicle (without its wait) and a
    // vehicle beats again on the open link: the same one or, when `same` is
    // false, another one of another uid. True once the station judged it.
    // "" once the station judged the vehicle back as the test meant it;
    // otherwise what it saw when the wait ran out.
    Q_INVOKABLE QString returnAfterTelemetryLoss(bool same);
    // The vehicle's own value changes and it says so unasked, as after
    // another station's write; true once the station handled the value.
    Q_INVOKABLE bool reportVehicleValue(const QString &name, double value);
    // The vehicle's state, told by one heartbeat.
    Q_INVOKABLE void sendHeartbeat(int baseMode, int customMode);
    Q_INVOKABLE int vehicleCustomMode() const;
    Q_INVOKABLE bool vehicleArmed() const;
    // The result the vehicle answers every command with (0: accepted).
    Q_INVOKABLE void setCommandResult(int result);
    // The vehicle refuses to arm, naming `reason` in a status text before
    // its answer or after it; an empty reason arms again.
    Q_INVOKABLE void refuseArming(const QString &reason, bool reasonAfterAnswer, int reasonComponent = 0);
    // The vehicle takes no PARAM_SET from now on and echoes none.
    Q_INVOKABLE void ignoreWrites();
    // How long the pages made from now on wait for the vehicle's echoes.
    Q_INVOKABLE void setEchoWaitMs(int ms);
    // How long an accepted mode change may go unseen in the heartbeats.
    Q_INVOKABLE void setModeWaitMs(int ms);
    // The vehicle answers no SET_MODE (on), or answers them again (off).
    Q_INVOKABLE void ignoreModeChanges(bool on);
    // The vehicle answers SET_MODE but stays in its mode (on), or flies
    // the mode it accepted (off).
    Q_INVOKABLE void keepModeOnSetMode(bool on);
    // The vehicle beats on its own every `ms` in its state; 0: it beats only
    // when a case says.
    Q_INVOKABLE void beatEvery(int ms);
    // How long the vehicle may be unheard before it is silent; 0: the
    // station's own gap again.
    Q_INVOKABLE void setSilenceMs(int ms);
    // A second vehicle takes system id 1 too (on), or leaves it (off); true
    // once the station judged it shared, or one vehicle again and proven.
    Q_INVOKABLE bool shareSystemId(bool on);
    // One RC_CHANNELS with these first channels (the rest 0), handled.
    Q_INVOKABLE bool sendChannels(const QVariantList &pwm);
    Q_INVOKABLE void setVehicleType(const QString &type);
    // The vehicle stands here (relative altitude in mm above home) and says
    // so with GPS_RAW_INT and GLOBAL_POSITION_INT; true once handled.
    Q_INVOKABLE bool moveVehicle(double lat, double lon, int relativeAltMm);
    // The operations clock held at now, moved on by whole seconds, and
    // given back to the system.
    Q_INVOKABLE void holdClock();
    Q_INVOKABLE void advanceClock(int seconds);
    Q_INVOKABLE void releaseClock();
    // The operator's distance unit ("Meters" or "Feets"), as read from the
    // settings file.
    Q_INVOKABLE void setDistanceUnit(const QString &unit);
    // The same unit written to the settings file only, as the settings page
    // leaves it: whoever shows distances reads it from there.
    Q_INVOKABLE void writeDistanceUnit(const QString &unit);

    // What the vehicle received since the last clear (heartbeats aside):
    // {msgId, command, param1, customMode, baseMode, name, value} each.
    Q_INVOKABLE QVariantList received() const;
    Q_INVOKABLE void clearReceived();
    // Everything the station wrote has reached the vehicle.
    Q_INVOKABLE bool drain();

    Q_INVOKABLE QStringList said() const;
    Q_INVOKABLE void clearSaid();
    // Texts of the notification rows of a kind.
    Q_INVOKABLE QStringList notifications(const QString &kind) const;

    Q_INVOKABLE void applyTheme(bool dark);
    Q_INVOKABLE QString shotDir() const;

private:
    QTemporaryDir m_workDir;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<SimVehicle> m_vehicle;
    QStringList *m_said = nullptr;
    QDateTime m_clock;
    int m_stationGapMs = 0;
    QTimer m_beat;
};
