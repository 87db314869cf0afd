#include "MySerialPort.h"

#include "CommandSender.h"

#include "BluetoothLink.h"
#include "BluetoothTransport.h"
#include "CommLinkSettings.h"
#include "CommandEffects.h"
#include "HandleMavlinkResponse.h"
#include "IdentityGate.h"
#include "LinkChoice.h"
#include "LinkConstants.h"
#include "RecordWitness.h"
#include "LinkHooks.h"
#include "LinkLifetime.h"
#include "LocalStrings.h"
#include "MainWindowGlobalContext.h"
#include "MavlinkAdapter.h"
#include "SerialTransport.h"
#include "SettingsHandler.h"
#include "SkyholdLogs.h"
#include "TcpTransport.h"
#include "UIUpdater.h"
#include "UdpTransport.h"
#include "VehicleIds.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <limits>


MySerialPort *MySerialPort::s_instance = nullptr;
uint8_t MySerialPort::s_systemId = 1;

namespace {
constexpr int kParamWatchdogUnits = 5;

} // namespace

MySerialPort *MySerialPort::getInstance()
{
    if (!s_instance)
        new MySerialPort();
    return s_instance;
}

MySerialPort::MySerialPort(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    std::memset(&m_rxMsg, 0, sizeof(m_rxMsg));
    std::memset(&m_rxStatus, 0, sizeof(m_rxStatus));

    m_uiUpdater = UIUpdater::getInstance();
    m_vehicle.figures().setDisplay(m_uiUpdater);
    m_disconnectTimer = new QTimer();
    m_telemetryTimer = new QTimer();
    m_paramWatchdog = new QTimer();
    // The disconnect and telemetry timers are restarted by each heartbeat and
    // act once; the watchdog repeats.
    m_disconnectTimer->setSingleShot(true);
    m_telemetryTimer->setSingleShot(true);
    connect(m_disconnectTimer, &QTimer::timeout, this, [this] {
        if (!deferredForStall(m_disconnectTimer))
            disconnectDevice();
    });

    // The stored choice is read again with every link manager made.
    LinkChoice *choice = LinkChoice::getInstance();
    choice->load();
    m_linkKind = choice->kind();
    m_settings = choice->settingsFor(m_linkKind);

    m_transports[SerialKind] = new SerialTransport(&m_settings, this);
    QFile::remove(QStringLiteral("logfile.json"));
    m_transports[TcpKind] = new TcpTransport(&m_settings, this);
    m_transports[UdpKind] = new UdpTransport(&m_settings, this);
    m_bluetooth = BluetoothLink::getInstance();
    m_transports[BluetoothKind] = new BluetoothTransport(m_bluetooth, this);
    // Every transport is heard, but only the selected one's bytes are parsed.
    for (LinkTransport *t : m_transports) {
        // A transport that learns its peers from the block being parsed (UDP)
        // must have each datagram parsed inside its own signal, and it already
        // reads a bounded burst per event-loop turn; the others are paced.
        if (t->traits().learnsPeers)
            connect(t, &LinkTransport::bytesReceived, this,
                    [this, t](const QByteArray &bytes) { receiveFrom(t, bytes); });
        else
            connect(t, &LinkTransport::bytesReceived, this,
                    [this, t](const QByteArray &bytes) { m_receivePacer.take(t, bytes); });
        connect(t, &LinkTransport::disconnected, this, [this, t] { onTransportDisconnected(t); });
        connect(t, &LinkTransport::openFailed, this,
                [this, t](const QString &text) { onTransportOpenFailed(t, text); });
        connect(t, &LinkTransport::errorOccurred, this,
                [](const QString &text) { qDebug() << "Link error:" << text; });
    }
    m_transport = m_transports[m_linkKind];

    s_systemId = 255;
    mavlink_status_t *ch = mavlink_get_channel_status(getMavlinkChannel());
    ch->parse_state = MAVLINK_PARSE_STATE_IDLE;
    ch->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    qDebug() << "allocateMavlinkChannel";
    m_mavlinkVersion = 100;
    s_instance = this;

    m_heartbeatTimer = new QTimer(this);
    m_heartbeatTimer->setInterval(m_timeUnitMs);
    connect(m_heartbeatTimer, &QTimer::timeout, this, [this] {
        sendHeartbeatMessage();
        // Bytes the link holds unread, however that came about, are read.
        m_transport->readIfWaiting();
    });
    m_heartbeatTimer->start();

    // An accepted reboot that never showed: a later loss is no reboot.
    // The vehicle's yes to it must not stand alone on the outcome line, and
    // one that went silent and stayed away is said as such.
    connect(&m_vehicle, &Vehicle::rebootNotSeen, this, [this](bool wentSilent) {
        withdrawRebootVerdicts();
        CommandSender::instance()->showVerdict(wentSilent ? rebootNotBackWords() : rebootNotSeenWords());
        emit rebootNotSeen();
    });
    // A vehicle in doubt that never said who it is: another one, for all
    // the station can tell.
    connect(&m_vehicle, &Vehicle::unidentified, this,
            [this] { actOn(Vehicle::Heard::Unidentified); });
    connect(&m_vehicle, &Vehicle::confirmedChanged, this, &MySerialPort::vehicleIdentityChanged);
    connect(&m_vehicle, &Vehicle::confirmedChanged, this, &MySerialPort::sayIfSharingEnded);
    m_vehicle.setStallClock([this] { return m_loopLateness.totalMs(); });
    m_identityPace = new IdentityPace(
        [this] {
            IdentityPace::State state;
            state.onLink = m_connected && m_vehicle.heard();
            state.inDoubt = (!m_vehicle.confirmed() && !m_vehicle.sharedSystemId())
                            || m_vehicle.sharedMayHaveLeft();
            state.identityKnown = m_vehicle.identityKnown();
            return state;
        },
        this);
    connect(m_identityPace, &IdentityPace::ask, this, &MySerialPort::sendIdentityRequests);
    connect(&m_actionProof, &ActionProof::ask, this, &MySerialPort::sendIdentityRequests);
    // The answer that proved it came from where the vehicle is: what the
    // proof releases goes there alone (before the release, so connected
    // first).
    connect(&m_actionProof, &ActionProof::proven, this, [this] { m_transport->provenByLastSender(); });
    connect(&m_actionProof, &ActionProof::proven, this, &MySerialPort::releaseProven);
    connect(&m_actionProof, &ActionProof::failed, this, [this](ActionProof::Failure why) {
        dropHeldActions(why == ActionProof::Failure::NoAnswer ? "actionNotSentNoAnswer" : "actionNotSentOther");
    });
    // The wait names the operator's press; the station's own frames wait
    // in silence.
    connect(&m_actionProof, &ActionProof::waitingLong, this, [this] {
        const ActionProof::Held first = m_actionProof.firstAction();
        const QString name = first.check ? m_checks.value(first.check).name : UnsentFrames::name(first.frame);
        if (!name.isEmpty())
            setProofWaitWords(
                LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("actionWaitsForProof")).arg(name));
    });
    // A check asked in doubt waits for the vehicle's own verdict: the same
    // one (asked now), or its end.
    connect(&m_vehicle, &Vehicle::confirmedChanged, this, [this] {
        if (m_vehicle.confirmed())
            for (int check : std::exchange(m_checksInDoubt, {}))
                startCheck(check);
    });
    connect(this, &MySerialPort::vehicleLinkClosed, this, [this] {
        for (int check : std::exchange(m_checksInDoubt, {}))
            endCheck(check, checkWords("sameVehicleChanged"));
    });
    // The record's events wait for the same proof as an action: an answer
    // to a question asked after them, naming the vehicle held.
    RecordWitness *witness = RecordWitness::instance();
    witness->setStateReader([this] {
        RecordWitness::State state;
        state.provable = m_connected && m_vehicle.heard() && m_vehicle.confirmed() && !m_vehicle.sharedSystemId()
                         && provingIdentity().any();
        state.epoch = LinkLifetime::getInstance()->token();
        state.nowUs = m_actionProof.clockUs();
        return state;
    });
    connect(witness, &RecordWitness::wantProof, this, [this] { m_identityPace->askNow(); });
    connect(&m_actionProof, &ActionProof::answerHeard, this, [this] {
        if (!m_vehicle.confirmed() || m_vehicle.sharedSystemId())
            return;
        const qint64 asOf = m_actionProof.provenAsOf(provingIdentity());
        if (asOf >= 0)
            RecordWitness::instance()->proven(LinkLifetime::getInstance()->token(), asOf, m_vehicle.droneId());
    });
    connect(&m_actionProof, &ActionProof::streamProven, this, &MySerialPort::releaseStream);
    connect(&m_actionProof, &ActionProof::streamDropped, this, &MySerialPort::streamDropped);
    // Whatever is still open for a vehicle in doubt says it is not yet
    // known, until the verdict's own words or its confirmation.
    connect(&m_vehicle, &Vehicle::confirmedChanged, this, [this] {
        LinkLifetime::getInstance()->doubt(
            m_vehicle.confirmed()
                ? QString()
                : LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("vehicleNotYetKnown")));
    });
    // The pages bind to the figures under the link manager's names.
    const VehicleFigures *figures = &m_vehicle.figures();
    connect(figures, &VehicleFigures::obsDistChanged, this, &MySerialPort::obsDistChanged);
    connect(figures, &VehicleFigures::obsRangeFinderMsgChanged, this, &MySerialPort::obsRangeFinderMsgChanged);
    connect(figures, &VehicleFigures::cellCountchanged, this, &MySerialPort::cellCountchanged);
    connect(figures, &VehicleFigures::bmsCellVoltagesChanged, this, &MySerialPort::bmsCellVoltagesChanged);
    connect(figures, &VehicleFigures::battVoltagechanged, this, &MySerialPort::battVoltagechanged);
    connect(figures, &VehicleFigures::battTempchanged, this, &MySerialPort::battTempchanged);
    connect(figures, &VehicleFigures::remainCapacityChanged, this, &MySerialPort::remainCapacityChanged);
    connect(figures, &VehicleFigures::gpsChanged, this, &MySerialPort::gpsChanged);
    connect(figures, &VehicleFigures::serialNumPropertyChanged, this, &MySerialPort::serialNumPropertyChanged);
    connect(figures, &VehicleFigures::gpsIdPropertyChanged, this, &MySerialPort::gpsIdPropertyChanged);
    connect(figures, &VehicleFigures::progressChanged, this, &MySerialPort::progressChanged);
    connect(&m_effectWatch, &EffectWatch::notShown, this, &MySerialPort::onEffectNotShown);
    connect(&m_effectWatch, &EffectWatch::shownLate, this, &MySerialPort::onEffectShownLate);
    connect(&m_vehicle, &Vehicle::fellSilent, this, &MySerialPort::onVehicleFellSilent);
    connect(&m_rebootReconnect, &RebootReconnect::gaveUp, this, &MySerialPort::rebootWaitGaveUp);
    connect(&m_effectWatch, &EffectWatch::doneUnanswered, this,
            [](int command) { CommandSender::instance()->doneUnanswered(command); });

    connect(this, &MySerialPort::firmwareVersionSignal, this, &MySerialPort::receiveFirmwareVersion);
    // The vehicle's parameters speak through the link manager's signals,
    // and the reads they want leave through the one writer.
    VehicleParams *params = &m_vehicle.params();
    connect(params, &VehicleParams::readWanted, this,
            [this](const QString &name, int index) { requestParam(name, static_cast<int16_t>(index)); });
    connect(params, &VehicleParams::valueUpdated, this, &MySerialPort::paramUpdated);
    // A question open on a page holds only for the values it was asked on.
    LinkLifetime::getInstance()->setValueReader(
        [this](const QString &name) { return reportedValueText(name); });
    connect(params, &VehicleParams::valueUpdated, this,
            [](const QString &name) { LinkLifetime::getInstance()->noteReported(name); });
    // A write held at the writer has not left: its echo cannot be late.
    params->unconfirmedWrites().setStillAtWriter(
        [this](const QString &name) { return paramWriteAtWriter(name); });
    connect(params, &VehicleParams::writeShown, this, &MySerialPort::paramWriteShown);
    connect(params, &VehicleParams::writeUndone, this, &MySerialPort::paramWriteUndone);
    connect(params, &VehicleParams::listArrived, this, [] {
        MavlinkAdapter::getInstance()->sendUnixTime();
        if (LinkHooks::instance().deriveVehicleType)
            LinkHooks::instance().deriveVehicleType();
        MavlinkAdapter::getInstance()->setParamRefreshRequested(false);
    });
    connect(params, &VehicleParams::downloadSucceeded, this, &MySerialPort::paramDownloadSuccessfully);
    // The Bluetooth page connected its device: the Bluetooth link opens,
    // whatever kind the dialog shows by then.
    connect(m_bluetooth, &BluetoothLink::connected, this, [this] { openLinkOfKind(BluetoothKind); });

    if (LinkHooks::instance().linkManagerCreated)
        LinkHooks::instance().linkManagerCreated(this);
}

