/*
 * A test bench that gives QML tests a simulated MAVLink vehicle and a view of the station's link
 * state. prepare writes settings taken from the environment, starts a local HTTP server as the
 * cloud, and installs fake Bluetooth and an empty serial port list. Each start*Vehicle builds a
 * SimVehicle through makeVehicle, opens one transport, starts heartbeats, keeps it as m_vehicle
 * and returns its port or path. The queries read what the simulated vehicle received or what the
 * MySerialPort singleton holds. setProgramVehicle must come before a start call, because
 * makeVehicle reads its flags, and stopVehicle clears them.
 */
#include "ConnectionBench.h"
#include "RefusingPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUdpSocket>

#include "CommLinkSettings.h"
#include "CommandSender.h"
#include "FakeBluetooth.h"
#include "IdentityGate.h"
#include "HttpServer.h"
#include "LinkConstants.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "NetConnectivity.h"
#include "SerialPortLister.h"
#include "SettingsHandler.h"
#include "SerialPortSettings.h"
#include "ServerApiConfig.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "StoreLock.h"
#include "StationQmlSetup.h"

namespace {
// Gives 0 when the variable is unset. Qt's qEnvironmentVariableIntValue also gives 0 for a value
// it cannot parse.
int envInt(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : 0;
}

QString copterDefaults()
{
    return QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param");
}

// The banner the simulated vehicle program sends before its list.
const char *const kFirmwareBanner = "ArduCopter V4.5.7 (2a3dc4b7)";
const char *const kFirmwareVersion = "4.5.7";
// The delay in milliseconds between the station's drone-id question and the simulated answer.
constexpr int kDroneIdLagMs = 400;

// A missing vehicle counts as zero received.
int countOf(const SimVehicle *sim, uint32_t msgId)
{
    return sim ? sim->receivedOf(msgId).size() : 0;
}
} // namespace

ConnectionBench::ConnectionBench(QObject *parent) : QObject(parent)
{
    // The timer drives sendTelemetry and is started only for a program vehicle.
    connect(&m_telemetry, &QTimer::timeout, this, &ConnectionBench::sendTelemetry);
}

ConnectionBench::~ConnectionBench()
{
    FakeBluetooth::uninstall();
    SerialPortLister::setProvider({});
}

void ConnectionBench::prepare()
{
    // The link's mask and command offset are written before anything reads them. With the
    // variables unset, both are 0.
    prepareStationQml(m_workDir);
    // The settings file with its defaults, then the keyed values this run
    // needs, before the link reads its mask and offset.
    SettingsHandler *settings = SettingsHandler::getInstance();
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kLinkByteMaskKey), linkMask());
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kCommandOffsetKey), commandOffset());
    // The probe of the first-use steps: a port nobody listens on, on this machine.
    settings->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/").arg(refusingTcpPort()));
    // The cloud on this machine: an upload waits for its answer.
    m_cloud = std::make_unique<HttpServer>();
    // If the server fails to start, no cloud keys are written and the cloud settings keep their
    // defaults.
    if (m_cloud->start()) {
        HttpServer::Reply slow;
        // Every request with no specific reply waits 600 ms and then answers "{}", so an upload
        // can be seen waiting.
        slow.delayMs = 600;
        slow.body = "{}";
        m_cloud->setFallback(slow);
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kSchemeKey), QStringLiteral("http"));
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kHostKey), QStringLiteral("127.0.0.1"));
        settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), m_cloud->port());
        // Re-reads the cloud settings after the three keys have been written.
        ServerApiConfig::instance()->resetFromSettings();
    }
    FakeBluetooth::install();
    SerialPortLister::setProvider([] { return QList<SerialPortEntry>(); });
    // The words name the system id served: the stock one here.
    connect(CommandSender::instance(), &CommandSender::lastTextChanged, this, [this] {
        const QString words = LocalStrings::getInstance()->getLocalTextValue(QStringLiteral("vehicleKnownByLinkOnly"));
        m_saidLinkOnly += CommandSender::instance()->lastText() == words.arg(1);
    });
}

int ConnectionBench::linkMask() const
{
    return envInt("SKYHOLD_TEST_LINK_MASK");
}

int ConnectionBench::commandOffset() const
{
    return envInt("SKYHOLD_TEST_COMMAND_OFFSET");
}

bool ConnectionBench::hasTestData() const
{
    return QFile::exists(copterDefaults());
}

