/*
 * Bench that QML test documents call to drive the ground station against simulated vehicles.
 * Before the engine starts, prepare resets settings so that the connectivity probe, the cloud and
 * every firmware server point at a local port that refuses connections, and it records opened URLs
 * instead of launching a browser. Each start or listen call builds a SimVehicle, which m_vehicle
 * owns, and the one-shot m_next* settings are consumed by startVehicle, so they must be set before
 * that call. The station's MySerialPort link is then opened over TCP or UDP. Queries read back
 * what the vehicle received, and helpers drive heartbeats, radio, battery, parameters and identity
 * answers.
 */
#include "ConfigBench.h"
#include "RefusingPort.h"

#include "ParamConfirmation.h"

#include "CommandSender.h"

#include "VehicleModes.h"

#include "ServerApiConfig.h"
#include "lifetime/BoxScan.h"
#include "QmlSource.h"
#include "SimLogServer.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSize>
#include <QTcpServer>
#include <QUdpSocket>

#include <cmath>
#include <utility>

#include "DispatchTestSupport.h"
#include "FlightNotificationList.h"
#include "FirmwareServers.h"
#include "FlightNotifications.h"
#include "databaseoperations.h"
#include "LinkLifetime.h"
#include "LinkWaitReport.h"
#include "MySerialPort.h"
#include "NetConnectivity.h"
#include "OperationsClock.h"
#include "RPASearchModel.h"
#include "SettingsHandler.h"
#include "SimCommander.h"
#include "SimVehicle.h"
#include "SimVehicleRadio.h"
#include "StyleGlobalConsts.h"
#include "StationQmlSetup.h"

namespace {
// The link's second while a vehicle is silenced: its telemetry timeout (ten
// of them) passes in a fifth of a second.
constexpr int kSilentUnitMs = 20;
} // namespace

ConfigBench::ConfigBench(QObject *parent) : QObject(parent) {}

// Removes the URL handlers that prepare installed, so QDesktopServices keeps no pointer to a
// destroyed bench.
ConfigBench::~ConfigBench()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// Stages the station's QML in the work folder first, then writes fresh settings before any page
// reads them.
void ConfigBench::prepare()
{
    prepareStationQml(m_workDir);
    resetSettings();
    // The system browser is never started: the addresses are recorded.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

// Runs for each new engine. Qt::UniqueConnection keeps repeated calls across documents from
// connecting twice and counting each download or loss double. Both a transmitter loss and a link
// lifetime ending feed the same loss counter.
void ConfigBench::engineStarted()
{
    applyTheme(false);
    RPASearchModel::getInstance()->readJsonData();
    connect(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully, this,
            &ConfigBench::countDownload, Qt::UniqueConnection);
    connect(MySerialPort::getInstance(), &MySerialPort::commLostFromTransmitter, this,
            &ConfigBench::countLoss, Qt::UniqueConnection);
    connect(LinkLifetime::getInstance(), &LinkLifetime::ended, this, &ConfigBench::countLoss,
            Qt::UniqueConnection);
}

void ConfigBench::resetSettings()
{
    SettingsHandler *settings = SettingsHandler::getInstance();
    // The old file is removed first, so the defaults are built from nothing and keep no value left
    // by an earlier document.
    QFile::remove(SettingsHandler::settingsFileName());
    settings->createDefaultGeneralSettingsData();
    // The probe of the setup group: a port nobody listens on, on this machine.
    const quint16 closed = refusingTcpPort();
    settings->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/").arg(closed));
    // The cloud too: the uploads a closed link starts fail here, at once.
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kSchemeKey), QStringLiteral("http"));
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kHostKey), QStringLiteral("127.0.0.1"));
    settings->writeKeyedValue(QString::fromLatin1(ServerApiConfig::kPortKey), int(closed));
    // Makes the cloud configuration take the keys just written rather than the values it held
    // before.
    ServerApiConfig::instance()->resetFromSettings();
    // And the firmware servers: a page that fetches a firmware list on
    // opening fails here, never reaching beyond this machine.
    for (auto server : {FirmwareServers::ArduPilot, FirmwareServers::Px4, FirmwareServers::BoardMaker,
                        FirmwareServers::SoftwareCatalogue}) {
        const FirmwareServers::Keys k = FirmwareServers::keys(server);
        settings->writeKeyedValue(QString::fromLatin1(k.scheme), QStringLiteral("http"));
        settings->writeKeyedValue(QString::fromLatin1(k.host), QStringLiteral("127.0.0.1"));
        settings->writeKeyedValue(QString::fromLatin1(k.port), int(closed));
    }
}