MySerialPort::~MySerialPort()
{
    closeLink();
    m_heartbeatTimer->stop();
    delete m_disconnectTimer;
    delete m_telemetryTimer;
    delete m_paramWatchdog;
    if (s_instance == this)
        s_instance = nullptr;
}

void MySerialPort::setTimeUnitMs(int ms)
{
    m_timeUnitMs = qMax(1, ms);
    m_heartbeatTimer->setInterval(m_timeUnitMs);
    for (LinkTransport *t : m_transports)
        t->setTimeUnitMs(m_timeUnitMs);
}

int MySerialPort::disconnectIntervalMs() const
{
    return m_disconnectTimeout * m_timeUnitMs;
}

int MySerialPort::telemetryIntervalMs() const
{
    return m_telemetryTimeout * m_timeUnitMs;
}

// ---------------------------------------------------------------- link kinds

static_assert(int(MySerialPort::SerialKind) == int(LinkChoice::Serial) && int(MySerialPort::TcpKind) == int(LinkChoice::Tcp)
                  && int(MySerialPort::UdpKind) == int(LinkChoice::Udp)
                  && int(MySerialPort::BluetoothKind) == int(LinkChoice::Bluetooth),
              "the link manager and the choice number the kinds alike");

namespace {
// The network kinds a call without a kind sets: the chosen one, or both
// while another kind is chosen (they shared one address and port once).
QList<int> networkKindsOf(const LinkChoice *choice)
{
    if (LinkChoice::isNetwork(choice->kind()))
        return {choice->kind()};
    return {LinkChoice::Tcp, LinkChoice::Udp};
}
} // namespace

void MySerialPort::setInterFace(int interfaceNum)
{
    LinkChoice::getInstance()->setKind(interfaceNum);
}

int MySerialPort::getInterFace() const
{
    return LinkChoice::getInstance()->kind();
}

void MySerialPort::setHostAddr(const QString &addr)
{
    LinkChoice *choice = LinkChoice::getInstance();
    for (int kind : networkKindsOf(choice))
        choice->setHost(kind, addr);
}

QString MySerialPort::getHostAddr() const
{
    const LinkChoice *choice = LinkChoice::getInstance();
    return choice->host(networkKindsOf(choice).constFirst());
}

bool MySerialPort::setHostPort(int port)
{
    LinkChoice *choice = LinkChoice::getInstance();
    bool taken = true;
    for (int kind : networkKindsOf(choice))
        taken = choice->setPort(kind, port) && taken;
    return taken;
}

int MySerialPort::getHostPort() const
{
    const LinkChoice *choice = LinkChoice::getInstance();
    return choice->port(networkKindsOf(choice).constFirst());
}

QVariantMap MySerialPort::heldLink() const
{
    QVariantMap link;
    link.insert(QStringLiteral("open"), m_connected || isLinkOpen());
    link.insert(QStringLiteral("kind"), m_linkKind);
    link.insert(QStringLiteral("hostAddress"), m_settings.hostAddress);
    link.insert(QStringLiteral("hostPort"), int(m_settings.hostPort));
    link.insert(QStringLiteral("portName"), m_settings.portName);
    link.insert(QStringLiteral("baudRate"), m_settings.baudRate);
    link.insert(QStringLiteral("silent"), m_commLost == 1);
    link.insert(QStringLiteral("vehicle"),
                (m_connected || isLinkOpen()) && (m_vehicleHeard || m_commLost == 1 || m_vehicle.heard()));
    return link;
}

bool MySerialPort::openLink(int mode)
{
    m_firstFrameSeen = false;
    // A link closed in the middle of a frame (a log download cut off) left
    // the reader waiting for the rest of it: the new link's first bytes,
    // its vehicle's first heartbeat among them, are no part of that frame.
    mavlink_reset_channel_status(getMavlinkChannel());
    m_disconnectTimeout = m_transport->traits().disconnectTimeoutUnits;
    return m_transport->open(QIODevice::OpenMode(mode));
}

bool MySerialPort::isLinkOpen() const
{
    return m_transport->isOpen();
}

void MySerialPort::closeLink()
{
    m_receivePacer.clear();
    m_transport->close();
}

QByteArray MySerialPort::readLinkBytes()
{
    return m_transport->readAll();
}

void MySerialPort::ensureLinkOpen()
{
    if (!isLinkOpen()) {
        closeSerialPort(0);
        openSerialPort();
    }
}

void MySerialPort::readData()
{
    m_transport->readPending();
}

void MySerialPort::readDataBluetooth(QByteArray inData)
{
    m_receivePacer.take(m_transport, inData);
}

void MySerialPort::receiveFrom(LinkTransport *transport, const QByteArray &bytes)
{
    if (transport != m_transport)
        return;
    // A sender becomes a peer only once a block of its carried a valid frame
    // of the vehicle: anyone else on the network gets nothing from us.
    const quint64 before = m_vehicleFrames;
    readData(bytes);
    if (m_vehicleFrames != before && transport == m_transport && transport->acceptLastSender())
        m_opening.peerLearned();
}

// ------------------------------------------------------------------- writer

qint64 MySerialPort::sendMaskedBytes(char *buffer, qint64 length)
{
    if (QThread::currentThread() != thread()) {
        // Sockets, ports and timers belong to the link's thread: hand the bytes over.
        QByteArray bytes(buffer, static_cast<int>(qMax<qint64>(0, length)));
        QMetaObject::invokeMethod(
            this, [this, bytes]() mutable { writeFrame(bytes.data(), bytes.size()); },
            Qt::QueuedConnection);
        return length > 0 ? length : 0;
    }
    return writeFrame(buffer, length);
}

qint64 MySerialPort::sendOwnBytes(QByteArray frame)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, frame] { sendOwnBytes(frame); }, Qt::QueuedConnection);
        return frame.size();
    }
    const bool before = std::exchange(m_writingOwn, true);
    const qint64 written = writeFrame(frame.data(), frame.size());
    m_writingOwn = before;
    return written;
}

ActionProof::Identity MySerialPort::provingIdentity() const
{
    ActionProof::Identity who;
    if (m_vehicle.uid() != 0)
        who.piece[ActionProof::Uid] = QString::number(m_vehicle.uid(), 16);
    who.piece[ActionProof::DroneId] = m_vehicle.answeredDroneId();
    return who;
}

qint64 MySerialPort::holdForProof(const char *data, qint64 length)
{
    if (m_releasingProven || length <= 0)
        return -1;
    if (IdentityGate::isPureQuestion(data, length)) {
        // A question written behind a held action waits its turn: a list
        // asked right after an erase must not reach the vehicle before it.
        if (!m_actionProof.waiting() || IdentityGate::isIdentityRequest(data, length))
            return -1;
        m_actionProof.holdBehind(QByteArray(data, int(length)), m_vehicle.epoch());
        return length;
    }
    const QByteArray frame(data, int(length));
    const bool stream = IdentityGate::isStream(data, length);
    // A stream that flowed when a second sender showed stays stopped while
    // it flows, whoever is proven since (a vehicle not yet identified too).
    if (stream && m_actionProof.streamStopped()) {
        streamDropped(m_actionProof.refuseStream());
        return length;
    }
    // Pressed while the vehicle is in doubt: refused now, in words, never
    // sent later on its own.
    if (!m_vehicle.confirmed()) {
        if (stream)
            streamDropped(m_actionProof.refuseStream());
        else
            m_unsent.end(frame, "actionRefusedInDoubt", m_writingOwn);
        return length;
    }
    // A vehicle known only by its link (or none heard yet) has nothing to
    // prove.
    const ActionProof::Identity who = provingIdentity();
    if (!m_provesBeforeActing || !who.any())
        return -1;
    if (stream) {
        switch (m_actionProof.stream(frame, m_vehicle.epoch(), who)) {
        case ActionProof::StreamStep::Send:
            setStreamWords(QString());
            return -1;
        case ActionProof::StreamStep::Held:
            return length;
        case ActionProof::StreamStep::Dropped:
            streamDropped(m_actionProof.streamStopped() ? ActionProof::Failure::SecondSender
                                                        : ActionProof::Failure::OtherIdentity);
            return length;
        }
    }
    m_actionProof.hold(frame, m_vehicle.epoch(), who, m_writingOwn);
    return length;
}

MySerialPort::VehicleMark MySerialPort::vehicleMark() const
{
    VehicleMark mark;
    mark.epoch = m_vehicle.epoch();
    mark.who = provingIdentity();
    return mark;
}

MySerialPort::JobRefusal MySerialPort::jobRefusal(const VehicleMark *openedOn) const
{
    if (!vehicleOnLink())
        return JobRefusal::NoVehicle;
    if (vehicleIdentifying())
        return JobRefusal::Identifying;
    if (!provingIdentity().any())
        return JobRefusal::Unknown;
    if (openedOn && !stillMarked(*openedOn))
        return JobRefusal::OtherVehicle;
    return JobRefusal::None;
}

bool MySerialPort::stillMarked(const VehicleMark &mark) const
{
    if (!vehicleOnLink() || mark.epoch != m_vehicle.epoch())
        return false;
    // A mark that holds no identity matches nothing: a vehicle that never
    // said who it is cannot be told from the one that takes the link after
    // it with no gap, whatever that one says later.
    if (!mark.who.any())
        return false;
    // A piece it gave later (its drone id answered) is no change; one it
    // gave then must still be the same.
    const ActionProof::Identity now = provingIdentity();
    for (int p = 0; p < ActionProof::kPieces; ++p)
        if (!mark.who.piece[p].isEmpty() && mark.who.piece[p] != now.piece[p])
            return false;
    return true;
}

void MySerialPort::proveSameVehicle(const VehicleMark &mark, const QString &name,
                                    std::function<void(const QString &)> done)
{
    const int check = ++m_lastCheck;
    m_checks.insert(check, {mark, name, std::move(done)});
    startCheck(check);
}

void MySerialPort::startCheck(int check)
{
    const auto it = m_checks.constFind(check);
    if (it == m_checks.constEnd())
        return;
    if (!stillMarked(it->mark)) {
        endCheck(check, checkWords("sameVehicleChanged"));
        return;
    }
    // Where a vehicle cannot say who it is, nothing tells it from the next.
    if (!it->mark.who.any()) {
        endCheck(check, checkWords("sameVehicleUnknown"));
        return;
    }
    if (!m_vehicle.confirmed()) {
        m_checksInDoubt.append(check);
        return;
    }
    // Suites that count frames switch the questions off: the epoch alone.
    if (!m_provesBeforeActing) {
        endCheck(check, QString());
        return;
    }
    m_actionProof.holdCheck(check, m_vehicle.epoch(), provingIdentity());
}

void MySerialPort::endCheck(int check, const QString &words)
{
    m_checksInDoubt.removeAll(check);
    const Check ended = m_checks.take(check);
    if (!ended.done)
        return;
    QMetaObject::invokeMethod(
        this, [done = ended.done, words] { done(words); }, Qt::QueuedConnection);
}

