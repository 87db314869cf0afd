/*
 * Gives the fly view and flight-mode Qt Quick suites one QML-reachable object that prepares the
 * station and drives a simulated vehicle over TCP. prepare() must run before any vehicle connects:
 * it writes the link mask, the command offset and a probe URL into the settings, and routes speech
 * into a recorder whose texts land in m_said. connectVehicle() and connectPx4Vehicle() replace the
 * single SimVehicle held in m_vehicle. Most other methods steer that vehicle or read what it
 * received, and do nothing or return a fallback when none is connected. Waits run the event loop
 * in short steps, bounded by kWait.
 */
#include "FlyBench.h"
#include "RefusingPort.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "AdvanceSetting.h"
#include "AudioModule.h"
#include "DispatchTestSupport.h"
#include "FlightNotifications.h"
#include "IdentityPace.h"
#include "../StoredNotifications.h"
#include "LinkConstants.h"
#include "LocalStrings.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "NetConnectivity.h"
#include "OperationsClock.h"
#include "SettingsHandler.h"
#include "SimVehicle.h"
#include "StationQmlSetup.h"
#include "UIUpdater.h"
#include "VehicleTypeManager.h"

namespace {
// An unset variable gives 0, so a run without these variables uses no mask and no offset.
int envInt(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : 0;
}

// The bound, in milliseconds, of every wait in this file: 10 s.
constexpr int kWait = 10000;

// Reports that it is never speaking and appends each text to the bench's list. It keeps only a
// pointer, so the list stays the bench's own.
class Recorder : public SpeechOutput
{
public:
    explicit Recorder(QStringList *said) : m_said(said) {}
    bool isSpeaking() const override { return false; }
    void say(const QString &text) override { m_said->append(text); }

private:
    QStringList *m_said;
};
} // namespace

// The timer beats only while a vehicle is connected; with none, each timeout does nothing.
FlyBench::FlyBench(QObject *parent) : QObject(parent), m_said(new QStringList)
{
    connect(&m_beat, &QTimer::timeout, this, [this] {
        if (m_vehicle)
            m_vehicle->sendHeartbeat();
    });
}

FlyBench::~FlyBench()
{
    delete m_said;
}

