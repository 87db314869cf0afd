/*
 * Backs the QML tests of the sensor pages. prepare writes the run's link mask and command offset
 * into the settings before any vehicle exists. startVehicle replaces any earlier simulated vehicle
 * with one that reports two compasses and every compass calibration parameter. The other
 * invokables steer that vehicle (scripts, refusals, dropped or refused writes, a lost link) or
 * read back what it received. Nearly every method shares m_sim, and most use it without a null
 * check, so startVehicle must have returned true first. useLockstepClock ties the dialog's compass
 * calibration to m_sim's calibration, and stopVehicle drops that clock before it deletes the
 * vehicle.
 */
#include "SensorBench.h"
#include "QuickBenchSetup.h"

#include <QSignalSpy>
#include <QSize>
#include <QtQuickTest>

#include <cmath>
#include <limits>

#include "CalibrationTestSupport.h"
#include "CompassCal.h"
#include "LockstepClock.h"
#include "ParamConfirmation.h"
#include "SensorsComponentController.h"
#include "SettingsHandler.h"
#include "StyleGlobalConsts.h"
#include "StationQmlSetup.h"

SensorBench::SensorBench(QObject *parent) : QObject(parent) {}

SensorBench::~SensorBench() = default;

void SensorBench::prepare()
{
    prepareStationQml(m_workDir);
    SettingsHandler *settings = SettingsHandler::getInstance();
    // Mask and offset go into the settings before any connection, so the link that startVehicle
    // opens uses them; caltest::wire adds the same offset when commands are read back.
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kLinkByteMaskKey),
                              linktest::wantedMask());
    settings->writeKeyedValue(QString::fromLatin1(LinkConstants::kCommandOffsetKey),
                              linktest::wantedOffset());
    // The controller's calibrationComplete carries a CalType, and registering it lets spies and
    // queued connections hold that value.
    qRegisterMetaType<SensorsComponentController::CalType>();
    // Pictures of the pages in the dark theme on request.
    if (qEnvironmentVariableIntValue("SKYHOLD_SHOT_DARK") == 1)
        applyTheme(true);
}

bool SensorBench::startVehicle()
{
    // Stopping first makes a second start close the old link, drop the clock and delete the
    // previous vehicle before a new one is made.
    stopVehicle();
    // The first two device ids are non-zero and both compasses are in use, while the third id is
    // 0; the station reads these to decide which compasses it calibrates.
    m_sim = dispatchtest::connectToVehicle(
        this,
        QList<SimVehicle::Param> {{QStringLiteral("COMPASS_DEV_ID"), 97539},
                                  {QStringLiteral("COMPASS_DEV_ID2"), 131874},
                                  {QStringLiteral("COMPASS_DEV_ID3"), 0},
                                  {QStringLiteral("COMPASS_USE"), 1},
                                  {QStringLiteral("COMPASS_USE2"), 1},
                                  // The second compass first: the vehicle's
                                  // own priority order.
                                  {QStringLiteral("COMPASS_PRIO1_ID"), 131874},
                                  {QStringLiteral("COMPASS_PRIO2_ID"), 97539},
                                  {QStringLiteral("COMPASS_PRIO3_ID"), 0},
                                  {QStringLiteral("INS_ACCOFFS_X"), 0},
                                  {QStringLiteral("INS_ACCOFFS_Y"), 0},
                                  {QStringLiteral("INS_ACCOFFS_Z"), 0}}
            // What a compass calibration writes: a name the vehicle never
            // reported would not be sent at all.
            + caltest::compassCalibrationParams(),
        caltest::kWait);
    // A null result means no vehicle came up within caltest::kWait; the invokables that use m_sim
    // must not be called after that.
    if (!m_sim)
        return false;
    // Each compass gets its own sphere (centre, then radius), so offsets that mixed the two
    // compasses up would show in the written values.
    m_sim->calibration()->setSphere(0, {100, -50, 20, 400});
    m_sim->calibration()->setSphere(1, {-30, 60, 200, 350});
    m_sim->calibration()->setMotion(SimCalibration::sixSideMotion(11500));
    // The vehicle accepts its own compass calibration until refuseOnboardCompass switches the
    // result to DENIED.
    m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_ACCEPTED);
    // Commands compared one by one; identity is its own suites'.
    m_sim->setRecordsIdentityQuestions(false);
    // Emptied so that commandsReceived, lastWrite and rawSensorRatesText count only traffic from
    // the test itself, not the connection's parameter download.
    m_sim->clearReceived();
    return true;
}