QString MySerialPort::checkWords(const char *key)
{
    const char *own = key;
    if (qstrcmp(key, "actionNotSentOther") == 0)
        own = "sameVehicleOther";
    else if (qstrcmp(key, "actionNotSentNoAnswer") == 0)
        own = "sameVehicleNoAnswer";
    else if (qstrcmp(key, "actionNotSentEnded") == 0)
        own = "sameVehicleEnded";
    else if (qstrcmp(key, "actionNotSentSilent") == 0)
        own = "sameVehicleSilent";
    else if (qstrcmp(key, "actionNotSentMoved") == 0)
        own = "sameVehicleMoved";
    else if (qstrcmp(key, "actionNotSentSender") == 0)
        own = "sameVehicleSender";
    return LocalStrings::getInstance()->getLocalTextValue(QLatin1String(own));
}

void MySerialPort::releaseProven()
{
    const int epoch = m_vehicle.epoch();
    const QList<ActionProof::Held> held = m_actionProof.takeProven();
    if (!m_actionProof.waiting())
        setProofWaitWords(QString());
    m_releasingProven = true;
    for (const ActionProof::Held &h : held) {
        if (h.check) {
            const auto it = m_checks.constFind(h.check);
            const bool same = it != m_checks.constEnd() && h.epoch == epoch && stillMarked(it->mark);
            endCheck(h.check, same ? QString() : checkWords("sameVehicleChanged"));
            continue;
        }
        QByteArray frame = h.frame;
        if (h.epoch == epoch)
            writeFrame(frame.data(), frame.size());
        else
            m_unsent.end(frame, "actionNotSentOther", h.own);
    }
    m_releasingProven = false;
}

void MySerialPort::releaseStream()
{
    const int epoch = m_vehicle.epoch();
    const QList<ActionProof::Held> held = m_actionProof.takeStream();
    m_releasingProven = true;
    for (const ActionProof::Held &h : held) {
        QByteArray frame = h.frame;
        if (h.epoch == epoch)
            writeFrame(frame.data(), frame.size());
    }
    m_releasingProven = false;
    setStreamWords(QString());
}

void MySerialPort::streamDropped(ActionProof::Failure why)
{
    const char *key = "streamNotSentNoProof";
    if (why == ActionProof::Failure::OtherIdentity)
        key = "streamNotSentOther";
    else if (why == ActionProof::Failure::SecondSender)
        key = "streamNotSentSender";
    setStreamWords(LocalStrings::getInstance()->getLocalTextValue(QLatin1String(key)));
}

void MySerialPort::setProofWaitWords(const QString &words)
{
    if (words == m_proofWaitWords)
        return;
    m_proofWaitWords = words;
    emit proofWaitWordsChanged();
}

void MySerialPort::setStreamWords(const QString &words)
{
    if (words == m_streamWords)
        return;
    m_streamWords = words;
    emit streamWordsChanged();
}

void MySerialPort::dropHeldActions(const char *key)
{
    setProofWaitWords(QString());
    for (const ActionProof::Held &h : m_actionProof.takeAll()) {
        if (h.check)
            endCheck(h.check, checkWords(key));
        else
            m_unsent.end(h.frame, key, h.own);
    }
    if (!m_actionProof.takeStream().isEmpty())
        streamDropped(failureOf(key));
}

ActionProof::Failure MySerialPort::failureOf(const char *key)
{
    if (qstrcmp(key, "actionNotSentOther") == 0)
        return ActionProof::Failure::OtherIdentity;
    if (qstrcmp(key, "actionNotSentSender") == 0)
        return ActionProof::Failure::SecondSender;
    return ActionProof::Failure::NoAnswer;
}

void MySerialPort::noteQuestion(const char *data, qint64 length)
{
    IdentityGate::Frame f;
    if (!IdentityGate::isIdentityRequest(data, length) || !IdentityGate::parse(data, length, &f))
        return;
    if (f.msgId == MAVLINK_MSG_ID_COMMAND_LONG
        && IdentityGate::field<float>(f, 0) == float(MAVLINK_MSG_ID_AUTOPILOT_VERSION))
        m_actionProof.asked(ActionProof::Uid);
    else if (f.msgId == MAVLINK_MSG_ID_COMMANDER_COMMAND)
        m_actionProof.asked(ActionProof::DroneId);
}

qint64 MySerialPort::writeFrame(char *data, qint64 length)
{
    // Outside the lock: holding asks the vehicle, through this writer.
    const qint64 held = holdForProof(data, length);
    if (held >= 0)
        return held;
    // The link lock keeps every frame whole on the link, and numbers the
    // frames in the order they are written.
    QMutexLocker lock(&m_linkLock);
    // A vehicle in doubt hears nothing but the questions that make it say
    // who it is: whatever else is meant for the vehicle may reach another
    // machine. It is held, in order, for the same vehicle proven; any other
    // verdict drops it with whatever it belonged to.
    if (!m_vehicle.confirmed() && !IdentityGate::isIdentityRequest(data, length)) {
        if (length > 0 && m_heldForIdentity.size() < kMaxHeldFrames)
            m_heldForIdentity.append(QByteArray(data, int(length)));
        return qMax<qint64>(0, length);
    }
    m_outboundSequence.stamp(data, length);
    // Read before the mask: the question is matched once it left.
    const bool question = IdentityGate::isIdentityRequest(data, length);
    const QByteArray unmasked = question ? QByteArray(data, int(length)) : QByteArray();
    const QByteArray unmaskedCopy = question ? QByteArray() : QByteArray(data, int(qMax<qint64>(0, length)));
    if (length > 0)
        LinkConstants::applyMask(data, length);
    // A link that the disconnect timer closed while the station stays
    // connected is opened again by the next frame.
    if (m_connected && m_transport->wantsReopenForWrite())
        openLink(QIODevice::ReadWrite);
    if (!m_connected && !m_transport->traits().writesWhileDisconnected)
        return 0;
    // Who is there is asked of every vehicle that may be; the rest goes to
    // the proven one alone (UdpTransport).
    const QString paramSet = question ? QString() : paramSetName(unmaskedCopy.constData(), unmaskedCopy.size());
    const int commanderWord = question ? -1 : commanderWordOf(unmaskedCopy.constData(), unmaskedCopy.size());
    const qint64 written = question ? m_transport->writeQuestion(data, length) : m_transport->write(data, length);
    if (question && written > 0)
        noteQuestion(unmasked.constData(), unmasked.size());
    // The write's echo can come from now on: its wait starts here, not
    // where a page asked for it (the frame may have waited for the proof).
    if (!paramSet.isEmpty() && written > 0) {
        m_vehicle.params().unconfirmedWrites().left(paramSet);
        emit paramWriteLeft(paramSet);
    }
    if (commanderWord >= 0 && written > 0)
        emit commanderRequestLeft(commanderWord);
    return written;
}

int MySerialPort::commanderWordOf(const char *data, qint64 length)
{
    IdentityGate::Frame f;
    if (length <= 0 || !IdentityGate::parse(data, length, &f) || f.msgId != MAVLINK_MSG_ID_COMMANDER_COMMAND)
        return -1;
    return IdentityGate::field<uint16_t>(f, 24);
}

QString MySerialPort::paramSetName(const char *data, qint64 length)
{
    IdentityGate::Frame f;
    if (length <= 0 || !IdentityGate::parse(data, length, &f) || f.msgId != MAVLINK_MSG_ID_PARAM_SET)
        return QString();
    return UnsentFrames::name(QByteArray(data, int(length)));
}

bool MySerialPort::paramWriteAtWriter(const QString &name) const
{
    // The writer and its held frames live on this (the GUI) thread.
    for (const ActionProof::Held &h : m_actionProof.held())
        if (paramSetName(h.frame.constData(), h.frame.size()) == name)
            return true;
    for (const QByteArray &frame : m_heldForIdentity)
        if (paramSetName(frame.constData(), frame.size()) == name)
            return true;
    return false;
}

void MySerialPort::writeOwnFrame(mavlink_message_t &msg)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t n = mavlink_msg_to_send_buffer(buffer, &msg);
    sendMaskedBytes(reinterpret_cast<char *>(buffer), n);
}

// ---------------------------------------------------------------- closing

void MySerialPort::stopConnectionTimers()
{
    m_paramWatchdog->stop();
    m_telemetryTimer->stop();
    m_disconnectTimer->stop();
}

void MySerialPort::forgetVehicle()
{
    // Every dialog, question and wait of the closed link ends first, with
    // the words of what happened when they are known: what the reset below
    // announces is then no longer the vehicle's word. The model forgets its
    // figures and its download with it.
    const bool wholeList = paramTableSize() > 0 && m_vehicle.paramDownload().awaitedCount() == 0;
    endVehicleDroppingHeld(m_linkEndReason == LinkLifetime::VehicleSilent ? "actionNotSentSilent" : "actionNotSentEnded");
    m_transport->forgetProvenVehicle();
    m_vehicleEndWords.clear();
    m_heldForIdentity.clear();
    // A vehicle the station waits for after its reboot is kept through the
    // attempts' own ends.
    if (!m_rebootReconnect.active())
        dropReturn();
    m_requestsAwaitHeartbeat = false;
    setFmuvProperty(QString());
    // Nothing of the vehicle is awaited any more: neither an effect of a
    // command it accepted nor a reboot (a later loss is no reboot).
    m_effectWatch.forget();
    m_effectsNotShown.clear();
    showEffectsNotShown();
    // Armed or not is the next vehicle's first heartbeat's to say (the
    // vehicle model forgot it): one still flying when its link comes back
    // must be seen arming anew.
    SettingsHandler::getInstance()->setHomeLatLongAlt(0, 0, 0);
    setFirmVersion(QString());
    m_vehicle.params().vehicleEnded(m_vehicle.droneId(), wholeList);
    // Its type, its autopilot and how it packs its values were its own.
    if (LinkHooks::instance().resetVehicleType)
        LinkHooks::instance().resetVehicleType();
    tellAutopilotKind();
    // The tables were the vehicle's list: the pages show none of it for the
    // next one, and a download cut off ends here.
    m_vehicle.params().stopReading();
    clearParamTables();
    if (LinkHooks::instance().forgetVehicleState)
        LinkHooks::instance().forgetVehicleState();
    emit vehicleLinkClosed();
    // The close emptied the outcome line: the station's wait for the
    // vehicle is still on.
    sayRebootWait();
}

void MySerialPort::endVehicleDroppingHeld(const char *key)
{
    // What waited at the writer for the vehicle's proof is never sent; its
    // words come once the vehicle ended, as when another vehicle takes the
    // link (replaceVehicleDropping): a job whose step was still held hears
    // the link's end while it is running, and ends in the link's words,
    // not as a step that ended before the link did.
    setProofWaitWords(QString());
    const QList<ActionProof::Held> held = m_actionProof.takeAll();
    // The words of a stream are its vehicle's: the next one starts unsaid.
    m_actionProof.takeStream();
    setStreamWords(QString());
    for (const ActionProof::Held &h : held)
        UnsentFrames::markCommand(h.frame, key);
    m_vehicle.end(m_vehicleEndWords, std::exchange(m_linkEndReason, LinkLifetime::LinkClosed));
    for (const ActionProof::Held &h : held) {
        if (h.check)
            endCheck(h.check, checkWords(key));
        else
            m_unsent.end(h.frame, key, h.own);
    }
}

void MySerialPort::closeSerialPort(int showPopup)
{
    endRebootWaitByOperator();
    m_connected = false;
    emit connectionPropertyChanged();
    stopConnectionTimers();
    m_opening.linkClosed();
    MavlinkAdapter::getInstance()->setParamRefreshRequested(false);
    const bool wasOpen = isLinkOpen();
    if (wasOpen)
        closeLink();
    // A link the operator closed was closed, whether a vehicle answered on
    // it or not (one that fell silent on it included); "not established"
    // is for one that never was.
    m_linkEndKey = m_vehicleHeard || m_commLost == 1 ? QStringLiteral("linkClosed")
                                                     : QStringLiteral("portDisconnected");
    m_vehicleHeard = false;
    m_commLost = 0;
    forgetVehicle();
    serveStockSystemId();
    if (wasOpen && showPopup != 0)
        emit showMessageBoxSerialPortDisconnected();
}