// QSettings::setPath and the organization name are set before QSettings() is made, so the
// enabled-audio flag lands in the bench's temporary folder.
void FlyBench::prepare()
{
    prepareStationQml(m_workDir);
    SettingsHandler *settings = SettingsHandler::getInstance();
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kLinkByteMaskKey),
                              envInt("SKYHOLD_TEST_LINK_MASK"));
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kCommandOffsetKey), commandOffset());
    // A loopback URL on the port that refusingTcpPort() gives, so the connectivity probe never
    // leaves the machine.
    settings->writeKeyedValue(QString::fromLatin1(NetConnectivity::kProbeUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/").arg(refusingTcpPort()));
    // As the station's start does: the parameter documentation, whose value
    // lists say which choices the vehicle's firmware still offers.
    AdvanceSetting::registerMetaDataFile(QStringLiteral(SKYHOLD_BINARY_DIR));
    // Commands compared one by one here: the identity question before each
    // action is the identity walk's to check.
    MySerialPort::getInstance()->setProvesBeforeActing(false);
    // Kept so that setSilenceMs(0) can restore the station's own gap after a case has changed it.
    m_stationGapMs = MySerialPort::getInstance()->vehicle().timings().heartbeatGapMs;
    // Announcements on, into a recorder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("SkyholdFlyViewTest"));
    QSettings().setValue(QStringLiteral("AudioModule/isEnabled"), true);
    AudioModule::getInstance()->setSpeechOutput(new Recorder(m_said));
}

int FlyBench::commandOffset() const
{
    return envInt("SKYHOLD_TEST_COMMAND_OFFSET");
}

namespace {
// Every value goes out as REAL32, whatever its kind. For example {"FRAME_CLASS": 1} becomes
// ("FRAME_CLASS", 1.0f). QVariantMap iterates in key order.
QList<SimVehicle::Param> paramList(const QVariantMap &params)
{
    QList<SimVehicle::Param> list;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        list.append({it.key(), it.value().toFloat(), MAV_PARAM_TYPE_REAL32});
    return list;
}
} // namespace

bool FlyBench::connectVehicle(const QVariantMap &params)
{
    // Closing first means at most one simulated vehicle and one link exist at a time.
    disconnectVehicle();
    m_vehicle.reset(dispatchtest::connectToVehicle(nullptr, paramList(params), kWait));
    if (m_vehicle) { // frames compared one by one; identity is its own suites'
        m_vehicle->setRecordsIdentityQuestions(false);
        dispatchtest::letVehicleSayWhoItIs(kWait);
    }
    // False when connectToVehicle gave no vehicle within kWait.
    return m_vehicle != nullptr;
}

bool FlyBench::connectPx4Vehicle(const QVariantMap &params)
{
    disconnectVehicle();
    m_vehicle.reset(dispatchtest::connectToVehicle(nullptr, paramList(params), kWait,
                                                   [](SimVehicle *sim) { sim->setPx4(true); }));
    if (m_vehicle) { // frames compared one by one; identity is its own suites'
        m_vehicle->setRecordsIdentityQuestions(false);
        dispatchtest::letVehicleSayWhoItIs(kWait);
    }
    return m_vehicle != nullptr;
}

bool FlyBench::reportVehicleValue(const QString &name, double value)
{
    return dispatchtest::reportVehicleValue(m_vehicle.get(), name, value, kWait);
}

void FlyBench::disconnectVehicle()
{
    if (MySerialPort::getInstance()->isSerialPortOpen())
        MySerialPort::getInstance()->closeSerialPort(0);
    m_vehicle.reset();
}

// The spies are made before commDataLost() so that signals emitted during that call are caught.
// Returns an empty string on the expected verdict, otherwise a report of the state.
QString FlyBench::returnAfterTelemetryLoss(bool same)
{
    if (!m_vehicle)
        return QStringLiteral("no vehicle");
    MySerialPort *link = MySerialPort::getInstance();
    QSignalSpy lost(link, &MySerialPort::commLostFromTransmitter);
    QSignalSpy resumed(link, &MySerialPort::vehicleResumed);
    QSignalSpy notResumed(link, &MySerialPort::vehicleNotResumed);
    link->commDataLost();
    if (lost.isEmpty())
        return QStringLiteral("the telemetry loss was not said");
    if (!same)
        m_vehicle->setUid(m_vehicle->uid() + 1000);
    m_vehicle->sendHeartbeat();
    // The vehicle back says who it is when asked; its clock shows in its
    // time-stamped messages. The station's own verdict (the same vehicle
    // resumed, or not) ends the wait: a count of polls would judge a loaded
    // machine's slow answer as another vehicle.
    QElapsedTimer waited;
    waited.start();
    // Sends SYSTEM_TIME every 20 ms until the station gives a verdict either way or 10 s pass.
    while (resumed.isEmpty() && notResumed.isEmpty() && waited.elapsed() < kWait) {
        m_vehicle->sendSystemTime();
        QTest::qWait(20);
    }
    const Vehicle &vehicle = link->vehicle();
    const QString state = QStringLiteral("after %1 ms: resumed %2, not resumed %3, link open %4, heard %5, "
                                         "identifying %6, uid %7, clock heard %8, "
                                         "identity requests got %9")
                              .arg(waited.elapsed())
                              .arg(resumed.count())
                              .arg(notResumed.count())
                              .arg(link->isSerialPortOpen())
                              .arg(link->vehicleHeard())
                              .arg(link->vehicleIdentifying())
                              .arg(vehicle.uid())
                              .arg(vehicle.bootTimeHeard())
                              .arg(m_vehicle->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG).size());
    if (resumed.isEmpty() && notResumed.isEmpty())
        return QStringLiteral("no verdict on the vehicle back ") + state;
    // A verdict that contradicts `same`. For example, with same = true and no resumed signal, this
    // is true != false, and the report says "another".
    if (same != !resumed.isEmpty())
        return QStringLiteral("the vehicle back was judged %1 ").arg(same ? "another" : "the same") + state;
    return QString();
}

void FlyBench::sendHeartbeat(int baseMode, int customMode)
{
    if (!m_vehicle)
        return;
    // The casts keep only the low bits: baseMode 257 is sent as 1.
    m_vehicle->setBaseMode(static_cast<uint8_t>(baseMode));
    m_vehicle->setCustomMode(static_cast<uint32_t>(customMode));
    m_vehicle->sendHeartbeat();
}

int FlyBench::vehicleCustomMode() const
{
    // -1 stands for no vehicle.
    return m_vehicle ? int(m_vehicle->customMode()) : -1;
}

void FlyBench::setCommandResult(int result)
{
    if (m_vehicle)
        m_vehicle->setCommandResult(uint8_t(result));
}

void FlyBench::refuseArming(const QString &reason, bool reasonAfterAnswer, int reasonComponent)
{
    if (m_vehicle)
        m_vehicle->setArmRefusal(reason, reasonAfterAnswer, uint8_t(reasonComponent));
}

void FlyBench::ignoreWrites()
{
    if (m_vehicle)
        m_vehicle->setHandler(MAVLINK_MSG_ID_PARAM_SET, [](const mavlink_message_t &) { return true; });
}

void FlyBench::setEchoWaitMs(int ms)
{
    // Only pages made after this call use the new timeout.
    ParamConfirmation::setDefaultTimeouts({ms});
}

