/*
 * Drives a simulated vehicle for the parameter page's QML tests and reports what it received.
 * prepare() points the station at a metadata fixture and sets 1500 ms answer waits. start(), which
 * startKindVehicle() calls, replaces any vehicle with a new PX4 or non-PX4 simulator holding a
 * fixed parameter set plus extras, and installs a PARAM_SET handler that checks m_silenced;
 * silence() adds names to it and stopVehicle() clears it. Tests then change vehicle values, script
 * command results and arming, and read back PARAM_SET counts and values and the COMMAND_LONG ids
 * sent.
 */
#include "ParamPageBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <cmath>
#include <limits>

#include "AdvanceSetting.h"
#include "DispatchTestSupport.h"
#include "MavlinkAdapter.h"
#include "MySerialPort.h"
#include "ParamConfirmation.h"
#include "SimVehicle.h"
#include "StationQmlSetup.h"
#include "StyleGlobalConsts.h"
#include "VehicleTypeManager.h"

namespace {
constexpr int kWaitMs = 10000;

// param_id is a fixed 16-byte field with no terminator when the name fills it, so the length is
// capped at 16 instead of read up to a zero byte.
QString paramName(const char *id)
{
    return QString::fromLatin1(id, int(strnlen(id, 16)));
}
} // namespace

void ParamPageBench::prepare()
{
    prepareStationQml(m_workDir);
    QCoreApplication::setOrganizationName(QStringLiteral("tesk"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("localhost"));
    AdvanceSetting::instance()->setMetaDataPath(
        QStringLiteral(SKYHOLD_SOURCE_DIR "/tests/params/data/metadata-fixture.xml"));
    // Waits for the vehicle's answers, short enough for a suite and long
    // enough for a loaded machine.
    ParamConfirmation::setDefaultTimeouts({1500});
    MavlinkAdapter::getInstance()->setResetAnswerWaitMs(1500);
    // Commands compared one by one here: the identity question before each
    // action is the identity walk's to check.
    MySerialPort::getInstance()->setProvesBeforeActing(false);
}

// An unknown kind fails before any vehicle is touched; otherwise the named parameter is added as
// REAL32, and only "px4" selects the PX4 set.
bool ParamPageBench::startKindVehicle(const QString &kind, const QString &name, double value)
{
    dispatchtest::PrepareVehicle prepare;
    if (!dispatchtest::prepareKind(kind, &prepare))
        return false;
    return start(kind == QLatin1String("px4"), {{name, float(value), MAV_PARAM_TYPE_REAL32}}, prepare);
}

bool ParamPageBench::start(bool px4, const QList<SimVehicle::Param> &more,
                           const dispatchtest::PrepareVehicle &kind)
{
    stopVehicle();
    // The PX4 parameters carry explicit MAVLink types, including a negative INT16; in the other
    // set only NO_META has a type given.
    QList<SimVehicle::Param> params = px4
        ? QList<SimVehicle::Param> {{QStringLiteral("SYS_AUTOSTART"), 4001, MAV_PARAM_TYPE_INT32},
                                    {QStringLiteral("CAL_TEST_I16"), -5, MAV_PARAM_TYPE_INT16},
                                    {QStringLiteral("MPC_ACC_HOR"), 0.5f, MAV_PARAM_TYPE_REAL32},
                                    {QStringLiteral("MPC_XY_VEL_P"), 4.05f, MAV_PARAM_TYPE_REAL32}}
        : QList<SimVehicle::Param> {{QStringLiteral("ACRO_BAL_ROLL"), 1}, {QStringLiteral("FS_VIBE_ENABLE"), 1},
                                    {QStringLiteral("THR_MIN"), 130}, {QStringLiteral("MOT_THR_MAX"), 0.95f},
                                    {QStringLiteral("NO_META"), 2, MAV_PARAM_TYPE_INT32}};
    params += more;
    // The setup applies the firmware flag, then the kind's own preparation, then the PARAM_SET
    // handler, so the handler is installed last.
    m_sim = dispatchtest::connectToVehicle(this, params, kWaitMs, [this, px4, kind](SimVehicle *sim) {
        sim->setPx4(px4);
        if (kind)
            kind(sim);
        sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [this](const mavlink_message_t &msg) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&msg, &s);
            return m_silenced.contains(paramName(s.param_id));
        });
    });
    if (!m_sim)
        return false;
    VehicleTypeManager::instance()->setVehicleTypeFromUI(0);
    return true;
}