// A link that went away under us (port error, TCP peer gone): close it and
// leave the station disconnected, so that the operator can connect again.
void MySerialPort::handleLinkLoss()
{
    m_linkEndReason = LinkLifetime::LinkPulled;
    if (isLinkOpen())
        closeLink();
    // A vehicle that fell silent on the link was on it all the same: the
    // link's end after its silence is a loss too.
    if (m_vehicleHeard || m_commLost == 1) {
        // The reboot this vehicle was asked for and is not yet back from
        // takes the link with it; any other end is a loss.
        if (m_vehicle.rebootAskedOrExpected()) {
            startReconnectAfterReboot();
            emit manualRebootSignal();
        } else {
            m_linkEndKey = QStringLiteral("linkLost");
            emit showMessageBoxSerialPortDisconnected();
        }
        SkyholdLogs::getInstance()->addSkyholdLogsIntoFile(QStringLiteral("Serial Port Status"),
                                                           QStringLiteral("Disconnected"));
    } else if (m_connected && !m_rebootReconnect.active()) {
        // A peer that went before any vehicle spoke (a TCP server that
        // closes at once): said, not only shown by the Connect icon.
        m_linkEndKey = QStringLiteral("linkEndedBeforeVehicle");
        emit showMessageBoxSerialPortDisconnected();
    }
    m_vehicleHeard = false;
    m_connected = false;
    m_commLost = 0;
    emit connectionPropertyChanged();
    stopConnectionTimers();
    forgetVehicle();
    serveStockSystemId();
}

void MySerialPort::disconnectDevice(bool closeBluetooth)
{
    if (closeBluetooth && m_linkKind != BluetoothKind)
        return;
    switch (m_transport->onSilence()) {
    case LinkTransport::SilenceAction::LinkLost:
        handleLinkLoss();
        break;
    case LinkTransport::SilenceAction::CloseLink:
        // Closed only until the next write opens it again: the vehicle
        // fell silent, the link is not gone. A vehicle that was heard ends
        // as at any silence (in the silence's words, whatever was open for
        // it; begun anew when it answers again, however soon). The station
        // stays connected, so that its next frame opens the link again.
        closeLink();
        if (m_vehicleHeard) {
            commDataLost(true);
        } else {
            m_linkEndReason = LinkLifetime::VehicleSilent;
            forgetVehicle();
        }
        break;
    case LinkTransport::SilenceAction::Disconnect:
        if (!m_vehicleHeard)
            break;
        m_vehicleHeard = false;
        m_connected = false;
        closeLink();
        emit connectionPropertyChanged();
        stopConnectionTimers();
        forgetVehicle();
        break;
    case LinkTransport::SilenceAction::Nothing:
        break;
    }
    m_disconnectTimer->stop();
}

// The peer closed the link on its own (a TCP vehicle that went away).
void MySerialPort::onTransportDisconnected(LinkTransport *transport)
{
    // A link whose vehicle fell silent is still a link: its end is a loss.
    if (transport == m_transport && (m_connected || m_vehicleHeard || m_commLost == 1))
        handleLinkLoss();
}

void MySerialPort::onTransportOpenFailed(LinkTransport *transport, const QString &text)
{
    if (transport != m_transport)
        return;
    qWarning() << "Link could not be opened:" << text;
    m_vehicleHeard = false;
    m_connected = false;
    emit connectionPropertyChanged();
    stopConnectionTimers();
    m_opening.linkClosed();
    MavlinkAdapter::getInstance()->setParamRefreshRequested(false);
    if (isLinkOpen())
        closeLink();
    forgetVehicle();
    // An attempt of the station's own wait fails in silence: the wait says
    // its outcome.
    if (!m_rebootReconnect.active())
        emit showMessageBoxUnableToConnectSeralPort();
}

// ---------------------------------------------------------------- opening

void MySerialPort::openSerialPort()
{
    openLinkOfKind(LinkChoice::getInstance()->kind());
}

void MySerialPort::openLinkOfKind(int kind)
{
    endRebootWaitByOperator();
    openLinkWith(kind, LinkChoice::getInstance()->settingsFor(kind));
}

void MySerialPort::openLinkWith(int kind, const LinkSettings &chosen)
{
    LinkTransport *next = m_transports[kind];
    const bool otherEndpoint = next != m_transport
                               || (LinkChoice::isNetwork(kind)
                                   && (chosen.hostAddress != m_settings.hostAddress
                                       || chosen.hostPort != m_settings.hostPort));
    if (otherEndpoint && (m_connected || isLinkOpen())) {
        // Another kind, address or port was chosen: the link held now ends
        // whole, as at Disconnect (its box aside), before the new one opens.
        closeSerialPort(0);
    } else if (isLinkOpen() && !m_transport->traits().connectsOnItsOwn) {
        closeLink();
        forgetVehicle();
    }
    // The choice is read here alone: what the link opens with stays its
    // own until the next Connect, whatever is chosen meanwhile.
    m_transport = next;
    m_linkKind = kind;
    m_settings = chosen;
    m_transport->applyChosenSettings(m_settings);

    if (!openLink(QIODevice::ReadWrite)) {
        if (m_connected) {
            emit showMessageBoxSerialPortAlreadyConnected();
        } else {
            forgetVehicle();
            if (!m_rebootReconnect.active())
                emit showMessageBoxUnableToConnectSeralPort();
        }
        return;
    }

    LinkChoice::getInstance()->connected(m_linkKind, m_settings);
    m_connected = true;
    // Nobody has beaten on this link yet: what the last link heard must not
    // make a peer that never beats look like a vehicle lost when it drops or
    // falls silent, nor tell whoever waits for this vehicle's first
    // heartbeat that it came.
    m_vehicleHeard = false;
    m_otherSystemHeard = 0;
    m_otherSystemsSaid.clear();
    m_linkOnlySaid = false;
    m_identityAnsweredOnLink = false;
    m_vehicle.linkOpened();
    m_actionProof.linkOpened();
    serveStockSystemId();
    emit connectionPropertyChanged();
    beginVehicle();
    writeHeartbeat();

    m_disconnectTimer->setInterval(disconnectIntervalMs());
    m_disconnectTimer->start();
    connect(m_telemetryTimer, &QTimer::timeout, this, &MySerialPort::telemetryTimedOut,
            Qt::UniqueConnection);
    startVehicle();

    if (LinkHooks::instance().openMissionAltitudeStore)
        LinkHooks::instance().openMissionAltitudeStore();

    m_opening.linkOpened(m_transport->traits().learnsPeers);
}

void MySerialPort::beginVehicle()
{
    m_vehicle.begin();
    m_transport->forgetProvenVehicle();
    // Its opening requests ask who it is.
    m_identityPace->vehicleBegan();
    // The command sender tells what the vehicle accepted: the mode asked for
    // and a reboot are then watched for in its own messages.
    connect(CommandSender::instance(), &CommandSender::ended, this, &MySerialPort::onCommandEnded,
            Qt::UniqueConnection);
    // An answer after the wait is the vehicle's answer all the same: its
    // effect is judged from then on. What the station does after a yes in
    // time (a reboot after a reset) it never did, so none is expected.
    connect(CommandSender::instance(), &CommandSender::answeredLate, this,
            &MySerialPort::onCommandAnsweredLate, Qt::UniqueConnection);
    m_effectWatch.forget();
    m_effectsNotShown.clear();
    showEffectsNotShown();
    // A new link, or a new vehicle on it, has lost nothing yet: its first
    // heartbeat is no return after a loss.
    m_commLost = 0;
    resetParamDownload();
    // Nor does the last vehicle's parameter encoding: none until this one's
    // first heartbeat.
    tellAutopilotKind();
    // Another vehicle may answer: nothing of the last one's identity may
    // name this one's files or choose its commands. Cleared before the
    // start-of-link actions ask the vehicle for its id.
    setDroneIdProperty(QString());
    if (LinkHooks::instance().resetVehicleType)
        LinkHooks::instance().resetVehicleType();
    clearParamTables();
}

void MySerialPort::startVehicle()
{
    connect(m_paramWatchdog, &QTimer::timeout, this, &MySerialPort::isParamDownload,
            Qt::UniqueConnection);
    startParamWatchdog();
    // The operator sees every vehicle start as a fresh connection: the
    // download's progress box, then the connection's own boxes and greeting.
    emit showMessageBoxToConnectSerialPort();
    emit serialPortConnected(QString());
}

void MySerialPort::beginVehicleOnOpenLink()
{
    beginVehicle();
    startVehicle();
    sendOpeningRequests();
}

void MySerialPort::endVehicleOnOpenLink(const QString &words)
{
    m_vehicleEndWords = words;
    m_paramWatchdog->stop();
    MavlinkAdapter::getInstance()->setParamRefreshRequested(false);
    forgetVehicle();
}

void MySerialPort::onCommandEnded(int command, int outcome)
{
    // A reboot refused or never answered leaves the vehicle up: a later
    // end of its link is no reboot.
    if (command == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN && outcome != CommandSender::Accepted)
        m_vehicle.rebootNotDone();
    if (outcome == CommandSender::Unanswered) {
        m_effectWatch.unanswered(command);
        return;
    }
    if (outcome != CommandSender::Accepted) {
        m_effectWatch.withdraw(command);
        return;
    }
    m_effectWatch.accepted(command);
    // A reset is followed by a reboot: the vehicle's return is looked for
    // from the first yes on.
    if (command == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN || command == MAV_CMD_PREFLIGHT_STORAGE)
        m_vehicle.rebootAccepted();
}

void MySerialPort::onCommandAnsweredLate(int command, int outcome)
{
    if (outcome == CommandSender::Accepted)
        m_effectWatch.accepted(command);
    else
        m_effectWatch.withdraw(command);
}

void MySerialPort::noteModeRequested(uint32_t customMode)
{
    m_effectWatch.requested(CommandEffects::ofMode(customMode));
}

void MySerialPort::noteCommandRequested(int command, const std::array<float, 7> &params)
{
    // The reboot is the vehicle's from the moment it is asked: a link that
    // drops with it (a USB port that goes, a radio that restarts) is the
    // reboot's, whether its yes came first or not.
    if (command == MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN && params[0] == 1.0f)
        m_vehicle.rebootAsked();
    EffectWatch::Effect effect;
    if (CommandEffects::of(command, params, m_effectWatch.reports(), &effect))
        m_effectWatch.requested(effect);
}

void MySerialPort::onEffectNotShown(int command, const QString &words)
{
    // The newest words of a command replace what it had on every line.
    const QString before = m_effectsNotShown.value(command);
    if (!before.isEmpty() && before != words)
        CommandSender::instance()->withdrawVerdict(before);
    m_effectsNotShown.insert(command, words);
    // The mode selector has its own line, and goes back to the heartbeat's
    // mode on it.
    if (command == CommandSender::kSetMode)
        m_uiUpdater->setModeNotShown(words);
    showEffectsNotShown();
    // The outcome line, seen from every page, keeps the verdict beside the
    // vehicle's yes.
    CommandSender::instance()->showVerdict(words);
}

void MySerialPort::onEffectShownLate(int command)
{
    // The words stood wherever they were shown: they go from each.
    const QString words = m_effectsNotShown.take(command);
    if (words.isEmpty())
        return;
    if (command == CommandSender::kSetMode && m_uiUpdater->modeNotShown() == words)
        m_uiUpdater->setModeNotShown(QString());
    showEffectsNotShown();
    CommandSender::instance()->withdrawVerdict(words);
}

