#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstring>
#include <functional>

#include <skyhold/mavlink.h>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;
class QUdpSocket;
class QHostAddress;
class SimReceivePacer;
class SimFtpServer;
class SimLogServer;
class SimCalibration;

// A simulated vehicle (system 1, component 1 by default) that speaks real
// MAVLink over TCP, UDP or a pseudo-terminal, with the station's mask and
// command offset. It answers parameter requests from the set it is given,
// acknowledges COMMAND_LONG, answers folder listings, can drop or corrupt
// chosen frames of its own, and records every frame it received. Further
// components of the same system (a gimbal, a camera) can be added, each with
// parameters of its own, answering the requests addressed to it.
//
// Growing it: a test or a later peer feature adds behaviour per message id with
// setHandler(); the built-in answers are only the defaults.
class SimVehicle : public QObject
{
    Q_OBJECT
public:
    struct Param
    {
        QString name;
        float value = 0;
        uint8_t type = MAV_PARAM_TYPE_REAL32;
    };

    struct Received
    {
        mavlink_message_t msg;
        bool mavlink2 = true;
    };

    explicit SimVehicle(QObject *parent = nullptr);
    ~SimVehicle() override;

    // Transports. TCP listens on 127.0.0.1; the pty's slave path is what the
    // station opens as its serial port.
    bool listenTcp(quint16 port = 0);
    quint16 tcpPort() const;
    bool openPty();
    QString ptyPath() const { return m_ptyPath; }
    // The cable pulled: the master side closes, so the station's end of the
    // pty is hung up (reads end, writes fail with EIO) as the port of a USB
    // adapter that is gone. Nothing is sent any more.
    void unplugPty();
    // UDP: binds a local port (0: any free one) and sends every frame as one
    // datagram to the peer set with setUdpPeer (the station's port).
    bool bindUdp(const QHostAddress &address, quint16 port = 0);
    quint16 udpPort() const;
    void setUdpPeer(const QHostAddress &address, quint16 port);
    bool hasPeer() const;
    void closePeer();
    // Reads at once what has already arrived on UDP: a datagram is in the
    // socket as soon as the sender's write returns, so after this nothing
    // written before is still on its way.
    void readPendingDatagrams();

    // Identity and framing of the frames it sends.
    void setIds(uint8_t systemId, uint8_t componentId);
    // A write of its system id parameter moves it to that id, as an
    // autopilot does: ArduPilot's SYSID_THISMAV at once (its echo comes
    // from the new id), PX4's MAV_SYS_ID at its next start. Off by default,
    // for the suites that write the name as any other value.
    void setTakesSystemIdWrites(bool on) { m_takesSystemIdWrites = on; }
    uint8_t systemId() const { return m_systemId; }
    uint8_t componentId() const { return m_componentId; }
    void setMavlinkVersion(int version) { m_sendV1 = (version == 1); }
    void setMask(uint8_t mask) { m_mask = mask; }
    void setCommandOffset(uint16_t offset) { m_commandOffset = offset; }
    uint16_t commandOffset() const { return m_commandOffset; }

