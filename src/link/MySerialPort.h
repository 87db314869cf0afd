#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <skyhold/mavlink.h>

#include <array>
#include <functional>

#include "ActionProof.h"
#include "EffectWatch.h"
#include "IdentityPace.h"
#include "LinkDroneId.h"
#include "LinkTransport.h"
#include "LoopLateness.h"
#include "OpeningRequests.h"
#include "OutboundSequence.h"
#include "ParamValueCodec.h"
#include "ReceivePacer.h"
#include "RebootReconnect.h"
#include "UnsentFrames.h"
#include "Vehicle.h"
#include "VehicleReturn.h"

class QTimer;
class BluetoothLink;
class UIUpdater;

Q_DECLARE_METATYPE(mavlink_message_t)

// The station's one connection to the vehicle: owns the link of the chosen
// kind, the receive path (unmask, parse, dispatch), the single masked writer
// every MAVLink sender goes through and the connection timers. The vehicle's
// parameters live with the vehicle model (Vehicle::params); the link packs
// and sends the reads they want and keeps the calls the pages use.
class MySerialPort : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPortOpen READ isSerialPortOpen WRITE setIsPortOpen NOTIFY connectionPropertyChanged)
    Q_PROPERTY(QString fmuvProperty READ fmuvProperty WRITE setFmuvProperty NOTIFY firmwareVersionReceived)
    Q_PROPERTY(QString droneIdProperty READ droneIdProperty WRITE setDroneIdProperty NOTIFY droneIdPropertyChanged)
    Q_PROPERTY(QString firmVersion READ firmVersion WRITE setFirmVersion NOTIFY firmwaVerSion)
    // The vehicle's page figures (Vehicle::figures), under the names the
    // pages bind to.
    Q_PROPERTY(float orient READ orient NOTIFY obsDistChanged)
    Q_PROPERTY(float obsDist READ obsDist NOTIFY obsDistChanged)
    Q_PROPERTY(float obsR21FrontDist READ obsR21FrontDist NOTIFY obsDistChanged)
    Q_PROPERTY(float obsR21BackDist READ obsR21BackDist NOTIFY obsDistChanged)
    Q_PROPERTY(float obsAlt READ obsAlt NOTIFY obsRangeFinderMsgChanged)
    Q_PROPERTY(QString serialNumProperty READ serialNumProperty NOTIFY serialNumPropertyChanged)
    Q_PROPERTY(QString namoGPSId READ namoGPSId NOTIFY gpsIdPropertyChanged)
    Q_PROPERTY(int progress READ backupPercentage NOTIFY progressChanged)
    // The autopilot's heartbeat says PX4: the pages made for ArduPilot's
    // parameters and modes then have nothing for it.
    Q_PROPERTY(bool px4Vehicle READ px4Vehicle NOTIFY autopilotKindChanged)
    Q_PROPERTY(int cellSeriesCount READ cellSeriesCount NOTIFY cellCountchanged)
    Q_PROPERTY(QVariantList bmsCellVoltages READ bmsCellVoltages NOTIFY bmsCellVoltagesChanged)
    Q_PROPERTY(double batteryVoltage READ batteryVoltage NOTIFY battVoltagechanged)
    Q_PROPERTY(double batteryTemp READ batteryTemp NOTIFY battTempchanged)
    Q_PROPERTY(double remainCapacity READ remainCapacity NOTIFY remainCapacityChanged)
    Q_PROPERTY(double firmwareInfoVersion READ firmwareInfoVersion NOTIFY remainCapacityChanged)
    Q_PROPERTY(double hardwareVersion READ hardwareVersion NOTIFY remainCapacityChanged)
    Q_PROPERTY(double swVersion READ swVersion NOTIFY remainCapacityChanged)
    Q_PROPERTY(double hwVersion READ hwVersion NOTIFY remainCapacityChanged)
    Q_PROPERTY(QString gps1Id READ gps1Id NOTIFY gpsChanged)
    Q_PROPERTY(QString gps2Id READ gps2Id NOTIFY gpsChanged)
    // The vehicle on the link is in doubt and being asked who it is:
    // nothing else is sent to it meanwhile.
    Q_PROPERTY(bool vehicleIdentifying READ vehicleIdentifying NOTIFY vehicleIdentityChanged)
    // An action that waits longer than a moment for the vehicle's proof of
    // who it is says so ("" while none waits that long).
    Q_PROPERTY(QString proofWaitWords READ proofWaitWords NOTIFY proofWaitWordsChanged)
    // The last frames of a stream of controls (gimbal sliders) were dropped
    // unsent for want of the vehicle's proof ("" once a frame went again).
    Q_PROPERTY(QString streamWords READ streamWords NOTIFY streamWordsChanged)