void MySerialPort::onVehicleFellSilent()
{
    if (!m_connected || !isLinkOpen())
        return;
    // A command the vehicle never had (held for its proof) ends in the
    // proof's own words.
    QList<QPair<int, QString>> held;
    for (const QByteArray &frame : m_actionProof.heldActions()) {
        IdentityGate::Frame f;
        uint16_t wire = 0;
        if (!IdentityGate::parse(frame.constData(), frame.size(), &f))
            continue;
        if (IdentityGate::commandOf(f, &wire))
            held.append({wire, UnsentFrames::name(frame)});
        else if (f.msgId == MAVLINK_MSG_ID_SET_MODE)
            held.append({CommandSender::kSetMode, QString()});
    }
    CommandSender *sender = CommandSender::instance();
    sender->endSilenced(held);
    // A yes whose effect its reports were still to show stands for nothing
    // the vehicle showed: the silence is its verdict, on every line.
    for (int command : m_effectWatch.silenced()) {
        const QString words = sender->silenceAccepted(command);
        const QString before = m_effectsNotShown.value(command);
        if (!before.isEmpty() && before != words)
            sender->withdrawVerdict(before);
        m_effectsNotShown.insert(command, words);
        if (command == CommandSender::kSetMode)
            m_uiUpdater->setModeNotShown(words);
    }
    showEffectsNotShown();
}

void MySerialPort::showEffectsNotShown()
{
    QStringList lines;
    for (auto it = m_effectsNotShown.cbegin(); it != m_effectsNotShown.cend(); ++it)
        if (it.key() != CommandSender::kSetMode)
            lines.append(it.value());
    m_uiUpdater->setCommandNotShown(lines.join(QLatin1Char('\n')));
}

void MySerialPort::sendOpeningRequests()
{
    // Before the autopilot named itself nothing it answers could be read
    // (a PX4 packs its values bytewise, which only its heartbeat tells when
    // it does not answer AUTOPILOT_VERSION): its first heartbeat sends them.
    if (!m_vehicle.heard()) {
        m_requestsAwaitHeartbeat = true;
        return;
    }
    m_requestsAwaitHeartbeat = false;
    // The vehicle's wait for its parameters runs from the requests, not
    // from the open: a vehicle that beat late is no broken link.
    if (m_paramWatchdog->isActive())
        startParamWatchdog();
    requestAutopilotVersion();
    requestExtraMessage();
    // Home is the vehicle's word, asked at every start (a vehicle that set
    // it before the link came sends it only when asked).
    sendCommandLong(MAV_CMD_REQUEST_MESSAGE, MAVLINK_MSG_ID_HOME_POSITION, 0);
    requestDataStream(0, 3);
    requestAllDataStreams();
    if (LinkHooks::instance().listDirectory)
        LinkHooks::instance().listDirectory(QStringLiteral("TESK"));
    MavlinkAdapter::getInstance()->refreshParameters();
}

void MySerialPort::callAfterParameterDownload()
{
    const LinkHooks &hooks = LinkHooks::instance();
    if (MainWindowGlobalContext::getInstance()->getNPNTFlagStatus() == 1 && hooks.requestDroneId)
        hooks.requestDroneId();
}

// ----------------------------------------------------------- periodic frames

void MySerialPort::sendHeartbeatMessage(bool sendFirst)
{
    if (m_connected || sendFirst)
        writeHeartbeat();
}

void MySerialPort::writeHeartbeat()
{
    mavlink_heartbeat_t hb {};
    hb.custom_mode = 0;
    hb.type = MAV_TYPE_GCS;
    hb.autopilot = MAV_AUTOPILOT_INVALID;
    hb.base_mode = MAV_MODE_FLAG_SAFETY_ARMED | MAV_MODE_FLAG_MANUAL_INPUT_ENABLED;
    hb.system_status = MAV_STATE_ACTIVE;
    hb.mavlink_version = 3;
    // Packed by hand so that mavlink_version is 3 whatever the dialect's own number.
    mavlink_message_t msg;
    std::memset(&msg, 0, sizeof(msg));
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&msg), &hb, sizeof(hb));
    msg.msgid = MAVLINK_MSG_ID_HEARTBEAT;
    mavlink_finalize_message_chan(&msg, s_systemId, getMavlinkComponentID(), getMavlinkChannel(),
                                  MAVLINK_MSG_ID_HEARTBEAT_MIN_LEN, MAVLINK_MSG_ID_HEARTBEAT_LEN,
                                  MAVLINK_MSG_ID_HEARTBEAT_CRC);
    writeOwnFrame(msg);
}

void MySerialPort::requestDataStream(int streamId, int rate)
{
    mavlink_message_t msg;
    mavlink_msg_request_data_stream_pack_chan(s_systemId, getMavlinkComponentID(),
                                              getMavlinkChannel(), &msg, VehicleIds::system(), 0,
                                              static_cast<uint8_t>(streamId),
                                              static_cast<uint16_t>(static_cast<uint8_t>(rate)), 1);
    writeOwnFrame(msg);
}

void MySerialPort::requestAllDataStreams()
{
    // A negative rate would go out as 255 Hz and flood a radio link: the
    // operator's "-1" means that the stream is not asked for at all.
    const auto requestChosen = [this](int streamId, int rate) {
        if (rate >= 0)
            requestDataStream(streamId, rate);
    };
    requestChosen(MAV_DATA_STREAM_RAW_SENSORS, m_streamRawSensors);
    requestChosen(MAV_DATA_STREAM_RC_CHANNELS, m_streamRcChannel);
    requestChosen(MAV_DATA_STREAM_POSITION, m_streamPosition);
    requestChosen(MAV_DATA_STREAM_RAW_CONTROLLER, m_streamAttitude);
    requestDataStream(MAV_DATA_STREAM_EXTENDED_STATUS, 1);
    requestDataStream(MAV_DATA_STREAM_EXTRA1, 10);
    requestDataStream(MAV_DATA_STREAM_EXTRA2, 10);
    requestDataStream(MAV_DATA_STREAM_EXTRA3, 3);
}

void MySerialPort::setDataStreamRate(int streamRawSensors, int streamRcChannel, int streamPosition,
                                     int streamAttitude, int streamExtendedStatus, int streamExtra3)
{
    m_streamRawSensors = streamRawSensors;
    m_streamRcChannel = streamRcChannel;
    m_streamPosition = streamPosition;
    m_streamAttitude = streamAttitude;
    m_streamExtendedStatus = streamExtendedStatus;
    m_streamExtra3 = streamExtra3;
}

void MySerialPort::sendCommandLong(uint16_t standardCommand, float p1, float p2)
{
    // Asked at every connection, not by the operator: its end is not shown.
    CommandSender::Command c;
    c.command = standardCommand;
    c.params = {p1, p2, 0, 0, 0, 0, 0};
    c.quiet = true;
    c.channelVersion = true;
    CommandSender::instance()->send(c);
}

void MySerialPort::requestAutopilotVersion()
{
    sendCommandLong(MAV_CMD_REQUEST_MESSAGE, MAVLINK_MSG_ID_AUTOPILOT_VERSION, 0);
}

void MySerialPort::requestExtraMessage()
{
    sendCommandLong(MAV_CMD_REQUEST_MESSAGE, 515, 1000000);
}

void MySerialPort::sendIdentityRequests()
{
    // What the last questions showed: a vehicle that cannot say who it is
    // is said once a link, not at every question or doubt.
    if (m_vehicle.knownOnlyByLink() && !m_linkOnlySaid && !m_identityAnsweredOnLink) {
        m_linkOnlySaid = true;
        const QString words = linkOnlyWords();
        qInfo().noquote() << words;
        // A verdict of the moment: withdrawn when the vehicle names itself.
        CommandSender::instance()->showVerdict(words);
    }
    m_vehicle.identityAsked();
    m_identityPace->askedElsewhere();
    // The only frames the writer lets through to a vehicle in doubt.
    requestAutopilotVersion();
    sendCommandLong(MAV_CMD_REQUEST_MESSAGE, MAVLINK_MSG_ID_SYSTEM_TIME, 0);
    if (LinkHooks::instance().requestDroneId)
        LinkHooks::instance().requestDroneId();
}

QString MySerialPort::linkOnlyWords()
{
    return LocalStrings::getInstance()
        ->getLocalTextValue(QStringLiteral("vehicleKnownByLinkOnly"))
        .arg(VehicleIds::system());
}

void MySerialPort::identityAnsweredOnLink()
{
    m_identityAnsweredOnLink = true;
    if (m_linkOnlySaid)
        CommandSender::instance()->withdrawVerdict(linkOnlyWords());
}

void MySerialPort::noteProvenSender(uint64_t uid, const QString &droneId)
{
    // One of two vehicles speaking as one proves nothing; an answer with
    // the vehicle's own identity says where it is.
    if (!m_vehicle.confirmed() || m_vehicle.sharedSystemId())
        return;
    const bool own = (uid != 0 && uid == m_vehicle.uid())
                     || (!droneId.isEmpty() && droneId == m_vehicle.answeredDroneId());
    if (own)
        m_transport->provenByLastSender();
}

void MySerialPort::receiveFirmwareVersion(mavlink_message_t message)
{
    // Only the autopilot speaks for the autopilot: a gimbal or a camera
    // declares its own version and how it packs its own values.
    if (message.compid != VehicleIds::kAutopilot)
        return;
    mavlink_autopilot_version_t v;
    mavlink_msg_autopilot_version_decode(&message, &v);
    const ParamValueCodec::Encoding before = paramEncoding();
    const Vehicle::Heard heard = m_vehicle.autopilotVersion(v);
    const uint64_t uid = Vehicle::uidOf(v);
    if (uid != 0)
        identityAnsweredOnLink();
    noteProvenSender(uid, QString());
    if (heard == Vehicle::Heard::Confirmed)
        actOn(heard);
    if (heard != Vehicle::Heard::Same && heard != Vehicle::Heard::Confirmed) {
        actOn(heard);
        // The answer of the vehicle that now begins is its first word.
        if (startsNewVehicle(heard)) {
            m_vehicle.autopilotVersion(v);
            noteProvenSender(uid, QString());
        }
        m_actionProof.answered(ActionProof::Uid, uid ? QString::number(uid, 16) : QString());
        return;
    }
    // Weighed for what waits for the proof once the vehicle's verdict
    // (which ends the waits of a vehicle that left in its own words).
    m_actionProof.answered(ActionProof::Uid, uid ? QString::number(uid, 16) : QString());
    // Values read under another encoding than the one it now declares are
    // not its values: its list is read again.
    if (paramEncoding() != before && paramTableSize() > 0)
        MavlinkAdapter::getInstance()->refreshParameters();
    if (v.flight_sw_version != 0) {
        const uint32_t s = v.flight_sw_version;
        m_vehicle.setAutopilotVersionText(QStringLiteral("%1.%2.%3")
                                              .arg((s >> 24) & 0xFF)
                                              .arg((s >> 16) & 0xFF)
                                              .arg((s >> 8) & 0xFF));
        emit firmwaVerSion();
        if (m_vehicle.offerVersion(m_vehicle.autopilotVersionText(), Vehicle::VersionSource::AutopilotVersion))
            emit firmwareVersionReceived(fmuvProperty());
    } else if (!m_vehicle.versionNamed()) {
        // No version named: shown empty, as any value the vehicle lacks.
        m_vehicle.setVersion(QString());
        emit firmwareVersionReceived(fmuvProperty());
    }
}

void MySerialPort::checkDirectory()
{
    if (m_terrainFolderChecked)
        return;
    const LinkHooks &hooks = LinkHooks::instance();
    const QStringList entries = hooks.listEntries ? hooks.listEntries() : QStringList();
    if (entries.contains(QStringLiteral("DTERRAIN"))) {
        m_terrainFolderChecked = true;
        return;
    }
    if (hooks.createDirectory)
        hooks.createDirectory(QStringLiteral("TESK/TERRAIN"));
    m_terrainFolderChecked = true;
}

bool MySerialPort::deferredForStall(QTimer *timer)
{
    // The station's own stall since the last heartbeat is none of the
    // vehicle's silence: the wait runs on by that much (once per stall).
    const qint64 late = m_loopLateness.totalMs() - m_lateAtHeartbeat;
    if (late <= LoopLateness::kJitterMs)
        return false;
    m_lateAtHeartbeat += late;
    timer->start(int(qMin<qint64>(late, std::numeric_limits<int>::max())));
    return true;
}