void ConfigBench::setKeyedText(const QString &key, const QString &value)
{
    SettingsHandler::getInstance()->writeKeyedValue(key, value);
}

// Lets a document skip cases that need the parameter files, where those files are absent.
bool ConfigBench::hasTestData() const
{
    return QFile::exists(QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/copter-defaults.param"));
}

// Returns false without touching the link when the parameter file cannot be loaded.
bool ConfigBench::connectToFile(const QString &fileName)
{
    auto sim = std::make_unique<SimVehicle>();
    if (!sim->loadParamFile(QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/") + fileName))
        return false;
    return startAndConnect(std::move(sim));
}

namespace {
// Each entry must be a two-element list [name, value]; any other entry is dropped silently. Every
// value becomes a REAL32 parameter, so [["FOO", 3]] gives FOO = 3.0, while ["BAR"] gives nothing.
QList<SimVehicle::Param> pairsToParams(const QVariantList &nameValuePairs)
{
    QList<SimVehicle::Param> params;
    for (const QVariant &pair : nameValuePairs) {
        const QVariantList p = pair.toList();
        if (p.size() == 2)
            params.append({p.at(0).toString(), p.at(1).toFloat(), MAV_PARAM_TYPE_REAL32});
    }
    return params;
}
} // namespace

bool ConfigBench::connectToParams(const QVariantList &nameValuePairs)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setParameters(pairsToParams(nameValuePairs));
    return startAndConnect(std::move(sim));
}

bool ConfigBench::connectToPx4()
{
    return connectToPx4With({});
}

bool ConfigBench::connectToPx4With(const QVariantList &nameValuePairs)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setPx4(true);
    // The caller's pairs are appended after the PX4 defaults.
    sim->setParameters(SimVehicle::px4Parameters() + pairsToParams(nameValuePairs));
    return startAndConnect(std::move(sim));
}

// Starts a vehicle without opening the station's link and returns its TCP port, or 0 on failure,
// so the document connects by itself.
int ConfigBench::listenWithParams(const QVariantList &nameValuePairs)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setParameters(pairsToParams(nameValuePairs));
    return startVehicle(std::move(sim)) ? int(m_vehicle->tcpPort()) : 0;
}

// With next set, the current link stays open and only the old vehicle is dropped, so the station
// can meet a new vehicle without disconnecting.
int ConfigBench::listenPx4WithParams(const QVariantList &nameValuePairs, bool next)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setPx4(true);
    sim->setParameters(SimVehicle::px4Parameters() + pairsToParams(nameValuePairs));
    return startVehicle(std::move(sim), !next) ? int(m_vehicle->tcpPort()) : 0;
}

int ConfigBench::listenNextWithParams(const QVariantList &nameValuePairs)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setParameters(pairsToParams(nameValuePairs));
    return startVehicle(std::move(sim), false) ? int(m_vehicle->tcpPort()) : 0;
}

// The station's port is left for startVehicle, which binds UDP instead of listening on TCP; the
// vehicle's UDP port is returned, or 0 on failure.
int ConfigBench::listenUdpWithParams(const QVariantList &nameValuePairs, int stationPort, bool next)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setParameters(pairsToParams(nameValuePairs));
    m_nextUdpPeer = quint16(stationPort);
    return startVehicle(std::move(sim), !next) ? int(m_vehicle->udpPort()) : 0;
}

// Loads the file through a throwaway vehicle and returns pairs in the shape pairsToParams takes,
// so a document can edit them and pass them back. Returns an empty list when the file cannot be
// loaded.
QVariantList ConfigBench::paramsOfFile(const QString &fileName) const
{
    SimVehicle sim;
    QVariantList pairs;
    if (!sim.loadParamFile(QStringLiteral(SKYHOLD_TESTDATA_DIR "/params/") + fileName))
        return pairs;
    for (const SimVehicle::Param &p : sim.parameters())
        pairs.append(QVariant(QVariantList {p.name, double(p.value)}));
    return pairs;
}

// Binds an ephemeral local port only to learn its number; the socket closes on return. Returns 0
// when the bind fails.
int ConfigBench::freeUdpPort() const
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.localPort();
}

