/*
 * Simulates a MAVLink vehicle for tests. Bytes arrive over TCP, UDP, a pseudo-terminal or a
 * carrying vehicle, are parsed in onBytes and are answered by handle, which serves parameters,
 * commands, file transfer and logs. Every outgoing message passes through finalize, then
 * finalizeAndSend's fault switches, then sendRaw's mask, then writeWire's bandwidth pacing, and
 * writeNow picks the transport. A frame's sequence number is taken in finalize, before any fault
 * can drop it. The pacing state (m_txQueue, m_paceClock, m_paceSent) is shared by writeWire,
 * paceOut and the parameter pacing, which watches the queue's size.
 */
#include "SimVehicle.h"

#include <QFileInfo>
#include "SimReceivePacer.h"
#include "SimVehicleCalibration.h"
#include "SimLogServer.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <utility>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

SimVehicle::SimVehicle(QObject *parent) : QObject(parent)
{
    // The parse state starts zeroed before the first received byte is parsed.
    std::memset(&m_rxStatus, 0, sizeof(m_rxStatus));
    std::memset(&m_rxBuffer, 0, sizeof(m_rxBuffer));
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &SimVehicle::sendHeartbeat);
    m_bootClock.start();
    // Each machine made is another one.
    static uint64_t made = 0;
    // The counter is shared by every vehicle in the process, so no two vehicles start with the
    // same uid.
    m_uid = m_madeUid = 0x5348000000000000ull + ++made;
    connect(&m_paceTimer, &QTimer::timeout, this, &SimVehicle::paceOut);
    connect(&m_paramPaceTimer, &QTimer::timeout, this, &SimVehicle::sendParamsPaced);
}

SimVehicle::~SimVehicle()
{
    // The notifiers go before the descriptor they watch is closed.
    delete m_ptyNotifier;
    delete m_ptyWriteNotifier;
    if (m_ptyMaster >= 0)
        ::close(m_ptyMaster);
}

bool SimVehicle::listenTcp(quint16 port)
{
    // Listens on localhost only; the server is a child of the vehicle.
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *s = m_server->nextPendingConnection();
        // A second connection replaces the first, whose socket is deleted later.
        if (m_socket)
            m_socket->deleteLater();
        m_socket = s;
        // What waited for the last connection never reaches this one.
        dropQueued();
        // The new connection has not been greeted, so handle's first-heartbeat answer fires again.
        m_listenerGreeted = false;
        // A radio sends each byte as it comes; left to Nagle, a paced frame
        // written in pieces would wait for the station's delayed ACK.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onBytes(s->readAll()); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // Only the current socket's close counts; a socket replaced by a newer connection is
            // ignored.
            if (s == m_socket)
                ++m_linkClosesSeen;
        });
        emit peerConnected();
    });
    return true;
}

quint16 SimVehicle::tcpPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

namespace {
// Whether a serial port lock file names the device, in any directory the
// serial port library may keep its locks in.
bool serialLockNames(const QString &devicePath)
{
    // For /dev/pts/3 the name becomes pts_3, and each directory is searched for LCK..pts_3. A path
    // outside /dev keeps its directories, with each slash turned into an underscore.
    QString name = devicePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *dir : {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                            "/var/tmp", "/var/lock/lockdev"})
        if (QFileInfo::exists(QLatin1String(dir) + QLatin1String("/LCK..") + name))
            return true;
    return false;
}
} // namespace

bool SimVehicle::openPty()
{
    // Whoever opens this terminal is a new listener, also after an unplug.
    m_listenerGreeted = false;
    // A terminal number another test process still names in a serial port
    // lock (its vehicle unplugged, its station not yet closed) would fail
    // the station's open here: such a terminal is held aside, so that the
    // next one has another number, and given back once one is found.
    QList<int> heldAside;
    bool opened = false;
    for (;;) {
        // Terminals held aside stay open, so their numbers cannot come back while the loop looks.
        m_ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        opened = m_ptyMaster >= 0 && ::grantpt(m_ptyMaster) == 0 && ::unlockpt(m_ptyMaster) == 0;
        if (!opened)
            break;
        m_ptyPath = QString::fromLocal8Bit(::ptsname(m_ptyMaster));
        // After 16 terminals have been held aside, the next one is taken even if a lock names it.
        if (!serialLockNames(m_ptyPath) || heldAside.size() >= 16)
            break;
        heldAside << m_ptyMaster;
    }
    // Held-aside terminals are closed whether or not a usable one was found.
    for (int fd : qAsConst(heldAside))
        ::close(fd);
    if (!opened)
        return false;
    // Raw line discipline before the station opens the other end, so that
    // nothing is echoed or translated in between.
    const int slave = ::open(::ptsname(m_ptyMaster), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios tio;
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }
    ::fcntl(m_ptyMaster, F_SETFL, ::fcntl(m_ptyMaster, F_GETFL) | O_NONBLOCK);
    m_ptyNotifier = new QSocketNotifier(m_ptyMaster, QSocketNotifier::Read);
    connect(m_ptyNotifier, &QSocketNotifier::activated, this, &SimVehicle::readPty);
    m_ptyWriteNotifier = new QSocketNotifier(m_ptyMaster, QSocketNotifier::Write);
    // Write readiness is watched only while writePty holds bytes that a full terminal refused.
    m_ptyWriteNotifier->setEnabled(false);
    connect(m_ptyWriteNotifier, &QSocketNotifier::activated, this, &SimVehicle::writePty);
    return true;
}