void MySerialPort::keepAlive()
{
    // A vehicle heard in its own order is no silence, heartbeat or not: a
    // slow link's backlog or a list burst may hold its heartbeats back.
    if (!isLinkOpen() || !m_telemetryTimer->isActive())
        return;
    m_lateAtHeartbeat = m_loopLateness.totalMs();
    // Each frame sets the whole bound again: a wait run on after a stall
    // has its own length, which is no silence bound.
    m_disconnectTimer->start(disconnectIntervalMs());
    m_telemetryTimer->start(telemetryIntervalMs());
}

void MySerialPort::telemetryTimedOut()
{
    if (!deferredForStall(m_telemetryTimer))
        commDataLost();
}

void MySerialPort::commDataLost(bool stayConnected)
{
    const LinkTransport::TelemetryLoss loss = m_transport->onTelemetryLoss();
    const bool report = loss == LinkTransport::TelemetryLoss::Suspend
                        || (loss == LinkTransport::TelemetryLoss::SuspendKeepHeard && m_vehicleHeard);
    if (report) {
        // The link itself is still open: the vehicle stopped answering, and
        // it begins anew here when it answers again.
        const bool heard = m_vehicleHeard;
        // Silent since the reboot it was asked for, and not back: said as
        // such, not as a vehicle that merely stopped answering.
        m_linkEndKey = !heard                      ? QStringLiteral("portDisconnected")
                       : m_vehicle.rebootAskedOrExpected() ? QStringLiteral("rebootNotBackSilent")
                                                    : QStringLiteral("vehicleSilent");
        m_linkEndReason = LinkLifetime::VehicleSilent;
        emit commLostFromTransmitter();
        if (loss == LinkTransport::TelemetryLoss::Suspend)
            m_vehicleHeard = false;
        if (!stayConnected) {
            m_connected = false;
            emit connectionPropertyChanged();
        }
        // Silence is an end like any other: the vehicle is forgotten, and
        // whoever beats on the link next starts from nothing. What it
        // reported of its flight waits for it, should it prove to come back.
        const VehicleReturn leaving = leavingVehicle(m_vehicle.rebootAskedOrExpected());
        QString words = heard ? LocalStrings::getInstance()->getLocalTextValue(m_linkEndKey) : QString();
        // Told to take another id and not heard there yet: where it went.
        if (heard && m_systemIdMove != 0)
            words = LocalStrings::getInstance()
                        ->getLocalTextValue(QStringLiteral("vehicleSilentAfterMove"))
                        .arg(VehicleIds::system())
                        .arg(m_systemIdMove);
        endVehicleOnOpenLink(words);
        // Heard before the silence: the next vehicle is compared with it.
        if (heard)
            m_return = leaving;
        m_commLost = 1;
    }
    m_disconnectTimer->stop();
    m_telemetryTimer->stop();
}

void MySerialPort::setTelemTimeOut(int telemTimeout)
{
    // Only 1 to 180 s is a usable timeout; anything else means the default.
    if (!SettingsHandler::isValidTelemetryTimeout(telemTimeout)) {
        qWarning() << "Telemetry timeout" << telemTimeout << "s refused; using"
                   << SettingsHandler::kDefaultDisconnectTimeS << "s";
        m_telemetryTimeout = SettingsHandler::kDefaultDisconnectTimeS;
        return;
    }
    m_telemetryTimeout = telemTimeout;
    if (!SettingsHandler::storeTelemetryTimeoutSeconds(telemTimeout))
        qWarning() << "Telemetry timeout not stored: the settings file has no place for it";
}

int MySerialPort::getTelemTimeOut()
{
    m_telemetryTimeout = SettingsHandler::telemetryTimeoutSeconds();
    return m_telemetryTimeout;
}

// ------------------------------------------------------------- receive path

void MySerialPort::readData(QByteArray mdata)
{
    const char mask = static_cast<char>(LinkConstants::linkByteMask());
    const int n = mdata.size();
    const char *bytes = mdata.constData();
    mavlink_message_t msg;
    mavlink_status_t status;
    for (int i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(bytes[i] ^ mask);
        if (mavlink_parse_char(getMavlinkChannel(), c, &msg, &status))
            takeFrame(msg);
        // Frames held among the bytes of a rejected candidate: out now, not
        // when the next byte comes (on a quiet link, perhaps never).
        while (mavlink_parse_pending(getMavlinkChannel(), &msg, &status))
            takeFrame(msg);
    }
}

void MySerialPort::takeFrame(const mavlink_message_t &msg)
{
    if (!m_firstFrameSeen) {
        m_firstFrameSeen = true;
        mavlink_status_t *ch = mavlink_get_channel_status(getMavlinkChannel());
        if (msg.magic == MAVLINK_STX && (ch->flags & MAVLINK_STATUS_FLAG_OUT_MAVLINK1)) {
            qDebug() << "Switching outbound to mavlink 2.0 due to incoming mavlink 2.0 packet:"
                     << ch << getMavlinkChannel() << ch->flags;
            m_mavlinkVersion = 200;
            ch->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
            if (m_connected)
                writeHeartbeat();
        }
    }
    dispatch(msg);
}

void MySerialPort::dispatch(const mavlink_message_t &msg)
{
    // Only the vehicle is listened to; any of its components (autopilot,
    // gimbal, camera) may speak for itself, only the autopilot about the
    // autopilot.
    if (!VehicleIds::isFromVehicle(msg) && followSystemId(msg)) {
        dispatch(msg);
        return;
    }
    if (!VehicleIds::isFromVehicle(msg)) {
        // Another station (its heartbeat names no autopilot) is no vehicle.
        if (msg.msgid == MAVLINK_MSG_ID_HEARTBEAT
            && mavlink_msg_heartbeat_get_autopilot(&msg) != MAV_AUTOPILOT_INVALID) {
            m_otherSystemHeard = msg.sysid;
            // Beside the vehicle served, said once per link: nothing of it
            // is shown, nothing is sent to it.
            if (m_vehicle.heard() && !m_otherSystemsSaid.contains(msg.sysid)) {
                m_otherSystemsSaid.insert(msg.sysid);
                emit otherSystemOnLink(LocalStrings::getInstance()
                                           ->getLocalTextValue(QStringLiteral("otherSystemBeside"))
                                           .arg(msg.sysid)
                                           .arg(VehicleIds::system()));
            }
        }
        return;
    }
    ++m_vehicleFrames;
    if (!VehicleIds::isTakenFrom(msg))
        return;
    if (msg.compid == VehicleIds::kAutopilot) {
        bool alive = false;
        actOn(m_vehicle.frameHeard(msg, &alive));
        if (alive)
            keepAlive();
        actOn(m_vehicle.bootTime(msg));
        resumeIfReturned();
    }
    switch (msg.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        handleHeartbeat(msg);
        break;
    case MAVLINK_MSG_ID_PARAM_VALUE:
        handleParamValue(msg);
        break;
    case MAVLINK_MSG_ID_GPS_RAW_INT: {
        m_disconnectTimer->start(disconnectIntervalMs());
        emit gpsSignal(msg);
        m_vehicle.telemetry(msg);
        break;
    }
    case MAVLINK_MSG_ID_COMMAND_ACK: {
        mavlink_command_ack_t ack;
        mavlink_msg_command_ack_decode(&msg, &ack);
        if (!VehicleIds::isAckForStation(ack, s_systemId, getMavlinkComponentID())) {
            qDebug() << "Command :" << ack.command << "Result :" << ack.result
                     << "answers another station:" << ack.target_system << ack.target_component;
            break;
        }
        qDebug() << "Command :" << ack.command << "Result :" << ack.result;
        emit mavlinkCommandResult(ack.command, ack.result);
        break;
    }
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
        if (LinkHooks::instance().fileTransferMessage)
            LinkHooks::instance().fileTransferMessage(msg);
        break;
    case MAVLINK_MSG_ID_AUTOPILOT_VERSION:
        emit firmwareVersionSignal(msg);
        break;
    case MAVLINK_MSG_ID_COMMANDER_KEY_DATA: {
        if (MainWindowGlobalContext::getInstance()->getNPNTFlagStatus() == 1)
            emit mavlinkKeyReceive(msg);
        emit connectionPropertyChanged();
        break;
    }
    case MAVLINK_MSG_ID_COMMANDER_COMMAND:
        emit mavlinkCommandTransfer(msg);
        break;
    case MAVLINK_MSG_ID_COMMANDER_COMMAND_ACK:
        if (MainWindowGlobalContext::getInstance()->getNPNTFlagStatus() == 1)
            emit mavlinkCommandAckTransfer(msg);
        break;
    default:
        dispatchTelemetry(msg);
        break;
    }
}

void MySerialPort::handleHeartbeat(const mavlink_message_t &msg)
{
    if (msg.compid != 1)
        return;
    emit heartbeatSignal(msg);
    mavlink_heartbeat_t hb;
    mavlink_msg_heartbeat_decode(&msg, &hb);
    // Only a heartbeat over an open link says that the link is up. Bytes that
    // reach the receive path with no link open (a block of a link already
    // closed) must not mark the station connected: the next frame it sends
    // would then reopen a UDP link that nobody asked for.
    if (isLinkOpen()) {
        m_disconnectTimer->stop();
        m_telemetryTimer->stop();
        const bool returned = m_commLost == 1;
        m_connected = true;
        emit connectionPropertyChanged();
        m_vehicleHeard = true;
        if (returned) {
            // The loss ended the last vehicle: this one begins anew (its
            // requests go out now that the link is up again), its
            // parameters read again.
            beginVehicleOnOpenLink();
            emit resendheartbeatSignal();
        }
        m_disconnectTimer->setInterval(disconnectIntervalMs());
        m_disconnectTimer->start();
        m_lateAtHeartbeat = m_loopLateness.totalMs();
        m_telemetryTimer->setInterval(telemetryIntervalMs());
        m_telemetryTimer->start();
    }
    const int armedBefore = m_vehicle.armed();
    const Vehicle::Heard heard = m_vehicle.heartbeat(hb.type, hb.autopilot, hb.base_mode);
    actOn(heard);
    // Another vehicle began with this heartbeat: it is its first.
    if (startsNewVehicle(heard))
        m_vehicle.heartbeat(hb.type, hb.autopilot, hb.base_mode);
    tellAutopilotKind();
    if (m_requestsAwaitHeartbeat && !m_opening.waitingForPeer())
        sendOpeningRequests();
    m_effectWatch.heartbeat(hb.base_mode, hb.custom_mode);
    if (m_vehicle.figures().rcStream().heartbeat())
        forgetRcChannels();
    m_vehicle.telemetry(msg);

    // Armed is the safety-armed bit alone, in whatever mode the vehicle flies.
    const int armed = m_vehicle.armed();
    LinkLifetime::getInstance()->setArmed(armed);
    recordVehicleState(hb);
    if (armed != armedBefore) {
        if (armed)
            emit vehicleArmed();
        else
            emit vehicleDisArmed();
        HandleMavlinkResponse::getInstance()->errorMessages();
    }
}

void MySerialPort::recordVehicleState(const mavlink_heartbeat_t &hb)
{
    LinkLifetime *lifetime = LinkLifetime::getInstance();
    VehicleRecord::State state;
    state.lifetime = lifetime->token();
    state.judged = lifetime->isOpen() && m_vehicle.heard() && m_vehicle.confirmed() && !m_vehicle.sharedSystemId();
    state.armed = m_vehicle.armed() == 1;
    state.customMode = hb.custom_mode;
    state.modeName = UIUpdater::getInstance()->modeName(int(hb.custom_mode));
    const auto &record = LinkHooks::instance().vehicleEvent;
    for (const QString &text : m_vehicle.record().heartbeat(state))
        if (record)
            record(text);
}

bool MySerialPort::startsNewVehicle(Vehicle::Heard heard)
{
    return heard == Vehicle::Heard::OtherVehicle || heard == Vehicle::Heard::Rebooted
           || heard == Vehicle::Heard::Unidentified;
}

void MySerialPort::replaceVehicle(const QString &words)
{
    endVehicleOnOpenLink(words);
    beginVehicleOnOpenLink();
    CommandSender::instance()->showVehicleEvent(words, false);
}