    // Heartbeats: periodic (0 stops them) or one at a time.
    void startHeartbeats(int intervalMs);
    // Whether a vehicle whose heartbeat timer does not run beats once when
    // a new listener first speaks (on by default); off: it stays silent
    // until told to beat.
    void setBeatsToNewListener(bool on) { m_beatsToNewListener = on; }
    void stopHeartbeats();
    void setBaseMode(uint8_t baseMode) { m_baseMode = baseMode; }
    void setCustomMode(uint32_t customMode) { m_customMode = customMode; }
    uint8_t baseMode() const { return m_baseMode; }
    uint32_t customMode() const { return m_customMode; }
    // The vehicle type its heartbeat names (a quadrotor by default); another
    // type on the same system id is another machine on the link.
    uint8_t vehicleType() const { return m_vehicleType; }
    void setVehicleType(uint8_t type) { m_vehicleType = type; }
    // A vehicle that acknowledges SET_MODE as accepted but keeps flying its
    // mode, as one whose mode change failed after the answer.
    void setKeepsModeOnSetMode(bool on) { m_keepsModeOnSetMode = on; }
    // A vehicle that acknowledges ARM_DISARM as accepted but keeps its armed
    // bit, as one whose arming failed after the answer.
    void setKeepsArmedStateOnArm(bool on) { m_keepsArmedStateOnArm = on; }
    // A vehicle whose arming checks fail: it answers an arming with
    // COMMAND_ACK FAILED and names the failed check in a status text sent
    // just before its answer or, as a queued text leaves, just after it.
    // An empty reason arms again as the command result says.
    // The reason comes from `reasonComponent` (0: the vehicle's own), as a
    // gimbal's or a companion's own checks would.
    void setArmRefusal(const QString &reason, bool reasonAfterAnswer = false, uint8_t reasonComponent = 0)
    {
        m_armRefusal = reason;
        m_armReasonAfterAnswer = reasonAfterAnswer;
        m_armReasonComponent = reasonComponent;
    }
    // A second station on the link: before its answer to each command
    // (COMMAND_LONG or SET_MODE) the vehicle sends an ACK of the same
    // command with `result` addressed to that station. -1 turns it off.
    void setForeignAck(int result, uint8_t system, uint8_t component)
    {
        m_foreignAckResult = result;
        m_foreignAckSystem = system;
        m_foreignAckComponent = component;
    }
    // Its own ACKs addressed to the sender of the command (its system and
    // component) instead of the broadcast 0.
    void setAcksAddressed(bool on) { m_acksAddressed = on; }

    // Reboots (SimVehicleFlight.cpp). By default a reboot the vehicle
    // accepts is not performed. With a reboot set, an accepted
    // PREFLIGHT_REBOOT_SHUTDOWN (param1 1) makes the vehicle silent for
    // `silenceMs` (no heartbeat, nothing unasked), after which it is back
    // with its boot time starting again from 0, the parameters `after`
    // (when not empty) and its heartbeats at the former interval.
    struct Reboot
    {
        bool performs = false;
        int silenceMs = 0;
        QList<Param> after;
        // The heartbeat's type after it (another frame class), 0: as before.
        uint8_t typeAfter = 0;
        // As a simulator or a network bridge does: the TCP connection is
        // closed at the reboot and nobody listens on the port for the
        // silence; then it listens on the same port again (its next
        // listener beats to at once, its heartbeats go on).
        bool closesLink = false;
    };
    void setReboot(const Reboot &reboot) { m_reboot = reboot; }
    int reboots() const { return m_reboots; }
    // SYSTEM_TIME with the time since boot; a vehicle is taken as up for
    // `kUptimeMs` when first made, and starts from 0 at each reboot.
    static constexpr uint32_t kUptimeMs = 100000;
    void sendSystemTime();
    uint32_t bootTimeMs() const;
    // Another machine's clock, or this one started again: the boot time
    // runs on from `ms`.
    void setBootTimeMs(uint32_t ms);
    // How fast its clock runs against the wall clock (a simulator run
    // faster than real time: 3); from now on.
    void setClockRate(double rate);
    // ATTITUDE with the time since boot.
    void sendAttitude();

    // Who it says it is: AUTOPILOT_VERSION's uid. Every vehicle made has a
    // uid of its own; 0 is a vehicle that names none. Asked for
    // AUTOPILOT_VERSION, a vehicle with a uid answers it (an ArduPilot one
    // with no version and no parameter encoding declared); asked for
    // SYSTEM_TIME, any vehicle answers.
    void setUid(uint64_t uid) { m_uid = uid; }
    uint64_t uid() const { return m_uid; }
    // AUTOPILOT_VERSION's uid2 (a PX4 board that gives its id only there,
    // its uid 0): answered whenever it is not all zeros.
    void setUid2(const QByteArray &uid2) { m_uid2 = uid2.left(18); }
    // A fault of a vehicle's own: its SYSTEM_TIME read from a second clock
    // this far ahead of the one every other stamp comes from (0: one clock).
    void setSystemTimeAheadMs(uint32_t ms) { m_systemTimeAheadMs = ms; }