// Turns the running vehicle into another one without a new link: it takes the pending banner and
// drone id as startVehicle would, and gets a new uid. Without a commander the pending drone id is
// simply cleared. The download count restarts for the new identity.
void ConfigBench::swapVehicleTo(const QVariantList &nameValuePairs)
{
    if (!m_vehicle)
        return;
    m_vehicle->setParameters(pairsToParams(nameValuePairs));
    // Every banner line with a known firmware kind sets the type, so the last such line wins.
    for (const QString &line : qAsConst(m_nextBanner)) {
        const VehicleModes::Kind kind = VehicleModes::kindOfBanner(line);
        if (kind != VehicleModes::Kind::Unknown)
            m_vehicle->setVehicleType(uint8_t(VehicleModes::mavTypeOf(kind)));
    }
    m_vehicle->setBanner(m_nextBanner);
    m_nextBanner.clear();
    if (m_commander && !m_nextDroneId.isEmpty())
        m_commander->setDroneId(m_nextDroneId.toLatin1());
    m_nextDroneId.clear();
    // Another machine: it names another uid.
    m_vehicle->setUid(m_vehicle->uid() + 1);
    m_downloads = 0;
}

// The station's interface 1 is pointed at the vehicle's TCP listener on this machine before the
// port is opened.
bool ConfigBench::startAndConnect(std::unique_ptr<SimVehicle> sim)
{
    if (!startVehicle(std::move(sim)))
        return false;
    MySerialPort *link = MySerialPort::getInstance();
    link->setInterFace(1);
    link->setHostAddr(QStringLiteral("127.0.0.1"));
    link->setHostPort(m_vehicle->tcpPort());
    link->openSerialPort();
    return true;
}

// closeLink closes the station's port first. Without it, only the old vehicle and its commander
// are dropped, and the link stays open. The pending banner, drone id, hold, stall, log and UDP
// settings are consumed even if binding fails later; in that case false is returned, the new
// vehicle is destroyed and m_vehicle is left empty.
bool ConfigBench::startVehicle(std::unique_ptr<SimVehicle> sim, bool closeLink)
{
    if (closeLink) {
        disconnectVehicle();
    } else {
        // The commander's parent is the vehicle, so it is destroyed with it; clearing the pointer
        // first keeps it from dangling.
        m_commander = nullptr; // the vehicle's own
        m_vehicle.reset();
    }
    sim->setParamPacing(20, 2);
    // The pages' frames are compared with nothing between them; the question
    // of who the vehicle is comes whenever its steady timer says (the
    // identity suites record it themselves).
    sim->setRecordsIdentityQuestions(false);
    // Its heartbeat names the kind its banner's firmware flies, as a real
    // autopilot's does.
    for (const QString &line : qAsConst(m_nextBanner)) {
        const VehicleModes::Kind kind = VehicleModes::kindOfBanner(line);
        if (kind != VehicleModes::Kind::Unknown)
            sim->setVehicleType(uint8_t(VehicleModes::mavTypeOf(kind)));
    }
    sim->setBanner(m_nextBanner);
    m_nextBanner.clear();
    // The hold flag is cleared here whatever follows; it matters only when a drone id is pending.
    const bool holdDroneId = m_holdDroneId;
    m_holdDroneId = false;
    if (!m_nextDroneId.isEmpty()) {
        m_commander = new SimCommander(sim.get(), 1, 1, sim.get());
        m_commander->setDroneId(m_nextDroneId.toLatin1());
        // When a hold was asked for, the commander starts silent and is lifted only by
        // sendDroneId.
        m_commander->setSilent(0, holdDroneId);
        m_nextDroneId.clear();
    }
    // A stall of n, where -1 means none, replaces the list answer: only the first n parameters are
    // sent, each claiming the full count. Single reads are swallowed as well. With 10 parameters
    // and n = 3, indexes 0 to 2 arrive with count 10, and the list can never be completed.
    if (m_nextStall >= 0) {
        const QList<SimVehicle::Param> params = sim->parameters();
        SimVehicle *vehicle = sim.get();
        const int sent = m_nextStall;
        sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [vehicle, params, sent](const mavlink_message_t &) {
            for (int i = 0; i < sent && i < params.size(); ++i) {
                mavlink_param_value_t v {};
                const QByteArray name = params.at(i).name.toLatin1();
                // param_id holds 16 chars with no room for a terminator; v is zeroed, so shorter
                // names still end in NUL.
                memcpy(v.param_id, name.constData(), size_t(qMin(name.size(), 16)));
                v.param_value = params.at(i).value;
                v.param_type = MAV_PARAM_TYPE_REAL32;
                v.param_count = uint16_t(params.size());
                v.param_index = uint16_t(i);
                SIM_SEND(*vehicle, PARAM_VALUE, v);
            }
            return true;
        });
        sim->setHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, [](const mavlink_message_t &) { return true; });
        m_nextStall = -1;
    }
    // Log i is 4000 + 1000·i bytes of one letter, with stamps an hour apart; three logs give 4000,
    // 5000 and 6000 bytes.
    if (m_nextLogs > 0) {
        QList<SimLogServer::Log> logs;
        for (int i = 0; i < m_nextLogs; ++i)
            logs.append({QByteArray(4000 + 1000 * i, char('a' + i % 26)), 1765800000u + quint32(3600 * i)});
        sim->logs()->setLogs(logs);
        m_nextLogs = 0;
    }
    const quint16 udpPeer = m_nextUdpPeer;
    m_nextUdpPeer = 0;
    // A pending station port means UDP: the vehicle binds locally and sends to that port.
    // Otherwise it listens on TCP.
    if (udpPeer != 0) {
        if (!sim->bindUdp(QHostAddress::LocalHost))
            return false;
        sim->setUdpPeer(QHostAddress::LocalHost, udpPeer);
    } else if (!sim->listenTcp()) {
        return false;
    }
    sim->startHeartbeats(1000);
    m_vehicle = std::move(sim);
    // Downloads are counted from zero for each new vehicle.
    m_downloads = 0;
    return true;
}