std::unique_ptr<SimVehicle> ConnectionBench::makeVehicle()
{
    // The commander holds a raw pointer to the old SimVehicle, so it is reset before the vehicle.
    // The timer stops first so no telemetry fires in between.
    m_telemetry.stop();
    m_commander.reset();
    m_vehicle.reset();
    auto sim = std::make_unique<SimVehicle>();
    sim->setMask(static_cast<uint8_t>(linkMask()));
    sim->setCommandOffset(static_cast<uint16_t>(commandOffset()));
    sim->setFolder(QStringLiteral("TESK"), {QStringLiteral("Dlogs"), QStringLiteral("DTERRAIN")});
    // As an autopilot sends its parameters to a link: in groups, not in one
    // burst that no receive buffer holds.
    sim->setParamPacing(20, 2);
    // A program vehicle has four fixed parameters, a firmware banner that names the frame, and 250
    // ms telemetry. A commander is added only when a drone id has been given.
    if (m_programVehicle) {
        sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                            {QStringLiteral("FRAME_TYPE"), 1, MAV_PARAM_TYPE_INT8},
                            {QStringLiteral("Q_ENABLE"), 0, MAV_PARAM_TYPE_INT8},
                            {QStringLiteral("SYSID_THISMAV"), 1, MAV_PARAM_TYPE_INT16}});
        sim->setBanner({QString::fromLatin1(kFirmwareBanner)});
        sim->setFrameInBanner(true);
        if (!m_nextDroneId.isEmpty()) {
            m_commander = std::make_unique<SimCommander>(sim.get());
            m_commander->setDroneId(m_nextDroneId.toUtf8());
            // Its drone id comes a radio's round trip after the question,
            // after a short list's last value.
            m_commander->setSilent(IdentityGate::kDroneIdWord, true);
            SimCommander *commander = m_commander.get();
            connect(commander, &SimCommander::commandReceived, commander, [commander](uint16_t word) {
                if (word == IdentityGate::kDroneIdWord)
                    QTimer::singleShot(kDroneIdLagMs, commander, [commander] { commander->sendDroneId(); });
            });
        }
        m_telemetry.start(250);
    } else if (!hasTestData() || !sim->loadParamFile(copterDefaults())) {
        sim->setParameters({{QStringLiteral("FRAME_CLASS"), 1, MAV_PARAM_TYPE_INT8},
                            {QStringLiteral("FRAME_TYPE"), 1, MAV_PARAM_TYPE_INT8},
                            {QStringLiteral("BATT_LOW_VOLT"), 10.5f, MAV_PARAM_TYPE_REAL32}});
    }
    return sim;
}

void ConnectionBench::sendTelemetry()
{
    // With no vehicle, the timer tick does nothing.
    if (!m_vehicle)
        return;
    // Time-stamped from the vehicle's one clock, as the program's are.
    SimVehicle &sim = *m_vehicle;
    mavlink_sys_status_t sys {};
    // MAVLink gives the voltage in millivolts, so this is 15.8 V.
    sys.voltage_battery = 15800;
    SIM_SEND(sim, SYS_STATUS, sys);
    mavlink_attitude_t att {};
    att.time_boot_ms = sim.bootTimeMs();
    SIM_SEND(sim, ATTITUDE, att);
    mavlink_global_position_int_t pos {};
    pos.time_boot_ms = att.time_boot_ms;
    // Positions are in degrees times 1e7, so these are 48.1351 and 11.5820 degrees.
    pos.lat = 481351000;
    pos.lon = 115820000;
    SIM_SEND(sim, GLOBAL_POSITION_INT, pos);
}

void ConnectionBench::setProgramVehicle(const QString &droneId)
{
    // Read at the next makeVehicle and cleared by stopVehicle.
    m_programVehicle = true;
    m_nextDroneId = droneId;
}

QString ConnectionBench::vehicleUid() const
{
    // The uid is given in hex, or empty when there is no vehicle.
    return m_vehicle ? QString::number(m_vehicle->uid(), 16) : QString();
}

void ConnectionBench::fadeVehicle(int ms)
{
    if (m_vehicle)
        m_vehicle->fadeAfter(0, ms);
}

bool ConnectionBench::vehicleFading() const
{
    return m_vehicle && m_vehicle->fading();
}

QString ConnectionBench::vehicleFirmware() const
{
    // Only the program vehicle sends a banner, so other vehicles have no version.
    return m_programVehicle ? QString::fromLatin1(kFirmwareVersion) : QString();
}

int ConnectionBench::startTcpVehicle()
{
    auto sim = makeVehicle();
    // On failure, 0 is returned and m_vehicle stays empty, because makeVehicle has already reset
    // it.
    if (!sim->listenTcp())
        return 0;
    sim->startHeartbeats(1000);
    m_vehicle = std::move(sim);
    return m_vehicle->tcpPort();
}