void SimVehicle::unplugPty()
{
    delete m_ptyNotifier;
    m_ptyNotifier = nullptr;
    delete m_ptyWriteNotifier;
    m_ptyWriteNotifier = nullptr;
    // Bytes still waiting for the terminal are dropped with it.
    m_ptyPending.clear();
    if (m_ptyMaster >= 0)
        ::close(m_ptyMaster);
    m_ptyMaster = -1;
}

void SimVehicle::readPty()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_ptyMaster, buf, sizeof(buf));
        if (n > 0) {
            // Marks that a station holds the other end, so its close is counted once.
            m_ptyHeld = true;
            onBytes(QByteArray(buf, static_cast<int>(n)));
            continue;
        }
        // A pty master reads EIO while no one has the other end open.
        if (n < 0 && errno == EIO) {
            if (std::exchange(m_ptyHeld, false))
                ++m_linkClosesSeen;
            // No one holds the other end open: wait for the station to come
            // back, a new listener.
            m_listenerGreeted = false;
            // EIO stays readable, so the notifier is switched off and retried every 20 ms instead
            // of spinning.
            m_ptyNotifier->setEnabled(false);
            QTimer::singleShot(20, this, [this] {
                if (m_ptyNotifier)
                    m_ptyNotifier->setEnabled(true);
            });
        }
        // Zero bytes or EAGAIN end the loop until the next notification.
        return;
    }
}

bool SimVehicle::bindUdp(const QHostAddress &address, quint16 port)
{
    m_udp = new QUdpSocket(this);
    if (!m_udp->bind(address, port))
        return false;
    connect(m_udp, &QUdpSocket::readyRead, this, &SimVehicle::readPendingDatagrams);
    return true;
}

void SimVehicle::readPendingDatagrams()
{
    while (m_udp && m_udp->hasPendingDatagrams()) {
        // Sized to the pending datagram, so one read takes it whole.
        QByteArray d(static_cast<int>(m_udp->pendingDatagramSize()), '\0');
        if (m_udp->readDatagram(d.data(), d.size()) < 0)
            break;
        onBytes(d);
    }
}

quint16 SimVehicle::udpPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

void SimVehicle::setUdpPeer(const QHostAddress &address, quint16 port)
{
    m_udpPeerAddress = address.toString();
    m_udpPeerPort = port;
}

bool SimVehicle::hasPeer() const
{
    // A rider's peer is its carrier's. An open terminal counts as a peer whether or not a station
    // holds its other end, and a bound UDP socket counts only once a peer port is set.
    if (m_carrier)
        return m_carrier->hasPeer();
    if (m_ptyMaster >= 0)
        return true;
    if (m_udp && m_udpPeerPort != 0)
        return true;
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void SimVehicle::closePeer()
{
    if (m_socket) {
        m_socket->disconnectFromHost();
        m_socket->deleteLater();
        m_socket = nullptr;
        // The queued bytes were meant for the connection just closed.
        dropQueued();
    }
}

void SimVehicle::dropQueued()
{
    m_txQueue.clear();
    m_paceTimer.stop();
}

void SimVehicle::takeSystemIdParam()
{
    if (!m_takesSystemIdWrites)
        return;
    // The parameter name depends on the autopilot. Only values from 1 to 255 are taken, and the
    // last matching entry wins.
    const QString name = m_px4 ? QStringLiteral("MAV_SYS_ID") : QStringLiteral("SYSID_THISMAV");
    for (const Param &p : qAsConst(m_params))
        if (p.name == name && p.value >= 1 && p.value <= 255)
            m_systemId = static_cast<uint8_t>(p.value);
}

void SimVehicle::setIds(uint8_t systemId, uint8_t componentId)
{
    m_systemId = systemId;
    m_componentId = componentId;
}

void SimVehicle::startHeartbeats(int intervalMs)
{
    if (intervalMs <= 0) {
        m_heartbeatTimer.stop();
        return;
    }
    m_heartbeatTimer.start(intervalMs);
}

void SimVehicle::stopHeartbeats()
{
    m_heartbeatTimer.stop();
}

void SimVehicle::sendHeartbeat()
{
    mavlink_heartbeat_t hb {};
    hb.type = m_vehicleType;
    hb.autopilot = m_px4 ? MAV_AUTOPILOT_PX4 : MAV_AUTOPILOT_ARDUPILOTMEGA;
    hb.base_mode = m_baseMode;
    hb.custom_mode = m_customMode;
    hb.system_status = MAV_STATE_STANDBY;
    hb.mavlink_version = 3;
    SIM_SEND(*this, HEARTBEAT, hb);
}

QByteArray SimVehicle::finalize(mavlink_message_t &msg, uint8_t minLen, uint8_t len,
                                uint8_t crcExtra)
{
    // Each component numbers its own frames, as on a real vehicle.
    const uint16_t sender = static_cast<uint16_t>(m_systemId << 8 | m_componentId);
    auto status = m_txStatus.find(sender);
    if (status == m_txStatus.end()) {
        mavlink_status_t fresh;
        std::memset(&fresh, 0, sizeof(fresh));
        status = m_txStatus.insert(sender, fresh);
    }
    // The version flag is applied again on every frame, so changing m_sendV1 takes effect with the
    // next message.
    if (m_sendV1)
        status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    else
        status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    mavlink_finalize_message_buffer(&msg, m_systemId, m_componentId, &status.value(), minLen, len,
                                    crcExtra);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buffer, &msg);
    // The bytes are returned unmasked; sendRaw applies the mask.
    return QByteArray(reinterpret_cast<const char *>(buffer), n);
}