public:
    enum LinkKind { SerialKind = 0, TcpKind = 1, UdpKind = 2, BluetoothKind = 3 };

    static MySerialPort *getInstance();
    ~MySerialPort() override;

    // Station identity shared by every sender.
    static uint8_t getMavlinkSystemIDValue() { return s_systemId; }
    static QString getMavlinkSystemID() { return QString::number(s_systemId); }
    static uint8_t getMavlinkComponentID() { return 190; }
    static uint8_t getMavlinkChannel() { return 0; }

    // The choice of the next Connect is LinkChoice's: these only set and
    // read it (the network calls for the chosen kind, or for both network
    // kinds while another is chosen) and never touch the open link, which
    // takes the choice at openSerialPort() alone.
    Q_INVOKABLE void setInterFace(int interfaceNum);
    Q_INVOKABLE int getInterFace() const;
    Q_INVOKABLE void setHostAddr(const QString &addr);
    Q_INVOKABLE QString getHostAddr() const;
    // A port outside 1 to 65535 is refused (false) and the port stays as it was.
    Q_INVOKABLE bool setHostPort(int port);
    Q_INVOKABLE int getHostPort() const;
    // The kind of the link opened (or tried) last, whatever is chosen since.
    Q_INVOKABLE int linkKind() const { return m_linkKind; }
    // The link the station holds, for the connection dialog to show: open
    // (the station connected, or its link kept open through a silence of
    // the vehicle), kind, hostAddress, hostPort, portName, baudRate, and
    // whether a vehicle is on it (heard, or fallen silent on it), and
    // whether it fell silent.
    Q_INVOKABLE QVariantMap heldLink() const;

    // A negative rate leaves that stream out of the requests (the vehicle
    // keeps its own rate); 0 stops it; above 255 only the low byte goes out.
    // The raw-sensor stream rate the operator chose (-1: not asked for).
    int rawSensorsStreamRate() const { return m_streamRawSensors; }
    Q_INVOKABLE void setDataStreamRate(int streamRawSensors, int streamRcChannel, int streamPosition,
                                       int streamAttitude, int streamExtendedStatus, int streamExtra3);
    Q_INVOKABLE void setTelemTimeOut(int telemTimeout);
    Q_INVOKABLE int getTelemTimeOut();

    // Parameter download (progress and one-parameter requests).
    Q_INVOKABLE void requestParam(const QString &paramName, int16_t paramIndex);
    // By name alone: index -1 makes the vehicle look the name up.
    Q_INVOKABLE void requestParam(const QString &paramName) { requestParam(paramName, -1); }
    // A page's read of a value it shows: only for a name the vehicle
    // reported on this link (false, nothing sent, for another).
    Q_INVOKABLE bool requestReportedParam(const QString &paramName);
    Q_INVOKABLE double getRequestedParam() const { return params().lastValue(); }
    Q_INVOKABLE void setSerialPortParamFlag(int flag) { m_vehicle.params().setHeardFlag(flag); }
    Q_INVOKABLE int getSerialPortParamFlag() const { return params().heardFlag(); }
    Q_INVOKABLE QString retrieveDroneId() const { return m_vehicle.droneId(); }
    // The drone id the vehicle on the link answered itself, while it is
    // proven the one it was (confirmed, alone on its system id); empty
    // otherwise: what is bound to a drone (a paused wizard run) is bound to
    // this one, never to a stand-in id or one known only before a doubt.
    Q_INVOKABLE QString provenDroneId() const
    {
        return m_connected && m_vehicle.heard() && m_vehicle.confirmed() && !m_vehicle.sharedSystemId()
                   ? m_vehicle.answeredDroneId()
                   : QString();
    }
    // The words of the last link end, as a key of the station's texts: a
    // link that carried a vehicle was lost or closed; "portDisconnected"
    // (not established) only for one that never did.
    Q_INVOKABLE QString linkEndKey() const { return m_linkEndKey; }
    Q_INVOKABLE void resetGps() { m_vehicle.figures().resetGps(); }
    Q_INVOKABLE QString getFirmwareCodeChecksum() const { return m_codeChecksum; }
    Q_INVOKABLE QString getFirmwareDataChecksum() const { return m_dataChecksum; }
    void setFirmwareChecksums(const QString &code, const QString &data)
    {
        m_codeChecksum = code;
        m_dataChecksum = data;
    }

    // The single writer: numbers the frame in the buffer (one counter per
    // sending identity for the whole station, see OutboundSequence), masks it
    // and writes it to the link; the buffer is changed in doing so. Callable
    // from any thread; a write from another thread is handed to the link's
    // thread, numbered there in the order of writing, and reported as
    // accepted.
    qint64 sendMaskedBytes(char *buffer, qint64 length);
    qint64 sendMaskedBytes(QByteArray frame) { return sendMaskedBytes(frame.data(), frame.size()); }
    // The same writer for a frame the station sends on its own, for no
    // press of the operator's (its clock, a request of its own at a link's
    // opening or after writes): proven as any frame, but held or dropped in
    // silence, never named in the operator's words (UnsentFrames).
    qint64 sendOwnBytes(QByteArray frame);

    bool openLink(int mode);
    void closeLink();
    bool isLinkOpen() const;
    QByteArray readLinkBytes();
    void ensureLinkOpen();

    void writeHeartbeat();
    void requestDataStream(int streamId, int rate);
    void requestAllDataStreams();
    void requestAutopilotVersion();
    void requestExtraMessage();

    // Parameter tables (index -> text), read and written by the parameter
    // accessor of the parameter pages.
    int paramIndexOf(const QString &name) const { return params().tables().indexOf(name); }
    QString paramValueText(int index) const { return params().tables().valueText(index); }
    QString paramTypeText(int index) const { return params().tables().typeText(index); }
    QString paramCountText(int index) const { return params().tables().countText(index); }
    QString paramNameText(int index) const { return params().tables().name(index); }
    int paramTableSize() const { return params().tables().size(); }
    // The indexes that hold an entry, in ascending order (a download under
    // way and a write undone leave gaps).
    QList<int> paramIndexes() const { return params().tables().indexes(); }
    // Sets the value text of a held parameter, or appends it with no type
    // (only the vehicle's PARAM_VALUE records a type).
    // Values are the true numbers (a double holds every 32-bit integer).
    // The value counts as nobody's word: a write shows through
    // showParamWrite, the vehicle's answers through its PARAM_VALUE.
    void updateParamValue(const QString &name, double value) { m_vehicle.params().setValue(name, value); }

    // A parameter write went out (PARAM_SET): the tables show its value at
    // once, until the vehicle speaks of the parameter. Every writer of the
    // station comes here (ParamWrite, the parameter list's edit, the file
    // upload, the vibration failsafe), so one rule holds for all: when the
    // wait (paramEchoWaitMs, from the latest send of the name) ends without
    // a PARAM_VALUE of the name, the value goes back to the vehicle's last
    // report, a name the vehicle never reported leaves the tables (and so
    // the list and an export), paramWriteUndone() tells the pages, and the
    // parameter is read back (PARAM_REQUEST_READ by name), whose answer the
    // tables take as any PARAM_VALUE. A PARAM_VALUE of the name ends the
    // wait: the echo confirms the write, any other value is the vehicle's
    // word and replaces it.
    void showParamWrite(const QString &name, double value) { m_vehicle.params().showWrite(name, value); }
    // Ends these names' waits now, as if their time had run out (a page that
    // reports "not confirmed" makes the tables agree with it first).
    void endParamWriteWaits(const QStringList &names) { m_vehicle.params().endWriteWaits(names); }
    bool paramWriteUnconfirmed(const QString &name) const { return params().unconfirmedWrites().contains(name); }
    // A PARAM_SET of the name is held at the writer (for the vehicle's proof
    // of who it is): it has not left, so no echo of it can have come.
    bool paramWriteAtWriter(const QString &name) const;
    // Whether a write of the name awaits the vehicle's word, and the value
    // of its latest send in *sent.
    bool paramWriteAwaited(const QString &name, double *sent) const
    {
        if (!params().unconfirmedWrites().contains(name))
            return false;
        *sent = params().unconfirmedWrites().sent(name);
        return true;
    }
    void setParamEchoWaitMs(int ms) { m_vehicle.params().unconfirmedWrites().setWaitMs(ms); }
    int paramEchoWaitMs() const { return params().unconfirmedWrites().waitMs(); }
    // The value text of the vehicle's last PARAM_VALUE of the name on this
    // link, whatever a write shows meanwhile; a null text when it never
    // reported the name.
    QString reportedValueText(const QString &name) const { return params().reported().valueText(name); }
    // The names the vehicle on the link reported (the search looks in them).
    Q_INVOKABLE QStringList reportedParamNames() const { return params().reported().names(); }
    // The one record of what the vehicle on the link reported (values and
    // types); empty once its link closed.
    const ReportedParamRecord &reportedParams() const { return params().reported(); }
    // The record at the last close of a link, with that vehicle's id.
    const ClosedLinkReport &reportAtClose() const { return params().reportAtClose(); }
    // Whether a value the vehicle reported for the name is the one a write
    // sent, both read as the wire carries them for the parameter's type on
    // this vehicle.
    bool isEchoOf(const QString &name, double sent, double reported) const
    {
        return params().isEchoOf(name, sent, reported);
    }
    void trackParamDownload(const QString &name, double value, int count, int index)
    {
        m_vehicle.params().trackDownload(name, value, count, index);
    }
    // The type a PARAM_SET of the parameter carries: the one the vehicle
    // reported, otherwise `fallback`.
    uint8_t paramTypeFor(const QString &name, uint8_t fallback) const { return params().typeFor(name, fallback); }
    // How the vehicle on this link packs parameter values: as its
    // AUTOPILOT_VERSION declared; before a declaration, bytewise when its
    // autopilot's heartbeat says PX4, otherwise the C cast. Every vehicle
    // starts undeclared, and nothing of it is decoded before its first
    // heartbeat (Vehicle::paramEncoding).
    ParamValueCodec::Encoding paramEncoding() const { return m_vehicle.paramEncoding(); }
    bool px4Vehicle() const { return m_vehicle.px4(); }
    // A parameter-list request went out: its first answer starts a new download.
    void noteParamListRequested() { m_vehicle.paramDownload().listRequested(); }
    // An identity write left: the vehicle was told to answer as system id
    // `id`. Its first autopilot frame from there is followed: the station
    // serves that id from then on and asks who answers there, so the same
    // vehicle stays the same vehicle and another is said as one.
    void expectSystemIdMove(int id);
    // Interval of the missing-index timer; tests and the benchmark may change it.
    void setMissingIndexIntervalMs(int ms) { m_vehicle.params().setMissingIndexIntervalMs(ms); }
    // The tables' number text. Whole numbers are written with all their
    // digits; any other value as the float it narrows to.
    static QString paramValueToText(double value) { return ParamTables::valueToText(value); }
    int waitingParamCount() const { return m_vehicle.paramDownload().awaitedCount(); }
    // The last parameter download ran to its end (every index arrived); a new
    // link or a new download clears it.
    bool paramDownloadComplete() const { return m_vehicle.paramDownload().complete(); }
    // Whether the vehicle itself reported the parameter (in the download or
    // in a PARAM_VALUE), not merely a local write that put it in the table.
    bool vehicleReported(const QString &name) const { return params().reported().contains(name); }

    QString fmuvProperty() const { return m_vehicle.version(); }
    void setFmuvProperty(const QString &v);
    QString droneIdProperty() const { return m_vehicle.droneId(); }
    // Sets the id outright: nothing is learned of it (see LinkDroneId).
    void setDroneIdProperty(const QString &v);
    // The id the board's banner or the vehicle's reply names, applied as
    // LinkDroneId allows; the rows written under the id held before move to
    // it. True when the link took it.
    bool learnDroneId(const QString &id, LinkDroneId::Source source);
    QString firmVersion() const { return m_vehicle.autopilotVersionText(); }
    void setFirmVersion(const QString &v);
    void setIsPortOpen(bool open);
    void emitStatusTextMessage(const QString &message) { emit mavlinkStatusText(6, message); }
    static QString versionFromStatusText(const QString &text);
    // "ArduCopter V4.5.7 (2a3dc4b7)" gives "4.5.7"; empty when the text names none.
    static QString versionFromStockBanner(const QString &text);
    QString serialNumProperty() const { return figures().serialNumber(); }
    void setSerialNumProperty(const QString &v) { m_vehicle.figures().setSerialNumber(v); }
    QString namoGPSId() const { return figures().namoGpsId(); }

    // Drone ids end up in file names and URLs: only this shape is accepted.
    static bool isAcceptableDroneId(const QString &id);
    // The command channel's data field holds 100 bytes.
    static constexpr int kMaxDroneIdLength = 100;
    // The board line: its first word a board name, then the unique-id groups.
    // Fills the id and serial number; false for any other text.
    static bool parseBoardLine(const QString &text, QString *droneId, QString *serialNumber);
    static const QStringList &boardNames();

    // The vehicle's page figures, read where the pages read them.
    float orient() const { return figures().orient(); }
    float obsDist() const { return figures().obsDist(); }
    float obsR21FrontDist() const { return figures().obsFront(); }
    float obsR21BackDist() const { return figures().obsBack(); }
    float obsAlt() const { return figures().obsAlt(); }
    int backupPercentage() const { return figures().backupPercentage(); }
    // A backup starts from 0: no figure of an earlier one (or of another
    // link's) is shown for it.
    void resetBackupProgress() { m_vehicle.figures().setBackupPercentage(0); }
    // A vehicle is there to carry out a step: the link is open and the
    // autopilot's heartbeat came over it.
    bool vehicleOnLink() const { return m_connected && m_vehicle.heard(); }
    int cellSeriesCount() const { return figures().cellSeriesCount(); }
    QVariantList bmsCellVoltages() const { return figures().bmsCellVoltages(); }
    double batteryVoltage() const { return figures().batteryVoltage(); }
    double batteryTemp() const { return figures().batteryTemp(); }
    double remainCapacity() const { return figures().remainCapacity(); }
    double firmwareInfoVersion() const { return figures().firmwareInfoVersion(); }
    double hardwareVersion() const { return figures().hardwareVersion(); }
    double swVersion() const { return figures().swVersion(); }
    double hwVersion() const { return figures().hwVersion(); }
    QString gps1Id() const { return figures().gps1Id(); }
    QString gps2Id() const { return figures().gps2Id(); }

    // Outbound MAVLink version of the link manager's own frames: 100 or 200.
    int outboundMavlinkVersion() const { return m_mavlinkVersion; }
    // A heartbeat of the vehicle came over the link opened last.
    bool vehicleHeard() const { return m_vehicleHeard; }
    // The system id of the last heartbeat from a system the station does not
    // serve (not 1), 0 when none came: lets a program say why it hears no
    // vehicle.
    int otherSystemHeard() const { return m_otherSystemHeard; }
    // The system id the vehicle was told to take and not yet heard under
    // (0: none).
    int systemIdMoveExpected() const { return m_systemIdMove; }
    int armedFlag() const { return m_vehicle.armed(); }
    bool vehicleIdentifying() const { return !m_vehicle.confirmed(); }
    QString proofWaitWords() const { return m_proofWaitWords; }
    QString streamWords() const { return m_streamWords; }

    // The sequence number the next frame of the station's identity will carry.
    uint8_t nextOutboundSequence() const
    {
        return m_outboundSequence.next(s_systemId, getMavlinkComponentID());
    }
    // Over UDP: the opening requests of the connection still wait for a peer.
    bool openingRequestsWaiting() const { return m_opening.waitingForPeer(); }
    // Where the connection's start stands, for a wait that ran out to say
    // where it stopped: the requests still held for the first heartbeat,
    // the watchdog of the first parameter value, the link's second, the
    // station's own lateness so far.
    bool openingRequestsAwaitHeartbeat() const { return m_requestsAwaitHeartbeat; }
    bool paramWatchdogRunning() const { return m_paramWatchdog && m_paramWatchdog->isActive(); }
    int timeUnitMs() const { return m_timeUnitMs; }
    qint64 stationLateMs() const { return m_loopLateness.totalMs(); }
    ReceivePacer &receivePacer() { return m_receivePacer; }

    // Length of the "second" of the link timers; tests shorten it.
    void setTimeUnitMs(int ms);
    int disconnectIntervalMs() const;
    int telemetryIntervalMs() const;

    // The vehicle on the link: who it is, since when (its epoch), what it
    // said of itself; an accepted command whose effect the vehicle's reports
    // do not show (EffectWatch). Tests shorten their waits.
    // The station's own reconnect after a reboot that took the link down.
    RebootReconnect &rebootReconnect() { return m_rebootReconnect; }
    Vehicle &vehicle() { return m_vehicle; }
    const Vehicle &vehicle() const { return m_vehicle; }
    const VehicleFigures &figures() const { return m_vehicle.figures(); }
    EffectWatch &effectWatch() { return m_effectWatch; }
    // When the vehicle is asked who it is (tests shorten its pace).
    IdentityPace &identityPace() { return *m_identityPace; }
    ActionProof &actionProof() { return m_actionProof; }
    // Whether a frame that is no pure question waits for the vehicle's
    // proof of who it is (on: the station). Suites that check other frames byte for byte and
    // count them switch it off; the identity walk checks it.
    void setProvesBeforeActing(bool on) { m_provesBeforeActing = on; }
    // Who is on the link now, for a job that must be one vehicle's from its
    // start to its end though it sends no action of its own on the way (a
    // backup's pieces are fetched by pure questions): the vehicle's epoch and
    // the pieces of identity it gave.
    struct VehicleMark
    {
        int epoch = -1;
        ActionProof::Identity who;
    };
    VehicleMark vehicleMark() const;
    // Whether a job with an effect on the vehicle (a firmware backup, a FRAM
    // step) may start now: the one check every such job makes before it
    // sends anything, each saying the answer in its own words. A job serves
    // only a vehicle heard on the link, not in doubt, that said itself who
    // it is (ActionProof's pieces: a vehicle known only by its link cannot
    // be told from the next one, and a job that must know whose it is would
    // stop after the vehicle already acted); and, for a box opened on a
    // vehicle (`openedOn`), only that vehicle in that epoch (a silence, a
    // reboot or another vehicle since makes it another job's). A box opened
    // on a vehicle that had not said who it is serves no vehicle: its mark
    // matches none (OtherVehicle), as the next vehicle may have taken the
    // link with no sign.
    enum class JobRefusal { None, NoVehicle, Identifying, Unknown, OtherVehicle };
    JobRefusal jobRefusal(const VehicleMark *openedOn = nullptr) const;
    // The vehicle proves it is still the one `mark` names, as an action held
    // at this instant would be proven (ActionProof: an answer to a question
    // asked from now on, within its bound, naming it, no other identity in
    // the window, asked again when lost). A vehicle in doubt is first judged
    // by its own verdict. `done` is called once, later: with no words when
    // proven, otherwise with why not (another vehicle, no answer, the link
    // ended, a vehicle that never said who it is). `name` is what waits, for
    // the words of a long wait.
    void proveSameVehicle(const VehicleMark &mark, const QString &name, std::function<void(const QString &)> done);
    // A SET_MODE of this custom mode left the station (the command sender's
    // one path for it tells).
    void noteModeRequested(uint32_t customMode);
    // A COMMAND_LONG left the station (its own number and parameters): the
    // vehicle's reports are to show what it asks, once accepted.
    void noteCommandRequested(int command, const std::array<float, 7> &params);