    // Faults of the link's paths: each time-stamped frame (SYSTEM_TIME,
    // ATTITUDE, GLOBAL_POSITION_INT) is, with the given probability, also
    // sent as one overtaken by it, its boot time back by `minMs` to `maxMs`
    // (a fixed seed repeats the same ones). 0 switches it off.
    void setReorder(double probability, int minMs, int maxMs, quint32 seed = 1);
    int framesReordered() const { return m_framesReordered; }
    // A second vehicle of the same system id on the same path: every
    // time-stamped frame is followed by the same frame of a second machine
    // whose clock reads `bootMs` now. Off with setSecondVehicle(false).
    void setSecondVehicle(bool on, uint32_t bootMs = 0);
    // The same with a third machine too, whose clock reads `thirdBootMs`.
    // Each other machine answers AUTOPILOT_VERSION too, after this one,
    // with its own uid (otherUid: 1 the second, 2 the third).
    void setOtherVehicles(uint32_t secondBootMs, uint32_t thirdBootMs);
    uint64_t otherUid(int machine) const;
    bool armed() const { return (m_baseMode & MAV_MODE_FLAG_SAFETY_ARMED) != 0; }
    void sendHeartbeat();

    // Where the vehicle stands: degrees, and millimetres above mean sea level
    // and above home. None until set; once it has one, arming sends
    // HOME_POSITION there, as an autopilot sets home when it arms.
    void setPosition(double lat, double lon, int32_t altMm, int32_t relativeAltMm);
    bool hasPosition() const { return m_hasPosition; }
    // GPS_RAW_INT (3D fix) and GLOBAL_POSITION_INT at the position.
    void sendPosition();
    void sendHomePosition();

    void setParameters(const QList<Param> &params) { m_params = params; }
    // Status texts sent, in order, before the answer to every parameter-list
    // request, as a stock autopilot announces its firmware and frame then
    // (none by default).
    void setBanner(const QStringList &texts) { m_banner = texts; }
    // After the banner, the frame line a copter sends ("Frame: QUAD/PLUS"),
    // from its FRAME_CLASS and FRAME_TYPE as they are at that request (none
    // without FRAME_CLASS).
    void setFrameInBanner(bool on) { m_frameInBanner = on; }
    QString frameText() const;

    // A PX4 autopilot (SimVehiclePx4.cpp): its heartbeat says autopilot PX4,
    // it answers a request for AUTOPILOT_VERSION with the bytewise parameter
    // encoding declared (unless told not to answer), sends integer parameters
    // as the integer's bytes with their types, and reads a PARAM_SET by the
    // type it carries, ignoring a write of a name it does not have. Values of
    // integer parameters are held as floats, so exactly up to 2^24.
    void setPx4(bool on) { m_px4 = on; }
    // A PX4 quadrotor's parameters as the tool serves them with --px4 (a
    // handful, none of an ArduPilot settings page).
    static QList<Param> px4Parameters();
    bool px4() const { return m_px4; }
    void setAnswersAutopilotVersion(bool on) { m_answersAutopilotVersion = on; }
    // AUTOPILOT_VERSION with these capabilities, unasked.
    void sendAutopilotVersion(uint64_t capabilities);
    // AUTOPILOT_VERSION as an ArduPilot answers who it is (its uid alone),
    // unasked: an answer to a question asked before a silence, heard late.
    void sendIdentityAnswer();
    // The float field that carries a value of the type, and the value a
    // field of the type carries, the way this vehicle packs them.
    float paramField(float value, uint8_t type) const;
    float paramFromField(float field, uint8_t type) const;