void SimVehicle::finalizeAndSend(mavlink_message_t &msg, uint8_t minLen, uint8_t len,
                                 uint8_t crcExtra)
{
    // Finalized before any fault check, so a dropped frame still uses up a sequence number and the
    // station sees the gap.
    QByteArray bytes = finalize(msg, minLen, len, crcExtra);
    const uint32_t id = msg.msgid;
    // The switches are checked in this order and the first that fires decides; a frame removed by
    // m_drop is not counted in m_framesLost.
    if (m_loseNext > 0) {
        --m_loseNext;
        ++m_framesLost;
        return;
    }
    if (m_drop.value(id) > 0) {
        m_drop[id] -= 1;
        return;
    }
    const double loss = m_lossRate.value(id, 0.0);
    if (loss > 0 && m_random.generateDouble() < loss) {
        ++m_framesLost;
        return;
    }
    if (m_corrupt.value(id) > 0) {
        m_corrupt[id] -= 1;
        // Flipping bits in the last byte, which is part of the checksum, makes the station's CRC
        // check reject the frame while its length stays right.
        bytes[bytes.size() - 1] = static_cast<char>(bytes.at(bytes.size() - 1) ^ 0x55);
    }
    if (id == MAVLINK_MSG_ID_AUTOPILOT_VERSION && m_identityAnswerLagMs > 0) {
        // A delayed identity answer skips the hold-back below and goes out when the lag ends.
        QTimer::singleShot(m_identityAnswerLagMs, this, [this, bytes] { sendRaw(bytes); });
        return;
    }
    // With m_holdBack 2, frame A is held. B goes and the count falls to 1, C goes and it falls to
    // 0, then A goes, so the station sees B, C, A.
    if (m_holdBack > 0 && m_heldBack.isEmpty()) {
        m_heldBack = bytes;
        m_heldBackFor = std::exchange(m_holdBack, 0);
        return;
    }
    sendRaw(bytes);
    if (!m_heldBack.isEmpty() && --m_heldBackFor <= 0)
        sendRaw(std::exchange(m_heldBack, {}));
}

void SimVehicle::carry(SimVehicle *rider)
{
    m_riders.append(rider);
    // A rider writes through its carrier's pacing and is fed every byte the carrier receives.
    rider->m_carrier = this;
}

void SimVehicle::setNextSequence(uint8_t seq)
{
    // The status of the autopilot's own counter, made as finalize makes it.
    const uint16_t sender = static_cast<uint16_t>(m_systemId << 8 | m_componentId);
    // Creates the status as finalize does, so the next frame from these ids carries seq.
    if (!m_txStatus.contains(sender)) {
        mavlink_status_t fresh;
        std::memset(&fresh, 0, sizeof(fresh));
        m_txStatus.insert(sender, fresh);
    }
    m_txStatus[sender].current_tx_seq = seq;
}

uint8_t SimVehicle::nextSequence() const
{
    // An id pair that has sent nothing gives a value-initialized status, so 0.
    return m_txStatus.value(static_cast<uint16_t>(m_systemId << 8 | m_componentId)).current_tx_seq;
}

void SimVehicle::sendRaw(const QByteArray &unmasked)
{
    QByteArray bytes = unmasked;
    // A mask of 0 leaves the bytes as they are; onBytes undoes the same XOR on receive.
    if (m_mask)
        for (char &c : bytes)
            c = static_cast<char>(c ^ static_cast<char>(m_mask));
    writeWire(bytes);
}