// Cancels any running parameter process before closing the link, and empties m_silenced so
// silencing never carries over to the next vehicle.
void ParamPageBench::stopVehicle()
{
    AdvanceSetting::instance()->cancelParamProcess();
    MySerialPort::getInstance()->closeSerialPort(0);
    m_silenced.clear();
    delete m_sim;
}

void ParamPageBench::silence(const QString &name)
{
    m_silenced.insert(name);
}

// Stores the new value with the parameter's existing MAVLink type; the report is sent even when no
// parameter of that name exists.
void ParamPageBench::vehicleChanges(const QString &name, double value)
{
    if (!m_sim)
        return;
    for (const SimVehicle::Param &p : m_sim->parameters())
        if (p.name == name)
            m_sim->putParameter(name, float(value), p.type);
    m_sim->reportParameter(name);
}

bool ParamPageBench::drain() const
{
    return dispatchtest::drain(m_sim, kWaitMs);
}

// Counts every PARAM_SET received for the name, repeats included; 0 without a vehicle.
int ParamPageBench::setCount(const QString &name) const
{
    int n = 0;
    if (m_sim)
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&r.msg, &s);
            n += paramName(s.param_id) == name ? 1 : 0;
        }
    return n;
}

// NaN means no PARAM_SET for the name arrived or there is no vehicle; otherwise the last one
// received wins, decoded with the type it was sent with.
double ParamPageBench::lastSet(const QString &name) const
{
    double value = std::numeric_limits<double>::quiet_NaN();
    if (m_sim)
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_PARAM_SET)) {
            mavlink_param_set_t s;
            mavlink_msg_param_set_decode(&r.msg, &s);
            if (paramName(s.param_id) == name)
                value = m_sim->paramFromField(s.param_value, s.param_type);
        }
    return value;
}

void ParamPageBench::setCommandResult(int result)
{
    if (m_sim)
        m_sim->setCommandResult(uint8_t(result));
}

void ParamPageBench::muteCommands()
{
    if (!m_sim)
        return;
    m_sim->setHandler(MAVLINK_MSG_ID_COMMAND_LONG, [](const mavlink_message_t &) { return true; });
    // Alive all along: a vehicle that falls silent has its own words.
    m_sim->startHeartbeats(200);
}

void ParamPageBench::setArmed(bool armed)
{
    if (!m_sim)
        return;
    // Only the armed flag of the current base mode changes; the heartbeat sent right away carries
    // it to the station.
    const uint8_t mode = m_sim->baseMode();
    m_sim->setBaseMode(armed ? uint8_t(mode | MAV_MODE_FLAG_SAFETY_ARMED)
                             : uint8_t(mode & ~MAV_MODE_FLAG_SAFETY_ARMED));
    m_sim->sendHeartbeat();
}

bool ParamPageBench::stationSeesArmed() const
{
    return MySerialPort::getInstance()->armedFlag() == 1;
}

QVariantList ParamPageBench::commands() const
{
    QVariantList numbers;
    if (m_sim)
        for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_COMMAND_LONG))
            numbers << int(mavlink_msg_command_long_get_command(&r.msg));
    return numbers;
}

// Each call writes a new numbered file (page-1.param, page-2.param, ...) in the work folder, so
// earlier URLs stay valid. The content is written as Latin-1, and an empty string means the file
// could not be opened.
QString ParamPageBench::paramFileUrl(const QString &content)
{
    const QString path = m_workDir.filePath(QStringLiteral("page-%1.param").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content.toLatin1());
    return QUrl::fromLocalFile(path).toString();
}

void ParamPageBench::setUploadStep(int ms)
{
    AdvanceSetting::instance()->setTimings({ms, 2});
}

void ParamPageBench::setScreen(int width, int height)
{
    // A zero or negative side, as in setScreen(0, 800), passes an empty QSize.
    StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height) : QSize());
}

void ParamPageBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString ParamPageBench::shotDir() const
{
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}
