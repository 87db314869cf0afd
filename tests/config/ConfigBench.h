#pragma once

// What the configuration window, dashboard and wizard suites need beyond the
// root window: the station prepared as main leaves it (a working folder of
// its own, the probe pointed at a closed local port), a simulated vehicle on
// TCP with a chosen parameter set, a record of what the vehicle was asked to
// set, the addresses handed to the system browser and the clipboard. QML
// reaches it as the context property "bench".

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>

#include <memory>

#include "WalkShare.h"

class SimVehicle;

class ConfigBench : public QObject
{
    Q_OBJECT
public:
    explicit ConfigBench(QObject *parent = nullptr);
    ~ConfigBench() override;

    void prepare();
    // Before each test document: the theme, the page index and the download
    // counter on the singletons of the new engine.
    void engineStarted();

    Q_INVOKABLE bool hasTestData() const;
    // A vehicle with the named file of the test data's params folder, or
    // with the given (name, value) pairs; the station connects to it over
    // TCP. False when the vehicle could not start.
    Q_INVOKABLE bool connectToFile(const QString &fileName);
    Q_INVOKABLE bool connectToParams(const QVariantList &nameValuePairs);
    // That vehicle listening on TCP, for the operator to connect to: its
    // port (0 when it could not start).
    Q_INVOKABLE int listenWithParams(const QVariantList &nameValuePairs);
    // The same, after the operator closed the link: the vehicle that was on
    // it goes, and the link is left as the operator left it (no second
    // close of the station's own).
    Q_INVOKABLE int listenNextWithParams(const QVariantList &nameValuePairs);
    // The same over UDP: the vehicle sends to the station's listening port
    // (stationPort, see freeUdpPort) once the operator connects there. `next`
    // as listenNextWithParams (the operator closed the link). The vehicle's
    // own port (0 when it could not start).
    Q_INVOKABLE int listenUdpWithParams(const QVariantList &nameValuePairs, int stationPort, bool next);
    // The (name, value) pairs of the named file of the test data's params
    // folder (empty when it is not there).
    Q_INVOKABLE QVariantList paramsOfFile(const QString &fileName) const;
    // A UDP port nobody holds on this machine now.
    Q_INVOKABLE int freeUdpPort() const;
    // Another vehicle answers on the same open link: another uid, of the
    // kind the banner names (setNextBanner), with these parameters and the
    // id of setNextDroneId (its command channel keeps answering).
    Q_INVOKABLE void swapVehicleTo(const QVariantList &nameValuePairs);
    // A PX4 vehicle with these parameters besides its own, listening on
    // TCP for the operator: its port (0 when it could not start). `next`:
    // after the operator closed the link, as listenNextWithParams.
    Q_INVOKABLE int listenPx4WithParams(const QVariantList &nameValuePairs, bool next);
    // The PX4 quadrotor of `skyhold-simvehicle --px4` (SYS_AUTOSTART 4001).
    Q_INVOKABLE bool connectToPx4();
    // The PX4 vehicle with these parameters besides its own ([name, value]
    // pairs, REAL32).
    Q_INVOKABLE bool connectToPx4With(const QVariantList &nameValuePairs);
    Q_INVOKABLE void disconnectVehicle();
    // Completed parameter downloads since the last connect.
    Q_INVOKABLE int downloads() const { return m_downloads; }
    // What the station and the vehicle did of the connection so far, for a
    // wait that ran out to say where it stopped.
    Q_INVOKABLE QString linkReport() const;
    // PARAM_SETs the vehicle received whose name starts with the prefix, in
    // order, as {name, value}.
    Q_INVOKABLE QVariantList paramSets(const QString &prefix) const;
    // The names the vehicle was asked to read (PARAM_REQUEST_READ by name).
    Q_INVOKABLE QStringList paramReads() const;
    Q_INVOKABLE double vehicleValue(const QString &name) const;
    // The vehicle's own value changes (it answers the next read with it).
    Q_INVOKABLE void setVehicleValue(const QString &name, double value);
    // The vehicle's own value changes and it says so unasked, as after
    // another station's write; true once the station handled the value.
    Q_INVOKABLE bool reportVehicleValue(const QString &name, double value);
    // The vehicle takes no PARAM_SET from now on and echoes none.
    Q_INVOKABLE void ignoreWrites();
    // How long a page waits for the vehicle's echo of its writes, for the
    // pages made from now on (ParamConfirmation's default).
    Q_INVOKABLE void setEchoWaitMs(int ms);
    Q_INVOKABLE void sendStatusText(const QString &text);
    // An AUTOPILOT_VERSION of the vehicle, unasked, naming this version.
    Q_INVOKABLE void sendAutopilotVersion(int major, int minor, int patch);
    // SYS_STATUS with the remaining charge (-1: unknown) and voltage in mV;
    // BATTERY_STATUS with the current in cA.
    Q_INVOKABLE void sendBattery(int remaining, int millivolts, int centiamperes);
    // RC_CHANNELS with channels 1 to 8; true once the station handled it.
    Q_INVOKABLE bool sendChannels(const QVariantList &pwm);
    // The receiver of `scripts/run.sh --sim`: every stick swept to its ends
    // and back each second, a frame every 100 ms.
    Q_INVOKABLE void playRadioSweep(int channels);
    // A receiver whose sticks stand still at these values (channels 1 on),
    // a frame every 100 ms while the vehicle lives.
    Q_INVOKABLE void playRadioAt(const QVariantList &pwm);
    // Status texts the next vehicle sends before its parameter list.
    Q_INVOKABLE void setNextBanner(const QStringList &texts) { m_nextBanner = texts; }
    // The next vehicle answers the command channel's id request with this
    // id (none: it has no command channel, as before).
    Q_INVOKABLE void setNextDroneId(const QString &id) { m_nextDroneId = id; }
    // The next vehicle holds this many onboard logs (a few kB each, an hour
    // apart).
    Q_INVOKABLE void setNextLogs(int count) { m_nextLogs = count; }
    // The next vehicle's id (setNextDroneId) comes only with sendDroneId(),
    // not as the answer to the request (from then on it answers that too).
    Q_INVOKABLE void holdNextDroneId() { m_holdDroneId = true; }
    // The flight mode (custom mode) the vehicle's next heartbeats name.
    Q_INVOKABLE void setVehicleMode(int mode);
    // The safety-armed bit of the vehicle's next heartbeats.
    Q_INVOKABLE void setVehicleArmed(bool armed);
    Q_INVOKABLE void sendDroneId();
    // The next vehicle sends only the first `sent` of its parameters to the
    // list request and answers no read: the download stalls part way.
    Q_INVOKABLE void setNextParamStall(int sent) { m_nextStall = sent; }
    // The notification store's rows, newest first, as "drone id|text".
    Q_INVOKABLE QStringList notificationRows() const;
    // The stored rows of this text (folded repeats "text (xN)" included),
    // oldest first, as "arrival time|text".
    Q_INVOKABLE QStringList storedRowsOf(const QString &text) const;
    // The station's wall clock stands at this "yyyy-MM-dd hh:mm:ss" (the
    // notification store's stamps); empty: the system clock again.
    Q_INVOKABLE void setStationClock(const QString &stamp);
    // Every PARAM_VALUE the vehicle sends is lost on the way (false: none).
    Q_INVOKABLE void loseParamValues(bool lost);
    // The vehicle takes a write of the name as the nearest value within
    // [min, max] and echoes that.
    Q_INVOKABLE void clampParam(const QString &name, double min, double max);
    // The vehicle on the link records the word but never answers it.
    Q_INVOKABLE void silenceWord(int word);
    // COMMANDER_COMMANDs of the word the vehicle on the link received.
    Q_INVOKABLE int commanderCommands(int word) const;
    // The station heard a heartbeat of the vehicle on this link.
    Q_INVOKABLE bool vehicleHeard() const;
    // The vehicle drops its end of the link, as a pulled cable: the station
    // finds the link lost by itself.
    Q_INVOKABLE void pullLink();
    // The vehicle stops sending heartbeats (its link stays up): the station
    // finds them lost within a shortened telemetry timeout (a fifth of a
    // second); the next connect has the link's usual timers again.
    Q_INVOKABLE void silenceVehicle();
    // The vehicle sends one last heartbeat and then nothing: it hears the
    // station no more, so answers nothing either.
    Q_INVOKABLE void stopHeartbeats();
    // The vehicle hears the station and beats again, once a second.
    Q_INVOKABLE void resumeHeartbeats();
    // `count` heartbeats at once, beside its own; true once the station
    // handled them all.
    Q_INVOKABLE bool beat(int count);
    // Another vehicle answers on the same link: the heartbeats go on from
    // the same system id, now of a fixed-wing aircraft.
    Q_INVOKABLE void swapVehicle();
    // The vehicle's answers to "who are you" (AUTOPILOT_VERSION) reach the
    // station `ms` late, as a long-range radio's buffer holds them, with
    // the identity of the moment each was asked.
    Q_INVOKABLE void setIdentityAnswerLagMs(int ms);
    // The station asks the vehicle who it is now (as its steady pace
    // does); true once the vehicle received the question.
    Q_INVOKABLE bool askIdentity();
    // The vehicle starts again on the open link with nobody asking: its
    // boot time goes back.
    Q_INVOKABLE void restartVehicleUnasked();
    // A vehicle of another system id than the station serves.
    Q_INVOKABLE bool connectToOtherSystem(int systemId);
    // The station's unit of link time (1000 ms: its timeouts as shipped).
    Q_INVOKABLE void setStationTimeUnit(int ms);
    // Times the station noticed a vehicle gone: its link ended, or its
    // heartbeats lost.
    Q_INVOKABLE int lossesNoticed() const { return m_lossesNoticed; }
    // The station asks the vehicle on the link for a parameter nobody has;
    // once the vehicle received it, everything the station sent before has
    // arrived too (one stream, in order).
    Q_INVOKABLE int markLink();
    Q_INVOKABLE bool markArrived(int mark) const;
    // Frames the vehicle on the link received that ask it to do or change
    // something (commands, writes, mode, missions, files, logs), as
    // "NAME id[:detail]" in order.
    Q_INVOKABLE QStringList actingFrames() const;
    // Every message box, Popup and Dialog the station's QML declares
    // (BoxScan.h).
    Q_INVOKABLE QVariantList boxesInSource() const;
    // Every chooser the station's QML declares (BoxScan.h).
    Q_INVOKABLE QVariantList combosInSource() const;
    // The station's QML files (relative to qml/, "Safety/Protect.qml") whose
    // source, comments left out, holds any of the texts.
    Q_INVOKABLE QStringList qmlFilesWith(const QStringList &texts) const;
    // The objects under `root` (its own included) of a class or one built on
    // it ("QQuickComboBox", "QQuickText"): what a page made, its popups,
    // loaded parts and repeated rows included.
    Q_INVOKABLE QVariantList objectsOf(QObject *root, const QString &className) const;
    // The connected vehicle holds one onboard log whose data never arrives:
    // a download of it runs until something ends it.
    Q_INVOKABLE void giveStalledOnboardLog();
    // Removes the drone's history and action-log files from the working folder.
    Q_INVOKABLE void forgetDroneFiles(const QString &droneId);

    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE QStringList openedUrls() const { return m_openedUrls; }
    Q_INVOKABLE void clearOpenedUrls() { m_openedUrls.clear(); }