int SimVehicle::lineBytesPerSecond() const
{
    // The master shares the terminal's settings with the station's end:
    // the speed read here is the one the station's serial port set.
    termios tio;
    if (m_ptyMaster < 0 || ::tcgetattr(m_ptyMaster, &tio) != 0)
        return 0;
    static const QHash<speed_t, int> kBaud {
        {B300, 300},         {B600, 600},         {B1200, 1200},       {B2400, 2400},
        {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
        {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},
        {B500000, 500000},   {B921600, 921600},   {B1000000, 1000000}, {B1500000, 1500000},
        {B2000000, 2000000}, {B3000000, 3000000}, {B4000000, 4000000},
    };
    // Ten bits per byte on the line: 57600 baud gives 5760 bytes per second, and a speed not in
    // the table gives 0, meaning no cap.
    return kBaud.value(::cfgetospeed(&tio), 0) / 10;
}

void SimVehicle::followLineSpeed()
{
    // Read again on every write and receive, so a station that changes the baud rate changes the
    // pacing from the next frame on.
    if (m_followLineSpeed && m_ptyMaster >= 0)
        m_bandwidth = lineBytesPerSecond();
}

void SimVehicle::writeWire(QByteArray bytes)
{
    followLineSpeed();
    // Unpaced bytes still leave behind what a cap queued before them: a
    // byte stream is never reordered, or the station reads frames cut apart.
    if (m_bandwidth <= 0 && m_txQueue.isEmpty()) {
        writeNow(bytes);
        return;
    }
    m_txQueue.append(bytes);
    if (m_bandwidth <= 0) {
        // The cap was lifted while bytes were queued, so paceOut sends all of them behind the
        // queue.
        paceOut();
        return;
    }
    if (!m_paceTimer.isActive()) {
        // The pace clock restarts only when pacing starts from idle, so paceOut's allowance counts
        // from the first queued byte.
        m_paceClock.start();
        m_paceSent = 0;
        // Every millisecond, on time: a radio's bytes arrive as they are
        // carried, not in bursts a coarse timer would make of them.
        m_paceTimer.setTimerType(Qt::PreciseTimer);
        m_paceTimer.start(1);
    }
}

void SimVehicle::paceOut()
{
    // The cap lifted with bytes still queued: they leave at once.
    if (m_bandwidth <= 0) {
        writeNow(m_txQueue);
        m_txQueue.clear();
        m_paceTimer.stop();
        return;
    }
    // Sends what the bandwidth allows since the queue began to fill.
    const qint64 allowed = m_paceClock.nsecsElapsed() * m_bandwidth / 1000000000 - m_paceSent;
    if (allowed > 0) {
        const int n = static_cast<int>(qMin<qint64>(allowed, m_txQueue.size()));
        writeNow(m_txQueue.left(n));
        m_txQueue.remove(0, n);
        m_paceSent += n;
    }
    if (m_txQueue.isEmpty()) {
        m_paceTimer.stop();
        return;
    }
    // In the queue's last millisecond the steps shrink to nothing, so its
    // last byte leaves when the line would carry it, not at the next whole
    // millisecond: a peer that answers each frame would otherwise lose up to
    // a millisecond per frame.
    const double dueMs = double(m_paceSent + m_txQueue.size()) * 1000.0 / m_bandwidth
                         - double(m_paceClock.nsecsElapsed()) / 1e6;
    m_paceTimer.start(dueMs >= 1.0 ? 1 : 0);
}

void SimVehicle::writeNow(const QByteArray &bytes)
{
    if (m_carrier) {
        // Behind whatever the carrier queued: frames stay whole on its link.
        m_carrier->writeWire(bytes);
        return;
    }
    // A fade swallows outgoing bytes and counts them.
    if (fading()) {
        m_fadeBytesLost += bytes.size();
        return;
    }
    // The first transport that is set wins: UDP with a peer, then TCP, then the terminal. With
    // none of these the bytes go nowhere.
    if (m_udp && m_udpPeerPort != 0) {
        m_udp->writeDatagram(bytes, QHostAddress(m_udpPeerAddress), m_udpPeerPort);
        return;
    }
    if (m_socket) {
        m_socket->write(bytes);
        return;
    }
    if (m_ptyMaster >= 0) {
        m_ptyPending.append(bytes);
        writePty();
    }
}

void SimVehicle::writePty()
{
    // A full pty takes the rest when it has room again: nothing is lost
    // unless a fault switch says so.
    while (!m_ptyPending.isEmpty()) {
        const ssize_t n = ::write(m_ptyMaster, m_ptyPending.constData(),
                                  static_cast<size_t>(m_ptyPending.size()));
        if (n > 0) {
            m_ptyPending.remove(0, static_cast<int>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_ptyWriteNotifier->setEnabled(true);
            return;
        }
        // Nobody holds the other end: what was written goes nowhere.
        m_ptyPending.clear();
    }
    // Nothing is pending, so write readiness no longer needs watching.
    m_ptyWriteNotifier->setEnabled(false);
}

void SimVehicle::sendParamsPaced()
{
    if (m_paramsPerTick > 0) {
        // A fixed number of parameters goes out per timer tick.
        for (int i = 0; i < m_paramsPerTick && !m_pacedParams.isEmpty(); ++i)
            m_pacedParams.takeFirst()();
    } else {
        // At the link's rate: topped up to a few ms of wire time, so that
        // whatever else it sends waits behind no more than that (the cap
        // lifted: the rest at once).
        const qint64 lead = qMax<qint64>(1, qint64(m_bandwidth) * kListLeadMs / 1000);
        while (!m_pacedParams.isEmpty() && (m_bandwidth <= 0 || m_txQueue.size() < lead))
            m_pacedParams.takeFirst()();
    }
    if (m_pacedParams.isEmpty())
        m_paramPaceTimer.stop();
}

void SimVehicle::fadeAfter(int afterMs, int lengthMs)
{
    // The window counts from this call: fadeAfter(100, 50) fades from 100 ms to 150 ms after it.
    m_fadeClock.start();
    m_fadeFromMs = afterMs;
    m_fadeToMs = qint64(afterMs) + lengthMs;
}

bool SimVehicle::fading() const
{
    // Before any fadeAfter the clock is invalid, so nothing fades.
    if (!m_fadeClock.isValid())
        return false;
    const qint64 now = m_fadeClock.elapsed();
    return now >= m_fadeFromMs && now < m_fadeToMs;
}

void SimVehicle::onBytes(const QByteArray &bytes)
{
    // A fading link drops received bytes before anything sees them.
    if (fading())
        return;
    for (const QPointer<SimVehicle> &rider : m_riders)
        if (rider)
            rider->onBytes(bytes);
    if (m_deaf)
        return;
    // Deferred bytes come back through onBytes when the pacer hands them on.
    if (m_rxPacer && m_rxPacer->defer(bytes))
        return;
    // What it answers (a parameter list above all) is paced at the speed
    // the station set before it wrote this.
    followLineSpeed();
    // The raw received bytes are kept, still masked.
    m_wire.append(bytes);
    mavlink_message_t msg;
    mavlink_status_t status;
    for (char ch : bytes) {
        // Each byte is unmasked before parsing, the reverse of sendRaw.
        const uint8_t c = static_cast<uint8_t>(ch ^ static_cast<char>(m_mask));
        // A rejected candidate is no frame; the frames its bytes held come
        // out after it.
        for (uint8_t result = mavlink_frame_char_buffer(&m_rxBuffer, &m_rxStatus, c, &msg, &status);
             result != MAVLINK_FRAMING_INCOMPLETE;
             result = mavlink_frame_pending_buffer(&m_rxBuffer, &m_rxStatus, &msg, &status)) {
            // Anything but a good frame is skipped.
            if (result != MAVLINK_FRAMING_OK)
                continue;
            Received r;
            r.msg = msg;
            // MAVLink 2 frames start with their own magic byte; anything else that parsed is v1.
            r.mavlink2 = (msg.magic == MAVLINK_STX);
            // Identity questions are left out of the record unless asked for, but they are still
            // handled.
            if (m_recordsIdentityQuestions || !isIdentityQuestion(msg))
                m_received.append(r);
            handle(msg);
            emit messageReceived(msg);
        }
    }
}

bool SimVehicle::isIdentityQuestion(const mavlink_message_t &msg) const
{
    if (msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&msg, &c);
        // param1 carries the asked message id as a float and is rounded before comparing. The
        // command number is shifted by the vehicle's command offset.
        const long asked = std::lround(c.param1);
        return c.command == uint16_t(MAV_CMD_REQUEST_MESSAGE + m_commandOffset)
               && (asked == MAVLINK_MSG_ID_AUTOPILOT_VERSION || asked == MAVLINK_MSG_ID_SYSTEM_TIME);
    }
    if (msg.msgid == MAVLINK_MSG_ID_COMMANDER_COMMAND) {
        mavlink_commander_command_t c;
        mavlink_msg_commander_command_decode(&msg, &c);
        // In this message a command of 0 counts as an identity question.
        return c.command == 0;
    }
    return false;
}

QList<uint32_t> SimVehicle::receivedIds() const
{
    QList<uint32_t> ids;
    // In order of arrival.
    for (const Received &r : m_received)
        ids.append(r.msg.msgid);
    return ids;
}

QList<SimVehicle::Received> SimVehicle::receivedOf(uint32_t msgId) const
{
    QList<Received> out;
    for (const Received &r : m_received)
        if (r.msg.msgid == msgId)
            out.append(r);
    return out;
}

void SimVehicle::sendParamValue(uint8_t componentId, const QList<Param> &set, int index)
{
    // An index outside the set sends nothing.
    if (index < 0 || index >= set.size())
        return;
    const Param &p = set.at(index);
    mavlink_param_value_t v {};
    const QByteArray name = p.name.toUtf8();
    // At most 16 bytes of name are copied; a 16-byte name has no terminator.
    std::memcpy(v.param_id, name.constData(), qMin<size_t>(16, static_cast<size_t>(name.size())));
    v.param_value = paramField(p.value, p.type);
    v.param_type = p.type;
    // param_count is the size of the given set, so each component reports its own count.
    v.param_count = static_cast<uint16_t>(set.size());
    v.param_index = static_cast<uint16_t>(index);
    asComponent(componentId, [&] { SIM_SEND(*this, PARAM_VALUE, v); });
}

void SimVehicle::reportParameter(const QString &name)
{
    // Every entry with that name is sent, not only the first.
    for (int i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).name == name)
            sendParamValue(m_componentId, m_params, i);
}