    // Another component of the vehicle's system with its own parameter set.
    // It answers PARAM_REQUEST_LIST, PARAM_REQUEST_READ and PARAM_SET when
    // they are addressed to it or to every component (0), as a real one does;
    // when several components answer one list request, their values
    // interleave. With answersEveryRequest it answers whatever the target
    // component, as a component that ignores it.
    void addComponent(uint8_t componentId, const QList<Param> &params)
    {
        m_components[componentId].params = params;
    }
    void setAnswersEveryRequest(uint8_t componentId, bool on)
    {
        m_components[componentId].answersEveryRequest = on;
    }
    void removeComponents() { m_components.clear(); }
    QList<Param> componentParameters(uint8_t componentId) const
    {
        return m_components.value(componentId).params;
    }
    // Unasked, as the component sends them to a request of someone else.
    void sendParamValueOf(uint8_t componentId, int index);
    void sendParamListOf(uint8_t componentId);
    void sendHeartbeatOf(uint8_t componentId, uint8_t baseMode);
    void dropQueued();
    // Reads a parameter file ("NAME,VALUE" or "NAME VALUE" lines, an optional
    // third field the MAV_PARAM_TYPE number, REAL32 without it; "#" starts a
    // comment) in place of the current set; false when it cannot be read.
    bool loadParamFile(const QString &path);
    QList<Param> parameters() const { return m_params; }
    bool hasParameter(const QString &name) const;
    // The value of the named parameter; fallback when the vehicle has none.
    float parameterValue(const QString &name, float fallback) const;
    // Sets the named parameter, which keeps the type it was served with; a
    // name the vehicle lacks is added with `type`.
    void putParameter(const QString &name, float value, uint8_t type);
    // The autopilot's PARAM_VALUE of its own parameter, unasked, as when
    // another station or the vehicle itself changed it; nothing for a name
    // it does not have.
    void reportParameter(const QString &name);
    void setCommandResult(uint8_t result) { m_commandResult = result; }
    // A PARAM_SET of a name the vehicle does not have: by default kept as a
    // new parameter and echoed; switched on (and always for a PX4 vehicle) it
    // is ignored without an answer, as a stock autopilot does.
    void setIgnoresUnknownParams(bool on) { m_ignoresUnknownParams = on; }
    // What the vehicle makes of a value written to a parameter it has before
    // it stores and echoes it, as an autopilot clamps a value to its range or
    // truncates it to its type; none by default (the value as sent).
    using WriteFilter = std::function<float(const QString &name, float sent, float held)>;
    void setWriteFilter(WriteFilter filter) { m_writeFilter = std::move(filter); }
    // A vehicle that clamps: a PARAM_SET of the name is taken as the
    // nearest value within [min, max] and echoed with it (a firmware's own
    // limits); clearClamps() takes every limit away.
    void setClamp(const QString &name, float min, float max) { m_clamps.insert(name, {min, max}); }
    void clearClamps() { m_clamps.clear(); }
    // The MAVLink FTP server over a real folder (SimFtpServer.h), made on
    // first use. setFolder empties a vehicle folder and fills it with entries
    // "D<name>" or "F<name>\t<size>".
    SimFtpServer *ftp();
    void setFolder(const QString &path, const QStringList &entries);
    // The onboard logs (SimLogServer.h), made on first use; until then the
    // vehicle does not answer log requests.
    SimLogServer *logs();

    // Sensor calibrations: status-text scripts, the onboard compass
    // calibration's answer and the IMU motion (SimVehicleCalibration.h), made
    // on first use.
    SimCalibration *calibration();