    // Settings file with its defaults (and the probe setting), and keyed values.
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void setKeyedText(const QString &key, const QString &value);
    Q_INVOKABLE void writeSearchHistory(const QString &json);
    Q_INVOKABLE QString readSearchHistory() const;
    Q_INVOKABLE void removeSearchHistory();

    Q_INVOKABLE void applyTheme(bool dark);
    // The screen the window sizes itself to (an empty size: the real one).
    Q_INVOKABLE void setScreenSize(int width, int height);
    // The page paths (as `...qml` in backticks) that the README's "What the
    // station does not do yet" section still names: pages not built yet.
    Q_INVOKABLE QStringList pagesNotBuilt() const;
    // Saves the window's picture under SKYHOLD_SHOT_DIR (nothing without it).
    Q_INVOKABLE void shoot(QObject *window, const QString &name);
    Q_INVOKABLE bool hasShotDir() const { return !qEnvironmentVariable("SKYHOLD_SHOT_DIR").isEmpty(); }
    // The link ends a long walk takes, when CTest shares it out over several
    // runs (SKYHOLD_WALK_ENDS, comma-separated); empty walks them all.
    Q_INVOKABLE QStringList walkEnds() const
    {
        return qEnvironmentVariable("SKYHOLD_WALK_ENDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    // Which share of the walk's boxes this run takes ("k/n": every n-th box
    // from the k-th); all of them when unset.
    Q_INVOKABLE QVariantList walkShare() const
    {
        const walkshare::Share share = walkshare::fromEnvironment();
        return {share.k, share.n};
    }
    Q_INVOKABLE QString shotDir() const { return qEnvironmentVariable("SKYHOLD_SHOT_DIR"); }
    // An end of the station's own on the outcome line, in these words.
    Q_INVOKABLE void showOutcomeEnd(const QString &text);
    // The QML script errors (TypeError, ReferenceError) written to the
    // message output since the last call, which starts the next count.
    Q_INVOKABLE QStringList takeScriptErrors();

public slots:
    void openUrl(const QUrl &url) { m_openedUrls.append(url.toString()); }
    void countDownload() { ++m_downloads; }
    void countLoss() { ++m_lossesNoticed; }

private:
    bool startAndConnect(std::unique_ptr<SimVehicle> sim);
    bool startVehicle(std::unique_ptr<SimVehicle> sim, bool closeLink = true);

    QTemporaryDir m_workDir;
    std::unique_ptr<SimVehicle> m_vehicle;
    QStringList m_openedUrls;
    QStringList m_nextBanner;
    QString m_nextDroneId;
    int m_nextLogs = 0;
    bool m_holdDroneId = false;
    class SimCommander *m_commander = nullptr;
    int m_nextStall = -1;
    int m_downloads = 0;
    int m_lossesNoticed = 0;
    int m_marks = 0;
    quint16 m_nextUdpPeer = 0;
};