public slots:
    void openSerialPort();
    void closeSerialPort(int showPopup);
    bool isSerialPortOpen() const { return m_connected; }
    void disconnectDevice(bool closeBluetooth = false);
    void readData();
    void readDataBluetooth(QByteArray inData);
    void readData(QByteArray mdata);
    void sendHeartbeatMessage(bool sendFirst = false);
    // The vehicle fell silent: it ends in the silence's words and begins anew
    // when it answers; `stayConnected` keeps the station connected (a UDP
    // link closed by the silence, opened again by the next frame).
    void commDataLost(bool stayConnected = false);
    void receiveFirmwareVersion(mavlink_message_t message);
    void checkDirectory();
    void callAfterParameterDownload();
    void readWaitingParams() { m_vehicle.params().readWaiting(); }
    void isParamDownload();
    float updateProgressBarValue();

signals:
    void connectionPropertyChanged();
    // A link closed, whichever way (the operator, a loss, an open that
    // failed), or its vehicle ended on a link that stays open (its
    // heartbeats stopped, another vehicle answers on it): nothing held about
    // that vehicle may be shown for the next one.
    // Every holder of vehicle state outside the link manager listens and
    // returns to its empty state; the next vehicle fills it from its own
    // messages.
    void vehicleLinkClosed();
    void vehicleArmed();
    void vehicleDisArmed();
    void heartbeatSignal(mavlink_message_t message);
    void gpsSignal(mavlink_message_t message);
    void resendheartbeatSignal();
    void mavlinkStatusText(int severity, QString text);
    // A status text of the autopilot itself (component 1): the only words
    // that can give the vehicle's own reason for what it did.
    void autopilotStatusText(int severity, QString text);
    void mavlinkCommandResult(int command, int result);
    void mavlinkKeyReceive(mavlink_message_t message);
    void mavlinkCommandTransfer(mavlink_message_t message);
    void mavlinkCommandAckTransfer(mavlink_message_t message);
    void serialPortConnected(QString text);
    void showMessageBoxToConnectSerialPort();
    void showMessageBoxUnableToConnectSeralPort();
    void showMessageBoxSerialPortAlreadyConnected();
    void showMessageBoxSerialPortDisconnected();
    void manualRebootSignal();
    void firmwareVersionSignal(mavlink_message_t message);
    void firmwareVersionReceived(QString val);
    void firmwaVerSion();
    void droneIdPropertyChanged(QString val);
    void commLostFromTransmitter();
    void paramDownloadSuccessfully();
    void paramDownloadCompleted();
    void commLinkError();
    // The link carries a vehicle of another system id than the one the
    // station serves, and none of its own: the words name both ids.
    void otherSystemOnLink(QString words);
    void paramUpdated(QString paramId, float paramVal);
    // A write's wait ended without the vehicle's word: the tables show the
    // vehicle's last value for the name again, or no longer hold it.
    void paramWriteUndone(QString paramId);
    // A PARAM_SET the writer held (the vehicle in doubt) never left:
    // `words` say why; no echo is to be waited for.
    void paramWriteDropped(const QString &paramId, const QString &words);
    // A PARAM_SET of the name left the writer for the vehicle: the wait for
    // its echo counts from now.
    void paramWriteLeft(const QString &paramId);
    // A request of the vehicle command channel (its word) left the writer
    // for the vehicle: a job that tells of its start does so from now, not
    // where a page asked for it (the request may have waited for the
    // vehicle's proof, and may never leave).
    void commanderRequestLeft(int word);
    // A file-transfer request the writer held for the vehicle's proof never
    // left: `words` say why; no acknowledgement is to be waited for.
    void fileRequestDropped(const QString &words);
    // The vehicle's reports call for a protection it holds off (strong
    // vibration: its failsafe): the parameter writer above the link switches
    // it on; the link itself writes no parameter.
    void protectionWanted(const QString &name);
    // A write went out and the tables show its value until the vehicle's
    // word on it (showParamWrite).
    void paramWriteShown(QString paramId);
    void gpsChanged();
    void obsDistChanged();
    void obsRangeFinderMsgChanged();
    void mavlinkRawImu(mavlink_message_t msg);
    void mavlinkScaledImu1(mavlink_message_t msg);
    void mavlinkScaledImu2(mavlink_message_t msg);
    void mavlinkScaledImu3(mavlink_message_t msg);
    void setupCompleteChanged(bool complete);
    void handleRequestNextWaypoint(int seq);
    void handleMissionUploadItems(int seq);
    void systemStatusSignal(mavlink_message_t message);
    void attitudeSignal(mavlink_message_t message);
    void batteryStatusSignal(mavlink_message_t message);
    void vfrSignal(mavlink_message_t message);
    void globalPositioningSignal(mavlink_message_t message);
    void handleWaypointDownloadFinish();
    void rssiStrength(int rssi);
    void gpsIdPropertyChanged(QString val);
    void serialNumPropertyChanged(QString val);
    void rcPWMChannelSignal();
    void rtlCommandSend();
    void addCametaMarker(double lat, double lng);
    void homePositionRcv(mavlink_message_t msg);
    void addSprayingMarker(int servoPwm);
    void logRequestList(mavlink_message_t msg);
    void logDataResponce(mavlink_message_t msg);
    void droneIdReceived(QString did);
    void progressChanged();
    void autopilotKindChanged();
    void backupComplete();
    void backUpFailed();
    void framFinish();
    // The vehicle's status text saying why it could not take the FRAM image.
    void framWriteFailed(QString reason);
    void cellCountchanged();
    void bmsCellVoltagesChanged();
    void battVoltagechanged();
    void battTempchanged();
    void remainCapacityChanged();
    void batteryCellSignal(int battNo, int cell1, int cell2, int cell3, int cell4, int cell5,
                           int cell6, int cell7, int cell8, int cell9, int cell10, int cell11,
                           int cell12, int cell13, int cell14, double current);
    void batteryInfoSignal(int battId, int cycleCount, int soc, int soh, double temp, int dod);
    void gps1IdChanged();
    void gps2IdChanged();
    // The vehicle came back from a reboot it accepted: its parameters are
    // read again.
    void vehicleRebooted();
    // A reboot the vehicle accepted did not show within its bound.
    void rebootNotSeen();
    // The vehicle whose telemetry stopped came back, the same and not
    // restarted: its home stands again and its flight goes on. Said only
    // once it began anew on the link (its heartbeat) and answered who it is
    // there: what follows it (a question asked again, its log list) is tied
    // to the link as it is then, and can reach it.
    void vehicleResumed();
    // The vehicle heard after that silence proved to be another one, or the
    // same one restarted: nothing asked of the one before goes on.
    void vehicleNotResumed();
    void vehicleIdentityChanged();
    void proofWaitWordsChanged();
    void streamWordsChanged();