void SimVehicle::sendParamValueOf(uint8_t componentId, int index)
{
    // An unknown component gives an empty set and so sends nothing.
    sendParamValue(componentId, m_components.value(componentId).params, index);
}

void SimVehicle::sendParamListOf(uint8_t componentId)
{
    const QList<Param> set = m_components.value(componentId).params;
    for (int i = 0; i < set.size(); ++i)
        sendParamValue(componentId, set, i);
}

void SimVehicle::sendHeartbeatOf(uint8_t componentId, uint8_t baseMode)
{
    mavlink_heartbeat_t hb {};
    hb.type = MAV_TYPE_GIMBAL;
    hb.autopilot = MAV_AUTOPILOT_INVALID;
    hb.base_mode = baseMode;
    hb.system_status = MAV_STATE_ACTIVE;
    hb.mavlink_version = 3;
    asComponent(componentId, [&] { SIM_SEND(*this, HEARTBEAT, hb); });
}

bool SimVehicle::addressed(uint8_t targetComponent, uint8_t componentId) const
{
    // 0 (all) or the exact id addresses a component, and a component marked answersEveryRequest
    // answers whatever target is named.
    if (targetComponent == MAV_COMP_ID_ALL || targetComponent == componentId)
        return true;
    const auto c = m_components.constFind(componentId);
    return c != m_components.constEnd() && c->answersEveryRequest;
}