int ConnectionBench::startUdpVehicle(int stationPort, int fromPort)
{
    auto sim = makeVehicle();
    // The vehicle sends from fromPort to the station's stationPort, both on localhost. 0 is
    // returned if the bind fails.
    if (!sim->bindUdp(QHostAddress::LocalHost, static_cast<quint16>(fromPort)))
        return 0;
    sim->setUdpPeer(QHostAddress::LocalHost, static_cast<quint16>(stationPort));
    sim->startHeartbeats(1000);
    m_vehicle = std::move(sim);
    return m_vehicle->udpPort();
}

QString ConnectionBench::startPtyVehicle(bool listed)
{
    auto sim = makeVehicle();
    if (!sim->openPty())
        return QString();
    const QString path = sim->ptyPath();
    // An unlisted pty is still returned, so a test can open it by path while the port list stays
    // empty.
    SerialPortLister::setProvider([path, listed] {
        if (!listed)
            return QList<SerialPortEntry>();
        return QList<SerialPortEntry> {{path, QStringLiteral("Simulated vehicle"), -1}};
    });
    sim->startHeartbeats(1000);
    m_vehicle = std::move(sim);
    return path;
}

void ConnectionBench::startBluetoothVehicle(const QString &address, const QString &name)
{
    auto sim = makeVehicle();
    if (!sim->listenTcp())
        return;
    // The fake Bluetooth stack maps the address to the vehicle's TCP port and offers that one
    // device in a scan.
    FakeBluetooth::setDevicePort(address, sim->tcpPort());
    FakeBluetooth::setScanScript({FakeBluetooth::device(name, address)});
    sim->startHeartbeats(1000);
    m_vehicle = std::move(sim);
}

void ConnectionBench::stopVehicle()
{
    // Undoes everything makeVehicle, setProgramVehicle and the start calls set up, leaving an
    // empty serial port list.
    m_telemetry.stop();
    m_commander.reset();
    m_vehicle.reset();
    m_programVehicle = false;
    m_nextDroneId.clear();
    FakeBluetooth::clearDevicePorts();
    SerialPortLister::setProvider([] { return QList<SerialPortEntry>(); });
}

int ConnectionBench::freeUdpPort() const
{
    // Binds port 0 so the system picks a free port, and returns it. The socket closes on return.
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        return 0;
    return probe.localPort();
}

void ConnectionBench::dropNextParamValue()
{
    if (m_vehicle)
        m_vehicle->dropNext(MAVLINK_MSG_ID_PARAM_VALUE);
}

// Replaces the vehicle's parameters with count entries named STALL_i. Its list answer sends only
// the first `sent` of them, with param_count still count. Single reads are swallowed, so the rest
// never arrive. For example, sent=3 and count=10 sends indexes 0 to 2 of 10.
void ConnectionBench::stallDownload(int sent, int count)
{
    if (!m_vehicle)
        return;
    QList<SimVehicle::Param> params;
    for (int i = 0; i < count; ++i)
        params.append({QStringLiteral("STALL_%1").arg(i), float(i), MAV_PARAM_TYPE_REAL32});
    m_vehicle->setParameters(params);
    SimVehicle *sim = m_vehicle.get();
    m_vehicle->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [sim, params, sent](const mavlink_message_t &) {
        for (int i = 0; i < sent && i < params.size(); ++i) {
            mavlink_param_value_t v {};
            const QByteArray name = params.at(i).name.toLatin1();
            memcpy(v.param_id, name.constData(), size_t(name.size()));
            v.param_value = params.at(i).value;
            v.param_type = MAV_PARAM_TYPE_REAL32;
            v.param_count = uint16_t(params.size());
            v.param_index = uint16_t(i);
            SIM_SEND(*sim, PARAM_VALUE, v);
        }
        return true;
    });
    m_vehicle->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, [](const mavlink_message_t &) { return true; });
}

int ConnectionBench::vehicleParamCount() const
{
    return m_vehicle ? m_vehicle->parameters().size() : 0;
}

int ConnectionBench::streamRequests(int streamId) const
{
    if (!m_vehicle)
        return 0;
    int n = 0;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM))
        n += mavlink_msg_request_data_stream_get_req_stream_id(&r.msg) == streamId;
    return n;
}

int ConnectionBench::listRequests() const
{
    return countOf(m_vehicle.get(), MAVLINK_MSG_ID_PARAM_REQUEST_LIST);
}

// Clears the received messages, so later counts start from zero.
void ConnectionBench::forgetReceived()
{
    if (m_vehicle)
        m_vehicle->clearReceived();
}

bool ConnectionBench::sawStreamRate(int rate) const
{
    if (!m_vehicle)
        return false;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM))
        if (mavlink_msg_request_data_stream_get_req_message_rate(&r.msg) == rate)
            return true;
    return false;
}