// Rereads the flight logs first, then lists each row as "droneId|text".
QStringList ConfigBench::notificationRows() const
{
    FlightNotifications::instance()->readFlightLogs();
    const FlightNotificationList *list = FlightNotificationList::instance();
    QStringList rows;
    for (int i = 0; i < list->rowCount(); ++i) {
        const QModelIndex at = list->index(i);
        rows << list->data(at, FlightNotificationList::DroneIdRole).toString() + QLatin1Char('|')
                    + list->data(at, FlightNotificationList::TextRole).toString();
    }
    return rows;
}

// Opens the database if needed and returns "time|text" rows in insertion order. A row matches when
// it equals the text exactly, or when it begins with the text followed by " (". The result is
// empty when the database cannot be opened, and a single "query failed" row when the query fails.
QStringList ConfigBench::storedRowsOf(const QString &text) const
{
    QStringList rows;
    databaseoperations *store = databaseoperations::instance();
    if (!store->isOpen() && !store->openDatabase())
        return rows;
    QSqlQuery q(store->database());
    q.prepare(QStringLiteral("SELECT logArrivalTime, flightTextLogs FROM FlightLogs "
                             "WHERE flightTextLogs = :text OR flightTextLogs LIKE :folded ORDER BY rowid"));
    q.bindValue(QStringLiteral(":text"), text);
    q.bindValue(QStringLiteral(":folded"), text + QStringLiteral(" (%"));
    if (!q.exec())
        return {QStringLiteral("query failed: ") + q.lastError().text()};
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return rows;
}

// An empty stamp restores the station's own clock; any other value pins the clock to that time,
// read in the format yyyy-MM-dd hh:mm:ss.
void ConfigBench::setStationClock(const QString &stamp)
{
    if (stamp.isEmpty()) {
        OperationsClock::setSource({});
        return;
    }
    const QDateTime at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    OperationsClock::setSource([at] { return at; });
}

// A loss of 1.0 drops every PARAM_VALUE; 0.0 restores them all.
void ConfigBench::loseParamValues(bool lost)
{
    if (m_vehicle)
        m_vehicle->setRandomLoss(MAVLINK_MSG_ID_PARAM_VALUE, lost ? 1.0 : 0.0);
}

void ConfigBench::clampParam(const QString &name, double min, double max)
{
    if (m_vehicle)
        m_vehicle->setClamp(name, float(min), float(max));
}

void ConfigBench::setVehicleMode(int mode)
{
    if (m_vehicle)
        m_vehicle->setCustomMode(uint32_t(mode));
}

// Only the armed flag changes; every other base-mode bit is kept.
void ConfigBench::setVehicleArmed(bool armed)
{
    if (!m_vehicle)
        return;
    const uint8_t others = m_vehicle->baseMode() & ~uint8_t(MAV_MODE_FLAG_SAFETY_ARMED);
    m_vehicle->setBaseMode(armed ? uint8_t(others | MAV_MODE_FLAG_SAFETY_ARMED) : others);
}

void ConfigBench::sendDroneId()
{
    if (!m_commander)
        return;
    m_commander->sendDroneId();
    // From then on it answers the question too, as a vehicle does.
    m_commander->setSilent(0, false);
}

void ConfigBench::silenceWord(int word)
{
    if (m_commander)
        m_commander->setSilent(uint16_t(word), true);
}

// Counts the COMMANDER_COMMAND frames the vehicle received whose decoded word equals word; each
// match adds 1.
int ConfigBench::commanderCommands(int word) const
{
    int n = 0;
    if (!m_vehicle)
        return n;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_COMMANDER_COMMAND))
        n += SimCommander::decode(r.msg).word == word;
    return n;
}

QString ConfigBench::linkReport() const
{
    return waitreport::linkState(m_vehicle.get()) + QStringLiteral("; downloads counted %1").arg(m_downloads);
}