    // Sending. The payload is the generated struct of the message.
    template <typename Payload>
    void send(uint32_t msgId, const Payload &payload, uint8_t minLen, uint8_t len, uint8_t crcExtra)
    {
        mavlink_message_t msg;
        std::memset(&msg, 0, sizeof(msg));
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&msg), &payload, sizeof(Payload));
        msg.msgid = msgId;
        finalizeAndSend(msg, minLen, len, crcExtra);
    }
    // Frames bytes as they would go out (unmasked), without sending them.
    template <typename Payload>
    QByteArray frame(uint32_t msgId, const Payload &payload, uint8_t minLen, uint8_t len,
                     uint8_t crcExtra)
    {
        mavlink_message_t msg;
        std::memset(&msg, 0, sizeof(msg));
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&msg), &payload, sizeof(Payload));
        msg.msgid = msgId;
        return finalize(msg, minLen, len, crcExtra);
    }
    // Writes bytes as given, masked with the link mask.
    void sendRaw(const QByteArray &unmasked);

    // Bytes per second it may send (0: as fast as the transport goes); what it
    // cannot send yet waits, in order, as on a slow radio.
    void setBandwidth(int bytesPerSecond) { m_bandwidth = bytesPerSecond; }
    // The answer to a parameter-list request in groups of `perTick` values,
    // one group every `tickMs` ms (0: as the link allows, the default).
    void setParamPacing(int perTick, int tickMs)
    {
        m_paramsPerTick = perTick;
        m_paramTickMs = tickMs;
    }
    // As the link allows: with a bandwidth cap, the list leaves as an
    // autopilot sends it, a value whenever the line has room (what it
    // queues is never more than `kListLeadMs` of wire time), so that its
    // heartbeats and telemetry go on between the values. Without a cap, or
    // as a burst (on: every value queued at once, a backlog ahead of
    // everything else), all at once.
    static constexpr int kListLeadMs = 50;
    void setParamBurst(bool on) { m_paramBurst = on; }
    bool sendQueueEmpty() const { return m_txQueue.isEmpty(); }
    // Nothing queued and no list still being sent value by value.
    bool sendingDone() const { return m_txQueue.isEmpty() && m_pacedParams.isEmpty(); }
    // Bytes per second it takes in (0, the default: as fast as they come);
    // what comes faster waits, in order, as behind a slow radio
    // (SimReceivePacer.h).
    void setReceiveBandwidth(int bytesPerSecond);
    int sendQueueBytes() const { return m_txQueue.size(); }
    int bandwidth() const { return m_bandwidth; }
    // Over the pty, a serial line's pace: the cap follows the speed the
    // station set on its end of the terminal (a byte is ten bits on the
    // wire: start, eight data, stop), read again before each write, so that
    // what it sends takes the time a radio or cable of that speed takes and
    // its parameter list leaves as an autopilot's does, heartbeats between
    // the values. Other transports keep the cap set with setBandwidth.
    void setFollowLineSpeed(bool on) { m_followLineSpeed = on; }
    // The pty's line speed in bytes per second (0: none set, or no pty).
    int lineBytesPerSecond() const;

    // Status texts, one frame each, as the autopilot sends them.
    void sendStatusText(const QString &text, uint8_t severity = MAV_SEVERITY_INFO);
    void sendStatusTexts(const QStringList &texts, uint8_t severity = MAV_SEVERITY_INFO);
    // BATTERY_STATUS with cell voltages (mV, up to 14), current in cA, charge
    // and time remaining (s; the sprayer's flow counter on battery 1).
    void sendBatteryStatus(uint8_t id, const QList<uint16_t> &cells, int16_t currentCentiamps,
                           int8_t remaining, int16_t temperatureCentiDegrees = 2500,
                           int32_t timeRemaining = 0);
    // SMART_BATTERY_INFO: cells in series, charge and health (%) in the
    // weight field (low and high byte, as the vehicle packs them), cycles and
    // the minimum charging voltage (mV).
    void sendSmartBatteryInfo(uint8_t id, uint8_t cells, uint8_t soc, uint8_t soh, uint16_t cycles,
                              uint16_t chargingMinMillivolts);

    // Fault injection on the frames it sends: each frame of the id is lost
    // with the given probability (a fixed seed repeats the same losses).
    void setRandomLoss(uint32_t msgId, double probability, quint32 seed = 1)
    {
        m_lossRate[msgId] = probability;
        m_random.seed(seed);
    }
    int framesLost() const { return m_framesLost; }
    void dropNext(uint32_t msgId, int count = 1) { m_drop[msgId] += count; }
    // A long-range radio whose buffer fills: its AUTOPILOT_VERSION answers
    // reach the station `ms` late, packed as it was when asked (the uid of
    // that moment), while everything else goes at once.
    void setIdentityAnswerLagMs(int ms) { m_identityAnswerLagMs = ms; }
    // One way of the link lost: nothing the station sends reaches it (not
    // recorded either) while it talks on.
    void setDeaf(bool on) { m_deaf = on; }
    // A second machine on this one's link, as on one radio: what `rider`
    // sends leaves through this link behind what this one queued (whole
    // frames, numbered by the rider's own counters), and the rider hears
    // every byte the station sends here, even while this one is deaf (a
    // vehicle that took this one's place, or flies beside it under the same
    // ids). The rider makes no link of its own.
    void carry(SimVehicle *rider);
    // The autopilot's next frame carries this sequence number, and its
    // counter goes on from there: another machine's counter, or its own
    // after a restart.
    void setNextSequence(uint8_t seq);
    uint8_t nextSequence() const;
    // Faults of the path on the frames it sends: the next frame is
    // overtaken by the `frames` that follow it (sent after them, as over UDP
    // or a radio with two paths); the next `frames` frames, whatever their
    // ids, are numbered and lost.
    void holdBackNext(int frames) { m_holdBack = frames; }
    void loseNext(int frames) { m_loseNext = frames; }
    // A radio fade: from `afterMs` from now on, for `lengthMs`, every byte
    // either way is lost (what it sends as it leaves its queue, what the
    // station sends it), as with a radio out of range.
    void fadeAfter(int afterMs, int lengthMs);
    bool fading() const;
    int fadeBytesLost() const { return m_fadeBytesLost; }
    // The station's end of the link as the vehicle sees it: how often the
    // station closed its TCP connection, or let go of the pty (the last
    // descriptor on its end closed after it had spoken there).
    int linkClosesSeen() const { return m_linkClosesSeen; }
    void corruptNext(uint32_t msgId, int count = 1) { m_corrupt[msgId] += count; }

    // Per-message behaviour; return true to skip the built-in answer.
    using Handler = std::function<bool(const mavlink_message_t &)>;
    void setHandler(uint32_t msgId, Handler handler) { m_handlers[msgId] = std::move(handler); }

    // The station asks who the vehicle is at its own pace and before every
    // action; a suite that compares a page's frames one by one leaves those
    // questions out of what it received (they are still answered). The
    // identity suites keep them.
    void setRecordsIdentityQuestions(bool on) { m_recordsIdentityQuestions = on; }
    bool isIdentityQuestion(const mavlink_message_t &msg) const;

    // What it received.
    QList<Received> received() const { return m_received; }
    QList<uint32_t> receivedIds() const;
    QList<Received> receivedOf(uint32_t msgId) const;
    // Every byte received, as it was on the wire (still masked).
    QByteArray wireBytes() const { return m_wire; }
    void clearReceived()
    {
        m_received.clear();
        m_wire.clear();
    }