// Gives the first vehicle parameter the station lacks, or the first one it holds at a different
// value, written as "NAME = text". The value is compared as a float parsed from the station's
// text. An empty result means every parameter matches.
QString ConnectionBench::missingParameter() const
{
    if (!m_vehicle)
        return QStringLiteral("no vehicle");
    const MySerialPort *link = MySerialPort::getInstance();
    for (const SimVehicle::Param &p : m_vehicle->parameters()) {
        const int index = link->paramIndexOf(p.name);
        if (index < 0)
            return p.name;
        bool ok = false;
        const float held = link->paramValueText(index).toFloat(&ok);
        if (!ok || held != p.value)
            return p.name + QStringLiteral(" = ") + link->paramValueText(index);
    }
    return QString();
}

int ConnectionBench::stationParamCount() const
{
    return MySerialPort::getInstance()->paramTableSize();
}

QString ConnectionBench::stationUid() const
{
    // A uid of zero reads as empty.
    const uint64_t uid = MySerialPort::getInstance()->vehicle().uid();
    return uid ? QString::number(uid, 16) : QString();
}

QString ConnectionBench::stationAnsweredDroneId() const
{
    return MySerialPort::getInstance()->vehicle().answeredDroneId();
}


QVariantMap ConnectionBench::serialChoice() const
{
    const SerialLinkConfig c = CommLinkSettings::getInstance()->getSerialLinkConfig();
    return {{QStringLiteral("portName"), c.portName},   {QStringLiteral("baudRate"), c.baudRate},
            {QStringLiteral("dataBits"), c.dataBits},   {QStringLiteral("parity"), c.parity},
            {QStringLiteral("flowControl"), c.flowControl}};
}

QVariant ConnectionBench::storedDisconnectTime() const
{
    return SettingsHandler::readFixedValue(SettingsHandler::DisconnectTimeElement,
                                           QStringLiteral("disconnectTime"))
        .toVariant();
}

int ConnectionBench::closedTcpPort() const
{
    return refusingTcpPort();
}

bool ConnectionBench::linkOpen() const
{
    return MySerialPort::getInstance()->isLinkOpen();
}

int ConnectionBench::linkClosesSeen() const
{
    return m_vehicle ? m_vehicle->linkClosesSeen() : 0;
}

// Counts this process's open descriptors in /proc/self/fd that point at the path's canonical file.
// This works only where /proc exists. A path that does not exist has an empty canonical path, so
// it gives 0.
int ConnectionBench::descriptorsOn(const QString &path) const
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &fd : fds)
        if (!target.isEmpty() && fd.symLinkTarget() == target)
            ++count;
    return count;
}

void ConnectionBench::setAdapterPresent(bool present)
{
    FakeBluetooth::setAdapterPresent(present);
}

void ConnectionBench::setScanDevices(const QStringList &namesAndAddresses, const QString &end)
{
    QList<QBluetoothDeviceInfo> devices;
    // Reads the list as name, address pairs. A trailing unpaired entry is ignored.
    for (int i = 0; i + 1 < namesAndAddresses.size(); i += 2)
        devices.append(FakeBluetooth::device(namesAndAddresses.at(i), namesAndAddresses.at(i + 1)));
    // "error" and "none" pick those scan ends, and any other word means Finished.
    const FakeBluetooth::ScanEnd e = end == QLatin1String("error") ? FakeBluetooth::ScanEnd::Error
                                     : end == QLatin1String("none") ? FakeBluetooth::ScanEnd::Nothing
                                                                    : FakeBluetooth::ScanEnd::Finished;
    FakeBluetooth::setScanScript(devices, e);
}

void ConnectionBench::refuseBluetooth(const QString &address)
{
    FakeBluetooth::setDevicePort(address, refusingTcpPort());
}

void ConnectionBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString ConnectionBench::shotDir() const
{
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}

// Takes the settings file's use lock itself. Only when acquire returns Judge is the lock kept and
// the waits shortened to poll every 20 ms, speak at 100 ms and give up at 300 ms, so the station's
// own wait ends quickly.
bool ConnectionBench::holdLinkSettingsStore()
{
    auto holder = std::make_unique<storefile::UseLock>(SerialPortSettings::fileName());
    if (holder->acquire() != storefile::UseLock::Turn::Judge)
        return false;
    m_storeHolder = std::move(holder);
    storefile::UseLock::Waits brief;
    brief.pollMs = 20;
    brief.sayAfterMs = 100;
    brief.giveUpAfterMs = 300;
    storefile::UseLock::setWaits(brief);
    return true;
}

void ConnectionBench::releaseLinkSettingsStore()
{
    // Drops the lock and restores the default waits.
    m_storeHolder.reset();
    storefile::UseLock::setWaits(storefile::UseLock::Waits());
}