bool SimVehicle::hasParameter(const QString &name) const
{
    return std::any_of(m_params.cbegin(), m_params.cend(), [&name](const Param &p) { return p.name == name; });
}

float SimVehicle::parameterValue(const QString &name, float fallback) const
{
    // The first entry with the name wins.
    for (const Param &p : m_params)
        if (p.name == name)
            return p.value;
    return fallback;
}

void SimVehicle::putParameter(const QString &name, float value, uint8_t type)
{
    for (Param &p : m_params) {
        if (p.name == name) {
            // An existing parameter keeps its type; type applies only to a new one.
            p.value = value;
            return;
        }
    }
    m_params.append({name, value, type});
}

void SimVehicle::handle(const mavlink_message_t &msg)
{
    // Rebooting: nobody is there to answer (the frame is still recorded).
    if (m_rebooting)
        return;
    // An autopilot beats whether anyone listens or not, so a new listener
    // hears it within one interval. A vehicle whose heartbeat timer does not
    // run stands for that with one beat when the station first speaks, so
    // that the station, which asks nothing of a vehicle before its first
    // heartbeat, is heard by every suite's vehicle.
    if (msg.msgid == MAVLINK_MSG_ID_HEARTBEAT && m_beatsToNewListener && !m_listenerGreeted
        && !m_heartbeatTimer.isActive()) {
        m_listenerGreeted = true;
        sendHeartbeat();
    }
    const auto h = m_handlers.constFind(msg.msgid);
    // A handler that returns true consumes the message; one that returns false lets the built-in
    // answer run as well.
    if (h != m_handlers.constEnd() && h.value() && h.value()(msg))
        return;
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_PARAM_REQUEST_LIST: {
        const uint8_t target = mavlink_msg_param_request_list_get_target_component(&msg);
        if (addressed(target, m_componentId)) {
            // The banner texts go out before the list.
            QStringList banner = m_banner;
            const QString frame = m_frameInBanner ? frameText() : QString();
            if (!frame.isEmpty())
                banner.append(frame);
            sendStatusTexts(banner);
        }
        QList<QPair<uint8_t, QList<Param>>> answering;
        if (addressed(target, m_componentId))
            answering.append({m_componentId, m_params});
        for (auto c = m_components.constBegin(); c != m_components.constEnd(); ++c)
            if (addressed(target, c.key()))
                answering.append({c.key(), c->params});
        int longest = 0;
        for (const auto &a : qAsConst(answering))
            longest = qMax(longest, a.second.size());
        // Components are interleaved by index: with 3 autopilot parameters and 2 of one other
        // component the order is A0, B0, A1, B1, A2.
        for (int i = 0; i < longest; ++i) {
            for (const auto &a : qAsConst(answering)) {
                if (m_paramsPerTick <= 0 && !pacedAtLinkRate()) {
                    sendParamValue(a.first, a.second, i);
                    continue;
                }
                const uint8_t component = a.first;
                const QList<Param> set = a.second;
                // Each paced send holds a copy of the set, so edits made during the list do not
                // change what it reports.
                m_pacedParams.append([this, component, set, i] { sendParamValue(component, set, i); });
            }
        }
        if (!m_pacedParams.isEmpty() && !m_paramPaceTimer.isActive()) {
            // At the link's rate it looks for room every few ms.
            m_paramPaceTimer.start(m_paramsPerTick > 0 ? qMax(1, m_paramTickMs) : 5);
            // At the link's rate the first fill goes at once rather than after 5 ms.
            if (m_paramsPerTick <= 0)
                sendParamsPaced();
        }
        break;
    }
    case MAVLINK_MSG_ID_PARAM_REQUEST_READ: {
        mavlink_param_request_read_t r;
        mavlink_msg_param_request_read_decode(&msg, &r);
        const QString name = QString::fromUtf8(r.param_id, static_cast<int>(strnlen(r.param_id, 16)));
        auto answer = [&](uint8_t componentId, const QList<Param> &set) {
            if (!addressed(r.target_component, componentId))
                return;
            // A non-negative index asks by position and -1 asks by name; each addressed component
            // answers.
            if (r.param_index >= 0) {
                sendParamValue(componentId, set, r.param_index);
                return;
            }
            for (int i = 0; i < set.size(); ++i)
                if (set.at(i).name == name)
                    sendParamValue(componentId, set, i);
        };
        answer(m_componentId, m_params);
        for (auto c = m_components.constBegin(); c != m_components.constEnd(); ++c)
            answer(c.key(), c->params);
        break;
    }
    case MAVLINK_MSG_ID_PARAM_SET: {
        mavlink_param_set_t s;
        mavlink_msg_param_set_decode(&msg, &s);
        const QString name = QString::fromUtf8(s.param_id, static_cast<int>(strnlen(s.param_id, 16)));
        auto indexIn = [&](const QList<Param> &set) {
            for (int i = 0; i < set.size(); ++i)
                if (set.at(i).name == name)
                    return i;
            return -1;
        };
        // Another component takes a write only of a parameter it has.
        for (auto c = m_components.begin(); c != m_components.end(); ++c) {
            const int index = indexIn(c->params);
            // Other components ignore target_system and are written before the vehicle's own
            // checks.
            if (index < 0 || !addressed(s.target_component, c.key()))
                continue;
            c->params[index].value = paramFromField(s.param_value, s.param_type);
            sendParamValue(c.key(), c->params, index);
        }
        if (!addressed(s.target_component, m_componentId))
            break;
        // Addressed to another system: a vehicle leaves it to that one.
        if (s.target_system != 0 && s.target_system != m_systemId)
            break;
        int index = indexIn(m_params);
        float value = paramFromField(s.param_value, s.param_type);
        // The clamp applies before the unknown-name check, to new and existing parameters alike.
        const auto clamp = m_clamps.constFind(name);
        if (clamp != m_clamps.constEnd())
            value = qBound(clamp.value().first, value, clamp.value().second);
        // Unknown names are dropped on PX4 or when the switch says so; otherwise they are added
        // with the type written.
        if (index < 0 && (m_ignoresUnknownParams || m_px4))
            break;
        if (index < 0) {
            m_params.append({name, value, s.param_type});
            index = m_params.size() - 1;
        } else {
            // A write filter receives the name, the new value and the old one, and its result is
            // stored.
            m_params[index].value = m_writeFilter ? m_writeFilter(name, value, m_params[index].value) : value;
        }
        // ArduPilot answers under its new system id at once, echo included;
        // PX4 takes MAV_SYS_ID at its next start.
        if (!m_px4)
            takeSystemIdParam();
        // The echo carries the stored value, which can differ from the written one after the clamp
        // or filter.
        sendParamValue(m_componentId, m_params, index);
        break;
    }
    case MAVLINK_MSG_ID_COMMAND_LONG: {
        mavlink_command_long_t c;
        mavlink_msg_command_long_decode(&msg, &c);
        applyArmDisarm(c);
        // The result passes through calibration, then the motor test check, then the arm refusal.
        uint8_t result = m_calibration ? m_calibration->commandResult(c, m_commandResult)
                                       : m_commandResult;
        result = motorTestResult(c, result);
        // Only an arm (param1 1) is refused; a disarm passes.
        const bool armRefused = !m_armRefusal.isEmpty() && c.param1 == 1.0f
            && c.command == static_cast<uint16_t>(MAV_CMD_COMPONENT_ARM_DISARM + m_commandOffset);
        const auto sayArmReason = [this] {
            if (m_armReasonComponent == 0)
                sendStatusText(m_armRefusal, MAV_SEVERITY_CRITICAL);
            else
                asComponent(m_armReasonComponent, [this] { sendStatusText(m_armRefusal, MAV_SEVERITY_CRITICAL); });
        };
        if (armRefused) {
            result = MAV_RESULT_FAILED;
            if (!m_armReasonAfterAnswer)
                sayArmReason();
        }
        // The command echoed as received, offset included.
        sendCommandAck(msg, c.command, result);
        if (armRefused && m_armReasonAfterAnswer)
            sayArmReason();
        // Reboot and version answers come after the ack, so the station sees the ack first.
        applyReboot(c, result);
        answerVersionRequest(c);
        if (m_calibration)
            m_calibration->commandReceived(c);
        break;
    }
    case MAVLINK_MSG_ID_COMMAND_ACK:
        if (m_calibration)
            m_calibration->ackReceived(msg);
        break;
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
        answerFtp(msg);
        break;
    case MAVLINK_MSG_ID_LOG_REQUEST_LIST:
    case MAVLINK_MSG_ID_LOG_REQUEST_DATA:
    case MAVLINK_MSG_ID_LOG_REQUEST_END:
    case MAVLINK_MSG_ID_LOG_ERASE:
        // Log requests are answered only once logs() has made the server.
        if (m_logs)
            m_logs->handle(msg);
        break;
    case MAVLINK_MSG_ID_SET_MODE:
        applySetMode(msg);
        break;
    default:
        break;
    }
}