bool ConfigBench::vehicleHeard() const
{
    return MySerialPort::getInstance()->vehicleHeard();
}

void ConfigBench::pullLink()
{
    if (m_vehicle)
        m_vehicle->closePeer();
}

// The station's time unit shrinks to 20 ms, so a timeout of ten units passes in 200 ms. A last
// heartbeat first makes that timeout run from now. The vehicle still hears and answers the
// station.
void ConfigBench::silenceVehicle()
{
    if (!m_vehicle)
        return;
    MySerialPort::getInstance()->setTimeUnitMs(kSilentUnitMs);
    // The timeout runs from the last heartbeat, with the new second.
    m_vehicle->sendHeartbeat();
    m_vehicle->stopHeartbeats();
}

// Unlike silenceVehicle, the station's time unit is left as it is.
void ConfigBench::stopHeartbeats()
{
    if (!m_vehicle)
        return;
    // One last heartbeat, so that the station's wait for the next one runs
    // whatever the heartbeat timer's phase.
    m_vehicle->sendHeartbeat();
    m_vehicle->stopHeartbeats();
    // Nothing more of it heard: a vehicle that still answers the page's
    // requests in its own order is alive, heartbeats or not.
    m_vehicle->setDeaf(true);
}

void ConfigBench::resumeHeartbeats()
{
    if (!m_vehicle)
        return;
    m_vehicle->setDeaf(false);
    m_vehicle->startHeartbeats(1000);
}

// The spy exists before the heartbeats are sent, so none is missed. Returns true once the station
// has reported at least count heartbeats within 5 s, and false without a vehicle.
bool ConfigBench::beat(int count)
{
    if (!m_vehicle)
        return false;
    QSignalSpy heard(MySerialPort::getInstance(), &MySerialPort::heartbeatSignal);
    for (int i = 0; i < count; ++i)
        m_vehicle->sendHeartbeat();
    return QTest::qWaitFor([&] { return heard.count() >= count; }, 5000);
}

// Same link and parameters, but a new uid and a fixed-wing type: to the station this is a
// different machine.
void ConfigBench::swapVehicle()
{
    if (!m_vehicle)
        return;
    // Another machine: it names another uid.
    m_vehicle->setUid(m_vehicle->uid() + 1);
    m_vehicle->setVehicleType(MAV_TYPE_FIXED_WING);
}

void ConfigBench::setIdentityAnswerLagMs(int ms)
{
    if (m_vehicle)
        m_vehicle->setIdentityAnswerLagMs(ms);
}

// Returns true when a COMMAND_LONG asking for AUTOPILOT_VERSION reaches the vehicle within 10 s of
// the station being told to ask now. param1 is a float, so it is rounded before comparison. The
// lambda captures a local by reference, so the connection is cut before returning.
bool ConfigBench::askIdentity()
{
    if (!m_vehicle)
        return false;
    // Identity questions are answered but not recorded by this bench's
    // vehicle: heard as they arrive.
    bool asked = false;
    const QMetaObject::Connection heard =
        connect(m_vehicle.get(), &SimVehicle::messageReceived, this, [&asked](const mavlink_message_t &msg) {
            asked = asked
                    || (msg.msgid == MAVLINK_MSG_ID_COMMAND_LONG
                        && mavlink_msg_command_long_get_command(&msg) == MAV_CMD_REQUEST_MESSAGE
                        && std::lround(mavlink_msg_command_long_get_param1(&msg)) == MAVLINK_MSG_ID_AUTOPILOT_VERSION);
        });
    MySerialPort::getInstance()->identityPace().askNow();
    const bool arrived = QTest::qWaitFor([&] { return asked; }, 10000);
    disconnect(heard);
    return arrived;
}

// Sends SYSTEM_TIME, sets the vehicle's boot time to 500 ms and sends SYSTEM_TIME again, all
// without any request from the station.
void ConfigBench::restartVehicleUnasked()
{
    if (!m_vehicle)
        return;
    m_vehicle->sendSystemTime();
    m_vehicle->setBootTimeMs(500);
    m_vehicle->sendSystemTime();
}

// A vehicle with the given system id and component 1, connected as usual.
bool ConfigBench::connectToOtherSystem(int systemId)
{
    auto sim = std::make_unique<SimVehicle>();
    sim->setIds(uint8_t(systemId), 1);
    return startAndConnect(std::move(sim));
}

void ConfigBench::setStationTimeUnit(int ms)
{
    MySerialPort::getInstance()->setTimeUnitMs(ms);
}