void FlyBench::setModeWaitMs(int ms)
{
    MySerialPort::getInstance()->effectWatch().setShowWithinMs(ms);
}

void FlyBench::ignoreModeChanges(bool on)
{
    if (!m_vehicle)
        return;
    // An empty Handler returns SET_MODE to the vehicle's own handling.
    m_vehicle->setHandler(MAVLINK_MSG_ID_SET_MODE,
                          on ? SimVehicle::Handler([](const mavlink_message_t &) { return true; })
                             : SimVehicle::Handler());
}

void FlyBench::keepModeOnSetMode(bool on)
{
    if (m_vehicle)
        m_vehicle->setKeepsModeOnSetMode(on);
}

void FlyBench::beatEvery(int ms)
{
    // Zero or a negative value stops the automatic beat.
    if (ms > 0)
        m_beat.start(ms);
    else
        m_beat.stop();
}

void FlyBench::setSilenceMs(int ms)
{
    Vehicle &vehicle = MySerialPort::getInstance()->vehicle();
    Vehicle::Timings t = vehicle.timings();
    // Zero or a negative value restores the gap captured in prepare().
    t.heartbeatGapMs = ms > 0 ? ms : m_stationGapMs;
    vehicle.setTimings(t);
}

bool FlyBench::shareSystemId(bool on)
{
    if (!m_vehicle)
        return false;
    MySerialPort *link = MySerialPort::getInstance();
    // Asked at a quick pace, so that the answers tell when one is left.
    IdentityPace::Timings quick;
    // A short pace makes the station re-ask often, so a verdict comes well within the 30 s loop
    // below.
    quick.minIntervalMs = 20;
    quick.doubtRetryMs = 100;
    quick.unknownFirstMs = 100;
    quick.steadyMs = 800;
    link->identityPace().setTimings(quick);
    // Booted ten minutes apart: two clocks on one id.
    if (on)
        m_vehicle->setSecondVehicle(true, m_vehicle->bootTimeMs() + 600000);
    else
        m_vehicle->setSecondVehicle(false);
    QElapsedTimer waited;
    waited.start();
    bool judged = false;
    // Keeps sending time and heartbeat every 50 ms until the station judges the id shared (on), or
    // judges it unshared, confirmed and no longer identifying (off).
    while (!judged && waited.elapsed() < 3 * kWait) {
        m_vehicle->sendSystemTime();
        m_vehicle->sendHeartbeat();
        QTest::qWait(50);
        judged = on ? link->vehicle().sharedSystemId()
                    : !link->vehicle().sharedSystemId() && link->vehicle().confirmed()
                          && !link->vehicleIdentifying();
    }
    // The default pace is restored whether or not a verdict came.
    link->identityPace().setTimings(IdentityPace::Timings());
    return judged;
}

bool FlyBench::vehicleArmed() const
{
    return m_vehicle && m_vehicle->armed();
}

bool FlyBench::sendChannels(const QVariantList &pwm)
{
    return dispatchtest::sendRcChannels(m_vehicle.get(), pwm, kWait);
}