void SensorBench::setRebootBoundMs(int ms)
{
    // The timings are copied, changed in one field and written back, so the other bounds keep
    // their values.
    Vehicle::Timings t = MySerialPort::getInstance()->vehicle().timings();
    t.rebootBoundMs = ms;
    MySerialPort::getInstance()->vehicle().setTimings(t);
}

void SensorBench::stopVehicle()
{
    MySerialPort::getInstance()->closeSerialPort(0);
    // Dropped before the vehicle goes; a queued advance that still arrives finds the clock's
    // QPointer null and does nothing.
    m_clock.reset();
    delete m_sim;
    m_sim = nullptr;
}

void SensorBench::setAccelScript(const QVariantList &groups)
{
    QList<QStringList> script;
    for (const QVariant &g : groups)
        script.append(g.toStringList());
    m_sim->calibration()->setAccelScript(script);
}

void SensorBench::sendStatusText(const QString &text)
{
    m_sim->sendStatusText(text);
}

void SensorBench::refuseOnboardCompass()
{
    m_sim->calibration()->setOnboardCompassResult(MAV_RESULT_DENIED);
}

void SensorBench::setCommandResult(int result)
{
    m_sim->setCommandResult(uint8_t(result));
}

void SensorBench::setArmed(bool armed)
{
    const uint8_t mode = m_sim->baseMode();
    // Only the armed bit is set or cleared, and the other base-mode bits stay. The heartbeat goes
    // out at once, so the station sees the change without waiting for the next periodic one.
    m_sim->setBaseMode(armed ? uint8_t(mode | MAV_MODE_FLAG_SAFETY_ARMED) : uint8_t(mode & ~MAV_MODE_FLAG_SAFETY_ARMED));
    m_sim->sendHeartbeat();
}

int SensorBench::stationArmedFlag() const
{
    return MySerialPort::getInstance()->armedFlag();
}

bool SensorBench::drained()
{
    return dispatchtest::drain(m_sim, 10000);
}