namespace {
QString markName(int mark)
{
    return QStringLiteral("WALK_MARK_%1").arg(mark);
}
} // namespace

// Each call asks for a new parameter name: the first gives WALK_MARK_1 and returns 1. markArrived
// then tells whether that request has reached the vehicle.
int ConfigBench::markLink()
{
    MySerialPort::getInstance()->requestParam(markName(++m_marks));
    return m_marks;
}

bool ConfigBench::markArrived(int mark) const
{
    if (!m_vehicle)
        return false;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ)) {
        mavlink_param_request_read_t read;
        mavlink_msg_param_request_read_decode(&r.msg, &read);
        // The name is measured with qstrnlen, at most 16 chars, because param_id need not be
        // NUL-terminated.
        if (QString::fromLatin1(read.param_id, int(qstrnlen(read.param_id, sizeof(read.param_id)))) == markName(mark))
            return true;
    }
    return false;
}

// Lists, in arrival order, the frames that act on the vehicle, such as "COMMAND_LONG 400:1" or
// "PARAM_SET NAME". Mission, FTP, log and serial frames appear only by id. Every other message is
// left out.
QStringList ConfigBench::actingFrames() const
{
    QStringList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->received()) {
        const mavlink_message_t &msg = r.msg;
        switch (msg.msgid) {
        case MAVLINK_MSG_ID_COMMAND_LONG:
            out << QStringLiteral("COMMAND_LONG %1:%2").arg(mavlink_msg_command_long_get_command(&msg))
                       .arg(double(mavlink_msg_command_long_get_param1(&msg)));
            break;
        case MAVLINK_MSG_ID_COMMAND_INT:
            out << QStringLiteral("COMMAND_INT %1").arg(mavlink_msg_command_int_get_command(&msg));
            break;
        case MAVLINK_MSG_ID_PARAM_SET: {
            mavlink_param_set_t set;
            mavlink_msg_param_set_decode(&msg, &set);
            out << QStringLiteral("PARAM_SET %1")
                       .arg(QString::fromLatin1(set.param_id, int(qstrnlen(set.param_id, sizeof(set.param_id)))));
            break;
        }
        case MAVLINK_MSG_ID_SET_MODE:
            out << QStringLiteral("SET_MODE %1").arg(mavlink_msg_set_mode_get_custom_mode(&msg));
            break;
        case MAVLINK_MSG_ID_COMMANDER_COMMAND:
            out << QStringLiteral("COMMANDER_COMMAND %1").arg(SimCommander::decode(msg).word);
            break;
        case MAVLINK_MSG_ID_MISSION_COUNT:
        case MAVLINK_MSG_ID_MISSION_ITEM_INT:
        case MAVLINK_MSG_ID_MISSION_CLEAR_ALL:
        case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
        case MAVLINK_MSG_ID_LOG_REQUEST_DATA:
        case MAVLINK_MSG_ID_LOG_ERASE:
        case MAVLINK_MSG_ID_SERIAL_CONTROL:
            out << QStringLiteral("MSG %1").arg(msg.msgid);
            break;
        default:
            break;
        }
    }
    return out;
}

// Each file is listed once, on its first matching text, with its path cut after the first slash.
QStringList ConfigBench::qmlFilesWith(const QStringList &texts) const
{
    QStringList out;
    for (const qmlsource::File &file : qmlsource::readTree(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml"))) {
        for (const QString &text : texts) {
            if (file.text.contains(text)) {
                out << file.path.mid(file.path.indexOf(QLatin1Char('/')) + 1);
                break;
            }
        }
    }
    return out;
}

QVariantList ConfigBench::boxesInSource() const
{
    return BoxScan::toList(BoxScan::scan(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml")));
}

QVariantList ConfigBench::combosInSource() const
{
    return BoxScan::toList(BoxScan::scanCombos(QStringLiteral(SKYHOLD_SOURCE_DIR "/qml")));
}

// Breadth-first walk from root. The seen set keeps an object that is both a child and a child item
// from being visited twice. Matching uses inherits on the class name, so subclasses count too.
QVariantList ConfigBench::objectsOf(QObject *root, const QString &className) const
{
    // QObject children and, for items, their child items: a Repeater's
    // rows are the items of its parent but the children of no QObject.
    QVariantList found;
    const QByteArray name = className.toLatin1();
    QSet<QObject *> seen;
    QList<QObject *> next{root};
    while (!next.isEmpty()) {
        QObject *o = next.takeFirst();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (o->inherits(name.constData()))
            found.append(QVariant::fromValue(o));
        next.append(o->children());
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            for (QQuickItem *child : item->childItems())
                next.append(child);
        }
    }
    return found;
}

void ConfigBench::disconnectVehicle()
{
    // Closes the link, then restores the 1000 ms time unit that silenceVehicle may have shortened,
    // then drops the vehicle and its commander.
    MySerialPort::getInstance()->closeSerialPort(0);
    MySerialPort::getInstance()->setTimeUnitMs(1000);
    m_commander = nullptr; // the vehicle's own
    m_vehicle.reset();
}

// Returns each PARAM_SET whose name starts with prefix, as {name, value}; an empty prefix returns
// them all.
QVariantList ConfigBench::paramSets(const QString &prefix) const
{
    QVariantList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
        mavlink_param_set_t set;
        mavlink_msg_param_set_decode(&r.msg, &set);
        const QString name = QString::fromLatin1(set.param_id, int(qstrnlen(set.param_id, sizeof(set.param_id))));
        if (name.startsWith(prefix))
            out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), double(set.param_value)}});
    }
    return out;
}