void FlyBench::setVehicleType(const QString &type)
{
    // With no vehicle, only the station's chosen type changes; nothing is waited for.
    if (!m_vehicle) {
        VehicleTypeManager::instance()->setCurrentVehicleType(type);
        return;
    }
    // The vehicle's heartbeat names its kind as well: a plane's firmware
    // says fixed wing. Another kind on the link comes only with a restart:
    // the station reads the vehicle anew, and the page is walked once it has.
    const bool plane = type == QLatin1String("Plane") || type == QLatin1String("QuadPlane");
    const uint8_t mavType = plane ? MAV_TYPE_FIXED_WING : MAV_TYPE_QUADROTOR;
    // Only a changed MAV type restarts the station's reading, so only then does the loop wait for
    // the download and identification.
    const bool restarts = m_vehicle->vehicleType() != mavType;
    // The spy is made before the heartbeat so a quick download is not missed.
    QSignalSpy downloaded(MySerialPort::getInstance(), &MySerialPort::paramDownloadSuccessfully);
    m_vehicle->setVehicleType(mavType);
    m_vehicle->sendHeartbeat();
    QElapsedTimer t;
    t.start();
    while (restarts && (downloaded.isEmpty() || MySerialPort::getInstance()->vehicleIdentifying())
           && t.elapsed() < kWait)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    VehicleTypeManager::instance()->setCurrentVehicleType(type);
    const VehicleModes::Kind kind = plane ? VehicleModes::Kind::Plane : VehicleModes::Kind::Copter;
    // t is shared with the loop above, so both waits together stay within one 10 s bound.
    while (UIUpdater::getInstance()->vehicleKind() != kind && t.elapsed() < kWait)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool FlyBench::moveVehicle(double lat, double lon, int relativeAltMm)
{
    if (!m_vehicle)
        return false;
    m_vehicle->setPosition(lat, lon, 500000 + relativeAltMm, relativeAltMm);
    m_vehicle->sendPosition();
    // GLOBAL_POSITION_INT comes last; the figures' own reads never change
    // what the station holds.
    const double wantedLat = std::lround(lat * 1e7) * 1e-7;
    UIUpdater *ui = UIUpdater::getInstance();
    QElapsedTimer t;
    t.start();
    // Returns only once both the latitude and the relative altitude shown match; after 10 s it
    // returns false.
    while (std::fabs(ui->getGPSLatitudeValue() - wantedLat) > 1e-9
           || ui->getRelativeAltitudeValue() != relativeAltMm) {
        if (t.elapsed() > kWait)
            return false;
        QTest::qWait(5);
    }
    return true;
}

void FlyBench::holdClock()
{
    m_clock = QDateTime::currentDateTime();
    // The source reads m_clock on each call, so advanceClock() moves what the station sees without
    // setting the source again.
    OperationsClock::setSource([this] { return m_clock; });
}

void FlyBench::advanceClock(int seconds)
{
    m_clock = m_clock.addSecs(seconds);
}

void FlyBench::releaseClock()
{
    // An empty function gives the clock back to the system.
    OperationsClock::setSource({});
}

void FlyBench::setDistanceUnit(const QString &unit)
{
    writeDistanceUnit(unit);
    // Writing alone changes nothing shown until the general settings are read again.
    SettingsHandler::getInstance()->readGeneralSettingsData();
}

void FlyBench::writeDistanceUnit(const QString &unit)
{
    QJsonArray array = SettingsHandler::readSettingsArray();
    // An empty file gets one object, so there is an element to read and replace.
    if (array.isEmpty())
        array.append(QJsonObject());
    QJsonObject general = array.at(SettingsHandler::GeneralSettingsElement).toObject();
    QJsonObject units = general.value(QStringLiteral("generalSettings")).toObject();
    // Only "Distance" is replaced; the other keys of generalSettings are kept.
    units.insert(QStringLiteral("Distance"), unit);
    general.insert(QStringLiteral("generalSettings"), units);
    array.replace(SettingsHandler::GeneralSettingsElement, general);
    SettingsHandler::writeSettingsArray(array);
}

QVariantList FlyBench::received() const
{
    QVariantList out;
    if (!m_vehicle)
        return out;
    for (const SimVehicle::Received &r : m_vehicle->received()) {
        const mavlink_message_t &m = r.msg;
        QVariantMap row {{QStringLiteral("msgId"), int(m.msgid)}};
        // The row is built before this check, but a heartbeat is never appended.
        if (m.msgid == MAVLINK_MSG_ID_HEARTBEAT)
            continue;
        if (m.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
            mavlink_command_long_t c;
            mavlink_msg_command_long_decode(&m, &c);
            // The run's offset is subtracted so that rows compare against plain command numbers.
            // For example, with offset 100 a wire command of 500 gives 400.
            row[QStringLiteral("command")] = int(c.command) - commandOffset();
            row[QStringLiteral("param1")] = c.param1;
        } else if (m.msgid == MAVLINK_MSG_ID_SET_MODE) {
            mavlink_set_mode_t s;
            mavlink_msg_set_mode_decode(&m, &s);
            row[QStringLiteral("customMode")] = int(s.custom_mode);
            row[QStringLiteral("baseMode")] = int(s.base_mode);
        } else if (m.msgid == MAVLINK_MSG_ID_PARAM_SET) {
            mavlink_param_set_t p;
            mavlink_msg_param_set_decode(&m, &p);
            // param_id fills 16 bytes with no terminator when the name is 16 characters long;
            // strnlen keeps the read within those bytes.
            row[QStringLiteral("name")] = QString::fromLatin1(p.param_id, int(strnlen(p.param_id, 16)));
            row[QStringLiteral("value")] = p.param_value;
        }
        out.append(row);
    }
    return out;
}

void FlyBench::clearReceived()
{
    if (m_vehicle)
        m_vehicle->clearReceived();
}

bool FlyBench::drain()
{
    return dispatchtest::drain(m_vehicle.get(), kWait);
}

QStringList FlyBench::said() const
{
    // A copy, so later speech does not change a list QML already holds.
    return *m_said;
}

void FlyBench::clearSaid()
{
    m_said->clear();
}

QStringList FlyBench::notifications(const QString &kind) const
{
    return storedEvents(kind);
}

void FlyBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString FlyBench::shotDir() const
{
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}

QString FlyBench::linkReport() const
{
    // Given the vehicle pointer even when it is null, so a report can still be made with no
    // vehicle.
    return waitreport::linkState(m_vehicle.get());
}