void SensorBench::declareNoCompass()
{
    // Only the station's tables change; the vehicle still holds its own ids.
    for (const char *name : {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"})
        MySerialPort::getInstance()->updateParamValue(QString::fromLatin1(name), 0);
}

bool SensorBench::shortenCancelWait(QQuickItem *dialog, int cancelMs)
{
    // findChild searches the dialog's whole subtree; a null dialog or a missing controller gives
    // false.
    auto *controller = dialog ? dialog->findChild<SensorsComponentController *>() : nullptr;
    if (!controller)
        return false;
    controller->setCancelWaitMs(cancelMs);
    return true;
}

bool SensorBench::useLockstepClock(QQuickItem *dialog)
{
    auto *controller = dialog ? dialog->findChild<SensorsComponentController *>() : nullptr;
    if (!controller || !m_sim)
        return false;
    // A fresh clock replaces any earlier one. Because it is shared, both the bench and the compass
    // calibration keep it alive.
    m_clock = std::make_shared<LockstepClock>(m_sim->calibration(), MySerialPort::getInstance());
    controller->compassCal()->setClock(m_clock);
    return true;
}

bool SensorBench::waitUntilTrue(QObject *object, const QString &property, int timeoutMs)
{
    const QByteArray name = property.toLatin1();
    // Polled each time the event loop turns; a null object keeps the condition false until
    // timeoutMs runs out.
    return caltest::waitUntil([&] { return object && object->property(name).toBool(); }, timeoutMs);
}

void SensorBench::loseLink(double atSeconds)
{
    SimVehicle *sim = m_sim;
    // With a lock-step clock and a positive time, the close waits for a hook on the GUI thread
    // (2.5 s gives 2500000 µs); otherwise it happens at once.
    if (m_clock && atSeconds > 0)
        m_clock->at(qint64(atSeconds * 1e6), [sim] { sim->closePeer(); });
    else
        sim->closePeer();
}

void SensorBench::dropParamSets(const QString &prefix)
{
    if (prefix.isEmpty()) {
        // An empty handler restores normal handling of every PARAM_SET.
        m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, {});
        return;
    }
    // The handler returns true for a matching name, which keeps that PARAM_SET from the vehicle.
    m_sim->setHandler(MAVLINK_MSG_ID_PARAM_SET, [prefix](const mavlink_message_t &msg) {
        return caltest::paramName(msg).startsWith(prefix);
    });
}

void SensorBench::refuseParamSets(const QString &prefix)
{
    m_sim->setWriteFilter([prefix](const QString &name, float sent, float held) {
        // The returned value is what the vehicle keeps and echoes: its held value for a matching
        // name, the sent value otherwise. An empty prefix always keeps the sent value.
        return !prefix.isEmpty() && name.startsWith(prefix) ? held : sent;
    });
}

void SensorBench::setEchoWaitMs(int ms)
{
    // A positive ms becomes the only timeout given; 0 or a negative value gives
    // default-constructed Timeouts.
    ParamConfirmation::setDefaultTimeouts(ms > 0 ? ParamConfirmation::Timeouts {ms} : ParamConfirmation::Timeouts {});
}

bool SensorBench::shortenEchoWait(QQuickItem *dialog, int ms)
{
    auto *controller = dialog ? dialog->findChild<SensorsComponentController *>() : nullptr;
    if (!controller)
        return false;
    controller->compassCal()->setConfirmationTimeouts({ms});
    return true;
}

QString SensorBench::rawSensorRatesText() const
{
    QStringList rates;
    if (!m_sim)
        return QString();
    // Only stream-1 requests from CompassCal's component count, in arrival order; a run that asked
    // for 10 and then for 2 reads "10,2".
    for (const SimVehicle::Received &r : m_sim->receivedOf(MAVLINK_MSG_ID_REQUEST_DATA_STREAM))
        if (r.msg.compid == CompassCal::kStreamRequestComponent
            && mavlink_msg_request_data_stream_get_req_stream_id(&r.msg) == 1)
            rates.append(QString::number(mavlink_msg_request_data_stream_get_req_message_rate(&r.msg)));
    return rates.join(QLatin1Char(','));
}

int SensorBench::commandsReceived(int standardCommand) const
{
    int n = 0;
    // Commands are compared on the wire, that is the standard number plus the run's offset.
    for (const mavlink_command_long_t &c : caltest::commands(*m_sim))
        if (c.command == caltest::wire(uint16_t(standardCommand)))
            ++n;
    return n;
}

double SensorBench::lastWrite(const QString &name) const
{
    double value = std::numeric_limits<double>::quiet_NaN();
    // The last matching write wins, and no write leaves the NaN.
    for (const auto &w : caltest::paramSets(*m_sim))
        if (w.first == name)
            value = w.second;
    return value;
}

bool SensorBench::otherStationSets(const QString &name, double value)
{
    // The value changes in the vehicle first, then goes out as an unasked PARAM_VALUE, and the
    // sync waits until the station has dispatched it.
    m_sim->putParameter(name, float(value), MAV_PARAM_TYPE_REAL32);
    m_sim->reportParameter(name);
    return caltest::syncFromVehicle(m_sim);
}

void SensorBench::setScreen(int width, int height)
{
    // A zero or negative dimension gives an empty size, which returns to the real screen.
    StyleGlobalConsts::getInstance()->overrideScreenSize(width > 0 && height > 0 ? QSize(width, height) : QSize());
}

void SensorBench::applyTheme(bool dark)
{
    applyStationTheme(dark);
}

QString SensorBench::shotDir() const
{
    return qEnvironmentVariable("SKYHOLD_SHOT_DIR");
}

using SensorBenchSetup = BenchSetupOf<SensorBench>;

// The Quick test entry point, which builds a SensorBench through BenchSetupOf before the QML cases
// run.
QUICK_TEST_MAIN_WITH_SETUP(tst_sensorpages, SensorBenchSetup)