private:
    explicit MySerialPort(QObject *parent = nullptr);
    qint64 writeFrame(char *frame, qint64 length);
    // A frame that is no pure question: held for the vehicle's proof, or
    // refused in doubt (its length), else -1 (it goes as any frame).
    qint64 holdForProof(const char *data, qint64 length);
    // The vehicle proved who it is: what waited for it goes out.
    void releaseProven();
    // Every frame held for a proof ends unsent, in the words of `key`.
    void dropHeldActions(const char *key);
    // The vehicle's end at the link's end, what was held ending after it.
    void endVehicleDroppingHeld(const char *key);
    // How a stream's frames ended, for the words of `key`.
    static ActionProof::Failure failureOf(const char *key);
    // An identity question leaves: its answer is matched with it.
    void noteQuestion(const char *data, qint64 length);
    // The name a PARAM_SET frame (unmasked) writes; empty for any other frame.
    static QString paramSetName(const char *data, qint64 length);
    // The word of a vehicle command channel request; -1 for any other frame.
    static int commanderWordOf(const char *data, qint64 length);
    // Who the frames written now are for.
    ActionProof::Identity provingIdentity() const;
    // A check of proveSameVehicle: asked now, or kept for the end of a doubt.
    void startCheck(int check);
    // It ends: no words when proven; the callback runs in a later turn, so
    // that what it starts is never written from inside the writer.
    void endCheck(int check, const QString &words);
    // The words of a check that ended for the reason of `key` (the keys of
    // the actions' ends).
    static QString checkWords(const char *key);
    bool stillMarked(const VehicleMark &mark) const;
    // Stream frames proven after they waited go out; dropped ones are said.
    void releaseStream();
    void streamDropped(ActionProof::Failure why);
    void setProofWaitWords(const QString &words);
    void setStreamWords(const QString &words);
    void replaceVehicleDropping(const QString &words, const char *key);
    void takeFrame(const mavlink_message_t &msg);
    void dispatch(const mavlink_message_t &msg);
    void handleHeartbeat(const mavlink_message_t &msg);
    void handleParamValue(const mavlink_message_t &msg);
    void handleRcChannels(const mavlink_message_t &msg);
    // The RC failsafe the frame just handled shows, for the record
    // (VehicleRecord), whatever page or window is shown.
    void recordRcFailsafe();
    // The vehicle stopped sending RC_CHANNELS: its channels are forgotten.
    void forgetRcChannels();
    void handleSysStatus(const mavlink_message_t &msg);
    void handleVibration(const mavlink_message_t &msg);
    void handleDistanceSensor(const mavlink_message_t &msg);
    void handleHomePosition(const mavlink_message_t &msg);
    void handleNodeInfo(const mavlink_message_t &msg);
    void handleStatusText(const mavlink_message_t &msg);
    void handleBatteryStatus(const mavlink_message_t &msg);
    void handleSmartBatteryInfo(const mavlink_message_t &msg);
    void handleCanBmsStatus(const mavlink_message_t &msg);
    bool dispatchTelemetry(const mavlink_message_t &msg);
    // The one reset path of every close: the link manager's own vehicle
    // values and the telemetry state, then vehicleLinkClosed for the rest.
    void forgetVehicle();
    // A vehicle begins on the link (an open, a return after its heartbeats
    // were lost, another vehicle on the open link): nothing of the last one
    // may name, decode or choose anything of this one.
    void beginVehicle();
    // Once it began: its parameter download watched, and the start told as
    // a fresh connection tells it, whichever way the vehicle came.
    void startVehicle();
    // The same on a link already open: the connection's requests again.
    void beginVehicleOnOpenLink();
    // Every end of a vehicle that leaves the link open (its heartbeats
    // stopped, another vehicle answers): the one forgetting of a close.
    // `words` say what happened to whatever was open for it.
    void endVehicleOnOpenLink(const QString &words = QString());
    // One vehicle ends and the next begins on the open link, said in words.
    void replaceVehicle(const QString &words);
    static bool startsNewVehicle(Vehicle::Heard heard);
    // The vehicle's own change of its arming or mode, for the record
    // (VehicleRecord), whatever page is shown.
    void recordVehicleState(const mavlink_heartbeat_t &hb);
    // Doubt: the vehicle is asked who it is.
    void sendIdentityRequests();
    // Two vehicles no longer share the system id and the one left is
    // known: the sharing's line withdrawn, its end said once.
    void sayIfSharingEnded();
    // An identity answer just heard: when it names the vehicle as proven,
    // its sender is where the vehicle is (UDP sends there alone).
    void noteProvenSender(uint64_t uid, const QString &droneId);
    // A frame of the vehicle in its own order: the silence timers start
    // again as at a heartbeat.
    void keepAlive();
    // A silence timer that ran out: true when it was the station's own
    // stall, and it was started again for the time the stall took.
    bool deferredForStall(QTimer *timer);
    // The wait for the vehicle's first parameter value, of its whole length
    // from now (a vehicle that sends none is a broken link).
    void startParamWatchdog();
    void telemetryTimedOut();
    void onCommandAnsweredLate(int command, int outcome);
    void onCommandEnded(int command, int outcome);
    // The vehicle is back from a reboot it accepted.
    void readAgainAfterReboot();
    // What the vehicle's own messages said of its identity.
    void actOn(Vehicle::Heard heard);
    // Whether the vehicle now on the link is the one whose telemetry
    // stopped (VehicleReturn), once it can tell.
    void resumeIfReturned();
    // The vehicle that goes away now, as VehicleReturn keeps it.
    VehicleReturn leavingVehicle(bool rebooting) const;
    // The vehicle compared with the one kept said in words: back, back
    // restarted or from its reboot, or another.
    void sayReturn(VehicleReturn::Verdict verdict);
    // The kept vehicle is no longer waited for: the station's attempts end
    // and the wait's words leave the outcome line.
    void dropReturn();
    // A reboot asked of the vehicle took its link down: the station waits
    // for it on the same endpoint, connecting again by itself
    // (RebootReconnect), and says so with its bound.
    void startReconnectAfterReboot();
    // Its words on the outcome line, said again after each attempt's end.
    void sayRebootWait();
    // One attempt of it: the endpoint the lost link used, opened again.
    void reopenAfterReboot();
    // The operator's own Connect or Disconnect: the wait is theirs to end.
    void endRebootWaitByOperator();
    // Its bound ran out: the reboot's end said as a loss, with its row.
    void rebootWaitGaveUp();
    QString rebootWaitWords() const;
    // A frame of the system id the vehicle was told to take: served from
    // now on (true), the vehicle asked who it is there.
    bool followSystemId(const mavlink_message_t &msg);
    // Said once the vehicle proved itself on the id it was followed to.
    void sayFollowed();
    void serveStockSystemId();
    void tellAutopilotKind();
    void onEffectNotShown(int command, const QString &words);
    void onEffectShownLate(int command);
    // The vehicle fell silent: what waits for its word ends in the
    // silence's words.
    void onVehicleFellSilent();
    void showEffectsNotShown();
    void handleLinkLoss();
    void receiveFrom(LinkTransport *transport, const QByteArray &bytes);
    void onTransportDisconnected(LinkTransport *transport);
    // An open that completes later failed: the station is not connected.
    void onTransportOpenFailed(LinkTransport *transport, const QString &text);
    void stopConnectionTimers();
    void clearParamTables() { m_vehicle.params().clearTables(); }
    void resetParamDownload();
    const VehicleParams &params() const { return m_vehicle.params(); }
    void sendOpeningRequests();
    void writeOwnFrame(mavlink_message_t &msg);
    void sendCommandLong(uint16_t standardCommand, float p1, float p2);

    static MySerialPort *s_instance;
    static uint8_t s_systemId;

    // The kind and settings of the link opened (or tried) last: a copy of
    // the operator's choice (LinkChoice) taken at Connect, which the
    // transports read; a choice edited since changes none of it.
    int m_linkKind = SerialKind;
    LinkSettings m_settings;
    // Opens the link of the kind with the choice's settings for it.
    void openLinkOfKind(int kind);
    // Opens the given endpoint: the operator's choice, or the one a reboot
    // took away and the station's own wait opens again.
    void openLinkWith(int kind, const LinkSettings &chosen);

    // One transport per link kind, indexed by the kind; the selected one.
    LinkTransport *m_transports[BluetoothKind + 1] = {};
    LinkTransport *m_transport = nullptr;
    BluetoothLink *m_bluetooth = nullptr;

    bool m_connected = false;
    bool m_vehicleHeard = false;
    QString m_linkEndKey = QStringLiteral("portDisconnected");
    // How the link about to end ends, for whatever the end closes; back to
    // LinkClosed once told.
    LinkLifetime::EndReason m_linkEndReason = LinkLifetime::LinkClosed;
    int m_otherSystemHeard = 0;
    // The other systems already named beside the vehicle on this link.
    QSet<int> m_otherSystemsSaid;
    // The id an identity write told the vehicle to take (0: none), and the
    // id it was followed from until it proved itself there.
    uint8_t m_systemIdMove = 0;
    uint8_t m_followedFrom = 0;
    // The words of two vehicles on one system id while they stand.
    QString m_sharedWords;
    // A vehicle known only by its link was said on this link.
    bool m_linkOnlySaid = false;
    // A uid or a drone id was answered on this link: no vehicle of it is
    // said to be known only by its link (a later silence, or answers the
    // link could not read for a while, say nothing of who it is).
    bool m_identityAnsweredOnLink = false;
    // The vehicle answered who it is: the link-only words, if said, leave
    // the outcome line.
    void identityAnsweredOnLink();
    static QString linkOnlyWords();
    int m_commLost = 0;
    bool m_firstFrameSeen = false;
    int m_mavlinkVersion = 100;
    int m_disconnectTimeout = 3;
    int m_telemetryTimeout = 10;
    int m_timeUnitMs = 1000;

    mavlink_message_t m_rxMsg;
    mavlink_status_t m_rxStatus;

    QMutex m_linkLock;
    OutboundSequence m_outboundSequence; // used under the link lock
    OpeningRequests m_opening {[this] { writeHeartbeat(); }, [this] { sendOpeningRequests(); }};
    // Received bytes reach the parser in bounded chunks, one per loop turn.
    ReceivePacer m_receivePacer {[this](LinkTransport *t, const QByteArray &bytes) { receiveFrom(t, bytes); }, this};
    quint64 m_vehicleFrames = 0; // valid frames of the vehicle, for learning UDP peers

    QTimer *m_heartbeatTimer = nullptr;
    QTimer *m_disconnectTimer = nullptr;
    QTimer *m_telemetryTimer = nullptr;
    QTimer *m_paramWatchdog = nullptr;

    int m_streamRawSensors = 2, m_streamRcChannel = 2, m_streamPosition = 3, m_streamAttitude = 4,
        m_streamExtendedStatus = 2, m_streamExtra3 = 2;
    bool m_terrainFolderChecked = false;

    QString m_codeChecksum;
    QString m_dataChecksum;

    Vehicle m_vehicle;
    EffectWatch m_effectWatch;
    // The words of each accepted command the vehicle does not show, by its
    // own number (a flight mode's go to the mode's own line).
    QMap<int, QString> m_effectsNotShown;
    // The words for a reboot the vehicle accepted and never did.
    static QString rebootNotSeenWords();
    static QString rebootNotBackWords();
    void withdrawRebootVerdicts();
    // What the pages were last told of the autopilot's kind.
    bool m_px4Told = false;
    // The connection's requests wait for the autopilot's first heartbeat:
    // nothing of a vehicle is asked or decoded before it names itself.
    bool m_requestsAwaitHeartbeat = false;

    UIUpdater *m_uiUpdater = nullptr;
    // The words the next end of a vehicle leaves on what was open for it.
    QString m_vehicleEndWords;
    // Frames written while the vehicle was in doubt (unnumbered, unmasked).
    QList<QByteArray> m_heldForIdentity;
    struct Check
    {
        VehicleMark mark;
        QString name;
        std::function<void(const QString &)> done;
    };
    QHash<int, Check> m_checks;
    int m_lastCheck = 0;
    // Checks asked while the vehicle was in doubt: started at its verdict.
    QList<int> m_checksInDoubt;
    // The vehicle whose telemetry stopped, until the next one says who it is.
    VehicleReturn m_return;
    // The station reconnects after a reboot that took the link down, to the
    // endpoint that link used (its transport and settings then).
    RebootReconnect m_rebootReconnect {[this] { reopenAfterReboot(); }, [this] { return m_vehicleHeard; }, this};
    LinkTransport *m_rebootTransport = nullptr;
    LinkSettings m_rebootSettings;
    // The words of its wait on the outcome line, while they stand.
    QString m_rebootWaitSaid;
    // The station's own stalls, taken off the vehicle's silences.
    LoopLateness m_loopLateness;
    qint64 m_lateAtHeartbeat = 0;
    // The station's lateness when the watchdog of the first parameter value
    // started (startParamWatchdog).
    qint64 m_lateAtParamWatchdog = 0;
    IdentityPace *m_identityPace = nullptr;
    ActionProof m_actionProof;
    // Frames that did not leave end in words: a parameter write's Update
    // hears it never left, and the tables show the vehicle's value again.
    UnsentFrames m_unsent {{[this](const QString &name, const QString &words) {
                                emit paramWriteDropped(name, words);
                                endParamWriteWaits({name});
                            },
                            [this](const QString &words) { emit fileRequestDropped(words); }}};
    bool m_releasingProven = false;
    // A frame of the station's own is being written (sendOwnBytes).
    bool m_writingOwn = false;
    bool m_provesBeforeActing = true;
    QString m_proofWaitWords;
    QString m_streamWords;
    // Held frames beyond this are dropped (a vehicle in doubt for long while
    // a page keeps asking): a question that old is no one's any more.
    static constexpr int kMaxHeldFrames = 512;

};