void MySerialPort::replaceVehicleDropping(const QString &words, const char *key)
{
    // What waited for the first one's word is not sent to the next; its
    // words come after the change's, so that they stay on the line.
    setProofWaitWords(QString());
    const QList<ActionProof::Held> held = m_actionProof.takeAll();
    const bool streamHeld = !m_actionProof.takeStream().isEmpty();
    // The end of the vehicle ends the commands awaiting it: those held here
    // end in their own words (never sent), not as cut by the link.
    for (const ActionProof::Held &h : held)
        UnsentFrames::markCommand(h.frame, key);
    replaceVehicle(words);
    for (const ActionProof::Held &h : held) {
        if (h.check)
            endCheck(h.check, checkWords(key));
        else
            m_unsent.end(h.frame, key, h.own);
    }
    if (streamHeld)
        streamDropped(failureOf(key));
}

void MySerialPort::actOn(Vehicle::Heard heard)
{
    LocalStrings *strings = LocalStrings::getInstance();
    switch (heard) {
    case Vehicle::Heard::Same:
        break;
    case Vehicle::Heard::Confirmed: {
        // The same vehicle, nothing happened to it: what waited goes out.
        const QList<QByteArray> held = std::exchange(m_heldForIdentity, {});
        for (QByteArray frame : held)
            writeFrame(frame.data(), frame.size());
        sayFollowed();
        break;
    }
    case Vehicle::Heard::Doubt:
        // Nothing but these leaves until it answers (IdentityGate), asked
        // again at the pace's bound until it does.
        m_identityPace->askNow();
        break;
    case Vehicle::Heard::SecondSender:
        // A second sender under the vehicle's ids: an answer heard from now
        // on may be the one that is leaving, heard late, while the other
        // one takes what is sent. Nothing pressed before this frame goes
        // out, and a stream stops until the control pauses.
        dropHeldActions("actionNotSentSender");
        for (int check : std::exchange(m_checksInDoubt, {}))
            endCheck(check, checkWords("actionNotSentSender"));
        m_actionProof.stopStream();
        if (m_actionProof.streamStopped())
            streamDropped(ActionProof::Failure::SecondSender);
        m_identityPace->askNow();
        break;
    case Vehicle::Heard::ClocksDisagree: {
        // The vehicle's own fault, said once: no restart, no other vehicle.
        const Vehicle::Disagreement d = m_vehicle.clocksDisagreement();
        // Named as the operator knows them, never by the frames' names.
        const auto name = [strings](uint32_t id) {
            switch (id) {
            case MAVLINK_MSG_ID_SYSTEM_TIME: return strings->getLocalTextValue(QStringLiteral("vehicleClockReport"));
            case MAVLINK_MSG_ID_ATTITUDE: return strings->getLocalTextValue(QStringLiteral("vehicleClockAttitude"));
            case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
                return strings->getLocalTextValue(QStringLiteral("vehicleClockPosition"));
            default: return strings->getLocalTextValue(QStringLiteral("vehicleClockOther"));
            }
        };
        const QString words = strings->getLocalTextValue(QStringLiteral("vehicleClocksDisagree"))
                                  .arg(name(d.msgId))
                                  .arg(QString::number(d.offMs / 1000.0, 'f', 1))
                                  .arg(name(d.againstId));
        qWarning().noquote() << words;
        CommandSender::instance()->showVehicleEvent(words, false);
        break;
    }
    case Vehicle::Heard::OtherVehicle:
        m_followedFrom = 0;
        // Same system id, another machine: an end and a beginning. What
        // waited for the first one's word is not sent to this one.
        replaceVehicleDropping(strings->getLocalTextValue(QStringLiteral("vehicleReplaced")),
                               "actionNotSentOther");
        break;
    case Vehicle::Heard::Unidentified:
        m_followedFrom = 0;
        replaceVehicleDropping(strings->getLocalTextValue(QStringLiteral("vehicleUnidentified")),
                               "actionNotSentNoAnswer");
        break;
    case Vehicle::Heard::Rebooted:
        // Nobody here asked for it (a watchdog, a brown-out, another
        // station): what it holds may have changed, and nothing asked of it
        // before is still under way. It starts as a fresh connection.
        withdrawRebootVerdicts();
        replaceVehicle(strings->getLocalTextValue(QStringLiteral("vehicleRestarted")));
        sayFollowed();
        break;
    case Vehicle::Heard::Returned: {
        // The reboot asked for: the same vehicle, its list read again. No
        // question asked before it may be answered to the vehicle it is now.
        const QString words = strings->getLocalTextValue(QStringLiteral("vehicleRestarted"));
        dropHeldActions("actionNotSentEnded");
        m_heldForIdentity.clear();
        LinkLifetime::getInstance()->end(words);
        LinkLifetime::getInstance()->begin();
        readAgainAfterReboot();
        sayFollowed();
        break;
    }
    case Vehicle::Heard::SharedSystemId: {
        // Said once; nothing goes out while both speak as one.
        const QString words = strings->getLocalTextValue(QStringLiteral("vehiclesShareSystemId"))
                                  .arg(VehicleIds::system());
        dropHeldActions("actionNotSentEnded");
        m_heldForIdentity.clear();
        LinkLifetime::getInstance()->end(words);
        LinkLifetime::getInstance()->begin();
        // A verdict of the moment: withdrawn when one is left.
        m_sharedWords = words;
        CommandSender::instance()->showVerdict(words);
        break;
    }
    }
}

void MySerialPort::resumeIfReturned()
{
    // Frames of the vehicle can come before its heartbeat (its stream, the
    // answers to questions asked before the silence): they say who it is,
    // but it has not begun again on the link yet, and whatever followed its
    // return now would belong to no link and reach nothing. Its heartbeat
    // begins it anew and the identity it answers then decides.
    if (!m_return.kept() || !m_vehicle.confirmed() || !m_vehicle.heard())
        return;
    const VehicleReturn::Who now {m_vehicle.uid(), m_vehicle.answeredDroneId()};
    // What waited for the vehicle as it was (a question it was asked) ends
    // at the first sign that this is not it; naming the newcomer may take
    // its further answers.
    if (m_return.plainlyNotBack(now, m_vehicle.bootMsNow()) && m_return.firstNotBack())
        emit vehicleNotResumed();
    // It has the time a vehicle in doubt has to say who it is.
    const int answerMs = m_vehicle.timings().identityBoundMs;
    const VehicleReturn::Verdict verdict = m_return.judge(now, m_vehicle.bootMsNow(), answerMs);
    switch (verdict) {
    case VehicleReturn::Verdict::Undecided:
        return;
    case VehicleReturn::Verdict::Other: {
        // Named by its own drone id once it gave one, or had the time to.
        if (now.droneId.isEmpty() && !m_return.answered(answerMs))
            return;
        const bool notBackUnsaid = m_return.firstNotBack();
        sayReturn(verdict);
        dropReturn();
        if (notBackUnsaid)
            emit vehicleNotResumed();
        return;
    }
    case VehicleReturn::Verdict::Restarted: {
        const bool notBackUnsaid = m_return.firstNotBack();
        sayReturn(verdict);
        dropReturn();
        if (notBackUnsaid)
            emit vehicleNotResumed();
        sayFollowed();
        return;
    }
    case VehicleReturn::Verdict::Same:
        break;
    }
    const VehicleReturn::Home home = m_return.home();
    sayReturn(verdict);
    dropReturn();
    // A home it reported since its return is its word now.
    SettingsHandler *settings = SettingsHandler::getInstance();
    if (home.known() && settings->homeLatitude() == 0 && settings->homeLongitude() == 0)
        settings->setHomeLatLongAlt(home.lat, home.lon, home.alt);
    emit vehicleResumed();
    sayFollowed();
}

VehicleReturn MySerialPort::leavingVehicle(bool rebooting) const
{
    VehicleReturn leaving;
    const SettingsHandler *settings = SettingsHandler::getInstance();
    const VehicleReturn::Home home {settings->homeLatitude(), settings->homeLongitude(), settings->homeAltitude()};
    VehicleReturn::State state;
    state.known = m_vehicle.record().provenState(&state.armed, &state.customMode);
    const QString name = m_vehicle.answeredDroneId().isEmpty() ? m_vehicle.droneId() : m_vehicle.answeredDroneId();
    leaving.keep({m_vehicle.uid(), m_vehicle.answeredDroneId()}, name, m_vehicle.bootMsNow(), home, state,
                 rebooting);
    return leaving;
}

void MySerialPort::sayReturn(VehicleReturn::Verdict verdict)
{
    LocalStrings *strings = LocalStrings::getInstance();
    const auto named = [strings](const QString &droneId) {
        return droneId.isEmpty() ? strings->getLocalTextValue(QStringLiteral("vehicleWithoutDroneId"))
                                 : strings->getLocalTextValue(QStringLiteral("vehicleOfDroneId")).arg(droneId);
    };
    const QString before = named(m_return.name());
    const QString nowName = m_vehicle.answeredDroneId().isEmpty() ? m_vehicle.droneId() : m_vehicle.answeredDroneId();
    CommandSender *sender = CommandSender::instance();
    const auto &record = LinkHooks::instance().vehicleEvent;
    QString words;
    bool good = true;
    switch (verdict) {
    case VehicleReturn::Verdict::Undecided:
        return;
    case VehicleReturn::Verdict::Other:
        words = strings->getLocalTextValue(m_return.rebooting() ? QStringLiteral("vehicleOtherAfterReboot")
                                                                : QStringLiteral("vehicleOtherAfterSilence"))
                    .arg(named(nowName), before);
        good = false;
        break;
    case VehicleReturn::Verdict::Restarted:
        words = strings->getLocalTextValue(m_return.rebooting() ? QStringLiteral("vehicleBackFromReboot")
                                                                : QStringLiteral("vehicleBackRestarted"))
                    .arg(before);
        good = m_return.rebooting();
        break;
    case VehicleReturn::Verdict::Same:
        words = strings->getLocalTextValue(QStringLiteral("vehicleBackSame")).arg(before);
        break;
    }
    qInfo().noquote() << words;
    sender->showVehicleEvent(words, good);
    // Another machine in its place is an end and a beginning, recorded as
    // the swap on an open link is.
    if (verdict == VehicleReturn::Verdict::Other && record)
        record(words);
    if (verdict != VehicleReturn::Verdict::Same || !m_return.state().known)
        return;
    // What it did in the gap is its own change: said and recorded once, as
    // the vehicle model's own rows.
    for (const QString &row : m_vehicle.record().sinceGap(m_return.state().armed, m_return.state().customMode)) {
        sender->showVehicleEvent(row, true);
        if (record)
            record(row);
    }
}

void MySerialPort::dropReturn()
{
    // Judged, or no longer waited for: no attempt is made for it any more.
    m_rebootReconnect.stop();
    m_return.drop();
    if (!m_rebootWaitSaid.isEmpty())
        CommandSender::instance()->withdrawVerdict(std::exchange(m_rebootWaitSaid, QString()));
}

QString MySerialPort::rebootWaitWords() const
{
    const int seconds = (m_rebootReconnect.timings().boundMs + 999) / 1000;
    return LocalStrings::getInstance()
        ->getLocalTextValue(QStringLiteral("rebootReconnecting"))
        .arg(LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("commLinkNotEstPleaseWait")))
        .arg(seconds);
}

void MySerialPort::startReconnectAfterReboot()
{
    // The endpoint is the one the lost link used, whatever the connection
    // page shows by now.
    m_rebootTransport = m_transport;
    m_rebootSettings = m_settings;
    dropReturn();
    m_return = leavingVehicle(true);
    m_rebootReconnect.start();
}

void MySerialPort::sayRebootWait()
{
    if (!m_rebootReconnect.active())
        return;
    // Said where every outcome is said, and not in a box: Connect stays
    // within reach while the station waits.
    CommandSender *sender = CommandSender::instance();
    if (!m_rebootWaitSaid.isEmpty())
        sender->withdrawVerdict(m_rebootWaitSaid);
    m_rebootWaitSaid = rebootWaitWords();
    sender->showVerdict(m_rebootWaitSaid);
}