bool SimVehicle::loadParamFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QList<Param> params;
    // Fields are split on commas or whitespace, so "FRAME_CLASS,1" and "FRAME_CLASS 1" read the
    // same.
    static const QRegularExpression separator(QStringLiteral("[,\\s]+"));
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList parts = line.trimmed().split(separator, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const float value = parts.at(1).toFloat(&ok);
        if (!ok)
            continue;
        // An optional third field is the MAV_PARAM_TYPE (PX4 vehicles).
        uint type = MAV_PARAM_TYPE_REAL32;
        if (parts.size() > 2) {
            bool typeOk = false;
            const uint t = parts.at(2).toUInt(&typeOk);
            // A type outside UINT8 to REAL64 falls back to REAL32; "SYS_AUTOSTART 4001 6" gives an
            // INT32 parameter.
            if (typeOk && t >= MAV_PARAM_TYPE_UINT8 && t <= MAV_PARAM_TYPE_REAL64)
                type = t;
        }
        // Names longer than 16 characters are cut to fit the protocol's name field.
        params.append({parts.at(0).left(16), value, uint8_t(type)});
    }
    // A file that opens replaces every parameter, even when no line parsed, in which case the
    // result is false. A file that cannot be opened leaves the parameters untouched.
    m_params = params;
    return !params.isEmpty();
}