QStringList ConfigBench::paramReads() const
{
    QStringList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->receivedOf(MAVLINK_MSG_ID_PARAM_REQUEST_READ)) {
        mavlink_param_request_read_t read;
        mavlink_msg_param_request_read_decode(&r.msg, &read);
        // Only reads by name, where the index is -1, are listed; reads by index are left out.
        if (read.param_index < 0)
            out.append(QString::fromLatin1(read.param_id, int(qstrnlen(read.param_id, sizeof(read.param_id)))));
    }
    return out;
}

// NaN, not 0, when there is no vehicle or no such parameter, so a document can tell absent from
// zero.
double ConfigBench::vehicleValue(const QString &name) const
{
    if (!m_vehicle)
        return qQNaN();
    for (const SimVehicle::Param &p : m_vehicle->parameters()) {
        if (p.name == name)
            return double(p.value);
    }
    return qQNaN();
}

void ConfigBench::sendAutopilotVersion(int major, int minor, int patch)
{
    if (!m_vehicle)
        return;
    mavlink_autopilot_version_t v {};
    // The version is packed one byte each, with 255 in the low byte: 4.5.1 gives 0x040501FF.
    v.flight_sw_version = uint32_t(major) << 24 | uint32_t(minor) << 16 | uint32_t(patch) << 8 | 255u;
    // The same vehicle, naming itself as it always does: another uid is
    // another vehicle.
    v.uid = m_vehicle->uid();
    SIM_SEND(*m_vehicle, AUTOPILOT_VERSION, v);
}

void ConfigBench::setVehicleValue(const QString &name, double value)
{
    if (m_vehicle)
        m_vehicle->putParameter(name, float(value), MAV_PARAM_TYPE_REAL32);
}

bool ConfigBench::reportVehicleValue(const QString &name, double value)
{
    return dispatchtest::reportVehicleValue(m_vehicle.get(), name, value, 5000);
}

void ConfigBench::ignoreWrites()
{
    // PARAM_SET frames are consumed with no echo, so the station's write confirmations wait until
    // they time out.
    if (m_vehicle)
        m_vehicle->setHandler(MAVLINK_MSG_ID_PARAM_SET, [](const mavlink_message_t &) { return true; });
}

void ConfigBench::setEchoWaitMs(int ms)
{
    ParamConfirmation::setDefaultTimeouts({ms});
}

void ConfigBench::sendStatusText(const QString &text)
{
    if (m_vehicle)
        m_vehicle->sendStatusText(text, MAV_SEVERITY_WARNING);
}

bool ConfigBench::sendChannels(const QVariantList &pwm)
{
    return dispatchtest::sendRcChannels(m_vehicle.get(), pwm, 5000);
}

void ConfigBench::playRadioSweep(int channels)
{
    if (!m_vehicle)
        return;
    // The radio's parent is the vehicle, so it stops and is freed with it.
    auto *radio = new SimRadio(m_vehicle.get()); // goes with the vehicle
    radio->setChannelCount(uint8_t(channels));
    radio->setScript(SimRadio::sweepBetweenTicks(channels, 1000));
    radio->play(100);
}

void ConfigBench::playRadioAt(const QVariantList &pwm)
{
    if (!m_vehicle)
        return;
    auto *radio = new SimRadio(m_vehicle.get()); // goes with the vehicle
    SimRadio::Frame still;
    // Channels not given stay 0, and any value past kChannels is dropped.
    still.pwm.fill(0, SimRadio::kChannels);
    for (int i = 0; i < pwm.size() && i < SimRadio::kChannels; ++i)
        still.pwm[i] = uint16_t(pwm.at(i).toInt());
    radio->setChannelCount(uint8_t(pwm.size()));
    radio->setScript({still});
    radio->play(100);
}