void MySerialPort::reopenAfterReboot()
{
    // Another kind of link chosen meanwhile is the operator's to open.
    if (m_transport != m_rebootTransport) {
        m_rebootReconnect.stop();
        dropReturn();
        return;
    }
    // An attempt still under way, or the link up again.
    if (m_connected || isLinkOpen())
        return;
    // The endpoint the lost link used, whatever the dialog holds now.
    openLinkWith(m_linkKind, m_rebootSettings);
}

void MySerialPort::endRebootWaitByOperator()
{
    if (!m_rebootReconnect.active() || m_rebootReconnect.attempting())
        return;
    m_rebootReconnect.stop();
    // Every connect of the operator's starts from nothing.
    dropReturn();
}

void MySerialPort::rebootWaitGaveUp()
{
    const QString droneId = m_return.name();
    dropReturn();
    // An attempt that connected to nothing that beats ends here.
    if (m_connected || isLinkOpen())
        closeSerialPort(0);
    // The loss, said where the wait was said, and its row under the drone
    // that was asked to reboot.
    m_linkEndKey = QStringLiteral("rebootNotBackClosed");
    const QString words = LocalStrings::getInstance()->getLocalTextValue(m_linkEndKey);
    qInfo().noquote() << words;
    CommandSender::instance()->showVehicleEvent(words, false);
    if (LinkHooks::instance().linkEndRow)
        LinkHooks::instance().linkEndRow(droneId, words);
    SkyholdLogs::getInstance()->addSkyholdLogsIntoFile(QStringLiteral("Serial Port Status"),
                                                       QStringLiteral("Disconnected"));
}

void MySerialPort::serveStockSystemId()
{
    // The id a vehicle was followed to was that vehicle's, on that link:
    // every link starts at the stock one.
    VehicleIds::servedSystem() = VehicleIds::kSystem;
    m_systemIdMove = 0;
    m_followedFrom = 0;
}

void MySerialPort::expectSystemIdMove(int id)
{
    if (id < 1 || id > 255 || id == VehicleIds::system())
        return;
    m_systemIdMove = static_cast<uint8_t>(id);
}

bool MySerialPort::followSystemId(const mavlink_message_t &msg)
{
    if (m_systemIdMove == 0 || msg.sysid != m_systemIdMove || msg.compid != VehicleIds::kAutopilot)
        return false;
    m_followedFrom = VehicleIds::system();
    VehicleIds::servedSystem() = m_systemIdMove;
    m_systemIdMove = 0;
    // Frames packed for the id it left would reach nobody, or another
    // vehicle that takes that id: asked again once it proved itself here.
    m_heldForIdentity.clear();
    dropHeldActions("actionNotSentMoved");
    qInfo().noquote() << "Following the vehicle from system id" << m_followedFrom << "to"
                      << VehicleIds::system();
    // Whoever answers there proves who it is before anything else is sent.
    if (m_vehicle.heard())
        actOn(m_vehicle.followed());
    return true;
}

void MySerialPort::sayIfSharingEnded()
{
    if (m_sharedWords.isEmpty() || !m_vehicle.confirmed() || m_vehicle.sharedSystemId())
        return;
    // Its line goes, and the end is said once, where the link still stands
    // (a link closed under it ends the sharing without a word of its own).
    CommandSender::instance()->withdrawVerdict(std::exchange(m_sharedWords, QString()));
    if (!m_connected || !isLinkOpen())
        return;
    const QString words = LocalStrings::getInstance()
                              ->getLocalTextValue(QStringLiteral("vehiclesShareSystemIdEnded"))
                              .arg(VehicleIds::system());
    qInfo().noquote() << words;
    CommandSender::instance()->showVehicleEvent(words, true);
}

void MySerialPort::sayFollowed()
{
    if (m_followedFrom == 0)
        return;
    const QString words = LocalStrings::getInstance()
                              ->getLocalTextValue(QStringLiteral("vehicleFollowedSystemId"))
                              .arg(VehicleIds::system())
                              .arg(m_followedFrom);
    m_followedFrom = 0;
    qInfo().noquote() << words;
    CommandSender::instance()->showVehicleEvent(words, false);
}

void MySerialPort::tellAutopilotKind()
{
    if (m_vehicle.px4() == m_px4Told)
        return;
    m_px4Told = m_vehicle.px4();
    emit autopilotKindChanged();
}

QString MySerialPort::rebootNotSeenWords()
{
    return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("rebootAcceptedNotSeen"));
}

QString MySerialPort::rebootNotBackWords()
{
    return LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("rebootAcceptedNotBack"));
}

void MySerialPort::withdrawRebootVerdicts()
{
    CommandSender::instance()->withdrawVerdict(rebootNotSeenWords());
    CommandSender::instance()->withdrawVerdict(rebootNotBackWords());
}

void MySerialPort::readAgainAfterReboot()
{
    // The reboot happened (the vehicle model ended its expectation: a later
    // loss is no reboot). No echo of a write sent before it can come any more.
    m_vehicle.params().unconfirmedWrites().expireAll();
    withdrawRebootVerdicts();
    CommandSender::instance()->showVehicleEvent(
        LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("vehicleRestarted")), true);
    // What the vehicle holds may have changed with it (a reset, another
    // firmware): every page's values come from a new download.
    requestAutopilotVersion();
    MavlinkAdapter::getInstance()->refreshParameters();
    emit vehicleRebooted();
}

void MySerialPort::handleParamValue(const mavlink_message_t &msg)
{
    // Before the autopilot's first heartbeat nobody knows how the value is
    // packed: a value decoded on a guess is no value of the vehicle's.
    bool encodingKnown = false;
    m_vehicle.paramEncoding(&encodingKnown);
    if (!encodingKnown) {
        qDebug() << "Parameter value before the autopilot's first heartbeat: not read";
        return;
    }
    mavlink_param_value_t pv;
    mavlink_msg_param_value_decode(&msg, &pv);
    QString name;
    for (int i = 0; i < MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN; ++i) {
        const char c = pv.param_id[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_')
            name.append(QLatin1Char(c));
        else
            pv.param_id[i] = 0;
    }
    // The true number, whichever way the vehicle packed it.
    const double value = ParamValueCodec::decode(pv.param_value, pv.param_type, paramEncoding());
    m_vehicle.params().valueHeard(name, value, pv.param_type, pv.param_count, pv.param_index,
                                  MavlinkAdapter::getInstance()->isParamRefreshRequested());
}

// -------------------------------------------------------- parameter tables

// A new link starts a new connection: what an earlier one downloaded or
// began to download (the flag that a parameter arrived, the indexes still
// waiting, a list request not yet answered) says nothing about this one, and
// left set, the flag would keep the watchdog from ever asking again.
// A new link starts a new connection: what an earlier one downloaded or
// began to download says nothing about this one, and left set, the flag
// that a parameter arrived would keep the watchdog from ever asking again.
void MySerialPort::resetParamDownload()
{
    m_vehicle.params().resetDownload();
    MavlinkAdapter::getInstance()->setParamRefreshRequested(false);
}

bool MySerialPort::requestReportedParam(const QString &paramName)
{
    // Another autopilot's name (BATT_FS_LOW_ACT of a PX4) has no answer to
    // wait for.
    if (!vehicleReported(paramName)) {
        qDebug() << "Not read: the vehicle never reported" << paramName;
        return false;
    }
    requestParam(paramName, -1);
    return true;
}

void MySerialPort::requestParam(const QString &paramName, int16_t paramIndex)
{
    char id[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN] = {};
    const QByteArray utf8 = paramName.toUtf8();
    std::memcpy(id, utf8.constData(), qMin<size_t>(sizeof(id), static_cast<size_t>(utf8.size())));
    mavlink_message_t msg;
    mavlink_msg_param_request_read_pack_chan(s_systemId, getMavlinkComponentID(),
                                             getMavlinkChannel(), &msg, VehicleIds::system(), 1, id, paramIndex);
    writeOwnFrame(msg);
}

void MySerialPort::startParamWatchdog()
{
    m_lateAtParamWatchdog = m_loopLateness.totalMs();
    m_paramWatchdog->start(kParamWatchdogUnits * m_timeUnitMs);
}

void MySerialPort::isParamDownload()
{
    if (params().heardFlag() != 0)
        return;
    // The station's own stall while it waited is none of the vehicle's
    // silence: its first value may wait unread behind the stall, and the
    // wait runs on by that much (once per stall).
    const qint64 late = m_loopLateness.totalMs() - m_lateAtParamWatchdog;
    if (late > LoopLateness::kJitterMs) {
        m_lateAtParamWatchdog += late;
        m_paramWatchdog->start(int(qMin<qint64>(late, std::numeric_limits<int>::max())));
        return;
    }
    if (m_transport->traits().learnsPeers && !m_otherSystemHeard) {
        startParamWatchdog();
        // Nobody to ask before the vehicle named itself: its first
        // heartbeat sends the requests.
        if (!m_vehicle.heard())
            return;
        clearParamTables();
        requestDataStream(0, 3);
        requestAllDataStreams();
        requestAutopilotVersion();
        requestExtraMessage();
        MavlinkAdapter::getInstance()->refreshParameters();
        return;
    }
    m_paramWatchdog->stop();
    // A vehicle that is heard but is not the one this station serves is
    // named once, not taken for a broken link. The station does not take
    // it on a new link (nothing proves it is the vehicle whose id was moved
    // on an earlier one), so the link closes: every wait for the served
    // vehicle (the download and its box) ends with it, said by these words.
    if (m_otherSystemHeard != 0 && !m_vehicle.heard()) {
        const QString words = LocalStrings::getInstance()
                                  ->getLocalTextValue(QStringLiteral("otherSystemOnLink"))
                                  .arg(m_otherSystemHeard)
                                  .arg(VehicleIds::system());
        closeSerialPort(0);
        emit otherSystemOnLink(words);
        return;
    }
    emit commLinkError();
}

float MySerialPort::updateProgressBarValue()
{
    const float progress = m_vehicle.paramDownload().progress();
    if (progress == 1.0f)
        emit paramDownloadCompleted();
    return progress;
}

// ------------------------------------------------------------- page values

void MySerialPort::setFmuvProperty(const QString &v)
{
    // Whoever writes the version names where it comes from anew.
    m_vehicle.setVersion(v);
    emit firmwareVersionReceived(v);
}

void MySerialPort::setDroneIdProperty(const QString &v)
{
    m_vehicle.droneIdLearned().forget();
    m_vehicle.forgetDroneIdAnswer();
    m_vehicle.setDroneId(v);
    emit droneIdPropertyChanged(v);
}

bool MySerialPort::learnDroneId(const QString &id, LinkDroneId::Source source)
{
    if (source == LinkDroneId::Source::Vehicle) {
        // The vehicle's own word on who it is.
        if (!id.isEmpty())
            identityAnsweredOnLink();
        const Vehicle::Heard heard = m_vehicle.droneIdAnswered(id);
        noteProvenSender(0, id);
        actOn(heard);
        if (startsNewVehicle(heard)) {
            m_vehicle.droneIdAnswered(id);
            noteProvenSender(0, id);
        }
        m_actionProof.answered(ActionProof::DroneId, id);
    }
    if (!m_vehicle.droneIdLearned().take(id, source))
        return false;
    const QString held = m_vehicle.droneId();
    m_vehicle.setDroneId(id);
    emit droneIdPropertyChanged(id);
    // The rows this link wrote before it knew the drone (none, or the
    // banner's stand-in) are the same drone's rows.
    const LinkHooks &hooks = LinkHooks::instance();
    if (held != id && hooks.droneIdLearned)
        hooks.droneIdLearned(held, id);
    return true;
}

void MySerialPort::setFirmVersion(const QString &v)
{
    if (m_vehicle.autopilotVersionText() == v)
        return;
    m_vehicle.setAutopilotVersionText(v);
    emit firmwaVerSion();
}

void MySerialPort::setIsPortOpen(bool open)
{
    if (m_connected == open)
        return;
    m_connected = open;
    emit connectionPropertyChanged();
}