void SimVehicle::sendStatusText(const QString &text, uint8_t severity)
{
    mavlink_statustext_t st {};
    st.severity = severity;
    const QByteArray bytes = text.toLocal8Bit();
    // The text is cut to the field's size in local 8-bit encoding; a full-length text has no
    // terminator.
    std::memcpy(st.text, bytes.constData(), qMin<size_t>(sizeof(st.text), size_t(bytes.size())));
    SIM_SEND(*this, STATUSTEXT, st);
}

QString SimVehicle::frameText() const
{
    // ArduCopter's own names of its frame classes and types.
    static const QHash<int, QString> classes {{1, "QUAD"}, {2, "HEXA"}, {3, "OCTA"}, {4, "OCTAQUAD"},
                                              {5, "Y6"}, {7, "TRI"}, {10, "DODECAHEXA"}, {12, "DECA"}};
    static const QHash<int, QString> types {{0, "PLUS"}, {1, "X"}, {2, "V"}, {3, "H"}, {4, "V_TAIL"},
                                            {5, "A_TAIL"}, {10, "Y6B"}, {11, "Y6F"}, {13, "DJI_X"},
                                            {14, "CW_X"}, {18, "BF_X"}};
    const Param *frameClass = nullptr;
    const Param *frameType = nullptr;
    for (const Param &p : m_params) {
        if (p.name == QLatin1String("FRAME_CLASS"))
            frameClass = &p;
        else if (p.name == QLatin1String("FRAME_TYPE"))
            frameType = &p;
    }
    if (!frameClass)
        return QString();
    // With FRAME_CLASS 1 and FRAME_TYPE 1 this gives "Frame: QUAD/X". An unknown class 9 reads
    // "9", and with no FRAME_TYPE the type reads "?". No FRAME_CLASS gives an empty string, which
    // handle leaves out of the banner.
    const int c = int(frameClass->value);
    const int t = frameType ? int(frameType->value) : -1;
    return QStringLiteral("Frame: %1/%2")
        .arg(classes.value(c, QString::number(c)), t < 0 ? QStringLiteral("?") : types.value(t, QString::number(t)));
}

void SimVehicle::sendStatusTexts(const QStringList &texts, uint8_t severity)
{
    for (const QString &t : texts)
        sendStatusText(t, severity);
}

void SimVehicle::sendSmartBatteryInfo(uint8_t id, uint8_t cells, uint8_t soc, uint8_t soh,
                                      uint16_t cycles, uint16_t chargingMinMillivolts)
{
    mavlink_smart_battery_info_t s {};
    s.id = id;
    s.cells_in_series = cells;
    // The weight field carries the state of charge in its low byte and the health in its high
    // byte: soc 80 and soh 95 give 80 + 95 × 256 = 24400.
    s.weight = uint16_t(soc | (soh << 8));
    s.cycle_count = cycles;
    s.charging_minimum_voltage = chargingMinMillivolts;
    SIM_SEND(*this, SMART_BATTERY_INFO, s);
}

void SimVehicle::sendBatteryStatus(uint8_t id, const QList<uint16_t> &cells,
                                   int16_t currentCentiamps, int8_t remaining,
                                   int16_t temperatureCentiDegrees, int32_t timeRemaining)
{
    mavlink_battery_status_t b {};
    b.time_remaining = timeRemaining;
    // Cells 1 to 10 fill voltages, with unused slots set to UINT16_MAX. Cells 11 to 14 fill
    // voltages_ext, with unused slots set to 0. Any further cells are dropped.
    for (int i = 0; i < 10; ++i)
        b.voltages[i] = i < cells.size() ? cells.at(i) : UINT16_MAX;
    for (int i = 0; i < 4; ++i)
        b.voltages_ext[i] = 10 + i < cells.size() ? cells.at(10 + i) : 0;
    b.id = id;
    b.current_battery = currentCentiamps;
    b.battery_remaining = remaining;
    b.temperature = temperatureCentiDegrees;
    // -1 marks the consumed current and energy as unknown.
    b.current_consumed = -1;
    b.energy_consumed = -1;
    SIM_SEND(*this, BATTERY_STATUS, b);
}