// Remaining charge, current and voltage go out in SYS_STATUS; BATTERY_STATUS repeats remaining
// charge and current, with every cell set to UINT16_MAX, MAVLink's value for an unknown cell
// voltage.
void ConfigBench::sendBattery(int remaining, int millivolts, int centiamperes)
{
    if (!m_vehicle)
        return;
    mavlink_sys_status_t status {};
    status.voltage_battery = uint16_t(millivolts);
    status.current_battery = int16_t(centiamperes);
    status.battery_remaining = int8_t(remaining);
    SIM_SEND(*m_vehicle, SYS_STATUS, status);
    mavlink_battery_status_t battery {};
    battery.current_battery = int16_t(centiamperes);
    battery.battery_remaining = int8_t(remaining);
    for (uint16_t &cell : battery.voltages)
        cell = UINT16_MAX;
    SIM_SEND(*m_vehicle, BATTERY_STATUS, battery);
}

QString ConfigBench::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void ConfigBench::writeSearchHistory(const QString &json)
{
    QFile f(RPASearchModel::historyFileName());
    // Truncates any earlier history; if the file cannot be opened, nothing is written.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(json.toUtf8());
}

QString ConfigBench::readSearchHistory() const
{
    QFile f(RPASearchModel::historyFileName());
    // An empty string when the file is missing or cannot be read.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void ConfigBench::removeSearchHistory()
{
    QFile::remove(RPASearchModel::historyFileName());
}

namespace {

// Script errors collected by keepScriptErrors; s_nextHandler is the handler that was installed
// before it, which still gets every message.
QStringList s_scriptErrors;
QtMessageHandler s_nextHandler = nullptr;

// Every message still goes where it went; a script error is also kept.
void keepScriptErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Matches TypeError or ReferenceError as whole words anywhere in the message.
    static const QRegularExpression kScriptError(QStringLiteral("\\b(TypeError|ReferenceError)\\b"));
    if (kScriptError.match(message).hasMatch())
        s_scriptErrors.append(message);
    if (s_nextHandler)
        s_nextHandler(type, context, message);
}

} // namespace

void ConfigBench::showOutcomeEnd(const QString &text)
{
    CommandSender::instance()->showStationRefusal(text);
}

QStringList ConfigBench::takeScriptErrors()
{
    // The handler is installed on the first call only, so errors logged before that call are never
    // kept. Each call returns what came since the previous one and clears the list, so the first
    // call returns empty.
    static const bool installed = [] {
        s_nextHandler = qInstallMessageHandler(keepScriptErrors);
        return true;
    }();
    Q_UNUSED(installed);
    return std::exchange(s_scriptErrors, QStringList());
}

void ConfigBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

void ConfigBench::setScreenSize(int width, int height)
{
    // A width or height of zero or less clears the override.
    StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height) : QSize());
}

// Reads the README section under "## What the station does not do yet", up to the next "## "
// heading or the end, and returns each backticked .qml path in it. For example, `setup/Foo.qml`
// gives "setup/Foo.qml". The result is empty when there is no README or no such section.
QStringList ConfigBench::pagesNotBuilt() const
{
    QFile readme(QStringLiteral(SKYHOLD_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const int start = text.indexOf(QStringLiteral("## What the station does not do yet"));
    if (start < 0)
        return {};
    const int end = text.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    QStringList pages;
    static const QRegularExpression kPage(QStringLiteral("`([A-Za-z0-9_/]+\\.qml)`"));
    auto it = kPage.globalMatch(section);
    while (it.hasNext())
        pages.append(it.next().captured(1));
    return pages;
}

void ConfigBench::shoot(QObject *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("SKYHOLD_SHOT_DIR");
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    // Screenshots are taken only when SKYHOLD_SHOT_DIR is set and the object is a QQuickWindow;
    // otherwise nothing happens.
    if (dir.isEmpty() || !quickWindow)
        return;
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!quickWindow->grabWindow().save(file))
        qWarning() << "Could not save" << file;
}

void ConfigBench::giveStalledOnboardLog()
{
    if (!m_vehicle)
        return;
    // One 90000-byte log with every data frame lost, so a download of it starts but never
    // completes.
    m_vehicle->logs()->setLogs({{QByteArray(90000, 'x'), 0}});
    m_vehicle->logs()->setRandomLoss(1.0);
}

void ConfigBench::forgetDroneFiles(const QString &droneId)
{
    // Paths are relative to the current folder, the one the station writes these files in.
    QFile::remove(QStringLiteral("TrackingFiles/%1_DroneParam.json").arg(droneId));
    QFile::remove(QStringLiteral("DroneLogs/%1.json").arg(droneId));
}