signals:
    void peerConnected();
    void messageReceived(mavlink_message_t msg);

private:
    QByteArray finalize(mavlink_message_t &msg, uint8_t minLen, uint8_t len, uint8_t crcExtra);
    void finalizeAndSend(mavlink_message_t &msg, uint8_t minLen, uint8_t len, uint8_t crcExtra);
    void writeWire(QByteArray bytes);
    void writeNow(const QByteArray &bytes);
    void paceOut();
    void onBytes(const QByteArray &bytes);
    void handle(const mavlink_message_t &msg);
    void sendParamValue(uint8_t componentId, const QList<Param> &set, int index);
    // Whether a request addressed to this target reaches the component.
    bool addressed(uint8_t targetComponent, uint8_t componentId) const;
    // Sends with another component id (and that component's own sequence).
    template <typename Send>
    void asComponent(uint8_t componentId, Send send)
    {
        const uint8_t own = m_componentId;
        m_componentId = componentId;
        send();
        m_componentId = own;
    }
    void answerFtp(const mavlink_message_t &msg);
    // A COMMAND_LONG asking for AUTOPILOT_VERSION, answered as PX4 does.
    void answerVersionRequest(const mavlink_command_long_t &command);
    // Flight state (SimVehicleFlight.cpp): COMMAND_LONG ARM_DISARM sets or
    // clears the armed bit of the heartbeat (arming with a position sends
    // HOME_POSITION); SET_MODE takes the base mode
    // (the armed bit stays the vehicle's own) and the custom mode, and is
    // answered as an autopilot does: a COMMAND_ACK of the message number (11)
    // with the command result; a refused one changes nothing.
    void applyArmDisarm(const mavlink_command_long_t &command);
    // An autopilot's answer to DO_MOTOR_TEST: refused while armed or for a
    // motor beyond its eight outputs; the given result otherwise.
    uint8_t motorTestResult(const mavlink_command_long_t &command, uint8_t result) const;
    void applySetMode(const mavlink_message_t &msg);
    // The ACK of a command of `msg`'s sender, after the other station's if
    // one is set.
    void sendCommandAck(const mavlink_message_t &msg, uint16_t command, uint8_t result);
    void applyReboot(const mavlink_command_long_t &command, uint8_t result);
    // Its system id parameter (SYSID_THISMAV, PX4's MAV_SYS_ID), when it
    // holds one and takes it (setTakesSystemIdWrites), becomes the id it
    // answers under.
    void takeSystemIdParam();
    void readPty();
    void writePty();
    void sendParamsPaced();

    uint8_t m_systemId = 1;
    uint8_t m_componentId = 1;
    bool m_sendV1 = false;
    uint8_t m_mask = 0;
    uint16_t m_commandOffset = 0;
    uint8_t m_baseMode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
    uint32_t m_customMode = 0;
    uint8_t m_vehicleType = MAV_TYPE_QUADROTOR;
    bool m_keepsModeOnSetMode = false;
    bool m_keepsArmedStateOnArm = false;
    QString m_armRefusal;
    uint8_t m_armReasonComponent = 0;
    bool m_armReasonAfterAnswer = false;
    Reboot m_reboot;
    int m_reboots = 0;
    bool m_rebooting = false;
    QElapsedTimer m_bootClock;
    uint32_t m_bootOffsetMs = kUptimeMs;
    double m_clockRate = 1.0;
    uint64_t m_uid = 0;
    QByteArray m_uid2;
    uint32_t m_systemTimeAheadMs = 0;
    double m_reorderRate = 0;
    int m_reorderMinMs = 0;
    int m_reorderMaxMs = 0;
    QRandomGenerator m_reorderRandom {1};
    int m_framesReordered = 0;
    bool m_second = false;
    uint64_t m_madeUid = 0;
    uint32_t m_secondOffsetMs = 0;
    bool m_third = false;
    uint32_t m_thirdOffsetMs = 0;
    QElapsedTimer m_secondClock;
    // Sends a time-stamped frame as the faults above make it arrive.
    template <typename Payload>
    void sendStamped(uint32_t msgId, Payload payload, uint8_t minLen, uint8_t len, uint8_t crcExtra);
    uint8_t m_commandResult = MAV_RESULT_ACCEPTED;
    bool m_hasPosition = false;
    double m_lat = 0;
    double m_lon = 0;
    int32_t m_altMm = 0;
    int32_t m_relativeAltMm = 0;
    bool m_px4 = false;
    QHash<QString, QPair<float, float>> m_clamps;
    bool m_ignoresUnknownParams = false;
    WriteFilter m_writeFilter;
    bool m_answersAutopilotVersion = true;
    bool m_beatsToNewListener = true;
    bool m_listenerGreeted = false;

    QTcpServer *m_server = nullptr;
    QTcpSocket *m_socket = nullptr;
    int m_ptyMaster = -1;
    QString m_ptyPath;
    QSocketNotifier *m_ptyNotifier = nullptr;
    // What the pty could not take yet, written when it can.
    QSocketNotifier *m_ptyWriteNotifier = nullptr;
    QByteArray m_ptyPending;
    QUdpSocket *m_udp = nullptr;
    QString m_udpPeerAddress;
    quint16 m_udpPeerPort = 0;

    QTimer m_heartbeatTimer;
    QHash<uint16_t, mavlink_status_t> m_txStatus; // per (system << 8 | component)
    mavlink_status_t m_rxStatus;
    mavlink_message_t m_rxBuffer;

    QList<Param> m_params;
    QStringList m_banner;
    bool m_frameInBanner = false;
    struct Component
    {
        QList<Param> params;
        bool answersEveryRequest = false;
    };
    QMap<uint8_t, Component> m_components;
    SimFtpServer *m_ftp = nullptr;
    SimLogServer *m_logs = nullptr; // a child
    SimCalibration *m_calibration = nullptr; // a child
    QHash<uint32_t, int> m_drop;
    int m_identityAnswerLagMs = 0;
    bool m_recordsIdentityQuestions = true;
    bool m_deaf = false;
    QList<QPointer<SimVehicle>> m_riders;
    QPointer<SimVehicle> m_carrier;
    int m_holdBack = 0;
    QByteArray m_heldBack;
    int m_heldBackFor = 0;
    int m_loseNext = 0;
    bool m_takesSystemIdWrites = false;
    QElapsedTimer m_fadeClock;
    qint64 m_fadeFromMs = 0;
    qint64 m_fadeToMs = 0;
    int m_fadeBytesLost = 0;
    int m_linkClosesSeen = 0;
    // The station spoke on the pty since it last let go of it.
    bool m_ptyHeld = false;
    QHash<uint32_t, int> m_corrupt;
    QHash<uint32_t, Handler> m_handlers;
    QList<Received> m_received;
    QByteArray m_wire;

    int m_bandwidth = 0;
    bool m_followLineSpeed = false;
    // The cap from the pty's speed, when it follows the line.
    void followLineSpeed();
    QByteArray m_txQueue;
    QTimer m_paceTimer;
    QElapsedTimer m_paceClock;
    qint64 m_paceSent = 0;
    QHash<uint32_t, double> m_lossRate;
    QRandomGenerator m_random {1};
    int m_framesLost = 0;
    int m_paramsPerTick = 0;
    bool m_paramBurst = false;
    // Values go on as the line's room allows (no pacing of the test's own).
    bool pacedAtLinkRate() const { return m_paramsPerTick <= 0 && m_bandwidth > 0 && !m_paramBurst; }
    int m_paramTickMs = 0;
    QList<std::function<void()>> m_pacedParams;
    QTimer m_paramPaceTimer;
    SimReceivePacer *m_rxPacer = nullptr; // made by setReceiveBandwidth
    int m_foreignAckResult = -1;
    uint8_t m_foreignAckSystem = 0;
    uint8_t m_foreignAckComponent = 0;
    bool m_acksAddressed = false;
};

#define SIM_SEND(sim, NAME, payload)                                                               \
    (sim).send(MAVLINK_MSG_ID_##NAME, (payload), MAVLINK_MSG_ID_##NAME##_MIN_LEN,                  \
               MAVLINK_MSG_ID_##NAME##_LEN, MAVLINK_MSG_ID_##NAME##_CRC)
#define SIM_FRAME(sim, NAME, payload)                                                              \
    (sim).frame(MAVLINK_MSG_ID_##NAME, (payload), MAVLINK_MSG_ID_##NAME##_MIN_LEN,                 \
                MAVLINK_MSG_ID_##NAME##_LEN, MAVLINK_MSG_ID_##NAME##_CRC)
